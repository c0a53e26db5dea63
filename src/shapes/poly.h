#pragma once
// The implicit surface P(x, y, z) = 0 of a polynomial of order 2 to 15 in the object's own
// space, solid where P is below a small tolerance: the "poly", "cubic" and "quartic"
// statements.  Along a ray the polynomial becomes one in the depth, found by binomial
// expansion and handed to the root solver.  The surface is unbounded.
#include "core/objects.h"

struct Ray;

struct Poly : SceneObject {
  Transform* Trans;  // object space to world; always present
  int Order;
  // One coefficient per term x^i y^j z^k with i + j + k <= Order: i from Order down to 0,
  // for each i j from Order - i down to 0, for each j k from Order - i - j down to 0.  The
  // last is the constant.
  double* Coeffs;
};

extern const ObjectMethods Poly_Methods;

constexpr int MIN_POLY_ORDER = 2;
constexpr int MAX_POLY_ORDER = 15;
// The number of coefficients of a polynomial of the order.
constexpr int Poly_Term_Count(int order) { return (order + 1) * (order + 2) * (order + 3) / 6; }

int All_Poly_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Poly(const Vector& point, SceneObject* object);
void Poly_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Poly(SceneObject* object);
void Translate_Poly(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Poly(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Poly(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Poly(SceneObject* object, const Transform* t);
void Destroy_Poly(SceneObject* object);

Poly* Create_Poly(int order);
