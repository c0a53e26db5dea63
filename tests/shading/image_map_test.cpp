// Image-map lookups on images built in memory: the mappings, nearest and interpolated
// pixels, the image_map colour, the material-map choice, the bump-map tilt and the image
// pattern, each against values worked out here from the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/memory.h"
#include "image/image_reader.h"
#include "pattern_support.h"
#include "shading/image_map.h"
#include "shading/normal.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

constexpr double PI = 3.141592653589793;

// A true-colour image whose pixel (x, y) has the channels f(x, y, k) (k = 3 transmit, only
// with_transmit).
Image* colour_image(int w, int h, const std::function<int(int, int, int)>& f, bool with_transmit = false) {
  // Image_Set_Size comes before the row allocation, which takes no size of its own and so has only
  // the image to go by.
  Image* image = Create_Image();
  Image_Set_Size(image, w, h);
  Image_Alloc_Colour_Rows(image, with_transmit, "test image");
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int k = 0; k < (with_transmit ? 4 : 3); k++) image->rows[4 * y + k][x] = static_cast<unsigned char>(f(x, y, k));
  return image;
}

// A palette image of the given indices (row by row) and a grey palette of entries colours.
Image* palette_image(int w, int h, const std::vector<int>& indices, int colours) {
  Image* image = Create_Image();
  Image_Set_Size(image, w, h);
  Image_Alloc_Palette(image, colours, "test palette");
  for (int i = 0; i < colours; i++) {
    // Entry i gets red 10 i mod 256, green 255 less that, and a transmit of i itself, so a test
    // can tell from the colour which entry was read. Entry 3 is (30, 225, 7) with transmit 3.
    // Every entry but the first therefore lets some light through.
    const uint16_t g = static_cast<uint16_t>(i * 10 % 256);
    image->palette[i] = ImageColour{g, static_cast<uint16_t>(255 - g), 7, 0, static_cast<uint16_t>(i)};
  }
  Image_Alloc_Index_Rows(image, "test image");
  // The indices are not checked against the number of colours, so a caller can plant one past the
  // palette on purpose. The vector needs w * h values.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) image->rows[y][x] = static_cast<unsigned char>(indices[static_cast<size_t>(y * w + x)]);
  return image;
}

// A pattern part holding the image (kind 3), with the frequency the caller gives.
TPATTERN holder(Image* image, float frequency = 1.0f) {
  // The pattern takes over the caller's reference to the image: the tests release it through
  // Destroy_TPat and do not call Destroy_Image as well.
  TPATTERN t = Pattern_Of(BITMAP_PATTERN);
  t.frequency = frequency;
  t.Vals.image = image;
  return t;
}

class ImageMap : public PatternTest {};

// With u = 0.25 * 100 + 0.001 = 25.001 the column runs along x; the row is counted from the top,
// so v = 100 - (75 + 0.001) = 24.999. In the second lookup x gives -25 + 0.001, which a full width
// brings to 75.001, and y = 1.25 leaves 25 after the modulo.
TEST_F(ImageMap, PlanarDefaultMapping) {
  Image* image = colour_image(100, 100, [](int, int, int) { return 0; });
  TPATTERN t = holder(image);
  double u, v;
  ASSERT_EQ(map_image_coordinates(Vec(0.25, 0.75, 0), &t, &u, &v), 0);
  EXPECT_NEAR(u, 25.001, 1e-9);
  EXPECT_NEAR(v, 24.999, 1e-9);
  // Below zero the coordinate comes round from the other side.
  ASSERT_EQ(map_image_coordinates(Vec(-0.25, 1.25, 0), &t, &u, &v), 0);
  EXPECT_NEAR(u, 75.001, 1e-9);
  EXPECT_NEAR(v, 74.999, 1e-9);
  Destroy_TPat(&t);
}

TEST_F(ImageMap, FrequencyAndPhaseRepeatAndShift) {
  Image* image = colour_image(10, 10, [](int, int, int) { return 0; });
  TPATTERN t = holder(image, 2.0f);
  t.phase = 0.25f;
  double u, v;
  ASSERT_EQ(map_image_coordinates(Vec(0.3, 0.2, 0), &t, &u, &v), 0);
  // Phase is scaled by the image size and frequency multiplies the position: 2.5 + 2 * 3 = 8.5 for
  // u, and 2.5 + 2 * 2 = 6.5 for v before the flip, which gives 3.499.
  EXPECT_NEAR(u, std::fmod(10 * 0.25 + 2 * 3.0, 10) + 0.001, 1e-9);
  EXPECT_NEAR(v, 10 - (std::fmod(10 * 0.25 + 2 * 2.0, 10) + 0.001), 1e-9);
  Destroy_TPat(&t);
}

// A return of 1 from the mapping means no pixel. The users answer it differently: the colour
// becomes white with full transmit and the call returns 0, the pattern value is 0, and the normal
// is left exactly as it was.
TEST_F(ImageMap, OnceImageOutsideGivesNoPixelToEveryUser) {
  Image* image = colour_image(2, 2, [](int, int, int) { return 200; });
  image->once = 1;
  Pigment* pigment = Create_Pigment();
  pigment->type = BITMAP_PATTERN;
  pigment->Vals.image = image;
  const Vector outside = Vec(1.5, 0.5, 0);
  double u, v;
  EXPECT_EQ(map_image_coordinates(outside, pigment, &u, &v), 1);
  Colour c = C(0, 0, 0);
  EXPECT_EQ(image_map_colour(outside, pigment, c), 0);
  EXPECT_COLOUR_NEAR(c, C(1, 1, 1, 0, 1), 0.0);
  pigment->type = IMAGE_PATTERN;
  EXPECT_EQ(image_pattern_value(outside, pigment), 0.0);
  pigment->type = BITMAP_PATTERN;
  Tnormal* tnormal = Create_Tnormal();
  tnormal->type = BITMAP_PATTERN;
  // The pigment already holds the first reference, so the normal needs one of its own; both are
  // destroyed below and each gives up one.
  tnormal->Vals.image = Share_Image(image);
  Vector n = Vec(0.6, 0.8, 0);
  bump_map_normal(outside, tnormal, n);
  EXPECT_VECTOR_NEAR(n, Vec(0.6, 0.8, 0), 0.0);
  // Inside, the pixel is found.
  c = C(0, 0, 0);
  EXPECT_EQ(image_map_colour(Vec(0.5, 0.5, 0), pigment, c), 1);
  EXPECT_NEAR(c[pRED], 200 / 255.0, 1e-6);
  Destroy_Tnormal(tnormal);
  Destroy_Pigment(pigment);
}

TEST_F(ImageMap, NearestLookupWrapsATiledImage) {
  Image* image = colour_image(10, 1, [](int x, int, int) { return 20 * x; });
  Colour c = C(0, 0, 0);
  // Starting from 7 shows that the lookup really writes -1, its answer for an image without a
  // palette.
  int index = 7;
  // Column -0.5 wraps by the width of 10 to 9.5, which is pixel 9 with level 180.
  image_pixel_nearest(image, -0.5, 0.2, c, &index);
  EXPECT_NEAR(c[pRED], 180 / 255.0, 1e-6);
  EXPECT_EQ(index, -1);
  // Filter and transmit of every pixel come on top.
  image->filter_all = 0.25;
  image->transmit_all = 0.5;
  c = C(0, 0, 0);
  image_pixel_nearest(image, 3.7, 0.0, c, &index);
  EXPECT_NEAR(c[pRED], 60 / 255.0, 1e-6);
  EXPECT_NEAR(c[pFILTER], 0.25, 1e-6);
  EXPECT_NEAR(c[pTRANSM], 0.5, 1e-6);
  Destroy_Image(image);
}

TEST_F(ImageMap, PaletteLookupAddsEveryChannelAndStaysInsideThePalette) {
  Image* image = palette_image(2, 1, {3, 9}, 5);  // 9 is past the five entries
  // The red already in c must survive: the lookup adds to the colour it is given, so callers that
  // want the pixel alone clear c first, as the later lookup here does.
  Colour c = C(0.5f, 0, 0);
  int index = -1;
  image_pixel_nearest(image, 0.5, 0.5, c, &index);
  EXPECT_EQ(index, 3);
  EXPECT_NEAR(c[pRED], 0.5 + 30 / 255.0, 1e-6);
  EXPECT_NEAR(c[pGREEN], 225 / 255.0, 1e-6);
  EXPECT_NEAR(c[pTRANSM], 3 / 255.0, 1e-6);
  c = C(0, 0, 0);
  // Only the upper bound is checked, so the test does not fix which entry stands in for index 9.
  image_pixel_nearest(image, 1.5, 0.5, c, &index);
  EXPECT_LT(index, 5);
  Destroy_Image(image);
}

// The corners are ordered (0, 0), (1, 0), (0, 1), (1, 1), with the horizontal fraction given
// first. At 0.25, 0.5 the bilinear result is 0.375 + 0.375 + 1.875 + 1.375 = 4.
TEST_F(ImageMap, InterpolationFormulas) {
  const double corners[4] = {1.0, 3.0, 5.0, 11.0};
  EXPECT_EQ(bilinear_interpolate(corners, 0, 0), 1.0);
  // At a corner the squared distance is 0 and its inverse has no finite value, so the exact corner
  // value is expected here.
  EXPECT_EQ(norm_distance_interpolate(corners, 0, 0), 1.0);
  EXPECT_NEAR(bilinear_interpolate(corners, 0.25, 0.5), 0.75 * 0.5 * 1 + 0.25 * 0.5 * 3 + 0.75 * 0.5 * 5 + 0.25 * 0.5 * 11,
              1e-12);
  // The weights are inverse squared distances to the four corners, 3.2 for the two on the left and
  // about 1.23 for the two on the right, which gives about 4.11 where the bilinear formula gives
  // 4.
  const double w[4] = {1 / (0.0625 + 0.25), 1 / (0.5625 + 0.25), 1 / (0.0625 + 0.25), 1 / (0.5625 + 0.25)};
  EXPECT_NEAR(norm_distance_interpolate(corners, 0.25, 0.5),
              (w[0] * 1 + w[1] * 3 + w[2] * 5 + w[3] * 11) / (w[0] + w[1] + w[2] + w[3]), 1e-12);
}

TEST_F(ImageMap, InterpolatedLookupReadsTheRowAboveAndThisOne) {
  // Red of pixel (x, y) is 30 x + 60 y.
  Image* image = colour_image(3, 3, [](int x, int y, int k) { return k == 0 ? 30 * x + 60 * y : 0; });
  image->interpolate = 2;
  Colour c = C(0, 0, 0);
  int index = 0;
  image_pixel(image, 1.25, 2.5, c, &index);
  // Corners (1, 1), (2, 1), (1, 2), (2, 2) at fu 0.25, fv 0.5.
  const double a = 30 + 60, b = 60 + 60, cc = 30 + 120, d = 60 + 120;
  // The four corners are 90, 120, 150 and 180, so the weighted level is 127.5 and the red comes
  // out as 0.5.
  const double want = 0.75 * 0.5 * a + 0.25 * 0.5 * b + 0.75 * 0.5 * cc + 0.25 * 0.5 * d;
  EXPECT_NEAR(c[pRED], want / 255.0, 1e-5);
  // At fu = fv = 0 the value is that of corner A, the pixel of the row above.
  image->interpolate = 4;
  c = C(0, 0, 0);
  // Row coordinate 2.0 reads row 1: level 90 is expected, where row 2 would give 150.
  image_pixel(image, 1.0, 2.0, c, &index);
  EXPECT_NEAR(c[pRED], (30 + 60) / 255.0, 1e-6);
  Destroy_Image(image);

  // Eight entries make the blended index 3 a valid one, although no pixel of this image holds it.
  Image* indexed = palette_image(2, 2, {0, 2, 4, 6}, 8);
  indexed->interpolate = 2;
  c = C(0, 0, 0);
  image_pixel(indexed, 0.5, 1.5, c, &index);
  // 0.25 of each of 0, 2, 4, 6 is 3; plus 0.5, truncated.
  EXPECT_EQ(index, 3);
  Destroy_Image(indexed);
}

TEST_F(ImageMap, SphericalCylindricalAndTorusMappings) {
  Image* image = colour_image(40, 20, [](int, int, int) { return 0; });
  TPATTERN t = holder(image);
  // acos covers only 0 to PI, so a negative a is mirrored into the other half turn: a = -1, b = 0
  // gives 3 PI / 2 instead of PI / 2. The two arguments must not both be 0, or r would divide by
  // zero.
  auto angle = [](double a, double b) {
    const double r = std::sqrt(a * a + b * b);
    const double theta = std::acos(b / r);
    return a < 0 ? 2 * PI - theta : theta;
  };
  double u, v;

  image->map_type = SPHERICAL_MAP;
  const Vector p = Vec(0.3, 0.5, -0.8);
  const double l = std::sqrt(0.09 + 0.25 + 0.64);
  ASSERT_EQ(map_image_coordinates(p, &t, &u, &v), 0);
  // The angle is taken from x and z of the unit vector, and the row from its latitude, where asin
  // / PI + 0.5 runs from 0 at the bottom pole to 1 at the top. Here u is about 17.72 and v about
  // 6.63.
  EXPECT_NEAR(u, std::fmod(angle(0.3 / l, -0.8 / l) / (2 * PI), 1.0) * 40 + 0.001, 1e-9);
  EXPECT_NEAR(v, 20 - (20 * (std::asin(0.5 / l) / PI + 0.5) + 0.001), 1e-9);
  // The origin has no direction to map, so it yields no pixel even though the image is not marked
  // once.
  EXPECT_EQ(map_image_coordinates(Vec(0, 0, 0), &t, &u, &v), 1);

  image->map_type = CYLINDRICAL_MAP;
  ASSERT_EQ(map_image_coordinates(Vec(-0.4, 0.3, 0.6), &t, &u, &v), 0);
  const double lc = std::sqrt(0.16 + 0.09 + 0.36);
  // The angle's arguments are swapped against the spherical case, z first and then x. The height
  // is used unscaled by the length: 0.3 * 20 = 6, so v is 13.999.
  EXPECT_NEAR(u, std::fmod(angle(0.6 / lc, -0.4 / lc) / (2 * PI), 1.0) * 40 + 0.001, 1e-9);
  EXPECT_NEAR(v, 20 - (std::fmod(0.3 * 20, 20) + 0.001), 1e-9);
  image->once = 1;
  EXPECT_EQ(map_image_coordinates(Vec(0.5, 1.5, 0.5), &t, &u, &v), 1);
  // The torus lookups below need the flag cleared again, as the same image serves all three
  // mappings.
  image->once = 0;

  image->map_type = TORUS_MAP;
  // For a torus, gradient[X] holds the radius of the ring's centre line, subtracted from the
  // distance to the y axis below.
  image->gradient[X] = 2.0;
  ASSERT_EQ(map_image_coordinates(Vec(1.0, 0.4, 2.0), &t, &u, &v), 0);
  const double r = std::sqrt(1.0 + 4.0);
  const double tu = -std::fmod(-angle(2.0, 1.0) / (2 * PI), 1.0) * 40;
  const double c = r - 2.0, tt = std::sqrt(0.16 + c * c);
  // The angle around the tube is measured from its inner side, and since y is positive here the
  // far half turn is taken, 2 PI - phi. That puts tv near 13.30 and v near 6.70; tu is about 7.05,
  // so the wrap below is not needed for this point.
  const double phi = std::acos(-c / tt);
  const double tv = 20 * (2 * PI - phi) / (2 * PI);
  double want_u = tu + 0.001;
  if (want_u < 0) want_u += 40;
  EXPECT_NEAR(u, want_u, 1e-9);
  EXPECT_NEAR(v, 20 - (tv + 0.001), 1e-9);
  Destroy_TPat(&t);
}

TEST_F(ImageMap, MaterialMapChoosesByIndex) {
  Texture* map = Create_Texture();
  map->type = BITMAP_PATTERN;
  // The columns are out of order on purpose, so a choice by column instead of by index would fail.
  // The palette has eight entries, which keeps all five indices valid.
  map->Vals.image = palette_image(5, 1, {0, 2, 3, 4, 1}, 8);
  Texture* list[3];
  for (int i = 0; i < 3; i++) {
    // The first layer hangs on materials and the others are chained through next_material;
    // material_count is set by hand and has to agree with the chain.
    list[i] = Create_Texture();
    if (i == 0) map->materials = list[i];
    else list[i - 1]->next_material = list[i];
  }
  map->material_count = 3;
  auto at_column = [&](int x) { return material_map_texture(Vec((x + 0.5) / 5.0, 0.5, 0), map); };
  EXPECT_EQ(at_column(0), list[0]);
  EXPECT_EQ(at_column(1), list[2]);  // index 2: the third
  EXPECT_EQ(at_column(2), list[2]);  // index 3 is not reduced: the third, the last
  EXPECT_EQ(at_column(3), list[1]);  // index 4: 4 mod 3, the second
  EXPECT_EQ(at_column(4), list[1]);
  map->Vals.image->once = 1;
  // Where a once image has no pixel, the first material is used.
  EXPECT_EQ(material_map_texture(Vec(1.5, 0.5, 0), map), list[0]);
  Destroy_Textures(map);
}

TEST_F(ImageMap, MaterialMapOfATrueColourImageUsesTheRedLevel) {
  Texture* map = Create_Texture();
  map->type = BITMAP_PATTERN;
  // The raw red levels 0, 1 and 2 act as indices, with green and blue at 0 so that they cannot
  // influence the choice.
  map->Vals.image = colour_image(3, 1, [](int x, int, int k) { return k == 0 ? x : 0; });
  Texture* list[3];
  for (int i = 0; i < 3; i++) {
    list[i] = Create_Texture();
    if (i == 0) map->materials = list[i];
    else list[i - 1]->next_material = list[i];
  }
  map->material_count = 3;
  for (int x = 0; x < 3; x++) EXPECT_EQ(material_map_texture(Vec((x + 0.5) / 3.0, 0.5, 0), map), list[x]) << x;
  Destroy_Textures(map);
}

TEST_F(ImageMap, ImagePatternValues) {
  Image* white = colour_image(1, 1, [](int, int, int) { return 255; });
  TPATTERN t = holder(white);
  t.type = IMAGE_PATTERN;
  white->use = USE_COLOUR;
  // White gives 0.93 and not 1, because the grey weights 0.229, 0.587 and 0.114 add up to 0.93.
  EXPECT_NEAR(image_pattern_value(Vec(0.5, 0.5, 0), &t), 0.93, 1e-6);
  Destroy_TPat(&t);

  // The colours are at 255 and the transmit at 51, so the expected 51 / 255 = 0.2 can only come
  // from the fourth channel.
  Image* alpha = colour_image(1, 1, [](int, int, int k) { return k == 3 ? 51 : 255; }, true);
  t = holder(alpha);
  t.type = IMAGE_PATTERN;
  alpha->use = USE_ALPHA;
  EXPECT_NEAR(image_pattern_value(Vec(0.5, 0.5, 0), &t), 0.2, 1e-6);
  Destroy_TPat(&t);

  Image* no_alpha = colour_image(1, 1, [](int, int, int k) { return k == 0 ? 102 : 0; });
  t = holder(no_alpha);
  t.type = IMAGE_PATTERN;
  no_alpha->use = USE_ALPHA;
  // Without a transmit channel the red level takes its place: 102 / 255 = 0.4, where the grey
  // value would be about 0.09.
  EXPECT_NEAR(image_pattern_value(Vec(0.5, 0.5, 0), &t), 0.4, 1e-6);
  Destroy_TPat(&t);

  Image* indexed = palette_image(1, 1, {51}, 60);
  t = holder(indexed);
  t.type = IMAGE_PATTERN;
  indexed->use = USE_INDEX;
  // The index is divided by 255, not by the 60 colours of the palette.
  EXPECT_NEAR(image_pattern_value(Vec(0.5, 0.5, 0), &t), 0.2, 1e-6);
  indexed->use = USE_ALPHA;  // a palette's transmit: the entry's, 51 / 255
  EXPECT_NEAR(image_pattern_value(Vec(0.5, 0.5, 0), &t), 0.2, 1e-6);
  // Through the pattern evaluation: frequency 0 leaves the value as it is.
  t.frequency = 0.0f;
  EXPECT_NEAR(Evaluate_TPat(&t, Vec(0.5, 0.5, 0), nullptr), 0.2, 1e-6);
  Destroy_TPat(&t);
}

// Equal heights make both differences 0, so the unit normal has to come back unchanged whatever
// the amount.
TEST_F(ImageMap, BumpMapOfAConstantImageLeavesTheNormal) {
  Tnormal* t = Create_Tnormal();
  t->type = BITMAP_PATTERN;
  t->frequency = 0.0f;
  t->Vals.image = colour_image(4, 4, [](int, int, int) { return 90; });
  Vector n = Vec(0, 0, -1);
  bump_map_normal(Vec(0.3, 0.6, 0), t, n);
  EXPECT_VECTOR_NEAR(n, Vec(0, 0, -1), 1e-12);
  Destroy_Tnormal(t);
}

TEST_F(ImageMap, BumpMapTiltFollowsTheHeights) {
  // Brightness grows to the right: heights 0.93 x level / 255 from the grey rows.
  const int levels[4] = {0, 60, 150, 255};
  Tnormal* t = Create_Tnormal();
  t->type = BITMAP_PATTERN;
  t->frequency = 0.0f;
  t->amount = 0.8f;
  // Each row is the one before it shifted by a column and wrapped, so heights differ both across
  // and down. Of the three pixels sampled, (1, 1) and (0, 2) have level 150 while (2, 2) wraps
  // round to 0.
  t->Vals.image = colour_image(4, 4, [&](int x, int y, int) { return levels[(x + y) % 4]; });
  t->Vals.image->use = USE_COLOUR;
  const Vector p = Vec(0.3, 0.6, 0);
  // u = 1.201, v = 4 - 2.401 = 1.599: h0 at (1, 1), h1 at (0, 2), h2 at (2, 2).
  auto h = [&](int x, int y) {
    const float c = static_cast<float>(levels[(x + y) % 4] / 255.0);
    return 0.229 * c + 0.587 * c + 0.114 * c;
  };
  const double h0 = h(1, 1), h1 = h(0, 2), h2 = h(2, 2);
  // With h0 = h1 of about 0.547 and h2 = 0, d1 is about 0.438 and d2 about -0.438. The tilted
  // normal is then about (0.209, -0.209, -0.955).
  const double d1 = 0.8 * (2 * h0 - h1 - h2), d2 = 0.8 * (h2 - h1);
  // N = (0, 0, -1): t = (1, 0, 0), s = t x N = (0, 1, 0).
  const double k = 1.0 / std::sqrt(d1 * d1 + d2 * d2 + 4);
  Vector n = Vec(0, 0, -1);
  bump_map_normal(p, t, n);
  EXPECT_VECTOR_NEAR(n, Vec(-d2 * k, -d1 * k, -2 * k), 1e-6);
  EXPECT_NEAR(VLength(n), 1.0, 1e-9);
  // A normal along y takes the other tangent.
  n = Vec(0, 1, 0);
  bump_map_normal(p, t, n);
  // t = (1, 0, 0), s = t x (0, 1, 0) = (0, 0, 1).
  EXPECT_VECTOR_NEAR(n, Vec(-d2 * k, 2 * k, -d1 * k), 1e-6);
  Destroy_Tnormal(t);
}

TEST_F(ImageMap, CopiesShareTheImageAndTheLastReleaseFreesIt) {
  Pigment* p = Create_Pigment();
  p->type = BITMAP_PATTERN;
  p->Vals.image = colour_image(1, 1, [](int, int, int) { return 1; });
  Pigment* copy = Copy_Pigment(p);
  // Copying a pigment adds a user to the same image instead of duplicating its pixels, so a change
  // to the image through one pigment shows in the other.
  EXPECT_EQ(copy->Vals.image, p->Vals.image);
  EXPECT_EQ(p->Vals.image->users, 2);
  Destroy_Pigment(p);
  // The image must outlive the pigment that first held it, or this read would touch freed memory.
  EXPECT_EQ(copy->Vals.image->users, 1);
  Destroy_Pigment(copy);
}

}  // namespace

namespace {

// A plain layer whose pigment is an image map of the image.
Texture* image_map_layer(Image* image) {
  // The image passes to the pigment, and the tests free everything together with Destroy_Textures.
  Texture* t = Create_Texture();
  t->pigment = Create_Pigment();
  t->pigment->type = BITMAP_PATTERN;
  t->pigment->Vals.image = image;
  Post_Textures(t);
  return t;
}

TEST_F(ImageMap, OpacityOfImageMapLayers) {
  struct Case {
    const char* name;
    // A function, not a finished image, so that an image is created only when its case runs and is
    // freed with its layer.
    std::function<Image*()> make;
    int opaque;
  };
  // Opaque is expected only if nothing can let light through: one pixel with transmit 9 is enough
  // to lose it, while a transmit channel that is 0 throughout does not.
  const Case cases[] = {
      {"opaque_colours", [] { return colour_image(2, 2, [](int, int, int) { return 100; }); }, 1},
      {"alpha_somewhere",
       [] { return colour_image(2, 2, [](int x, int y, int k) { return k == 3 ? (x == 1 && y == 1 ? 9 : 0) : 50; }, true); },
       0},
      {"alpha_rows_all_opaque", [] { return colour_image(2, 2, [](int, int, int k) { return k == 3 ? 0 : 50; }, true); }, 1},
      {"once",
       [] {
         Image* i = colour_image(1, 1, [](int, int, int) { return 100; });
         // The pixel itself is opaque, but the area around a once image is clear.
         i->once = 1;
         return i;
       },
       0},
      {"transmit_all",
       [] {
         Image* i = colour_image(1, 1, [](int, int, int) { return 100; });
         i->transmit_all = 0.5;
         return i;
       },
       0},
      {"opaque_palette",
       [] {
         Image* i = palette_image(1, 1, {0}, 2);
         // palette_image gives entry 1 a transmit of 1, which would spoil the opaque case, so both
         // entries are cleared.
         i->palette[0].Transmit = i->palette[1].Transmit = 0;
         return i;
       },
       1},
      {"filtering_entry",
       [] {
         Image* i = palette_image(1, 1, {0}, 2);
         i->palette[0].Transmit = i->palette[1].Transmit = 0;
         // The only pixel uses entry 0, yet a filter in the unused entry 1 counts: the whole
         // palette decides, not just the entries in use.
         i->palette[1].Filter = 40;
         return i;
       },
       0},
  };
  for (const Case& c : cases) {
    Texture* t = image_map_layer(c.make());
    EXPECT_EQ(Test_Opacity(t), c.opaque) << c.name;
    Destroy_Textures(t);
  }
}

TEST_F(ImageMap, OpacityOfMaterialMaps) {
  Texture* map = Create_Texture();
  map->type = BITMAP_PATTERN;
  map->Vals.image = palette_image(1, 1, {0}, 1);
  map->materials = image_map_layer(colour_image(1, 1, [](int, int, int) { return 100; }));
  map->material_count = 1;
  EXPECT_EQ(Test_Opacity(map), 1);
  // The material stays opaque and only the index image changes, so the answer depends on both and
  // is worked out afresh on each call.
  map->Vals.image->once = 1;
  EXPECT_EQ(Test_Opacity(map), 0);
  Destroy_Textures(map);
}

}  // namespace
