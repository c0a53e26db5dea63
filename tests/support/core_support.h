#pragma once
// Helpers of the render-core unit tests: fatal-error capture and small test shapes.
#include <functional>
#include <string>

#include "core/objects.h"
#include "core/ray.h"
#include "fatal_capture.h"


// Captures the render and debug streams while alive.
class StreamCapture {
 public:
  StreamCapture();
  ~StreamCapture();
  std::string render() const;
  std::string debug() const;
};

// A sphere kind with its own method table; Inside honours INVERTED_FLAG.
struct TestSphere : SceneObject {
  Vector Center;
  double Radius;
};
extern const ObjectMethods Test_Sphere_Methods;
TestSphere* Create_Test_Sphere(double x, double y, double z, double r);

// An infinite kind: the plane y = Height, seen from both sides, inside below.
struct TestPlane : FlatObject {
  double Height;
};
extern const ObjectMethods Test_Plane_Methods;
TestPlane* Create_Test_Plane(double height);

// A kind that pushes a fixed list of depths (I1 = position in the list), counts how often
// it was tested and answers Inside with a fixed value.
struct ScriptedObject : SceneObject {
  int Depth_Count;
  double Depths[128];
  int Inside_Answer;
  int Calls;
};
extern const ObjectMethods Scripted_Methods;
ScriptedObject* Create_Scripted(std::initializer_list<double> depths, int inside = 0);

Ray Make_Ray(double ox, double oy, double oz, double dx, double dy, double dz);
