/*
 * Reads the braces of a glow statement into a glow that the caller has already made and filled
 * with starting values. Plain values go straight into the glow, while transformations are gathered
 * into one total that is applied after the closing brace. Warps collect in a separate pattern
 * record, which either becomes the glow's own or is destroyed at the end.
 */
#include "parser/glow_statement.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/transform.h"
#include "parser/expressions.h"
#include "parser/maps_statements.h"
#include "parser/parse.h"
#include "parser/pigment_statements.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "shading/glow.h"
#include "shading/pattern.h"

namespace {

// The pattern kind of a record that only carries warps.
constexpr uint16_t WARP_CARRIER_KIND = BOZO_PATTERN;

// Looks at the current token without taking it; the body loop then puts it back, because
// Parse_Colour reads the colour from its first token.
bool token_is_colour() {
  const int id = CurrentToken.Token_Id;
  return id == COLOUR_KEY_TOKEN || id == COLOUR_TOKEN || id == COLOUR_ID_TOKEN;
}

// The glow type from its value: the integer part, 0 to 3.
int glow_type_of(double v) {
  // The test is negated so that a NaN fails it too. Anything above -1 passes, since -0.5 truncates
  // to type 0.
  if (!(v > -1.0 && v < GLOW_TYPE_COUNT)) Fatal_Error("\nUnknown glow type.\n");
  return static_cast<int>(std::trunc(v));
}

}  // namespace

void Parse_Glow_Body(Glow* glow) {
  // A fatal error reclaims every tracked block, so these need no guard.
  struct {
    Transform* total;
    Transform* scratch;
    TPATTERN* warps;
  } parts{Create_Transform(), Create_Transform(), MEM_NEW(TPATTERN, "TPATTERN")};
  Init_TPat_Fields(parts.warps);
  parts.warps->type = WARP_CARRIER_KIND;
  bool warped = false;
  Expect_Open_Brace();
  for (bool more = true; more;) {
    Get_Token();
    if (token_is_colour()) {
      Unget_Token();
      Parse_Colour(glow->colour);
      continue;
    }
    Vector v{};
    switch (CurrentToken.Token_Id) {
      case LOCATION_TOKEN: Parse_Vector(glow->location); break;
      case SIZE_TOKEN: glow->size = Parse_Float(); break;
      case RADIUS_TOKEN: glow->radius = Parse_Float(); break;
      case FADE_POWER_TOKEN: glow->fade_power = Parse_Float(); break;
      case TYPE_TOKEN: glow->glow_type = glow_type_of(Parse_Float()); break;
      case WARP_TOKEN:
        Expect_Open_Brace();
        Parse_Warp_List(&parts.warps->warps);
        Expect_Close_Brace();
        warped = true;
        break;
      case ROTATE_TOKEN:
        Parse_Vector(v);
        // The scratch transform is rebuilt for each keyword and composed onto the total at once,
        // so transformations add up in the order they are written.
        Rotation_Transform(parts.scratch, v);
        Compose_Transform(parts.total, parts.scratch);
        break;
      case TRANSLATE_TOKEN:
        Parse_Vector(v);
        Translation_Transform(parts.scratch, v);
        Compose_Transform(parts.total, parts.scratch);
        break;
      case SCALE_TOKEN:
        Parse_Scale_Vector(v);
        Scaling_Transform(parts.scratch, v);
        Compose_Transform(parts.total, parts.scratch);
        break;
      case MATRIX_TOKEN: {
        Matrix m;
        Parse_Matrix_12(m);
        Matrix_To_Transform(parts.scratch, m);
        Compose_Transform(parts.total, parts.scratch);
        break;
      }
      case TRANSFORM_TOKEN: {
        Transform* t = Parse_Transform_Ref();
        Compose_Transform(parts.total, t);
        // The transform returned by Parse_Transform_Ref is this function's to free once it is
        // composed.
        MEM_FREE(t);
        break;
      }
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  Expect_Close_Brace();
  // New warps replace those the glow had rather than extending them. The record passes to the glow
  // here, so it is destroyed only in the other branch.
  if (warped) {
    if (glow->warps != nullptr) {
      Destroy_TPat(glow->warps);
      MEM_FREE(glow->warps);
    }
    glow->warps = parts.warps;
  } else {
    Destroy_TPat(parts.warps);
    MEM_FREE(parts.warps);
  }
  // Comes after the whole body and the warps are in place, so it works on the final values
  // whatever order they were written in.
  Transform_Glow(glow, parts.total);
  MEM_FREE(parts.total);
  MEM_FREE(parts.scratch);
}
