/*
 * Reads media statements and the density blocks inside them. A new media or density is linked into
 * the caller's slot before its body is read, so the slot's owner can already reach it if the body
 * fails. Keywords may come in any order and are handled in a loop that ends at the first token it
 * doesn't know, which is pushed back for the brace check. Most limits are checked as a value is
 * read, and Post_Media runs once, after the closing brace.
 */
#include "parser/media_statements.h"

#include <cmath>

#include "core/colour.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/transform.h"
#include "core/vector.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/maps_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/strings.h"
#include "parser/tokenizer.h"
#include "shading/light_groups.h"
#include "shading/media.h"
#include "shading/pattern.h"
#include "shading/pigment.h"

namespace {

// Edition levels (times 100) of the keywords that need one.
constexpr int LEVEL_030 = 30;
constexpr int LEVEL_070 = 70;
constexpr int ADAPTIVE_METHOD = 3;
constexpr int LIGHT_GROUP_NONE_LEVEL = 300;

// The integer part of a float, held to the int range.
int int_part(double v) {
  // Converting a NaN or an out-of-range double to int is undefined in C++, so these cases are
  // settled before the cast. Thus 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  // The lowest int is written as a subtraction because 2147483648 by itself doesn't fit an int.
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::trunc(v));
}

int parse_int() { return int_part(Parse_Float()); }

// The emission block: a type (the word "type" may come first), the colour and an optional
// extinction.
void parse_emission_block(Media* media) {
  // The opening brace was already taken by Parse_Media_Body; only the closing one is read here.
  Get_Token();
  if (CurrentToken.Token_Id != TYPE_TOKEN) Unget_Token();
  const int type = parse_int();
  if (type != 1 && type != 2) Fatal_Error("Emission type must be 1 (default) or 2.\n");
  // The scene counts types from 1 and the field from 0, so type 2 is stored as 1.
  media->emission_type = type - 1;
  Skip_Optional_Comma();
  Parse_Colour(media->emission);
  Get_Token();
  if (CurrentToken.Token_Id == EXTINCTION_TOKEN) media->emission_extinction = Parse_Float();
  else Unget_Token();
  Expect_Close_Brace();
}

// The type has to come first, because whether eccentricity is allowed depends on it. An unknown
// type only draws a warning and is kept, whereas eccentricity with any type but Henyey-Greenstein
// is fatal.
void parse_scattering_block(Media* media) {
  Expect_Open_Brace();
  media->type = parse_int();
  if (media->type < ISOTROPIC_SCATTERING || media->type > HENYEY_GREENSTEIN_SCATTERING)
    Parse_Warning(0, "Unknown atmospheric scattering type.");
  Skip_Optional_Comma();
  Parse_Colour(media->scattering);
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == ECCENTRICITY_TOKEN) {
      if (media->type != HENYEY_GREENSTEIN_SCATTERING)
        Fatal_Error("Eccentricity cannot be used with this scattering type.");
      media->eccentricity = Parse_Float();
      continue;
    }
    if (CurrentToken.Token_Id == EXTINCTION_TOKEN) {
      media->sc_ext = Parse_Float();
      continue;
    }
    break;
  }
  Unget_Token();
  Expect_Close_Brace();
}

// A transformation keyword just read, applied to the densities already given; false for
// any other keyword.
bool parse_density_transformation(Media* media) {
  Transform local;
  Vector v{};
  switch (CurrentToken.Token_Id) {
    case ROTATE_TOKEN:
      Parse_Vector(v);
      Rotation_Transform(&local, v);
      break;
    case SCALE_TOKEN:
      Parse_Scale_Vector(v);
      Scaling_Transform(&local, v);
      break;
    case TRANSLATE_TOKEN:
      Parse_Vector(v);
      Translation_Transform(&local, v);
      break;
    case TRANSFORM_TOKEN: {
      // The reference is owned here and must be freed, so this case applies it and returns instead
      // of sharing the exit below.
      Transform* t = Parse_Transform_Ref();
      Transform_Density(media->density, t);
      MEM_FREE(t);
      return true;
    }
    case MATRIX_TOKEN: {
      Matrix m;
      Parse_Matrix_12(m);
      Matrix_To_Transform(&local, m);
      break;
    }
    default:
      // No further token has been read at this point, so the caller can still push the unknown one
      // back.
      return false;
  }
  // This moves the whole list, including densities that came with a copied media. In density {A}
  // translate x density {B}, only A is moved.
  Transform_Density(media->density, &local);
  return true;
}

}  // namespace

// The caller reads both braces. The slot is changed before the pattern body is parsed, so it must
// belong to something that outlives this call.
void Parse_Density_Body(Pigment** density) {
  Get_Token();
  Pigment* p = nullptr;
  if (CurrentToken.Token_Id == DENSITY_ID_TOKEN) {
    p = Copy_Pigment(static_cast<const Pigment*>(CurrentToken.Data));
  } else {
    Unget_Token();
    p = Create_Pigment();
  }
  // In the slot at once, so that a fatal error in the body frees it with the slot's list.
  TPATTERN* last = p;
  while (last->next != nullptr) last = last->next;
  // A copied density may itself be a list, so the old list is joined to its tail and not to its
  // head. New densities come first, which leaves the list in reverse order of writing.
  last->next = *density;
  *density = p;
  Parse_Pattern_Body(p, DENSITY_MODE);
}

// Starts from a copy of a declared media or from a new one, then applies the settings that follow.
// If the copy is a list, they change its first media only; the others keep their declared values.
void Parse_Media_Body(Media** slot) {
  Expect_Open_Brace();
  Get_Token();
  Media* media = nullptr;
  if (CurrentToken.Token_Id == MEDIA_ID_TOKEN) {
    media = Copy_Media(static_cast<const Media*>(CurrentToken.Data));
  } else {
    Unget_Token();
    media = Create_Media();
  }
  // The list goes in front of the slot's list at once, so a fatal error frees it with it.
  Media* last = media;
  while (last->next != nullptr) last = last->next;
  last->next = *slot;
  *slot = media;

  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case INTERVALS_TOKEN:
        media->intervals = parse_int();
        if (media->intervals <= 0) Fatal_Error("At least one interval is needed in media.\n");
        continue;
      case SAMPLES_TOKEN: {
        media->min_samples = parse_int();
        Get_Token();
        if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
        // The minimum is the default for the maximum: samples 10 sets both to 10, while samples 5,
        // 20 sets a range. The comma may be left out. samples 20, 5 is refused below.
        media->max_samples = int_part(Allow_Float(media->min_samples));
        if (media->min_samples <= 0) Fatal_Error("At least one sample per interval is needed in media.\n");
        if (media->max_samples < media->min_samples)
          Fatal_Error("Maximum number of samples per interval smaller than minimum number.\n");
        continue;
      }
      case METHOD_TOKEN: {
        const int method = parse_int();
        // The edition check applies to method 3 alone; methods 1 and 2 need no edition level.
        if (method == ADAPTIVE_METHOD) Check_Unofficial_Version(LEVEL_030);
        if (method < 1 || method > 3) Fatal_Error("Sample method choices are 1, 2, or 3. \n");
        media->sample_method = method;
        continue;
      }
      case JITTER_TOKEN: media->jitter = Parse_Float(); continue;
      case RATIO_TOKEN: media->ratio = Parse_Float(); continue;
      case VARIANCE_TOKEN: media->variance = Parse_Float(); continue;
      case CONFIDENCE_TOKEN: {
        const double c = Parse_Float();
        // Written as a negated test so that a NaN, which fails every comparison, is refused as
        // well. The threshold test further down works the same way.
        if (!(c > 0.0 && c < 1.0)) Fatal_Error("Illegal confidence value in media.\n");
        media->confidence = c;
        continue;
      }
      case ABSORPTION_TOKEN: Parse_Colour(media->absorption); continue;
      case EMISSION_TOKEN:
        // A look ahead: the token is pushed back at once but its id can still be read from
        // CurrentToken. A brace means the block form, anything else a plain colour.
        Get_Token();
        Unget_Token();
        if (CurrentToken.Token_Id == LEFT_CURLY_TOKEN) {
          // The block's brace is counted like every other, so that its "}" closes only it.
          Expect_Open_Brace_Of(EMISSION_TOKEN);
          parse_emission_block(media);
        } else {
          Parse_Colour(media->emission);
        }
        continue;
      case SCATTERING_TOKEN: parse_scattering_block(media); continue;
      case DENSITY_TOKEN:
        Expect_Open_Brace();
        Parse_Density_Body(&media->density);
        Expect_Close_Brace();
        continue;
      case LIGHT_GROUP_TOKEN: {
        // The string belongs to this case and is freed as soon as its index is known.
        char* name = Parse_String();
        int negated = 0;
        media->light_group = Light_Group_Index(name, &negated);
        MEM_FREE(name);
        // Preparing the media makes it "all".
        if (media->light_group == 0)
          Parse_Warning(LIGHT_GROUP_NONE_LEVEL, "Light_Group of none is a special case, changed to All.\n");
        media->invert_light_group = negated ? 1 : 0;
        continue;
      }
      case IGNORE_PHOTONS_TOKEN:
        Check_Unofficial_Version(LEVEL_030);
        media->ignore_photons = 1;
        continue;
      case AA_LEVEL_TOKEN:
        Check_Unofficial_Version(LEVEL_030);
        media->aa_level = parse_int();
        if (media->aa_level <= 0) Fatal_Error("aa_level in media must be at least one.\n");
        continue;
      case AA_THRESHOLD_TOKEN:
        Check_Unofficial_Version(LEVEL_030);
        media->aa_threshold = Parse_Float();
        if (!(media->aa_threshold > 0.0)) Fatal_Error("aa_threshold in media must be greater than zero.\n");
        continue;
      case SAMPLE_SPACING_TOKEN:
        Check_Unofficial_Version(LEVEL_070);
        media->sample_spacing = Parse_Float();
        continue;
      case SAMPLE_JITTER_TOKEN:
        Check_Unofficial_Version(LEVEL_070);
        media->sample_jitter = Parse_Float();
        continue;
      case EMISSION_TYPE_TOKEN: {
        Check_Unofficial_Version(LEVEL_070);
        const int type = parse_int();
        if (type != 1 && type != 2) Fatal_Error("Emission type must be 1 (default) or 2.\n");
        // Stored from 0, as in the block form of emission, so both spellings set the field alike.
        media->emission_type = type - 1;
        continue;
      }
      case EMISSION_EXTINCTION_TOKEN:
        Check_Unofficial_Version(LEVEL_070);
        media->emission_extinction = Parse_Float();
        continue;
      default:
        // Transformations are tried last. A false result means the token isn't a media keyword at
        // all, and the loop ends.
        if (parse_density_transformation(media)) continue;
        break;
    }
    break;
  }
  Unget_Token();
  Expect_Close_Brace();
  // Preparation waits until everything is read, since later keywords may still change earlier
  // settings.
  Post_Media(media);
}
