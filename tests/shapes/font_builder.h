#pragma once
// Writes small TrueType files byte for byte: the table directory and the head, maxp, hhea,
// hmtx, loca, glyf, cmap and kern tables, with simple and composite glyphs.  The text
// object's tests and the font reader's fuzz seeds build their fonts here.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace font_builder {

struct Point {
  int x, y;
  bool on = true;
};

struct Glyph {
  std::vector<std::vector<Point>> contours;
  bool composite = false;
  uint16_t component = 0;    // composite: the one component
  int dx = 0, dy = 0;        // its byte offsets
  uint16_t extra_flags = 0;  // e.g. 0x200: use the component's metrics
};

struct Segment {  // a format 4 segment: by delta, or by its own glyph array
  uint16_t start, end;
  int delta = 0;
  std::vector<uint16_t> glyphs;
};

struct KernPairSpec {
  uint16_t left, right;
  int16_t value;
};

struct Spec {
  uint16_t units = 1000;
  int16_t loca_format = 1;
  std::vector<Glyph> glyphs;
  std::vector<std::pair<uint16_t, int16_t>> metrics;  // advance and lsb of the first glyphs
  std::vector<int16_t> extra_lsb;                     // lsb of the glyphs after them
  int cmap_format = 4;
  std::vector<Segment> segments;                 // format 4 (the 0xFFFF segment is added)
  std::map<uint16_t, uint16_t> codes;            // formats 0 and 6
  std::vector<KernPairSpec> kern;                // empty: no kern table
  uint16_t kern_coverage = 1;
  int extra_tables = 0;                          // unknown tables added to the directory
};

struct Built {
  std::string bytes;
  std::map<std::string, uint32_t> offset;  // of each table
};

inline void u8(std::string& s, unsigned v) { s.push_back(static_cast<char>(v & 0xFF)); }
inline void u16(std::string& s, unsigned v) {
  u8(s, v >> 8);
  u8(s, v);
}
inline void u32(std::string& s, uint32_t v) {
  u16(s, v >> 16);
  u16(s, v & 0xFFFF);
}
inline void put16(std::string& s, size_t at, unsigned v) {
  s[at] = static_cast<char>((v >> 8) & 0xFF);
  s[at + 1] = static_cast<char>(v & 0xFF);
}
inline void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, v >> 16);
  put16(s, at + 2, v & 0xFFFF);
}

// A simple glyph, with short coordinates and flag repeats wherever they fit.
inline std::string simple_glyph(const Glyph& g) {
  std::string s;
  int xmin = 32767, ymin = 32767, xmax = -32768, ymax = -32768;
  std::vector<Point> all;
  for (const auto& c : g.contours)
    for (const Point& p : c) all.push_back(p);
  for (const Point& p : all) {
    xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
  }
  u16(s, g.contours.size());
  u16(s, xmin), u16(s, ymin), u16(s, xmax), u16(s, ymax);
  unsigned end = 0;
  for (const auto& c : g.contours) {
    end += c.size();
    u16(s, end - 1);
  }
  u16(s, 0);  // no instructions
  std::vector<uint8_t> flags;
  std::string xs, ys;
  int px = 0, py = 0;
  for (const Point& p : all) {
    uint8_t f = p.on ? 0x1 : 0x0;
    const int dx = p.x - px, dy = p.y - py;
    if (dx == 0) f |= 0x10;
    else if (dx > -256 && dx < 256) f |= 0x2 | (dx > 0 ? 0x10 : 0), u8(xs, dx > 0 ? dx : -dx);
    else u16(xs, static_cast<uint16_t>(dx));
    if (dy == 0) f |= 0x20;
    else if (dy > -256 && dy < 256) f |= 0x4 | (dy > 0 ? 0x20 : 0), u8(ys, dy > 0 ? dy : -dy);
    else u16(ys, static_cast<uint16_t>(dy));
    flags.push_back(f);
    px = p.x, py = p.y;
  }
  for (size_t i = 0; i < flags.size();) {
    size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) run++;
    if (run > 1) {
      u8(s, flags[i] | 0x8);
      u8(s, run - 1);
    } else {
      u8(s, flags[i]);
    }
    i += run;
  }
  return s + xs + ys;
}

inline std::string composite_glyph(const Glyph& g) {
  std::string s;
  u16(s, 0xFFFF);  // -1 contours
  u16(s, 0), u16(s, 0), u16(s, 0), u16(s, 0);
  u16(s, 0x2 | g.extra_flags);  // byte arguments that are offsets, the last component
  u16(s, g.component);
  u8(s, static_cast<uint8_t>(static_cast<int8_t>(g.dx)));
  u8(s, static_cast<uint8_t>(static_cast<int8_t>(g.dy)));
  return s;
}

inline std::string cmap_table(const Spec& spec) {
  std::string sub;
  if (spec.cmap_format == 0) {
    u16(sub, 0), u16(sub, 262), u16(sub, 0);
    for (unsigned c = 0; c < 256; c++) u8(sub, spec.codes.count(c) ? spec.codes.at(c) : 0);
  } else if (spec.cmap_format == 6) {
    const uint16_t first = spec.codes.begin()->first, last = spec.codes.rbegin()->first;
    u16(sub, 6), u16(sub, 10 + 2 * (last - first + 1)), u16(sub, 0);
    u16(sub, first), u16(sub, last - first + 1);
    for (unsigned c = first; c <= last; c++) u16(sub, spec.codes.count(c) ? spec.codes.at(c) : 0);
  } else {
    std::vector<Segment> segs = spec.segments;
    segs.push_back(Segment{0xFFFF, 0xFFFF, 1, {}});
    const unsigned n = segs.size();
    u16(sub, 4), u16(sub, 0), u16(sub, 0);
    u16(sub, 2 * n), u16(sub, 2), u16(sub, 0), u16(sub, 0);
    for (const auto& g : segs) u16(sub, g.end);
    u16(sub, 0);
    for (const auto& g : segs) u16(sub, g.start);
    for (const auto& g : segs) u16(sub, static_cast<uint16_t>(g.delta));
    unsigned array_at = 0;
    for (unsigned i = 0; i < n; i++) {
      u16(sub, segs[i].glyphs.empty() ? 0 : 2 * (n - i) + 2 * array_at);
      array_at += segs[i].glyphs.size();
    }
    for (const auto& g : segs)
      for (uint16_t id : g.glyphs) u16(sub, id);
    put16(sub, 2, sub.size());
  }
  std::string s;
  u16(s, 0), u16(s, 1);
  u16(s, 3), u16(s, 1), u32(s, 12);
  return s + sub;
}

inline Built Build(const Spec& spec) {
  std::string glyf;
  std::vector<uint32_t> loca;
  for (const Glyph& g : spec.glyphs) {
    loca.push_back(glyf.size());
    glyf += g.composite ? composite_glyph(g) : g.contours.empty() ? std::string() : simple_glyph(g);
    if (glyf.size() % 2) glyf.push_back(0);
  }
  loca.push_back(glyf.size());
  std::map<std::string, std::string> t;
  std::string& head = t["head"];
  u32(head, 0x00010000), u32(head, 0), u32(head, 0), u32(head, 0x5F0F3CF5);
  u16(head, 0), u16(head, spec.units);
  head.append(16, '\0');
  u16(head, 0), u16(head, 0), u16(head, 0), u16(head, 0);
  u16(head, 0), u16(head, 8), u16(head, 2);
  u16(head, static_cast<uint16_t>(spec.loca_format)), u16(head, 0);
  std::string& maxp = t["maxp"];
  u32(maxp, 0x00005000), u16(maxp, spec.glyphs.size());
  std::string& hhea = t["hhea"];
  hhea.append(34, '\0');
  u16(hhea, spec.metrics.size());
  std::string& hmtx = t["hmtx"];
  for (const auto& m : spec.metrics) u16(hmtx, m.first), u16(hmtx, static_cast<uint16_t>(m.second));
  for (int16_t l : spec.extra_lsb) u16(hmtx, static_cast<uint16_t>(l));
  std::string& loca_table = t["loca"];
  for (uint32_t o : loca)
    if (spec.loca_format == 0) u16(loca_table, o / 2);
    else u32(loca_table, o);
  t["glyf"] = glyf;
  t["cmap"] = cmap_table(spec);
  if (!spec.kern.empty()) {
    std::string& kern = t["kern"];
    u16(kern, 0), u16(kern, 1);
    u16(kern, 0), u16(kern, 14 + 6 * spec.kern.size()), u16(kern, spec.kern_coverage);
    u16(kern, spec.kern.size()), u16(kern, 6), u16(kern, 0), u16(kern, 0);
    for (const auto& k : spec.kern) u16(kern, k.left), u16(kern, k.right), u16(kern, static_cast<uint16_t>(k.value));
  }
  for (int i = 0; i < spec.extra_tables; i++) {
    char tag[5];
    std::snprintf(tag, sizeof tag, "x%03d", i);
    t[tag] = std::string(4, '\0');
  }
  Built b;
  const unsigned n = t.size();
  u32(b.bytes, 0x00010000), u16(b.bytes, n), u16(b.bytes, 0), u16(b.bytes, 0), u16(b.bytes, 0);
  uint32_t at = 12 + 16 * n;
  std::string body;
  for (const auto& [tag, data] : t) {
    b.bytes += tag;
    u32(b.bytes, 0), u32(b.bytes, at + body.size()), u32(b.bytes, data.size());
    b.offset[tag] = at + body.size();
    body += data;
    while (body.size() % 4) body.push_back(0);
  }
  b.bytes += body;
  return b;
}

// The fonts of the tests, in 1000 units per em:
//   glyph 0: a 300 x 300 square from (100, 0)   (advance 500, lsb 100)
//   glyph 1: 'A', a 500 x 500 square from (100, 0)   (advance 700, lsb 100); also the space
//   glyph 2: 'O', an 800 x 800 square from (0, 0) with a 400 x 400 hole at (200, 200)
//            (advance 900, lsb 0)
//   glyph 3: 'D', a diamond of quadratic pieces that starts on a control point (lsb 50)
//   glyph 4: 'C', glyph 1 moved by (-50, -20)  (lsb 50)
// Kerning: 'A' then 'O' is -100.  'B' has no glyph.
inline Spec Test_Spec() {
  Spec s;
  auto square = [](int x, int y, int size) {
    return std::vector<Point>{{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}};
  };
  s.glyphs.push_back(Glyph{{square(100, 0, 300)}});
  s.glyphs.push_back(Glyph{{square(100, 0, 500)}});
  auto hole = square(200, 200, 400);
  std::reverse(hole.begin(), hole.end());
  s.glyphs.push_back(Glyph{{square(0, 0, 800), hole}});
  // Control points at the corners of a square, on-curve points at the middles of its
  // sides: a rounded shape inside the square (0..400)^2.
  s.glyphs.push_back(Glyph{{{{0, 0, false}, {200, 0}, {400, 0, false}, {400, 200}, {400, 400, false}, {200, 400},
                             {0, 400, false}, {0, 200}}}});
  Glyph c;
  c.composite = true;
  c.component = 1;
  c.dx = -50;
  c.dy = -20;
  s.glyphs.push_back(c);
  s.metrics = {{500, 100}, {700, 100}, {900, 0}};
  s.extra_lsb = {50, 50};
  s.segments = {Segment{32, 32, 1 - 32, {}}, Segment{65, 67, 0, {1, 0, 4}}, Segment{68, 68, 3 - 68, {}},
                Segment{79, 79, 2 - 79, {}}};
  s.kern = {{1, 2, -100}};
  return s;
}

}  // namespace font_builder
