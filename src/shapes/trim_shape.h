#pragma once
// Trimming shapes of the rational bezier patch: closed curves in the patch's (u, v)
// parameter plane made of line, quadratic and cubic Bezier segments, each curved one
// optionally rational.  A parameter point survives a shape when a ray from it crosses the
// curve an odd number of times (type 0 keeps the inside, type 1 the outside).  Shapes are
// shared between patches and declared identifiers by a user count.
#include <cstdint>

// Low four bits of a segment's type byte: its number of control points.
constexpr uint8_t TRIM_POINT_COUNT_MASK = 0x0F;
constexpr uint8_t TRIM_RATIONAL = 0x10;

struct TrimShape {
  int32_t Users;
  int32_t Segment_Count;
  int32_t Point_Count;
  double U_Min, U_Max, V_Min, V_Max;
  uint8_t* Segment_Types;
  double* U_Values;
  double* V_Values;
  double* Point_Weights;  // 3 or 4 per rational segment, in segment order
  uint8_t Trim_Type;      // 0: keep the inside of the curve; 1: keep the outside
};

// A record for the given counts, its four arrays in one block, Users 1.
TrimShape* Create_Trim(int segment_count, int point_count, int weight_count, const char* description);
// One more user; null passes through.
TrimShape* Share_Trim(TrimShape* shape);
// One user less; the last user frees the shape.  Null is ignored.
void Release_Trim(TrimShape* shape);
// A new shape with the same contents and one user.
TrimShape* Copy_Trim(const TrimShape* shape);

void Rotate_Trim_Points(double degrees, double* u, double* v, int count);
void Scale_Trim_Points(const double factor[2], double* u, double* v, int count);
void Translate_Trim_Points(const double offset[2], double* u, double* v, int count);
void Compute_Trim_BBox(TrimShape* shape);

// 1 when every one of the shapes accepts (u, v); accuracy is the patch's convergence
// width of the curve crossing search.
int point_in_trims(TrimShape* const* shapes, int count, double accuracy, double u, double v);
// The parity test of one shape: its Trim_Type plus the number of crossings of a ray from
// (u, v) with the curve.
int trim_crossings(const TrimShape* shape, double accuracy, double u, double v);
