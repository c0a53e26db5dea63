/*
 * Builds a blob object from its statement, and reads the modifiers of single components for the
 * blob and for other component kinds. Components are collected in a temporary list with a count,
 * then handed to Create_Blob_Data, and after the object's own modifiers Compute_Blob finishes the
 * blob with the threshold. The shared modifier reader knows nothing about the component type: it
 * works through a void pointer and a table of four transform functions. That reader also consumes
 * the component's closing brace.
 */
#include "parser/blob_statements.h"

#include "core/memory.h"
#include "core/messages.h"
#include "core/transform.h"
#include "parser/expressions.h"
#include "parser/maps_statements.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/pigment_statements.h"
#include "parser/reserved_words.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "shading/texture.h"
#include "shapes/blob.h"

namespace {

// A cylindrical component shorter than this has no axis.
constexpr double DEGENERATE_LENGTH = 1.0e-10;

// The current token and those after it among pigment, normal and finish, into the top layer
// of the component's texture (a copy of the default texture when it has none).
void parse_texture_parts(Texture** texture) {
  // A texture that is not plain is left as it is: a copy of the default goes on top as a new
  // layer, and the parts read below change that layer only.
  if (*texture == nullptr) *texture = Copy_Textures(DefaultTexture);
  else if ((*texture)->type != PLAIN_PATTERN) Layer_Texture(texture, Copy_Textures(DefaultTexture));
  // The first keyword is already current on entry, so the next token is fetched at the bottom of
  // the loop, not at the top.
  for (;;) {
    switch (CurrentToken.Token_Id) {
      case PIGMENT_TOKEN:
        Expect_Open_Brace();
        Parse_Pigment_Body(&(*texture)->pigment);
        Expect_Close_Brace();
        break;
      case NORMAL_TOKEN:
        Expect_Open_Brace();
        Parse_Normal_Body(&(*texture)->normal);
        Expect_Close_Brace();
        break;
      // Only finish gets here, since the caller and the test at the loop's end let no other
      // keyword through.
      default:
        Parse_Finish_Body(&(*texture)->finish);
        break;
    }
    Get_Token();
    const int id = CurrentToken.Token_Id;
    if (id != PIGMENT_TOKEN && id != FINISH_TOKEN && id != NORMAL_TOKEN) break;
  }
  Unget_Token();
}

}  // namespace

double Parse_Blob_Strength() {
  Get_Token();
  // Pushing the token back lets Parse_Float start on the number itself, so "strength 2" and plain
  // "2" both give 2.
  if (CurrentToken.Token_Id != STRENGTH_TOKEN) Unget_Token();
  return Parse_Float();
}

SceneObject* Parse_Blob_Object() {
  Expect_Open_Brace();
  // A statement that starts from a declared object is complete here, and none of the component
  // reading below applies.
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Blob* blob = Create_Blob();
  double threshold = 1.0;
  BlobComponent* list = nullptr;
  int count = 0;
  // Prepends, so the list runs in reverse source order. The count must stay in step with it, as
  // both go to Create_Blob_Data and Compute_Blob.
  auto add = [&](BlobComponent* c, int16_t type) {
    c->Type = type;
    c->Next = list;
    list = c;
    count++;
  };
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case THRESHOLD_TOKEN:
        threshold = Parse_Float();
        break;
      // The short form: strength, radius and centre in that order, without braces and therefore
      // without modifiers.
      case COMPONENT_TOKEN: {
        BlobComponent* c = Create_Blob_Element();
        add(c, BLOB_SPHERE);
        c->Coeffs[2] = Parse_Float();
        Skip_Optional_Comma();
        const double r = Parse_Float();
        // The radius is kept squared: 3 is stored as 9.
        c->Rad2 = r * r;
        Skip_Optional_Comma();
        Parse_Vector(c->Center);
        break;
      }
      case SPHERE_TOKEN: {
        BlobComponent* c = Create_Blob_Element();
        add(c, BLOB_SPHERE);
        Expect_Open_Brace();
        Parse_Vector(c->Center);
        Skip_Optional_Comma();
        const double r = Parse_Float();
        c->Rad2 = r * r;
        Skip_Optional_Comma();
        c->Coeffs[2] = Parse_Blob_Strength();
        // This call also takes the closing brace, so none is expected here.
        Parse_Blob_Component_Modifiers(c);
        break;
      }
      case CYLINDER_TOKEN: {
        BlobComponent* c = Create_Blob_Element();
        add(c, BLOB_CYLINDER);
        c->Trans = Create_Transform();
        Expect_Open_Brace();
        Vector base, apex;
        Parse_Vector(base);
        Skip_Optional_Comma();
        Parse_Vector(apex);
        Skip_Optional_Comma();
        const double r = Parse_Float();
        c->Rad2 = r * r;
        Skip_Optional_Comma();
        c->Coeffs[2] = Parse_Blob_Strength();
        Vector axis;
        VSub(axis, apex, base);
        c->Len = VLength(axis);
        // Has to come before the division by the length. A base of <0,0,0> and an apex of <0,0,4>
        // give length 4 and unit axis <0,0,1>.
        if (c->Len < DEGENERATE_LENGTH) Fatal_Error("Degenerate cylindrical component in blob.\n");
        VScaleEq(axis, 1.0 / c->Len);
        // Set up before the modifiers are read, so that their transforms act on a cylinder already
        // placed along its axis.
        Axis_Align_Transform(c->Trans, base, axis, 1.0, 1.0);
        Parse_Blob_Component_Modifiers(c);
        break;
      }
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  Create_Blob_Data(blob, list, count);
  Parse_Object_Modifiers(blob);
  Post_Textures(blob->Texture);
  // The threshold is used only here, after everything is read, so its position among the
  // components does not matter and the last one wins.
  Compute_Blob(blob, threshold, list, count);
  return blob;
}

// The component must be of the type that the functions in transforms cast back to; nothing here
// checks it.
void Parse_Component_Modifiers(void* component, Texture** texture, const ComponentTransforms& transforms) {
  for (;;) {
    Get_Token();
    Transform local;
    Vector v;
    switch (CurrentToken.Token_Id) {
      case PIGMENT_TOKEN:
      case NORMAL_TOKEN:
      case FINISH_TOKEN:
        parse_texture_parts(texture);
        continue;
      case TEXTURE_TOKEN: {
        Expect_Open_Brace();
        Texture* layer = Parse_Texture_Body();
        Expect_Close_Brace();
        // Each texture block adds a layer to what is there, so several blocks stack instead of
        // replacing one another.
        Layer_Texture(texture, layer);
        continue;
      }
      case TRANSLATE_TOKEN:
        Parse_Vector(v);
        transforms.translate(component, v);
        continue;
      case ROTATE_TOKEN:
        Parse_Vector(v);
        transforms.rotate(component, v);
        continue;
      case SCALE_TOKEN:
        Parse_Scale_Vector(v);
        transforms.scale(component, v);
        continue;
      case TRANSFORM_TOKEN: {
        Transform* t = Parse_Transform_Ref();
        transforms.transform(component, t);
        // Freed right after the call, so a transform function must not keep the pointer it was
        // given.
        MEM_FREE(t);
        continue;
      }
      case MATRIX_TOKEN: {
        Matrix m;
        Parse_Matrix_12(m);
        Matrix_To_Transform(&local, m);
        transforms.transform(component, &local);
        continue;
      }
      default:
        Unget_Token();
        break;
    }
    // Reached only from the default case: the break there leaves the switch, and this one leaves
    // the loop. Every other case uses continue.
    break;
  }
  Expect_Close_Brace();
  Post_Textures(*texture);
}

void Parse_Blob_Component_Modifiers(BlobComponent* component) {
  static constexpr ComponentTransforms blob_transforms = {
      [](void* c, const Vector& v) { Translate_Blob_Element(static_cast<BlobComponent*>(c), v); },
      [](void* c, const Vector& v) { Rotate_Blob_Element(static_cast<BlobComponent*>(c), v); },
      [](void* c, const Vector& v) { Scale_Blob_Element(static_cast<BlobComponent*>(c), v); },
      [](void* c, const Transform* t) { Transform_Blob_Element(static_cast<BlobComponent*>(c), t); },
  };
  // The address of the texture pointer is passed, because adding a layer or a first texture
  // changes which record the component points to.
  Parse_Component_Modifiers(component, &component->Texture, blob_transforms);
}
