/*
 * Carries points and normals into the frame where a pattern is evaluated, and normals back out, by
 * walking the pattern's linked warps. Warp_Point feeds the result of each warp to the next, so
 * list order matters, and limits the coordinates at the end. Warp_Normal follows the transform
 * warps alone and UnWarp_Normal undoes them in reverse, so a pair of calls must use the same
 * pattern and stop flag. Each warp owns its warp_transform, and a displacing warp also owns its
 * pigment; copying and destroying keep to that.
 */
#include "shading/warp.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "shading/pattern.h"
#include "shading/pigment.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
// Coordinates are kept within this so that the lattice and cell arithmetic stays defined.
constexpr double COORDINATE_LIMIT = 1.0e17;
// Repeat components below this give a black hole no repetition on that axis.
constexpr double MIN_REPEAT = 0.001;
// Masking acts as a modulo, for negative cell numbers too, only while NOISE_HASH_SIZE is a power
// of two.
constexpr int HASH_MASK = NOISE_HASH_SIZE - 1;

// Grey weights of a displacing pigment.
constexpr double GREY_RED = 0.297;
constexpr double GREY_GREEN = 0.589;
constexpr double GREY_BLUE = 0.114;

// The angle of (x, z) about the y axis as a fraction of a turn, 0 on the +x axis.
double turn_of(double x, double z, double r) {
  double t;
  // r must be the length of (x, z). acos covers half a turn, so negative z takes the other half:
  // (0, 1) gives 0.25 and (0, -1) gives 0.75.
  if (z == 0.0)
    t = x > 0.0 ? 0.0 : PI;
  else {
    t = kmath::acos(x / r);
    if (z < 0.0) t = TWO_PI - t;
  }
  return t / TWO_PI;
}

// A mapped coordinate scaled by the distance to the power dist_exp.
double apply_dist_exp(double t, double r, double dist_exp) {
  // An exponent of 0 leaves the coordinate unscaled. For t = 0.25, r = 4 and exponent 0.5 the
  // result is 0.5.
  if (dist_exp == 1.0) return t * r;
  if (dist_exp != 0.0) return t * kmath::pow(r, dist_exp);
  return t;
}

// Cell index of a coordinate on an axis of repetition, reduced into the hash table.
int cell_hash_index(long long n) { return static_cast<int>(n & HASH_MASK); }

long long cell_index(double v) {
  const double f = std::floor(v);
  // The negated test also catches NaN. Such values, and those too large for a long long, become
  // cell 0 because converting them would be undefined.
  if (!(std::fabs(f) < 4.0e18)) return 0;
  return static_cast<long long>(f);
}

void repeat_warp(Vector& p, const Repeat_Warp_Data& w) {
  const int a = w.axis;
  // A new repeat warp has axis -1 and width 0, so it leaves the point alone until both are set.
  if (a < 0 || a > 2 || w.width == 0.0f) return;
  const double width = w.width;
  const double b = std::floor(p[a] / width);
  Vector t = p;
  t[a] = p[a] - b * width;
  // Odd tiles are flipped. fmod gives -1 for negative odd tiles, hence the test against zero
  // rather than 1.
  if (std::fmod(b, 2.0) != 0.0) {
    VEvaluate(t, t, w.flip);
    // Flipping along the repeat axis moves 0..width to -width..0, so width brings it back. With
    // width 2, a point at 2.5 lies 0.5 into tile 1 and becomes -0.5, then 1.5.
    if (w.flip[a] < 0.0) t[a] += width;
  }
  VAddScaled(p, t, b, w.offset);
}

void black_hole_warp(Vector& p, const Black_Hole_Warp_Data& w) {
  Vector q = w.center;
  if (w.repeat_on) {
    long long n[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++)
      if (w.repeat[i] >= MIN_REPEAT) n[i] = cell_index(p[i] / w.repeat[i]);
    if (w.uncertainty_on && NoiseHashTable != nullptr) {
      // Seeding from the hashed cell gives each cell the same displaced hole at every call. The
      // generator is shared, so its seed is put back afterwards to keep other random sequences
      // undisturbed.
      const uint32_t saved = Get_Rand_Seed();
      const int16_t* H = NoiseHashTable;
      const int h = H[H[H[cell_hash_index(n[X])] ^ cell_hash_index(n[Y])] ^ cell_hash_index(n[Z])];
      Set_Rand_Seed(static_cast<uint32_t>(h));
      for (int i = 0; i < 3; i++) q[i] += Next_Rand() * RAND_FRACTION * w.uncertainty[i];
      Set_Rand_Seed(saved);
    }
    // The centre is given for cell 0 and moved to the point's cell: with a repeat of 5, a point at
    // 12 is in cell 2 and the centre moves by 10.
    for (int i = 0; i < 3; i++) q[i] += static_cast<double>(n[i]) * w.repeat[i];
  }
  Vector d;
  VSub(d, p, q);
  const double length = VLength(d);
  if (length >= w.radius || w.type != 0) return;
  // The pull fades from the centre to the rim. With radius 1, falloff 2 and strength 1, a distance
  // of 0.5 gives f = 0.25, moving the point outwards by a quarter of d.
  double f = kmath::pow((w.radius - length) / w.radius, w.falloff) * w.strength;
  // Capped before the sign change, so an inverse hole can bring the point to the centre but not
  // past it.
  if (f > 1.0) f = 1.0;
  if (w.inverse) f = -f;
  VAddScaled(p, p, f, d);
}

// Local coordinates of the mappings; false when the point stays where it is.
bool mapping_coordinates(const Warp& w, const Vector& p, Vector& local) {
  const Mapping_Warp_Data& m = w.Vals.Mapping;
  const double x = p[X], y = p[Y], z = p[Z];
  switch (w.kind) {
    case CYLINDRICAL_WARP: {
      const double r = std::sqrt(x * x + z * z);
      // On the axis the angle has no value.
      if (r == 0.0) return false;
      Make_Vector(local, apply_dist_exp(turn_of(x, z, r), r, m.dist_exp), y, r);
      return true;
    }
    case SPHERICAL_WARP: {
      const double r = VLength(p);
      if (r == 0.0) return false;
      // Height on the sphere as 0..1: 0 at the lower pole, 0.5 at the equator, 1 at the upper
      // pole.
      double v = kmath::asin(y / r) / PI + 0.5;
      const double xs = x / r, zs = z / r;
      const double q = std::sqrt(xs * xs + zs * zs);
      // At the poles (x, z) vanishes, so the angle is fixed at 0 to avoid dividing by zero.
      double u = q == 0.0 ? 0.0 : turn_of(xs, zs, q);
      u = apply_dist_exp(u, r, m.dist_exp);
      v = apply_dist_exp(v, r, m.dist_exp);
      Make_Vector(local, u, v, r);
      return true;
    }
    case TOROIDAL_WARP: {
      const double r = std::sqrt(x * x + z * z);
      if (r == 0.0) return false;
      const double r0 = r - m.major_radius;
      const double r2 = std::sqrt(y * y + r0 * r0);
      // On the core circle the tube angle has no value.
      if (r2 == 0.0) return false;
      // The tube angle starts on the side facing the axis. With major radius 1, a point at radius
      // 1.5 and y = 0 has r0 = r2 = 0.5, so s is PI and v, before scaling, is 0.5. Points above
      // the plane take the second half of the turn.
      double s = kmath::acos(-r0 / r2);
      if (y > 0.0) s = TWO_PI - s;
      const double u = apply_dist_exp(turn_of(x, z, r), r2, m.dist_exp);
      const double v = apply_dist_exp(s / TWO_PI, r2, m.dist_exp);
      Make_Vector(local, u, v, r2);
      return true;
    }
    default:  // PLANAR_WARP
      // Here dist_exp is the constant third coordinate, so every depth shows the same slice of the
      // pattern, z = 0 by default.
      Make_Vector(local, x, y, m.dist_exp);
      return true;
  }
}

void mapping_warp(Vector& p, const Warp& w) {
  Vector l;
  if (!mapping_coordinates(w, p, l)) return;
  const Vector& o = w.Vals.Mapping.orientation;
  if (o[X] == 0.0 && o[Y] == 0.0 && o[Z] == 1.0) {
    p = l;
    return;
  }
  const double a = l[X], b = l[Y], c = l[Z];
  // Turns the mapped axes towards the orientation: (0, 1, 0) gives (a, -c, b) and (1, 0, 0) gives
  // (c, b, -a).
  Make_Vector(p, a * (o[Y] + o[Z]) + c * o[X], b * (o[X] + o[Z]) - c * o[Y], c * o[Z] - a * o[X] + b * o[Y]);
}

double grey_of(const Colour& c) { return GREY_RED * c[pRED] + GREY_GREEN * c[pGREEN] + GREY_BLUE * c[pBLUE]; }

void displace_warp(Vector& p, const Displace_Warp_Data& w) {
  Colour k;
  if (w.displace_type == 0) {
    Compute_Pigment(k, w.pigment, p, nullptr);
    p[X] += k[pRED];
    p[Y] += k[pGREEN];
    p[Z] += k[pBLUE];
    return;
  }
  // All samples are taken around the original point, so the shift on one axis does not affect the
  // next.
  const Vector centre = p;
  for (int i = 0; i < 3; i++) {
    Vector below = centre, above = centre;
    below[i] -= w.step;
    above[i] += w.step;
    Compute_Pigment(k, w.pigment, below, nullptr);
    const double low = grey_of(k);
    Compute_Pigment(k, w.pigment, above, nullptr);
    // Moves the point towards the darker side: grey 0.2 below and 0.5 above shift it by -0.3. The
    // difference is not divided by the step.
    p[i] += low - grey_of(k);
  }
}

double limit_coordinate(double v) {
  if (v > COORDINATE_LIMIT) return COORDINATE_LIMIT;
  // Written as a negation so that NaN also ends up at the lower limit.
  if (!(v >= -COORDINATE_LIMIT)) return -COORDINATE_LIMIT;
  return v;
}

// Scales a normal to unit length; a zero vector has no direction and stays as it is.
void unit_length(Vector& n) {
  const double length = VLength(n);
  if (length > 0.0) VScaleEq(n, 1.0 / length);
}

// Leaving the pattern frame undoes the transforms of the first `count` warps from w in the
// reverse of the order that Warp_Normal applied them.  The later half goes first, then the
// earlier one: the recursion is log2 of the count deep, however many warps a scene gives.
void unwarp_normal_from(Vector& n, const Warp* w, long count) {
  // Five warps split into the first two and the last three, and the three are undone first. A
  // count of 0 falls through both tests, so an empty list's null pointer is not read.
  if (count > 1) {
    const long half = count / 2;
    const Warp* later = w;
    for (long i = 0; i < half; i++) later = later->next;
    unwarp_normal_from(n, later, count - half);
    unwarp_normal_from(n, w, half);
    return;
  }
  if (count == 1 && w->kind == TRANSFORM_WARP) Transform_Normal(n, n, &w->Vals.Trans);
}

// The warps that Warp_Normal went through: all, or with stop up to the first reset_children.
long warps_to_undo(const Warp* w, int stop) {
  long count = 0;
  for (; w != nullptr; w = w->next) {
    // The reset warp itself is counted, matching Warp_Normal, which stops only after visiting it.
    count++;
    if (stop && w->kind == RESET_CHILDREN_WARP) break;
  }
  return count;
}

}  // namespace

Warp* Create_Warp(int kind) {
  // The range test relies on the kinds being numbered without gaps from CLASSIC_TURB_WARP to
  // DISPLACE_WARP.
  if (kind < CLASSIC_TURB_WARP || kind > DISPLACE_WARP) Fatal_Error("Unknown Warp type %d.", kind);
  Warp* w = MEM_NEW(Warp, "warp");
  w->kind = static_cast<uint16_t>(kind);
  w->next = nullptr;
  w->warp_transform = nullptr;
  switch (kind) {
    case CLASSIC_TURB_WARP:
    case EXTRA_TURB_WARP: {
      Turbulence_Warp_Data& t = w->Vals.Turb;
      Make_Vector(t.turbulence, 0.0, 0.0, 0.0);
      t.octaves = 6;
      t.lambda = 2.0f;
      t.omega = 0.5f;
      break;
    }
    case REPEAT_WARP: {
      Repeat_Warp_Data& r = w->Vals.Repeat;
      r.axis = -1;
      r.width = 0.0f;
      Make_Vector(r.flip, 1.0, 1.0, 1.0);
      Make_Vector(r.offset, 0.0, 0.0, 0.0);
      break;
    }
    case BLACK_HOLE_WARP: {
      Black_Hole_Warp_Data& b = w->Vals.Black_Hole;
      Make_Vector(b.center, 0.0, 0.0, 0.0);
      Make_Vector(b.repeat, 0.0, 0.0, 0.0);
      Make_Vector(b.uncertainty, 0.0, 0.0, 0.0);
      b.strength = 1.0;
      b.radius = 1.0;
      b.radius_squared = 1.0;
      b.inverse_radius = 1.0;
      b.falloff = 2.0;
      b.inverse = 0;
      b.type = 0;
      b.repeat_on = 0;
      b.uncertainty_on = 0;
      break;
    }
    case TRANSFORM_WARP:
      // Points and normals go in through one direction and out through the other, so Matrix and
      // Inverse must stay inverses of each other whenever either is changed.
      Matrix_Identity(w->Vals.Trans.Matrix);
      Matrix_Identity(w->Vals.Trans.Inverse);
      break;
    case CYLINDRICAL_WARP:
    case SPHERICAL_WARP:
    case TOROIDAL_WARP:
    case PLANAR_WARP: {
      Mapping_Warp_Data& m = w->Vals.Mapping;
      Make_Vector(m.orientation, 0.0, 0.0, 1.0);
      m.dist_exp = 0.0;
      m.major_radius = 1.0;
      break;
    }
    case RESET_CHILDREN_WARP: break;
    case DISPLACE_WARP: {
      Displace_Warp_Data& d = w->Vals.Displace;
      d.pigment = Create_Pigment();
      d.displace_type = 0;
      d.step = 0.05;
      break;
    }
  }
  return w;
}

Warp* Copy_Warps(const Warp* warps) {
  Warp* first = nullptr;
  Warp** link = &first;
  for (const Warp* w = warps; w != nullptr; w = w->next) {
    Warp* c = MEM_NEW(Warp, "warp");
    *c = *w;
    c->next = nullptr;
    // The flat copy still points to the source's transform and pigment. Both are replaced by
    // copies, or destroying the two lists would free them twice.
    c->warp_transform = Copy_Transform(w->warp_transform);
    if (w->kind == DISPLACE_WARP) c->Vals.Displace.pigment = Copy_Pigment(w->Vals.Displace.pigment);
    *link = c;
    link = &c->next;
  }
  return first;
}

void Destroy_Warps(Warp* warps) {
  while (warps != nullptr) {
    Warp* next = warps->next;
    if (warps->kind == DISPLACE_WARP) Destroy_Pigment(warps->Vals.Displace.pigment);
    if (warps->warp_transform != nullptr) MEM_FREE(warps->warp_transform);
    MEM_FREE(warps);
    warps = next;
  }
}

void Warp_Point(Vector& result, const Vector& point, const TPATTERN* tpat, int stop) {
  Vector p = point;
  for (const Warp* w = tpat != nullptr ? tpat->warps : nullptr; w != nullptr; w = w->next) {
    // The warp acts in its own frame: the point enters through the inverse here and returns
    // through Transform_Point after the switch, so a case must not leave the loop early.
    if (w->warp_transform != nullptr) Inverse_Transform_Point(p, p, w->warp_transform);
    switch (w->kind) {
      case CLASSIC_TURB_WARP:
        // These kinds apply their turbulence themselves.
        if (tpat->type == NO_PATTERN || tpat->type == MARBLE_PATTERN || tpat->type == WOOD_PATTERN) break;
        [[fallthrough]];
      case EXTRA_TURB_WARP: {
        const Turbulence_Warp_Data& t = w->Vals.Turb;
        Vector v;
        Vector_Turbulence(v, p, t);
        p[X] += v[X] * t.turbulence[X];
        p[Y] += v[Y] * t.turbulence[Y];
        p[Z] += v[Z] * t.turbulence[Z];
        break;
      }
      case REPEAT_WARP: repeat_warp(p, w->Vals.Repeat); break;
      case BLACK_HOLE_WARP: black_hole_warp(p, w->Vals.Black_Hole); break;
      // The transform moves the pattern, so the lookup goes the opposite way: a pattern shifted by
      // +3 in x is read at x - 3.
      case TRANSFORM_WARP: Inverse_Transform_Point(p, p, &w->Vals.Trans); break;
      case CYLINDRICAL_WARP:
      case SPHERICAL_WARP:
      case TOROIDAL_WARP:
      case PLANAR_WARP: mapping_warp(p, *w); break;
      case RESET_CHILDREN_WARP: break;
      case DISPLACE_WARP: displace_warp(p, w->Vals.Displace); break;
      default:
        if (w->kind > DISPLACE_WARP) Fatal_Error("Warp type %d not yet implemented", w->kind);
        break;
    }
    if (w->warp_transform != nullptr) Transform_Point(p, p, w->warp_transform);
    // Tested after the warp's own transform is undone, so the point is back in the common frame
    // when the walk ends.
    if (stop && w->kind == RESET_CHILDREN_WARP) break;
  }
  for (int i = 0; i < 3; i++) result[i] = limit_coordinate(p[i]);
}

void Warp_Normal(Vector& result, const Vector& normal, const TPATTERN* tpat, int stop, int keep_length) {
  Vector n = normal;
  if (!keep_length) unit_length(n);
  for (const Warp* w = tpat != nullptr ? tpat->warps : nullptr; w != nullptr; w = w->next) {
    // Only transform warps turn the normal. Turbulence, repeats, mappings and the rest leave it as
    // it is, and so does a warp's own warp_transform.
    if (w->kind == TRANSFORM_WARP) Inverse_Transform_Normal(n, n, &w->Vals.Trans);
    if (stop && w->kind == RESET_CHILDREN_WARP) break;
  }
  // Scaling in a transform changes the length, so it is restored after the walk as well as before.
  if (!keep_length) unit_length(n);
  result = n;
}

void UnWarp_Normal(Vector& result, const Vector& normal, const TPATTERN* tpat, int stop, int keep_length) {
  Vector n = normal;
  if (!keep_length) unit_length(n);
  const Warp* warps = tpat != nullptr ? tpat->warps : nullptr;
  // A null list gives a count of 0, and the normal then passes through unturned.
  unwarp_normal_from(n, warps, warps_to_undo(warps, stop));
  if (!keep_length) unit_length(n);
  result = n;
}
