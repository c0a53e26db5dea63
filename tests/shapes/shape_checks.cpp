/*
 * Judges shapes in three ways: by parsing a statement from text, by rendering a small frame and
 * comparing pixels with a predicate or known spots, and by intersecting rays directly. The
 * statement fixture writes a scene file, drives the tokenizer and parser itself, and keeps a
 * baseline of live blocks for TearDown. The silhouette checks put their objects into Frame through
 * Frame_Parse_Hook, which is set before the render and cleared after it. The ray checks need no
 * frame and compare hits as they come from the objects.
 */
#include "shape_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/random.h"
#include "functions/isoblob.h"
#include "image_probe.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "white_texture.h"

// The live count is taken after Init_Engine_Once, so the engine's one-time blocks form the
// baseline and anything a test adds shows up as a difference.
void StatementTest::SetUp() {
  ShapeTest::SetUp();
  Options.Engine_Initialised = 0;
  Init_Engine_Once();
  engine_blocks_ = Mem_Live_Count();
}

// The order matters: the pooled stacks and the isoblob queue are freed before the count is
// compared, or they would look like leaks. Mem_Release_All then drops the engine's own blocks,
// because the base TearDown expects a count of zero.
void StatementTest::TearDown() {
  Free_Istacks();        // hits taken in the test
  Free_Isoblob_Queue();  // made by the first walk of an isoblob's tree, as in a frame
  EXPECT_EQ(Mem_Live_Count(), engine_blocks_) << "the statements left tracked blocks alive";
  Mem_Release_All();
  Options.Engine_Initialised = 0;
  ShapeTest::TearDown();
}

// The caller owns the returned object and must destroy it before TearDown, which would otherwise
// count it as left alive. A fatal error leaves by exception from inside the parse, so the closing
// lines after it run only on success.
SceneObject* StatementTest::parse(const std::string& text, int language_version) {
  dir_.write("t.kln", text);
  set_option_defaults();
  Options.LanguageVersion = language_version;
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
  Open_Scene_Input();
  BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");
  BraceTop = 0;
  Options.Stage = STAGE_PARSING;
  SceneObject* object = Parse_Any_Object();
  MEM_FREE(BraceStack);
  BraceStack = nullptr;
  Close_Scene_Input(1);
  Free_Random_Streams();
  return object;
}

// Drops whatever the stream holds before the file name, or returns it all when the name does not
// occur. Unlike expect_fatal it does not build the one-time state again, so the baseline becomes
// zero.
std::string StatementTest::fatal_of(const std::string& text) {
  const std::string all = Fatal_Text_Of([&] { parse(text); });
  engine_blocks_ = 0;  // the exit released the engine's one-time state too
  const size_t at = all.find("t.kln:");
  return at == std::string::npos ? all : all.substr(at);
}

void StatementTest::expect_fatal(const char* text, const char* message) {
  SCOPED_TRACE(text);
  const std::string all = Fatal_Text_Of([&] { parse(text); });
  EXPECT_NE(all.find(std::string("t.kln:1: error: ") + message), std::string::npos) << all;
  // The fatal exit released the one-time state, so the flag is cleared to have it built afresh,
  // and the baseline is counted again.
  Options.Engine_Initialised = 0;
  Init_Engine_Once();
  engine_blocks_ = Mem_Live_Count();
}

// Takes 2001 evenly spaced samples, then refines the promising dips. With t0 = 0, t1 = 20 and the
// default margin the step is 0.01, and a local minimum above 0.011 is passed over: for a measure
// close to distance and a unit d, going to a neighbouring sample changes it by about one step at
// most.
Expect Line_Meets(const Solid_Measure& measure, const Vector& o, const Vector& d, double t0, double t1,
                  double margin) {
  constexpr int SAMPLES = 2000;
  auto at = [&](double t) {
    Vector p;
    VAddScaled(p, o, t, d);
    return measure(p);
  };
  const double step = (t1 - t0) / SAMPLES;
  std::vector<double> f(SAMPLES + 1);
  for (int i = 0; i <= SAMPLES; i++) f[i] = at(t0 + i * step);
  double best = *std::min_element(f.begin(), f.end());
  // Every local minimum that could decide the answer is refined by golden-section search.
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i <= SAMPLES; i++) {
    if ((i > 0 && f[i] > f[i - 1]) || (i < SAMPLES && f[i] > f[i + 1])) continue;
    if (f[i] > margin + step) continue;
    double a = t0 + std::max(0, i - 1) * step, b = t0 + std::min(SAMPLES, i + 1) * step;
    // Each round keeps 0.618 of the bracket, so 50 rounds shrink it by a factor of about 3.5e-11.
    for (int k = 0; k < 50; k++) {
      const double c = b - g * (b - a), e = a + g * (b - a);
      if (at(c) < at(e)) b = e;
      else a = c;
    }
    best = std::min(best, at((a + b) / 2));
  }
  if (best < -margin) return HIT;
  if (best > margin) return MISS;
  return EDGE;
}

namespace {

constexpr int SIZE = 64;
// Frame_Parse_Hook takes a plain function that cannot capture, so the builder travels through this
// pointer. It borrows the caller's function and is set only while Check_Silhouette renders.
const std::function<SceneObject*()>* building = nullptr;
void place_scene() {
  Frame.objects = (*building)();
  Give_White_Textures(Frame.objects);
}

}  // namespace

// The default camera: column c and row r look along D + v U + u R with u = c / W - 0.5,
// v = (H - 1 - r) / H - 0.5, right <1.33,0,0>.
Vector Camera_Direction(int column, int row, int size) {
  // For size 64, column 32 gives u = 0 and row 31 gives v = 32/64 - 0.5 = 0; row 0 is the top,
  // with v about 0.484.
  const double u = static_cast<double>(column) / size - 0.5;
  const double v = (size - 1.0 - row) / size - 0.5;
  Vector d = Vec(1.33 * u, v, 1.0);
  VNormalize(d, d);
  return d;
}

void Check_Placed_Silhouette(void (*place)(), int size, const std::function<Expect(const Vector& direction)>& expect) {
  ScopedTempDir dir;
  Frame_Parse_Hook = place;
  const std::string side = std::to_string(size);
  RenderResult r = Render_In_Process({"+Iscene.kln", "+W" + side, "+H" + side, "-D", "-A", "+FP", "+Oout.ppm"});
  // Cleared before the first ASSERT, which returns from this function on failure and would leave
  // the hook set for later renders.
  Frame_Parse_Hook = nullptr;
  ASSERT_EQ(r.code, 0) << r.messages;
  ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  int hits = 0, misses = 0, wrong = 0;
  for (int row = 0; row < size; row++)
    for (int column = 0; column < size; column++) {
      const Expect e = expect(Camera_Direction(column, row, size));
      if (e == EDGE) continue;
      const bool lit = image.at(column, row, 0) > 0;
      (e == HIT ? hits : misses)++;
      if (lit != (e == HIT) && wrong++ < 5) ADD_FAILURE() << "pixel " << column << "," << row;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
  EXPECT_EQ(Mem_Live_Count(), 0);
}

void Check_Declared_Shape_Placed_Twice(const std::string& shape) {
  ScopedTempDir dir;
  // The shape text must leave its brace open: the texture and the closing brace are appended here.
  dir.write("scene.kln",
            "camera { orthographic location <0, 0, -5> direction z up y * 4 right x * 4 }\n"
            "#declare S = " + shape + "\n"
            "  texture { pigment { rgb 1 } finish { ambient 1 diffuse 0 } } }\n"
            "object { S translate -x }\n"
            "object { S translate x }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H16", "-D", "-A", "+FP", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(r.warning, "") << r.warning;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  // Pixel (4, 7) looks at x = 4/4 - 2 = -1, y = 8/4 - 2 = 0, the left copy's centre, and (12, 7)
  // at the right one's. Pixel (8, 7) looks between them at x = 0, and (4, 2) at (-1, 1.25), above
  // the left copy.
  EXPECT_EQ(image.at(4, 7, 0), 255);
  EXPECT_EQ(image.at(12, 7, 0), 255);
  EXPECT_EQ(image.at(8, 7, 0), 0);
  EXPECT_EQ(image.at(4, 2, 0), 0);
  EXPECT_EQ(Mem_Live_Count(), 0);
}

void Check_Silhouette(const char* name, const std::function<SceneObject*()>& build,
                      const std::function<Expect(const Vector& direction)>& expect) {
  SCOPED_TRACE(name);
  ScopedTempDir dir;
  building = &build;
  Frame_Parse_Hook = place_scene;
  const std::string size = std::to_string(SIZE);
  RenderResult r = Render_In_Process({"+Iscene.kln", "+W" + size, "+H" + size, "-D", "-A", "+FP", "+Oout.ppm"});
  Frame_Parse_Hook = nullptr;
  building = nullptr;
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0) << "the render left tracked blocks alive";
  ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  int judged = 0, hits = 0, misses = 0, wrong = 0;
  for (int row = 0; row < SIZE; row++)
    for (int column = 0; column < SIZE; column++) {
      const Expect e = expect(Camera_Direction(column, row, SIZE));
      if (e == EDGE) continue;
      const bool lit = image.at(column, row, 0) + image.at(column, row, 1) + image.at(column, row, 2) > 0;
      judged++;
      (e == HIT ? hits : misses)++;
      if (lit != (e == HIT) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << column << "," << row << (lit ? " shows the shape" : " shows the background");
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(hits, 0);
  EXPECT_GT(misses, 0);
  // At least 3687 of the 4096 rays must be judged, so a predicate that answers EDGE too freely
  // fails.
  EXPECT_GT(judged, SIZE * SIZE * 9 / 10);
}

std::vector<Motion_Case> Motion_Cases() {
  std::vector<Motion_Case> cases(5);
  cases[0] = {"translate", [](SceneObject* o) { Translate(o, Vec(1, -2, 3)); }, {}};
  Translation_Transform(&cases[0].t, Vec(1, -2, 3));
  cases[1] = {"rotate", [](SceneObject* o) { Rotate(o, Vec(15, 25, 35)); }, {}};
  Rotation_Transform(&cases[1].t, Vec(15, 25, 35));
  cases[2] = {"scale", [](SceneObject* o) { Scale(o, Vec(2, 0.5, 1.5)); }, {}};
  Scaling_Transform(&cases[2].t, Vec(2, 0.5, 1.5));
  cases[3] = {"mirror", [](SceneObject* o) { Scale(o, Vec(-1, 1, 1)); }, {}};
  Scaling_Transform(&cases[3].t, Vec(-1, 1, 1));
  // Points multiply the matrix as rows: y gains 0.4 x and 3, x loses 0.2 z, so (1, 0, 5) goes to
  // (0, 3.4, 5).
  Matrix m;
  Matrix_Identity(m);
  m[0][1] = 0.4;
  m[2][0] = -0.2;
  m[3][1] = 3;
  cases[4] = {"matrix", [m](SceneObject* o) { Apply_Matrix(o, m); }, {}};
  Matrix_To_Transform(&cases[4].t, m);
  return cases;
}

void Check_Hits_Move_With(const std::function<SceneObject*()>& build, const std::vector<Ray>& rays,
                          Normal_Check normals) {
  for (const Motion_Case& c : Motion_Cases()) {
    SCOPED_TRACE(c.name);
    SceneObject* still = build();
    SceneObject* moved = build();
    c.apply(moved);
    int compared = 0;
    for (const Ray& local : rays) {
      // The same line after the transformation.
      Vector o, d;
      Transform_Point(o, local.Origin, &c.t);
      Transform_Direction(d, local.Direction, &c.t);
      // Make_Ray normalises the moved direction, so depths grow by its former length: under the
      // scale by (2, 0.5, 1.5), a hit at depth 3 along x is expected at 6.
      const double len = VLength(d);
      Ray world = Make_Ray(o, d);
      std::vector<Intersection> a = All_Hits(still, local);
      std::vector<Intersection> b = All_Hits(moved, world);
      auto by_depth = [](const Intersection& x, const Intersection& y) { return x.Depth < y.Depth; };
      std::sort(a.begin(), a.end(), by_depth);
      std::sort(b.begin(), b.end(), by_depth);
      EXPECT_EQ(a.size(), b.size());
      if (a.size() != b.size()) continue;
      for (size_t i = 0; i < a.size(); i++) {
        EXPECT_NEAR(b[i].Depth, a[i].Depth * len, 1e-6 * std::max(1.0, b[i].Depth));
        Vector p;
        Transform_Point(p, a[i].IPoint, &c.t);
        Expect_Vector_Near(b[i].IPoint, p, 1e-6);
        compared++;
        // Only the normal is left out; depth and point have been compared already.
        if (normals == Normal_Check::SKIP_ON_SCALE && std::string(c.name) == "scale") continue;
        Vector na = Normal_Of(still, a[i]), nb = Normal_Of(moved, b[i]);
        Transform_Normal(na, na, &c.t);
        VNormalize(na, na);
        if (normals == Normal_Check::EITHER_SIGN && VDot(na, nb) < 0) VScaleEq(na, -1);
        Expect_Vector_Near(nb, na, 1e-6);
      }
    }
    // Without this, rays that all miss would pass unnoticed.
    EXPECT_GT(compared, 0);
    Destroy_Object_List(still);
    Destroy_Object_List(moved);
  }
}

void Check_Box_Holds_Hits(SceneObject* object, const std::vector<Ray>& rays) {
  int seen = 0;
  for (const Ray& ray : rays)
    for (const Intersection& hit : All_Hits(object, ray)) {
      seen++;
      EXPECT_TRUE(Box_Holds(object->BBox, hit.IPoint))
          << hit.IPoint[X] << "," << hit.IPoint[Y] << "," << hit.IPoint[Z];
    }
  EXPECT_GT(seen, 0);
}

// No random numbers are used, so the same arguments give the same rays. For 60 rays h falls evenly
// from about 0.983 to -0.983, which keeps r above zero.
std::vector<Ray> Ray_Fan(const Vector& target, double spread, int count) {
  std::vector<Ray> rays;
  for (int i = 0; i < count; i++) {
    // A fixed spiral of origins on a sphere of radius 20 and aims spread around the target.
    const double a = i * 2.399963, h = 1.0 - 2.0 * (i + 0.5) / count;
    const double r = std::sqrt(1.0 - h * h);
    const Vector origin = Vec(target[X] + 20 * r * std::cos(a), target[Y] + 20 * h, target[Z] + 20 * r * std::sin(a));
    const double b = i * 1.3, s = spread * std::fmod(i * 0.618034, 1.0);
    Vector aim = Vec(target[X] + s * std::cos(b), target[Y] + s * std::sin(b), target[Z] + s * std::cos(2 * b));
    Vector d;
    VSub(d, aim, origin);
    rays.push_back(Make_Ray(origin, d));
  }
  return rays;
}
