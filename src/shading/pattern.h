#pragma once
// The pattern record shared by pigments, normals, textures and densities, its lifecycle and
// transforms, and the evaluation of a pattern value at a point: dispatch by kind, then
// frequency, phase and wave shaping.
#include <cstdint>

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/vector.h"

struct Warp;
struct DensityFile;
struct Spline;
struct Transform;
struct Intersection;
struct SceneObject;
struct Pigment;
struct Crackle_Cache;
struct Image;
struct BlobPatternComponent;

// Pattern kinds.  The numbers are fixed: scenes, maps and the default tables refer to them.
enum : uint16_t {
  NO_PATTERN = 0,
  PLAIN_PATTERN = 1,
  AVERAGE_PATTERN = 2,
  BITMAP_PATTERN = 3,
  NOISE_PIGMENT_PATTERN = 4,
  BLOB_PIGMENT_PATTERN = 5,
  WAVES_PATTERN = 6,
  RIPPLES_PATTERN = 7,
  WRINKLES_PATTERN = 8,
  BUMPS_PATTERN = 9,
  QUILTED_PATTERN = 10,
  FACETS_PATTERN = 11,
  DENTS_PATTERN = 12,
  CELLS_PATTERN = 13,
  SQUARE_PATTERN = 14,
  TRIANGULAR_PATTERN = 15,
  CHECKER_PATTERN = 16,
  OBJECT_PATTERN = 17,
  BRICK_PATTERN = 18,
  HEXAGON_PATTERN = 19,
  BOZO_PATTERN = 20,
  MARBLE_PATTERN = 21,
  WOOD_PATTERN = 22,
  SPOTTED_PATTERN = 23,
  AGATE_PATTERN = 24,
  GRANITE_PATTERN = 25,
  GRADIENT_PATTERN = 26,
  ONION_PATTERN = 27,
  LEOPARD_PATTERN = 28,
  MANDEL_PATTERN = 29,
  MANDEL3_PATTERN = 30,
  MANDEL4_PATTERN = 31,
  JULIA_PATTERN = 32,
  JULIA3_PATTERN = 33,
  JULIA4_PATTERN = 34,
  MAGNET1M_PATTERN = 35,
  MAGNET1J_PATTERN = 36,
  MAGNET2M_PATTERN = 37,
  MAGNET2J_PATTERN = 38,
  RADIAL_PATTERN = 39,
  POLARICAL_PATTERN = 40,
  CRACKLE_PATTERN = 41,
  SPIRAL1_PATTERN = 42,
  SPIRAL2_PATTERN = 43,
  PLANAR_PATTERN = 44,
  SPHERICAL_PATTERN = 45,
  BOXED_PATTERN = 46,
  CYLINDRICAL_PATTERN = 47,
  DENSITY_FILE_PATTERN = 48,
  PROXIMITY_PATTERN = 49,
  BLOB_PATTERN = 50,
  SOLID_PATTERN = 51,
  FUNCTION_PATTERN = 52,
  SLOPE_PATTERN = 53,
  PIGMENT_PATTERN = 54,
  IMAGE_PATTERN = 55,
};
constexpr int PATTERN_KIND_COUNT = 56;
// The first kind whose value Evaluate_TPat computes; the kinds below are pigment-only.
constexpr uint16_t FIRST_EVALUATED_PATTERN = WAVES_PATTERN;

// Wave shapes applied to the raw value.
enum : uint16_t {
  RAMP_WAVE = 0,
  SINE_WAVE = 1,
  TRIANGLE_WAVE = 2,
  SCALLOP_WAVE = 3,
  CUBIC_WAVE = 4,
  POLY_WAVE = 5,
  ATAN_WAVE = 6,
  SPLINE_WAVE = 7,
};

// Bits of TPATTERN::flags.
enum : uint16_t {
  HAS_FILTER = 0x1,
  POST_DONE = 0x4,
  DONT_SCALE_BUMPS_FLAG = 0x8,
  // A texture list's first layer: several holders share the list, and one that would change
  // it takes its own copy first (Own_Textures).
  COPY_ON_WRITE_FLAG = 0x10,
};

// The kind data of the kinds built so far.  Every member is plain data, so a whole record
// can be copied as bytes and then given its own copies of what it owns.
struct FunctionRecord;
union TPATTERN_Vals {
  struct {
    float Control0;
    float Control1;
  } Quilted;
  struct {
    float Mortar;
    Vector Brick_Size;
  } Brick;
  // noise_pigment: how the colours are drawn and the range they are drawn from.
  struct {
    int Noise_Kind;
    ::Colour Min;
    ::Colour Max;
  } Noise_Pigment;
  float Agate_Turb_Scale;
  Vector Gradient;
  // function: the user function; every record belongs to the function list.
  FunctionRecord* Function;
  int16_t Arms;  // spiral1, spiral2
  float Solid_Value;
  DensityFile* Density_File;  // owned; its voxel data is shared between copies
  // facets: the cell size, how far noise tilts each facet (0: the facet takes the
  // direction of its cell's feature point) and the distance metric.
  struct {
    double Size;
    double Coords;
    double Metric;
  } Facets;
  // mandel .. magnet2j: the julia parameter, the iteration budget and the two colourings.
  struct {
    UV_Vector Coord;
    int16_t Iterations;
    int16_t interior_type;
    int16_t exterior_type;
    double efactor;
    double ifactor;
  } Fractal;
  // crackle: weights of the three nearest distances, the metric, the offset added to every
  // distance, the solid form, and the neighbourhood cache (owned).
  struct {
    Vector form;
    double metric;
    double offset;
    int16_t IsSolid;
    Crackle_Cache* cache;
  } Crackle;
  SceneObject* Object;  // object pattern: an owned copy
  struct {
    int samples;
    int sample_bailout;
    Vector sample_weighting;
    int proximity_flags;  // sides, method and type
    double max_density;
    double distance;
    SceneObject* Object;  // owned copy
    double exponent;
  } Proximity;
  // slope: unit directions, their signed-axis codes (0 for other directions), the weights
  // of slope and altitude, and the ranges as low and high - low.
  struct {
    Vector Slope_Vector;
    Vector Altit_Vector;
    int16_t Slope_Base;
    int16_t Altit_Base;
    float Slope_Len;
    float Altit_Len;
    double Slope_Low;
    double Slope_Range;
    double Altit_Low;
    double Altit_Range;
  } Slope;
  ::Pigment* Pigment;  // pigment_pattern: owned
  // blob and blob_pigment: the components in the order written (owned) and the range of
  // the field that maps onto 0..1.
  struct {
    BlobPatternComponent* blob_dat;
    double blob_threshold;
    double blob_max_density;
  } Blob;
  // image_map, bump_map and material_map (kind 3) and image_pattern: the decoded image,
  // shared between copies (one user each).
  Image* image;
};

struct TPATTERN {
  uint16_t type;
  uint16_t wave_type;
  uint16_t flags;
  int references;
  float frequency;
  float phase;
  float exponent;
  Warp* warps;
  Spline* wave_spline;
  TPATTERN* next;
  Blend_Map* blend_map;
  TPATTERN_Vals Vals;
};

// Defaults of a new pattern: no kind, ramp wave, one holder, frequency 1, phase 0,
// exponent 1, nothing owned.  The kind data is left to the creator.
void Init_TPat_Fields(TPATTERN* tpat);
// Copies every field of source into destination, then gives destination its own copies of
// what source owns (the map is shared).  next is copied as it is: a layered owner relinks it.
void Copy_TPat(TPATTERN* destination, const TPATTERN* source);
// Releases what the record owns, not the record itself.
void Destroy_TPat(TPATTERN* tpat);
// Releases what the kind data owns (object, cache, pigment), leaving the pointers null: the
// scene language calls it before it gives a record another kind.
void Destroy_TPat_Kind_Data(TPATTERN* tpat);

// Compose a transformation into the pattern's leading transform warp, made when missing, so
// consecutive transformations merge into one warp.  A null pattern is left alone.
void Translate_TPat(TPATTERN* tpat, const Vector& vector);
void Rotate_TPat(TPATTERN* tpat, const Vector& angles);  // degrees
void Scale_TPat(TPATTERN* tpat, const Vector& vector);
void Transform_TPat(TPATTERN* tpat, const Transform* transform);

// The pattern value at a point that the caller has already warped (Warp_Point).  The
// intersection may be null except for the kinds that need the hit.
double Evaluate_TPat(const TPATTERN* tpat, const Vector& point, const Intersection* intersection);

// The last warp of the list when it is a classic turbulence warp, else null: marble, wood,
// agate and the spirals read their turbulence from it.
const Warp* last_warp_of_kind(const Warp* warps);
