#pragma once
// Post-processing of the finished frame: the per-pixel data file written while tracing, the
// effect list the scene builds, and the run of the effects over the re-read output image.
#include <cstdint>
#include <cstdio>

#include "core/colour.h"
#include "core/vector.h"

struct Intersection;

// Per-pixel data fields.  The bit order is also the field order of a data-file record.
enum PostDataFields : uint32_t {
  POST_DEPTH = 0x01,           // double
  POST_COLOUR = 0x02,          // Colour (five floats)
  POST_POINT = 0x04,           // Vector
  POST_NORMAL = 0x08,          // Vector
  POST_SHADING_NORMAL = 0x10,  // Vector
  POST_UV = 0x20,              // UV_Vector
  POST_EXTRA = 0x40,           // int32
  POST_ALL_FIELDS = 0x7F
};
// Bytes of each field in the data file, in bit order.
constexpr size_t POST_FIELD_BYTES[7] = {8, 20, 24, 24, 24, 16, 4};
// Bytes of one record holding the fields of needs.
size_t Post_Record_Bytes(uint32_t needs);

// Depths at or beyond this are the background.
constexpr double POST_BACKGROUND_DEPTH = 1e7;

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

struct PostProcessEffect;
// Reads the source rows and the data rows of the needed fields (the others are null) and
// writes all five channels of every destination pixel.
using PostApplyFn = void (*)(PostProcessEffect* effect, Colour** source, Colour** destination, double** depth,
                             Colour** colour, Vector** point, Vector** normal, Vector** shading_normal,
                             UV_Vector** uv, int32_t** extra, int height, int width);
using PostReleaseFn = void (*)(PostProcessEffect* effect);

// One node of the effect list; each effect's record starts with this one.
struct PostProcessEffect {
  PostProcessEffect* next;
  PostApplyFn Apply;
  PostReleaseFn Release;
};

// The frame driver's calls, in the order of a frame.
void Init_Post_Process();
void Open_Post_Process_Data_Output();
void Close_Post_Process_Data();
// Runs the effect list on the finished image; name (FILE_NAME_LENGTH characters) becomes
// the result's name unless the result overwrites the image.
void Do_Post_Processing(char* name);
void Free_Post_Process();
void Remove_Post_Process_Data();

// Stores the data of one traced pixel.
void Fill_Post_Process_Pixel(PostProcessPixel* entry, Intersection* hit, const Colour& colour, double depth);
// Writes the needed fields of a finished row to the data file.
void Write_Post_Process_Row(PostProcessPixel* row, int width);

// Appends an effect at the tail of Options.PostProcessEffects.
void Append_Post_Effect(PostProcessEffect* effect);
// Frees every node of the list (each after its Release); the head becomes empty.
void Destroy_Post_Effects();
// The result's name: the output file name with "PP" before its extension, in the output
// directory.  Buffer of FILE_NAME_LENGTH characters.
void Make_Post_Process_Name(char* buffer);
// The data file's name of this frame.
const char* Post_Process_Data_Name();

// Progress and the abort test of an effect's row loop: call once before the rows with
// row -1, then at the start of every row.
void Post_Effect_Progress(const char* name, int row, int height);
// Polls the front end's abort test; a stop ends the render as a user abort.
void Post_Abort_Test();
