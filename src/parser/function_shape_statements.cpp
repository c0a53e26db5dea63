/*
 * Turns the bodies of the isosurface, parametric and isoblob statements into shape objects. Each
 * entry point expects the opening brace, returns at once when Parse_Object_Identifier_Prefix
 * yields a copy, and otherwise creates a shape and reads its settings until a token it does not
 * know. That token is put back for Parse_Object_Modifiers, which takes over from there. The
 * helpers share the global CurrentToken, which Get_Token overwrites, so a token has to be tested
 * before the next one is read. Functions arrive as records from Parse_Function; the shapes keep
 * pointers to them and do not free them here.
 */
#include "parser/function_shape_statements.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "core/transform.h"
#include "functions/function.h"
#include "functions/function_library.h"
#include "functions/isoblob.h"
#include "functions/isosurface.h"
#include "functions/isosurface_library.h"
#include "functions/parametric.h"
#include "parser/blob_statements.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/function_compiler.h"
#include "parser/library_clause.h"
#include "parser/maps_statements.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "shading/texture.h"

namespace {

// The mask covers the six low bits, so a variable_mask of 0x40 passes and 0x41 is refused because
// bit 0 is set.
constexpr unsigned char OTHER_VARIABLES = 0x3F;  // x, y, z, r, s, t: a parametric uses u, v

// Threshold, max_gradient and sign are stored in the function record and not in the isosurface, so
// a function must have been read before them. The callers go on to use iso->function without a
// test of their own and rely on Fatal_Error not returning.
void function_not_defined(const Isosurface* iso) {
  if (iso->function == nullptr) Fatal_Error("'function' is not defined \n");
}

// "{" optional; returns whether it was given.
bool optional_open_brace() {
  Get_Token();
  if (CurrentToken.Token_Id == LEFT_CURLY_TOKEN) return true;
  Unget_Token();
  return false;
}

// Takes the result of optional_open_brace for the same clause. Without an opening brace no token
// is read, so a following "}" stays there for the enclosing contained_by block.
void optional_close_brace(bool braced) {
  if (!braced) return;
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_CURLY_TOKEN) Fatal_Error("No matching } in isosurface");
}

// The corners may be given in any order, because they are sorted axis by axis: <1,-2,3> and
// <-1,2,0> give Corner1 <-1,-2,0> and Corner2 <1,2,3>.
void parse_container_box(Isosurface* iso) {
  const bool braced = optional_open_brace();
  Vector a, b;
  Parse_Vector(a);
  Skip_Optional_Comma();
  Parse_Vector(b);
  for (int axis = X; axis <= Z; axis++) {
    iso->container.Corner1[axis] = std::min(a[axis], b[axis]);
    iso->container.Corner2[axis] = std::max(a[axis], b[axis]);
  }
  optional_close_brace(braced);
  iso->container_kind = ISOSURFACE_CONTAINER_BOX;
  // The bounding box is computed last because the call gets nothing but the shape: corners and
  // container_kind must already be in it.
  Compute_Isosurface_BBox(iso);
}

// A sphere shares the two corner fields with the box: Corner1 holds the centre and the first
// component of Corner2 the radius, so a radius of 2 is kept as <2,0,0>. Code that reads the
// corners must look at container_kind first.
void parse_container_sphere(Isosurface* iso) {
  const bool braced = optional_open_brace();
  Parse_Vector(iso->container.Corner1);
  Skip_Optional_Comma();
  const double radius = Parse_Float();
  Make_Vector(iso->container.Corner2, radius, 0.0, 0.0);
  optional_close_brace(braced);
  iso->container_kind = ISOSURFACE_CONTAINER_SPHERE;
  Compute_Isosurface_BBox(iso);
}

// Reads exactly "<u, v>". The comma inside the pair is required, unlike the one between two pairs,
// which the caller skips if present.
void parse_uv_pair(double& u, double& v) {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_ANGLE_TOKEN) Expected_Token_Error(LEFT_ANGLE_TOKEN);
  u = Parse_Float();
  Get_Token();
  if (CurrentToken.Token_Id != COMMA_TOKEN) Expected_Token_Error(COMMA_TOKEN);
  v = Parse_Float();
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_ANGLE_TOKEN) Expected_Token_Error(RIGHT_ANGLE_TOKEN);
}

// The keyword is consumed here because Parse_Function starts after it. The mask can be tested only
// once the whole function has been read; one that uses u and x is refused, one that uses u alone
// is accepted.
FunctionRecord* parse_coordinate_function() {
  Get_Token();
  if (CurrentToken.Token_Id != FUNCTION_TOKEN) Expected_Token_Error(FUNCTION_TOKEN);
  FunctionRecord* f = Parse_Function();
  if (f->variable_mask & OTHER_VARIABLES) Fatal_Error("Parametric: other variables used than u,v");
  return f;
}

// Parse_Component_Modifiers hands the element back to these callbacks as void*. The casts are
// valid only because the first argument of the call below is itself an IsoblobElement pointer;
// keep the two in step.
void Parse_Isoblob_Element_Modifiers(IsoblobElement* element) {
  static constexpr ComponentTransforms isoblob_transforms = {
      [](void* e, const Vector& v) { Translate_Isoblob_Element(static_cast<IsoblobElement*>(e), v); },
      [](void* e, const Vector& v) { Rotate_Isoblob_Element(static_cast<IsoblobElement*>(e), v); },
      [](void* e, const Vector& v) { Scale_Isoblob_Element(static_cast<IsoblobElement*>(e), v); },
      [](void* e, const Transform* t) { Transform_Isoblob_Element(static_cast<IsoblobElement*>(e), t); },
  };
  Parse_Component_Modifiers(element, &element->texture, isoblob_transforms);
}

// "function" is optional before the function number; the number names one defined so far.
FunctionRecord* parse_function_number(IsoblobFunction* functions) {
  Get_Token();
  if (CurrentToken.Token_Id != FUNCTION_TOKEN) Unget_Token();
  // The fraction is cut off: 2.9 selects function 2, while 0.5 becomes 0 and is refused below.
  const int n = static_cast<int>(Parse_Float());
  IsoblobFunction* f = functions;
  // Numbers count from 1 in the order of definition, so n = 3 takes two steps. A number past the
  // end leaves f null, but one below 1 leaves f on the first entry, which is why the next test
  // looks at n as well.
  for (int i = 1; f != nullptr && i < n; i++) f = f->next;
  if (n < 1 || f == nullptr) Fatal_Error("Function #%d is not defined for this isoblob.", n);
  return f->function;
}

}  // namespace

// Settings may come in any order, with two exceptions: those kept in the function record need the
// function first, and a library clause counts only for functions read after it. Requirements on
// the whole block are therefore checked after the loop.
SceneObject* Parse_Isosurface_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Isosurface* iso = Create_Isosurface();
  bool contained = false;
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case LIBRARY_TOKEN:
        iso->library = Parse_Library_Clause();
        break;
      case FUNCTION_TOKEN: {
        // A function given again replaces the first, which no longer belongs to the shape.
        if (iso->function != nullptr && iso->function->owner == iso) iso->function->owner = nullptr;
        // A second function brings its own record, so a threshold, sign or max_gradient given
        // before it stays with the replaced one.
        FunctionRecord* f = Parse_Function();
        // A library set in the function's own record wins; the shape's library only fills the gap.
        // This is done before Load_Function is called with the record.
        if (f->library == nullptr) f->library = iso->library;
        f->owner = iso;
        Load_Function(f, f->name);
        iso->function = f;
        break;
      }
      case THRESHOLD_TOKEN:
        function_not_defined(iso);
        iso->function->threshold = Parse_Float();
        break;
      case MAX_GRADIENT_TOKEN:
        function_not_defined(iso);
        iso->function->max_gradient = Parse_Float();
        // An explicit gradient switches the adaptation off, and nothing later in this statement
        // switches it on again.
        iso->adapt_gradient = 0;
        break;
      case SIGN_TOKEN:
        function_not_defined(iso);
        iso->function->sign = Parse_Float();
        break;
      case ACCURACY_TOKEN:
        iso->accuracy = Parse_Float();
        break;
      case MAX_TRACE_TOKEN:
        iso->max_trace = static_cast<int>(Parse_Float());
        break;
      case ALL_INTERSECTIONS_TOKEN:
        iso->max_trace = ISOSURFACE_MAXTRACE;
        break;
      case METHOD_TOKEN:
        // A linear mapping from the number in the scene: 1 gives 5, 1.5 gives 0 and 2 gives -5.
        // The corrections after the loop are added to this result, so they must not run before the
        // last method setting has been read.
        iso->method = static_cast<int>(15.0 - 10.0 * Parse_Float());
        break;
      case OPEN_TOKEN:
        iso->closed = 0;
        break;
      case CLOSE_TOKEN:
        iso->closed = 1;
        break;
      case NO_EVAL_TOKEN:
        iso->eval_on = 0;
        break;
      case EVAL_TOKEN: {
        iso->eval_on = 1;
        // Looks one token ahead, since the list is optional. The token is put back in both cases,
        // because Parse_Float_List has to meet the bracket itself.
        Get_Token();
        const bool listed = CurrentToken.Token_Id == LEFT_ANGLE_TOKEN;
        Unget_Token();
        if (listed) {
          int count = 0;
          Parse_Float_List(3, &count);
          // Only entries that were given are replaced: with a count of 2, eval[2] keeps its
          // earlier value.
          for (int i = 0; i < count; i++) iso->eval[i] = FloatList[i];
        }
        break;
      }
      case NORMAL_TOKEN:
        Check_Unofficial_Version(30);
        iso->normal_mode = static_cast<signed char>(Allow_Float(1.0));
        break;
      case CONTAINED_BY_TOKEN:
        Expect_Open_Brace();
        // Boxes and spheres write the same container fields, so if several are listed the last one
        // decides.
        for (bool entries = true; entries;) {
          Get_Token();
          if (CurrentToken.Token_Id == BOX_TOKEN) {
            parse_container_box(iso);
          } else if (CurrentToken.Token_Id == SPHERE_TOKEN) {
            parse_container_sphere(iso);
          } else {
            Unget_Token();
            entries = false;
          }
        }
        Expect_Close_Brace();
        contained = true;
        break;
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  // This test comes first because the gradient is read through the function pointer. The negated
  // comparisons below also refuse a value that is not a number, which a plain "<= 0.0" would let
  // through.
  if (iso->function == nullptr) Fatal_Error("'function' is not defined");
  if (!(iso->accuracy > 0.0)) Fatal_Error("isosurface component ACCURACY");
  if (!(iso->function->max_gradient > 0.0)) Fatal_Error("isosurface component MAXGRADIENT");
  if (iso->max_trace > ISOSURFACE_MAXTRACE) Fatal_Error("isosurface component MAXTRACE>(ISOSURFACE_MAXTRACE)");
  if (iso->max_trace < 0) Fatal_Error("isosurface component MAXTRACE should be >1");
  if (!contained) Fatal_Error("isosurface requires contained_by");
  // The name may be null, which strcmp does not accept. The two corrections are independent: a
  // method of 5 becomes 7 for this name alone, 2 for a function that uses others, and 4 when both
  // hold.
  if (iso->function->name != nullptr && std::strcmp(iso->function->name, "imp_func") == 0) iso->method += 2;
  if (iso->function->uses_other_functions) iso->method -= 3;
  Parse_Object_Modifiers(iso);
  return iso;
}

// The three functions and the two uv corners are required and have a fixed order; the settings
// after them are optional and free in order.
SceneObject* Parse_Parametric_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Parametric* par = Create_Parametric();
  for (int axis = X; axis <= Z; axis++) {
    if (axis > X) Skip_Optional_Comma();
    par->function[axis] = parse_coordinate_function();
  }
  double u1, v1, u2, v2;
  parse_uv_pair(u1, v1);
  Skip_Optional_Comma();
  parse_uv_pair(u2, v2);
  // The pairs are opposite corners in any order: <1,0> and <0,2> give u from 0 to 1 and v from 0
  // to 2.
  par->u_min = std::min(u1, u2);
  par->u_max = std::max(u1, u2);
  par->v_min = std::min(v1, v2);
  par->v_max = std::max(v1, v2);
  // Precompute requests are only noted in the loop, since accuracy and the bounding corners may
  // still follow them.
  int flags = 0, depth = 0;
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case ACCURACY_TOKEN:
        par->accuracy = Parse_Float();
        break;
      case NORMAL_TOKEN:
        par->normal_mode = static_cast<signed char>(Allow_Float(1.0));
        break;
      case PRECOMPUTE_TOKEN: {
        depth = static_cast<int>(Parse_Float());
        Skip_Optional_Comma();
        Get_Token();
        if (CurrentToken.Token_Id != LEFT_SQUARE_TOKEN) Expected_Token_Error(LEFT_SQUARE_TOKEN);
        // At least one axis is needed, as "[]" ends in the error of the default case. The bits are
        // joined by OR, so order and repetition do not matter, and a second precompute adds its
        // axes while its depth replaces the first.
        for (bool items = true; items;) {
          Get_Token();
          // The axis words are vector words of the language: their own id tells them apart.
          switch (CurrentToken.Function_Id) {
            case X_TOKEN: flags |= PRECOMPUTE_X; break;
            case Y_TOKEN: flags |= PRECOMPUTE_Y; break;
            case Z_TOKEN: flags |= PRECOMPUTE_Z; break;
            default: Fatal_Error("Precompute: x, y or z expected");
          }
          Get_Token();
          if (CurrentToken.Token_Id == RIGHT_SQUARE_TOKEN) items = false;
          else if (CurrentToken.Token_Id != COMMA_TOKEN) Fatal_Error("Precompute: x, y or z expected");
        }
        break;
      }
      default:
        // The bounding corners have no keyword, so they are recognised by a token that can begin
        // an expression. It is put back because Parse_Vector must read the vector from its first
        // token.
        if (Token_Starts_Expression()) {
          Unget_Token();
          Vector a, b;
          Parse_Vector(a);
          Skip_Optional_Comma();
          Parse_Vector(b);
          for (int axis = X; axis <= Z; axis++) {
            par->corner1[axis] = std::min(a[axis], b[axis]);
            par->corner2[axis] = std::max(a[axis], b[axis]);
          }
        } else {
          Unget_Token();
          more = false;
        }
        break;
    }
  }
  Parse_Object_Modifiers(par);
  // Runs after the modifiers, when the ranges, corners and accuracy are final. Without a requested
  // axis, par->precompute is left as it was.
  if (flags != 0) par->precompute = Precompute_Parametric_Bounds(par, flags, depth);
  return par;
}

// Settings are gathered in locals and elements and functions in lists; Compute_Isoblob receives
// them all at the end. Threshold, accuracy and the like may therefore stand before, between or
// after the components.
SceneObject* Parse_Isoblob_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Isoblob* isoblob = Create_Isoblob();
  double threshold = 1.0, accuracy = 1e-6;
  int max_trace = 10, normal_mode = 0;
  IsoblobFunction* functions = nullptr;
  // Points to the link that the next function fills, at first the head itself, so an empty list
  // needs no special case. Appending keeps the order of definition, on which the function numbers
  // depend.
  IsoblobFunction** tail = &functions;
  IsoblobElement* list = nullptr;
  int count = 0;
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case FUNCTION_TOKEN: {
        // Components look up their function number as soon as they are read, so the list must be
        // complete before the first one.
        if (count > 0) Fatal_Error("Isoblob density functions must be specified before components");
        FunctionRecord* f = Parse_Function();
        f->sign = -1.0;
        IsoblobFunction* entry = MEM_NEW(IsoblobFunction, "isoblob function");
        entry->function = f;
        entry->next = nullptr;
        *tail = entry;
        tail = &entry->next;
        break;
      }
      case SPHERE_TOKEN: {
        Expect_Open_Brace();
        IsoblobElement* c = Create_Isoblob_Element();
        // Elements are put in front, so the list runs from the last component read to the first.
        c->next = list;
        list = c;
        count++;
        c->kind = ISOBLOB_SPHERE;
        Vector centre;
        Parse_Vector(centre);
        c->transform = Create_Transform();
        // The centre is not stored in a field of its own here; it goes into the element's
        // transform as a translation.
        Translation_Transform(c->transform, centre);
        Skip_Optional_Comma();
        const double radius = Parse_Float();
        c->radius_squared = radius * radius;
        Skip_Optional_Comma();
        c->strength = Parse_Blob_Strength();
        Skip_Optional_Comma();
        c->function = parse_function_number(functions);
        Parse_Isoblob_Element_Modifiers(c);
        break;
      }
      case CYLINDER_TOKEN: {
        Expect_Open_Brace();
        IsoblobElement* c = Create_Isoblob_Element();
        c->next = list;
        list = c;
        count++;
        c->kind = ISOBLOB_CYLINDER;
        Vector end1, end2;
        Parse_Vector(end1);
        Skip_Optional_Comma();
        Parse_Vector(end2);
        Skip_Optional_Comma();
        const double radius = Parse_Float();
        c->radius_squared = radius * radius;
        Skip_Optional_Comma();
        c->strength = Parse_Blob_Strength();
        Vector axis;
        VSub(axis, end2, end1);
        c->length = VLength(axis);
        // Must come before the division by the length: two ends that coincide give no axis
        // direction.
        if (c->length < 1e-10) Fatal_Error("Degenerate cylindrical component in isoblob.\n");
        VScaleEq(axis, 1.0 / c->length);
        c->transform = Create_Transform();
        Axis_Align_Transform(c->transform, end1, axis, 1.0, 1.0);
        c->function = parse_function_number(functions);
        Parse_Isoblob_Element_Modifiers(c);
        break;
      }
      case THRESHOLD_TOKEN:
        threshold = Parse_Float();
        break;
      case ACCURACY_TOKEN:
        accuracy = Parse_Float();
        break;
      case MAX_TRACE_TOKEN:
        max_trace = static_cast<int>(Parse_Float());
        break;
      case NORMAL_TOKEN:
        normal_mode = static_cast<int>(Allow_Float(1.0));
        break;
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  // The list and its count are final only here. Compute_Isoblob comes last, once the modifiers
  // have been read and the textures posted.
  Create_Isoblob_Data(isoblob, list, count);
  Parse_Object_Modifiers(isoblob);
  Post_Textures(isoblob->Texture);
  Compute_Isoblob(isoblob, threshold, accuracy, max_trace, normal_mode, functions, list, count);
  return isoblob;
}
