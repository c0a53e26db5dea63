#include "parser/texture_statements.h"

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/messages.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/image_statements.h"
#include "parser/interior_statement.h"
#include "parser/maps_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "core/memory.h"
#include "core/transform.h"
#include "shading/interior.h"
#include "shading/normal.h"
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

// A copy of the scene's default texture, or a fresh plain layer when no parse made one.
Texture* copy_of_default_texture() {
  if (DefaultTexture != nullptr) return Copy_Textures(DefaultTexture);
  Texture* t = Create_Texture();
  t->pigment = Create_Pigment();
  t->finish = Create_Finish();
  return t;
}

// rotate, scale, translate, transform and matrix read into the transformation; false for
// any other token (left as the current token).
bool parse_transformation(Transform* local) {
  Vector v;
  switch (CurrentToken.Token_Id) {
    case ROTATE_TOKEN:
      Parse_Vector(v);
      Rotation_Transform(local, v);
      return true;
    case SCALE_TOKEN:
      Parse_Scale_Vector(v);
      Scaling_Transform(local, v);
      return true;
    case TRANSLATE_TOKEN:
      Parse_Vector(v);
      Translation_Transform(local, v);
      return true;
    case TRANSFORM_TOKEN: {
      Transform* t = Parse_Transform_Ref();
      *local = *t;
      MEM_FREE(t);
      return true;
    }
    case MATRIX_TOKEN: {
      Matrix m;
      Parse_Matrix_12(m);
      Matrix_To_Transform(local, m);
      return true;
    }
    default:
      return false;
  }
}

// A transformation applied to every layer; false for any other token.
bool parse_texture_transform(Texture* texture) {
  Transform local;
  if (!parse_transformation(&local)) return false;
  Transform_Textures(texture, &local);
  return true;
}

// warp and no_bump_scale of the extended edition; false for any other token.
bool parse_texture_warp(Texture* texture) {
  switch (CurrentToken.Token_Id) {
    case WARP_TOKEN:
      Check_Unofficial_Version(30);
      Expect_Open_Brace();
      Parse_Warp_List(&texture->warps);
      Expect_Close_Brace();
      return true;
    case NO_BUMP_SCALE_TOKEN:
      Check_Unofficial_Version(30);
      texture->flags |= DONT_SCALE_BUMPS_FLAG;
      return true;
    default:
      return false;
  }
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

void Parse_Normal_Body(Tnormal** slot) {
  Get_Token();
  if (CurrentToken.Token_Id == NORMAL_ID_TOKEN) {
    Destroy_Tnormal(*slot);
    *slot = Copy_Tnormal(static_cast<const Tnormal*>(CurrentToken.Data));
  } else {
    Unget_Token();
  }
  if (*slot == nullptr) {
    const Tnormal* d = DefaultTexture != nullptr ? DefaultTexture->normal : nullptr;
    *slot = d != nullptr ? Copy_Tnormal(d) : Create_Tnormal();
  }
  Parse_Pattern_Body(*slot, NORMAL_MODE);
}

void Parse_Texture_Transforms(Texture* texture) {
  for (;;) {
    Get_Token();
    if (parse_texture_warp(texture) || parse_texture_transform(texture)) continue;
    Unget_Token();
    return;
  }
}

Texture* Parse_Texture_Body() {
  Texture* texture = nullptr;
  bool specified = false;
  Get_Token();
  if (CurrentToken.Token_Id == TEXTURE_ID_TOKEN) {
    texture = Copy_Textures(static_cast<Texture*>(CurrentToken.Data));
    specified = true;
  } else {
    Unget_Token();
    texture = copy_of_default_texture();
  }

  if (texture->type == PLAIN_PATTERN) {
    for (;;) {
      Get_Token();
      const int id = CurrentToken.Token_Id;
      if (id == FINISH_ID_TOKEN) {
        Misplaced_Keyword_Warning(FINISH_ID_TOKEN, FINISH_TOKEN);
        Destroy_Finish(texture->finish);
        texture->finish = Copy_Finish(static_cast<const Finish*>(CurrentToken.Data));
      } else if (id == PIGMENT_ID_TOKEN) {
        Misplaced_Keyword_Warning(PIGMENT_ID_TOKEN, PIGMENT_TOKEN);
        Destroy_Pigment(texture->pigment);
        texture->pigment = Copy_Pigment(static_cast<const Pigment*>(CurrentToken.Data));
      } else if (id == NORMAL_ID_TOKEN) {
        Misplaced_Keyword_Warning(NORMAL_ID_TOKEN, NORMAL_TOKEN);
        Destroy_Tnormal(texture->normal);
        texture->normal = Copy_Tnormal(static_cast<const Tnormal*>(CurrentToken.Data));
      } else {
        Unget_Token();
        break;
      }
      specified = true;
    }
    for (;;) {
      Get_Token();
      switch (CurrentToken.Token_Id) {
        case FINISH_TOKEN:
          Parse_Finish_Body(&texture->finish);  // reads its own braces
          specified = true;
          continue;
        case PIGMENT_TOKEN:
          Expect_Open_Brace();
          Parse_Pigment_Body(&texture->pigment);
          Expect_Close_Brace();
          specified = true;
          continue;
        case NORMAL_TOKEN:
          Expect_Open_Brace();
          Parse_Normal_Body(&texture->normal);
          Expect_Close_Brace();
          specified = true;
          continue;
        default:
          break;
      }
      if (parse_texture_transform(texture)) {
        specified = true;
        continue;
      }
      if (parse_texture_warp(texture)) continue;
      Unget_Token();
      break;
    }
  } else {
    Parse_Texture_Transforms(texture);
  }
  if (specified) return texture;

  // Nothing made it a plain texture: a pattern with a texture map, or the default texture.
  Get_Token();
  if (CurrentToken.Token_Id == MATERIAL_MAP_TOKEN) {
    Destroy_Textures(texture);
    texture = Parse_Material_Map();
    Parse_Texture_Transforms(texture);
    return texture;
  }
  if (CurrentToken.Token_Id == TILES_TOKEN)
    Fatal_Error("%s is not supported in this build.", Token_Keyword_Text(CurrentToken.Token_Id));
  Unget_Token();
  Destroy_Pigment(texture->pigment);
  Destroy_Tnormal(texture->normal);
  Destroy_Finish(texture->finish);
  texture->pigment = nullptr;
  texture->normal = nullptr;
  texture->finish = nullptr;
  Parse_Pattern_Body(texture, TEXTURE_MODE);
  if (texture->type > PLAIN_PATTERN) return texture;
  Destroy_Textures(texture);
  return copy_of_default_texture();
}

void Parse_Material_Body(Material* material) {
  Expect_Open_Brace();
  Get_Token();
  if (CurrentToken.Token_Id == MATERIAL_ID_TOKEN) {
    const Material* named = static_cast<const Material*>(CurrentToken.Data);
    Layer_Texture(&material->texture, Copy_Textures(named->texture));
    Layer_Texture(&material->interior_texture, Copy_Textures(named->interior_texture));
    Destroy_Interior(material->interior);
    material->interior = Copy_Interior(named->interior);
  } else {
    Unget_Token();
  }
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case TEXTURE_TOKEN: {
        Expect_Open_Brace();
        Texture* texture = Parse_Texture_Body();
        Expect_Close_Brace();
        Layer_Texture(&material->texture, texture);
        continue;
      }
      case INTERIOR_TEXTURE_TOKEN: {
        Check_Unofficial_Version(30);
        Expect_Open_Brace();
        Texture* texture = Parse_Texture_Body();
        Expect_Close_Brace();
        Layer_Texture(&material->interior_texture, texture);
        continue;
      }
      case INTERIOR_TOKEN:
        Parse_Interior_Body(&material->interior);
        continue;
      default:
        break;
    }
    // The interior texture stays where it is: it is fixed to the object, not to the material.
    Transform local;
    if (parse_transformation(&local)) {
      Transform_Textures(material->texture, &local);
      Transform_Interior(material->interior, &local);
      continue;
    }
    Unget_Token();
    break;
  }
  Expect_Close_Brace();
}
