/*
 * Finds where rays meet a polynomial surface, which side of it a point lies on, and its normal
 * there. The coefficients stay in object space for the life of the object: transformations change
 * Trans alone, and each query first takes its ray or point back through the inverse. for_each_term
 * fixes the order of the terms, and evaluation, ray expansion and the gradient all walk the
 * coefficients through it, so a change of order there changes the meaning of every stored array.
 * Order 2 has its own closed formula, and higher orders go through ray_polynomial to the general
 * solver.
 */
#include "shapes/poly.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "core/polynomial.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/clipped_hit.h"
#include "shapes/plane.h"

namespace {

// Object-space depths this near belong to the surface the ray starts on; the same
// tolerance makes the surface part of the solid and lets the solver drop a root near 0.
constexpr double DEPTH_TOLERANCE = 1.0e-4;
constexpr double INSIDE_TOLERANCE = 1.0e-4;
constexpr double ROOT_TOLERANCE = 1.0e-4;
constexpr double PARALLEL_TOLERANCE = 1.0e-10;
// A leading coefficient below this is taken as zero, and the quadratic is solved as a linear
// equation instead of being divided by it.
constexpr double QUADRATIC_TOLERANCE = 1.0e-20;

// Powers 0 to MAX_POLY_ORDER inclusive, hence the extra slot.
constexpr int POWERS = MAX_POLY_ORDER + 1;

// Pascal's triangle up to the highest order: every entry is exact.
struct Binomials {
  double c[POWERS][POWERS];
  constexpr Binomials() : c{} {
    for (int n = 0; n < POWERS; n++) {
      c[n][0] = c[n][n] = 1.0;
      for (int k = 1; k < n; k++) c[n][k] = c[n - 1][k - 1] + c[n - 1][k];
    }
  }
};
constexpr Binomials binomials;

// Terms outside the triangle count as zero, so the table is not read out of range.
double binomial(int n, int k) {
  if (k < 0 || k > n) return 0.0;
  return binomials.c[n][k];
}

// v^0 .. v^order.
void fill_powers(double* powers, double v, int order) {
  powers[0] = 1.0;
  for (int i = 1; i <= order; i++) powers[i] = powers[i - 1] * v;
}

// Visits the terms in coefficient order: f(index, i, j, k).
template <typename F>
void for_each_term(int order, F&& f) {
  int index = 0;
  for (int i = order; i >= 0; i--)
    for (int j = order - i; j >= 0; j--)
      for (int k = order - i - j; k >= 0; k--) f(index++, i, j, k);
}

double evaluate(const Poly* poly, const Vector& p) {
  double px[POWERS], py[POWERS], pz[POWERS];
  fill_powers(px, p[X], poly->Order);
  fill_powers(py, p[Y], poly->Order);
  fill_powers(pz, p[Z], poly->Order);
  double value = 0.0;
  for_each_term(poly->Order, [&](int index, int i, int j, int k) {
    const double c = poly->Coeffs[index];
    if (c != 0.0) value += c * px[i] * py[j] * pz[k];
  });
  return value;
}

// (p + t d)^n as coefficients of t^0 .. t^n.
void expand(double* out, const double* p_powers, const double* d_powers, int n) {
  // For n = 2 this gives p^2, 2pd and d^2.
  for (int a = 0; a <= n; a++) out[a] = binomial(n, a) * p_powers[n - a] * d_powers[a];
}

// The polynomial along the ray, highest power first, with leading zero coefficients gone;
// returns its degree.
int ray_polynomial(const Poly* poly, const Vector& p, const Vector& d, double* c) {
  const int n = poly->Order;
  double pp[3][POWERS], dp[3][POWERS];
  for (int a = 0; a < 3; a++) {
    fill_powers(pp[a], p[a], n);
    fill_powers(dp[a], d[a], n);
  }
  double t[POWERS] = {};  // by ascending power
  for_each_term(n, [&](int index, int i, int j, int k) {
    const double coefficient = poly->Coeffs[index];
    if (coefficient == 0.0) return;
    // The three expansions are multiplied by adding exponents: x and y into exy, then that with z
    // into t. The arrays start uninitialised, so exy is cleared as far as this term uses it.
    double ex[POWERS], ey[POWERS], ez[POWERS], exy[POWERS];
    expand(ex, pp[X], dp[X], i);
    expand(ey, pp[Y], dp[Y], j);
    expand(ez, pp[Z], dp[Z], k);
    for (int m = 0; m <= i + j; m++) exy[m] = 0.0;
    for (int a = 0; a <= i; a++)
      for (int b = 0; b <= j; b++) exy[a + b] += ex[a] * ey[b];
    for (int m = 0; m <= i + j; m++)
      for (int e = 0; e <= k; e++) t[m + e] += coefficient * exy[m] * ez[e];
  });
  // Only exact zeros are trimmed; a tiny leading coefficient still reaches the solver. The
  // constant is kept even when it is zero, so the degree never falls below 0.
  int degree = n;
  while (degree > 0 && t[degree] == 0.0) degree--;
  for (int m = 0; m <= degree; m++) c[m] = t[degree - m];
  return degree;
}

// The roots along the unit object-space ray; returns how many.
int find_roots(const Poly* poly, const Vector& p, const Vector& d, double* roots) {
  const double* c = poly->Coeffs;
  switch (poly->Order) {
    // With order 1 the term order is x, y, z, 1, so the first three coefficients are a plane
    // normal and the fourth its constant.
    case 1: {
      const Vector n{{c[0], c[1], c[2]}};
      const double nd = VDot(n, d);
      if (std::fabs(nd) < PARALLEL_TOLERANCE) return 0;
      roots[0] = -(VDot(n, p) + c[3]) / nd;
      return 1;
    }
    case 2: {
      // x^2, xy, xz, x, y^2, yz, y, z^2, z, 1
      const double a = c[0] * d[X] * d[X] + c[1] * d[X] * d[Y] + c[2] * d[X] * d[Z] + c[4] * d[Y] * d[Y] +
                       c[5] * d[Y] * d[Z] + c[7] * d[Z] * d[Z];
      const double b = 2.0 * c[0] * p[X] * d[X] + c[1] * (p[X] * d[Y] + p[Y] * d[X]) +
                       c[2] * (p[X] * d[Z] + p[Z] * d[X]) + c[3] * d[X] + 2.0 * c[4] * p[Y] * d[Y] +
                       c[5] * (p[Y] * d[Z] + p[Z] * d[Y]) + c[6] * d[Y] + 2.0 * c[7] * p[Z] * d[Z] + c[8] * d[Z];
      // The constant term is the polynomial's value at the ray's origin, depth 0.
      const double k = evaluate(poly, p);
      if (std::fabs(a) >= QUADRATIC_TOLERANCE) {
        // For x^2 + y^2 + z^2 - 1 seen from (0, 0, -3) along +z: a = 1, b = -6, k = 8, so disc =
        // 36 - 32 = 4 and the roots are 4 and 2.
        const double disc = b * b - 4.0 * a * k;
        if (disc < 0.0) return 0;
        const double root = std::sqrt(disc);
        roots[0] = (-b + root) / (2.0 * a);
        roots[1] = (-b - root) / (2.0 * a);
        return 2;
      }
      if (std::fabs(b) < QUADRATIC_TOLERANCE) return 0;
      roots[0] = -k / b;
      return 1;
    }
    default: {
      double coefficients[POWERS];
      const int degree = ray_polynomial(poly, p, d, coefficients);
      // A ray along which the surface reduces to a linear function of the depth still
      // crosses it once.
      if (degree < 1) return 0;
      return Solve_Polynomial(degree, coefficients, roots, (poly->Flags & STURM_FLAG) != 0, ROOT_TOLERANCE);
    }
  }
}

}  // namespace

const ObjectMethods Poly_Methods = {
    All_Poly_Intersections, Inside_Poly, Poly_Normal,    Default_UVCoord, Copy_Poly,   Translate_Poly,
    Rotate_Poly,            Scale_Poly,  Transform_Poly, Toggle_Inverted, Destroy_Poly,
};

int All_Poly_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* poly = static_cast<Poly*>(object);
  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, poly->Trans);
  Inverse_Transform_Direction(d, ray->Direction, poly->Trans);
  // The solver works with a unit direction, so its roots are object-space lengths, and dividing by
  // len turns them back into depths along the caller's ray. Under a uniform scaling by 2 a unit
  // world direction has len 0.5, and a root of 2 becomes depth 4.
  const double len = VLength(d);
  VScaleEq(d, 1.0 / len);

  Stats[Ray_Poly_Tests]++;
  double roots[MAX_POLY_ORDER];
  const int count = find_roots(poly, p, d, roots);
  if (count > 0) Stats[Ray_Poly_Tests_Succeeded]++;

  int pushed = 0;
  for (int i = 0; i < count; i++) {
    const double root = roots[i];
    // Written as a negation so that a NaN root is dropped as well.
    if (!(root > DEPTH_TOLERANCE)) continue;
    // A ray that just touches the surface can yield the same root twice, as the quadratic does
    // when disc is 0; it is pushed once.
    bool repeated = false;
    for (int e = 0; e < i; e++) repeated |= roots[e] == root;
    if (repeated) continue;
    const double depth = root / len;
    pushed |= Push_Clipped_Hit(object, ray, depth, stack);
  }
  return pushed;
}

int Inside_Poly(const Vector& point, SceneObject* object) {
  auto* poly = static_cast<Poly*>(object);
  Vector p;
  Inverse_Transform_Point(p, point, poly->Trans);
  const double value = evaluate(poly, p);
  // The exact complement of the test below, so a point whose value is a number belongs either to
  // the shape or to its inverse, never to both.
  if (poly->Flags & INVERTED_FLAG) return value >= INSIDE_TOLERANCE;
  return value < INSIDE_TOLERANCE;
}

void Poly_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* poly = static_cast<Poly*>(object);
  Vector p;
  Inverse_Transform_Point(p, hit->IPoint, poly->Trans);
  double px[POWERS], py[POWERS], pz[POWERS];
  fill_powers(px, p[X], poly->Order);
  fill_powers(py, p[Y], poly->Order);
  fill_powers(pz, p[Z], poly->Order);
  // The gradient of P, term by term. The tests on i, j and k skip derivatives that vanish and keep
  // the index of the lowered power from reaching -1.
  Vector g{};
  for_each_term(poly->Order, [&](int index, int i, int j, int k) {
    const double c = poly->Coeffs[index];
    if (c == 0.0) return;
    if (i > 0) g[X] += c * i * px[i - 1] * py[j] * pz[k];
    if (j > 0) g[Y] += c * j * px[i] * py[j - 1] * pz[k];
    if (k > 0) g[Z] += c * k * px[i] * py[j] * pz[k - 1];
  });
  Transform_Normal(result, g, poly->Trans);
  // The gradient vanishes at singular points, such as the tip of x^2 + y^2 - z^2 = 0. A fixed
  // direction is returned there instead of dividing by zero.
  const double len2 = VDot(result, result);
  if (len2 > 0.0) VScaleEq(result, 1.0 / std::sqrt(len2));
  else Make_Vector(result, 1.0, 0.0, 0.0);
}

SceneObject* Copy_Poly(SceneObject* object) {
  auto* source = static_cast<Poly*>(object);
  Poly* copy = Create_Poly(source->Order);
  MEM_FREE(copy->Trans);
  // The assignment below overwrites both pointers, so the new array is remembered here and the new
  // transform is freed beforehand. Afterwards the copy owns its own of each, as Destroy_Poly
  // requires.
  double* coeffs = copy->Coeffs;
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  copy->Coeffs = coeffs;
  std::memcpy(coeffs, source->Coeffs, sizeof(double) * static_cast<size_t>(Poly_Term_Count(source->Order)));
  return copy;
}

void Translate_Poly(SceneObject* object, const Vector&, const Transform* t) { Transform_Poly(object, t); }
void Rotate_Poly(SceneObject* object, const Vector&, const Transform* t) { Transform_Poly(object, t); }
void Scale_Poly(SceneObject* object, const Vector&, const Transform* t) { Transform_Poly(object, t); }

void Transform_Poly(SceneObject* object, const Transform* t) {
  auto* poly = static_cast<Poly*>(object);
  Compose_Transform(poly->Trans, t);
  Set_Unbounded_BBox(poly);
}

void Destroy_Poly(SceneObject* object) {
  auto* poly = static_cast<Poly*>(object);
  MEM_FREE(poly->Trans);
  MEM_FREE(poly->Coeffs);
  MEM_FREE(poly);
}

// The caller fills in Coeffs, 10 of them for order 2. The order must not exceed MAX_POLY_ORDER, as
// the evaluation code keeps its powers in stack arrays of that size.
Poly* Create_Poly(int order) {
  Poly* poly = MEM_NEW(Poly, "poly");
  poly->Methods = &Poly_Methods;
  poly->Type = STURM_OK_OBJECT;
  Make_Infinite_BBox(poly->BBox);
  poly->Order = order;
  poly->Trans = Create_Transform();
  poly->Coeffs = MEM_NEW_ARRAY(double, static_cast<size_t>(Poly_Term_Count(order)), "coefficients for POLY");
  return poly;
}
