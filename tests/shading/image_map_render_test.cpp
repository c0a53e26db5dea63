// Image maps, bump maps, material maps and the image pattern through whole renders.  An
// orthographic camera looks straight at the plane z = 0 over the square 0..1, so the ray of
// pixel (x, y) of an 8 x 8 picture meets it at (x / 8, (7 - y) / 8, 0).  Each expected pixel
// is worked out here from the image bytes written by the test and the mapping rules: the
// planar mapping puts the point's x across the image and its y up it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/portable_math.h"
#include "image/image_file.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

// Tied to +W8 and +H8 in render_bytes. expect_pixels also derives the expected byte count from it,
// 8 * 8 * 3 = 192.
constexpr int SIZE = 8;
constexpr double GAMMA_EXPONENT = 1.0 / 2.2;  // assumed_gamma 1 against the display's 2.2

// The assumed_gamma of 1 belongs with GAMMA_EXPONENT: the tests work out linear colours, and
// byte_of applies the display correction to them.
const char* const CAMERA =
    "global_settings { assumed_gamma 1 }\n"
    "camera { orthographic location <0.5, 0.5, -5> direction z up y right x }\n";

double point_x(int px) { return static_cast<double>(px) / SIZE; }
// Rows count down from the top while y points up: row 0 lies at y = 0.875 and row 7 at y = 0.
// Neither coordinate reaches 1.
double point_y(int py) { return (SIZE - 1.0 - py) / SIZE; }

// Turns a linear channel into the byte expected in the file. It clamps before the power, and
// narrows to float both before and after it, because several tests compare with tolerance 0, where
// a different rounding could shift a byte.
int byte_of(double channel) {
  float c = static_cast<float>(channel);
  c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
  c = static_cast<float>(kmath::pow(static_cast<double>(c), GAMMA_EXPONENT));
  return Colour_Byte(c);
}

// A channel as the image lookup makes it from a byte.
double level(int byte) { return static_cast<float>(byte / 255.0); }

// Corrects by one size at most, so c may lie no more than one size outside the range. For size 4,
// -1 becomes 3 and 4 becomes 0.
double wrap(double c, double size) { return c < 0 ? c + size : (c >= size ? c - size : c); }

// Column and row of the planar mapping (frequency 1, phase 0) of an image of w x h.
void planar_pixel(double x, double y, int w, int h, double* u, double* v) {
  *u = wrap(std::fmod(x * w, w) + 0.001, w);
  *v = wrap(h - (std::fmod(y * h, h) + 0.001), h);
}

// Returns the picture as rows from the top with three bytes per pixel, or an empty vector when it
// can't be read, which expect_pixels then reports by its size check. The messages are copied out
// before the exit code is checked, so a caller has them after a failure too.
std::vector<int> render_bytes(const std::string& scene, const std::vector<std::pair<std::string, std::string>>& files,
                              std::string* messages = nullptr) {
  ScopedTempDir dir;
  dir.write("scene.kln", scene);
  for (const auto& [name, bytes] : files) dir.write(name, bytes);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "+FP", "-A", "+Oout.ppm"});
  if (messages != nullptr) *messages = r.messages;
  EXPECT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  std::vector<int> bytes;
  if (!image.ok()) return bytes;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++)
      for (int k = 0; k < 3; k++) bytes.push_back(image.at(x, y, k));
  return bytes;
}

// The callback gives linear channels for a picture pixel; the tolerance is in byte steps after
// gamma. All differences are counted but only the first four are printed, so a wholly wrong
// picture doesn't flood the log.
void expect_pixels(const std::vector<int>& got, const std::function<void(int, int, double[3])>& want, int tolerance,
                   const char* what) {
  // The loops below index the vector without further checks, so a short or empty one has to stop
  // here.
  ASSERT_EQ(got.size(), static_cast<size_t>(SIZE * SIZE * 3)) << what;
  int differing = 0;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      double c[3];
      want(x, y, c);
      for (int k = 0; k < 3; k++) {
        const int g = got[static_cast<size_t>((y * SIZE + x) * 3 + k)];
        if (std::abs(g - byte_of(c[k])) <= tolerance) continue;
        if (++differing <= 4)
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") channel " << k << " is " << g << ", expected "
                        << byte_of(c[k]);
      }
    }
  EXPECT_EQ(differing, 0) << what;
}

// A 4 x 4 P6 picture whose pixel (x, y) has the channels f(x, y, k).
std::string ppm_4x4(const std::function<int(int, int, int)>& f) {
  // P6 data is raw bytes straight after the newline that ends the header, so nothing may be added
  // between the two.
  std::string s = "P6\n4 4\n255\n";
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      for (int k = 0; k < 3; k++) s.push_back(static_cast<char>(f(x, y, k)));
  return s;
}
// The red values alone differ for all 16 pixels, since x adds steps of 70 and y at most 45. A
// swapped axis, a flipped row or a shift by one pixel therefore changes the result.
int picture(int x, int y, int k) {
  switch (k) {
    case 0: return (x * 70 + y * 15) % 256;
    case 1: return (y * 80 + 5) % 256;
    default: return (x * y * 25 + 40) % 256;
  }
}

class ImageMapRender : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
};

TEST_F(ImageMapRender, EveryPixelIsTheImagePixelItsPointMapsTo) {
  const std::string scene = std::string(CAMERA) +
                            "plane { z, 0 pigment { image_map { ppm \"im.ppm\" } } finish { ambient 1 diffuse 0 } }\n";
  const std::vector<int> got = render_bytes(scene, {{"im.ppm", ppm_4x4(picture)}});
  expect_pixels(got,
                [](int px, int py, double c[3]) {
                  double u, v;
                  // The 0.001 in planar_pixel decides exact pixel borders. At y = 0 it gives v = 4
                  // - 0.001 = 3.999 and so the bottom row 3; without it v would be 4 and wrap to
                  // the top row 0. At x = 0.25, u = 1.001 selects column 1.
                  planar_pixel(point_x(px), point_y(py), 4, 4, &u, &v);
                  for (int k = 0; k < 3; k++) c[k] = level(picture(static_cast<int>(u), static_cast<int>(v), k));
                },
                0, "nearest");
}

TEST_F(ImageMapRender, BilinearInterpolationBlendsFourPixels) {
  const std::string scene =
      std::string(CAMERA) +
      "plane { z, 0 pigment { image_map { ppm \"im.ppm\" interpolate 2 } } finish { ambient 1 diffuse 0 } }\n";
  const std::vector<int> got = render_bytes(scene, {{"im.ppm", ppm_4x4(picture)}});
  expect_pixels(got,
                [](int px, int py, double c[3]) {
                  double u, v;
                  planar_pixel(point_x(px), point_y(py), 4, 4, &u, &v);
                  // The fractions are the blend weights. In the top picture row v = 0.499, so
                  // image row 0 gets weight 0.499 and the row before it gets 0.501.
                  const double iu = std::trunc(u), iv = std::trunc(v), fu = u - iu, fv = v - iv;
                  auto at = [](double cu, double cv, int k) {
                    // Neighbours beyond an edge come from the opposite side: row -1 is read as row
                    // 3 and column 4 as column 0.
                    const int x = static_cast<int>(wrap(cu, 4)), y = static_cast<int>(wrap(cv, 4));
                    return level(picture(x, y, k));
                  };
                  for (int k = 0; k < 3; k++)
                    c[k] = (1 - fu) * (1 - fv) * at(iu, iv - 1, k) + fu * (1 - fv) * at(iu + 1, iv - 1, k) +
                           (1 - fu) * fv * at(iu, iv, k) + fu * fv * at(iu + 1, iv, k);
                },
                1, "bilinear");
}

TEST_F(ImageMapRender, OnceImageShowsTheBackgroundAroundIt) {
  // Outside a `once` image the pigment is fully transparent white: the ray goes on to the
  // background.
  const std::string scene =
      std::string(CAMERA) + "background { rgb <0, 0.5, 1> }\n" +
      "plane { z, 0 pigment { image_map { ppm \"im.ppm\" once } scale 0.5 } finish { ambient 1 diffuse 0 } }\n";
  const std::vector<int> got = render_bytes(scene, {{"im.ppm", ppm_4x4(picture)}});
  expect_pixels(got,
                [](int px, int py, double c[3]) {
                  // The pigment is scaled by 0.5, so a point in the plane has twice its
                  // coordinates in the pigment's space, and the image covers only 0..0.5 of the
                  // plane.
                  const double x = point_x(px) * 2, y = point_y(py) * 2;  // in the pigment's space
                  // The edge itself still belongs to the image, hence > and not >=. Picture column
                  // 4 lies at exactly x = 1, where the mapping wraps round to image column 0
                  // instead of showing the background.
                  if (x > 1.0 || y > 1.0) {
                    c[0] = 0.0, c[1] = 0.5, c[2] = 1.0;
                    return;
                  }
                  double u, v;
                  planar_pixel(x, y, 4, 4, &u, &v);
                  for (int k = 0; k < 3; k++) c[k] = level(picture(static_cast<int>(u), static_cast<int>(v), k));
                },
                0, "once");
}

TEST_F(ImageMapRender, TransmitOfAPaletteEntryLetsTheBackgroundThrough) {
  // A 2 x 1 grey picture: the entry of the left pixel (200) transmits half, the right one
  // (100) nothing.  The second time an earlier statement uses the same file with other
  // settings: the file is decoded once, and each use keeps its own settings.
  for (const std::string earlier : {"", "#declare Other = pigment { image_map { pgm \"g.pgm\" transmit all 1 map_type 1 once } }\n"}) {
    // The earlier statement must come before the plane. Were its settings to leak into the later
    // use, transmit all 1 would leave nothing but the blue background.
    const std::string scene = std::string(CAMERA) + "background { rgb <0, 0, 1> }\n" + earlier +
                              "plane { z, 0 pigment { image_map { pgm \"g.pgm\" transmit 200, 0.5 } } "
                              "finish { ambient 1 diffuse 0 } }\n";
    const std::vector<int> got = render_bytes(scene, {{"g.pgm", "P2\n2 1\n255\n200 100\n"}});
    expect_pixels(got,
                  [](int px, int, double c[3]) {
                    const bool left = point_x(px) < 0.5;
                    const double g = level(left ? 200 : 100);
                    // The surface keeps 1 - transmit of its light; the background comes
                    // through by the transmit.
                    const double t = left ? level(127) : 0.0;
                    // The transmit of 0.5 is expected as the byte 127, or 0.498. The left half has
                    // g = 200 / 255 = 0.784, so red and green are 0.784 * 0.502 = 0.394, and blue
                    // is 0.394 + 0.498 = 0.892 because the background is pure blue.
                    c[0] = g * (1 - t);
                    c[1] = g * (1 - t);
                    c[2] = g * (1 - t) + t;
                  },
                  1, earlier.empty() ? "transmit" : "transmit of the later use");
  }
}

// The peak of the tracked memory, from the statistics of the render.
long long peak_memory(const std::string& messages) {
  // Finds the label in the statistics and collects the digits up to the end of that line, skipping
  // spaces and separators. The 17 is the length of the label. A missing label or a line without
  // digits gives -1.
  const size_t at = messages.find("Peak memory used:");
  if (at == std::string::npos) return -1;
  std::string digits;
  for (size_t i = at + 17; i < messages.size() && messages[i] != '\n'; i++)
    if (messages[i] >= '0' && messages[i] <= '9') digits += messages[i];
  return digits.empty() ? -1 : std::stoll(digits);
}

TEST_F(ImageMapRender, AFileUsedManyTimesIsDecodedOnce) {
  constexpr int side = 256;
  std::string ppm = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
  for (int i = 0; i < side * side * 3; i++) ppm.push_back(static_cast<char>(i * 7));
  // Every plane has its own image_map statement naming the same file, so each one asks for the
  // picture separately.
  auto planes = [](int count) {
    std::string scene = CAMERA;
    for (int i = 0; i < count; i++)
      scene += "plane { z, " + std::to_string(i) + " pigment { image_map { ppm \"big.ppm\" } } }\n";
    return scene;
  };
  std::string one, ten;
  render_bytes(planes(1), {{"big.ppm", ppm}}, &one);
  render_bytes(planes(10), {{"big.ppm", ppm}}, &ten);
  const long long single = peak_memory(one), many = peak_memory(ten);
  // A picture takes 256 * 256 * 3 = 196608 bytes. This check rules out a peak that wasn't found
  // (-1) or that doesn't include the decoded image; in both cases the comparison below would prove
  // nothing.
  ASSERT_GT(single, side * side * 3) << one;
  // Nine more decodes would add nine pictures; nine more planes add a few records.
  EXPECT_LT(many - single, side * side * 3 / 2) << "peak with one use " << single << ", with ten " << many;
}

TEST_F(ImageMapRender, BumpMapTiltsTheNormalAsTheHeightsSay) {
  const int heights[4][4] = {{0, 40, 200, 90}, {255, 10, 60, 120}, {30, 180, 70, 250}, {100, 0, 160, 20}};
  std::string pgm = "P2\n4 4\n255\n";
  for (const auto& row : heights)
    for (int g : row) pgm += std::to_string(g) + " ";
  const std::string scene = std::string(CAMERA) +
                            "light_source { <0.5, 0.5, -3> color rgb 1 }\n"
                            "plane { z, 0 pigment { rgb 1 } normal { bump_map { pgm \"b.pgm\" bump_size 0.8 } } "
                            "finish { ambient 0 diffuse 1 } }\n";
  const std::vector<int> got = render_bytes(scene, {{"b.pgm", pgm}});
  expect_pixels(got,
                [&](int px, int py, double c[3]) {
                  const double x = point_x(px), y = point_y(py);
                  double u, v;
                  planar_pixel(x, y, 4, 4, &u, &v);
                  // Reads a height by column and row. The neighbours asked for below lie at most
                  // one pixel outside the image, which is as far as wrap can correct.
                  auto h = [&](double cu, double cv) {
                    const double g = level(heights[static_cast<int>(wrap(cv, 4))][static_cast<int>(wrap(cu, 4))]);
                    return 0.229 * g + 0.587 * g + 0.114 * g;
                  };
                  // The slopes come from three samples: the pixel itself and the two diagonal
                  // neighbours in the next image row. Equal heights give d1 = d2 = 0, and the
                  // normal stays (0, 0, -1).
                  const double h0 = h(u, v), h1 = h(u - 1, v + 1), h2 = h(u + 1, v + 1);
                  const double d1 = 0.8 * (2 * h0 - h1 - h2), d2 = 0.8 * (h2 - h1);
                  // The plane's normal faces the camera, (0, 0, -1): tangent (1, 0, 0), s (0, 1, 0).
                  const double k = 1 / std::sqrt(d1 * d1 + d2 * d2 + 4);
                  const double n[3] = {-d2 * k, -d1 * k, -2 * k};
                  // From the surface point to the light. With a white light, a white pigment,
                  // ambient 0 and diffuse 1, the cosine between this direction and the tilted
                  // normal is the whole channel value.
                  double l[3] = {0.5 - x, 0.5 - y, -3.0};
                  const double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
                  const double diffuse = std::fabs((l[0] * n[0] + l[1] * n[1] + l[2] * n[2]) / len);
                  c[0] = c[1] = c[2] = diffuse;
                },
                1, "bump_map");
}

TEST_F(ImageMapRender, MaterialMapChoosesTheTextureOfEachIndex) {
  const char* const finish = " finish { ambient 1 diffuse 0 } }";
  const std::string scene = std::string(CAMERA) + "plane { z, 0 texture { material_map { pgm \"m.pgm\"\n" +
                            "texture { pigment { rgb <1, 0, 0> }" + finish + "\n" +
                            "texture { pigment { rgb <0, 1, 0> }" + finish + "\n" +
                            "texture { pigment { rgb <0, 0, 1> }" + finish + " } } }\n";
  // Indices 0 to 3 over the width: index 3 stays the third texture.
  const std::vector<int> got = render_bytes(scene, {{"m.pgm", "P2\n4 1\n255\n0 1 2 3\n"}});
  expect_pixels(got,
                [](int px, int, double c[3]) {
                  // Each of the four image columns covers two picture columns, so pixels 0 and 1
                  // use index 0 and pixels 6 and 7 use index 3.
                  const int index = px / 2;
                  // An index equal to the number of textures picks the last one; a plain remainder
                  // would give 3 mod 3 = 0, the red texture.
                  const int texture = index == 3 ? 2 : index;
                  for (int k = 0; k < 3; k++) c[k] = k == texture ? 1.0 : 0.0;
                },
                0, "material_map");
}

TEST_F(ImageMapRender, MaterialMapReducesLargeIndicesByTheCount) {
  const char* const finish = " finish { ambient 1 diffuse 0 } }";
  const std::string scene = std::string(CAMERA) + "plane { z, 0 texture { material_map { pgm \"m.pgm\"\n" +
                            "texture { pigment { rgb <1, 0, 0> }" + finish + "\n" +
                            "texture { pigment { rgb <0, 1, 0> }" + finish + "\n" +
                            "texture { pigment { rgb <0, 0, 1> }" + finish + " } } }\n";
  // 4 mod 3 = 1, 5 mod 3 = 2, 6 mod 3 = 0, 7 mod 3 = 1.
  const std::vector<int> got = render_bytes(scene, {{"m.pgm", "P2\n4 1\n255\n4 5 6 7\n"}});
  expect_pixels(got,
                [](int px, int, double c[3]) {
                  // The indices start at 4, just above the special case of an index equal to the
                  // count. The 4 added here is that first index.
                  const int texture = (px / 2 + 4) % 3;
                  for (int k = 0; k < 3; k++) c[k] = k == texture ? 1.0 : 0.0;
                },
                0, "material_map");
}

TEST_F(ImageMapRender, ImagePatternPicksFromTheColourMap) {
  // The version line has to lead the scene, before the camera text, because the image pattern is
  // used under that edition.
  const std::string scene = std::string("#version unofficial Quorvan 0.7;\n") + CAMERA +
                            "plane { z, 0 pigment { image_pattern { pgm \"p.pgm\" use_index } "
                            "color_map { [0 rgb <0, 0, 1>] [1 rgb <1, 1, 0>] } } finish { ambient 1 diffuse 0 } }\n";
  const int values[2][2] = {{0, 64}, {128, 255}};
  std::string pgm = "P2\n2 2\n255\n";
  for (const auto& row : values)
    for (int g : row) pgm += std::to_string(g) + " ";
  const std::vector<int> got = render_bytes(scene, {{"p.pgm", pgm}});
  expect_pixels(got,
                [&](int px, int py, double c[3]) {
                  double u, v;
                  planar_pixel(point_x(px), point_y(py), 2, 2, &u, &v);
                  // The position is already inside the 2 x 2 image after planar_pixel, so it can
                  // index the array directly, row first. The grey value 64 gives 0.251 and lies a
                  // quarter of the way from blue to yellow: (0.251, 0.251, 0.749).
                  const double value = values[static_cast<int>(v)][static_cast<int>(u)] / 255.0;
                  c[0] = c[1] = value;
                  c[2] = 1 - value;
                },
                1, "image_pattern");
}

}  // namespace
