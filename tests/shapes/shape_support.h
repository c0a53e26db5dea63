#pragma once
// Helpers of the shape tests: a fixture that checks every test leaves no tracked block
// alive, hit collection, fatal-error capture and the four transformations as the object
// framework applies them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/objects.h"
#include "core/ray.h"
#include "shapes/box.h"
#include "shapes/sphere.h"

class ShapeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Raw warnings written since SetUp.
  std::string warnings() const;
};

// A shape test that keeps the objects it makes and destroys them after the test, before
// the check that nothing is left alive.
class MadeObjectsTest : public ShapeTest {
 protected:
  void TearDown() override {
    for (SceneObject* o : made) Destroy_Object_List(o);
    ShapeTest::TearDown();
  }
  template <class T>
  T* keep(T* o) {
    made.push_back(o);
    return o;
  }
  std::vector<SceneObject*> made;
};

// A sphere and a box with their bounding boxes computed, as the statements leave them.
inline Sphere* sphere(const Vector& centre, double radius) {
  Sphere* s = Create_Sphere();
  s->Center = centre;
  s->Radius = radius;
  Compute_Sphere_BBox(s);
  return s;
}
inline Box* box(const Vector& a, const Vector& b) {
  Box* x = Create_Box();
  x->Corner1 = a;
  x->Corner2 = b;
  Compute_Box_BBox(x);
  return x;
}

// A ray; the direction is normalised.
Ray Make_Ray(const Vector& origin, const Vector& direction);
inline Vector Vec(double x, double y, double z) { return Vector{{x, y, z}}; }

// Every hit the object's All_Intersections pushes, in push order (empty for no hit; a
// return value that disagrees with the hits is a test failure).
std::vector<Intersection> All_Hits(SceneObject* object, const Ray& ray);
// The depths of All_Hits, sorted.
std::vector<double> Hit_Depths(SceneObject* object, const Ray& ray);
// Depths where o + s d (unit d) crosses the boundary of the solid, found by stepping from
// `start` to `far` and halving from the solid's own definition.
std::vector<double> Boundary_Crossings(const std::function<bool(const Vector&)>& inside, const Vector& o,
                                       const Vector& d, double far = 20, double start = 1e-4);
// The depths, with runs closer than 1e-9 kept once (a ray through a vertex meets both
// pieces there at the same depth).
std::vector<double> Merge_Equal_Depths(std::vector<double> depths);
// The depths match the expected ones, in order.
void Expect_Depths(const std::vector<double>& got, const std::vector<double>& expected, double tolerance = 1e-6);
// The normal the object's Normal operation gives for a hit.
Vector Normal_Of(SceneObject* object, Intersection& hit);

// Runs f, which must end the engine through Fatal_Error; returns the fatal-stream text.
// The engine releases every tracked block on the way out: f's objects are gone after it.
std::string Fatal_Text_Of(const std::function<void()>& f);

// The generic transformations, with the statement's vector and the matching transform.
void Translate(SceneObject* object, const Vector& v);
void Rotate(SceneObject* object, const Vector& degrees);
void Scale(SceneObject* object, const Vector& s);
void Apply_Matrix(SceneObject* object, const Matrix& m);

// Box corners as doubles.
Vector Box_Lower(const BBox& box);
Vector Box_Upper(const BBox& box);
// Whether the point lies within the box, with a relative tolerance for the float corners.
bool Box_Holds(const BBox& box, const Vector& p);

void Expect_Vector_Near(const Vector& actual, const Vector& expected, double tolerance = 1e-9);
