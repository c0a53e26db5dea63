#include "parser/texture_statements.h"

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/messages.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

// metallic and reflect_metallic: 1 alone, or the value when an expression follows.
float optional_amount() {
  Get_Token();
  const int id = CurrentToken.Token_Id;
  Unget_Token();
  if (id == FLOAT_FUNCT_TOKEN || id == DASH_TOKEN || id == PLUS_TOKEN || id == LEFT_PAREN_TOKEN)
    return static_cast<float>(Parse_Float());
  return 1.0f;
}

void parse_rgb(float out[3]) {
  Colour c;
  Parse_Colour(c);
  for (int i = 0; i < 3; i++) out[i] = c[i];
}

void parse_irid(Finish* f) {
  Expect_Open_Brace();
  f->irid = static_cast<float>(Parse_Float());
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == THICKNESS_TOKEN) {
      f->irid_thickness = static_cast<float>(Parse_Float());
    } else if (CurrentToken.Token_Id == TURBULENCE_TOKEN) {
      Vector turbulence;
      Parse_Vector(turbulence);
      f->irid_turbulence = static_cast<float>(turbulence[X]);
    } else {
      Unget_Token();
      break;
    }
  }
  Expect_Close_Brace();
}

}  // namespace

void Interior_Keyword_Warning(const char* text) {
  Parse_Warning(0, text);
  Warning(0, "should be specified in 'interior{...}' statement.\n");
  Compatibility_Note(0);
}

void Parse_Finish_Body(Finish** slot) {
  Expect_Open_Brace();
  Get_Token();
  if (CurrentToken.Token_Id == FINISH_ID_TOKEN) {
    Destroy_Finish(*slot);
    *slot = Copy_Finish(static_cast<const Finish*>(CurrentToken.Data));
  } else {
    Unget_Token();
  }
  if (*slot == nullptr) *slot = Create_Finish();
  Finish* f = *slot;
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case AMBIENT_TOKEN: parse_rgb(f->ambient); break;
      case BRILLIANCE_TOKEN: f->brilliance = static_cast<float>(Parse_Float()); break;
      case CRAND_TOKEN: f->crand = static_cast<float>(Parse_Float()); break;
      case DIFFUSE_TOKEN: f->diffuse = static_cast<float>(Parse_Float()); break;
      case IOR_TOKEN:
        f->ior = static_cast<float>(Parse_Float());
        Interior_Keyword_Warning("Index of refraction value");
        break;
      case DISPERSION_TOKEN:
        f->dispersion = static_cast<float>(Parse_Float());
        Interior_Keyword_Warning("Index of refraction value");
        break;
      case DISP_NELEMS_TOKEN:
        f->disp_nelems = static_cast<int>(Parse_Float());
        Interior_Keyword_Warning("Index of refraction value");
        break;
      case CAUSTICS_TOKEN:
        f->caustics = static_cast<float>(Parse_Float());
        Interior_Keyword_Warning("Caustics value");
        break;
      case REFRACTION_TOKEN:
        f->refraction = static_cast<float>(Parse_Float());
        Interior_Keyword_Warning("Refraction value unnecessary to turn on refraction.\nTo attenuate, the fade_power "
                                 "and fade_distance keywords ");
        break;
      case METALLIC_TOKEN: f->metallic = optional_amount(); break;
      case PHONG_TOKEN: f->phong = static_cast<float>(Parse_Float()); break;
      case PHONG_SIZE_TOKEN: f->phong_size = static_cast<float>(Parse_Float()); break;
      case SPECULAR_TOKEN: f->specular = static_cast<float>(Parse_Float()); break;
      case ROUGHNESS_TOKEN: {
        const double r = Parse_Float();
        if (r != 0.0) {
          f->roughness = static_cast<float>(1.0 / r);
        } else {
          f->roughness = 0.0f;
          Parse_Warning(0, "Zero roughness used.");
        }
        break;
      }
      case REFLECTION_TOKEN: {
        float c[3];
        parse_rgb(c);
        for (int i = 0; i < 3; i++) f->reflection_max[i] = f->reflection_min[i] = c[i];
        f->reflection_falloff = 1.0f;
        f->reflection_type = 0;
        break;
      }
      case REFLECTION_EXPONENT_TOKEN: f->reflection_exponent = static_cast<float>(1.0 / Parse_Float()); break;
      case IRID_TOKEN: parse_irid(f); break;
      case FACETS_TOKEN:
        Check_Unofficial_Version(40);
        f->facets = static_cast<float>(Parse_Float());
        break;
      case BLINN_TOKEN:
        Check_Unofficial_Version(40);
        f->blinn = static_cast<float>(Parse_Float());
        break;
      case REFLECTION_BLUR_TOKEN:
        Check_Unofficial_Version(30);
        f->reflection_blur = static_cast<float>(Parse_Float());
        break;
      case REFLECTION_FALLOFF_TOKEN:
        Check_Unofficial_Version(30);
        f->reflection_falloff = static_cast<float>(Parse_Float());
        break;
      case REFLECTION_MAX_TOKEN:
        Check_Unofficial_Version(30);
        parse_rgb(f->reflection_max);
        break;
      case REFLECTION_MIN_TOKEN:
        Check_Unofficial_Version(30);
        parse_rgb(f->reflection_min);
        break;
      case REFLECT_METALLIC_TOKEN:
        Check_Unofficial_Version(30);
        f->reflect_metallic = optional_amount();
        break;
      case REFLECTION_SAMPLES_TOKEN:
        Check_Unofficial_Version(30);
        f->reflection_samples = static_cast<int>(Parse_Float());
        break;
      case REFLECTION_TYPE_TOKEN: {
        Check_Unofficial_Version(30);
        const int type = static_cast<int>(Parse_Float());
        if (type != 0 && type != 1) Fatal_Error("Illegal reflection_type.\n");
        f->reflection_type = type;
        break;
      }
      case CONSERVE_ENERGY_TOKEN:
        Check_Unofficial_Version(30);
        f->conserve_energy = 1;
        break;
      default:
        Unget_Token();
        Expect_Close_Brace();
        return;
    }
  }
}

void Filter_To_Transmit(Pigment* pigment) {
  if (pigment == nullptr) return;
  if (pigment->type == PLAIN_PATTERN) {
    pigment->colour[pTRANSM] += pigment->colour[pFILTER];
    pigment->colour[pFILTER] = 0.0f;
    return;
  }
  Blend_Map* map = pigment->blend_map;
  if (map == nullptr) return;
  // Built-in default maps are shared by every pigment and never changed.
  if (map->Users < 0) return;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    Blend_Map_Entry& e = map->Blend_Map_Entries[i];
    if (map->Type == PIGMENT_TYPE || map->Type == DENSITY_TYPE) {
      Filter_To_Transmit(e.Vals.Pigment);
    } else {
      e.Vals.Colour[pTRANSM] += e.Vals.Colour[pFILTER];
      e.Vals.Colour[pFILTER] = 0.0f;
    }
  }
}
