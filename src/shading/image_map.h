#pragma once
// Image maps: a decoded image laid onto space by a mapping (planar, spherical, cylindrical,
// torus) and read back, with or without interpolation, as the colour of an image_map
// pigment, the choice of a material_map texture, the tilt of a bump_map normal and the
// value of the image pattern.  Every user's pattern part holds the image in its kind data;
// the point each gets is already warped.
#include "core/colour.h"
#include "core/vector.h"

struct Image;
struct TPATTERN;
struct Pigment;
struct Texture;
struct Tnormal;

// (u, v) in pixel units, u rightwards from the left edge and v downwards from the top row.
// 0 when the point maps to a pixel, 1 when it maps to none (outside a `once` image).
int map_image_coordinates(const Vector& point, const TPATTERN* pattern, double* u, double* v);
int planar_image_map(const Vector& point, const Image* image, double* u, double* v, const TPATTERN* pattern);
int spherical_image_map(const Vector& point, const Image* image, double* u, double* v, const TPATTERN* pattern);
int cylindrical_image_map(const Vector& point, const Image* image, double* u, double* v, const TPATTERN* pattern);
int torus_image_map(const Vector& point, const Image* image, double* u, double* v, const TPATTERN* pattern);

// Adds the pixel's colour to the colour and gives its palette index (-1 for a true-colour
// pixel read without interpolation).
void image_pixel(const Image* image, double u, double v, Colour& colour, int* index);
void image_pixel_nearest(const Image* image, double u, double v, Colour& colour, int* index);
void image_pixel_interpolated(const Image* image, double u, double v, Colour& colour, int* index);
// Corner values in the order (0, 0), (1, 0), (0, 1), (1, 1) of a cell; (u, v) within it.
double bilinear_interpolate(const double corners[4], double u, double v);
double norm_distance_interpolate(const double corners[4], double u, double v);

// The colour of an image_map pigment (colour cleared by the caller); 0 when the point maps
// to no pixel, with fully transparent white.
int image_map_colour(const Vector& point, const Pigment* pigment, Colour& colour);
// The texture of a material map's list that applies at the point.
Texture* material_map_texture(const Vector& point, const Texture* texture);
// Tilts the normal by the brightness of the bump map around the point.
void bump_map_normal(const Vector& point, const Tnormal* tnormal, Vector& normal);
// The image pattern's value, 0..1.
double image_pattern_value(const Vector& point, const TPATTERN* pattern);
