#pragma once
// Warps: the moves a point goes through before a pattern is evaluated at it, and the
// carrying of normals through the pattern's transform warps.
#include <cstdint>

#include "core/noise.h"
#include "core/transform.h"
#include "core/vector.h"

struct Pigment;
struct TPATTERN;

// Warp kinds.
enum : uint16_t {
  CLASSIC_TURB_WARP = 1,
  REPEAT_WARP = 2,
  BLACK_HOLE_WARP = 3,
  EXTRA_TURB_WARP = 4,
  TRANSFORM_WARP = 5,
  CYLINDRICAL_WARP = 6,
  SPHERICAL_WARP = 7,
  TOROIDAL_WARP = 8,
  PLANAR_WARP = 9,
  RESET_CHILDREN_WARP = 10,
  DISPLACE_WARP = 11,
};

// Turbulence: the per-axis amount on top of the three numbers the turbulence sums read, so
// the warp itself is what Scalar_Turbulence and Vector_Turbulence are given.
struct Turbulence_Warp_Data : TurbulenceParams {
  Vector turbulence;
};

struct Repeat_Warp_Data {
  int axis;  // 0, 1 or 2; -1 until given
  float width;
  Vector flip;  // each component -1 or 1
  Vector offset;
};

struct Black_Hole_Warp_Data {
  Vector center;
  Vector repeat;
  Vector uncertainty;
  double strength;
  double radius;
  double radius_squared;
  double inverse_radius;
  double falloff;
  uint16_t inverse;
  uint16_t type;
  uint16_t repeat_on;
  uint16_t uncertainty_on;
};

// Cylindrical, spherical, toroidal and planar mappings (dist_exp is the planar offset).
struct Mapping_Warp_Data {
  Vector orientation;
  double dist_exp;
  double major_radius;  // toroidal only
};

struct Displace_Warp_Data {
  Pigment* pigment;
  int displace_type;
  double step;
};

struct Warp {
  uint16_t kind;
  Warp* next;
  Transform* warp_transform;  // the warp's own frame, or null
  union {
    Turbulence_Warp_Data Turb;
    Repeat_Warp_Data Repeat;
    Black_Hole_Warp_Data Black_Hole;
    Transform Trans;
    Mapping_Warp_Data Mapping;
    Displace_Warp_Data Displace;
  } Vals;
};

// A new warp of the kind with its defaults, unlinked; any other kind stops the render.
Warp* Create_Warp(int kind);
// A copy of the whole list in the same order, each warp with its own transform and pigment.
Warp* Copy_Warps(const Warp* warps);
// Frees every warp of the list with what it owns; null does nothing.
void Destroy_Warps(Warp* warps);

// The point moved through the pattern's warps from the front of the list.  With stop set
// (the point feeds the pigments, normals or textures of the pattern's map) the walk ends
// after the first reset-children warp.  result may be point.
void Warp_Point(Vector& result, const Vector& point, const TPATTERN* tpat, int stop);

// A normal carried into the pattern's frame through the inverse of its transform warps, and
// back out again; unless keep_length is set the normal is of unit length before and after.
void Warp_Normal(Vector& result, const Vector& normal, const TPATTERN* tpat, int stop, int keep_length);
void UnWarp_Normal(Vector& result, const Vector& normal, const TPATTERN* tpat, int stop, int keep_length);
