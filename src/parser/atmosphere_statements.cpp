/*
 * Reads the bodies of the fog, rainbow and sky_sphere statements from the token stream into new
 * records. Each reader looks one token past the open brace: an identifier of its own kind gives a
 * copy to start from, and another token is pushed back and a fresh record made. A loop then takes
 * items in any order until a token it has no use for, which is pushed back so that the close brace
 * check meets it. Tests that depend on several items wait until after that brace. The
 * transformation helpers work on the current token and return false when it is not theirs, which
 * ends the loop.
 */
#include "parser/atmosphere_statements.h"

#include <cmath>
#include <numbers>

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/transform.h"
#include "core/vector.h"
#include "parser/expressions.h"
#include "parser/maps_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/tokenizer.h"
#include "shading/atmosphere.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/warp.h"

namespace {

constexpr double DEGREES_TO_RADIANS = std::numbers::pi / 180.0;
// Arc and falloff angles are kept as half the angle, in radians.
constexpr double HALF_DEGREES_TO_RADIANS = std::numbers::pi / 360.0;
// Vectors shorter than this (squared) cannot give a rainbow its frame.
constexpr double RAINBOW_VECTOR_EPSILON = 1e-10;
constexpr int MIN_FOG_OCTAVES = 1;
constexpr int MAX_FOG_OCTAVES = 10;

// The integer part of a float, held to the int range.
int int_part(double v) {
  // NaN passes neither range test below, and converting it or an out-of-range double to int is
  // undefined, so these cases are settled first. 3.9 gives 3, -3.9 gives -3 and 1e12 gives
  // 2147483647.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would have a
  // wider type.
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::trunc(v));
}

// Only looks at the current token. The caller pushes it back so that Parse_Colour reads the colour
// from its first token.
bool token_is_colour() {
  const int id = CurrentToken.Token_Id;
  return id == COLOUR_KEY_TOKEN || id == COLOUR_TOKEN || id == COLOUR_ID_TOKEN;
}

// The fog's turbulence warp, made at the first turbulence keyword.
Turbulence_Warp_Data& fog_turbulence(Fog* fog) {
  // Whichever turbulence keyword comes first makes the warp, so octaves may stand before
  // turbulence. Later keywords find turb set and change single fields of the same warp.
  if (fog->turb == nullptr) fog->turb = Create_Warp(CLASSIC_TURB_WARP);
  return fog->turb->Vals.Turb;
}

// A transformation keyword just read, applied to the fog's up vector as a direction; false
// for any other keyword.  A scale is read as a plain vector.
bool parse_fog_transformation(Fog* fog) {
  // Filled by rotate, scale and matrix, which break to the shared application at the end. The
  // other cases return by themselves and leave it unused.
  Transform local;
  Vector v{};
  switch (CurrentToken.Token_Id) {
    case ROTATE_TOKEN:
      Parse_Vector(v);
      Rotation_Transform(&local, v);
      break;
    case SCALE_TOKEN:
      Parse_Vector(v);
      Scaling_Transform(&local, v);
      break;
    case TRANSFORM_TOKEN: {
      Transform* t = Parse_Transform_Ref();
      Transform_Direction(fog->up, fog->up, t);
      MEM_FREE(t);
      return true;
    }
    case MATRIX_TOKEN: {
      Matrix m;
      Parse_Matrix_12(m);
      Matrix_To_Transform(&local, m);
      break;
    }
    case TRANSLATE_TOKEN:
      // The vector is still read, or its tokens would be taken for the next fog items. Returning
      // true keeps the body going with up unchanged.
      Parse_Vector(v);
      Parse_Warning(0, "A fog's up vector can't be translated.");
      return true;
    default:
      return false;
  }
  Transform_Direction(fog->up, fog->up, &local);
  return true;
}

// Each transformation is applied as soon as it is read, so they take effect in source order. True
// means the keyword and its arguments are used up; false leaves the current token for the caller
// to push back.
bool parse_sky_sphere_transformation(Skysphere* sky) {
  Vector v{};
  switch (CurrentToken.Token_Id) {
    case ROTATE_TOKEN:
      Parse_Vector(v);
      Rotate_Skysphere(sky, v);
      return true;
    case SCALE_TOKEN:
      Parse_Scale_Vector(v);
      Scale_Skysphere(sky, v);
      return true;
    case TRANSLATE_TOKEN:
      Parse_Vector(v);
      Translate_Skysphere(sky, v);
      return true;
    case TRANSFORM_TOKEN: {
      Transform* t = Parse_Transform_Ref();
      Transform_Skysphere(sky, t);
      MEM_FREE(t);
      return true;
    }
    case MATRIX_TOKEN: {
      Matrix m;
      Parse_Matrix_12(m);
      Transform local;
      Matrix_To_Transform(&local, m);
      Transform_Skysphere(sky, &local);
      return true;
    }
    default:
      return false;
  }
}

// An arc or falloff angle in degrees, checked and turned into half the angle in radians.
double parse_rainbow_arc(const char* message) {
  const double degrees = Parse_Float();
  // The test is negated so that NaN is refused as well. Both bounds are allowed: 42 degrees gives
  // about 0.3665 and 360 gives pi.
  if (!(degrees >= 0.0 && degrees <= 360.0)) Fatal_Error("%s", message);
  return degrees * HALF_DEGREES_TO_RADIANS;
}

// The band colours: a gradient along x holding the colour map.
Pigment* rainbow_colour_map() {
  Pigment* pigment = Create_Pigment();
  pigment->type = GRADIENT_PATTERN;
  Make_Vector(pigment->Vals.Gradient, 1.0, 0.0, 0.0);
  pigment->blend_map = Parse_Colour_Map();
  return pigment;
}

}  // namespace

Fog* Parse_Fog_Body() {
  Expect_Open_Brace();
  Get_Token();
  Fog* fog;
  if (CurrentToken.Token_Id == FOG_ID_TOKEN) {
    fog = Copy_Fog(static_cast<const Fog*>(CurrentToken.Data));
  } else {
    Unget_Token();
    fog = Create_Fog();
  }
  for (;;) {
    Get_Token();
    if (token_is_colour()) {
      Unget_Token();
      Parse_Colour(fog->colour);
      continue;
    }
    // A bare number is taken as the distance. Like the keyword form it overwrites the field, so
    // the last one given counts.
    if (Token_Starts_Expression()) {
      Parse_Warning(150, "Should use distance keyword.");
      Unget_Token();
      fog->distance = Parse_Float();
      continue;
    }
    // A continue inside a case goes round the outer loop. Only default leaves the switch, handing
    // the token to the transformation test and, if that refuses it, ending the body.
    switch (CurrentToken.Token_Id) {
      case DISTANCE_TOKEN: fog->distance = Parse_Float(); continue;
      case FOG_TYPE_TOKEN:
        // The fraction is dropped before the comparison, so 2.7 is read as 2.
        fog->fog_type = int_part(Parse_Float());
        if (fog->fog_type != CONSTANT_FOG && fog->fog_type != GROUND_FOG) Parse_Warning(0, "Unknown fog type.");
        continue;
      case FOG_OFFSET_TOKEN: fog->fog_offset = Parse_Float(); continue;
      case FOG_ALT_TOKEN: fog->fog_alt = Parse_Float(); continue;
      case TURB_DEPTH_TOKEN: fog->turb_depth = static_cast<float>(Parse_Float()); continue;
      case TURBULENCE_TOKEN: {
        Turbulence_Warp_Data& t = fog_turbulence(fog);
        Parse_Vector(t.turbulence);
        continue;
      }
      case OCTAVES_TOKEN: {
        Turbulence_Warp_Data& t = fog_turbulence(fog);
        int octaves = int_part(Parse_Float());
        // Out-of-range counts are pulled to the nearest bound without a message: 0 becomes 1 and
        // 25 becomes 10. NaN arrives here as 0 and so also becomes 1.
        if (octaves < MIN_FOG_OCTAVES) octaves = MIN_FOG_OCTAVES;
        if (octaves > MAX_FOG_OCTAVES) octaves = MAX_FOG_OCTAVES;
        t.octaves = octaves;
        continue;
      }
      case OMEGA_TOKEN: {
        Turbulence_Warp_Data& t = fog_turbulence(fog);
        t.omega = static_cast<float>(Parse_Float());
        continue;
      }
      case LAMBDA_TOKEN: {
        Turbulence_Warp_Data& t = fog_turbulence(fog);
        t.lambda = static_cast<float>(Parse_Float());
        continue;
      }
      // Replaces the whole vector, so a rotate before it is lost while a rotate after it turns the
      // new vector.
      case UP_TOKEN: Parse_Vector(fog->up); continue;
      default: break;
    }
    if (parse_fog_transformation(fog)) continue;
    break;
  }
  Unget_Token();
  Expect_Close_Brace();

  // Heights are measured along up, and a ground fog's heights are divided by fog_alt: a
  // zero of either would make every height undefined.
  if (VSumSqr(fog->up) == 0.0) Fatal_Error("Fog's up vector is zero.\n");
  // Tested after the body because fog_type and fog_alt may come in either order. Other fog types
  // may keep a zero fog_alt.
  if (fog->fog_type == GROUND_FOG && fog->fog_alt == 0.0) Fatal_Error("Ground fog's fog_alt is zero.\n");
  // Scaling or the scene's own vector can leave any length: <0, 2, 0> is stored as <0, 1, 0>. The
  // zero test has to come first, as the division needs a length.
  VNormalize(fog->up, fog->up);
  return fog;
}

Rainbow* Parse_Rainbow_Body() {
  Expect_Open_Brace();
  Get_Token();
  Rainbow* rainbow;
  if (CurrentToken.Token_Id == RAINBOW_ID_TOKEN) {
    rainbow = Copy_Rainbow(static_cast<const Rainbow*>(CurrentToken.Data));
  } else {
    Unget_Token();
    rainbow = Create_Rainbow();
  }
  // The body works in the scene's degrees and centre angle; a copy holds the converted
  // start and width, so they are turned back first and converted once at the end.
  double angle = (rainbow->angle + rainbow->width / 2.0) / DEGREES_TO_RADIANS;
  // Kept outside the record, like the angle, until both are final. For a copy centred on 42
  // degrees, a new width alone leaves the centre at 42.
  double width = rainbow->width / DEGREES_TO_RADIANS;
  bool arc_given = false;
  bool falloff_given = false;
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case DIRECTION_TOKEN: Parse_Vector(rainbow->direction); continue;
      case UP_TOKEN: Parse_Vector(rainbow->up); continue;
      case DISTANCE_TOKEN: rainbow->distance = Parse_Float(); continue;
      case JITTER_TOKEN: rainbow->jitter = Parse_Float(); continue;
      case ANGLE_TOKEN: angle = Parse_Float(); continue;
      case WIDTH_TOKEN: width = Parse_Float(); continue;
      case ARC_ANGLE_TOKEN:
        rainbow->arc_angle = parse_rainbow_arc("Illegal arc angle in rainbow (Use value from 0 to 360 degrees).\n");
        arc_given = true;
        continue;
      case FALLOFF_ANGLE_TOKEN:
        rainbow->falloff_angle =
            parse_rainbow_arc("Illegal falloff angle in rainbow (Use value from 0 to 360 degrees).\n");
        falloff_given = true;
        continue;
      case COLOUR_MAP_TOKEN: {
        // The new map is read completely before the old pigment is destroyed, so the record still
        // holds a live pigment while tokens are being read. A second map replaces the first.
        Pigment* pigment = rainbow_colour_map();
        Destroy_Pigment(rainbow->pigment);
        rainbow->pigment = pigment;
        continue;
      }
      default: break;
    }
    break;
  }
  Unget_Token();
  Expect_Close_Brace();

  // An arc given alone has no falloff zone, so falloff_width becomes 0. Without this line an arc
  // of 120 degrees on a copy with a falloff of 180 would be refused below.
  if (arc_given && !falloff_given) rainbow->falloff_angle = rainbow->arc_angle;
  if (rainbow->arc_angle < rainbow->falloff_angle) Fatal_Error("Arc angle is smaller than falloff angle in rainbow.\n");
  rainbow->falloff_width = rainbow->arc_angle - rainbow->falloff_angle;

  // The limit applies to the squared length, so vectors shorter than 1e-5 are refused here, before
  // they are normalised.
  if (VSumSqr(rainbow->direction) < RAINBOW_VECTOR_EPSILON) Fatal_Error("Rainbow's direction vector is zero.\n");
  if (VSumSqr(rainbow->up) < RAINBOW_VECTOR_EPSILON) Fatal_Error("Rainbow's up vector is zero.\n");
  VNormalize(rainbow->direction, rainbow->direction);
  VNormalize(rainbow->up, rainbow->up);
  // Both vectors have unit length by now, so their dot product is near 1 or -1 when they are
  // parallel or opposite. Their cross product would then give no usable right vector.
  if (std::fabs(1.0 - std::fabs(VDot(rainbow->up, rainbow->direction))) < RAINBOW_VECTOR_EPSILON)
    Fatal_Error("Rainbow's up and direction vector are co-linear.\n");
  // The order matters: right comes from the up vector as given, then up is rebuilt perpendicular
  // to direction and right. With direction <0, 0, 1> and up along <0, 1, 1>, up ends as <0, 1, 0>.
  VCross(rainbow->right, rainbow->up, rainbow->direction);
  VCross(rainbow->up, rainbow->direction, rainbow->right);
  VNormalize(rainbow->up, rainbow->up);
  VNormalize(rainbow->right, rainbow->right);

  // The record keeps the start of the band, not its centre: angle 42 and width 5 are stored as
  // 39.5 and 5 degrees, in radians. A copy adds half the width back and gets 42 again.
  rainbow->angle = (angle - width / 2.0) * DEGREES_TO_RADIANS;
  rainbow->width = width * DEGREES_TO_RADIANS;
  return rainbow;
}

Skysphere* Parse_Sky_Sphere_Body() {
  Expect_Open_Brace();
  Get_Token();
  Skysphere* sky;
  if (CurrentToken.Token_Id == SKY_SPHERE_ID_TOKEN) {
    sky = Copy_Skysphere(static_cast<const Skysphere*>(CurrentToken.Data));
  } else {
    Unget_Token();
    sky = Create_Skysphere();
  }
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == PIGMENT_TOKEN) {
      Pigment* pigment = Create_Pigment();
      Add_Skysphere_Pigment(sky, pigment);
      Expect_Open_Brace();
      // The body is read into the last entry of the sky sphere's own array. Its address is taken
      // after the add, since count - 1 must name the entry just added.
      Parse_Pigment_Body(&sky->pigments[sky->count - 1]);
      Expect_Close_Brace();
      continue;
    }
    if (parse_sky_sphere_transformation(sky)) continue;
    break;
  }
  Unget_Token();
  Expect_Close_Brace();
  // Pigments from a copied sky sphere count too, so an identifier followed only by transformations
  // is accepted.
  if (sky->count == 0) Fatal_Error("Empty sky_sphere statement.");
  return sky;
}
