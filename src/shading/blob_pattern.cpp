/*
 * Sums weighted contributions of a linked list of components at a point, then turns the sum into a
 * pattern value between 0 and 1 or into a colour. The pattern walks the list through
 * blob_component_value, which moves the point into the component's own space, measures it by the
 * component's shape and passes the result to blob_falloff. The pigment walks the same list but
 * also adds up each component's colour by its weight. The remaining functions create, copy and
 * free the lists, whose nodes own their pigment, transform and blob.
 */
#include "shading/blob_pattern.h"

#include <algorithm>
#include <cmath>

#include "core/memory.h"
#include "core/objects.h"
#include "core/portable_math.h"
#include "core/transform.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shapes/blob.h"

namespace {

// Grey weights of a pigment component.
constexpr double GREY_RED = 0.297;
// The three weights add up to 1, so white has a grey of 1 and black a grey of 0.
constexpr double GREY_GREEN = 0.589;
constexpr double GREY_BLUE = 0.114;

double grey_of(const Colour& c) { return GREY_RED * c[pRED] + GREY_GREEN * c[pGREEN] + GREY_BLUE * c[pBLUE]; }

// The falloff of a distance within the component's reach.
double reach_value(double d, const BlobPatternComponent* c, bool with_inverse) {
  // This test also covers a radius of 0, so the division below never has a zero divisor.
  if (d >= c->radius) return 0.0;
  double e = d / c->radius;
  // Inversion acts on the relative distance, not on the result: with radius 2 and d 0.5, e goes
  // from 0.25 to 0.75. Beyond the radius the value stays 0 either way.
  if (with_inverse && c->inverse == 1) e = 1.0 - e;
  return blob_falloff(e, c->falloff_exponent, c->falloff_type) * c->strength;
}

}  // namespace

// Both points start at the origin, so an untouched component, though a cylinder, acts as a sphere
// of radius 1 there.
BlobPatternComponent* New_Blob_Pattern_Component() {
  BlobPatternComponent* c = MEM_NEW(BlobPatternComponent, "blob pattern component");
  Make_Vector(c->point1, 0.0, 0.0, 0.0);
  Make_Vector(c->point2, 0.0, 0.0, 0.0);
  c->radius = 1.0;
  c->strength = 1.0;
  c->falloff_exponent = 2.0;
  c->pigment = nullptr;
  c->transform = Create_Transform();
  c->blob = nullptr;
  c->inverse = 0;
  c->component_type = BLOB_COMPONENT_CYLINDER;
  c->falloff_type = 0;
  c->next = nullptr;
  return c;
}

BlobPatternComponent* Copy_Blob_Pattern_Components(const BlobPatternComponent* first) {
  BlobPatternComponent* head = nullptr;
  // Points at the link to fill next, first the head and then the last copy's next, so the order is
  // kept and an empty list gives null.
  BlobPatternComponent** tail = &head;
  for (const BlobPatternComponent* c = first; c != nullptr; c = c->next) {
    BlobPatternComponent* copy = MEM_NEW(BlobPatternComponent, "blob pattern component");
    *copy = *c;
    // The assignment above copied the owned pointers as they were. Each is replaced here, as
    // otherwise both lists would free the same pigment, transform and blob.
    copy->pigment = c->pigment != nullptr ? Copy_Pigment(c->pigment) : nullptr;
    copy->transform = Copy_Transform(c->transform);
    copy->blob = c->blob != nullptr ? Copy_Object(c->blob) : nullptr;
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

void Destroy_Blob_Pattern_Components(BlobPatternComponent* first) {
  while (first != nullptr) {
    // The link has to be read before the node holding it is freed.
    BlobPatternComponent* next = first->next;
    if (first->pigment != nullptr) Destroy_Pigment(first->pigment);
    if (first->blob != nullptr) Destroy_Object_List(first->blob);
    if (first->transform != nullptr) MEM_FREE(first->transform);
    MEM_FREE(first);
    first = next;
  }
}

// Exponents 1 and 2 are worked out without pow. For e 0.5 and b 2, types 0 to 4 give 0.5625, 4,
// 0.75, 0.25 and 0.5. Types 3 and 4 grow with e, and type 4 and the default ignore b.
double blob_falloff(double e, double b, int falloff_type) {
  switch (falloff_type) {
    case 0: {
      const double q = b == 1.0 ? 1.0 - e : b == 2.0 ? 1.0 - e * e : 1.0 - kmath::pow(e, b);
      return b == 1.0 ? q : b == 2.0 ? q * q : kmath::pow(q, b);
    }
    case 1: return b == 1.0 ? 1.0 / e : b == 2.0 ? 1.0 / (e * e) : 1.0 / kmath::pow(e, b);
    case 2: return 1.0 - (b == 1.0 ? e : b == 2.0 ? e * e : kmath::pow(e, b));
    case 3: return b == 1.0 ? e : b == 2.0 ? e * e : kmath::pow(e, b);
    case 4: return e;
    default: {
      const double q = 1.0 - e * e;
      return q * q;
    }
  }
}

double blob_component_value(const Vector& point, const BlobPatternComponent* c) {
  Vector p;
  // The transform is used without a null test, so every component must have one.
  Inverse_Transform_Point(p, point, c->transform);
  switch (c->component_type) {
    case BLOB_COMPONENT_CYLINDER: {
      Vector axis, rel, nearest;
      VSub(axis, c->point2, c->point1);
      VSub(rel, p, c->point1);
      const double len2 = VDot(axis, axis);
      // Position along the axis as a fraction of its length, limited below to the two end points,
      // which rounds the ends. From (0,0,0) to (4,0,0), the point (1,2,0) has t 4/16 = 0.25 and
      // lies 2 from the axis. An axis of no length falls back to point1.
      const double t = len2 > 0.0 ? VDot(rel, axis) / len2 : 0.0;
      if (t <= 0.0) nearest = c->point1;
      else if (t > 1.0) nearest = c->point2;
      else VLinComb2(nearest, 1.0, c->point1, t, axis);
      Vector off;
      VSub(off, p, nearest);
      return reach_value(VLength(off), c, true);
    }
    case BLOB_COMPONENT_BOX: {
      double w = 0.0;
      for (int i = 0; i < 3; i++) {
        const double half = (c->point2[i] - c->point1[i]) / 2.0;
        // A box flat along an axis holds no point.
        if (half == 0.0) return 0.0;
        const double centre = (c->point1[i] + c->point2[i]) / 2.0;
        // The largest share over the three axes makes the levels nested boxes: 0 at the centre, 1
        // on the faces. Corners at 0 and 4 with p at 3 give 0.5. The absolute value lets the
        // corners come in either order.
        w = std::max(w, std::fabs((p[i] - centre) / half));
      }
      if (w >= 1.0) return 0.0;
      const double e = c->inverse == 1 ? 1.0 - w : w;
      return blob_falloff(e, c->falloff_exponent, c->falloff_type) * c->strength;
    }
    case BLOB_COMPONENT_PIGMENT: {
      double g = 0.0;
      if (c->pigment != nullptr) {
        Colour k;
        // A pigment that yields no colour here counts as grey 0, which inversion turns into 1.
        if (Compute_Pigment(k, c->pigment, p, nullptr)) g = grey_of(k);
      }
      const double e = c->inverse == 1 ? 1.0 - g : g;
      return blob_falloff(e, c->falloff_exponent, c->falloff_type) * c->strength;
    }
    case BLOB_COMPONENT_BLOB: {
      if (c->blob == nullptr) return 0.0;
      // The field is read in the blob's own space, so a blob moved when it was declared keeps
      // its field where its surface is.
      const Blob* blob = static_cast<const Blob*>(c->blob);
      Vector q = p;
      if (blob->Trans != nullptr) Inverse_Transform_Point(q, p, blob->Trans);
      // The component's own strength, falloff and inverse play no part for a blob object.
      return Blob_Field_Value(c->blob, q);
    }
    case BLOB_COMPONENT_SPHERE: {
      Vector off;
      VSub(off, p, c->point1);
      return reach_value(VLength(off), c, true);
    }
    // An unknown type is measured like a sphere but ignores the inverse flag.
    default: {
      Vector off;
      VSub(off, p, c->point1);
      return reach_value(VLength(off), c, false);
    }
  }
}

double blob_pattern(const Vector& point, const TPATTERN* tpat) {
  const auto& b = tpat->Vals.Blob;
  double s = 0.0;
  for (const BlobPatternComponent* c = b.blob_dat; c != nullptr; c = c->next) s += blob_component_value(point, c);
  const double d = s < b.blob_threshold ? b.blob_threshold : std::min(s, b.blob_max_density);
  // Sums at or below the threshold give 0, and equal limits never reach the division. With
  // threshold 1 and maximum 3, a sum of 2.5 gives 1.5 / 2 = 0.75.
  if (b.blob_max_density == b.blob_threshold || d == b.blob_threshold) return 0.0;
  return (d - b.blob_threshold) / (b.blob_max_density - b.blob_threshold);
}

int blob_pigment_colour(const Vector& point, const Pigment* pigment, Colour& result, const Intersection* intersection) {
  Make_ColourA(result, 0, 0, 0, 0, 0);
  const auto& b = pigment->Vals.Blob;
  if (b.blob_dat == nullptr) return 0;
  double s = 0.0;
  double sum[3] = {0.0, 0.0, 0.0};
  for (const BlobPatternComponent* c = b.blob_dat; c != nullptr; c = c->next) {
    Colour k;
    // Black beforehand, so a component without a pigment adds its weight to s but no colour.
    Make_ColourA(k, 0, 0, 0, 0, 0);
    double w;
    if (c->component_type == BLOB_COMPONENT_PIGMENT) {
      if (c->pigment != nullptr) Compute_Pigment(k, c->pigment, point, intersection);
      double g = grey_of(k);
      if (c->inverse == 1) g = 1.0 - g;
      w = blob_falloff(g, c->falloff_exponent, c->falloff_type) * c->strength * g;
    } else {
      w = blob_component_value(point, c);
      if (c->pigment != nullptr) Compute_Pigment(k, c->pigment, point, intersection);
    }
    s += w;
    for (int i = 0; i < 3; i++) sum[i] += w * k[i];
  }
  // A range of no width gives black rather than a division by zero.
  const double range = b.blob_max_density - b.blob_threshold;
  if (range == 0.0) return 1;
  // std::clamp needs its lower bound first, hence the min and max in case the threshold exceeds
  // the maximum.
  const double d = std::clamp(s, std::min(b.blob_threshold, b.blob_max_density), std::max(b.blob_threshold, b.blob_max_density)) - b.blob_threshold;
  // The weighted colour is scaled by how far the sum lies into the range, not divided by the sum.
  // One red component of weight 0.5 with limits 0 and 1 gives 0.5 * 0.5 = 0.25 red.
  for (int i = 0; i < 3; i++) result[i] = static_cast<float>(sum[i] * d / range);
  return 1;
}
