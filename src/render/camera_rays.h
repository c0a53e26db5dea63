#pragma once
// Primary rays: a position in the image (column, row, possibly fractional) becomes the ray
// of the frame's camera, for each of the camera types.
#include "core/vector.h"

struct Interior;
struct Ray;

// Makes the camera ray for the image position (x, y); column 0 is the left edge, row 0
// the top row.  sample is the focal-blur sample index.  Returns 0 when the position lies
// outside the camera's image (fisheye and omnimax corners), 1 otherwise.
int create_ray(Ray* ray, double x, double y, int sample);


// Fills the ray's interior stack with the interiors of the objects that contain its
// origin.  With recompute 0 the list found for an earlier ray of the frame is reused.
void Init_Camera_Interiors(Ray* ray, int recompute);

// Marks the next camera ray as the frame's first: the camera vectors are measured and
// made unit length then, and the camera interiors are found and checked once.
void Start_Camera_Rays();

// The ratio or length the frame's first ray measured (types that use one).
extern double Camera_Scale;
