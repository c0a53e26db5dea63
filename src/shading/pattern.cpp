/*
 * Turns a pattern record and a point into a number, and manages what the record owns. Evaluation
 * looks up a function by kind in a table built at compile time, scales and shifts its raw value by
 * frequency and phase, folds it, and shapes it by the wave type. Copying and destroying follow the
 * record's type, since it alone tells which member of the kind data is valid. Transformations are
 * not applied to points here; they gather in a warp at the head of the record's list.
 */
#include "shading/pattern.h"

#include <cmath>

#include "core/messages.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/portable_math.h"
#include "core/spline.h"
#include "core/transform.h"
#include "functions/function.h"
#include "image/image_reader.h"
#include "shading/blob_pattern.h"
#include "shading/crackle_pattern.h"
#include "shading/density_file.h"
#include "shading/fractal_patterns.h"
#include "shading/geometric_patterns.h"
#include "shading/image_map.h"
#include "shading/noise_patterns.h"
#include "shading/object_patterns.h"
#include "shading/pigment.h"
#include "shading/slope_patterns.h"
#include "shading/warp.h"

namespace {

// The remainder the frequency step takes: just above 1, so a raw value of exactly 1 keeps
// the last colour of a map instead of wrapping to the first.
constexpr double FREQUENCY_DIVISOR = 1.00001;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double TWO_OVER_PI = 0.6366197723675814;

// The user function at the point; values above 1 keep their fraction.
double function_pattern(const Vector& point, const TPATTERN* tpat) {
  // A missing function gives 0. A result of 2.25 becomes 0.25, while exactly 1 stays 1; negative
  // results pass through and are folded later by Evaluate_TPat.
  FunctionRecord* f = tpat->Vals.Function;
  if (f == nullptr || f->evaluator == nullptr) return 0.0;
  double p[3] = {point[X], point[Y], point[Z]};
  double v = f->evaluator(f, p);
  if (v > 1.0) v = std::fmod(v, 1.0);
  return v;
}

using pattern_evaluator = double (*)(const Vector& point, const TPATTERN* tpat, const Intersection* intersection);

// Adapts a two-argument pattern function to the table's signature. F is a template argument, so
// each instance is an ordinary function whose address can go into a constexpr table.
template <double (*F)(const Vector&, const TPATTERN*)>
double without_hit(const Vector& point, const TPATTERN* tpat, const Intersection*) {
  return F(point, tpat);
}

// Evaluators by kind; null where the kind is not evaluated here (pigment-only kinds, facets,
// and kinds whose evaluators belong to subsystems not built yet).
constexpr auto make_evaluators() {
  // The empty braces set every entry to null, so a kind without a line below is refused by
  // Evaluate_TPat instead of calling a stray address.
  struct Table {
    pattern_evaluator f[PATTERN_KIND_COUNT];
  } t{};
  t.f[WAVES_PATTERN] = without_hit<waves_pattern>;
  t.f[RIPPLES_PATTERN] = without_hit<ripples_pattern>;
  t.f[WRINKLES_PATTERN] = without_hit<wrinkles_pattern>;
  t.f[BUMPS_PATTERN] = without_hit<bozo_pattern>;
  t.f[QUILTED_PATTERN] = without_hit<quilted_pattern>;
  t.f[DENTS_PATTERN] = without_hit<dents_pattern>;
  t.f[CELLS_PATTERN] = without_hit<cells_pattern>;
  t.f[SQUARE_PATTERN] = without_hit<square_pattern>;
  t.f[TRIANGULAR_PATTERN] = without_hit<triangular_pattern>;
  t.f[CHECKER_PATTERN] = without_hit<checker_pattern>;
  t.f[BRICK_PATTERN] = without_hit<brick_pattern>;
  t.f[HEXAGON_PATTERN] = without_hit<hexagon_pattern>;
  t.f[BOZO_PATTERN] = without_hit<bozo_pattern>;
  t.f[MARBLE_PATTERN] = without_hit<marble_pattern>;
  t.f[WOOD_PATTERN] = without_hit<wood_pattern>;
  t.f[SPOTTED_PATTERN] = without_hit<bozo_pattern>;
  t.f[AGATE_PATTERN] = without_hit<agate_pattern>;
  t.f[GRANITE_PATTERN] = without_hit<granite_pattern>;
  t.f[GRADIENT_PATTERN] = without_hit<gradient_pattern>;
  t.f[ONION_PATTERN] = without_hit<onion_pattern>;
  t.f[LEOPARD_PATTERN] = without_hit<leopard_pattern>;
  t.f[RADIAL_PATTERN] = without_hit<radial_pattern>;
  t.f[POLARICAL_PATTERN] = without_hit<polarical_pattern>;
  t.f[SPIRAL1_PATTERN] = without_hit<spiral1_pattern>;
  t.f[SPIRAL2_PATTERN] = without_hit<spiral2_pattern>;
  t.f[PLANAR_PATTERN] = without_hit<planar_pattern>;
  t.f[SPHERICAL_PATTERN] = without_hit<spherical_pattern>;
  t.f[BOXED_PATTERN] = without_hit<boxed_pattern>;
  t.f[CYLINDRICAL_PATTERN] = without_hit<cylindrical_pattern>;
  t.f[SOLID_PATTERN] = without_hit<solid_pattern>;
  t.f[FUNCTION_PATTERN] = without_hit<function_pattern>;
  t.f[MANDEL_PATTERN] = without_hit<mandel_pattern>;
  t.f[MANDEL3_PATTERN] = without_hit<mandel3_pattern>;
  t.f[MANDEL4_PATTERN] = without_hit<mandel4_pattern>;
  t.f[JULIA_PATTERN] = without_hit<julia_pattern>;
  t.f[JULIA3_PATTERN] = without_hit<julia3_pattern>;
  t.f[JULIA4_PATTERN] = without_hit<julia4_pattern>;
  t.f[MAGNET1M_PATTERN] = without_hit<magnet1m_pattern>;
  t.f[MAGNET1J_PATTERN] = without_hit<magnet1j_pattern>;
  t.f[MAGNET2M_PATTERN] = without_hit<magnet2m_pattern>;
  t.f[MAGNET2J_PATTERN] = without_hit<magnet2j_pattern>;
  t.f[CRACKLE_PATTERN] = without_hit<crackle_pattern>;
  t.f[OBJECT_PATTERN] = without_hit<object_pattern>;
  t.f[PROXIMITY_PATTERN] = without_hit<proximity_pattern>;
  t.f[BLOB_PATTERN] = without_hit<blob_pattern>;
  // Slope and pigment patterns already take the intersection, so they go in without the adapter.
  t.f[SLOPE_PATTERN] = slope_pattern;
  t.f[PIGMENT_PATTERN] = pigment_pattern_value;
  t.f[DENSITY_FILE_PATTERN] = without_hit<density_file_pattern>;
  t.f[IMAGE_PATTERN] = without_hit<image_pattern_value>;
  return t;
}
constexpr auto evaluators = make_evaluators();

// Shapes a value already folded into 0..1 (up to 1.00001).
double wave_shape(const TPATTERN* tpat, double v) {
  // Expects a folded value, since the shapes do not fold again. The cubic wave eases both ends:
  // 0.25 gives 0.0625 * 2.5 = 0.15625, while 0, 0.5 and 1 stay put.
  switch (tpat->wave_type) {
    case RAMP_WAVE: return v;
    case SINE_WAVE: return (Sine_Ramp(v) + 1.0) * 0.5;
    case TRIANGLE_WAVE: return Triangle_Ramp(v);
    case SCALLOP_WAVE: return std::fabs(Sine_Ramp(v * 0.5));
    case CUBIC_WAVE: return v * v * (3.0 - 2.0 * v);
    case POLY_WAVE: return kmath::pow(v, static_cast<double>(tpat->exponent));
    // Covers only part of the range: 0 gives 0.5 and 1 gives about 0.82.
    case ATAN_WAVE: return (kmath::atan(v * HALF_PI) * TWO_OVER_PI + 1.0) * 0.5;
    case SPLINE_WAVE: {
      // Without a spline the wave acts as a ramp. The array below only receives the components;
      // the shaped value is the call's return value.
      if (tpat->wave_spline == nullptr) return v;
      double value[SPLINE_COMPONENTS];
      return Get_Spline_Value(tpat->wave_spline, v, value);
    }
    default:
      Fatal_Error("Unknown Wave Type %d.", tpat->wave_type);
  }
}

// The kinds whose kind data is an image.
bool has_image(const TPATTERN* tpat) { return tpat->type == BITMAP_PATTERN || tpat->type == IMAGE_PATTERN; }

}  // namespace

// Vals is not touched. NO_PATTERN keeps the destroy functions from reading it, so a record can be
// released before it has been given a kind.
void Init_TPat_Fields(TPATTERN* tpat) {
  tpat->type = NO_PATTERN;
  tpat->wave_type = RAMP_WAVE;
  tpat->flags = 0;
  tpat->references = 1;
  tpat->frequency = 1.0f;
  tpat->phase = 0.0f;
  tpat->exponent = 1.0f;
  tpat->warps = nullptr;
  tpat->wave_spline = nullptr;
  tpat->next = nullptr;
  tpat->blend_map = nullptr;
}

void Copy_TPat(TPATTERN* destination, const TPATTERN* source) {
  *destination = *source;
  // After the plain assignment both records hold the same pointers. Each owned one must be
  // replaced here, or destroying one record would leave the other with released data. Whatever
  // destination owned before is overwritten, not released.
  destination->warps = Copy_Warps(source->warps);
  destination->blend_map = Copy_Blend_Map(source->blend_map);
  destination->wave_spline = Copy_Spline(source->wave_spline);
  // Images are shared: the copy is one more user.
  if (has_image(source)) Share_Image(destination->Vals.image);
  // A density file is a record of its own that shares the voxel data.
  if (source->type == DENSITY_FILE_PATTERN)
    destination->Vals.Density_File = Copy_Density_File(source->Vals.Density_File);
  // The type selects the union member; reading another one would take unrelated bytes for a
  // pointer. Kinds left to the default need nothing beyond the plain copy or were handled above.
  switch (source->type) {
    case OBJECT_PATTERN: destination->Vals.Object = Copy_Object(source->Vals.Object); break;
    case PROXIMITY_PATTERN: destination->Vals.Proximity.Object = Copy_Object(source->Vals.Proximity.Object); break;
    // The copy fills a cache of its own as it is evaluated.
    case CRACKLE_PATTERN:
      destination->Vals.Crackle.cache = source->Vals.Crackle.cache != nullptr ? Create_Crackle_Cache() : nullptr;
      break;
    case PIGMENT_PATTERN:
      destination->Vals.Pigment = source->Vals.Pigment != nullptr ? Copy_Pigment(source->Vals.Pigment) : nullptr;
      break;
    case BLOB_PATTERN:
    case BLOB_PIGMENT_PATTERN:
      destination->Vals.Blob.blob_dat = Copy_Blob_Pattern_Components(source->Vals.Blob.blob_dat);
      break;
    default: break;
  }
}

// The type is left as it was, so the caller sets the new kind afterwards. Images are not released
// here but in Destroy_TPat.
void Destroy_TPat_Kind_Data(TPATTERN* tpat) {
  if (tpat == nullptr) return;
  switch (tpat->type) {
    case OBJECT_PATTERN:
      Destroy_Object_List(tpat->Vals.Object);
      tpat->Vals.Object = nullptr;
      break;
    case PROXIMITY_PATTERN:
      Destroy_Object_List(tpat->Vals.Proximity.Object);
      tpat->Vals.Proximity.Object = nullptr;
      break;
    case CRACKLE_PATTERN:
      Destroy_Crackle_Cache(tpat->Vals.Crackle.cache);
      tpat->Vals.Crackle.cache = nullptr;
      break;
    case PIGMENT_PATTERN:
      Destroy_Pigment(tpat->Vals.Pigment);
      tpat->Vals.Pigment = nullptr;
      break;
    case BLOB_PATTERN:
    case BLOB_PIGMENT_PATTERN:
      Destroy_Blob_Pattern_Components(tpat->Vals.Blob.blob_dat);
      tpat->Vals.Blob.blob_dat = nullptr;
      break;
    case DENSITY_FILE_PATTERN:
      Destroy_Density_File(tpat->Vals.Density_File);
      tpat->Vals.Density_File = nullptr;
      break;
    default: break;
  }
}

// Does not look at references or follow next: the caller decides when the last holder is gone and
// walks any layers itself.
void Destroy_TPat(TPATTERN* tpat) {
  if (tpat == nullptr) return;
  Destroy_Warps(tpat->warps);
  tpat->warps = nullptr;
  Destroy_Blend_Map(tpat->blend_map);
  tpat->blend_map = nullptr;
  if (has_image(tpat)) {
    Destroy_Image(tpat->Vals.image);
    tpat->Vals.image = nullptr;
  }
  Destroy_Spline(tpat->wave_spline);
  tpat->wave_spline = nullptr;
  Destroy_TPat_Kind_Data(tpat);
}

void Translate_TPat(TPATTERN* tpat, const Vector& vector) {
  if (tpat == nullptr) return;
  Transform t;
  Translation_Transform(&t, vector);
  Transform_TPat(tpat, &t);
}

void Rotate_TPat(TPATTERN* tpat, const Vector& angles) {
  if (tpat == nullptr) return;
  Transform t;
  Rotation_Transform(&t, angles);
  Transform_TPat(tpat, &t);
}

void Scale_TPat(TPATTERN* tpat, const Vector& vector) {
  if (tpat == nullptr) return;
  Transform t;
  Scaling_Transform(&t, vector);
  Transform_TPat(tpat, &t);
}

// Only the head of the list is considered for merging. When it is another kind of warp, a new
// transform warp goes in front, which leaves the tail that last_warp_of_kind inspects unchanged.
void Transform_TPat(TPATTERN* tpat, const Transform* transform) {
  if (tpat == nullptr) return;
  if (tpat->warps == nullptr || tpat->warps->kind != TRANSFORM_WARP) {
    Warp* w = Create_Warp(TRANSFORM_WARP);
    w->next = tpat->warps;
    tpat->warps = w;
  }
  Compose_Transform(&tpat->warps->Vals.Trans, transform);
}

double Evaluate_TPat(const TPATTERN* tpat, const Vector& point, const Intersection* intersection) {
  const unsigned kind = tpat->type;
  // Slope has an evaluator in the table, so the check below would let it through; the missing hit
  // has to be caught here.
  if (kind == SLOPE_PATTERN && intersection == nullptr)
    Fatal_Error("Cannot use slope pattern for eval_pigment, eval_pattern, or sky_sphere.\n");
  if (kind >= PATTERN_KIND_COUNT || evaluators.f[kind] == nullptr) Fatal_Error("Problem in Evaluate_TPat.");

  double value = evaluators.f[kind](point, tpat, intersection);

  // Raw 0.75 with frequency 2 and phase 0.25 gives 1.75, which folds to 0.74999. A frequency of 0
  // skips the whole step, so the phase has no effect either.
  if (tpat->frequency != 0.0f) value = std::fmod(value * tpat->frequency + tpat->phase, FREQUENCY_DIVISOR);
  // fmod keeps the sign of its first operand, so negative values are lifted here: -0.25 minus its
  // floor of -1 gives 0.75.
  if (value < 0.0) value -= std::floor(value);
  return wave_shape(tpat, value);
}

// Only the tail counts: a classic turbulence warp followed by any other warp yields null.
const Warp* last_warp_of_kind(const Warp* warps) {
  if (warps == nullptr) return nullptr;
  while (warps->next != nullptr) warps = warps->next;
  return warps->kind == CLASSIC_TURB_WARP ? warps : nullptr;
}
