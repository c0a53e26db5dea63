#pragma once
#include <cstdint>
// Post-processing of the finished frame.
void Init_Post_Process();
void Open_Post_Process_Data_Output();
void Close_Post_Process_Data();
void Do_Post_Processing(const char* full_output_path);
void Free_Post_Process();
void Remove_Post_Process_Data();

#include "core/colour.h"
#include "core/vector.h"
struct Intersection;

// What the render loop keeps of each traced pixel for the post-processing data file.
struct PostProcessPixel {
  double Depth;
  ::Colour Colour;
  Vector Point;
  Vector Normal;
  Vector Shading_Normal;
  UV_Vector UV;
  int32_t Extra;
};

// Stores the data of one traced pixel.
void Fill_Post_Process_Pixel(PostProcessPixel* entry, Intersection* hit, const Colour& colour, double depth);
// Writes the needed fields of a finished row to the data file.
void Write_Post_Process_Row(PostProcessPixel* row, int width);
