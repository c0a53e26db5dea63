#pragma once
// Frames placed in memory for the render-loop tests: a white rectangle object, recorders
// for the lines handed to the output handle and for the pixels traced and displayed.
#include <functional>
#include <utility>
#include <vector>

#include "core/camera.h"
#include "core/colour.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "image/image_file.h"
#include "render/render_main.h"
#include "white_texture.h"

namespace test_frames {

// A rectangle in the plane z = Plane_Z, lower corner (X1, Y1), upper (X2, Y2); every
// hit shades white.  With Contains set it also holds every point
// of a ball of radius Radius around the origin (for the camera-interior test).
struct TestRect : SceneObject {
  double Plane_Z, X1, Y1, X2, Y2;
  double Radius;
};

inline int rect_intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* r = static_cast<TestRect*>(object);
  if (ray->Direction[Z] == 0.0) return 0;
  const double t = (r->Plane_Z - ray->Origin[Z]) / ray->Direction[Z];
  if (t <= 1e-9) return 0;
  const double x = ray->Origin[X] + t * ray->Direction[X];
  const double y = ray->Origin[Y] + t * ray->Direction[Y];
  if (x < r->X1 || x > r->X2 || y < r->Y1 || y > r->Y2) return 0;
  Intersection& hit = stack->Entries[stack->Top];
  hit = Intersection{};
  hit.Depth = t;
  hit.IPoint = Vector{{x, y, r->Plane_Z}};
  hit.Object = object;
  Push_Intersection(stack);
  return 1;
}
inline int rect_inside(const Vector& p, SceneObject* object) {
  return VLength(p) < static_cast<TestRect*>(object)->Radius ? 1 : 0;
}
inline void rect_normal(Vector& n, SceneObject*, Intersection*) { n = Vector{{0, 0, -1}}; }
inline SceneObject* rect_copy(SceneObject* o) {
  auto* c = MEM_NEW(TestRect, "test rectangle");
  *c = *static_cast<TestRect*>(o);
  return c;
}
inline void rect_move(SceneObject*, const Vector&, const Transform*) {}
inline void rect_transform(SceneObject*, const Transform*) {}
inline void rect_destroy(SceneObject* o) { MEM_FREE(o); }

inline const ObjectMethods Rect_Methods = {rect_intersections, rect_inside, rect_normal, Default_UVCoord,
                                           rect_copy,          rect_move,   rect_move,   rect_move,
                                           rect_transform,     Do_Nothing,  rect_destroy};

// Adds a rectangle to the frame's object list.
inline TestRect* add_rect(double z, double x1, double y1, double x2, double y2) {
  auto* r = MEM_NEW(TestRect, "test rectangle");
  r->Methods = &Rect_Methods;
  Make_BBox(r->BBox, x1, y1, z - 1e-6, x2 - x1, y2 - y1, 2e-6);
  r->Texture = White_Texture();
  r->Plane_Z = z;
  r->X1 = x1, r->Y1 = y1, r->X2 = x2, r->Y2 = y2;
  r->Sibling = Frame.objects;
  Frame.objects = r;
  return r;
}

// World x on the plane z where the default camera's column boundary x_pixel lands (x_pixel
// fractional: column c spans c - 0.5 .. c + 0.5 around its centre c).
inline double plane_x(double x_pixel, int width, double z) { return z * 1.33 * (x_pixel / width - 0.5); }

// What a render handed to the output handle, and the pixels it traced and showed.
struct Recorded {
  std::vector<int> line_numbers;
  std::vector<std::vector<Colour>> lines;
  std::vector<long> pixels_at_write;  // Stats pixels counter when each line was written
  std::vector<std::pair<int, int>> traced;  // Win_Pre_Pixel positions
  std::vector<std::pair<int, int>> displayed;  // Display_Plot positions
  std::vector<std::vector<int>> displayed_bytes;  // and their red, green, blue, alpha
  std::vector<std::vector<int>> rects;  // Display_Plot_Rect x1 y1 x2 y2
};
inline Recorded recorded;
inline std::function<void()> frame_setup;

inline long pixels_counter() { return static_cast<long>(Stats[Number_Of_Pixels]); }

inline int rec_open(ImageFileHandle*, const char*, int*, int*, int, int) { return 1; }
inline void rec_write(ImageFileHandle*, Colour* line, int y) {
  recorded.line_numbers.push_back(y);
  recorded.lines.emplace_back(line, line + Frame.screen_width);
  recorded.pixels_at_write.push_back(pixels_counter());
}
inline void rec_close(ImageFileHandle*) {}
inline void rec_pre_pixel(int x, int y, Colour*) { recorded.traced.emplace_back(x, y); }
inline void rec_plot(int x, int y, int r, int g, int b, int a) {
  recorded.displayed.emplace_back(x, y);
  recorded.displayed_bytes.push_back({r, g, b, a});
}
inline void rec_rect(int x1, int y1, int x2, int y2, int, int, int, int) { recorded.rects.push_back({x1, y1, x2, y2}); }

// The parse hook (the frame driver has set the frame's defaults and default camera):
// records through the output handle and the front end, then runs the test's frame setup.
inline void recording_frame() {
  ImageFileHandle* h = Options.OutputFileHandle;
  h->Open_File = rec_open;
  h->Write_Line = rec_write;
  h->Close_File = rec_close;
  Front_End.Win_Pre_Pixel = rec_pre_pixel;
  Front_End.Display_Plot = rec_plot;
  Front_End.Display_Plot_Rect = rec_rect;
  if (frame_setup) frame_setup();
}

// A frame that parses through the real scene hook but keeps the real output handle.
inline void plain_frame() {
  if (frame_setup) frame_setup();
}

}  // namespace test_frames
