/*
 * Parses texture, finish, normal, material and tiles statements from the token stream into
 * heap-built shading records that the caller then owns. Parse_Texture_Body is the centre: it sends
 * scenes below language version 300 to Parse_Old_Texture, and otherwise starts from a named
 * texture or a copy of the default and fills in its parts. Tiles and materials call back into it
 * for the textures they contain. Parsers share CurrentToken and read one token ahead, so a token
 * that a loop does not know must be given back with Unget_Token before the loop ends. A part
 * already present is freed before a named copy replaces it.
 */
#include "parser/texture_statements.h"

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/messages.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/image_statements.h"
#include "parser/interior_statement.h"
#include "parser/maps_statements.h"
#include "parser/nesting_checks.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/transform.h"
#include "image/image_reader.h"
#include "shading/colour_maps.h"
#include "shading/interior.h"
#include "shading/normal.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "shading/warp.h"

namespace {

// A kind word of the flat syntax replaces the pattern's kind, and with it the image a
// copied image_map or bump_map held: released here, once.
void release_held_image(TPATTERN* t) {
  // Vals.image is read for these two kinds only, so this has to run while the type still names the
  // old kind. Clearing the pointer keeps a second kind word from freeing the same image again.
  if (t->type != BITMAP_PATTERN && t->type != IMAGE_PATTERN) return;
  Destroy_Image(t->Vals.image);
  t->Vals.image = nullptr;
}

// The language version from which textures use the block syntax.
constexpr int BLOCK_TEXTURE_VERSION = 300;
// The version from which the old syntax checks what its keywords apply to.
constexpr int CHECKED_OLD_TEXTURE_VERSION = 150;
constexpr int MAX_OCTAVES = 10;
// The text stops in mid-sentence because Interior_Keyword_Warning follows it with "should be
// specified in 'interior{...}' statement."
constexpr const char* REFRACTION_WARNING =
    "Refraction value unnecessary to turn on refraction.\nTo attenuate, the fade_power and fade_distance keywords ";

// Tests the current token without consuming it, so the caller has to give the token back before
// Parse_Float can read the whole expression.
bool token_starts_float() {
  const int id = CurrentToken.Token_Id;
  return id == FLOAT_FUNCT_TOKEN || id == DASH_TOKEN || id == PLUS_TOKEN || id == LEFT_PAREN_TOKEN;
}

// metallic and reflect_metallic: 1 alone, or the value when an expression follows.
float optional_amount() {
  // Looks one token ahead and always gives it back: "metallic 0.5" yields 0.5, while in "metallic
  // phong 1" the word phong stays for the caller's loop and the result is 1.
  Get_Token();
  const int id = CurrentToken.Token_Id;
  Unget_Token();
  if (id == FLOAT_FUNCT_TOKEN || id == DASH_TOKEN || id == PLUS_TOKEN || id == LEFT_PAREN_TOKEN)
    return static_cast<float>(Parse_Float());
  return 1.0f;
}

// Keeps the first three components of the colour; whatever else Parse_Colour read, such as filter
// or transmit, is dropped.
void parse_rgb(float out[3]) {
  Colour c;
  Parse_Colour(c);
  for (int i = 0; i < 3; i++) out[i] = c[i];
}

// Reads the amount, which is required, then thickness and turbulence in either order and any
// number of times, the last value winning. The first other token must be the closing brace.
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
      // Turbulence is read as a vector but kept as one number: <0.2, 0.5, 0.9> stores 0.2.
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
  // The result belongs to the caller in both cases, so it can be changed or destroyed without
  // touching DefaultTexture. The fresh layer gets no normal; its pointer is left as Create_Texture
  // set it.
  if (DefaultTexture != nullptr) return Copy_Textures(DefaultTexture);
  Texture* t = Create_Texture();
  t->pigment = Create_Pigment();
  t->finish = Create_Finish();
  return t;
}

// rotate, scale, translate, transform and matrix read into the transformation; false for
// any other token (left as the current token).
bool parse_transformation(Transform* local) {
  // The keyword has already been read as the current token, and just its argument is consumed
  // here. On false nothing has been consumed, so callers can test the same token against other
  // keywords.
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
      // The reference comes back as a block of its own: its contents are copied out and the block
      // is freed here, so nothing else may keep the pointer.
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
  // The keyword is turned into one local transformation first and applied afterwards, so several
  // keywords in a row act one after another in the order they are written.
  Transform local;
  if (!parse_transformation(&local)) return false;
  Transform_Textures(texture, &local);
  return true;
}

// warp and no_bump_scale of the extended edition; false for any other token.
bool parse_texture_warp(Texture* texture) {
  // Works on the given texture record alone, unlike a transformation, which is handed to
  // Transform_Textures for the layers.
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

// The parts of a plain layer that the flat syntax writes into, made when missing.
Pigment* layer_pigment(Texture* t) {
  if (t->pigment == nullptr) t->pigment = Create_Pigment();
  return t->pigment;
}
Finish* layer_finish(Texture* t) {
  if (t->finish == nullptr) t->finish = Create_Finish();
  return t->finish;
}
Tnormal* layer_normal(Texture* t) {
  if (t->normal == nullptr) {
    // A missing normal starts as a copy of the default texture's normal if there is one, so that
    // "frequency 2" alone adjusts the scene's default bumps instead of an empty normal.
    const Tnormal* d = DefaultTexture != nullptr ? DefaultTexture->normal : nullptr;
    t->normal = d != nullptr ? Copy_Tnormal(d) : Create_Tnormal();
  }
  return t->normal;
}

// The flat syntax accepts a keyword of a pigment, normal, finish or interior statement
// and says where it belongs.
void misplaced(int statement_id) { Misplaced_Keyword_Warning(CurrentToken.Token_Id, statement_id); }

float parse_float_field() { return static_cast<float>(Parse_Float()); }

// Finish stores the reciprocal of the written roughness: 0.05 is kept as 20. Zero cannot be
// inverted, so it is stored as 0 with a warning.
void set_roughness(Finish* f) {
  const double r = Parse_Float();
  if (r != 0.0) {
    f->roughness = static_cast<float>(1.0 / r);
  } else {
    f->roughness = 0.0f;
    Parse_Warning(0, "Zero roughness used.");
  }
}

// A pigment keyword of the flat syntax; false for any other token.
bool old_pigment_keyword(Texture* texture) {
  // Works in two steps. The first switch handles the turbulence keywords completely and rejects
  // foreign tokens before a pigment is made or a warning given; the second runs for accepted words
  // and changes the kind, the map or the colour. A new kind word has to be listed in both.
  const int id = CurrentToken.Token_Id;
  switch (id) {
    case AGATE_TOKEN:
    case BOZO_TOKEN:
    case GRANITE_TOKEN:
    case LEOPARD_TOKEN:
    case MARBLE_TOKEN:
    case ONION_TOKEN:
    case SPOTTED_TOKEN:
    case WOOD_TOKEN:
    case GRADIENT_TOKEN:
    case CHECKER_TOKEN:
    case HEXAGON_TOKEN:
    case IMAGE_MAP_TOKEN:
    case COLOUR_MAP_TOKEN:
    case QUICK_COLOUR_TOKEN:
    case MANDEL_TOKEN:
    case MANDEL3_TOKEN:
    case MANDEL4_TOKEN:
    case MAGNET1M_TOKEN:
    case MAGNET2M_TOKEN:
    case JULIA_TOKEN:
    case JULIA3_TOKEN:
    case JULIA4_TOKEN:
    case MAGNET1J_TOKEN:
    case MAGNET2J_TOKEN:
      break;
    case TURBULENCE_TOKEN: {
      Pigment* p = layer_pigment(texture);
      // Turbulence, octaves, omega and lambda leave the pattern kind alone and write into the same
      // last turbulence warp, so they can be given in any order and before or after the kind word.
      Parse_Vector(last_turbulence_warp(&p->warps)->Vals.Turb.turbulence);
      return true;
    }
    case OCTAVES_TOKEN: {
      Pigment* p = layer_pigment(texture);
      const double v = Parse_Float();
      // The range is enforced before the cast, so the conversion to int cannot overflow: 0.5 gives
      // 1, 3.7 gives 3 and 25 gives 10. The negated comparison also sends a NaN to 1.
      const int octaves = !(v >= 1.0) ? 1 : (v > MAX_OCTAVES ? MAX_OCTAVES : static_cast<int>(v));
      last_turbulence_warp(&p->warps)->Vals.Turb.octaves = octaves;
      return true;
    }
    case OMEGA_TOKEN:
      last_turbulence_warp(&layer_pigment(texture)->warps)->Vals.Turb.omega = parse_float_field();
      return true;
    case LAMBDA_TOKEN:
      last_turbulence_warp(&layer_pigment(texture)->warps)->Vals.Turb.lambda = parse_float_field();
      return true;
    default:
      return false;
  }

  misplaced(PIGMENT_TOKEN);
  Pigment* p = layer_pigment(texture);
  // Colour_map and quick_colour keep the pattern kind, so the image and kind data must survive
  // them. Every other word replaces the kind, and the old data has to go while p->type still
  // describes it.
  if (id != COLOUR_MAP_TOKEN && id != QUICK_COLOUR_TOKEN) release_held_image(p);
  if (id != COLOUR_MAP_TOKEN && id != QUICK_COLOUR_TOKEN) Destroy_TPat_Kind_Data(p);  // objects, caches, pigments
  switch (id) {
    // The old keywords set the kind alone: no wave shape comes with marble or wood.
    case AGATE_TOKEN:
      p->type = AGATE_PATTERN;
      p->Vals.Agate_Turb_Scale = 1.0f;
      // The returned warp is not used; the call is made for its effect on the pigment's warp list.
      last_turbulence_warp(&p->warps);
      break;
    case BOZO_TOKEN: p->type = BOZO_PATTERN; break;
    case GRANITE_TOKEN: p->type = GRANITE_PATTERN; break;
    case LEOPARD_TOKEN: p->type = LEOPARD_PATTERN; break;
    case MARBLE_TOKEN: p->type = MARBLE_PATTERN; break;
    case ONION_TOKEN: p->type = ONION_PATTERN; break;
    case SPOTTED_TOKEN: p->type = SPOTTED_PATTERN; break;
    case WOOD_TOKEN: p->type = WOOD_PATTERN; break;
    case GRADIENT_TOKEN:
      p->type = GRADIENT_PATTERN;
      Parse_Vector(p->Vals.Gradient);
      break;
    case CHECKER_TOKEN:
    case HEXAGON_TOKEN: {
      const bool checker = id == CHECKER_TOKEN;
      p->type = checker ? CHECKER_PATTERN : HEXAGON_PATTERN;
      p->frequency = 0.0f;
      // The slot is cleared between freeing the old map and parsing the new one, so the pigment
      // never points to a freed map while the list is being read. The colour_map case below does
      // the same.
      Destroy_Blend_Map(p->blend_map);
      p->blend_map = nullptr;
      // Checker takes up to two colours and hexagon up to three, each with its own default map.
      p->blend_map = checker ? Parse_Blend_List(2, &Check_Default_Map, COLOUR_TYPE)
                             : Parse_Blend_List(3, &Hex_Default_Map, COLOUR_TYPE);
      break;
    }
    case IMAGE_MAP_TOKEN:
      p->type = BITMAP_PATTERN;
      p->frequency = 0.0f;
      Parse_Image_Map(p);
      break;
    case COLOUR_MAP_TOKEN:
      // The test sees the kind as set so far, so word order matters: on a plain pigment,
      // colour_map before marble warns, while marble before colour_map does not. The map is read
      // and stored either way.
      if (p->type == PLAIN_PATTERN || p->type == BITMAP_PATTERN || p->type == CHECKER_PATTERN)
        Parse_Warning(150, "Cannot use color map with this pigment type.");
      Destroy_Blend_Map(p->blend_map);
      p->blend_map = nullptr;
      p->blend_map = Parse_Colour_Map();
      break;
    case QUICK_COLOUR_TOKEN: {
      Colour c;
      // The colour is always parsed so that its tokens are consumed, but it is stored only when
      // the quality flags ask for quick colours.
      Parse_Colour(c);
      if (Options.QualityFlags & Q_QUICK_COLOURS) p->colour = c;
      break;
    }
    default:
      // The fractal keywords, read as in a pigment body.
      Parse_Fractal_Kind(p, id);
      break;
  }
  return true;
}

// A normal keyword of the flat syntax; false for any other token.
bool old_normal_keyword(Texture* texture) {
  // NO_PATTERN in kind means the word is accepted but is not one of the simple bump kinds;
  // bump_map, frequency and phase go on with it and are told apart by id below.
  const int id = CurrentToken.Token_Id;
  uint16_t kind = NO_PATTERN;
  switch (id) {
    case BUMPS_TOKEN: kind = BUMPS_PATTERN; break;
    case DENTS_TOKEN: kind = DENTS_PATTERN; break;
    case RIPPLES_TOKEN: kind = RIPPLES_PATTERN; break;
    case WAVES_TOKEN: kind = WAVES_PATTERN; break;
    case WRINKLES_TOKEN: kind = WRINKLES_PATTERN; break;
    case BUMP_MAP_TOKEN:
    case FREQUENCY_TOKEN:
    case PHASE_TOKEN: break;
    default: return false;
  }
  misplaced(NORMAL_TOKEN);
  Tnormal* n = layer_normal(texture);
  // Frequency and phase adjust the present normal, so a bump_map given earlier keeps its image
  // through them; the words that set a new kind give it up first.
  if (kind != NO_PATTERN || id == BUMP_MAP_TOKEN) release_held_image(n);
  if (kind != NO_PATTERN) {
    n->type = kind;
    // A kind word is followed by its amount in the flat syntax, so "bumps 0.4" sets both the type
    // and the amount.
    n->amount = parse_float_field();
    return true;
  }
  if (id == BUMP_MAP_TOKEN) {
    n->type = BITMAP_PATTERN;
    n->frequency = 0.0f;
    Parse_Bump_Map(n);
    return true;
  }
  // Frequency and phase shape only the wave normals; other kinds keep the value unused.
  const bool frequency = id == FREQUENCY_TOKEN;
  const float value = parse_float_field();
  if (frequency) n->frequency = value;
  else n->phase = value;
  // The value is already stored when this is tested, so the warning changes nothing. The kind is
  // the one read so far: "frequency 3" before "ripples 0.5" can warn, while the opposite order
  // does not.
  if (Options.LanguageVersion >= CHECKED_OLD_TEXTURE_VERSION && n->type != RIPPLES_PATTERN &&
      n->type != WAVES_PATTERN)
    Parse_Warning(150, frequency ? "Cannot use frequency with this normal." : "Cannot use phase with this normal.");
  return true;
}

// A finish or interior keyword of the flat syntax; false for any other token.
bool old_finish_keyword(Texture* texture) {
  // The first switch picks which statement the warning names and turns away foreign tokens, so
  // that layer_finish creates nothing for them. The second reads the value; a new keyword must be
  // added to both, since its default branch treats whatever is left as refraction.
  const int id = CurrentToken.Token_Id;
  switch (id) {
    case AMBIENT_TOKEN:
    case BRILLIANCE_TOKEN:
    case CRAND_TOKEN:
    case DIFFUSE_TOKEN:
    case PHONG_TOKEN:
    case PHONG_SIZE_TOKEN:
    case SPECULAR_TOKEN:
    case METALLIC_TOKEN:
    case REFLECTION_TOKEN:
    case ROUGHNESS_TOKEN:
      misplaced(FINISH_TOKEN);
      break;
    case IOR_TOKEN:
    case DISPERSION_TOKEN:
    case DISP_NELEMS_TOKEN:
    case REFRACTION_TOKEN:
      misplaced(INTERIOR_TOKEN);
      break;
    default:
      return false;
  }
  Finish* f = layer_finish(texture);
  switch (id) {
    case AMBIENT_TOKEN: {
      const float a = parse_float_field();
      // One number fills all three components: "ambient 0.2" gives 0.2, 0.2, 0.2, where a finish
      // block reads a colour instead.
      for (float& c : f->ambient) c = a;
      break;
    }
    case BRILLIANCE_TOKEN: f->brilliance = parse_float_field(); break;
    case CRAND_TOKEN: f->crand = parse_float_field(); break;
    case DIFFUSE_TOKEN: f->diffuse = parse_float_field(); break;
    case PHONG_TOKEN: f->phong = parse_float_field(); break;
    case PHONG_SIZE_TOKEN: f->phong_size = parse_float_field(); break;
    case SPECULAR_TOKEN: f->specular = parse_float_field(); break;
    // No value is read after metallic here, unlike in a finish block, where optional_amount looks
    // for one.
    case METALLIC_TOKEN: f->metallic = 1.0f; break;
    case REFLECTION_TOKEN: {
      const float r = parse_float_field();
      // Equal ends make the reflection constant over the angle range; in a finish block the two
      // can be set apart afterwards.
      for (int i = 0; i < 3; i++) f->reflection_max[i] = f->reflection_min[i] = r;
      f->reflection_falloff = 1.0f;
      break;
    }
    case ROUGHNESS_TOKEN: set_roughness(f); break;
    case IOR_TOKEN:
      f->ior = parse_float_field();
      Interior_Keyword_Warning("Index of refraction value");
      break;
    case DISPERSION_TOKEN:
      f->dispersion = parse_float_field();
      Interior_Keyword_Warning("Index of refraction value");
      break;
    case DISP_NELEMS_TOKEN:
      f->disp_nelems = static_cast<int>(Parse_Float());
      Interior_Keyword_Warning("Index of refraction value");
      break;
    default:  // refraction
      f->refraction = parse_float_field();
      Interior_Keyword_Warning(REFRACTION_WARNING);
      break;
  }
  return true;
}

}  // namespace

// The text is the start of a sentence that the second message completes, so callers pass a phrase
// such as "Caustics value" without a full stop.
void Interior_Keyword_Warning(const char* text) {
  Parse_Warning(0, text);
  Warning(0, "should be specified in 'interior{...}' statement.\n");
  Compatibility_Note(0);
}

// Reads its own braces, so callers must not consume them. An identifier as the first token
// replaces the finish in the slot; without one, the keywords change the finish already there, and
// values not mentioned keep what they had, for example from the default texture. On return the
// slot holds a finish that its owner must free.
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
        Interior_Keyword_Warning(REFRACTION_WARNING);
        break;
      case METALLIC_TOKEN: f->metallic = optional_amount(); break;
      case PHONG_TOKEN: f->phong = static_cast<float>(Parse_Float()); break;
      case PHONG_SIZE_TOKEN: f->phong_size = static_cast<float>(Parse_Float()); break;
      case SPECULAR_TOKEN: f->specular = static_cast<float>(Parse_Float()); break;
      case ROUGHNESS_TOKEN: set_roughness(f); break;
      case REFLECTION_TOKEN: {
        float c[3];
        parse_rgb(c);
        // Resets both ends, the falloff and the type, so reflection has to come before
        // reflection_min, reflection_max, reflection_falloff or reflection_type if those are to
        // last.
        for (int i = 0; i < 3; i++) f->reflection_max[i] = f->reflection_min[i] = c[i];
        f->reflection_falloff = 1.0f;
        f->reflection_type = 0;
        break;
      }
      // Kept as a reciprocal, like roughness: an exponent of 2 is stored as 0.5.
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
        // The value is truncated before the test, so 1.7 counts as 1 and is accepted, while 2 is
        // refused.
        if (type != 0 && type != 1) Fatal_Error("Illegal reflection_type.\n");
        f->reflection_type = type;
        break;
      }
      case CONSERVE_ENERGY_TOKEN:
        Check_Unofficial_Version(30);
        f->conserve_energy = 1;
        break;
      // The first unknown token ends the body, and it must be the closing brace; a misspelt
      // keyword is therefore reported as a missing brace.
      default:
        Unget_Token();
        Expect_Close_Brace();
        return;
    }
  }
}

// Moves the filter share into transmit and keeps their sum: filter 0.3 with transmit 0.2 becomes 0
// and 0.5. A second call adds zero and changes nothing. A plain pigment is changed in its own
// colour, a patterned one in its map, and a null pigment or missing map is left alone.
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
    // Entries of these two map types hold whole pigments, which may have maps of their own, so the
    // function calls itself on each.
    if (map->Type == PIGMENT_TYPE || map->Type == DENSITY_TYPE) {
      Filter_To_Transmit(e.Vals.Pigment);
    } else {
      e.Vals.Colour[pTRANSM] += e.Vals.Colour[pFILTER];
      e.Vals.Colour[pFILTER] = 0.0f;
    }
  }
}

// Expects the caller to read both braces, unlike Parse_Finish_Body. A leading identifier replaces
// the normal in the slot; otherwise an existing one is modified further, and an empty slot is
// filled from the default texture before the pattern body is parsed.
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
    // Each helper leaves a token it does not know untouched, so the second can test the same one,
    // and the token that neither takes goes back to the caller.
    if (parse_texture_warp(texture) || parse_texture_transform(texture)) continue;
    Unget_Token();
    return;
  }
}

// The caller reads the braces and owns the result, which is never null. The flag "specified"
// records that a named texture, a part or a transformation has settled what the texture is; while
// it is false, the body may still turn out to be a material map, tiles or a pattern.
Texture* Parse_Texture_Body() {
  if (Options.LanguageVersion < BLOCK_TEXTURE_VERSION) return Parse_Old_Texture();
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

  // Bare identifiers are accepted only ahead of the pigment, normal and finish blocks: this first
  // loop ends at the first other token, and the second loop does not know them.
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
      // Does not set "specified", so a body that opens with a warp can still go on to a pattern
      // with a texture map; the warp is already in the record that Parse_Pattern_Body then fills.
      if (parse_texture_warp(texture)) continue;
      Unget_Token();
      break;
    }
  } else {
    Parse_Texture_Transforms(texture);
  }
  if (specified) return texture;

  // Nothing made it a plain texture: a material map, tiles, a pattern with a texture map,
  // or the default texture.
  Get_Token();
  if (CurrentToken.Token_Id == MATERIAL_MAP_TOKEN) {
    // Material maps and tiles build their own record, so the working copy made from the default is
    // freed first. Transformations and warps may still follow.
    Destroy_Textures(texture);
    texture = Parse_Material_Map();
    Parse_Texture_Transforms(texture);
    return texture;
  }
  if (CurrentToken.Token_Id == TILES_TOKEN) {
    Destroy_Textures(texture);
    texture = Parse_Tiles();
    Parse_Texture_Transforms(texture);
    return texture;
  }
  Unget_Token();
  // A patterned texture takes its look from its map, not from parts of its own. The pointers are
  // cleared as well as freed because Destroy_Textures may run on this same record just below.
  Destroy_Pigment(texture->pigment);
  Destroy_Tnormal(texture->normal);
  Destroy_Finish(texture->finish);
  texture->pigment = nullptr;
  texture->normal = nullptr;
  texture->finish = nullptr;
  Parse_Pattern_Body(texture, TEXTURE_MODE);
  // Relies on the order of the pattern constants: kinds above PLAIN_PATTERN are real patterns. An
  // empty "texture { }" ends here with its parts already gone, so the record is dropped and a new
  // copy of the default is returned.
  if (texture->type > PLAIN_PATTERN) return texture;
  Destroy_Textures(texture);
  return copy_of_default_texture();
}

// Reads its own braces and adds to the given material. Textures are layered onto those already
// present, so several texture blocks make several layers, whereas a named material's interior
// replaces the current one.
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
    // Acts on what has been read so far: in "texture {A} rotate y*90 texture {B}" layer A is
    // turned and layer B is not.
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

// Builds a checker texture whose map has two texture entries, at 0 and 1, and returns it to the
// caller, who owns it.
Texture* Parse_Tiles() {
  // Parse_Texture_Body and this function call each other, so tiles inside tiles recurse. The scope
  // object has to stay a named local to last for the whole call.
  const Pattern_Nesting_Scope nesting("tiles");
  Texture* tiles = Create_Texture();
  tiles->type = CHECKER_PATTERN;
  Blend_Map* map = Create_Blend_Map();
  map->Type = TEXTURE_TYPE;
  map->Transparency_Flag = 1;
  map->Number_Of_Entries = 2;
  map->Blend_Map_Entries = Create_Blend_Map_Entries(2);
  for (int i = 0; i < 2; i++) {
    map->Blend_Map_Entries[i].Value = static_cast<float>(i);
    // Null marks a side without a texture. Layer_Texture builds on this slot, and the final loop
    // tests it, so it must be set before parsing starts.
    map->Blend_Map_Entries[i].Vals.Texture = nullptr;
  }
  tiles->blend_map = map;

  Expect_Open_Brace();
  // The textures before tile2 cover the cells where the checker is 1, those after it the
  // other cells.
  for (int entry = 1; entry >= 0; entry--) {
    if (entry == 0) {
      Get_Token();
      if (CurrentToken.Token_Id != TILE2_TOKEN) Expected_Token_Error(TILE2_TOKEN);
    }
    for (;;) {
      Get_Token();
      if (CurrentToken.Token_Id != TEXTURE_TOKEN) {
        Unget_Token();
        break;
      }
      Expect_Open_Brace();
      Texture* texture = Parse_Texture_Body();
      Expect_Close_Brace();
      Layer_Texture(&map->Blend_Map_Entries[entry].Vals.Texture, texture);
    }
  }
  Expect_Close_Brace();
  // A side given no texture would have nothing to shade its cells with: it shows the
  // scene's default texture.
  for (int i = 0; i < 2; i++)
    if (map->Blend_Map_Entries[i].Vals.Texture == nullptr)
      map->Blend_Map_Entries[i].Vals.Texture = copy_of_default_texture();
  // Runs last, when both entries have their final textures.
  Measure_Blend_Map(map);
  return tiles;
}

// Reads the flat syntax, in which pigment, normal and finish keywords stand directly in the
// texture body and are sorted into the layer's parts. Its caller reads the braces and owns the
// result. The order is a base texture, then bare identifiers, then keywords and blocks in any
// order, where later words overwrite earlier ones.
Texture* Parse_Old_Texture() {
  Texture* texture = nullptr;
  Get_Token();
  switch (CurrentToken.Token_Id) {
    case MATERIAL_MAP_TOKEN: texture = Parse_Material_Map(); break;
    case TEXTURE_ID_TOKEN: texture = Copy_Textures(static_cast<Texture*>(CurrentToken.Data)); break;
    case TILES_TOKEN: texture = Parse_Tiles(); break;
    default:
      Unget_Token();
      texture = copy_of_default_texture();
      break;
  }
  // A patterned base accepts only warps and transformations, since it has no parts for the
  // keywords to write into.
  if (texture->type != PLAIN_PATTERN) {
    Parse_Texture_Transforms(texture);
    return texture;
  }

  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    if (id == FINISH_ID_TOKEN) {
      Destroy_Finish(texture->finish);
      texture->finish = Copy_Finish(static_cast<const Finish*>(CurrentToken.Data));
    } else if (id == PIGMENT_ID_TOKEN) {
      Destroy_Pigment(texture->pigment);
      texture->pigment = Copy_Pigment(static_cast<const Pigment*>(CurrentToken.Data));
    } else if (id == NORMAL_ID_TOKEN) {
      Destroy_Tnormal(texture->normal);
      texture->normal = Copy_Tnormal(static_cast<const Tnormal*>(CurrentToken.Data));
    } else {
      Unget_Token();
      break;
    }
  }

  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    // A bare number is the crand amount, so "0.05" alone sets crand to 0.05. The token is given
    // back first because Parse_Float must see the start of the expression.
    if (token_starts_float()) {
      Unget_Token();
      layer_finish(texture)->crand = parse_float_field();
      Parse_Warning(150, "Should use crand keyword in finish statement.");
      continue;
    }
    if (id == COLOUR_TOKEN || id == COLOUR_KEY_TOKEN || id == COLOUR_ID_TOKEN) {
      Misplaced_Keyword_Warning(COLOUR_TOKEN, PIGMENT_TOKEN);
      // Parse_Colour reads the colour keyword or identifier itself, so the token has to be
      // returned. The image is released before the type becomes plain, since afterwards nothing
      // would show that one was held.
      Unget_Token();
      Pigment* p = layer_pigment(texture);
      release_held_image(p);
      p->type = PLAIN_PATTERN;
      Parse_Colour(p->colour);
      continue;
    }
    // The order of the three does not matter for the result, as they share no keyword; each
    // consumes input only when it returns true, so the switch below still sees the same token.
    if (old_pigment_keyword(texture) || old_normal_keyword(texture) || old_finish_keyword(texture)) continue;
    switch (id) {
      case PIGMENT_TOKEN:
        Expect_Open_Brace();
        Parse_Pigment_Body(&texture->pigment);
        Expect_Close_Brace();
        continue;
      case NORMAL_TOKEN:
        Expect_Open_Brace();
        Parse_Normal_Body(&texture->normal);
        Expect_Close_Brace();
        continue;
      case FINISH_TOKEN:
        Parse_Finish_Body(&texture->finish);  // reads its own braces
        continue;
      case TEXTURE_ID_TOKEN:
        Parse_Warning(0, "Texture identifier overwriting previous values.");
        // Everything read so far is thrown away, including keywords already applied, and parsing
        // goes on with the copy.
        Destroy_Textures(texture);
        texture = Copy_Textures(static_cast<Texture*>(CurrentToken.Data));
        // A patterned texture has no pigment, normal or finish for the keywords to fill.
        if (texture->type != PLAIN_PATTERN) {
          Parse_Texture_Transforms(texture);
          return texture;
        }
        continue;
      default:
        break;
    }
    if (parse_texture_transform(texture)) continue;
    Unget_Token();
    break;
  }

  // Reached after all keywords, because a kind may be given anywhere in the body. The test is made
  // only if CheckPigmentType is set and the language version is at least 150.
  if (CheckPigmentType && texture->pigment != nullptr && texture->pigment->type == NO_PATTERN &&
      Options.LanguageVersion >= CHECKED_OLD_TEXTURE_VERSION)
    Expected_Token_Error(PIGMENT_ID_TOKEN);
  // The loop above does not know warp or no_bump_scale, so they are read here. Once one appears,
  // only warps and transformations may follow; a later pigment keyword is left for the caller.
  Parse_Texture_Transforms(texture);
  return texture;
}
