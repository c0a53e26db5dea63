// Isosurface data libraries: grids loaded from files in every encoding and from arrays, the
// data interpolators' values worked out here from the grid, a whole render, and the messages
// of unknown kinds and malformed or hostile sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../shapes/shape_checks.h"
#include "function_scene.h"
#include "functions/function.h"
#include "functions/isosurface.h"
#include "functions/isosurface_library.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

// Ends in a blank and not a line break, so whatever is appended stays on the same line of the
// text.
const std::string EDITION = "#version unofficial Quorvan 0.7; ";

// A known grid: nx x ny x nz samples, x fastest.
struct Grid {
  int n[3];
  std::vector<float> v;
  // The index must already be in range, so the reference readers pass theirs through wrap first.
  // In a 3 x 2 x 4 grid, at(2, 1, 3) is element 2 + 3 * (1 + 2 * 3) = 23, the last of 24.
  float at(int i, int j, int k) const { return v[i + n[0] * (j + n[1] * k)]; }
};

// The loops push x fastest, the order Grid::at expects. Each axis has its own power and the
// remainder term mixes them, so a reader that swaps axes gets other values. Sample (2, 1, 3) is 1
// - 0.25 + 3.375 - 2 = 2.125; all samples are multiples of 1/8, which a float holds exactly.
Grid make_grid(int nx, int ny, int nz) {
  Grid g{{nx, ny, nz}, {}};
  for (int k = 0; k < nz; k++)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++) g.v.push_back(static_cast<float>(0.5 * i - 0.25 * j * j + 0.125 * k * k * k - (i * j + k) % 3));
  return g;
}

// Shifting the bits out from the low end gives the same bytes on any host: 1.0f, with bits
// 0x3f800000, becomes 00 00 80 3f.
std::string little_endian_floats(const std::vector<float>& v) {
  std::string out;
  for (float f : v) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int b = 0; b < 4; b++) out.push_back(static_cast<char>((bits >> (8 * b)) & 0xff));
  }
  return out;
}

// The reference reading of the grid: absolute coordinates, integer part wraps (-1 is the
// last sample), Catmull-Rom cubics along z, then y, then x.
int wrap(long i, int n) { return i < 0 ? n - 1 : static_cast<int>(i % n); }
// The curve runs from b at t = 0 to c at t = 1; a and d only shape the slopes m0 and m1 at those
// ends. Evenly spaced samples stay on a line: 0, 1, 2, 3 at t = 0.5 gives 1.5.
double cubic(double a, double b, double c, double d, double t) {
  const double m0 = (c - a) / 2, m1 = (d - b) / 2;
  return b + t * (m0 + t * (3 * (c - b) - 2 * m0 - m1 + t * (m0 + m1 + 2 * (b - c))));
}
struct Cell {
  long i[3];
  double f[3];
};
// Taking absolute values mirrors the grid at the origin: -1.6 gives index 1 and fraction 0.6.
// Indices are thus never negative here, and only the cubic readers' offset of -1 can take wrap
// into its negative branch.
Cell cell_of(double x, double y, double z) {
  Cell c;
  const double p[3] = {std::fabs(x), std::fabs(y), std::fabs(z)};
  for (int a = 0; a < 3; a++) {
    c.i[a] = static_cast<long>(p[a]);
    c.f[a] = p[a] - c.i[a];
  }
  return c;
}
// Reads 4 x 4 x 4 samples at offsets -1 to 2 from the cell and reduces them one axis at a time. On
// an axis with only two samples the offsets repeat: from index 0 they read samples 1, 0, 1, 0.
double ref_3d_3(const Grid& g, double x, double y, double z) {
  const Cell c = cell_of(x, y, z);
  auto v = [&](int di, int dj, int dk) {
    return g.at(wrap(c.i[0] + di, g.n[0]), wrap(c.i[1] + dj, g.n[1]), wrap(c.i[2] + dk, g.n[2]));
  };
  double xs[4];
  for (int a = 0; a < 4; a++) {
    double ys[4];
    for (int b = 0; b < 4; b++) ys[b] = cubic(v(a - 1, b - 1, -1), v(a - 1, b - 1, 0), v(a - 1, b - 1, 1), v(a - 1, b - 1, 2), c.f[2]);
    xs[a] = cubic(ys[0], ys[1], ys[2], ys[3], c.f[1]);
  }
  return cubic(xs[0], xs[1], xs[2], xs[3], c.f[0]);
}
// The height field version: y is ignored and the samples come from the layer j = 0, leaving 4 x 4
// of them over x and z.
double ref_2d_3(const Grid& g, double x, double, double z) {
  const Cell c = cell_of(x, 0, z);
  auto v = [&](int di, int dk) { return g.at(wrap(c.i[0] + di, g.n[0]), 0, wrap(c.i[2] + dk, g.n[2])); };
  double xs[4];
  for (int a = 0; a < 4; a++) xs[a] = cubic(v(a - 1, -1), v(a - 1, 0), v(a - 1, 1), v(a - 1, 2), c.f[2]);
  return cubic(xs[0], xs[1], xs[2], xs[3], c.f[0]);
}
// Each of the eight corners counts by the product of its three nearness weights, which add up to
// 1. At a whole-number point every fraction is 0, so a single corner has weight 1 and the sample
// comes back unchanged; the encoding test relies on this.
double ref_3d_1(const Grid& g, double x, double y, double z) {
  const Cell c = cell_of(x, y, z);
  double sum = 0;
  for (int di = 0; di < 2; di++)
    for (int dj = 0; dj < 2; dj++)
      for (int dk = 0; dk < 2; dk++)
        sum += (di ? c.f[0] : 1 - c.f[0]) * (dj ? c.f[1] : 1 - c.f[1]) * (dk ? c.f[2] : 1 - c.f[2]) *
               g.at(wrap(c.i[0] + di, g.n[0]), wrap(c.i[1] + dj, g.n[1]), wrap(c.i[2] + dk, g.n[2]));
  return sum;
}
// The four-corner form over x and z, again with y ignored and layer j = 0.
double ref_2d_1(const Grid& g, double x, double, double z) {
  const Cell c = cell_of(x, 0, z);
  double sum = 0;
  for (int di = 0; di < 2; di++)
    for (int dk = 0; dk < 2; dk++)
      sum += (di ? c.f[0] : 1 - c.f[0]) * (dk ? c.f[2] : 1 - c.f[2]) *
             g.at(wrap(c.i[0] + di, g.n[0]), 0, wrap(c.i[2] + dk, g.n[2]));
  return sum;
}

class IsosurfaceLibraryTest : public StatementTest {
 protected:
  // These lists are globals that outlive a single test, so each test starts with both of them
  // empty.
  void SetUp() override {
    FunctionList = {nullptr, nullptr};
    IsosurfaceLibraryList = nullptr;
    StatementTest::SetUp();
  }
  // The text in before comes ahead of the isosurface statement, which is where an array has to be
  // declared for the library clause to name it.
  Isosurface* iso(const std::string& library, const std::string& function, const std::string& before = "") {
    SceneObject* object = parse(EDITION + before + "isosurface { library " + library + " function { " + function +
                                " } contained_by { box { -1, 1 } } }\n");
    EXPECT_EQ(object->Methods, &Isosurface_Methods);
    return static_cast<Isosurface*>(object);
  }
  // Calls the evaluator directly, without tracing a ray, so the tests compare plain function
  // values and not surface hits.
  static double eval(Isosurface* s, double x, double y, double z) {
    double p[3] = {x, y, z};
    return s->function->evaluator(s->function, p);
  }
  // Users go before what they use: the object points to its function and library, and a function
  // may point to a library of its own.
  void done(SceneObject* object) {
    Destroy_Object_List(object);
    Destroy_All_Functions();
    Destroy_All_Isosurface_Libraries();
  }
};

TEST_F(IsosurfaceLibraryTest, InterpolatorsFollowTheGridAtChosenPoints) {
  const Grid g = make_grid(3, 2, 4);
  dir_.write("grid.dat", little_endian_floats(g.v));
  // Besides the origin and points inside the grid, these take negative coordinates, which are
  // mirrored, and ones past the end, which wrap: 7.4 on three samples starts at index 7 % 3 = 1.
  // The point near 1e9 starts at index 1 as well and keeps its fraction of 0.25.
  const double points[][3] = {{0, 0, 0},       {1.25, 0.5, 2.75}, {-0.3, -1.6, 0.4}, {2.9, 1.1, 3.5},
                              {7.4, 5.2, 9.9}, {0.5, 0.5, 0.5},   {1e9 + 0.25, 3, 1}};
  struct Case {
    const char* name;
    // The 2D kinds give the height of the point above the field, y - s * sample. That y keeps its
    // sign, although the grid lookup itself uses absolute coordinates.
    double (*expect)(const Grid&, double x, double y, double z, double scale);
  };
  const Case cases[] = {
      {"data_3D_3", [](const Grid& g, double x, double y, double z, double s) { return s * ref_3d_3(g, x, y, z); }},
      {"data_2D_3", [](const Grid& g, double x, double y, double z, double s) { return y - s * ref_2d_3(g, x, y, z); }},
      {"data_3D_1", [](const Grid& g, double x, double y, double z, double s) { return s * ref_3d_1(g, x, y, z); }},
      {"data_2D_1", [](const Grid& g, double x, double y, double z, double s) { return y - s * ref_2d_1(g, x, y, z); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Isosurface* s = iso("\"i_dat3d\", \"grid.dat\", <3, 2, 4, 4>", std::string("\"") + c.name + "\", <1.5>");
    ASSERT_NE(s->library, nullptr);
    ASSERT_NE(s->library->samples, nullptr);
    for (const auto& p : points) EXPECT_NEAR(eval(s, p[0], p[1], p[2]), c.expect(g, p[0], p[1], p[2], 1.5), 1e-9);
    done(s);
  }
  // odd_sphere: the cubic value plus p2 times the distance from the origin, less p1.
  Isosurface* s = iso("\"i_dat3d\", \"grid.dat\", <3, 2, 4, 4>", "\"odd_sphere\", <2, 0.75, 3>");
  // At the origin the sample and the distance are both 0, which leaves -0.75. The tolerance is
  // wider than above because the far point makes the distance term about 3e9, where neighbouring
  // doubles already lie some 5e-7 apart.
  for (const auto& p : points) {
    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    EXPECT_NEAR(eval(s, p[0], p[1], p[2]), 2 * ref_3d_3(g, p[0], p[1], p[2]) + 3 * len - 0.75, 1e-6);
  }
  done(s);
}

TEST_F(IsosurfaceLibraryTest, EveryEncodingReadsItsSamplesAndShortFilesAreFilled) {
  // A 2 x 2 x 2 grid read back at its integer points through the trilinear reader.
  auto be16 = [](int a, int b, int c) {
    // Three big-endian 16-bit numbers, the size header of a density file: be16(1, 1, 1) is 00 01
    // 00 01 00 01.
    return std::string{char(a >> 8), char(a & 255), char(b >> 8), char(b & 255), char(c >> 8), char(c & 255)};
  };
  struct Case {
    const char* name;
    int format;
    std::string bytes;
    std::vector<double> expect;  // the 8 samples, x fastest
    int sizes[3];
  };
  // Short sources are filled in two ways: the text and int32 rows repeat the last sample, the byte
  // rows read -1. Density file bytes are divided by 255, so 0x33 becomes 0.2 and a missing byte
  // -1/255. That row's header says 1 x 1 x 1, yet the parameters' 2 x 2 x 2 holds in format 5.
  // Byte strings carry an explicit length because they contain zero bytes.
  const Case cases[] = {
      {"text", 0, "1.5 -2\n3\t4.25 5 6 7 8", {1.5, -2, 3, 4.25, 5, 6, 7, 8}, {2, 2, 2}},
      {"text short repeats the last", 0, "1 2 3", {1, 2, 3, 3, 3, 3, 3, 3}, {2, 2, 2}},
      {"bytes short read -1", 1, std::string("\x00\x10\xff", 3), {0, 16, 255, -1, -1, -1, -1, -1}, {2, 2, 2}},
      {"int16", 2, std::string("\x01\x00\xff\xff\x00\x80\x34\x12", 8) + std::string(8, '\0'),
       {1, -1, -32768, 0x1234, 0, 0, 0, 0}, {2, 2, 2}},
      {"int32 short repeats", 3, std::string("\x02\x00\x00\x00\xfe\xff\xff\xff", 8), {2, -2, -2, -2, -2, -2, -2, -2}, {2, 2, 2}},
      {"df3 by parameters", 5, be16(1, 1, 1) + std::string("\xff\x00\x33", 3),
       {1, 0, 0.2, -1 / 255.0, -1 / 255.0, -1 / 255.0, -1 / 255.0, -1 / 255.0}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("grid.dat", c.bytes);
    Isosurface* s = iso("\"i_dat3d\", \"grid.dat\", <2, 2, 2, " + std::to_string(c.format) + ">", "\"data_3D_1\", <1>");
    ASSERT_NE(s->library->samples, nullptr);
    for (int a = 0; a < 3; a++) EXPECT_EQ(s->library->samples[a], c.sizes[a]);
    // The bits of n are the coordinates, x lowest: n = 5 reads the point (1, 0, 1), which is
    // sample 1 + 2 * (0 + 2 * 1) = 5.
    for (int n = 0; n < 8; n++)
      EXPECT_NEAR(eval(s, n & 1, (n >> 1) & 1, n >> 2), c.expect[n], 1e-6) << "sample " << n;
    done(s);
  }
}

TEST_F(IsosurfaceLibraryTest, DensityFileHeaderGivesTheGridInFormatSix) {
  // Header 3 x 1 x 2 whatever the parameters say.
  const std::string bytes = std::string("\x00\x03\x00\x01\x00\x02", 6) + std::string("\x00\x33\x66\x99\xcc\xff", 6);
  dir_.write("d.df3", bytes);
  Isosurface* s = iso("\"i_dat3d\", \"d.df3\", <1, 1, 1, 6>", "\"data_3D_1\", <1>");
  ASSERT_NE(s->library->samples, nullptr);
  EXPECT_EQ(s->library->samples[0], 3);
  EXPECT_EQ(s->library->samples[1], 1);
  EXPECT_EQ(s->library->samples[2], 2);
  // The stored bytes are the multiples 0 to 5 of 0x33, so sample i + 3 * k reads as that number
  // times 0.2. The parameters' 1 x 1 x 1 would leave only the first.
  for (int k = 0; k < 2; k++)
    for (int i = 0; i < 3; i++) EXPECT_NEAR(eval(s, i, 0, k), (0x33 * (i + 3 * k)) / 255.0, 1e-6);
  // Between x = 2 and the wrapped x = 0 at z = 1: half of 0xff/255 and 0x99/255.
  EXPECT_NEAR(eval(s, 2.5, 0, 1), 0.5 * (0xff + 0x99) / 255.0, 1e-6);
  done(s);
}

TEST_F(IsosurfaceLibraryTest, ArraysZeroSizesAndDatalessKinds) {
  // The grid takes four of the five elements and the extra one does no harm. Point (1, 0, 1) is
  // element 1 + 2 * 1 = 3, with value 4, and the middle point averages 1 to 4 to 2.5.
  Isosurface* s = iso("\"i_dat3d\", A, <2, 1, 2, 0>", "\"data_3D_1\", <1>",
                      "#declare A = array[5] {1, 2, 3, 4, 5} ");
  ASSERT_NE(s->library->samples, nullptr);
  EXPECT_NEAR(eval(s, 1, 0, 1), 4, 1e-12);
  EXPECT_NEAR(eval(s, 0.5, 0, 0.5), 2.5, 1e-12);
  done(s);

  // Sizes 0, 0, 5 load a 1 x 1 x 5 grid.
  s = iso("\"i_dat3d\", A, <0, 0, 5, 0>", "\"data_3D_1\", <1>", "#declare A = array[5] {1, 2, 3, 4, 5} ");
  EXPECT_EQ(s->library->samples[0], 1);
  EXPECT_EQ(s->library->samples[1], 1);
  EXPECT_EQ(s->library->samples[2], 5);
  // On the axes of size 1 every index wraps to 0, so x = 7 and y = 3 do not matter and z = 4 picks
  // the fifth element.
  EXPECT_NEAR(eval(s, 7, 3, 4), 5, 1e-12);
  done(s);

  // Kinds with no loader and i_dat3d without a source read as no samples.
  for (const char* library : {"\"i_algbr\"", "\"i_nfunc\", \"x\", <1>", "\"i_dat3d\""}) {
    SCOPED_TRACE(library);
    s = iso(library, "\"data_3D_3\", <1>");
    EXPECT_EQ(s->library->samples, nullptr);
    // Without samples the evaluator returns this fixed value whatever the point, so the comparison
    // is exact.
    EXPECT_EQ(eval(s, 0.5, 0.5, 0.5), -1e6);
    done(s);
  }
}

TEST_F(IsosurfaceLibraryTest, MalformedLibrariesStopWithTheirMessage) {
  dir_.write("tiny.dat", "1 2 3");
  dir_.write("head.df3", std::string("\x00\x02\x00", 3));
  dir_.write("huge.df3", std::string("\xff\xff\xff\xff\xff\xff", 6));
  struct Case {
    const char* clause;
    const char* message;
  };
  // The size rows fail in different ways: 1e30 is too large for one axis, while 100000 on each
  // axis only fails as a product of 1e15. The last row has small parameters, but the header's
  // 65535 per axis is refused even in format 5, where the parameters give the grid size.
  const Case cases[] = {
      {"library \"I_DAT3D\"", "library 'I_DAT3D' not build in."},
      {"library i_dat3d", "string literal expected"},
      {"library \"i_dat3d\", \"missing.dat\", <1, 1, 1, 0>",
       "Error opening file 'missing.dat' Can not initialise i_dat3d library!"},
      {"#declare A = array[2] {\"a\", \"b\"} library \"i_dat3d\", A, <1, 1, 1, 0>", "Array data for i_dat3d is not numerical"},
      {"#declare A = array[2] {1, 2} library \"i_dat3d\", A, <1, 1, 3, 0>", "Array is smaller than i_dat3d sample dimensions"},
      {"#declare A = array[2] #declare A[1] = 3; library \"i_dat3d\", A, <2, 1, 1, 0>",
       "Attempt to access uninitialized array element"},
      {"library \"i_dat3d\", \"tiny.dat\", <1, 1, 1>", "i_dat3d needs four parameters"},
      {"library \"i_dat3d\", \"tiny.dat\", <-2, 1, 1, 0>", "i_dat3d sample sizes must not be negative."},
      {"library \"i_dat3d\", \"tiny.dat\", <1e30, 1, 1, 0>", "i_dat3d sample size is too large"},
      {"library \"i_dat3d\", \"tiny.dat\", <100000, 100000, 100000, 0>", "i_dat3d sample size is too large"},
      {"library \"i_dat3d\", \"tiny.dat\", <1, 1, 1, 7>", "i_dat3d file format 7 is unknown (0 to 6)."},
      {"library \"i_dat3d\", \"head.df3\", <1, 1, 1, 6>", "i_dat3d file 'head.df3' is too short for its size header."},
      {"library \"i_dat3d\", \"huge.df3\", <1, 1, 1, 5>", "i_dat3d sample size is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clause);
    // Each clause is cut at its first "library": declarations before it go ahead of the isosurface
    // and the rest goes inside. A clause that starts with the word has an empty first part. A
    // declaration must therefore not contain that word itself.
    const std::string text = EDITION + std::string(c.clause).substr(0, std::string(c.clause).find("library")) +
                             "isosurface { " + std::string(c.clause).substr(std::string(c.clause).find("library")) +
                             " function { \"data_3D_1\", <1> } contained_by { box { -1, 1 } } }\n";
    expect_fatal(text.c_str(), c.message);
  }
}

// A function block may name a library of its own, after its parameters; it takes the place
// of the isosurface's.
TEST_F(IsosurfaceLibraryTest, FunctionBlockNamesItsOwnLibrary) {
  const Grid g = make_grid(3, 2, 4);
  dir_.write("grid.dat", little_endian_floats(g.v));
  const std::string own = "\"data_3D_1\", <1.5>, library \"i_dat3d\", \"grid.dat\", <3, 2, 4, 4>";
  // Neither outer library could pass for the inner one: the first has no samples and would read
  // -1e6, the second holds the single value 7 and would give 1.5 * 7 = 10.5 everywhere.
  for (const std::string& outer : {std::string("\"i_algbr\""), std::string("\"i_dat3d\", A, <1, 1, 1, 0>")}) {
    SCOPED_TRACE(outer);
    Isosurface* s = iso(outer, own, "#declare A = array[1] {7} ");
    ASSERT_NE(s->function->library, nullptr);
    EXPECT_NE(s->function->library, s->library);
    ASSERT_NE(s->function->library->samples, nullptr);
    const double points[][3] = {{1.25, 0.5, 2.75}, {0.5, 0.5, 0.5}, {-0.3, 1.6, 3.9}};
    for (const auto& p : points)
      EXPECT_NEAR(eval(s, p[0], p[1], p[2]), 1.5 * ref_3d_1(g, p[0], p[1], p[2]), 1e-9);
    done(s);
  }
  // An array as the source, and an optional comma before the word.
  Isosurface* s = iso("\"i_algbr\"", "\"data_3D_1\", <1> library \"i_dat3d\", A, <2, 1, 1, 0>",
                      "#declare A = array[2] {0.25, 0.75} ");
  // Halfway between the two elements, (0.25 + 0.75) / 2 = 0.5.
  EXPECT_NEAR(eval(s, 0.5, 0, 0), 0.5, 1e-12);
  done(s);
  // The clause's own messages.
  expect_fatal((EDITION + "isosurface { function { \"data_3D_1\", <1>, library i_dat3d } "
                          "contained_by { box { -1, 1 } } }\n").c_str(),
               "string literal expected");
  expect_fatal((EDITION + "isosurface { function { \"data_3D_1\", <1>, library \"nolib\" } "
                          "contained_by { box { -1, 1 } } }\n").c_str(),
               "library 'nolib' not build in.");
}

// A function pattern's built-in reads its own library: the grid 0.25, 0.75 along x, read
// linearly, shades a plane seen straight on over x in 0..1 with 0.25 + 0.5 x.
TEST(IsosurfaceLibraryRender, FunctionPatternWithALibraryShadesItsPixels) {
  ScopedTempDir dir;
  dir.write("scene.kln", EDITION +
                             "#declare A = array[2] {0.25, 0.75}\n"
                             "#declare F = function { \"data_3D_1\", <1>, library \"i_dat3d\", A, <2, 1, 1, 0> }\n"
                             "camera { orthographic location <0.5, 0.5, -5> direction z up y right x }\n"
                             "plane { z, 0.5 pigment { function { F(x, y, z) } color_map { [0 rgb 0] [1 rgb 1] } } "
                             "finish { ambient 1 diffuse 0 } }\n");
  const ProbeImage image = Render_Scene_PPM(dir);
  ASSERT_TRUE(image.ok());
  // The view is one unit wide and centred on x = 0.5, so column x looks at x / 8 and the rows do
  // not matter. Column 7 expects 0.25 + 0.5 * 0.875 = 0.6875, about 175 of 255.
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      EXPECT_NEAR(image.at(x, y, 0), (0.25 + 0.5 * x / 8.0) * 255.0, 1.0) << "pixel (" << x << ", " << y << ")";
}

TEST(IsosurfaceLibraryRender, AnIsosurfaceOnArraySamplesRendersAndLeavesNothing) {
  // A height field y = 0.5 * sample over x and z, filling the lower part of the view.
  const FunctionRun run = Run_Function_Scene(
      EDITION +
      "#declare A = array[4] {1, 1, 1, 1}\n"
      "camera { location <0, 0, -4> look_at <0, 0, 0> }\n"
      "light_source { <0, 5, -5> color rgb 1 }\n"
      "isosurface { library \"i_dat3d\", A, <2, 1, 2, 0> function { \"data_2D_1\", <0.5> }\n"
      "  contained_by { box { -1, 1 } } pigment { color rgb 1 } }\n");
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  EXPECT_EQ(run.result.blocks_at_reclaim, 0) << run.result.messages;
  EXPECT_EQ(run.result.fatal, "");
  // The statistics line "Isosurface  tests  hits  percent": the plane y = 0.5 was met.
  const std::string& stats = run.result.statistics;
  // The line break and the two blanks tie the match to a line whose name is exactly this word. The
  // break and the name take 11 characters, so the numbers start at at + 11, and the search for the
  // line's end starts one further on to step over the break that was matched.
  const size_t at = stats.find("\nIsosurface  ");
  ASSERT_NE(at, std::string::npos) << stats;
  const std::vector<double> numbers = Debug_Numbers(stats.substr(at + 11, stats.find('\n', at + 1) - at - 11));
  ASSERT_GE(numbers.size(), 2u);
  // The second number is the count of hits; a render that finished without meeting the surface
  // would leave it at 0.
  EXPECT_GT(numbers[1], 0) << stats;
}

}  // namespace
