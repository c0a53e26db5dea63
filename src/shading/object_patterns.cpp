/*
 * Answers two questions about a scene object at a point: whether the point is inside it, and how
 * near it is. The proximity estimate shoots random rays from the point, measures the hits in one
 * of four ways, divides by a distance and caps the result at max_density. Sides, method and type
 * share one integer, which the getters and setters pack and unpack. The directions come from the
 * Next_Rand sequence, so results depend on the number and order of draws.
 */
#include "shading/object_patterns.h"

#include <cmath>
#include <numbers>

#include "core/bbox.h"
#include "core/objects.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/ray.h"

namespace {

constexpr double RAND_FRACTION = 1.0 / 32767.0;
constexpr double TWO_PI = 2.0 * std::numbers::pi;

double next_fraction() { return Next_Rand() * RAND_FRACTION; }

bool is_infinite(const SceneObject* object) {
  if (object->Flags & INFINITE_FLAG) return true;
  const double volume = static_cast<double>(object->BBox.Lengths[X]) * object->BBox.Lengths[Y] * object->BBox.Lengths[Z];
  // Written as a negated comparison so that a NaN volume also counts as infinite.
  return !(volume <= BOUND_HUGE);
}

bool strictly_inside_box(const Vector& p, const BBox& box) {
  for (int i = 0; i < 3; i++)
    if (!(p[i] > box.Lower_Left[i] && p[i] < box.Lower_Left[i] + box.Lengths[i])) return false;
  return true;
}

// A direction uniform on the sphere, or on the circle of the x-y plane.
void sphere_direction(Vector& d, bool flat) {
  // The fraction must lie in 0..1: z then stays in -1..1 and the square root below has a real
  // result.
  const double z = 2.0 * next_fraction() - 1.0;
  const double w = std::sqrt(1.0 - z * z);
  const double angle = TWO_PI * next_fraction();
  Make_Vector(d, w * kmath::cos(angle), w * kmath::sin(angle), flat ? 0.0 : z);
}

}  // namespace

void Init_Proximity_Pattern(TPATTERN* tpat) {
  tpat->type = PROXIMITY_PATTERN;
  auto& p = tpat->Vals.Proximity;
  p.samples = 5;
  p.sample_bailout = 0;
  Make_Vector(p.sample_weighting, 0.0, 0.0, 0.0);
  // Each setter keeps the bits of the other two fields, so the integer must be cleared before the
  // first call.
  p.proximity_flags = 0;
  Set_Proximity_Sides(tpat, 2);
  Set_Proximity_Method(tpat, 2);
  Set_Proximity_Type(tpat, 1);
  p.max_density = 0.0;
  p.distance = 1.0;
  p.Object = nullptr;
  p.exponent = 0.0;
}

int Proximity_Sides(const TPATTERN* tpat) { return tpat->Vals.Proximity.proximity_flags & PROXIMITY_SIDES_MASK; }
int Proximity_Method(const TPATTERN* tpat) {
  // The defaults pack as 2 + (2 << 2) + (1 << 4) = 26; here 26 >> 2 is 6, and 6 & 3 gives method 2
  // back.
  return (tpat->Vals.Proximity.proximity_flags >> PROXIMITY_METHOD_SHIFT) & PROXIMITY_SIDES_MASK;
}
int Proximity_Type(const TPATTERN* tpat) {
  return (tpat->Vals.Proximity.proximity_flags >> PROXIMITY_TYPE_SHIFT) & PROXIMITY_SIDES_MASK;
}

namespace {
void set_field(TPATTERN* tpat, int shift, int value) {
  int& flags = tpat->Vals.Proximity.proximity_flags;
  flags = (flags & ~(PROXIMITY_SIDES_MASK << shift)) | ((value & PROXIMITY_SIDES_MASK) << shift);
}
}  // namespace

void Set_Proximity_Sides(TPATTERN* tpat, int sides) { set_field(tpat, 0, sides); }
void Set_Proximity_Method(TPATTERN* tpat, int method) { set_field(tpat, PROXIMITY_METHOD_SHIFT, method); }
void Set_Proximity_Type(TPATTERN* tpat, int type) { set_field(tpat, PROXIMITY_TYPE_SHIFT, type); }

double object_pattern(const Vector& point, const TPATTERN* tpat) {
  SceneObject* object = tpat->Vals.Object;
  return object != nullptr && Inside_Object(point, object) ? 1.0 : 0.0;
}

double proximity_pattern(const Vector& point, const TPATTERN* tpat) {
  const auto& p = tpat->Vals.Proximity;
  SceneObject* object = p.Object;
  if (object == nullptr || is_infinite(object)) return 0.0;
  const BBox& box = object->BBox;
  const bool inside_box = strictly_inside_box(point, box);

  Ray ray;
  ray.Origin = point;
  Reset_Ray_Interiors(&ray);

  const int sides = Proximity_Sides(tpat);
  const bool inside = Inside_Object(point, object) != 0;
  // Sides 0 wants points inside, 1 points outside, 2 both; the remaining value 3 matches nothing
  // and gives 0.
  if (!(sides == 2 || (sides == 0 && inside) || (sides == 1 && !inside))) return 0.0;

  const int method = Proximity_Method(tpat);
  const int type = Proximity_Type(tpat);
  int hits = 0;
  double sum = 0.0;
  double smallest = 0.0;
  Vector summed{{0.0, 0.0, 0.0}};
  // Misses use up tries but not samples: with 5 samples and a bailout of 25, the loop ends at the
  // fifth hit or after 25 tries.
  for (int tries = 0; tries < p.sample_bailout && hits < p.samples; tries++) {
    Vector d;
    if (method == 1 || (method == 2 && inside_box)) {
      sphere_direction(d, false);
    } else if (method == 3) {
      sphere_direction(d, true);
    } else {
      // Separate declarators fix the order of the three draws; as function arguments they could be
      // evaluated in any order.
      const double u1 = next_fraction(), u2 = next_fraction(), u3 = next_fraction();
      Make_Vector(d, box.Lower_Left[X] + u1 * box.Lengths[X] - point[X], box.Lower_Left[Y] + u2 * box.Lengths[Y] - point[Y],
                  box.Lower_Left[Z] + u3 * box.Lengths[Z] - point[Z]);
    }
    VAddEq(d, p.sample_weighting);
    const double length = VLength(d);
    // A direction of no length (the point itself drawn from the box) tells nothing.
    if (!(length > 0.0)) continue;
    VScale(ray.Direction, d, 1.0 / length);

    Intersection hit;
    if (!Intersect_Object(&hit, object, &ray)) continue;
    hits++;
    Vector to_hit;
    VSub(to_hit, hit.IPoint, point);
    const double distance = VLength(to_hit);
    switch (type) {
      case 0: sum += distance; break;
      case 1:
        // The first hit must be taken unconditionally, because smallest starts at 0 and no
        // distance is below that.
        if (hits == 1 || distance < smallest) smallest = distance;
        break;
      case 2: VAddEq(summed, to_hit); break;
      default: sum += 1.0 / (kmath::pow(distance, p.exponent) + 1.0); break;
    }
  }

  double value;
  switch (type) {
    case 1: value = smallest; break;
    case 2: value = VLength(summed); break;
    // Without a hit there is nothing to average: no object was seen.
    default: value = hits > 0 ? sum / hits : 0.0; break;
  }
  // A distance of 0 makes every positive value as dense as allowed.
  if (p.distance > 0.0 || p.distance < 0.0)
    value /= p.distance;
  else
    value = value > 0.0 ? p.max_density : 0.0;
  // Only the upper end is limited: a measure of 3 with distance 2 gives 1.5, which a max_density
  // of 1 cuts to 1.
  return value > p.max_density ? p.max_density : value;
}
