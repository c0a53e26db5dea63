/*
 * Reads colour maps, #default blocks, matrices and transform blocks, and links textures and
 * objects into their lists. The readers pull tokens one at a time and push back the first one that
 * isn't theirs, so the closing brace check sees it. Transform blocks call themselves through
 * Parse_Transform_Ref and are bounded by a nesting counter. The #default block works on copies and
 * swaps each into the global defaults only when it has been read completely. Functions that return
 * a pointer hand its ownership to the caller, while the list functions take over what they are
 * given.
 */
#include "parser/maps_statements.h"

#include <cmath>

#include "core/blend_map.h"
#include "core/camera.h"
#include "core/depth_limits.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "parser/camera_statement.h"
#include "parser/expressions.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/texture_statements.h"
#include "shading/normal.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "parser/tokenizer.h"

namespace {

bool same_entry(const Blend_Map_Entry& a, const Blend_Map_Entry& b) {
  if (a.Value != b.Value) return false;
  for (int i = 0; i < 5; i++)
    if (a.Vals.Colour[i] != b.Vals.Colour[i]) return false;
  return true;
}

void add_colour_entry(Blend_Map_Entry* entries, int* count, double value, const Colour& colour) {
  if (*count >= MAX_BLEND_MAP_ENTRIES) Fatal_Error("Blend_Map too long.");
  Blend_Map_Entry& e = entries[(*count)++];
  e.Value = static_cast<float>(value);
  e.Vals.Colour = colour;
}

void colour_from_expression(Colour& colour, const ExpressionValue value) {
  for (int i = 0; i < 5; i++) colour[i] = static_cast<float>(value[i]);
}

// Transform blocks read inside transform blocks.
int transform_blocks_read = 0;

}  // namespace

// Reads either a declared map, which must be followed at once by the closing brace, or a list of
// entries in square brackets. Entries keep the order in which they were written; nothing here
// sorts them.
Blend_Map* Parse_Colour_Map() {
  Expect_Open_Brace();
  Get_Token();
  if (CurrentToken.Token_Id == COLOUR_MAP_ID_TOKEN) {
    Blend_Map* shared = Copy_Blend_Map(static_cast<Blend_Map*>(CurrentToken.Data));
    Expect_Close_Brace();
    return shared;
  }
  Unget_Token();

  // Scratch of the largest map; trimmed to the count at the end.
  Blend_Map_Entry* entries = Create_Blend_Map_Entries(MAX_BLEND_MAP_ENTRIES);
  // A fatal error releases every tracked block itself: nothing here frees on unwinding.
  int count = 0;

  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id != LEFT_SQUARE_TOKEN) {
      Unget_Token();
      break;
    }
    const double value = Parse_Float();
    Skip_Optional_Comma();
    for (;;) {
      Get_Token();
      const int id = CurrentToken.Token_Id;
      // These tokens can begin a number or a vector, and the width of the expression tells the
      // forms apart: 1 is the second value of the old form, 5 is a complete colour.
      if (id == FLOAT_FUNCT_TOKEN || id == DASH_TOKEN || id == LEFT_PAREN_TOKEN || id == PLUS_TOKEN) {
        Unget_Token();
        ExpressionValue e = {0, 0, 0, 0, 0};
        const int width = Parse_Complete_Expression(e, 1);
        if (width == 1) {
          // The old form: [first value, second value colour A colour B].
          Colour first;
          Colour second;
          Parse_Colour(first);
          Get_Token();
          if (CurrentToken.Token_Id != COLOUR_TOKEN) Expected_Token_Error(COLOUR_TOKEN);
          Unget_Token();
          Parse_Colour(second);
          // One bracket of the old form gives two entries: [0.0, 0.5 color A color B] becomes A at
          // 0.0 and B at 0.5.
          add_colour_entry(entries, &count, value, first);
          add_colour_entry(entries, &count, e[0], second);
        } else if (width == 5) {
          Colour colour;
          colour_from_expression(colour, e);
          add_colour_entry(entries, &count, value, colour);
        } else {
          Fatal_Error("Illegal expression syntax in color_map.");
        }
        break;
      }
      if (id == COLOUR_KEY_TOKEN || id == COLOUR_TOKEN || id == COLOUR_ID_TOKEN) {
        Unget_Token();
        Colour colour;
        Parse_Colour(colour);
        add_colour_entry(entries, &count, value, colour);
        break;
      }
      // Skipping on past the entry's end or the file's end would never stop.
      if (id == END_OF_FILE_TOKEN || id == RIGHT_SQUARE_TOKEN || id == RIGHT_CURLY_TOKEN)
        Expected_Error("color");
    }
    Get_Token();
    if (CurrentToken.Token_Id != RIGHT_SQUARE_TOKEN) Expected_Token_Error(RIGHT_SQUARE_TOKEN);
  }
  if (count == 0) Fatal_Error("Must have at least one color in color map.");

  // Neighbours equal in value and colour are one entry.
  int kept = 1;
  for (int i = 1; i < count; i++)
    if (!same_entry(entries[i], entries[kept - 1])) entries[kept++] = entries[i];

  Blend_Map* map = Create_Blend_Map();
  map->Type = COLOUR_TYPE;
  map->Transparency_Flag = 1;
  map->Number_Of_Entries = static_cast<int16_t>(kept);
  // The scratch array itself becomes the map's array, cut down to the entries kept.
  map->Blend_Map_Entries = static_cast<Blend_Map_Entry*>(
      MEM_REALLOC(entries, sizeof(Blend_Map_Entry) * static_cast<size_t>(kept), "blend map entries"));
  Expect_Close_Brace();
  return map;
}

// Each part is read into a copy, and only then is the current default destroyed and replaced. The
// default is looked up again after reading because a nested #default may have swapped it, and the
// pointer seen before would then be stale. For a part that both set, the outer block's version
// wins. Default_Texture_Changed has to follow every change to the default texture.
void Parse_Default_Block() {
  // A #default met inside another one's body hands the check back as it found it.
  const short check_pigment_type = CheckPigmentType;
  CheckPigmentType = 0;
  Expect_Open_Brace();
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == CAMERA_TOKEN) {
      // Read into a copy: a #default met inside this camera body may replace the default
      // camera itself.
      Camera* camera = Copy_Camera(DefaultCamera);
      Parse_Camera_Body(&camera);
      Destroy_Camera(DefaultCamera);
      DefaultCamera = camera;
      continue;
    }
    if (CurrentToken.Token_Id == PIGMENT_TOKEN) {
      Pigment* pigment = Copy_Pigment(DefaultTexture->pigment);
      Expect_Open_Brace();
      Parse_Pigment_Body(&pigment);
      Expect_Close_Brace();
      Destroy_Pigment(DefaultTexture->pigment);
      DefaultTexture->pigment = pigment;
      Default_Texture_Changed();
      continue;
    }
    if (CurrentToken.Token_Id == FINISH_TOKEN) {
      // Unlike for pigment and normal, the braces are left to the body reader here.
      Finish* finish = Copy_Finish(DefaultTexture->finish);
      Parse_Finish_Body(&finish);
      Destroy_Finish(DefaultTexture->finish);
      DefaultTexture->finish = finish;
      Default_Texture_Changed();
      continue;
    }
    if (CurrentToken.Token_Id == NORMAL_TOKEN) {
      // A default texture may have no normal, in which case there is nothing to copy and a new one
      // is started.
      Tnormal* normal = DefaultTexture->normal != nullptr ? Copy_Tnormal(DefaultTexture->normal) : Create_Tnormal();
      Expect_Open_Brace();
      Parse_Normal_Body(&normal);
      Expect_Close_Brace();
      Destroy_Tnormal(DefaultTexture->normal);
      DefaultTexture->normal = normal;
      Default_Texture_Changed();
      continue;
    }
    if (CurrentToken.Token_Id == TEXTURE_TOKEN) {
      Expect_Open_Brace();
      Texture* texture = Parse_Texture_Body();
      Expect_Close_Brace();
      // Both facts are taken down before the texture is destroyed, because the choice of message
      // still needs them afterwards.
      const bool patterned = texture->type != PLAIN_PATTERN;
      const bool layered = texture->next != nullptr;
      if (patterned || layered) {
        Destroy_Textures(texture);
        if (patterned) Fatal_Error("Default texture cannot be material map or tiles.");
        Fatal_Error("Default texture cannot be layered.");
      }
      Destroy_Textures(DefaultTexture);
      DefaultTexture = texture;
      Default_Texture_Changed();
      continue;
    }
    Unget_Token();
    break;
  }
  Expect_Close_Brace();
  CheckPigmentType = check_pigment_type;
}

// Fills the rows in reading order and sets the fourth column to 0, 0, 0, 1. In <1,0,0, 0,1,0,
// 0,0,1, 5,0,0> the 5 lands in matrix[3][0], a move of 5 along x.
void Parse_Matrix_12(Matrix& matrix) {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_ANGLE_TOKEN) Expected_Token_Error(LEFT_ANGLE_TOKEN);
  for (int row = 0; row < 4; row++) {
    for (int column = 0; column < 3; column++) {
      if (row != 0 || column != 0) Skip_Optional_Comma();
      matrix[row][column] = Parse_Float();
    }
    matrix[row][3] = row == 3 ? 1.0 : 0.0;
  }
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_ANGLE_TOKEN) Expected_Token_Error(RIGHT_ANGLE_TOKEN);
  // A column that is zero in the first three rows would leave the matrix without an inverse, which
  // a Transform has to carry. The fourth row is ignored, as a move can't make up for a lost axis.
  // If column 1 is all zero, matrix[1][1] becomes 1.
  for (int column = 0; column < 3; column++) {
    if (std::fabs(matrix[0][column]) < 1e-10 && std::fabs(matrix[1][column]) < 1e-10 &&
        std::fabs(matrix[2][column]) < 1e-10) {
      matrix[column][column] = 1.0;
      Parse_Warning(0, "Illegal matrix column: Scale by 0.0. Changed to 1.0.");
    }
  }
}

Transform* Parse_Transform_Ref() {
  Get_Token();
  if (CurrentToken.Token_Id == TRANSFORM_ID_TOKEN) return Copy_Transform(static_cast<Transform*>(CurrentToken.Data));
  Unget_Token();
  return Parse_Transform_Block();
}

// Operations are composed in the order written, so a translate before a rotate gives another
// result than the reverse. The caller releases the returned transform with MEM_FREE.
Transform* Parse_Transform_Block() {
  const Nesting_Guard nested(transform_blocks_read, MAX_STATEMENT_NESTING, "transform");
  // Reached through a reference the keyword is one token back: name the block for errors.
  Expect_Open_Brace_Of(TRANSFORM_TOKEN);
  Transform* result = Create_Transform();
  bool inverse = false;
  Transform local;
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case ROTATE_TOKEN: {
        Vector v;
        Parse_Vector(v);
        Rotation_Transform(&local, v);
        Compose_Transform(result, &local);
        continue;
      }
      case SCALE_TOKEN: {
        Vector v;
        Parse_Scale_Vector(v);
        Scaling_Transform(&local, v);
        Compose_Transform(result, &local);
        continue;
      }
      case TRANSLATE_TOKEN: {
        Vector v;
        Parse_Vector(v);
        Translation_Transform(&local, v);
        Compose_Transform(result, &local);
        continue;
      }
      case MATRIX_TOKEN: {
        Matrix m;
        Parse_Matrix_12(m);
        Matrix_To_Transform(&local, m);
        Compose_Transform(result, &local);
        continue;
      }
      // The declared transform is only read here, so no copy is made and nothing needs freeing,
      // unlike the nested reference below.
      case TRANSFORM_ID_TOKEN:
        Compose_Transform(result, static_cast<Transform*>(CurrentToken.Data));
        continue;
      case TRANSFORM_TOKEN: {
        Transform* inner = Parse_Transform_Ref();
        Compose_Transform(result, inner);
        MEM_FREE(inner);
        continue;
      }
      case INVERSE_TOKEN:
        // Only noted here and applied after the closing brace. It therefore inverts the whole
        // block wherever it stands, and writing it twice has no further effect.
        inverse = true;
        continue;
      default:
        Unget_Token();
        break;
    }
    // The break inside the switch leaves only the switch; this one ends the loop.
    break;
  }
  Expect_Close_Brace();
  if (inverse) {
    // The forward and inverse matrices trade places.
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        const double t = result->Matrix[i][j];
        result->Matrix[i][j] = result->Inverse[i][j];
        result->Inverse[i][j] = t;
      }
  }
  return result;
}

// Pushing reverses the order of the objects. The old sibling link is overwritten, so the object
// must not be the head of a list that is still needed.
void Push_Object(SceneObject* object, SceneObject** head) {
  object->Sibling = *head;
  *head = object;
}

// Takes ownership of the new list: it ends up in the slot or is destroyed before the fatal error,
// as no slot holds it yet.
void Layer_Texture(Texture** slot, Texture* textures) {
  if (textures == nullptr) return;
  Texture* old = *slot;
  if (old != nullptr && old->type != PLAIN_PATTERN) {
    Destroy_Textures(textures);
    Fatal_Error("Cannot layer over a patterned texture.\n");
  }
  // Scenes that declare no edition level keep the old meaning of filter in layers: what a
  // layer lets through is transmitted, not filtered.
  Texture* last = textures;
  // This loop converts the layers that have another new layer beneath them, and ends on the bottom
  // one.
  while (Next_Layer(last) != nullptr) {
    if (UnofficialLevel < 0) Filter_To_Transmit(last->pigment);
    last = Next_Layer(last);
  }
  // The bottom new layer covers something only if the slot was already filled, and it is converted
  // only for language versions up to 3.1. With A over B put on an old C, both A and B are
  // converted; on an empty slot only A is.
  if (UnofficialLevel < 0 && Options.LanguageVersion <= 310 && old != nullptr) Filter_To_Transmit(last->pigment);
  // A patterned texture may only stand alone: nothing under it in the slot and no further layer in
  // its own list.
  if (textures->type != PLAIN_PATTERN && (old != nullptr || textures->next != nullptr)) {
    Destroy_Textures(textures);
    Fatal_Error("Cannot layer a patterned texture over another.\n");
  }
  last->next = old;
  *slot = textures;
}
