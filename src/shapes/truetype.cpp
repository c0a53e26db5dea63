/*
 * Loads TrueType fonts and turns their characters into closed contours in em units, caching both.
 * load_font finds or opens the file and reads the tables; find_glyph then maps a character code to
 * a glyph, reads its outline, going through composite glyphs recursively, and keeps it in the
 * font's list. Reads move the one position of the font's open file, so code that must come back
 * after a jump saves its place. Bad data or a short read ends in Fatal_Error, which is why the
 * readers return no error codes. FontCache owns the fonts and their outlines until
 * Free_Font_Cache.
 */
#include "shapes/truetype.h"

#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"

// Head of the list of fonts, the latest opened first. A record stays here after its file is
// closed.
FontFileInfo* FontCache = nullptr;

namespace {

constexpr int MAX_TABLES = 40;
// A composite glyph may name composites; a font that nests them deeper is refused, and so
// is one whose pieces add up to more points or contours than an outline can hold.
constexpr int MAX_COMPOSITE_DEPTH = 16;
constexpr uint32_t MAX_GLYPH_POINTS = 65535;
constexpr uint32_t MAX_GLYPH_CONTOURS = 32767;

// One glyph while it is read: end points, flags and em-unit coordinates of every point.
struct GlyphData {
  // Negative in the file for a composite glyph; read_composite_glyph then resets it and counts up.
  int32_t contour_count;
  int32_t xmin, ymin, xmax, ymax;
  uint32_t point_count;
  // Index of each contour's last point, counted over the whole glyph.
  uint32_t* end_points;
  uint8_t* flags;
  double* x;
  double* y;
  // The glyph whose metrics apply: its own index unless a component claims the role.
  uint16_t metrics_index;
};

// The line is that of the failing read in this source, passed down by the macros below.
[[noreturn]] void read_failed(int line, const char* place) {
  Fatal_Error("Error reading TrueType font file at line %d, %s\n", line, place);
}

[[noreturn]] void invalid_data(const FontFileInfo* font) {
  Fatal_Error("Invalid TrueType font data in %s\n", font->Filename);
}

// position is a long long so that a 32-bit table offset plus a distance cannot wrap round before
// the range check. The end of the file itself is allowed; a read from there fails in read_raw.
void seek_to(FontFileInfo* font, long long position, int line, const char* place) {
  if (position < 0 || position > font->File_Size || std::fseek(font->File, static_cast<long>(position), SEEK_SET) != 0)
    read_failed(line, place);
}

long tell(FontFileInfo* font) { return std::ftell(font->File); }

void read_raw(FontFileInfo* font, unsigned char* out, size_t n, int line, const char* place) {
  if (std::fread(out, 1, n, font->File) != n) read_failed(line, place);
}

uint8_t get_u8(FontFileInfo* font, int line, const char* place) {
  unsigned char b;
  read_raw(font, &b, 1, line, place);
  return b;
}
// TrueType numbers are big-endian: bytes 0x12 0x34 give 0x1234 whatever the machine's own byte
// order.
uint16_t get_u16(FontFileInfo* font, int line, const char* place) {
  unsigned char b[2];
  read_raw(font, b, 2, line, place);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
int16_t get_s16(FontFileInfo* font, int line, const char* place) {
  return static_cast<int16_t>(get_u16(font, line, place));
}
uint32_t get_u32(FontFileInfo* font, int line, const char* place) {
  unsigned char b[4];
  read_raw(font, b, 4, line, place);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

// Macros, because __LINE__ has to expand where the read is written.
#define READ_U8(font, place) get_u8(font, __LINE__, place)
#define READ_U16(font, place) get_u16(font, __LINE__, place)
#define READ_S16(font, place) get_s16(font, __LINE__, place)
#define READ_U32(font, place) get_u32(font, __LINE__, place)
#define SEEK(font, position, place) seek_to(font, position, __LINE__, place)

// Refuses an array that the rest of the file cannot fill before it is allocated.
void require_remaining(FontFileInfo* font, unsigned long long bytes, int line, const char* place) {
  const long here = tell(font);
  if (here < 0 || bytes > static_cast<unsigned long long>(font->File_Size - here)) read_failed(line, place);
}

FILE* open_located(const char* name, char* found) { return Locate_File(name, "rb", ".ttf", ".TTF", found, 0); }

// Leaves the file at its start. A size of 0 stands for failure and makes the seek to the table
// directory in load_font fail.
long file_size(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  return size < 0 ? 0 : size;
}

FontFileInfo* open_font_file(const char* name) {
  for (FontFileInfo* font = FontCache; font != nullptr; font = font->Next) {
    if (std::strcmp(font->Filename, name) != 0) continue;
    // Close_Font_File may have closed the file of a cached font. Only the file is opened again;
    // the tables and outlines already read are kept.
    if (font->File != nullptr) return font;
    font->File = open_located(font->Filename, nullptr);
    if (font->File == nullptr) Fatal_Error("Can't open font file.\n");
    font->File_Size = file_size(font->File);
    return font;
  }
  char found[FILE_NAME_LENGTH];
  FILE* file = open_located(name, found);
  if (file == nullptr) Fatal_Error("Can't open font file.\n");
  // Zeroed memory matters: Cmap_Offset 0 means the tables are not read yet, Seg_Count 0 that the
  // cmap segments are not, and a null pointer that there is nothing to free.
  auto* font = static_cast<FontFileInfo*>(MEM_CALLOC(1, sizeof(FontFileInfo), "FontFileInfo"));
  font->File = file;
  font->File_Size = file_size(file);
  font->Filename = Mem_Strdup(found);
  font->Platform = 3;
  font->Platform_Encoding = 1;
  font->Next = FontCache;
  FontCache = font;
  return font;
}

void read_head_table(FontFileInfo* font, uint32_t offset) {
  SEEK(font, offset + 12LL, "head table");
  const uint32_t magic = READ_U32(font, "head magic number");
  if (magic != 0x5F0F3CF5u)
    Fatal_Error("Error reading TrueType font %s.  Bad magic number (0x%8X)\n", font->Filename, magic);
  READ_U16(font, "head flags");
  font->Units_Per_Em = READ_U16(font, "head unitsPerEm");
  SEEK(font, offset + 50LL, "head table");
  font->Index_To_Loc_Format = READ_S16(font, "head indexToLocFormat");
}

void read_maxp_table(FontFileInfo* font, uint32_t offset) {
  SEEK(font, offset + 4LL, "maxp table");
  font->Num_Glyphs = READ_U16(font, "maxp numGlyphs");
}

void read_loca_table(FontFileInfo* font, uint32_t offset) {
  font->Loca = MEM_NEW_ARRAY(uint32_t, font->Num_Glyphs + 1u, "ttf");
  SEEK(font, offset, "loca table");
  // Short entries hold half the offset, so a stored 100 means byte 200 of the glyf table. Both the
  // format and Num_Glyphs must be known by now.
  for (uint32_t i = 0; i < font->Num_Glyphs; i++)
    font->Loca[i] = font->Index_To_Loc_Format == 0 ? READ_U16(font, "loca short offset") * 2u
                                                   : READ_U32(font, "loca long offset");
}

void read_hhea_table(FontFileInfo* font, uint32_t offset) {
  SEEK(font, offset + 34LL, "hhea table");
  font->Num_HMetrics = READ_U16(font, "hhea numberOfHMetrics");
}

void read_hmtx_table(FontFileInfo* font, uint32_t offset) {
  // A font may list more metrics than glyphs: keep room for all of them.
  const uint32_t entries = font->Num_HMetrics > font->Num_Glyphs ? font->Num_HMetrics : font->Num_Glyphs;
  font->HMetrics = MEM_NEW_ARRAY(HorizontalMetric, entries, "ttf");
  SEEK(font, offset, "hmtx table");
  uint16_t advance = 0;
  for (uint32_t i = 0; i < font->Num_HMetrics; i++) {
    advance = READ_U16(font, "hmtx advance width");
    font->HMetrics[i].advance = advance;
    font->HMetrics[i].lsb = READ_S16(font, "hmtx left side bearing");
  }
  // Glyphs past the listed metrics have their own bearing but share the last advance: with 3
  // metrics and 5 glyphs, glyphs 3 and 4 use the advance of glyph 2.
  for (uint32_t i = font->Num_HMetrics; i < font->Num_Glyphs; i++) {
    font->HMetrics[i].advance = advance;
    font->HMetrics[i].lsb = READ_S16(font, "hmtx left side bearing");
  }
}

void ProcessKernTable(FontFileInfo* font, uint32_t offset) {
  SEEK(font, offset + 2LL, "kern table");
  const uint16_t count = READ_U16(font, "kern nTables");
  if (count == 0) return;
  // A subtable header takes 6 bytes, and so does each pair further down, so a count the file
  // cannot hold is refused before memory is asked for.
  require_remaining(font, count * 6ull, __LINE__, "kern subtables");
  font->Kern_Tables = static_cast<KernSubtable*>(MEM_CALLOC(count, sizeof(KernSubtable), "ProcessKernTable"));
  font->Kern_Count = count;
  for (uint32_t t = 0; t < count; t++) {
    KernSubtable& sub = font->Kern_Tables[t];
    READ_U16(font, "kern subtable version");
    const uint16_t length = READ_U16(font, "kern subtable length");
    sub.Coverage = READ_U16(font, "kern subtable coverage");
    // The high byte of the coverage is the subtable's format, and only format 0 is read. Another
    // one is skipped by its length, of which 6 bytes are already consumed; its entry stays zeroed,
    // with no pairs.
    if (sub.Coverage > 255) {
      SEEK(font, tell(font) + (length > 6 ? length - 6 : 0), "kern subtable");
      continue;
    }
    const uint16_t pairs = READ_U16(font, "kern nPairs");
    READ_U16(font, "kern searchRange");
    READ_U16(font, "kern entrySelector");
    READ_U16(font, "kern rangeShift");
    require_remaining(font, pairs * 6ull, __LINE__, "kern pairs");
    sub.Pairs = MEM_NEW_ARRAY(KernPair, pairs == 0 ? 1u : pairs, "Kern Pairs");
    sub.Pair_Count = pairs;
    for (uint32_t i = 0; i < pairs; i++) {
      sub.Pairs[i].left = READ_U16(font, "kern pair left");
      sub.Pairs[i].right = READ_U16(font, "kern pair right");
      sub.Pairs[i].value = READ_S16(font, "kern pair value");
    }
  }
}

uint16_t cmap_format0_index(FontFileInfo* font, uint16_t code) {
  if (code > 255) return 0;
  SEEK(font, tell(font) + code, "cmap format 0");
  return READ_U8(font, "cmap format 0 glyph");
}

uint16_t cmap_format6_index(FontFileInfo* font, uint16_t code) {
  const uint16_t first = READ_U16(font, "cmap format 6 firstCode");
  const uint16_t count = READ_U16(font, "cmap format 6 entryCount");
  // firstCode 32 with 95 entries covers 32 to 126; code 65 is entry 33, 66 bytes further on.
  if (code < first || code >= static_cast<uint32_t>(first) + count) return 0;
  SEEK(font, tell(font) + 2LL * (code - first), "cmap format 6");
  return READ_U16(font, "cmap format 6 glyph");
}

void read_format4_segments(FontFileInfo* font) {
  const uint16_t seg_count = READ_U16(font, "cmap format 4 segCountX2") / 2;
  font->Search_Range = READ_U16(font, "cmap format 4 searchRange");
  font->Entry_Selector = READ_U16(font, "cmap format 4 entrySelector");
  font->Range_Shift = READ_U16(font, "cmap format 4 rangeShift");
  if (seg_count == 0) return;
  // Four arrays of 2 bytes per segment, and 2 bytes of padding after the first.
  require_remaining(font, seg_count * 8ull + 2, __LINE__, "cmap format 4 segments");
  font->End_Count = MEM_NEW_ARRAY(uint16_t, seg_count, "ttf");
  font->Start_Count = MEM_NEW_ARRAY(uint16_t, seg_count, "ttf");
  font->Id_Delta = MEM_NEW_ARRAY(uint16_t, seg_count, "ttf");
  font->Id_Range_Offset = MEM_NEW_ARRAY(uint16_t, seg_count, "ttf");
  // A nonzero count tells cmap_format4_index that the segments are in memory and Free_Font_Cache
  // that the four arrays exist, so it is set after they are allocated.
  font->Seg_Count = seg_count;
  for (uint32_t i = 0; i < seg_count; i++) font->End_Count[i] = READ_U16(font, "cmap format 4 endCount");
  READ_U16(font, "cmap format 4 reservedPad");
  for (uint32_t i = 0; i < seg_count; i++) font->Start_Count[i] = READ_U16(font, "cmap format 4 startCount");
  for (uint32_t i = 0; i < seg_count; i++) font->Id_Delta[i] = READ_U16(font, "cmap format 4 idDelta");
  // Glyph addresses in format4_lookup are relative to the place of the segment's own range offset
  // in the file, so the start of that array is kept.
  font->Range_Offset_Position = static_cast<uint32_t>(tell(font));
  for (uint32_t i = 0; i < seg_count; i++) font->Id_Range_Offset[i] = READ_U16(font, "cmap format 4 idRangeOffset");
}

uint16_t format4_lookup(FontFileInfo* font, uint32_t c) {
  for (uint32_t i = 0; i < font->Seg_Count; i++) {
    // Segments are sorted by end code, so the first one ending at or after c is the only one that
    // can hold it; if it starts later, c falls in a gap.
    if (font->End_Count[i] < c) continue;
    if (font->Start_Count[i] > c) return 0;
    // The sum wraps at 65536, which lets the delta act as a negative number: code 65 with delta
    // 65507 gives glyph 36.
    if (font->Id_Range_Offset[i] == 0) return static_cast<uint16_t>(c + font->Id_Delta[i]);
    SEEK(font,
         static_cast<long long>(font->Range_Offset_Position) + 2LL * i + font->Id_Range_Offset[i] +
             2LL * (c - font->Start_Count[i]),
         "cmap format 4 glyph array");
    const uint16_t glyph = READ_U16(font, "cmap format 4 glyph");
    // 0 means a missing glyph and must not be moved by the delta.
    return glyph == 0 ? 0 : static_cast<uint16_t>(glyph + font->Id_Delta[i]);
  }
  return 0;
}

uint16_t cmap_format4_index(FontFileInfo* font, uint16_t code) {
  // Read once per font. The arrays have room for one subtable, which is enough because
  // char_to_glyph_index settles on the first usable one.
  if (font->Seg_Count == 0) read_format4_segments(font);
  uint16_t glyph = format4_lookup(font, code);
  // Symbol fonts map their characters from 0xF000 up.
  if (glyph == 0 && code < 256) glyph = format4_lookup(font, code + 0xF000u);
  return glyph;
}

void free_glyph_data(GlyphData* g) {
  if (g == nullptr) return;
  if (g->end_points != nullptr) MEM_FREE(g->end_points);
  if (g->flags != nullptr) MEM_FREE(g->flags);
  if (g->x != nullptr) MEM_FREE(g->x);
  if (g->y != nullptr) MEM_FREE(g->y);
  MEM_FREE(g);
}

void read_simple_glyph(FontFileInfo* font, GlyphData* g) {
  const double em = font->Units_Per_Em;
  g->end_points = MEM_NEW_ARRAY(uint32_t, static_cast<size_t>(g->contour_count), "ttf");
  for (int32_t i = 0; i < g->contour_count; i++) {
    g->end_points[i] = READ_U16(font, "glyph end point");
    // Contours hold at least one point each, in order.
    if (i > 0 && g->end_points[i] <= g->end_points[i - 1]) invalid_data(font);
  }
  const uint16_t instructions = READ_U16(font, "glyph instructionLength");
  SEEK(font, tell(font) + static_cast<long long>(instructions), "glyph instructions");
  const uint32_t n = g->end_points[g->contour_count - 1] + 1;
  g->point_count = n;
  g->flags = MEM_NEW_ARRAY(uint8_t, n, "ttf");
  g->x = MEM_NEW_ARRAY(double, n, "ttf");
  g->y = MEM_NEW_ARRAY(double, n, "ttf");
  // A flag with bit 0x8 is followed by a count of further points that use it, so a count of 3
  // fills four points in all.
  for (uint32_t i = 0; i < n;) {
    const uint8_t flag = READ_U8(font, "glyph flag");
    g->flags[i++] = flag;
    if (flag & 0x8) {
      // A repeat count that runs past the points stops at the last point.
      for (uint32_t repeat = READ_U8(font, "glyph flag repeat"); repeat > 0 && i < n; repeat--) g->flags[i++] = flag;
    }
  }
  int16_t value = 0;
  for (uint32_t i = 0; i < n; i++) {
    const uint8_t flag = g->flags[i];
    // Coordinates are stored as steps from the point before. Bit 0x2 means a one-byte step whose
    // sign is bit 0x10: flag 0x12 with byte 5 adds 5, flag 0x02 subtracts it. Without 0x2, bit
    // 0x10 means that no step is stored and the coordinate repeats; otherwise a signed 16-bit step
    // follows.
    if (flag & 0x2) {
      const uint8_t delta = READ_U8(font, "glyph x byte");
      value = static_cast<int16_t>((flag & 0x10) ? value + delta : value - delta);
    } else if (!(flag & 0x10)) {
      value = static_cast<int16_t>(value + READ_S16(font, "glyph x word"));
    }
    g->x[i] = value / em;
    if (value < g->xmin) g->xmin = value;
    if (value > g->xmax) g->xmax = value;
  }
  // The x steps of the whole glyph precede the y steps in the file, so y needs a pass of its own,
  // with 0x4 and 0x20 in the parts of 0x2 and 0x10.
  value = 0;
  for (uint32_t i = 0; i < n; i++) {
    const uint8_t flag = g->flags[i];
    if (flag & 0x4) {
      const uint8_t delta = READ_U8(font, "glyph y byte");
      value = static_cast<int16_t>((flag & 0x20) ? value + delta : value - delta);
    } else if (!(flag & 0x20)) {
      value = static_cast<int16_t>(value + READ_S16(font, "glyph y word"));
    }
    g->y[i] = value / em;
    if (value < g->ymin) g->ymin = value;
    if (value > g->ymax) g->ymax = value;
  }
}

GlyphData* read_glyph_data(FontFileInfo* font, uint16_t index, uint16_t code, int depth);

void append_component(FontFileInfo* font, GlyphData* g, const GlyphData* part, const double m[4], double dx,
                      double dy) {
  if (part->contour_count == 0) return;
  const uint32_t points = g->point_count + part->point_count;
  const uint32_t contours = static_cast<uint32_t>(g->contour_count) + static_cast<uint32_t>(part->contour_count);
  if (points > MAX_GLYPH_POINTS || contours > MAX_GLYPH_CONTOURS) invalid_data(font);
  g->end_points = static_cast<uint32_t*>(MEM_REALLOC(g->end_points, contours * sizeof(uint32_t), "ttf"));
  g->flags = static_cast<uint8_t*>(MEM_REALLOC(g->flags, points, "ttf"));
  g->x = static_cast<double*>(MEM_REALLOC(g->x, points * sizeof(double), "ttf"));
  g->y = static_cast<double*>(MEM_REALLOC(g->y, points * sizeof(double), "ttf"));
  // The part's points are appended, so its end points move up by the number already present: 3 and
  // 7 become 13 and 17 behind 10 points.
  for (int32_t i = 0; i < part->contour_count; i++)
    g->end_points[g->contour_count + i] = part->end_points[i] + g->point_count;
  const double em = font->Units_Per_Em;
  for (uint32_t i = 0; i < part->point_count; i++) {
    const uint32_t k = g->point_count + i;
    g->flags[k] = part->flags[i];
    const double x = m[0] * part->x[i] + m[1] * part->y[i] + dx;
    const double y = m[2] * part->x[i] + m[3] * part->y[i] + dy;
    g->x[k] = x;
    g->y[k] = y;
    const auto fx = static_cast<int32_t>(x * em), fy = static_cast<int32_t>(y * em);
    if (fx < g->xmin) g->xmin = fx;
    if (fx > g->xmax) g->xmax = fx;
    if (fy < g->ymin) g->ymin = fy;
    if (fy > g->ymax) g->ymax = fy;
  }
  // Changed last, because the loops above use the old counts as the start of the new entries.
  g->point_count = points;
  g->contour_count = static_cast<int32_t>(contours);
}

void read_composite_glyph(FontFileInfo* font, GlyphData* g, uint16_t code, int depth) {
  g->contour_count = 0;
  uint16_t flags;
  do {
    flags = READ_U16(font, "composite flags");
    const uint16_t component = READ_U16(font, "composite glyphIndex");
    int arg1, arg2;
    // Bit 0x1 selects 16-bit arguments; otherwise they are signed bytes.
    if (flags & 0x1) {
      arg1 = READ_S16(font, "composite argument");
      arg2 = READ_S16(font, "composite argument");
    } else {
      arg1 = static_cast<int8_t>(READ_U8(font, "composite argument"));
      arg2 = static_cast<int8_t>(READ_U8(font, "composite argument"));
    }
    double m[4] = {1.0, 0.0, 0.0, 1.0};
    if (flags & 0x8) {
      // Scales are fixed-point numbers with 14 fraction bits: 0x2000 is 8192 / 16384 = 0.5.
      m[0] = m[3] = READ_S16(font, "composite scale") / 16384.0;
    } else if (flags & 0x40) {
      m[0] = READ_S16(font, "composite x scale") / 16384.0;
      m[3] = READ_S16(font, "composite y scale") / 16384.0;
    } else if (flags & 0x80) {
      for (double& v : m) v = READ_S16(font, "composite matrix") / 16384.0;
    }
    // Bit 0x2 marks the arguments as an offset in font units. Without it the component is left
    // out, but its arguments and scale have been read all the same, so the next record is still
    // found.
    if (flags & 0x2) {
      const double dx = arg1 / static_cast<double>(font->Units_Per_Em);
      const double dy = arg2 / static_cast<double>(font->Units_Per_Em);
      if (flags & 0x200) g->metrics_index = component;
      // Reading the component moves the file position; the next record lies here.
      const long resume = tell(font);
      GlyphData* part = read_glyph_data(font, component, code, depth + 1);
      append_component(font, g, part, m, dx, dy);
      free_glyph_data(part);
      SEEK(font, resume, "composite glyph");
    } else {
      Warning(0, "Can't handle part of glyph %d (0x%X).\n", code, code);
    }
  } while (flags & 0x20);
}

GlyphData* read_glyph_data(FontFileInfo* font, uint16_t index, uint16_t code, int depth) {
  // The depth limit also ends the recursion of a glyph that names itself as a component. The index
  // check keeps the access to Loca in range.
  if (depth > MAX_COMPOSITE_DEPTH || index >= font->Num_Glyphs) invalid_data(font);
  // Belongs to the caller, who passes it to free_glyph_data. With no contours the arrays stay
  // null.
  auto* g = static_cast<GlyphData*>(MEM_CALLOC(1, sizeof(GlyphData), "ttf"));
  g->metrics_index = index;
  if (code == 32) return g;  // a space never has an outline
  SEEK(font, static_cast<long long>(font->Glyf_Offset) + font->Loca[index], "glyf entry");
  g->contour_count = READ_S16(font, "glyph numberOfContours");
  g->xmin = READ_S16(font, "glyph xMin");
  g->ymin = READ_S16(font, "glyph yMin");
  g->xmax = READ_S16(font, "glyph xMax");
  g->ymax = READ_S16(font, "glyph yMax");
  if (g->contour_count > 0) read_simple_glyph(font, g);
  else if (g->contour_count < 0) read_composite_glyph(font, g, code, depth);
  return g;
}

// A composite's box is gathered in 32 bits and may exceed the outline's 16-bit fields; 40000
// becomes 32767.
int16_t clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

GlyphOutline* build_glyph_outline(FontFileInfo* font, const GlyphData* g) {
  auto* outline = static_cast<GlyphOutline*>(MEM_CALLOC(1, sizeof(GlyphOutline), "ttf"));
  outline->Units_Per_Em = font->Units_Per_Em;
  outline->XMin = clamp16(g->xmin);
  outline->YMin = clamp16(g->ymin);
  outline->XMax = clamp16(g->xmax);
  outline->YMax = clamp16(g->ymax);
  if (g->contour_count <= 0) return outline;
  outline->Contours = static_cast<GlyphContour*>(MEM_CALLOC(static_cast<size_t>(g->contour_count), sizeof(GlyphContour), "ttf"));
  outline->Contour_Count = static_cast<int16_t>(g->contour_count);
  uint32_t first = 0;
  for (int32_t c = 0; c < g->contour_count; c++) {
    const uint32_t last = g->end_points[c];
    const uint32_t n = last - first + 1;
    // The walls and the inside test start each contour on the curve: a contour that
    // begins with a control point starts from its first on-curve point instead, and one
    // without any starts from the midpoint its first and last control points imply.
    uint32_t start = 0;
    while (start < n && !(g->flags[first + start] & 0x1)) start++;
    const bool implied = start == n;
    const uint32_t count = implied ? n + 1 : n;
    GlyphContour& contour = outline->Contours[c];
    contour.Count = static_cast<uint16_t>(count);
    // One entry more than Count, for the first point repeated at the end, so that a walk over
    // neighbouring points closes the contour.
    contour.Flags = MEM_NEW_ARRAY(uint8_t, count + 1u, "ttf");
    contour.X = MEM_NEW_ARRAY(double, count + 1u, "ttf");
    contour.Y = MEM_NEW_ARRAY(double, count + 1u, "ttf");
    uint32_t k = 0;
    if (implied) {
      start = 0;
      contour.Flags[0] = 0x1;
      contour.X[0] = (g->x[first] + g->x[last]) / 2;
      contour.Y[0] = (g->y[first] + g->y[last]) / 2;
      k = 1;
    }
    for (uint32_t i = 0; i < n; i++, k++) {
      // Walks round the contour from start: with 4 points and start 1 the order is 1, 2, 3, 0.
      const uint32_t p = first + (start + i) % n;
      contour.Flags[k] = g->flags[p];
      contour.X[k] = g->x[p];
      contour.Y[k] = g->y[p];
    }
    contour.Flags[count] = contour.Flags[0];
    contour.X[count] = contour.X[0];
    contour.Y[count] = contour.Y[0];
    first = last + 1;
  }
  return outline;
}

GlyphOutline* load_glyph_outline(FontFileInfo* font, uint16_t index, uint16_t code) {
  GlyphData* g = read_glyph_data(font, index, code, 0);
  GlyphOutline* outline = build_glyph_outline(font, g);
  outline->Char_Code = code;
  outline->Glyph_Index = index;
  outline->Metrics_Index = g->metrics_index;
  free_glyph_data(g);
  return outline;
}

void free_outline(GlyphOutline* outline) {
  for (int i = 0; i < outline->Contour_Count; i++) {
    MEM_FREE(outline->Contours[i].Flags);
    MEM_FREE(outline->Contours[i].X);
    MEM_FREE(outline->Contours[i].Y);
  }
  if (outline->Contours != nullptr) MEM_FREE(outline->Contours);
  MEM_FREE(outline);
}

}  // namespace

FontFileInfo* load_font(const char* name) {
  FontFileInfo* font = open_font_file(name);
  // The offset is set as the last step of loading, so a nonzero one means that the tables are in
  // memory.
  if (font->Cmap_Offset != 0) return font;
  SEEK(font, 4, "table directory");
  int tables = READ_U16(font, "table directory numTables");
  if (tables > MAX_TABLES) {
    Warning(0, "More than 40 (%d) TTF Tables in %s - some info may be lost!", tables, font->Filename);
    tables = MAX_TABLES;
  }
  // Directory entries of 16 bytes start at 12: tag, checksum, offset, length. The offsets are only
  // collected here, because the tables depend on one another and need not be listed in reading
  // order.
  SEEK(font, 12, "table directory");
  uint32_t cmap = 0, glyf = 0, head = 0, loca = 0, maxp = 0, kern = 0, hhea = 0, hmtx = 0;
  bool has_cmap = false, has_glyf = false, has_head = false, has_loca = false, has_maxp = false, has_kern = false,
       has_hhea = false, has_hmtx = false;
  for (int i = 0; i < tables; i++) {
    unsigned char tag[4];
    if (std::fread(tag, 1, 4, font->File) != 4) Fatal_Error("Error reading TrueType font file table tag\n");
    READ_U32(font, "table checkSum");
    const uint32_t offset = READ_U32(font, "table offset");
    READ_U32(font, "table length");
    struct Wanted {
      const char* tag;
      uint32_t* offset;
      bool* seen;
    };
    const Wanted wanted[] = {{"cmap", &cmap, &has_cmap}, {"glyf", &glyf, &has_glyf}, {"head", &head, &has_head},
                             {"loca", &loca, &has_loca}, {"maxp", &maxp, &has_maxp}, {"kern", &kern, &has_kern},
                             {"hhea", &hhea, &has_hhea}, {"hmtx", &hmtx, &has_hmtx}};
    for (const Wanted& w : wanted)
      if (std::memcmp(tag, w.tag, 4) == 0) {
        *w.offset = offset;
        *w.seen = true;
      }
  }
  if (!(has_cmap && has_glyf && has_head && has_loca && has_maxp && has_hhea && has_hmtx))
    Fatal_Error("Invalid TrueType font headers in %s\n", font->Filename);
  // The tables count as read once the map's offset is set, so a map at offset 0 (inside
  // the directory) would have them read again for every text object.
  if (cmap == 0) invalid_data(font);
  // Order matters: read_loca_table needs the format from head and the glyph count from maxp, and
  // read_hmtx_table needs the glyph count and the metrics count from hhea.
  read_head_table(font, head);
  if (font->Index_To_Loc_Format != 0 && font->Index_To_Loc_Format != 1) invalid_data(font);
  // Coordinates are divided by Units_Per_Em, so 0 must not pass; 16 to 16384 is the range the
  // format allows.
  if (font->Units_Per_Em < 16 || font->Units_Per_Em > 16384) invalid_data(font);
  read_maxp_table(font, maxp);
  if (font->Num_Glyphs == 0) invalid_data(font);
  read_loca_table(font, loca);
  read_hhea_table(font, hhea);
  if (font->Num_HMetrics == 0) invalid_data(font);
  read_hmtx_table(font, hmtx);
  if (has_kern) ProcessKernTable(font, kern);
  font->Glyf_Offset = glyf;
  font->Cmap_Offset = cmap;
  return font;
}

uint16_t char_to_glyph_index(FontFileInfo* font, uint16_t code) {
  SEEK(font, font->Cmap_Offset + 2LL, "cmap table");
  const uint16_t tables = READ_U16(font, "cmap numTables");
  for (uint32_t i = 0; i < tables; i++) {
    const uint16_t platform = READ_U16(font, "cmap platformID");
    READ_U16(font, "cmap encodingID");
    const uint32_t offset = READ_U32(font, "cmap subtable offset");
    // Only subtables of the font's chosen platform or of platform 1 are considered. The first of
    // them with format 0, 4 or 6 gives the answer, even if that is 0.
    if (platform != font->Platform && platform != 1) continue;
    const long resume = tell(font);
    SEEK(font, static_cast<long long>(font->Cmap_Offset) + offset, "cmap subtable");
    // Format, length and language are consumed here, so the format readers start right behind
    // them.
    const uint16_t format = READ_U16(font, "cmap format");
    READ_U16(font, "cmap length");
    READ_U16(font, "cmap language");
    switch (format) {
      case 0: return cmap_format0_index(font, code);
      case 4: return cmap_format4_index(font, code);
      case 6: return cmap_format6_index(font, code);
      default: SEEK(font, resume, "cmap encoding records"); break;
    }
  }
  return 0;
}

// Looks by code first, which needs no file access, then by glyph, so that two codes with the same
// glyph share one outline. An unknown code gets a warning and the outline of glyph 0. The outline
// stays owned by the font, so the caller must not free it.
GlyphOutline* find_glyph(FontFileInfo* font, uint16_t code, uint16_t* index) {
  for (GlyphOutline* g = font->Glyphs; g != nullptr; g = g->Next)
    if (g->Char_Code == code) {
      *index = g->Glyph_Index;
      return g;
    }
  *index = char_to_glyph_index(font, code);
  if (*index == 0) Warning(0, "Character %d (0x%X) not found in %s\n", code, code, font->Filename);
  // The space draws nothing whatever its glyph holds, so its outline and its glyph's
  // outline are never shared.
  for (GlyphOutline* g = font->Glyphs; g != nullptr; g = g->Next)
    if (g->Glyph_Index == *index && (g->Char_Code == 32) == (code == 32)) return g;
  GlyphOutline* outline = load_glyph_outline(font, *index, code);
  outline->Next = font->Glyphs;
  font->Glyphs = outline;
  return outline;
}

// The record keeps its tables and outlines; open_font_file opens the file again when the font is
// next asked for. Null or an already closed font is accepted.
void Close_Font_File(FontFileInfo* font) {
  if (font != nullptr && font->File != nullptr) {
    std::fclose(font->File);
    font->File = nullptr;
  }
}

// Fonts and outlines handed out earlier are gone after this, as callers hold pointers into the
// cache.
void Free_Font_Cache() {
  while (FontCache != nullptr) {
    FontFileInfo* font = FontCache;
    FontCache = font->Next;
    Close_Font_File(font);
    if (font->Filename != nullptr) MEM_FREE(font->Filename);
    if (font->Loca != nullptr) MEM_FREE(font->Loca);
    if (font->HMetrics != nullptr) MEM_FREE(font->HMetrics);
    for (uint32_t i = 0; i < font->Kern_Count; i++)
      if (font->Kern_Tables[i].Pairs != nullptr) MEM_FREE(font->Kern_Tables[i].Pairs);
    if (font->Kern_Tables != nullptr) MEM_FREE(font->Kern_Tables);
    while (font->Glyphs != nullptr) {
      GlyphOutline* g = font->Glyphs;
      font->Glyphs = g->Next;
      free_outline(g);
    }
    if (font->Seg_Count != 0) {
      MEM_FREE(font->Start_Count);
      MEM_FREE(font->End_Count);
      MEM_FREE(font->Id_Delta);
      MEM_FREE(font->Id_Range_Offset);
    }
    MEM_FREE(font);
  }
}
