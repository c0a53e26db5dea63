#pragma once
// Checks shared by the tests of the curved, flat and implicit shapes: statements read from
// scene text, silhouettes rendered through the engine and compared with an analytic
// predicate per camera ray, the rule that a transformation moves every hit with it, and
// boxes that hold the surface.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene_host.h"
#include "shape_support.h"

// One statement read from scene text through the tokenizer and the expression parser; the
// engine's one-time state is made for each test and every test must leave nothing else.
class StatementTest : public ShapeTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  SceneObject* parse(const std::string& text, int language_version = 310);
  // The fatal message of a statement, from "t.kln:LINE: error: " on.
  std::string fatal_of(const std::string& text);
  // The statement must stop the parse with the message on its first line; the engine's
  // one-time state is made again afterwards for the next statement.
  void expect_fatal(const char* text, const char* message);
  ScopedTempDir dir_;
  long engine_blocks_ = 0;
};

// What a camera ray should show.
enum Expect { MISS = 0, HIT = 1, EDGE = -1 };

// A signed measure along the line o + t d: negative inside the solid, positive outside,
// about the distance to the surface near it.  Line_Meets samples it over [t0, t1] and
// refines the smallest value: HIT below -margin, MISS above margin, EDGE between.
using Solid_Measure = std::function<double(const Vector& p)>;
Expect Line_Meets(const Solid_Measure& measure, const Vector& o, const Vector& d, double t0, double t1,
                  double margin = 1e-3);

// The direction of the default camera's ray (at the origin, looking along +z, right
// <1.33,0,0>) through pixel (column, row) of a size x size frame.
Vector Camera_Direction(int column, int row, int size);

// Renders a size x size frame that `place` puts in memory (through Frame_Parse_Hook) and
// compares the red channel of every pixel with the expected answer for its camera ray,
// skipping rays judged EDGE; each answer must be judged more than 100 times and the render
// must leave no tracked block alive.
void Check_Placed_Silhouette(void (*place)(), int size, const std::function<Expect(const Vector& direction)>& expect);

// Renders a 16 x 16 scene file that declares the shape (its text up to its texture, which
// is added: white, lit by its ambient term) and places it twice, translated by -x and x,
// seen by an orthographic camera whose pixel (x, y) looks along +z from
// (x / 4 - 2, (15 - y) / 4 - 2); both copies must cover a half-unit around their centres,
// and between and above them is the background.
void Check_Declared_Shape_Placed_Twice(const std::string& shape);

// Renders a 64 x 64 frame holding the object (default camera at the origin looking along
// +z, no light, white textures lit by their ambient term: any lit pixel shows the shape)
// and compares every pixel with the expected answer for its camera ray; rays judged EDGE
// are skipped.
void Check_Silhouette(const char* name, const std::function<SceneObject*()>& build,
                      const std::function<Expect(const Vector& direction)>& expect);

// A transformation, both as the statement applies it and as the transform it stands for.
struct Motion_Case {
  const char* name;
  std::function<void(SceneObject*)> apply;
  Transform t;
};
std::vector<Motion_Case> Motion_Cases();

// Builds the object twice, moves one, and checks that every ray in the list, moved the
// same way, meets the moved object at the moved hit points with the moved normals.
enum class Normal_Check {
  SAME,
  EITHER_SIGN,    // a normal taken from the vertex order may turn round
  SKIP_ON_SCALE,  // normals renormalised by a scale blend differently afterwards
};
void Check_Hits_Move_With(const std::function<SceneObject*()>& build, const std::vector<Ray>& rays,
                          Normal_Check normals = Normal_Check::SAME);

// Every hit point of the rays lies in the object's box.
void Check_Box_Holds_Hits(SceneObject* object, const std::vector<Ray>& rays);

// A fan of rays from points around the origin through the given target region.
std::vector<Ray> Ray_Fan(const Vector& target, double spread, int count = 60);
