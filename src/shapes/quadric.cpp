/*
 * Hits, bounds and transforms a surface whose whole shape is ten polynomial coefficients. The ray
 * test and the inside test share one evaluation of the polynomial. Translation, rotation and
 * scaling all end in one routine that goes through a 4x4 matrix and back, so hits and normals need
 * no transform of their own. The box is separate state: a transformation moves the old box along,
 * and a tight one appears only when Compute_Quadric_BBox is called with limits or clipping objects
 * to work from.
 */
#include "shapes/quadric.h"

#include <algorithm>
#include <cmath>

#include "core/memory.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/clipped_hit.h"
#include "shapes/plane.h"

namespace {

constexpr double DEPTH_TOLERANCE = 1.0e-3;
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double COEFFICIENT_TOLERANCE = 1.0e-10;
constexpr double AXIS_TOLERANCE = 1.0e-10;
// Twice LOCAL_HUGE, so limits that no clip has narrowed still lie outside the starting box after a
// centre shift of up to 1e10, and the final narrowing ignores them.
constexpr double LIMIT_HUGE = 2.0e10;
constexpr double LOCAL_HUGE = 1.0e10;
// Boxes with a longer side than this bound nothing useful.
constexpr double MAX_BOX_SIDE = 1.0e6;

double value_at(const Quadric* q, const Vector& p) {
  const Vector& s = q->Square_Terms;
  const Vector& m = q->Mixed_Terms;
  const Vector& l = q->Terms;
  const double x = p[X], y = p[Y], z = p[Z];
  return s[X] * x * x + s[Y] * y * y + s[Z] * z * z + m[X] * x * y + m[Y] * x * z + m[Z] * y * z + l[X] * x +
         l[Y] * y + l[Z] * z + q->Constant;
}

// The full mixed and linear coefficients go above the diagonal and the lower half stays 0. The
// product p M p^T only sees the sum of mirrored entries, so 3xy may be stored as 3 and 0 instead
// of 1.5 and 1.5.
void quadric_to_matrix(const Quadric* q, Matrix& m) {
  Matrix_Zero(m);
  m[0][0] = q->Square_Terms[X];
  m[1][1] = q->Square_Terms[Y];
  m[2][2] = q->Square_Terms[Z];
  m[0][1] = q->Mixed_Terms[X];
  m[0][2] = q->Mixed_Terms[Y];
  m[1][2] = q->Mixed_Terms[Z];
  m[0][3] = q->Terms[X];
  m[1][3] = q->Terms[Y];
  m[2][3] = q->Terms[Z];
  m[3][3] = q->Constant;
}

// Mirrored entries are added because a transformed matrix is no longer triangular; reading the
// upper half alone would lose part of the terms.
void matrix_to_quadric(const Matrix& m, Quadric* q) {
  Make_Vector(q->Square_Terms, m[0][0], m[1][1], m[2][2]);
  Make_Vector(q->Mixed_Terms, m[0][1] + m[1][0], m[0][2] + m[2][0], m[1][2] + m[2][1]);
  Make_Vector(q->Terms, m[0][3] + m[3][0], m[1][3] + m[3][1], m[2][3] + m[3][2]);
  q->Constant = m[3][3];
}

double zero_if_small(double x) { return std::fabs(x) < COEFFICIENT_TOLERANCE ? 0.0 : x; }

void narrow(Vector& lower, Vector& upper, const Vector& lo, const Vector& hi) {
  for (int a = 0; a < 3; a++) {
    lower[a] = std::max(lower[a], lo[a]);
    upper[a] = std::min(upper[a], hi[a]);
  }
}

void box_limits(const BBox& box, Vector& lo, Vector& hi) {
  for (int a = 0; a < 3; a++) {
    lo[a] = box.Lower_Left[a];
    hi[a] = static_cast<double>(box.Lower_Left[a]) + box.Lengths[a];
  }
}

double volume(const BBox& box) {
  return static_cast<double>(box.Lengths[0]) * box.Lengths[1] * box.Lengths[2];
}

}  // namespace

const ObjectMethods Quadric_Methods = {
    All_Quadric_Intersections, Inside_Quadric,    Quadric_Normal,    Default_UVCoord,
    Copy_Quadric,              Translate_Quadric, Rotate_Quadric,    Scale_Quadric,
    Transform_Quadric,         Invert_Quadric,    Destroy_Quadric,
};

// Solves a t^2 + 2 b t + c = 0, with b already halved, so the roots are (-b +- sqrt(b^2 - a c)) /
// a. For the unit sphere seen from (0, 0, -3) along +z, a = 1, b = -3 and c = 8, which gives
// depth1 = 4 and depth2 = 2. The depths are not sorted, and either may lie behind the origin; the
// caller has to filter them.
int Intersect_Quadric(const Ray* ray, const Quadric* q, double* depth1, double* depth2) {
  Stats[Ray_Quadric_Tests]++;
  const Vector& s = q->Square_Terms;
  const Vector& m = q->Mixed_Terms;
  const Vector& l = q->Terms;
  const Vector& p = ray->Origin;
  const Vector& d = ray->Direction;

  const double a = s[X] * d[X] * d[X] + s[Y] * d[Y] * d[Y] + s[Z] * d[Z] * d[Z] + m[X] * d[X] * d[Y] +
                   m[Y] * d[X] * d[Z] + m[Z] * d[Y] * d[Z];
  const double b = d[X] * (s[X] * p[X] + (m[X] * p[Y] + m[Y] * p[Z] + l[X]) / 2.0) +
                   d[Y] * (s[Y] * p[Y] + (m[X] * p[X] + m[Z] * p[Z] + l[Y]) / 2.0) +
                   d[Z] * (s[Z] * p[Z] + (m[Y] * p[X] + m[Z] * p[Y] + l[Z]) / 2.0);
  const double c = value_at(q, p);

  if (a != 0.0) {
    const double disc = b * b - a * c;
    // A ray that just touches the surface has disc = 0 and counts as a miss.
    if (disc <= 0.0) return 0;
    const double root = std::sqrt(disc);
    *depth1 = (root - b) / a;
    *depth2 = (-b - root) / a;
  } else {
    // Along an asymptotic direction the equation is linear: one crossing at most.
    if (b == 0.0) return 0;
    *depth1 = -c / (2.0 * b);
    *depth2 = MAX_DISTANCE;
  }
  Stats[Ray_Quadric_Tests_Succeeded]++;
  return 1;
}

int All_Quadric_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  double depths[2];
  if (!Intersect_Quadric(ray, static_cast<Quadric*>(object), &depths[0], &depths[1])) return 0;
  int pushed = 0;
  for (double depth : depths) {
    // Written in the negative so that a NaN depth is dropped too. The upper test is strict, which
    // also discards the MAX_DISTANCE placeholder that stands for the missing second root of the
    // linear case.
    if (!(depth > DEPTH_TOLERANCE && depth < MAX_DISTANCE)) continue;
    pushed |= Push_Clipped_Hit(object, ray, depth, stack);
  }
  return pushed;
}

int Inside_Quadric(const Vector& point, SceneObject* object) {
  // The inverted flag plays no part: inversion negates the coefficients.
  return value_at(static_cast<Quadric*>(object), point) <= 0.0;
}

// The normal is the gradient of the polynomial: a term 3xy adds 3y to the x component and 3x to
// the y component. It points towards growing values, out of the solid, and turns round by itself
// when inversion negates the coefficients.
void Quadric_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* q = static_cast<Quadric*>(object);
  const Vector& s = q->Square_Terms;
  const Vector& m = q->Mixed_Terms;
  const Vector& l = q->Terms;
  const double x = hit->IPoint[X], y = hit->IPoint[Y], z = hit->IPoint[Z];
  Make_Vector(result, 2.0 * s[X] * x + m[X] * y + m[Y] * z + l[X], 2.0 * s[Y] * y + m[X] * x + m[Z] * z + l[Y],
              2.0 * s[Z] * z + m[Y] * x + m[Z] * y + l[Z]);
  const double len = VLength(result);
  // The gradient vanishes at points such as the apex of a cone, where a fixed direction avoids
  // dividing by 0.
  if (len == 0.0) Make_Vector(result, 1.0, 0.0, 0.0);
  else VScaleEq(result, 1.0 / len);
}

SceneObject* Copy_Quadric(SceneObject* object) {
  Quadric* copy = Create_Quadric();
  *copy = *static_cast<Quadric*>(object);
  return copy;
}

// The vector is ignored in these three: t must already describe the same movement.
void Translate_Quadric(SceneObject* object, const Vector&, const Transform* t) { Transform_Quadric(object, t); }
void Rotate_Quadric(SceneObject* object, const Vector&, const Transform* t) { Transform_Quadric(object, t); }
void Scale_Quadric(SceneObject* object, const Vector&, const Transform* t) { Transform_Quadric(object, t); }

void Transform_Quadric(SceneObject* object, const Transform* t) {
  auto* q = static_cast<Quadric*>(object);
  // A world point w is the object point p moved by t, so p = w Inv and the value
  // p M p^T becomes w (Inv M Inv^T) w^T.
  Matrix m, inverse_transposed;
  quadric_to_matrix(q, m);
  // The matrix is both operand and result here and below, so Matrix_Multiply has to accept that.
  // As an example, x^2 - 1 moved by 2 along x becomes x^2 - 4x + 3, whose roots are 1 and 3.
  Matrix_Multiply(m, t->Inverse, m);
  Matrix_Transpose(inverse_transposed, t->Inverse);
  Matrix_Multiply(m, m, inverse_transposed);
  matrix_to_quadric(m, q);
  Recompute_BBox(&q->BBox, t);
}

void Invert_Quadric(SceneObject* object) {
  auto* q = static_cast<Quadric*>(object);
  // The flag is still toggled although the inside test ignores it, because the clip loop of
  // Compute_Quadric_BBox reads it.
  q->Flags ^= INVERTED_FLAG;
  VScaleEq(q->Square_Terms, -1.0);
  VScaleEq(q->Mixed_Terms, -1.0);
  VScaleEq(q->Terms, -1.0);
  q->Constant = -q->Constant;
}

void Destroy_Quadric(SceneObject* object) { MEM_FREE(object); }

// A plane is solid where n.p + Distance <= 0. With normal +y and Distance -3 this gives y <= 3,
// with normal -y and Distance -3 it gives y >= -3. A tilted normal bounds no axis and leaves the
// box at its full size.
void quadric_plane_box(const Plane* plane, Vector& lower, Vector& upper) {
  Make_Vector(lower, -LOCAL_HUGE, -LOCAL_HUGE, -LOCAL_HUGE);
  Make_Vector(upper, LOCAL_HUGE, LOCAL_HUGE, LOCAL_HUGE);
  const Vector& n = plane->Normal_Vector;
  for (int a = 0; a < 3; a++) {
    if (std::fabs(1.0 - std::fabs(n[a])) >= AXIS_TOLERANCE) continue;
    // The solid side lies below upper (normal +axis) or above lower (normal -axis).
    if (n[a] > 0.0) upper[a] = -plane->Distance;
    else lower[a] = plane->Distance;
  }
}

// Works in coordinates centred on the quadric: the coefficients and limits are shifted there,
// matched with a table of shapes, and the resulting box is shifted back.
bool Compute_Quadric_BBox(Quadric* q, const Vector& lower, const Vector& upper, BBox* inside_box) {
  // Rounding left by earlier transformations is cut to exactly 0, since the rows below compare
  // coefficients with 0.
  double a = zero_if_small(q->Square_Terms[X]);
  double b = zero_if_small(q->Square_Terms[Y]);
  double c = zero_if_small(q->Square_Terms[Z]);
  const double dh = zero_if_small(q->Mixed_Terms[X] / 2.0);
  const double eh = zero_if_small(q->Mixed_Terms[Y] / 2.0);
  const double fh = zero_if_small(q->Mixed_Terms[Z] / 2.0);
  double gh = zero_if_small(q->Terms[X] / 2.0);
  double hh = zero_if_small(q->Terms[Y] / 2.0);
  double ih = zero_if_small(q->Terms[Z] / 2.0);
  double j = zero_if_small(q->Constant);

  // Cross terms: the quadric is turned off the axes and no table row describes it.
  if (dh != 0.0 || eh != 0.0 || fh != 0.0) return false;

  // Move the centre to the origin.  Along an axis without a square term the linear term
  // cannot be removed; the constant is then cleared, which keeps such a paraboloid out of
  // the table below (its box stays the limits).
  Vector t{{0.0, 0.0, 0.0}};
  if (gh != 0.0 || hh != 0.0 || ih != 0.0) {
    auto centre = [](double square, double half, double constant) {
      if (square != 0.0) return -half / square;
      return half != 0.0 ? constant / (2.0 * half) : 0.0;
    };
    t[X] = centre(a, gh, j);
    t[Y] = centre(b, hh, j);
    t[Z] = centre(c, ih, j);
    gh += a * t[X];
    hh += b * t[Y];
    ih += c * t[Z];
    // This uses the linear terms after their shift, so it must follow the three lines above. For
    // x^2 + y^2 + z^2 - 4x + 3, gh = -2 gives t[X] = 2, gh becomes 0 and j becomes 3 - 4 = -1: a
    // unit sphere about x = 2.
    j -= t[X] * (a * t[X] + 2.0 * gh) + t[Y] * (b * t[Y] + 2.0 * hh) + t[Z] * (c * t[Z] + 2.0 * ih);
  }

  Vector lo = lower, hi = upper;
  // Clipping objects replace the caller's limits instead of tightening them.
  if (q->Clip != nullptr) {
    Make_Vector(lo, -LIMIT_HUGE, -LIMIT_HUGE, -LIMIT_HUGE);
    Make_Vector(hi, LIMIT_HUGE, LIMIT_HUGE, LIMIT_HUGE);
    for (SceneObject* clip = q->Clip; clip != nullptr; clip = clip->Sibling) {
      // An inverted clip keeps what lies outside its shape, so its box limits nothing.
      if (clip->Flags & INVERTED_FLAG) continue;
      Vector clo, chi;
      if (clip->Methods == &Plane_Methods) quadric_plane_box(static_cast<Plane*>(clip), clo, chi);
      else box_limits(clip->BBox, clo, chi);
      narrow(lo, hi, clo, chi);
    }
  }
  VSubEq(lo, t);
  VSubEq(hi, t);

  // The rows expect a positive x term, so -x^2 - y^2 - z^2 + 1 is matched as x^2 + y^2 + z^2 - 1.
  const bool flipped = a < 0.0;
  if (flipped) {
    a = -a, b = -b, c = -c;
    gh = -gh, hh = -hh, ih = -ih;
    j = -j;
  }

  Vector box_lo{{-LOCAL_HUGE, -LOCAL_HUGE, -LOCAL_HUGE}};
  Vector box_hi{{LOCAL_HUGE, LOCAL_HUGE, LOCAL_HUGE}};
  auto bound = [&](int axis, double half_width) {
    box_lo[axis] = -half_width;
    box_hi[axis] = half_width;
  };
  // Half axis from k x^2 + j = 0, called only with k > 0 and j < 0: k = 4 and j = -1 give 0.5.
  auto r = [&](double k) { return std::sqrt(-j / k); };
  // A cone is widest at the limit farther from its apex, which the shift has put at 0.
  auto reach = [&](int axis) { return std::max(std::fabs(lo[axis]), std::fabs(hi[axis])); };

  // Whether the box holds the solid side too: the rows bound the surface, and the side
  // they enclose is the inside unless the sign normalisation above turned it around.
  bool holds_inside = true;
  if (a > 0.0 && b > 0.0 && c > 0.0 && j < 0.0) {  // ellipsoid
    bound(X, r(a)), bound(Y, r(b)), bound(Z, r(c));
    holds_inside = !flipped;
  } else if (a == 0.0 && b > 0.0 && c > 0.0 && j < 0.0) {  // cylinder along x
    bound(Y, r(b)), bound(Z, r(c));
    holds_inside = !flipped;
  } else if (a > 0.0 && b == 0.0 && c > 0.0 && j < 0.0) {  // cylinder along y
    bound(X, r(a)), bound(Z, r(c));
    holds_inside = !flipped;
  } else if (a > 0.0 && b > 0.0 && c == 0.0 && j < 0.0) {  // cylinder along z
    bound(X, r(a)), bound(Y, r(b));
    holds_inside = !flipped;
  } else if (a > 0.0 && b < 0.0 && c < 0.0 && j == 0.0) {  // cone along x
    // Here the axis carries the positive term: x^2 - y^2 - z^2 is 1 at (1, 0, 0), so without a
    // flip the solid lies outside the cone.
    bound(Y, reach(X) * std::sqrt(a / -b)), bound(Z, reach(X) * std::sqrt(a / -c));
    holds_inside = flipped;  // the rows enclose the value >= 0 side here
  } else if (a > 0.0 && b < 0.0 && c > 0.0 && j == 0.0) {  // cone along y
    // For 4x^2 - y^2 + z^2 with y from -1 to 3, the reach is 3, so x spans +-1.5 and z spans +-3.
    bound(X, reach(Y) * std::sqrt(-b / a)), bound(Z, reach(Y) * std::sqrt(-b / c));
    holds_inside = !flipped;
  } else if (a > 0.0 && b > 0.0 && c < 0.0 && j == 0.0) {  // cone along z
    bound(X, reach(Z) * std::sqrt(-c / a)), bound(Y, reach(Z) * std::sqrt(-c / b));
    holds_inside = !flipped;
  }
  // Hyperboloids and paraboloids keep the whole limits: they hold surface and inside.

  narrow(box_lo, box_hi, lo, hi);
  VAddEq(box_lo, t);
  VAddEq(box_hi, t);
  BBox found;
  Make_BBox_from_min_max(found, box_lo, box_hi);

  // A box that is already as small is kept. One that is replaced but still has a very long side
  // becomes infinite.
  if (volume(q->BBox) > volume(found)) {
    q->BBox = found;
    for (int axis = 0; axis < 3; axis++)
      if (q->BBox.Lengths[axis] > MAX_BOX_SIDE) {
        Make_Infinite_BBox(q->BBox);
        break;
      }
  }
  // The caller receives the box found here, even if the quadric kept its own or was given an
  // infinite one.
  if (holds_inside && inside_box != nullptr) *inside_box = found;
  return holds_inside;
}

Quadric* Create_Quadric() {
  Quadric* q = MEM_NEW(Quadric, "quadric");
  q->Methods = &Quadric_Methods;
  Make_Infinite_BBox(q->BBox);
  // x^2 + y^2 + z^2 + 1 is at least 1 everywhere, so a new quadric has no surface and no inside
  // until its coefficients are set.
  Make_Vector(q->Square_Terms, 1.0, 1.0, 1.0);
  Make_Vector(q->Mixed_Terms, 0.0, 0.0, 0.0);
  Make_Vector(q->Terms, 0.0, 0.0, 0.0);
  q->Constant = 1.0;
  return q;
}
