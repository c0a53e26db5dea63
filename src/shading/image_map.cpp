/*
 * Turns a warped point into a pixel position and reads the picture there as a colour, a material
 * choice, a tilted normal or a plain number. The users at the end first call
 * map_image_coordinates, which runs the mapping the image asks for and brings the result into the
 * picture, then image_pixel, which reads one pixel or blends four. The single mappings return 1
 * when they find a pixel, but map_image_coordinates returns 0 for that, so their results are
 * tested in opposite senses. Pixel reads add to the colour they are given, so it must hold its
 * starting value beforehand.
 */
#include "shading/image_map.h"

#include <cmath>

#include "core/messages.h"
#include "core/portable_math.h"
#include "image/image_reader.h"
#include "shading/normal.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
// Image-map and bump-map heights weigh the channels so.
constexpr double GREY_RED = 0.229;
constexpr double GREY_GREEN = 0.587;
constexpr double GREY_BLUE = 0.114;

// The angle of the pair (a, b) of length r > 0, 0..2 pi.
double pair_angle(double a, double b, double r) {
  // With a at 0 the angle is exactly 0 or half a turn. Otherwise acos covers just half a turn, and
  // the sign of a picks the half: (1, 0) gives pi/2 and (-1, 0) gives 3 pi/2.
  if (a == 0.0) return b > 0.0 ? 0.0 : PI;
  double c = b / r;
  // Rounding may take the ratio a hair beyond 1.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double theta = kmath::acos(c);
  return a < 0.0 ? TWO_PI - theta : theta;
}

// The fraction of a turn, repeated by the frequency and shifted by the phase, in 0..1.
double turn_fraction(double h, const TPATTERN* pattern) {
  if (pattern->frequency != 0.0f) h *= pattern->frequency;
  // fmod keeps the sign of its argument, so a negative sum gives a fraction between -1 and 0.
  // map_image_coordinates brings the resulting coordinate back with wrap_once.
  return std::fmod(pattern->phase + h, 1.0);
}

// A coordinate brought into [0, size) by adding or subtracting the size once.
double wrap_once(double c, double size) {
  if (c < 0.0) return c + size;
  if (c >= size) return c - size;
  return c;
}

int clamp_index(double c, int size) {
  // The negated test also sends NaN to 0. Both bounds are tested before the cast because
  // converting an out-of-range double to int is undefined.
  if (!(c >= 0.0)) return 0;
  if (c >= size) return size - 1;
  return static_cast<int>(c);
}

double grey_of(const Colour& c) { return GREY_RED * c[pRED] + GREY_GREEN * c[pGREEN] + GREY_BLUE * c[pBLUE]; }

const Image* image_of(const TPATTERN* pattern) { return pattern->Vals.image; }

}  // namespace

int planar_image_map(const Vector& point, const Image* image, double* u, double* v, const TPATTERN* pattern) {
  const double width = image->width, height = image->height;
  for (int axis = X; axis <= Z; axis++) {
    const double g = image->gradient[axis];
    if (g == 0.0) continue;
    const double p = point[axis];
    if (image->once && (p < 0.0 || p > 1.0)) return 0;
    if (g > 0.0) *u = std::fmod(p * width, width);
    else *v = std::fmod(p * height, height);
  }
  // Phase counts in whole pictures here, so 0.5 shifts by half the width and half the height. A
  // frequency of 0 skips the phase as well, unlike in turn_fraction.
  if (pattern->frequency != 0.0f) {
    const double f = pattern->frequency, phase = pattern->phase;
    *u = std::fmod(width * phase + f * *u, width);
    *v = std::fmod(height * phase + f * *v, height);
  }
  return 1;
}

// Longitude, counted from +Z, gives u and latitude gives v, so the equator lands at half the
// height. Frequency and phase act on u alone. The centre has no direction and maps to no pixel; on
// the Y axis the longitude is undefined and u is set to 0.
int spherical_image_map(const Vector& point, const Image* image, double* u, double* v, const TPATTERN* pattern) {
  const double l = VLength(point);
  if (l == 0.0) return 0;
  const double latitude = kmath::asin(std::fmax(-1.0, std::fmin(1.0, point[Y] / l)));
  const double a = point[X] / l, b = point[Z] / l;
  const double r = std::sqrt(a * a + b * b);
  *u = r > 0.0 ? turn_fraction(pair_angle(a, b, r) / TWO_PI, pattern) * image->width : 0.0;
  *v = image->height * (latitude / PI + 0.5);
  return 1;
}

// Height along Y gives v, repeating every unit, and the angle around Y, counted from +X, gives u.
// Points on the axis have no angle and map to no pixel.
int cylindrical_image_map(const Vector& point, const Image* image, double* u, double* v, const TPATTERN* pattern) {
  const double y = point[Y];
  if (image->once && (y < 0.0 || y > 1.0)) return 0;
  *v = std::fmod(y * image->height, image->height);
  const double l = VLength(point);
  if (l == 0.0) return 0;
  const double a = point[Z] / l, b = point[X] / l;
  const double r = std::sqrt(a * a + b * b);
  if (r == 0.0) return 0;
  *u = turn_fraction(pair_angle(a, b, r) / TWO_PI, pattern) * image->width;
  return 1;
}

int torus_image_map(const Vector& point, const Image* image, double* u, double* v, const TPATTERN* pattern) {
  // For this mapping the X component of the gradient holds the major radius instead of an axis
  // choice.
  const double major = image->gradient[X];
  const double a = point[Z], b = point[X];
  const double r = std::sqrt(a * a + b * b);
  if (r == 0.0) return 0;
  *u = -turn_fraction(-pair_angle(a, b, r) / TWO_PI, pattern) * image->width;
  const double y = point[Y];
  // c and y place the point relative to the circle at the centre of the tube, and the angle around
  // that circle gives v. With major 1, a point at r 1.25 and y 0 has ratio -1 and phi pi, so the
  // outer rim lands at half the height; the inner rim is where v starts. On the circle itself the
  // angle is undefined.
  const double c = r - major;
  const double t = std::sqrt(y * y + c * c);
  if (t == 0.0) return 0;
  double ratio = -c / t;
  if (ratio > 1.0) ratio = 1.0;
  if (ratio < -1.0) ratio = -1.0;
  const double phi = kmath::acos(ratio);
  *v = image->height * (y > 0.0 ? TWO_PI - phi : phi) / TWO_PI;
  return 1;
}

// Dispatches to the mapping and makes its result a valid pixel position. Both coordinates start at
// 0 because the planar mapping may set only one of them.
int map_image_coordinates(const Vector& point, const TPATTERN* pattern, double* u, double* v) {
  const Image* image = image_of(pattern);
  *u = *v = 0.0;
  int found;
  switch (image->map_type) {
    case SPHERICAL_MAP: found = spherical_image_map(point, image, u, v, pattern); break;
    case CYLINDRICAL_MAP: found = cylindrical_image_map(point, image, u, v, pattern); break;
    case TORUS_MAP: found = torus_image_map(point, image, u, v, pattern); break;
    default: found = planar_image_map(point, image, u, v, pattern); break;
  }
  // A thousandth of a pixel is added so that a value a rounding error short of a whole pixel, such
  // as 4.9999, counts as pixel 5. The mappings measure v upwards, so it is then flipped: at height
  // 100, v 0 becomes 99.999, in the bottom row. One wrap is enough because the mappings stay
  // within one picture size of 0.
  if (!found) return 1;
  *u += 0.001;
  *v += 0.001;
  *v = image->iheight - *v;
  *u = wrap_once(*u, image->iwidth);
  *v = wrap_once(*v, image->iheight);
  // Written as a negation so that NaN, which wrap_once passes through, also stops here.
  if (!(*u >= 0.0 && *u < image->iwidth && *v >= 0.0 && *v < image->iheight))
    Fatal_Error("Picture index out of range.");
  return 0;
}

void image_pixel_nearest(const Image* image, double u, double v, Colour& colour, int* index) {
  const int width = image->iwidth, height = image->iheight;
  // Interpolation can ask for a neighbour just outside the picture. At width 100, column 100 is
  // held at 99 for a `once` image, but becomes 0 for a repeating one so that the tiles blend
  // across the seam.
  if (image->once) {
    if (u < 0.0) u = 0.0;
    else if (u >= width) u -= 1.0;
    if (v < 0.0) v = 0.0;
    else if (v >= height) v -= 1.0;
  } else {
    u = wrap_once(u, width);
    v = wrap_once(v, height);
  }
  // The mapping keeps points within the picture; this keeps every read there too.
  const int x = clamp_index(u, width);
  const int y = clamp_index(v, height);

  if (image->palette != nullptr) {
    int i = image->rows[y][x];
    // A damaged file may hold indices past its palette.
    if (i >= image->colours) i = image->colours > 0 ? image->colours - 1 : 0;
    *index = i;
    if (image->colours <= 0) return;
    const ImageColour& p = image->palette[i];
    colour[pRED] += static_cast<float>(p.Red / 255.0);
    colour[pGREEN] += static_cast<float>(p.Green / 255.0);
    colour[pBLUE] += static_cast<float>(p.Blue / 255.0);
    colour[pFILTER] += static_cast<float>(p.Filter / 255.0);
    colour[pTRANSM] += static_cast<float>(p.Transmit / 255.0);
    return;
  }
  // A true-colour picture keeps four row pointers per line: red, green, blue and an alpha plane
  // that may be null. The overall filter and transmit are added here only, not for palette pixels.
  unsigned char* const* row = image->rows + 4 * y;
  colour[pRED] += static_cast<float>(row[0][x] / 255.0);
  colour[pGREEN] += static_cast<float>(row[1][x] / 255.0);
  colour[pBLUE] += static_cast<float>(row[2][x] / 255.0);
  if (row[3] != nullptr) colour[pTRANSM] += static_cast<float>(row[3][x] / 255.0);
  colour[pFILTER] += static_cast<float>(image->filter_all);
  colour[pTRANSM] += static_cast<float>(image->transmit_all);
  *index = -1;
}

// The weights sum to 1. At (0.25, 0.5) they are 0.375, 0.125, 0.375 and 0.125.
double bilinear_interpolate(const double corners[4], double u, double v) {
  return (1.0 - u) * (1.0 - v) * corners[0] + u * (1.0 - v) * corners[1] + (1.0 - u) * v * corners[2] +
         u * v * corners[3];
}

double norm_distance_interpolate(const double corners[4], double u, double v) {
  // Each corner weighs one over its squared distance, so a point on the first corner would divide
  // by zero. The other corners are out of reach as long as u and v stay below 1.
  if (u == 0.0 && v == 0.0) return corners[0];
  static constexpr double cu[4] = {0.0, 1.0, 0.0, 1.0};
  static constexpr double cv[4] = {0.0, 0.0, 1.0, 1.0};
  double sum = 0.0, total = 0.0;
  for (int i = 0; i < 4; i++) {
    const double du = u - cu[i], dv = v - cv[i];
    const double w = 1.0 / (du * du + dv * dv);
    sum += w * corners[i];
    total += w;
  }
  return sum / total;
}

void image_pixel_interpolated(const Image* image, double u, double v, Colour& colour, int* index) {
  // The four pixels are this column and the next, in the row above and this row. For u 10.25 and v
  // 20.5 they are columns 10 and 11 of rows 19 and 20, blended at (0.25, 0.5).
  const double iu = std::trunc(u), iv = std::trunc(v);
  const double fu = u - iu, fv = v - iv;
  static constexpr int du[4] = {0, 1, 0, 1};
  static constexpr int dv[4] = {-1, -1, 0, 0};
  double channels[6][4];
  for (int i = 0; i < 4; i++) {
    Colour c;
    Make_ColourA(c, 0, 0, 0, 0, 0);
    int corner_index = 0;
    image_pixel_nearest(image, iu + du[i], iv + dv[i], c, &corner_index);
    for (int k = 0; k < 5; k++) channels[k][i] = c[k];
    // The palette index is blended like a sixth channel and rounded at the end. True-colour
    // corners each give -1, which ends as -0.5 and is cut to 0, so here the index does not tell
    // the two kinds of picture apart.
    channels[5][i] = corner_index;
  }
  auto interpolate = [&](const double corners[4]) {
    return image->interpolate == 4 ? norm_distance_interpolate(corners, fu, fv) : bilinear_interpolate(corners, fu, fv);
  };
  for (int k = 0; k < 5; k++) colour[k] += static_cast<float>(interpolate(channels[k]));
  *index = static_cast<int>(interpolate(channels[5]) + 0.5);
}

void image_pixel(const Image* image, double u, double v, Colour& colour, int* index) {
  // Interpolation values other than bilinear and normalised distance read the nearest pixel.
  if (image->interpolate == 2 || image->interpolate == 4) image_pixel_interpolated(image, u, v, colour, index);
  else image_pixel_nearest(image, u, v, colour, index);
}

int image_map_colour(const Vector& point, const Pigment* pigment, Colour& colour) {
  double u, v;
  if (map_image_coordinates(point, pigment, &u, &v)) {
    Make_ColourA(colour, 1, 1, 1, 0, 1);
    return 0;
  }
  int index;
  image_pixel(image_of(pigment), u, v, colour, &index);
  return 1;
}

Texture* material_map_texture(const Vector& point, const Texture* texture) {
  long n = 0;
  double u, v;
  if (!map_image_coordinates(point, texture, &u, &v)) {
    const Image* image = image_of(texture);
    Colour c;
    Make_ColourA(c, 0, 0, 0, 0, 0);
    int index = 0;
    image_pixel(image, u, v, c, &index);
    // The red level is the byte it was read from: byte / 255 in single precision may fall
    // a hair below it, so it is taken to the nearest level.
    n = image->palette != nullptr ? index : static_cast<long>(std::floor(c[pRED] * 255.0 + 0.5));
  }
  const long count = texture->material_count;
  // With 4 materials a level of 6 becomes 2 and picks the third texture. The walk stops at the
  // last texture if the list ends first, an empty list gives null, and a point without a pixel
  // takes the first.
  if (count > 0 && n > count) n %= count;
  Texture* t = texture->materials;
  for (long i = 0; i < n && t != nullptr && t->next_material != nullptr; i++) t = t->next_material;
  return t;
}

void bump_map_normal(const Vector& point, const Tnormal* tnormal, Vector& normal) {
  double u, v;
  // Outside the picture the normal stays as it was.
  if (map_image_coordinates(point, tnormal, &u, &v)) return;
  const Image* image = image_of(tnormal);
  const double width = image->iwidth, height = image->iheight;
  auto height_at = [&](double x, double y) {
    Colour c;
    Make_ColourA(c, 0, 0, 0, 0, 0);
    int index = 0;
    image_pixel(image, wrap_once(x, width), wrap_once(y, height), c, &index);
    if (image->palette != nullptr && image->use == USE_INDEX) return static_cast<double>(index);
    return grey_of(c);
  };
  // Compares the height at the point with those one row down, to the left and to the right: d1 is
  // the slope along v and d2 the slope along u, both scaled by the amount.
  const double h0 = height_at(u, v);
  const double h1 = height_at(u - 1.0, v + 1.0);
  const double h2 = height_at(u + 1.0, v + 1.0);
  const double a = tnormal->amount;
  const double d1 = a * (2.0 * h0 - h1 - h2);
  const double d2 = a * (h2 - h1);

  Vector t;
  // t is horizontal and perpendicular to the normal. It vanishes when the normal points along Y,
  // so the normal is then snapped to exactly +Y or -Y and X serves as the tangent.
  Make_Vector(t, -normal[Z], 0.0, normal[X]);
  if (VLength(t) < 1e-10) {
    Make_Vector(normal, 0.0, std::fabs(normal[Y] - 1.0) < 0.001 ? 1.0 : -1.0, 0.0);
    Make_Vector(t, 1.0, 0.0, 0.0);
  }
  VNormalize(t, t);
  Vector s;
  VCross(s, t, normal);
  VNormalize(s, s);
  // For a unit normal, s, t and the normal are perpendicular unit vectors, so k brings the sum
  // back to unit length. Equal heights give d1 and d2 of 0 and k of 0.5, which leaves the normal
  // unchanged.
  const double k = 1.0 / std::sqrt(d1 * d1 + d2 * d2 + 4.0);
  for (int i = X; i <= Z; i++) normal[i] = (2.0 * normal[i] - d1 * s[i] - d2 * t[i]) * k;
}

double image_pattern_value(const Vector& point, const TPATTERN* pattern) {
  double u, v;
  if (map_image_coordinates(point, pattern, &u, &v)) return 0.0;
  const Image* image = image_of(pattern);
  Colour c;
  Make_ColourA(c, 0, 0, 0, 0, 0);
  int index = 0;
  image_pixel(image, u, v, c, &index);
  double value;
  if (image->palette != nullptr && image->use == USE_INDEX) {
    value = index / 255.0;
  } else if (image->use == USE_ALPHA) {
    // Without an alpha plane, judged by the first row, the red channel stands in for alpha.
    const bool has_alpha = image->palette != nullptr || (image->iheight > 0 && image->rows[3] != nullptr);
    value = has_alpha ? c[pTRANSM] : c[pRED];
  } else {
    value = grey_of(c);
  }
  // The overall transmit added to a pixel can push the alpha past 1, so the value is clamped.
  if (value < 0.0) return 0.0;
  return value > 1.0 ? 1.0 : value;
}
