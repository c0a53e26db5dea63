// The voxel grids of the density_file pattern: reading a DF3 file, nearest and trilinear
// sampling, the edges of the unit cube, shared data between copies, and broken files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/memory.h"
#include "fatal_capture.h"
#include "image_probe.h"
#include "scene_host.h"
#include "shading/density_file.h"
#include "shading/pattern.h"
#include "shading/pigment.h"

namespace {

// A DF3 file: three big-endian sizes, then the voxels with x fastest.
std::string df3(int sx, int sy, int sz, const std::string& voxels) {
  std::string s;
  for (int v : {sx, sy, sz}) {
    s += static_cast<char>((v >> 8) & 0xff);
    s += static_cast<char>(v & 0xff);
  }
  return s + voxels;
}

// 0 and 255 alternating through a 2 x 2 x 2 grid.
std::string alternating() {
  std::string v;
  for (int k = 0; k < 2; k++)
    for (int j = 0; j < 2; j++)
      for (int i = 0; i < 2; i++) v += static_cast<char>((i + j + k) % 2 == 0 ? 0 : 255);
  return df3(2, 2, 2, v);
}

DensityFile* read(const std::string& name) {
  DensityFile* f = Create_Density_File();
  Set_Density_File_Name(f, name.c_str());
  Read_Density_File(f);
  return f;
}

double at(const DensityFile* f, double x, double y, double z) {
  Vector p;
  Make_Vector(p, x, y, z);
  return Density_File_Value(f, p);
}

class DensityFiles : public ::testing::Test {
 protected:
  void SetUp() override { live_ = Mem_Live_Count(); }
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), live_); }
  long live_ = 0;
};

TEST_F(DensityFiles, NearestAndTrilinear) {
  ScopedTempDir dir;
  dir.write("grid.df3", alternating());
  DensityFile* f = read("grid");  // the extension is found
  ASSERT_NE(f->data->planes, nullptr);
  EXPECT_EQ(f->data->size_x, 2);
  EXPECT_DOUBLE_EQ(at(f, 0.25, 0.25, 0.25), 0.0);
  EXPECT_DOUBLE_EQ(at(f, 0.75, 0.25, 0.25), 1.0);
  EXPECT_DOUBLE_EQ(at(f, 0.999, 0.5, 0.5), 1.0);  // voxel (1, 1, 1), the last column
  EXPECT_DOUBLE_EQ(at(f, 1.0, 0.5, 0.5), 0.0);    // outside the grid
  EXPECT_DOUBLE_EQ(at(f, -0.1, 0.5, 0.5), 0.0);
  f->interpolation = 1;
  EXPECT_NEAR(at(f, 0.5, 0.5, 0.5), 0.5, 1e-12);  // the mean of all eight
  EXPECT_NEAR(at(f, 0.25, 0.0, 0.0), 0.25, 1e-12);
  f->interpolation = 2;
  EXPECT_DOUBLE_EQ(at(f, 0.75, 0.25, 0.25), 0.0);
  Destroy_Density_File(f);
}

TEST_F(DensityFiles, CopiesShareTheVoxels) {
  ScopedTempDir dir;
  dir.write("grid.df3", alternating());
  DensityFile* f = read("grid.df3");
  DensityFile* copy = Copy_Density_File(f);
  EXPECT_EQ(copy->data, f->data);
  EXPECT_EQ(f->data->users, 2);
  Destroy_Density_File(f);
  EXPECT_DOUBLE_EQ(at(copy, 0.75, 0.25, 0.25), 1.0);
  Destroy_Density_File(copy);
  EXPECT_EQ(Copy_Density_File(nullptr), nullptr);
  Destroy_Density_File(nullptr);
}

TEST_F(DensityFiles, AsADensityPigment) {
  ScopedTempDir dir;
  dir.write("grid.df3", alternating());
  Pigment* p = Create_Pigment();
  p->type = DENSITY_FILE_PATTERN;
  p->Vals.Density_File = read("grid.df3");
  Pigment* copy = Copy_Pigment(p);
  EXPECT_NE(copy->Vals.Density_File, p->Vals.Density_File);
  EXPECT_EQ(copy->Vals.Density_File->data, p->Vals.Density_File->data);
  Vector point;
  Make_Vector(point, 0.75, 0.25, 0.25);
  EXPECT_NEAR(Evaluate_TPat(copy, point, nullptr), 1.0, 1e-4);
  Destroy_Pigment(p);
  Destroy_Pigment(copy);
}

// A fatal error releases every tracked block, the density file with them.
TEST(DensityFileErrors, BrokenFiles) {
  ScopedTempDir dir;
  dir.write("short.df3", std::string("\0\2\0", 3));
  dir.write("empty.df3", df3(0, 2, 2, ""));
  dir.write("cut.df3", df3(2, 2, 2, "abc"));
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {{"missing.df3", "Cannot read media density file.\n"},
                        {"short.df3", "Error reading density_file\n"},
                        {"empty.df3", "Error reading density_file\n"},
                        {"cut.df3", "Error reading density_file\n"}};
  for (const Case& c : cases) {
    DensityFile* f = Create_Density_File();
    Set_Density_File_Name(f, c.name);
    const std::string text = Fatal_Text_Of([&] { Read_Density_File(f); });
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
}

// The density_file kind wherever a pattern may stand.  The grid is 2 x 1 x 1 voxels, 64 and
// 255: sampled trilinearly, its value at x in the unit cube is (64 (1 - x) + 255 x) / 255.
double ramp(double x) { return (64.0 * (1 - x) + 255.0 * x) / 255.0; }
const std::string RAMP_GRID = df3(2, 1, 1, std::string(1, static_cast<char>(64)) + std::string(1, static_cast<char>(255)));

TEST(DensityFileKind, EvalPatternReadsTheGrid) {
  ScopedTempDir dir;
  dir.write("grid.df3", RAMP_GRID);
  dir.write("scene.kln",
            "#debug concat(str(eval_pattern(density_file df3 \"grid\", <0.25, 0.5, 0.5>), 0, 6), \" \",\n"
            "  str(eval_pattern(density_file df3 \"grid\" interpolate 1, <0.25, 0.5, 0.5>), 0, 6), \" \",\n"
            "  str(eval_pattern(density_file df3 \"grid\" scale 2 interpolate 1, <1.5, 1, 1>), 0, 6))\n"
            "light_source { 0, 1 }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "-F", "+W1", "+H1"});
  ASSERT_EQ(r.code, 0) << r.messages;
  char want[96];
  std::snprintf(want, sizeof want, "%.6f %.6f %.6f", 64.0 / 255.0, ramp(0.25), ramp(0.75));
  EXPECT_EQ(r.debug, want);
}

// A plane at z = 0.5 seen straight on over x, y in 0..1: pixel (x, y) meets it at
// (x / 8, (7 - y) / 8), where the pigment or texture shows the grid's value as grey.
TEST(DensityFileKind, PigmentsAndTexturesShowTheGrid) {
  const char* const surfaces[] = {
      "pigment { density_file df3 \"grid\" interpolate 1 color_map { [0 rgb 0] [1 rgb 1] } } "
      "finish { ambient 1 diffuse 0 }",
      "texture { density_file df3 \"grid\" texture_map { [0 pigment { rgb 0 } finish { ambient 1 diffuse 0 }] "
      "[1 pigment { rgb 1 } finish { ambient 1 diffuse 0 }] } interpolate 1 }"};
  for (const char* surface : surfaces) {
    SCOPED_TRACE(surface);
    ScopedTempDir dir;
    dir.write("grid.df3", RAMP_GRID);
    dir.write("scene.kln", std::string("camera { orthographic location <0.5, 0.5, -5> direction z up y right x }\n") +
                               "plane { z, 0.5 " + surface + " }\n");
    const ProbeImage image = Render_Scene_PPM(dir);
    ASSERT_TRUE(image.ok());
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        const double want = ramp(x / 8.0) * 255.0;
        const int got = image.at(x, y, 1);
        EXPECT_TRUE(got >= static_cast<int>(want - 0.02) && got <= static_cast<int>(want + 0.02))
            << "pixel (" << x << ", " << y << "): got " << got << ", expected " << want;
      }
  }
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace
