#pragma once
// Helpers of the pattern, pigment and warp tests: a fixture with the noise tables built and
// an allocation balance check, fatal-error capture, and small builders.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/vector.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/warp.h"
#include "fatal_capture.h"
#include "scene_host.h"

// Builds the noise tables (noise at the classic edition level) and checks on the way out
// that every tracked block made during the test was freed.
class PatternTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  long live_before_ = 0;
  int saved_level_ = -1;
};

inline Vector Vec(double x, double y, double z) { return Vector{{x, y, z}}; }
inline Colour C(float r, float g, float b, float f = 0.0f, float t = 0.0f) { return Colour{{r, g, b, f, t}}; }

// A pattern record of the kind on the caller's stack, with the defaults; release what it
// comes to own with Destroy_TPat.
TPATTERN Pattern_Of(int kind);


// A scene opened for reading as the frame parse opens it (with the default maps built);
// everything is released at the end as at the end of a run, and the blocks made while it
// was open must be gone by then.
class OpenScene {
 public:
  explicit OpenScene(const std::string& text);
  ~OpenScene();

 private:
  std::unique_ptr<ScopedTempDir> dir_;
  long live_ = 0;
};

// Plane renders of a pattern through an orthographic camera: PATTERN_VIEW pixels a side.
constexpr int PATTERN_VIEW = 8;
// Renders scene.kln of the current folder to output (PPM, no antialiasing).
RenderResult Render_Pattern_View(const std::string& output);
// The bytes of a finished pattern render, row by row, red-green-blue; empty (with a
// failure) when there is no image.
std::vector<int> Pattern_View_Bytes(const ScopedTempDir& dir, const std::string& output, const RenderResult& r);
// Every byte of got equals want (the first few differences reported), and want is not one
// colour everywhere: a pattern that shows one colour would prove little.
void Expect_Pattern_View(const std::string& name, const std::string& pigment, const std::vector<int>& got,
                         const std::vector<int>& want);

// Collects the warning stream while alive.
class WarningCapture {
 public:
  WarningCapture();
  ~WarningCapture();
  std::string text() const;
};

// Pushes a new warp of the kind in front of the pattern's list, as the scene language does,
// and returns it.
Warp* Push_Warp(TPATTERN& tpat, int kind);
// Appends a classic turbulence warp at the end of the list and returns it.
Warp* Append_Classic_Turbulence(TPATTERN& tpat, const Vector& amount);

// A colour map with one user; entries are (value, colour) pairs.
struct MapEntry {
  float value;
  Colour colour;
};
Blend_Map* Make_Colour_Map(std::initializer_list<MapEntry> entries);
// A pigment map with one user that takes over the pigments.
struct PigmentEntry {
  float value;
  Pigment* pigment;
};
Blend_Map* Make_Pigment_Map(std::initializer_list<PigmentEntry> entries);

Pigment* Make_Plain_Pigment(const Colour& colour);

// Channel by channel (axis by axis) within the tolerance.
::testing::AssertionResult Colour_Near(const Colour& actual, const Colour& expected, double tolerance);
::testing::AssertionResult Vector_Near(const Vector& actual, const Vector& expected, double tolerance);
#define EXPECT_COLOUR_NEAR(actual, expected, tolerance) EXPECT_TRUE(Colour_Near((actual), (expected), (tolerance)))
#define EXPECT_VECTOR_NEAR(actual, expected, tolerance) EXPECT_TRUE(Vector_Near((actual), (expected), (tolerance)))
