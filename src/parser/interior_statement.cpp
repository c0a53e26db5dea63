/*
 * Reads the braces of an interior statement into the interior held by the caller's slot. An
 * identifier, if it comes first, replaces what the slot held by a copy; an empty slot then gets a
 * new interior. Keywords after that overwrite single values until another token ends the list.
 */
#include "parser/interior_statement.h"

#include "core/colour.h"
#include "core/messages.h"
#include "parser/expressions.h"
#include "parser/media_statements.h"
#include "parser/parse.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "shading/interior.h"

namespace {

// Caustics are given on a scale of 0 to 1 and used 45 times larger.
constexpr double CAUSTICS_SCALE = 45.0;

}  // namespace

void Parse_Interior_Body(Interior** slot) {
  Expect_Open_Brace();
  Get_Token();
  if (CurrentToken.Token_Id == INTERIOR_ID_TOKEN) {
    // Values from an earlier interior are dropped when an identifier is named. Without one they
    // stay, and the keywords below change just what they mention.
    Destroy_Interior(*slot);
    *slot = Copy_Interior(static_cast<const Interior*>(CurrentToken.Data));
  } else {
    Unget_Token();
  }
  if (*slot == nullptr) *slot = Create_Interior();
  Interior* interior = *slot;
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case IOR_TOKEN: interior->ior = static_cast<float>(Parse_Float()); continue;
      case DISPERSION_TOKEN: interior->dispersion = static_cast<float>(Parse_Float()); continue;
      case DISP_NELEMS_TOKEN: interior->disp_nelems = static_cast<int>(Parse_Float()); continue;
      // Scaled as it is stored: a written 0.5 is kept as 22.5.
      case CAUSTICS_TOKEN: interior->caustics = static_cast<float>(Parse_Float() * CAUSTICS_SCALE); continue;
      case FADE_DISTANCE_TOKEN: interior->fade_distance = static_cast<float>(Parse_Float()); continue;
      case FADE_POWER_TOKEN: interior->fade_power = static_cast<float>(Parse_Float()); continue;
      case FADE_COLOUR_TOKEN: Parse_Colour(interior->fade_colour); continue;
      case REFRACTION_TOKEN:
        // The value is still stored, even though the warning calls it unnecessary.
        interior->refraction = static_cast<float>(Parse_Float());
        Interior_Keyword_Warning("Refraction value unnecessary to turn on refraction.\nTo attenuate, the fade_power "
                                 "and fade_distance keywords ");
        continue;
      case MEDIA_TOKEN: Parse_Media_Body(&interior->media); continue;
      default: break;
    }
    // Reached only from the default case, since each keyword continues the loop.
    break;
  }
  Unget_Token();
  Expect_Close_Brace();
}
