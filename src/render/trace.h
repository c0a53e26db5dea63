#pragma once
// The trace entry of the camera rays, continue trace, mosaic preview, focal blur and the
// radiosity pretrace.
#include "core/colour.h"

struct Intersection;
struct PostProcessPixel;
struct Ray;
struct SceneObject;

// A camera ray through the vista buffer (with its time-step averaging), used by the render
// loop in place of Trace_Ray when the vista buffer is on.
double Trace_Primary_Ray(Ray* ray, Colour& colour, double weight, int column, Intersection* hit);

// The per-ray state set before every primary sample; antialiasing samples also clear the
// shadow-ray flag.
void Reset_Primary_Ray_State(bool antialias_sample);
// Traces a camera ray with weight 1 (through the vista buffer when it is on).
double Trace_Camera_Ray(Ray* ray, Colour& colour, int column, Intersection* hit);

// One sample of the pixel (column x, row y): clipped to 0..1 and gamma-corrected.  With an
// entry the hit's data go to the post-processing record.
void trace_pixel(int x, int y, Colour& colour, PostProcessPixel* entry);

// Reads back the finished lines of an interrupted render's output file, moves First_Line
// past them and reopens the file for appending.
void Read_Aborted_Output();
void Mosaic_Preview(int start_size, int end_size);
// Fills the radiosity sample cache with mosaic passes before the render proper.
void Radiosity_Pretrace(int start_size, int end_size);
// Frees the pretrace's display rows (harmless when none are held).
void Free_Pretrace_Buffers();

// True when the frame camera asks for focal blur (an aperture and blur samples).
bool Focal_Blur_Is_Used();
// Focal blur of the current frame: set by Init_Focal_Blur.
extern int Focal_Blur;
// Prepares the sample pattern, thresholds and aperture vectors of the frame's camera;
// Free_Focal_Blur releases them (harmless when nothing was made).
void Init_Focal_Blur();
void Free_Focal_Blur();
// Moves a perspective camera ray onto the aperture for blur sample i.
void aperture_offset(Ray* ray, int i);
// The pixel sampled over the aperture until its colour is stable (not gamma-corrected).
void focal_blur_pixel(int x, int y, Colour& colour, PostProcessPixel* entry);
