#pragma once
// The julia fractal: the three-dimensional slice of a four-dimensional Julia set, the start
// points whose orbit q(k+1) = F(q(k)) + c stays bounded, in the quaternions or the
// hypercomplex numbers.  Rays march with steps a distance estimate proposes; the surface is
// pinned down by bisection and its normal comes from the stored orbit by the chain rule.
#include "core/objects.h"
#include "shapes/fractal.h"
#include "shapes/hypercomplex.h"

struct Ray;

using Fractal_Iteration_Method = int (*)(const Vector& point, const JuliaFractal* fractal);
using Fractal_Distance_Method = int (*)(const Vector& point, const JuliaFractal* fractal, double* step);
using Fractal_Normal_Method = void (*)(Vector& result, int n, const JuliaFractal* fractal);
using Fractal_Bound_Method = int (*)(const Ray* ray, const JuliaFractal* fractal, double* depth1, double* depth2);

enum : int { QUATERNION_TYPE = 0, HYPERCOMPLEX_TYPE = 1 };
enum : int {
  EXP_STYPE = 0, LOG_STYPE, SIN_STYPE, ASIN_STYPE, COS_STYPE, ACOS_STYPE, TAN_STYPE, ATAN_STYPE, SINH_STYPE,
  ASINH_STYPE, COSH_STYPE, ACOSH_STYPE, TANH_STYPE, ATANH_STYPE, PWR_STYPE, SQR_STYPE, CUBE_STYPE, RECIPROCAL_STYPE,
};

// The largest orbit and the finest march a scene may ask for: beyond them one pixel would
// take hours, or the orbit arrays more memory than there is.
constexpr int MAX_JULIA_ITERATION = 10000;
constexpr double MAX_JULIA_PRECISION = 1.0e5;

struct JuliaFractal : SceneObject {
  Transform* Trans;  // object space to world; may be null
  Vector Center;     // of the bounding sphere: always the origin
  double Julia_Constant[4];
  double Slice[4];  // unit normal of the slicing hyperplane
  double Slice_Distance;
  double Exit_Value;  // escape limit of an orbit value's squared length
  int Max_Iteration;
  double Precision;  // smallest marching step
  int Inverted;
  int Algebra;
  int Function_Type;
  double Power[2];
  Fractal_Normal_Method Normal_Fn;
  Fractal_Iteration_Method Iteration_Fn;
  Fractal_Distance_Method Distance_Fn;
  Fractal_Bound_Method Bound_Fn;
  Complex_Function Complex_Fn;
  double Radius_Squared;
};

extern const ObjectMethods Julia_Fractal_Methods;

// The last orbit computed: q(0) to q(n) by component, IterationStackSize + 1 entries each.
extern double* Iteration_X;
extern double* Iteration_Y;
extern double* Iteration_Z;
extern double* Iteration_W;
extern int IterationStackSize;
// The unit fractal-space direction of the ray being intersected, and the fractal's step.
extern Vector FractalDirection;
extern double FractalPrecision;

// A point lifted onto the slicing hyperplane: (x, y, z, w).
void Lift_Julia_Point(double q[4], const Vector& point, const JuliaFractal* fractal);

void Compute_Julia_Fractal(JuliaFractal* fractal);
void Compute_Julia_Fractal_BBox(JuliaFractal* fractal);
void Allocate_Iteration_Stack(int n);
JuliaFractal* Create_Julia_Fractal();

int All_Julia_Fractal_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Julia_Fractal(const Vector& point, SceneObject* object);
SceneObject* Copy_Julia_Fractal(SceneObject* object);
void Translate_Julia_Fractal(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Julia_Fractal(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Julia_Fractal(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Julia_Fractal(SceneObject* object, const Transform* t);
void Invert_Julia_Fractal(SceneObject* object);
void Destroy_Julia_Fractal(SceneObject* object);

int Quaternion_Sqr_Iterate(const Vector& point, const JuliaFractal* fractal);
int Quaternion_Cube_Iterate(const Vector& point, const JuliaFractal* fractal);
int Quaternion_Sqr_Distance(const Vector& point, const JuliaFractal* fractal, double* step);
int Quaternion_Cube_Distance(const Vector& point, const JuliaFractal* fractal, double* step);
void Quaternion_Sqr_Normal(Vector& result, int n, const JuliaFractal* fractal);
void Quaternion_Cube_Normal(Vector& result, int n, const JuliaFractal* fractal);
int Fractal_Bound_Test(const Ray* ray, const JuliaFractal* fractal, double* depth1, double* depth2);
