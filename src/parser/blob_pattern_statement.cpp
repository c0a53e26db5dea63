/*
 * Fills a pattern record from the braces of a blob or blob_pigment pattern: a linked list of
 * components plus a threshold and a density cap. The main loop reads a component's shape, then its
 * strength, then its modifiers, and appends it to the list in source order. Pattern kind and
 * component type decide which of two modifier readers runs; both share the transformation and
 * density function readers. Each reader stops at a token it does not know and pushes it back, so
 * the caller's brace check sees it. Nested pigments and blob objects are checked against the
 * nesting limits while their scope objects are still alive.
 */
#include "parser/blob_pattern_statement.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/transform.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/maps_statements.h"
#include "parser/nesting_checks.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "shading/blob_pattern.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shapes/blob.h"

namespace {

// Edition levels in hundredths, as Check_Unofficial_Version takes them: 40 stands for 0.40.
constexpr int LEVEL_040 = 40;
constexpr int LEVEL_060 = 60;

// Truncates toward zero and clamps to the int range, because casting an out-of-range double to int
// is undefined. 3.9 gives 3, 1e12 gives 2147483647 and NaN gives 0.
int int_part(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::trunc(v));
}

// Walks the address of each link rather than the nodes, so an empty list needs no special case.
// The component's own next must be null, since it becomes the end of the list.
void append_blob_pattern_component(TPATTERN* tpat, BlobPatternComponent* component) {
  BlobPatternComponent** tail = &tpat->Vals.Blob.blob_dat;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = component;
}

// The pigment of a component, read one pattern level deeper: it may hold blob patterns in turn.
void parse_component_pigment(BlobPatternComponent* c, const char* construct) {
  // Must outlive the check two lines below, which measures the finished pigment from inside this
  // level.
  const Pattern_Nesting_Scope nesting(construct);
  Parse_Pigment_Body(&c->pigment);
  Check_Pattern_Nesting(Pattern_Level(Pigment_Nesting(c->pigment)));
}

const char* construct_of(const TPATTERN* tpat) { return tpat->type == BLOB_PIGMENT_PATTERN ? "blob_pigment" : "blob"; }

// The keyword is required here, unlike in Parse_Blob_Strength, where a bare number will do.
void parse_strength(BlobPatternComponent* c) {
  Skip_Optional_Comma();
  Get_Token();
  if (CurrentToken.Token_Id != STRENGTH_TOKEN) Expected_Error("strength");
  c->strength = Parse_Float();
}

// A transformation keyword just read, composed into the component's transform (and into
// its pigment when asked); false for any other keyword.
bool parse_component_transformation(BlobPatternComponent* c, bool with_pigment) {
  // Each case fills this with one step; the default leaves before it is composed, so it is never
  // used unset.
  Transform local;
  Vector v{};
  switch (CurrentToken.Token_Id) {
    case ROTATE_TOKEN:
      Parse_Vector(v);
      Rotation_Transform(&local, v);
      break;
    case SCALE_TOKEN:
      if (with_pigment) Parse_Scale_Vector(v);
      else Parse_Vector(v);
      Scaling_Transform(&local, v);
      break;
    case TRANSLATE_TOKEN:
      Parse_Vector(v);
      Translation_Transform(&local, v);
      break;
    case MATRIX_TOKEN: {
      Matrix m;
      Parse_Matrix_12(m);
      Matrix_To_Transform(&local, m);
      break;
    }
    case TRANSFORM_TOKEN: {
      Transform* t = Parse_Transform_Ref();
      // Copied by value so that the parsed record can be freed at once; the block belongs to this
      // code.
      local = *t;
      MEM_FREE(t);
      break;
    }
    default: return false;
  }
  // Steps accumulate in the order written, so swapping a rotate and a translate in the scene
  // changes the result.
  Compose_Transform(c->transform, &local);
  // The pigment takes the same step, so its colours keep their place relative to the component.
  if (with_pigment && c->pigment != nullptr) Transform_TPat(c->pigment, &local);
  return true;
}

void parse_density_function(BlobPatternComponent* c, const char* message) {
  // A fractional kind is truncated before the range test: 3.9 selects kind 3, while 5 stops with
  // the caller's message.
  const int kind = int_part(Parse_Float());
  if (kind < 0 || kind > 4) Fatal_Error("%s", message);
  c->falloff_type = kind;
  Skip_Optional_Comma();
  c->falloff_exponent = Parse_Float();
}

void parse_blob_component_modifiers(BlobPatternComponent* c) {
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case INVERSE_TOKEN:
        // Only this reader puts inverse behind an edition level; the blob_pigment reader accepts
        // it without a check.
        Check_Unofficial_Version(LEVEL_060);
        c->inverse = 1;
        continue;
      case DENSITY_FUNCTION_TOKEN: parse_density_function(c, "\nUnkonw density function.\n"); continue;
      default:
        if (parse_component_transformation(c, false)) continue;
        // The first foreign token, normally the closing brace, goes back for Parse_Blob_Pattern to
        // check.
        Unget_Token();
        return;
    }
  }
}

void parse_blob_pigment_component_modifiers(BlobPatternComponent* c, const char* construct) {
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case INVERSE_TOKEN: c->inverse = 1; continue;
      case DENSITY_FUNCTION_TOKEN:
        parse_density_function(c, "\nOnly 0,1,2,3 and 4 allowed for density function.\n");
        continue;
      case PIGMENT_TOKEN:
        // A pigment component has already read its pigment straight after its strength, so a
        // second one as a modifier is refused.
        if (c->component_type == BLOB_COMPONENT_PIGMENT)
          Fatal_Error("Can't use pigment in blob_pigment pigment components.");
        // Parse_Blob_Pattern has usually created the record before the modifiers start. A repeated
        // pigment block is read into that same record, not into a new one.
        if (c->pigment == nullptr) c->pigment = Create_Pigment();
        Expect_Open_Brace();
        parse_component_pigment(c, construct);
        Post_Pigment(c->pigment);
        Expect_Close_Brace();
        continue;
      default:
        if (parse_component_transformation(c, true)) continue;
        Unget_Token();
        return;
    }
  }
}

// The blob object a component names: a copy, which must be a blob.  It stands inside the
// pattern as an object does inside an object pattern.
void parse_blob_object(BlobPatternComponent* c, const char* construct) {
  Get_Token();
  if (CurrentToken.Token_Id != OBJECT_ID_TOKEN) {
    Unget_Token();
    return;
  }
  const SceneObject* named = static_cast<const SceneObject*>(CurrentToken.Data);
  // The address of the method table identifies the kind of object, so this test has to come before
  // anything treats it as a blob.
  if (named->Methods != &Blob_Methods) Fatal_Error("\nOnly blob allowed.\n");
  // Both scopes stay open until the function ends, so the copy is measured as standing inside this
  // pattern.
  const Nesting_Context context(construct);
  const Object_Nesting_Scope nesting;
  c->blob = Copy_Object(const_cast<SceneObject*>(named));
  Check_Object_Nesting(c->blob, true);
}

}  // namespace

// The kind in tpat->type must be set before the call, because it steers the edition checks and the
// choice of modifier reader.
void Parse_Blob_Pattern(TPATTERN* tpat) {
  const bool pigment_kind = tpat->type == BLOB_PIGMENT_PATTERN;
  auto& b = tpat->Vals.Blob;
  b.blob_dat = nullptr;
  b.blob_threshold = 0.0;
  b.blob_max_density = 1.0;
  Expect_Open_Brace();
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    // Stays -1 unless a component keyword was read. The threshold and max_density cases skip the
    // test below with continue, so they may stand anywhere among the components, and the last
    // value wins.
    int type = -1;
    switch (id) {
      case SPHERE_TOKEN: type = BLOB_COMPONENT_SPHERE; break;
      case CYLINDER_TOKEN: type = BLOB_COMPONENT_CYLINDER; break;
      case BOX_TOKEN:
        Check_Unofficial_Version(LEVEL_060);
        type = BLOB_COMPONENT_BOX;
        break;
      case BLOB_TOKEN:
        Check_Unofficial_Version(LEVEL_060);
        type = BLOB_COMPONENT_BLOB;
        break;
      case PIGMENT_TOKEN:
        Check_Unofficial_Version(pigment_kind ? LEVEL_060 : LEVEL_040);
        type = BLOB_COMPONENT_PIGMENT;
        break;
      case THRESHOLD_TOKEN: b.blob_threshold = Parse_Float(); continue;
      case MAX_DENSITY_TOKEN: b.blob_max_density = Parse_Float(); continue;
      default: break;
    }
    if (type < 0) {
      Unget_Token();
      break;
    }
    Expect_Open_Brace();
    BlobPatternComponent* c = New_Blob_Pattern_Component();
    c->component_type = type;
    append_blob_pattern_component(tpat, c);
    switch (type) {
      case BLOB_COMPONENT_SPHERE:
        Parse_Vector(c->point1);
        Skip_Optional_Comma();
        c->radius = Parse_Float();
        break;
      case BLOB_COMPONENT_CYLINDER:
        Parse_Vector(c->point1);
        Skip_Optional_Comma();
        Parse_Vector(c->point2);
        Skip_Optional_Comma();
        c->radius = Parse_Float();
        break;
      case BLOB_COMPONENT_BOX:
        Parse_Vector(c->point1);
        Skip_Optional_Comma();
        Parse_Vector(c->point2);
        break;
      case BLOB_COMPONENT_BLOB: parse_blob_object(c, construct_of(tpat)); break;
      // A pigment component has no shape of its own; its body starts with the strength.
      default: break;
    }
    parse_strength(c);
    // This pigment body has no braces of its own: it follows the strength directly, inside the
    // component's braces.
    if (type == BLOB_COMPONENT_PIGMENT) {
      c->pigment = Create_Pigment();
      parse_component_pigment(c, construct_of(tpat));
      Post_Pigment(c->pigment);
    }
    // A blob component takes the fuller modifier set even inside a plain blob pattern, so it may
    // carry a pigment there too.
    if (pigment_kind || type == BLOB_COMPONENT_BLOB) {
      if (c->pigment == nullptr && type != BLOB_COMPONENT_PIGMENT) c->pigment = Create_Pigment();
      // A component given no pigment of its own stays without a kind: black.
      parse_blob_pigment_component_modifiers(c, construct_of(tpat));
    } else {
      parse_blob_component_modifiers(c);
    }
    Expect_Close_Brace();
  }
  Expect_Close_Brace();
}
