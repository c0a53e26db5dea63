/*
 * Builds small shapes whose ray hits can be worked out by hand, and records two text streams of
 * the front end. Each shape has a creation function that attaches a method table, and the
 * file-local functions are reached through that table. The intersection functions write hits
 * straight into the caller's stack. The stream capture uses two strings shared by the whole file,
 * so only one capture should be alive at a time.
 */
#include "core_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"

namespace {

std::string render_text, debug_text;

void on_render(const char* t) { render_text += t; }
void on_debug(const char* t) { debug_text += t; }

constexpr double SPHERE_TOLERANCE = 1e-6;

void sphere_box(TestSphere* s) {
  const double r = s->Radius;
  Make_BBox(s->BBox, s->Center[X] - r, s->Center[Y] - r, s->Center[Z] - r, 2 * r, 2 * r, 2 * r);
}

// Solves the quadratic with the halved middle term, so the roots are (-b ± root) / a. For a unit
// sphere at the origin, a ray from z = -5 along +z has a = 1, b = -5, c = 24, disc = 1 and depths
// 4 and 6. A grazing ray (disc = 0) pushes the same depth twice.
int sphere_intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* s = static_cast<TestSphere*>(object);
  Vector oc;
  VSub(oc, ray->Origin, s->Center);
  const double a = VDot(ray->Direction, ray->Direction);
  const double b = VDot(oc, ray->Direction);
  const double c = VDot(oc, oc) - s->Radius * s->Radius;
  const double disc = b * b - a * c;
  if (disc < 0) return 0;
  const double root = std::sqrt(disc);
  int pushed = 0;
  for (double t : {(-b - root) / a, (-b + root) / a}) {
    // Drops hits behind or at the origin, so a ray leaving the surface does not hit its own
    // starting point, and one from inside keeps just the exit.
    if (t <= SPHERE_TOLERANCE) continue;
    Vector p;
    VAddScaled(p, ray->Origin, t, ray->Direction);
    if (!Point_In_Clip_List(p, object->Clip)) continue;
    // The slot at Top is filled in place, and this must happen before Push_Intersection, which is
    // given no entry of its own.
    Intersection& e = stack->Entries[stack->Top];
    e.Depth = t;
    e.IPoint = p;
    e.Object = object;
    Push_Intersection(stack);
    pushed++;
  }
  return pushed > 0;
}

// The comparison is strict: a point exactly on the surface is outside, or inside once the object
// is inverted.
int sphere_inside(const Vector& p, SceneObject* object) {
  auto* s = static_cast<TestSphere*>(object);
  Vector d;
  VSub(d, p, s->Center);
  const int inside = VDot(d, d) < s->Radius * s->Radius;
  return (object->Flags & INVERTED_FLAG) ? !inside : inside;
}

void sphere_normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* s = static_cast<TestSphere*>(object);
  VSub(result, hit->IPoint, s->Center);
  // A surface point lies one radius from the centre, so this division gives unit length. Inversion
  // does not flip the normal.
  VScaleEq(result, 1.0 / s->Radius);
}

SceneObject* copy_record_sphere(SceneObject* object) {
  auto* copy = MEM_NEW(TestSphere, "test sphere");
  *copy = *static_cast<TestSphere*>(object);
  return copy;
}

// The shape stays a sphere: the radius grows by the length of the transformed x unit vector, so
// scaling all axes by 2 turns radius 1 into 2. The box comes last because it is built from the new
// centre and radius.
void sphere_transform(SceneObject* object, const Transform* t) {
  auto* s = static_cast<TestSphere*>(object);
  Transform_Point(s->Center, s->Center, t);
  Vector unit{{1, 0, 0}};
  Transform_Direction(unit, unit, t);
  s->Radius *= VLength(unit);
  sphere_box(s);
}
void sphere_move(SceneObject* object, const Vector&, const Transform* t) { sphere_transform(object, t); }

void destroy_record(SceneObject* object) { MEM_FREE(object); }

int plane_intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* p = static_cast<TestPlane*>(object);
  // A ray parallel to the plane never crosses it, and the division below would be by zero.
  if (ray->Direction[Y] == 0) return 0;
  // With Height 0, an origin at y = 5 and a direction y of -1, t is (0 - 5) / -1 = 5.
  const double t = (p->Height - ray->Origin[Y]) / ray->Direction[Y];
  if (t <= SPHERE_TOLERANCE) return 0;
  Vector hit;
  VAddScaled(hit, ray->Origin, t, ray->Direction);
  if (!Point_In_Clip_List(hit, object->Clip)) return 0;
  Intersection& e = stack->Entries[stack->Top];
  e.Depth = t;
  e.IPoint = hit;
  e.Object = object;
  Push_Intersection(stack);
  return 1;
}

int plane_inside(const Vector& point, SceneObject* object) {
  const int inside = point[Y] < static_cast<TestPlane*>(object)->Height;
  return (object->Flags & INVERTED_FLAG) ? !inside : inside;
}

SceneObject* copy_record_plane(SceneObject* object) {
  auto* copy = MEM_NEW(TestPlane, "test plane");
  *copy = *static_cast<TestPlane*>(object);
  return copy;
}

// Follows one point of the plane, (0, Height, 0), and keeps just its new y. The plane therefore
// stays horizontal under every transform; moving it up by 2 takes Height 1 to 3.
void plane_transform(SceneObject* object, const Transform* t) {
  Vector p{{0, static_cast<TestPlane*>(object)->Height, 0}};
  Transform_Point(p, p, t);
  static_cast<TestPlane*>(object)->Height = p[Y];
}
void plane_move(SceneObject* object, const Vector&, const Transform* t) { plane_transform(object, t); }

// Pushes the depths in list order, with no sorting, clipping or tolerance, so a test can feed in
// negative, equal or unordered hits.
int scripted_intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* s = static_cast<ScriptedObject*>(object);
  s->Calls++;
  for (int i = 0; i < s->Depth_Count; i++) {
    Intersection& e = stack->Entries[stack->Top];
    e.Depth = s->Depths[i];
    VAddScaled(e.IPoint, ray->Origin, s->Depths[i], ray->Direction);
    e.Object = object;
    e.I1 = i;
    Push_Intersection(stack);
  }
  return s->Depth_Count > 0;
}

int scripted_inside(const Vector&, SceneObject* object) { return static_cast<ScriptedObject*>(object)->Inside_Answer; }

SceneObject* copy_record_scripted(SceneObject* object) {
  auto* copy = MEM_NEW(ScriptedObject, "scripted object");
  *copy = *static_cast<ScriptedObject*>(object);
  return copy;
}

// Moving does nothing, so the scripted depths hold whatever transform is applied.
void scripted_move(SceneObject*, const Vector&, const Transform*) {}
void scripted_transform(SceneObject*, const Transform*) {}

}  // namespace

// The entries are positional and must follow the member order of ObjectMethods. One move function
// fills three slots because it ignores the vector and works from the transform alone.
const ObjectMethods Test_Sphere_Methods = {
    sphere_intersections, sphere_inside, sphere_normal, Default_UVCoord, copy_record_sphere, sphere_move,
    sphere_move,          sphere_move,   sphere_transform, Toggle_Inverted, destroy_record,
};

const ObjectMethods Test_Plane_Methods = {
    plane_intersections, plane_inside, Flat_Normal, Default_UVCoord, copy_record_plane, plane_move,
    plane_move,          plane_move,   plane_transform, Toggle_Inverted, destroy_record,
};

// Inversion maps to Do_Nothing, so Inside_Answer stays exactly as scripted.
const ObjectMethods Scripted_Methods = {
    scripted_intersections, scripted_inside, Stored_Normal, Default_UVCoord, copy_record_scripted, scripted_move,
    scripted_move,          scripted_move,   scripted_transform, Do_Nothing, destroy_record,
};

TestSphere* Create_Test_Sphere(double x, double y, double z, double r) {
  auto* s = MEM_NEW(TestSphere, "test sphere");
  s->Methods = &Test_Sphere_Methods;
  Make_Vector(s->Center, x, y, z);
  s->Radius = r;
  sphere_box(s);
  return s;
}

TestPlane* Create_Test_Plane(double height) {
  auto* p = MEM_NEW(TestPlane, "test plane");
  p->Methods = &Test_Plane_Methods;
  p->Height = height;
  Make_Vector(p->Normal_Vector, 0, 1, 0);
  Make_Infinite_BBox(p->BBox);
  p->Flags |= INFINITE_FLAG;
  return p;
}

ScriptedObject* Create_Scripted(std::initializer_list<double> depths, int inside) {
  auto* s = MEM_NEW(ScriptedObject, "scripted object");
  s->Methods = &Scripted_Methods;
  // Counts up from the record's initial Depth_Count, which must therefore be zero. Depths has room
  // for 128 values, so the list must not be longer.
  for (double d : depths) s->Depths[s->Depth_Count++] = d;
  s->Inside_Answer = inside;
  Make_Infinite_BBox(s->BBox);
  return s;
}

// The direction is kept as given, not normalised, so depths are multiples of its length: a hit 10
// units away along (0, 0, 2) has depth 5.
Ray Make_Ray(double ox, double oy, double oz, double dx, double dy, double dz) {
  Ray r{};
  Make_Vector(r.Origin, ox, oy, oz);
  Make_Vector(r.Direction, dx, dy, dz);
  r.Index = -1;
  return r;
}

StreamCapture::StreamCapture() {
  Init_Streams();
  Front_End.Win_Render_Info = on_render;
  Front_End.Win_Debug_Info = on_debug;
  // Clearing comes last, so text from an earlier capture or from the set-up above is not seen.
  render_text.clear();
  debug_text.clear();
}
StreamCapture::~StreamCapture() {
  // The callbacks go back to null, not to their earlier values, so a test that had its own must
  // set them again.
  Front_End.Win_Render_Info = nullptr;
  Front_End.Win_Debug_Info = nullptr;
}
std::string StreamCapture::render() const { return render_text; }
std::string StreamCapture::debug() const { return debug_text; }
