/*
 * Lays a string out as a row of extruded glyphs and finds where rays meet them. Compute_Text
 * converts the string to codes, gives each code a Glyph with a cached outline, moves it into place
 * along a pen and links it under the CSG. For a ray, All_Glyph_Intersections goes into glyph
 * space, where intersect_glyph tests the two flat caps and then the side walls piece by piece.
 * Depths found there are used unchanged on the world ray. A glyph's Outline and Depth must be set
 * before it is moved, because the move also computes its bounding box.
 */
#include "shapes/text.h"

#include <cmath>

#include "core/bbox.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core/transform.h"
#include "shapes/csg.h"
#include "shapes/string_encoding.h"
#include "shapes/truetype.h"

const ObjectMethods Glyph_Methods = {
    All_Glyph_Intersections, Inside_Glyph, Stored_Normal,   Default_UVCoord, Copy_Glyph,   Translate_Glyph,
    Rotate_Glyph,            Scale_Glyph,  Transform_Glyph, Toggle_Inverted, Destroy_Glyph,
};

namespace {

// Shared by the ray tests and the inside test: it limits near-parallel directions, small
// discriminants and hits at the ends of a curve piece, so a change here shifts all of them
// together.
constexpr double EPSILON = 1.0e-10;
constexpr double MIN_DEPTH = 1.0e-6;

// The end of the quadratic piece whose control point is point i of the contour.
void quadratic_end(const GlyphContour& c, int i, double& x2, double& y2) {
  // An off-curve last point closes the contour by running back to point 0.
  if (i == c.Count) {
    x2 = c.X[0];
    y2 = c.Y[0];
  } else if (c.Flags[i + 1] & 0x1) {
    x2 = c.X[i + 1];
    y2 = c.Y[i + 1];
  } else {
    // Two off-curve points in a row imply an on-curve point halfway between them: controls (0, 2)
    // and (2, 2) meet at (1, 2).
    x2 = (c.X[i] + c.X[i + 1]) / 2;
    y2 = (c.Y[i] + c.Y[i + 1]) / 2;
  }
}

// Offers one hit in glyph space: kept when in front, not clipped away, and pushed with
// its world normal.
bool offer_hit(Glyph* glyph, const Ray* ray, Istack* stack, double t, double nx, double ny, double nz) {
  // The negated comparison also turns away a NaN depth.
  if (!(t > MIN_DEPTH)) return false;
  Vector point;
  VAddScaled(point, ray->Origin, t, ray->Direction);
  if (!Point_In_Clip_List(point, glyph->Clip)) return false;
  Vector n{{nx, ny, nz}}, world;
  Transform_Normal(world, n, glyph->Trans);
  const double len = VLength(world);
  // A curve's tangent is zero at its start when the control point coincides with it, which gives a
  // zero normal; that is left as it is rather than divided by zero.
  if (len > 0.0) VScaleEq(world, 1.0 / len);
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = t;
  entry.IPoint = point;
  entry.Object = glyph;
  entry.INormal = world;
  entry.PNormal = world;
  Push_Intersection(stack);
  return true;
}

// Front means the cap at z = 0 and back the one at z = depth, whichever the ray meets first. With
// P[Z] = -2, D[Z] = 1 and depth 0.5 the planes lie at t = 2 and 2.5. A cap that is missed stays at
// -1, which the caller's test for a positive value drops.
void intersect_glyph_caps(const GlyphOutline* outline, const Vector& P, const Vector& D, double depth,
                          double& front, double& back) {
  front = back = -1.0;
  if (std::fabs(D[Z]) < EPSILON) return;
  const double t0 = -P[Z] / D[Z];
  if (point_in_glyph_outline(P[X] + t0 * D[X], P[Y] + t0 * D[Y], outline) == 1) front = t0;
  const double t1 = depth / D[Z] + t0;
  if (point_in_glyph_outline(P[X] + t1 * D[X], P[Y] + t1 * D[Y], outline) == 1) back = t1;
}

// Returns a flag, not a count: 1 if at least one hit was pushed. Hits are pushed in outline order,
// not by depth. P and D are the ray in glyph space, while ray is the world ray that offer_hit
// needs for the clip test and the stored point.
int intersect_glyph(Glyph* glyph, const Vector& P, const Vector& D, const GlyphOutline* outline, double depth,
                    const Ray* ray, Istack* stack) {
  int pushed = 0;
  double front, back;
  intersect_glyph_caps(outline, P, D, depth, front, back);
  if (front > 0.0 && offer_hit(glyph, ray, stack, front, 0.0, 0.0, -1.0)) pushed = 1;
  if (back > 0.0 && offer_hit(glyph, ray, stack, back, 0.0, 0.0, 1.0)) pushed = 1;

  // Depth on a wall is solved from x when the ray moves in x, otherwise from y, so the divisor is
  // not near zero. A ray that moves in neither runs parallel to the walls and can meet only the
  // caps.
  const bool x_form = std::fabs(D[X]) >= EPSILON;
  if (!x_form && std::fabs(D[Y]) < EPSILON) return pushed;
  for (int k = 0; k < outline->Contour_Count; k++) {
    const GlyphContour& c = outline->Contours[k];
    double x0 = c.X[0], y0 = c.Y[0];
    for (int i = 1; i <= c.Count; i++) {
      const double x1 = c.X[i], y1 = c.Y[i];
      if (c.Flags[i] & 0x1) {
        const double dx = x1 - x0, dy = y1 - y0;
        // Solves for u along the edge first, with t eliminated. For the edge (1, 0) to (1, 2), P =
        // (0, 1) and D = (1, 0), m is 2, u is 0.5 and t is 1. An edge parallel to the ray gives m
        // near 0 and is skipped.
        const double m = dy * D[X] - dx * D[Y];
        if (std::fabs(m) >= EPSILON) {
          const double u = ((P[Y] - y0) * D[X] - (P[X] - x0) * D[Y]) / m;
          if (u >= 0.0 && u <= 1.0) {
            const double t = x_form ? (x0 + u * dx - P[X]) / D[X] : (y0 + u * dy - P[Y]) / D[Y];
            const double z = P[Z] + t * D[Z];
            if (z >= 0.0 && z <= depth && offer_hit(glyph, ray, stack, t, dy, -dx, 0.0)) pushed = 1;
          }
        }
        x0 = x1;
        y0 = y1;
      } else {
        double x2, y2;
        quadratic_end(c, i, x2, y2);
        // The piece becomes ax s^2 + bx s + x0, and likewise in y, for s from 0 to 1. Points (0,
        // 0), (1, 2), (2, 0) give ay = -4 and by = 4, so y is 1 at s = 0.5.
        const double ax = x0 - 2 * x1 + x2, bx = 2 * (x1 - x0);
        const double ay = y0 - 2 * y1 + y2, by = 2 * (y1 - y0);
        double roots[2];
        // Putting the curve into the ray's line equation in x and y leaves a quadratic in s alone;
        // t follows from each root.
        const int n = solve_quadratic_in_range(D[Y] * ax - D[X] * ay, D[Y] * bx - D[X] * by,
                                               D[Y] * (x0 - P[X]) - D[X] * (y0 - P[Y]), 0.0, 1.0, roots);
        for (int r = 0; r < n; r++) {
          const double s = roots[r];
          const double t = x_form ? ((ax * s + bx) * s + x0 - P[X]) / D[X] : ((ay * s + by) * s + y0 - P[Y]) / D[Y];
          const double z = P[Z] + t * D[Z];
          // The normal is the curve's derivative at s turned by a quarter, the same turn that (dy,
          // -dx) makes for a straight edge.
          if (z >= 0.0 && z <= depth &&
              offer_hit(glyph, ray, stack, t, 2 * ay * s + by, -(2 * ax * s + bx), 0.0))
            pushed = 1;
        }
        x0 = x2;
        y0 = y2;
      }
    }
  }
  return pushed;
}

// Kerning of the pair (left, right) in font units, in 16-bit signed sums.
void pair_kerning(const FontFileInfo* font, uint16_t left, uint16_t right, int16_t& kx, int16_t& ky) {
  int16_t xsum = 0, ysum = 0;
  // The floors start at minus one em, so kerning cannot pull a glyph back further than that unless
  // a minimum subtable sets another floor.
  int16_t xmin = static_cast<int16_t>(-static_cast<int>(font->Units_Per_Em));
  int16_t ymin = xmin;
  for (uint32_t t = 0; t < font->Kern_Count; t++) {
    const KernSubtable& sub = font->Kern_Tables[t];
    if (!(sub.Coverage & 0x1)) continue;
    for (uint32_t p = 0; p < sub.Pair_Count; p++) {
      const KernPair& pair = sub.Pairs[p];
      // Relies on the pairs being sorted by left glyph; unsorted pairs could be missed.
      if (pair.left > left) break;
      if (pair.left != left || pair.right != right) continue;
      const int16_t v = pair.value;
      // Subtable order matters, because an override discards what earlier subtables added. Values
      // -100 and -30 add up to -130, but give -30 if the second one overrides. A minimum of -80 is
      // applied after the loop and would raise -130 to -80.
      const bool minimum = sub.Coverage & 0x2, cross = sub.Coverage & 0x4, replace = sub.Coverage & 0x8;
      if (minimum && cross) ymin = v;
      else if (minimum) xmin = v;
      else if (cross) {
        // In cross-stream data this value is a reset mark, not a distance.
        if (static_cast<uint16_t>(v) == 0x8000) ysum = 0;
        else if (replace) ysum = v;
        else ysum = static_cast<int16_t>(ysum + v);
      } else if (replace) xsum = v;
      else xsum = static_cast<int16_t>(xsum + v);
      break;
    }
  }
  kx = xsum > xmin ? xsum : xmin;
  ky = ysum > ymin ? ysum : ymin;
}

// Goes through Translate_Glyph so that the bounding box is recomputed along with the transform.
void move_glyph(Glyph* glyph, const Vector& v) {
  Transform t;
  Translation_Transform(&t, v);
  Translate_Glyph(glyph, v, &t);
}

}  // namespace

// Returns how many roots lie in lo..hi, both ends included, and leaves them unsorted. With a = 1,
// b = -1.5, c = 0.5 over 0..1 it stores 1 and then 0.5. A discriminant below EPSILON counts as no
// root, so a line that just grazes a curve yields nothing. With a near zero the equation is solved
// as a linear one.
int solve_quadratic_in_range(double a, double b, double c, double lo, double hi, double roots[2]) {
  if (std::fabs(a) >= 1e-20) {
    const double d = b * b - 4 * a * c;
    if (d < EPSILON) return 0;
    const double q = std::sqrt(d);
    const double r1 = (-b + q) / (2 * a), r2 = (-b - q) / (2 * a);
    int n = 0;
    if (r1 >= lo && r1 <= hi) roots[n++] = r1;
    if (r2 >= lo && r2 <= hi) roots[n++] = r2;
    return n;
  }
  if (std::fabs(b) >= 1e-20) {
    const double r = -c / b;
    if (r >= lo && r <= hi) {
      roots[0] = r;
      return 1;
    }
  }
  return 0;
}

// Counts crossings of a line going from the point towards +x; an odd count is inside. A point in a
// hole crosses two outlines and is outside, whichever way the contours wind.
int point_in_glyph_outline(double x, double y, const GlyphOutline* outline) {
  int crossings = 0;
  for (int k = 0; k < outline->Contour_Count; k++) {
    const GlyphContour& c = outline->Contours[k];
    double x0 = c.X[0], y0 = c.Y[0];
    for (int i = 1; i <= c.Count; i++) {
      const double x1 = c.X[i], y1 = c.Y[i];
      if (c.Flags[i] & 0x1) {
        // Only one end may lie strictly below y, so a vertex shared by two edges counts once. At y
        // = 1, the edge from y 0 to 1 counts and the next one from 1 to 2 does not. Horizontal
        // edges never count.
        if (y0 != y1 && ((y0 < y) != (y1 < y))) {
          if (x0 > x && x1 > x) crossings++;
          else if (x0 > x || x1 > x) {
            const double xc = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
            // A point on the edge, or less than EPSILON to its right, still counts as crossed.
            if (x - xc < EPSILON) crossings++;
          }
        }
        x0 = x1;
        y0 = y1;
      } else {
        double x2, y2;
        quadratic_end(c, i, x2, y2);
        // The curve stays within the triangle of its three points, so if all are on one side of y
        // there is nothing to solve.
        const bool all_below = y0 < y && y1 < y && y2 < y;
        const bool all_above = y0 > y && y1 > y && y2 > y;
        if (!all_below && !all_above) {
          const double ax = x0 - 2 * x1 + x2, bx = 2 * (x1 - x0);
          const double ay = y0 - 2 * y1 + y2, by = 2 * (y1 - y0);
          double roots[2];
          const int n = solve_quadratic_in_range(ay, by, y0 - y, 0.0, 1.0, roots);
          for (int r = 0; r < n; r++) {
            const double s = roots[r];
            // When y equals y0 exactly, a root at the start is dropped unless the control point is
            // level with it, while the next line keeps a root at the end when y equals y2. A joint
            // between two curves is thus normally counted by the one that ends there.
            if (s <= EPSILON && !((y0 < y && y <= y1) || (y1 <= y && y < y0) || (y == y0 && y0 == y1))) continue;
            if (s >= 0.9999999999 && !((y1 <= y && y < y2) || (y2 < y && y <= y1) || y == y2)) continue;
            if ((ax * s + bx) * s + x0 > x) crossings++;
          }
        }
        x0 = x2;
        y0 = y2;
      }
    }
  }
  return crossings & 1;
}

int All_Glyph_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* glyph = static_cast<Glyph*>(object);
  Stats[Ray_TTF_Tests]++;
  Vector P, D;
  Inverse_Transform_Point(P, ray->Origin, glyph->Trans);
  Inverse_Transform_Direction(D, ray->Direction, glyph->Trans);
  if (intersect_glyph(glyph, P, D, glyph->Outline, glyph->Depth, ray, stack)) {
    Stats[Ray_TTF_Tests_Succeeded]++;
    return 1;
  }
  return 0;
}

// Both caps belong to the solid, so z = 0 and z = Depth count as inside.
int Inside_Glyph(const Vector& point, SceneObject* object) {
  auto* glyph = static_cast<Glyph*>(object);
  Vector p;
  Inverse_Transform_Point(p, point, glyph->Trans);
  const bool inside = p[Z] >= 0.0 && p[Z] <= glyph->Depth && point_in_glyph_outline(p[X], p[Y], glyph->Outline) == 1;
  if (glyph->Flags & INVERTED_FLAG) return !inside;
  return inside;
}

SceneObject* Copy_Glyph(SceneObject* object) {
  auto* source = static_cast<Glyph*>(object);
  Glyph* copy = Create_Glyph();
  // The assignment below overwrites the pointer, so the transform made by Create_Glyph has to be
  // freed first or it would leak. The copy then gets its own transform but shares the outline.
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

void Translate_Glyph(SceneObject* object, const Vector&, const Transform* t) { Transform_Glyph(object, t); }
void Rotate_Glyph(SceneObject* object, const Vector&, const Transform* t) { Transform_Glyph(object, t); }
void Scale_Glyph(SceneObject* object, const Vector&, const Transform* t) { Transform_Glyph(object, t); }

void Transform_Glyph(SceneObject* object, const Transform* t) {
  auto* glyph = static_cast<Glyph*>(object);
  Compose_Transform(glyph->Trans, t);
  Compute_Glyph_BBox(glyph);
}

void Destroy_Glyph(SceneObject* object) {
  auto* glyph = static_cast<Glyph*>(object);
  if (glyph->Trans != nullptr) MEM_FREE(glyph->Trans);
  MEM_FREE(glyph);
}

// The outline's bounds are in font units, unlike its contour points, hence the division by
// Units_Per_Em: XMin 100 and XMax 1124 at 2048 units give a length of 0.5. The box is padded by
// 1e-6 at both caps so that they do not lie on its faces. It is rebuilt from the outline each
// time, so repeated transforms do not inflate it.
void Compute_Glyph_BBox(Glyph* glyph) {
  const GlyphOutline* o = glyph->Outline;
  if (o == nullptr) return;
  const double s = 1.0 / o->Units_Per_Em;
  Make_BBox(glyph->BBox, o->XMin * s, o->YMin * s, -1e-6, o->XMax * s - o->XMin * s, o->YMax * s - o->YMin * s,
            glyph->Depth + 2e-6);
  Recompute_BBox(&glyph->BBox, glyph->Trans);
}

// The unit box is a placeholder: it stays until an outline is set and a transform triggers
// Compute_Glyph_BBox.
Glyph* Create_Glyph() {
  Glyph* glyph = MEM_NEW(Glyph, "ttf");
  glyph->Methods = &Glyph_Methods;
  glyph->Type = 0;
  glyph->Flags = 0;
  Make_BBox(glyph->BBox, 0, 0, 0, 1, 1, 1);
  glyph->Trans = Create_Transform();
  glyph->Outline = nullptr;
  glyph->Depth = 1.0;
  return glyph;
}

double text_width(FontFileInfo* font, const uint16_t* codes, int count, const Vector& offset) {
  const double scale = 1.0 / font->Units_Per_Em;
  double w = 0.0;
  for (int i = 0; i < count; i++) {
    uint16_t index;
    const GlyphOutline* outline = find_glyph(font, codes[i], &index);
    const HorizontalMetric& m = font->HMetrics[outline->Metrics_Index];
    // The first glyph is laid out from its left edge, so its side bearing is left out. Two glyphs
    // with advance 1000 and bearing 100 at 1000 units per em give 0.9 + 1.0 = 1.9 with no offset.
    w += (i == 0 ? m.advance - m.lsb : m.advance) * scale + offset[X];
  }
  return w;
}

void Compute_Text(CSG* text, const char* font_name, const char* string, double thickness, const Vector& offset,
                  int alignment) {
  FontFileInfo* font = load_font(font_name);
  if (!Valid_String_Encoding(StringEncoding)) StringEncoding = default_encoding();
  // The first call has no buffer and only yields the count that sizes the array; the second fills
  // it.
  const int n = Convert_String_Encoding(string, nullptr, 0, StringEncoding);
  auto* codes = MEM_NEW_ARRAY(uint16_t, static_cast<size_t>(n > 0 ? n : 0) + 1, "ttf");
  Convert_String_Encoding(string, codes, n, StringEncoding);
  text->Children = nullptr;
  const double w = text_width(font, codes, n, offset);
  // Alignment 1 centres the text on the origin, 2 ends it there, and other values start it there.
  // The whole width is needed before the first glyph can be placed.
  const double shift = alignment == 1 ? w / 2 : alignment == 2 ? w : 0.0;
  const double scale = 1.0 / font->Units_Per_Em;
  Vector pen{{0.0, 0.0, 0.0}};
  uint16_t previous = 0;
  for (int i = 0; i < n; i++) {
    Glyph* glyph = Create_Glyph();
    glyph->Depth = thickness;
    uint16_t index;
    glyph->Outline = find_glyph(font, codes[i], &index);
    const HorizontalMetric& m = font->HMetrics[glyph->Outline->Metrics_Index];
    const double xmin = glyph->Outline->XMin;
    if (i == 0) {
      // Cancels the outline's own left margin so that the text starts at x = 0 before the shift.
      move_glyph(glyph, Vector{{-xmin * scale - shift, 0.0, 0.0}});
      pen[X] = (m.advance - m.lsb) * scale;
    } else {
      int16_t kx, ky;
      pair_kerning(font, previous, glyph->Outline->Metrics_Index, kx, ky);
      move_glyph(glyph, Vector{{pen[X] + (m.lsb - xmin + kx) * scale - shift, pen[Y] + ky * scale, pen[Z]}});
      pen[X] += m.advance * scale;
    }
    // Applied after placing, so the first glyph gets no offset and the third gets it twice.
    VAddEq(pen, offset);
    text->Type |= glyph->Type & (PATCH_OBJECT | TEXTURED_OBJECT | MOTION_BLUR_OBJECT);
    glyph->Type |= CHILD_OBJECT;
    // Glyphs are linked at the head, so the child list runs from the last character to the first.
    glyph->Sibling = text->Children;
    text->Children = glyph;
    previous = index;
  }
  // The glyphs still point at their outlines, so closing the font must leave those alive.
  Close_Font_File(font);
  MEM_FREE(codes);
}

