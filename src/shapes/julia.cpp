/*
 * Finds where rays meet a three-dimensional slice of a quaternion or hypercomplex Julia set, and
 * tests points against it. Compute_Julia_Fractal picks the iteration, distance, normal and bound
 * routines and has to run before the first ray. The intersection routine marches through the
 * bound, bisects each change between outside and inside, and derives the normal from the orbit
 * left in the global Iteration arrays. Each orbit overwrites the one before, so a normal must be
 * taken right after the orbit of its own point. All fractals share these arrays, so two rays
 * cannot be traced at the same time.
 */
#include "shapes/julia.h"

#include <cmath>
#include <initializer_list>

#include "core/memory.h"
#include "core/messages.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/sphere.h"

double* Iteration_X = nullptr;
double* Iteration_Y = nullptr;
double* Iteration_Z = nullptr;
double* Iteration_W = nullptr;
int IterationStackSize = 0;
Vector FractalDirection = {{0.0, 0.0, 1.0}};
double FractalPrecision = 0.05;

namespace {

constexpr double START_TOLERANCE = 1.0e-7;  // nearest depth the march starts from
constexpr double BISECT_TOLERANCE = 1.0e-7;
constexpr double INSIDE_STEP = 2.0e-7;  // first step of a march that starts inside the set

const ObjectMethods* methods() { return &Julia_Fractal_Methods; }

double norm2(const double q[4]) { return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]; }

void store(const double q[4], int k) {
  Iteration_X[k] = q[0];
  Iteration_Y[k] = q[1];
  Iteration_Z[k] = q[2];
  Iteration_W[k] = q[3];
}

void load(double q[4], int k) {
  q[0] = Iteration_X[k];
  q[1] = Iteration_Y[k];
  q[2] = Iteration_Z[k];
  q[3] = Iteration_W[k];
}

// F(q) of the quaternion functions, for q = (a, v).
void quaternion_sqr(double r[4], const double q[4]) {
  // (a, v) squared is (a*a - |v|^2, 2av). For example (1, 2, 0, 0) gives (-3, 4, 0, 0).
  const double a = q[0];
  const double v2 = q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  r[0] = a * a - v2;
  r[1] = 2.0 * a * q[1];
  r[2] = 2.0 * a * q[2];
  r[3] = 2.0 * a * q[3];
}

void quaternion_cube(double r[4], const double q[4]) {
  const double a = q[0];
  const double v2 = q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  // The vector part stays parallel to v, so one factor serves all three components. (1, 2, 0, 0)
  // has v2 = 4 and s = -1, and gives (-11, -2, 0, 0).
  const double s = 3.0 * a * a - v2;
  r[0] = a * (a * a - 3.0 * v2);
  r[1] = s * q[1];
  r[2] = s * q[2];
  r[3] = s * q[3];
}

// The orbit of a point; the index it escaped at, or 0 when it stayed within the exit value
// for every step.  The product of the orbit's squared lengths before the escape goes to
// *product when asked for.
template <bool CUBE>
int quaternion_orbit(const Vector& point, const JuliaFractal* fractal, double* product) {
  double q[4];
  Lift_Julia_Point(q, point, fractal);
  store(q, 0);
  const double* c = fractal->Julia_Constant;
  double p = 1.0;
  for (int k = 1; k <= fractal->Max_Iteration; k++) {
    // The test comes before the step: a return of k means that q(k-1) broke the limit and is the
    // last entry written. q(Max_Iteration) is stored for the normal but not tested.
    const double e = norm2(q);
    // p also takes in the value that escapes; quaternion_distance divides it out again.
    p *= e;
    if (e > fractal->Exit_Value) {
      if (product != nullptr) *product = p;
      return k;
    }
    double f[4];
    if constexpr (CUBE) quaternion_cube(f, q);
    else quaternion_sqr(f, q);
    for (int i = 0; i < 4; i++) q[i] = f[i] + c[i];
    store(q, k);
  }
  return 0;
}

// Returns 1 for a point inside and 0 outside, and proposes the next marching step. Inside, or when
// the orbit's product is 0 or not finite, that step is FractalPrecision, which the caller sets
// beforehand.
template <bool CUBE>
int quaternion_distance(const Vector& point, const JuliaFractal* fractal, double* step) {
  double p = 1.0;
  const int k = quaternion_orbit<CUBE>(point, fractal, &p);
  *step = FractalPrecision;
  if (k == 0) return 1;
  double q[4];
  load(q, k - 1);
  const double e = norm2(q);
  // An orbit through 0 has no estimate (the derivative vanishes): march by the least step.
  if (p > 0.0 && std::isfinite(p)) {
    // Squaring stretches small distances by 2|q|, hence a factor 1/2 per step and a division by
    // the orbit's lengths. An escape at k = 1 with e = 9 also has p = 9 and gives 0.5 * ln 9,
    // about 1.10. The logarithm is positive because Exit_Value is above 1.
    const double m = CUBE ? 1.0 / 3.0 : 0.5;
    double mk = 1.0;
    for (int i = 0; i < k; i++) mk *= m;
    *step = mk * kmath::log(e) * std::sqrt(e / p);
  }
  return 0;
}

// Carries the starting columns through the derivative of each step and dots each one with q(n).
// Entries 0 to n must hold one complete orbit, so the surface point has to be one that did not
// escape.
template <bool CUBE>
void quaternion_normal(Vector& result, int n, const JuliaFractal*) {
  // The columns of the 4 x 3 derivative of the orbit value with respect to (x, y, z).
  double j[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  for (int k = 0; k < n; k++) {
    double q[4];
    load(q, k);
    const double a = q[0];
    const double v2 = q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    for (double* dq : j) {
      // da and vdv are taken before dq changes, since every new component needs the old values.
      const double da = dq[0];
      const double vdv = q[1] * dq[1] + q[2] * dq[2] + q[3] * dq[3];
      if constexpr (CUBE) {
        const double s = 3.0 * a * a - v2;
        const double t = 6.0 * a * da - 2.0 * vdv;
        dq[0] = 3.0 * ((a * a - v2) * da - 2.0 * a * vdv);
        for (int i = 1; i < 4; i++) dq[i] = s * dq[i] + t * q[i];
      } else {
        // The derivative of the square is twice this. Dropping the common 2 alters just the length
        // of the result, which the intersection routine normalises, and keeps it from growing by
        // 2^n.
        dq[0] = a * da - vdv;
        for (int i = 1; i < 4; i++) dq[i] = a * dq[i] + da * q[i];
      }
    }
  }
  double last[4];
  load(last, n);
  for (int axis = 0; axis < 3; axis++)
    result[axis] = last[0] * j[axis][0] + last[1] * j[axis][1] + last[2] * j[axis][2] + last[3] * j[axis][3];
}

// Keeps the orbit arrays large enough for this fractal: a fractal that outlived the frame
// it was parsed in (a persistent labelled object) finds them freed.
void ensure_stack(const JuliaFractal* fractal) {
  if (IterationStackSize < fractal->Max_Iteration || Iteration_X == nullptr) Allocate_Iteration_Stack(fractal->Max_Iteration);
}

}  // namespace

// The normal is worked out with the intersection and kept in the hit, because later orbits
// overwrite the arrays it is derived from.
const ObjectMethods Julia_Fractal_Methods = {
    All_Julia_Fractal_Intersections, Inside_Julia_Fractal,    Stored_Normal,        Default_UVCoord,
    Copy_Julia_Fractal,              Translate_Julia_Fractal, Rotate_Julia_Fractal, Scale_Julia_Fractal,
    Transform_Julia_Fractal,         Invert_Julia_Fractal,    Destroy_Julia_Fractal,
};

void Lift_Julia_Point(double q[4], const Vector& point, const JuliaFractal* fractal) {
  const double* s = fractal->Slice;
  q[0] = point[X];
  q[1] = point[Y];
  q[2] = point[Z];
  // Solves Slice . q = Slice_Distance for w, so Slice[3] must not be 0. With Slice (0.6, 0, 0,
  // 0.8) and distance 0.2, the point (1, 0, 0) gets w = (0.2 - 0.6) / 0.8 = -0.5.
  q[3] = (fractal->Slice_Distance - point[X] * s[0] - point[Y] * s[1] - point[Z] * s[2]) / s[3];
}

// Run this once the parameters are set, and again if the algebra, function, constant or iteration
// count changes: the routine pointers, orbit arrays and bounds derive from them.
void Compute_Julia_Fractal(JuliaFractal* fractal) {
  const int type = fractal->Function_Type;
  switch (fractal->Algebra) {
    case QUATERNION_TYPE:
      if (type == SQR_STYPE) {
        fractal->Iteration_Fn = Quaternion_Sqr_Iterate;
        fractal->Distance_Fn = Quaternion_Sqr_Distance;
        fractal->Normal_Fn = Quaternion_Sqr_Normal;
      } else if (type == CUBE_STYPE) {
        fractal->Iteration_Fn = Quaternion_Cube_Iterate;
        fractal->Distance_Fn = Quaternion_Cube_Distance;
        fractal->Normal_Fn = Quaternion_Cube_Normal;
      } else {
        Fatal_Error("illegal function: quaternion only supports sqr and cube");
      }
      fractal->Bound_Fn = Fractal_Bound_Test;
      break;
    case HYPERCOMPLEX_TYPE:
      fractal->Bound_Fn = F_Bound_HCompl;
      if (type >= EXP_STYPE && type <= PWR_STYPE) {
        fractal->Iteration_Fn = Iteration_HCompl_Func;
        fractal->Distance_Fn = D_Iteration_HCompl_Func;
        fractal->Normal_Fn = Normal_Calc_HCompl_Func;
        // The enum values 0 to 14 double as indices into Complex_Functions, so both orders have to
        // agree.
        fractal->Complex_Fn = Complex_Functions[type];
      } else if (type == CUBE_STYPE) {
        fractal->Iteration_Fn = Iteration_HCompl_Cube;
        fractal->Distance_Fn = D_Iteration_HCompl_Cube;
        fractal->Normal_Fn = Normal_Calc_HCompl_Cube;
      } else if (type == RECIPROCAL_STYPE) {
        fractal->Iteration_Fn = Iteration_HCompl_Reciprocal;
        fractal->Distance_Fn = D_Iteration_HCompl_Reciprocal;
        fractal->Normal_Fn = Normal_Calc_HCompl_Reciprocal;
      } else {
        fractal->Iteration_Fn = Iteration_HCompl_Sqr;
        fractal->Distance_Fn = D_Iteration_HCompl_Sqr;
        fractal->Normal_Fn = Normal_Calc_HCompl_Sqr;
        fractal->Bound_Fn = Fractal_Bound_Test;
      }
      break;
    default: Fatal_Error("Algebra unknown in fractal.");
  }
  Allocate_Iteration_Stack(fractal->Max_Iteration);
  Compute_Julia_Fractal_BBox(fractal);
}

// Sets the escape limit as well as the box, so it has to run before any orbit. The box is rebuilt
// in fractal space each time and only then carried through Trans, so repeated transforms do not
// inflate it.
void Compute_Julia_Fractal_BBox(JuliaFractal* fractal) {
  double r;
  if (fractal->Algebra == HYPERCOMPLEX_TYPE) {
    r = 4.0;
    fractal->Exit_Value = 16.0;
  } else {
    // Beyond |c| + 1 a squared value outgrows the one before: |q*q + c| >= |q|^2 - |c| > |q|. A
    // constant of length 0.5 gives r near 1.5 and an exit value near 2.25. The small margin keeps
    // the exit value above 1 when c is 0.
    r = std::sqrt(norm2(fractal->Julia_Constant)) + 1.0 + 1.0e-7;
    if (r > 2.0) r = 2.0;
    fractal->Exit_Value = r * r;
  }
  fractal->Radius_Squared = r * r;
  Make_BBox(fractal->BBox, -r, -r, -r, 2.0 * r, 2.0 * r, 2.0 * r);
  if (fractal->Trans != nullptr) Recompute_BBox(&fractal->BBox, fractal->Trans);
}

// The arrays grow but do not shrink here, so they suit the largest count requested so far. Each
// gets n + 1 entries because q(0) is stored too: n = 20 takes 21 doubles.
void Allocate_Iteration_Stack(int n) {
  if (n < 1) n = 1;
  if (IterationStackSize >= n && Iteration_X != nullptr) return;
  const size_t size = (static_cast<size_t>(n) + 1) * sizeof(double);
  Iteration_X = static_cast<double*>(MEM_REALLOC(Iteration_X, size, "x iteration stack"));
  Iteration_Y = static_cast<double*>(MEM_REALLOC(Iteration_Y, size, "y iteration stack"));
  Iteration_W = static_cast<double*>(MEM_REALLOC(Iteration_W, size, "w iteration stack"));
  Iteration_Z = static_cast<double*>(MEM_REALLOC(Iteration_Z, size, "z iteration stack"));
  IterationStackSize = n;
}

// Clearing the pointers and the size makes ensure_stack allocate afresh if a fractal is used
// afterwards.
void Free_Iteration_Stack() {
  for (double** array : {&Iteration_X, &Iteration_Y, &Iteration_Z, &Iteration_W}) {
    if (*array != nullptr) MEM_FREE(*array);
    *array = nullptr;
  }
  IterationStackSize = 0;
}

int All_Julia_Fractal_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* fractal = static_cast<JuliaFractal*>(object);
  Stats[Ray_Julia_Tests]++;
  ensure_stack(fractal);
  FractalPrecision = fractal->Precision;

  Ray local;
  double factor = 1.0;
  if (fractal->Trans != nullptr) {
    Inverse_Transform_Direction(local.Direction, ray->Direction, fractal->Trans);
    const double len2 = VDot(local.Direction, local.Direction);
    if (len2 == 0.0) return 0;
    if (len2 != 1.0) {
      const double len = std::sqrt(len2);
      VScaleEq(local.Direction, 1.0 / len);
      // The march uses a unit direction in fractal space, and factor turns its depths back into
      // the ray's. For a fractal scaled by 2 the local direction has length 0.5, factor is 2, and
      // a local depth of 3 is reported as 6.
      factor = 1.0 / len;
    }
    Inverse_Transform_Point(local.Origin, ray->Origin, fractal->Trans);
  } else {
    local.Origin = ray->Origin;
    local.Direction = ray->Direction;
  }
  const Vector& d = local.Direction;
  FractalDirection = d;

  double t1, t2;
  if (!fractal->Bound_Fn(&local, fractal, &t1, &t2) || t2 < START_TOLERANCE) return 0;
  if (t1 < START_TOLERANCE) t1 = START_TOLERANCE;

  Vector q;
  VAddScaled(q, local.Origin, t1, d);
  double t = t1;
  double step = 0.0, step2 = 0.0;
  int s1 = fractal->Distance_Fn(q, fractal, &step);
  // Hits are placed just inside the set, so a ray leaving from one can start inside. The nudge
  // lets it be classed again before the march looks for a change of side.
  if (s1 == 1) {
    VAddScaled(q, q, INSIDE_STEP, d);
    t += INSIDE_STEP;
    if (t > t2) return 0;
    s1 = fractal->Distance_Fn(q, fractal, &step);
  }

  int pushed = 0;
  while (t < t2) {
    // The negated test also sends a NaN estimate back to Precision.
    if (!(step >= fractal->Precision)) step = fractal->Precision;
    if (t + step > t2) {
      // The last step ends on the bound rather than stopping short of it: a set that fills
      // its bound (c = 0 is the bounding ball itself) still shows where a ray leaves it.
      if (t2 - t < BISECT_TOLERANCE) break;
      step = t2 - t;
    }
    t += step;
    Vector b = q;
    VAddScaled(q, q, step, d);
    const int s2 = fractal->Distance_Fn(q, fractal, &step2);
    if (s2 == s1) {
      step = step2;
      continue;
    }
    // The surface lies between b and q: bisect from b, at depth t - step.
    const double q_depth = t;
    // t now belongs to b. During the bisection b stays on side s1 and b + step * d on the other; a
    // step of 0.05 takes 19 halvings.
    t -= step;
    bool last_inside = false, beyond = false;
    while (step > BISECT_TOLERANCE) {
      step *= 0.5;
      Vector r;
      VAddScaled(r, b, step, d);
      const int s = fractal->Iteration_Fn(r, fractal);
      last_inside = s == 1;
      if (s == s1) {
        b = r;
        t += step;
        if (t > t2) {
          beyond = true;
          break;
        }
      }
    }
    if (beyond) break;
    Vector h;
    // The hit goes on the inner side of the bracket: the far end when the ray enters, b when it
    // leaves. Its orbit then has full length, as Normal_Fn needs, and Iteration_Fn is called just
    // to store it.
    if (s1 == 0) {
      VAddScaled(h, b, step, d);
      t += step;
      fractal->Iteration_Fn(h, fractal);
    } else {
      h = b;
      // If the last midpoint was inside, it became b and its orbit is still in the arrays.
      if (!last_inside) fractal->Iteration_Fn(h, fractal);
    }
    Vector normal;
    fractal->Normal_Fn(normal, fractal->Max_Iteration, fractal);
    if (fractal->Trans != nullptr) {
      Transform_Point(h, h, fractal->Trans);
      Transform_Normal(normal, normal, fractal->Trans);
    }
    if (Point_In_Clip_List(h, object->Clip)) {
      // A vanishing or overflowing gradient gives no direction: the surface faces the ray.
      const double len = VLength(normal);
      if (len > 0.0 && std::isfinite(len)) VScaleEq(normal, 1.0 / len);
      else VScale(normal, ray->Direction, -1.0);
      Intersection& entry = stack->Entries[stack->Top];
      entry.Depth = t * factor;
      entry.IPoint = h;
      entry.Object = object;
      entry.INormal = normal;
      entry.PNormal = normal;
      Push_Intersection(stack);
      pushed = 1;
      // The march runs from near to far, so the first hit that survives clipping is the nearest. A
      // child object goes on to collect the later ones.
      if (!(object->Type & CHILD_OBJECT)) break;
    }
    // The march goes on from the far end of the step that crossed the surface.
    t = q_depth;
    // q still stands at this far end, as the bisection moved just b and r, so step2 is the right
    // estimate to go on with.
    step = step2;
    s1 = s2;
  }
  if (pushed) Stats[Ray_Julia_Tests_Succeeded]++;
  return pushed;
}

int Inside_Julia_Fractal(const Vector& point, SceneObject* object) {
  auto* fractal = static_cast<JuliaFractal*>(object);
  ensure_stack(fractal);
  Vector p = point;
  if (fractal->Trans != nullptr) Inverse_Transform_Point(p, point, fractal->Trans);
  const int inside = fractal->Iteration_Fn(p, fractal);
  return fractal->Inverted ? !inside : inside;
}

SceneObject* Copy_Julia_Fractal(SceneObject* object) {
  auto* source = static_cast<JuliaFractal*>(object);
  JuliaFractal* copy = Create_Julia_Fractal();
  *copy = *source;
  // The assignment above copied the pointer, so the copy needs a transform of its own; otherwise
  // destroying both objects would free one transform twice.
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

void Translate_Julia_Fractal(SceneObject* object, const Vector&, const Transform* t) { Transform_Julia_Fractal(object, t); }
void Rotate_Julia_Fractal(SceneObject* object, const Vector&, const Transform* t) { Transform_Julia_Fractal(object, t); }
void Scale_Julia_Fractal(SceneObject* object, const Vector&, const Transform* t) { Transform_Julia_Fractal(object, t); }

void Transform_Julia_Fractal(SceneObject* object, const Transform* t) {
  auto* fractal = static_cast<JuliaFractal*>(object);
  // A null Trans stands for the identity and spares an untransformed fractal the matrix work.
  if (fractal->Trans == nullptr) fractal->Trans = Create_Transform();
  Compose_Transform(fractal->Trans, t);
  Compute_Julia_Fractal_BBox(fractal);
}

void Invert_Julia_Fractal(SceneObject* object) {
  auto* fractal = static_cast<JuliaFractal*>(object);
  fractal->Inverted = !fractal->Inverted;
}

void Destroy_Julia_Fractal(SceneObject* object) {
  auto* fractal = static_cast<JuliaFractal*>(object);
  if (fractal->Trans != nullptr) MEM_FREE(fractal->Trans);
  MEM_FREE(fractal);
}

// Gives defaults only. Compute_Julia_Fractal still has to choose the routines and replace the
// infinite box and the zero radius.
JuliaFractal* Create_Julia_Fractal() {
  JuliaFractal* fractal = MEM_NEW(JuliaFractal, "Fractal Set");
  fractal->Methods = methods();
  fractal->Type = 0;
  fractal->Flags = 0;
  Make_Infinite_BBox(fractal->BBox);
  fractal->Trans = nullptr;
  Make_Vector(fractal->Center, 0.0, 0.0, 0.0);
  const double c[4] = {1.0, 0.0, 0.0, 0.0}, s[4] = {0.0, 0.0, 0.0, 1.0};
  for (int i = 0; i < 4; i++) {
    fractal->Julia_Constant[i] = c[i];
    fractal->Slice[i] = s[i];
  }
  fractal->Slice_Distance = 0.0;
  fractal->Exit_Value = 4.0;
  fractal->Max_Iteration = 20;
  fractal->Precision = 0.05;
  fractal->Inverted = 0;
  fractal->Algebra = QUATERNION_TYPE;
  fractal->Function_Type = SQR_STYPE;
  fractal->Power[0] = fractal->Power[1] = 0.0;
  fractal->Radius_Squared = 0.0;
  return fractal;
}

// These adapters give the templates the signatures the function pointers need. An orbit result of
// 0, no escape, becomes 1, inside.
int Quaternion_Sqr_Iterate(const Vector& p, const JuliaFractal* f) { return quaternion_orbit<false>(p, f, nullptr) == 0; }
int Quaternion_Cube_Iterate(const Vector& p, const JuliaFractal* f) { return quaternion_orbit<true>(p, f, nullptr) == 0; }
int Quaternion_Sqr_Distance(const Vector& p, const JuliaFractal* f, double* s) { return quaternion_distance<false>(p, f, s); }
int Quaternion_Cube_Distance(const Vector& p, const JuliaFractal* f, double* s) { return quaternion_distance<true>(p, f, s); }
void Quaternion_Sqr_Normal(Vector& r, int n, const JuliaFractal* f) { quaternion_normal<false>(r, n, f); }
void Quaternion_Cube_Normal(Vector& r, int n, const JuliaFractal* f) { quaternion_normal<true>(r, n, f); }

// The ray must already be in fractal space, where the sphere is defined.
int Fractal_Bound_Test(const Ray* ray, const JuliaFractal* fractal, double* depth1, double* depth2) {
  return Intersect_Sphere(ray, fractal->Center, fractal->Radius_Squared, depth1, depth2);
}
