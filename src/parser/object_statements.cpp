/*
 * Turns object statements of a scene into SceneObject trees and hands finished trees to the Frame.
 * Parse_Any_Object reads one keyword and calls the reader for that shape, while
 * Parse_Object_Modifiers reads what follows inside the braces, up to and including the closing
 * one. The readers share the current token: one that turns out not to be theirs goes back with
 * Unget_Token, so the caller sees it next. Finish_Parsed_Object then walks a tree from the top
 * down, so that children inherit from a parent already settled. It has to run before
 * Add_Object_To_Frame, which may destroy a union and keep only its children.
 */
#include "parser/object_statements.h"

#include <cstring>

#include "core/bbox.h"
#include "core/colour.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/transform.h"
#include "functions/isoblob.h"
#include "functions/isosurface.h"
#include "functions/parametric.h"
#include "parser/bezier_patch_statement.h"
#include "parser/blob_statements.h"
#include "parser/csg_statements.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/function_shape_statements.h"
#include "parser/interior_statement.h"
#include "parser/light_statement.h"
#include "parser/maps_statements.h"
#include "parser/mesh_statements.h"
#include "parser/nesting_checks.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/patch_fractal_text_statements.h"
#include "parser/pigment_statements.h"
#include "parser/shape_statements.h"
#include "parser/strings.h"
#include "parser/swept_shape_statements.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "shading/interior.h"
#include "shading/light_groups.h"
#include "shading/light_source.h"
#include "shading/pigment.h"
#include "shading/shape_textures.h"
#include "shading/texture.h"
#include "shapes/bicubic_patch.h"
#include "shapes/blob.h"
#include "shapes/box.h"
#include "shapes/cone.h"
#include "shapes/csg.h"
#include "shapes/disc.h"
#include "shapes/height_field.h"
#include "shapes/julia.h"
#include "shapes/lathe.h"
#include "shapes/mesh.h"
#include "shapes/motion_blur.h"
#include "shapes/plane.h"
#include "shapes/poly.h"
#include "shapes/polygon.h"
#include "shapes/prism.h"
#include "shapes/quadric.h"
#include "shapes/sor.h"
#include "shapes/sphere.h"
#include "shapes/sphere_sweep.h"
#include "shapes/superellipsoid.h"
#include "shapes/text.h"
#include "shapes/torus.h"
#include "shapes/triangle.h"

namespace {

// The CSG kinds are told apart by their method tables.
bool is_union(const SceneObject* object) { return object->Methods == &CSG_Union_Methods; }
// cutaway_textures is accepted on this test alone, and its message names both intersection and
// difference, so the two are expected to share one method table.
bool is_intersection(const SceneObject* object) { return object->Methods == &CSG_Intersection_Methods; }

// Children take what their parent wears unless they have their own.
void inherit_texture_and_interior(SceneObject* object, const SceneObject* parent) {
  // Only an empty slot is filled, so a child's own texture wins. The UV flag travels with the
  // shared texture because the texture was given for the parent's mapping. The three slots are
  // judged separately: a child with its own texture can still take the parent's interior.
  if (object->Texture == nullptr && parent->Texture != nullptr) {
    object->Texture = Share_Texture(parent->Texture);
    if (parent->Flags & UV_FLAG) object->Flags |= UV_FLAG;
  }
  if (object->Interior_Texture == nullptr && parent->Interior_Texture != nullptr) {
    object->Interior_Texture = Share_Texture(parent->Interior_Texture);
    if (parent->Flags & UV_FLAG) object->Flags |= UV_FLAG;
  }
  if (object->Interior == nullptr && parent->Interior != nullptr) object->Interior = Share_Interior(parent->Interior);
}

// Every solid gets an interior; the older syntax kept some interior values in the finish.
void give_interior(SceneObject* object) {
  // With no interior given, the hollow flag simply sets the new one. With one given, the flag
  // overrides its hollow value only if the object itself had a hollow keyword; otherwise the
  // interior's own value stays.
  if (object->Interior == nullptr) {
    object->Interior = Create_Interior();
    object->Interior->hollow = (object->Flags & HOLLOW_FLAG) != 0;
  } else if (object->Flags & HOLLOW_SET_FLAG) {
    // An interior given in the statement still follows the object's own hollow keyword.
    object->Interior->hollow = (object->Flags & HOLLOW_FLAG) != 0;
  }
  Interior* interior = object->Interior;
  const Texture* texture = object->Texture;
  // Only a plain texture is looked into, and only the finish of its first layer. A negative ior or
  // caustics in the finish means it was not given there, so the interior keeps its value;
  // refraction is copied without such a test. A finish ior of 1.5 thus replaces an interior ior of
  // 1.33, while one of -1 leaves the 1.33.
  if (texture != nullptr && texture->type == PLAIN_PATTERN && texture->finish != nullptr) {
    const Finish* finish = texture->finish;
    if (finish->ior >= 0.0f) {
      interior->ior = finish->ior;
      interior->dispersion = finish->dispersion;
    }
    if (finish->caustics >= 0.0f) interior->caustics = finish->caustics;
    interior->refraction = finish->refraction;
  }
  // An ior of 0 stands for "not set" and takes the surrounding atmosphere's. This comes last so
  // that an ior from the finish is preferred, and a finish ior of exactly 0 also ends up here.
  // Dispersion is replaced along with it, since the two belong together.
  if (interior->ior == 0.0f) {
    interior->ior = static_cast<float>(Frame.atmosphere_ior);
    interior->dispersion = static_cast<float>(Frame.atmosphere_dispersion);
  }
}
bool is_csg_node(const SceneObject* object) {
  return is_union(object) || is_intersection(object) || object->Methods == &CSG_Merge_Methods;
}

// The type bit is tested before the cast because only a compound has a Children field. For other
// objects the null result makes the callers' loops run zero times.
SceneObject* children_of(SceneObject* object) {
  if (!(object->Type & COMPOUND_OBJECT)) return nullptr;
  return static_cast<CompoundObject*>(object)->Children;
}

// The first factor is widened so that the whole product is worked out in double. Sides as long as
// an unbounded shape's could overflow a narrower type, and the result is compared with BOUND_HUGE.
double volume_of(const BBox& box) {
  return static_cast<double>(box.Lengths[0]) * box.Lengths[1] * box.Lengths[2];
}

// The value of an optional float flag: on when above 0.
bool optional_flag() { return Allow_Float(1.0) > 0.0; }

// Clamps before casting, because converting a double outside the int range is undefined in C++.
// The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2. The lower limit is written as a
// subtraction because 2147483648 does not fit an int before the minus sign is applied.
int parse_int() {
  const double v = Parse_Float();
  if (!(v > -2147483648.0)) return -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

// The integer part of a value, held to the int range; a value that is no number is 0.
int int_part(double v) {
  // A NaN is the one value that differs from itself. It has to be caught first, as both range
  // tests below are false for it and it would reach the cast.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

// Clears as well as sets, so a later "off" in the same statement undoes an earlier "on".
void set_flag(SceneObject* object, uint32_t flag, bool on) {
  if (on) object->Flags |= flag;
  else object->Flags &= ~flag;
}

void require_type(const SceneObject* object, int32_t type_bit, const char* keyword) {
  if (!(object->Type & type_bit)) Keyword_Conflict_Error(keyword, "this object");
}

// One transformation applied to an object, or to it and every object after it in its list.
enum class Motion { Rotate, Scale, Translate, Transform };

// With whole_list false the step expression yields null, so the loop ends after the first object
// even if it has siblings. That matters for an object already linked into a list, whose neighbours
// must stay put. The vector is used by the three simple motions and ignored for Motion::Transform.
void move_list(SceneObject* list, bool whole_list, Motion motion, const Vector& v, const Transform* t) {
  for (SceneObject* o = list; o != nullptr; o = whole_list ? o->Sibling : nullptr) {
    switch (motion) {
      case Motion::Rotate: Rotate_Object(o, v, t); break;
      case Motion::Scale: Scale_Object(o, v, t); break;
      case Motion::Translate: Translate_Object(o, v, t); break;
      case Motion::Transform: Transform_Object(o, t); break;
    }
  }
}

// A transformation keyword just read: applies it to the object (and, with whole_list, to
// every object after it) and returns true, or returns false for any other keyword.
bool parse_transformation(SceneObject* list, bool whole_list) {
  // The simple motions and the matrix build their transform in this local one. Parse_Transform_Ref
  // instead returns a block that belongs to this function, which frees it once the list has been
  // moved.
  Transform local;
  Vector v{};
  switch (CurrentToken.Token_Id) {
    case ROTATE_TOKEN:
      Parse_Vector(v);
      Rotation_Transform(&local, v);
      move_list(list, whole_list, Motion::Rotate, v, &local);
      return true;
    case SCALE_TOKEN:
      Parse_Scale_Vector(v);
      Scaling_Transform(&local, v);
      move_list(list, whole_list, Motion::Scale, v, &local);
      return true;
    case TRANSLATE_TOKEN:
      Parse_Vector(v);
      Translation_Transform(&local, v);
      move_list(list, whole_list, Motion::Translate, v, &local);
      return true;
    case TRANSFORM_TOKEN: {
      Transform* t = Parse_Transform_Ref();
      move_list(list, whole_list, Motion::Transform, v, t);
      MEM_FREE(t);
      return true;
    }
    case MATRIX_TOKEN: {
      Matrix m;
      Parse_Matrix_12(m);
      Matrix_To_Transform(&local, m);
      move_list(list, whole_list, Motion::Transform, v, &local);
      return true;
    }
    // The token is left current and is not put back here. A caller that loops on this function, as
    // Parse_Bound_Clip_List does, has to call Unget_Token itself after a false result.
    default:
      return false;
  }
}

// New objects first, then the list the object had.
SceneObject* append_list(SceneObject* first, SceneObject* old) {
  // Example: new objects A, B and an old list C give A, B, C. The walk to the last sibling would
  // fail on an empty new list, so that case returns the old list first.
  if (first == nullptr) return old;
  SceneObject* last = first;
  while (last->Sibling != nullptr) last = last->Sibling;
  last->Sibling = old;
  return first;
}

// Bounds are either a list of their own or, with "bounded_by { clipped_by }", the very same list
// as the clips. Linked means that both pointers are equal and not null. Adding to a linked list is
// refused because new objects would go in front of it for one pointer only, and the two would no
// longer agree. The null test matters because an object with neither bounds nor clips also has
// equal pointers.
void parse_bounded_by(SceneObject* object) {
  if (object->Bound != nullptr && object->Bound == object->Clip)
    Fatal_Error("Cannot add bounds after linking bounds and clips.");
  Expect_Open_Brace();
  Get_Token();
  if (CurrentToken.Token_Id == CLIPPED_BY_TOKEN) {
    if (object->Bound != nullptr) Fatal_Error("Cannot link clips with previous bounds.");
    // Shares the pointer and copies nothing, so code that frees bounds must first compare them
    // with the clips, as Add_Object_To_Frame does.
    object->Bound = object->Clip;
  } else {
    // The token just looked at is the start of the first bounding object, so it goes back for
    // Parse_Bound_Clip_List to read.
    Unget_Token();
    const Nesting_Context context("bounded_by");
    object->Bound = append_list(Parse_Bound_Clip_List(), object->Bound);
  }
  Expect_Close_Brace();
}

// Mirrors parse_bounded_by with the roles swapped: "clipped_by { bounded_by }" makes the clips the
// same list as the bounds. Clips already given forbid linking, since they would be lost when the
// pointer is overwritten.
void parse_clipped_by(SceneObject* object) {
  if (object->Clip != nullptr && object->Bound == object->Clip)
    Fatal_Error("Cannot add clips after linking bounds and clips.");
  Expect_Open_Brace();
  Get_Token();
  if (CurrentToken.Token_Id == BOUNDED_BY_TOKEN) {
    if (object->Clip != nullptr) Fatal_Error("Cannot link bounds with previous clips.");
    object->Clip = object->Bound;
  } else {
    Unget_Token();
    const Nesting_Context context("clipped_by");
    object->Clip = append_list(Parse_Bound_Clip_List(), object->Clip);
    // A quadric's box is refitted to the clips from the largest box.
    if (object->Methods == &Quadric_Methods) {
      const Vector lower = {-BOUND_HUGE, -BOUND_HUGE, -BOUND_HUGE};
      const Vector upper = {BOUND_HUGE, BOUND_HUGE, BOUND_HUGE};
      Compute_Quadric_BBox(static_cast<Quadric*>(object), lower, upper);
    }
  }
  Expect_Close_Brace();
}

// A handled keyword uses continue to fetch the next token; any other token leaves the switch, then
// the loop, and must be the closing brace. For refraction and reflection, the on and off bits are
// kept exclusive by clearing one when the other is set. With neither set, the statement has said
// nothing about it. Check_Photon_Flags is called after the changes that can create a conflict,
// which turning something off cannot.
void parse_object_photons(SceneObject* object) {
  Expect_Open_Brace();
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case TARGET_TOKEN:
        // The number is both the switch and the spacing: "target" alone stores 1 and sets the
        // flag, while "target 0" stores 0 and clears it.
        object->Photon_Spacing = static_cast<float>(Allow_Float(1.0));
        if (object->Photon_Spacing > 0) {
          object->Photon_Flags |= PH_TARGET_FLAG;
          Check_Photon_Flags(object, PH_TARGET_FLAG);
        } else {
          object->Photon_Flags &= ~PH_TARGET_FLAG;
        }
        continue;
      case REFRACTION_TOKEN:
        if (parse_int() != 0) {
          object->Photon_Flags = (object->Photon_Flags | PH_RFR_ON_FLAG) & ~PH_RFR_OFF_FLAG;
          Check_Photon_Flags(object, PH_RFR_ON_FLAG);
        } else {
          object->Photon_Flags = (object->Photon_Flags | PH_RFR_OFF_FLAG) & ~PH_RFR_ON_FLAG;
        }
        continue;
      case REFLECTION_TOKEN:
        if (parse_int() != 0) object->Photon_Flags = (object->Photon_Flags | PH_RFL_ON_FLAG) & ~PH_RFL_OFF_FLAG;
        else object->Photon_Flags = (object->Photon_Flags | PH_RFL_OFF_FLAG) & ~PH_RFL_ON_FLAG;
        continue;
      case PASS_THROUGH_TOKEN: {
        const double value = Allow_Float(1.0);
        if (static_cast<int>(value) != 0) {
          object->Photon_Flags |= PH_PASSTHRU_FLAG;
          Check_Photon_Flags(object, PH_PASSTHRU_FLAG);
        } else {
          object->Photon_Flags &= ~PH_PASSTHRU_FLAG;
        }
        continue;
      }
      case IGNORE_PHOTONS_TOKEN: object->Photon_Flags |= PH_IGNORE_PHOTONS_FLAG; continue;
      default:
        Unget_Token();
        break;
    }
    break;
  }
  Expect_Close_Brace();
}

// The box common to every non-inverted object of the list; the object takes it when it is
// smaller than its own.
void fit_box_to_list(SceneObject* object, SceneObject* list) {
  // Example: an object 10 units wide on each axis has a volume of 1000. Two bounds spanning x from
  // 2 to 6 and from 4 to 9, and 0 to 10 in y and z, share x from 4 to 6. That box has a volume of
  // 200, so the object takes it. Inverted objects are skipped because their box does not enclose
  // the space they keep. The common box replaces the object's own outright; the two are not
  // intersected.
  if (list == nullptr) return;
  Vector lower = {-BOUND_HUGE, -BOUND_HUGE, -BOUND_HUGE};
  Vector upper = {BOUND_HUGE, BOUND_HUGE, BOUND_HUGE};
  for (SceneObject* o = list; o != nullptr; o = o->Sibling) {
    if (o->Flags & INVERTED_FLAG) continue;
    for (int i = 0; i < 3; i++) {
      const double lo = o->BBox.Lower_Left[i];
      const double hi = lo + o->BBox.Lengths[i];
      if (lo > lower[i]) lower[i] = lo;
      if (hi < upper[i]) upper[i] = hi;
    }
  }
  // Boxes that have nothing in common give no box to take.
  for (int i = 0; i < 3; i++)
    if (upper[i] < lower[i]) return;
  BBox box;
  Make_BBox_from_min_max(box, lower, upper);
  if (volume_of(object->BBox) > volume_of(box)) object->BBox = box;
}

// pigment, normal and finish into the top layer of the object's texture, which starts as a
// copy of the default texture.
void parse_texture_parts(SceneObject* object) {
  // Called with the first of the three keywords already current; the loop takes the ones that
  // directly follow it and puts back the token that ends the run. TEXTURED_OBJECT keeps
  // Finish_Parsed_Object from adding a default texture and makes Parse_Bound_Clip_List refuse the
  // object. A texture that is not plain has no pigment, normal and finish to edit, so a plain
  // layer is put on top first.
  object->Type |= TEXTURED_OBJECT;
  if (object->Texture == nullptr) object->Texture = Copy_Textures(DefaultTexture);
  else if (object->Texture->type != PLAIN_PATTERN) Layer_Texture(&object->Texture, Copy_Textures(DefaultTexture));
  for (;;) {
    switch (CurrentToken.Token_Id) {
      case PIGMENT_TOKEN:
        Expect_Open_Brace();
        Parse_Pigment_Body(&object->Texture->pigment);
        Expect_Close_Brace();
        break;
      case NORMAL_TOKEN:
        Expect_Open_Brace();
        Parse_Normal_Body(&object->Texture->normal);
        Expect_Close_Brace();
        break;
      default:
        Parse_Finish_Body(&object->Texture->finish);
        break;
    }
    Get_Token();
    const int id = CurrentToken.Token_Id;
    if (id != PIGMENT_TOKEN && id != FINISH_TOKEN && id != NORMAL_TOKEN) break;
  }
  Unget_Token();
}

// "{ texture body }" layered onto the list in the slot.
void parse_layered_texture(Texture** slot) {
  Expect_Open_Brace();
  Texture* texture = Parse_Texture_Body();
  Expect_Close_Brace();
  Layer_Texture(slot, texture);
}

// Compares addresses, not contents, so two identical lights count as two. The walk takes time
// proportional to the number of lights.
bool light_is_listed(const LightSource* light) {
  for (const LightSource* l = Frame.light_sources; l != nullptr; l = l->Next_Light_Source)
    if (l == light) return true;
  return false;
}

}  // namespace

bool Parse_Object_Transformation(SceneObject* object) { return parse_transformation(object, false); }

namespace {

// Picks the reader by the keyword already read. A null result means the token starts no object and
// has been put back, which callers use as the end of a list of objects.
SceneObject* parse_object_statement(int id) {
  switch (id) {
    case SPHERE_TOKEN: return Parse_Sphere_Object();
    case BOX_TOKEN: return Parse_Box_Object();
    case PLANE_TOKEN: return Parse_Plane_Object();
    case QUADRIC_TOKEN: return Parse_Quadric_Object();
    case BLOB_TOKEN: return Parse_Blob_Object();
    case MESH_TOKEN: return Parse_Mesh_Object();
    case MESH2_TOKEN:
      Check_Unofficial_Version(30);
      return Parse_Mesh2_Object();
    case CONE_TOKEN: return Parse_Cone_Object();
    case CYLINDER_TOKEN: return Parse_Cylinder_Object();
    case DISC_TOKEN: return Parse_Disc_Object();
    case TORUS_TOKEN: return Parse_Torus_Object();
    case HEIGHT_FIELD_TOKEN: return Parse_HField_Object();
    case POLY_TOKEN: return Parse_Poly_Object(0);
    case CUBIC_TOKEN: return Parse_Poly_Object(3);
    case QUARTIC_TOKEN: return Parse_Poly_Object(4);
    case TRIANGLE_TOKEN: return Parse_Triangle_Object();
    case SMOOTH_TRIANGLE_TOKEN: return Parse_Smooth_Triangle_Object();
    case POLYGON_TOKEN: return Parse_Polygon_Object();
    case SUPERELLIPSOID_TOKEN: return Parse_Superellipsoid_Object();
    case JULIA_FRACTAL_TOKEN: return Parse_Julia_Fractal_Object();
    case BICUBIC_PATCH_TOKEN: return Parse_Bicubic_Patch_Object();
    case BEZIER_PATCH_TOKEN:
      Check_Unofficial_Version(30);
      return Parse_Bezier_Patch_Object();
    case TEXT_TOKEN: return Parse_Text_Object();
    case MOTION_BLUR_TOKEN: {
      Check_Unofficial_Version(30);
      SceneObject* blur = Parse_Motion_Blur_Object();
      MotionBlurInScene = 1;
      return blur;
    }
    case UNION_TOKEN: return Parse_Csg_Object(CSG_UNION_TYPE);
    case COMPOSITE_TOKEN:
      Parse_Warning(150, "Use union instead of composite.");
      return Parse_Csg_Object(CSG_UNION_TYPE);
    case INTERSECTION_TOKEN: return Parse_Csg_Object(CSG_INTERSECTION_TYPE);
    // A difference is requested as an intersection with one more bit set.
    case DIFFERENCE_TOKEN: return Parse_Csg_Object(CSG_INTERSECTION_TYPE | CSG_DIFFERENCE_TYPE);
    case MERGE_TOKEN: return Parse_Csg_Object(CSG_MERGE_TYPE);
    case LIGHT_SOURCE_TOKEN: return Parse_Light_Source();
    // A copy is made so that modifiers read later change this use and leave the declared object
    // alone. No braces or modifiers are read here, because a bare identifier has none in this
    // position.
    case OBJECT_ID_TOKEN: {
      SceneObject* copy = Copy_Object(static_cast<SceneObject*>(CurrentToken.Data));
      Check_Object_Nesting(copy, true);
      return copy;
    }
    // Only the opening brace is read here; Parse_Object_Modifiers takes the closing one. For
    // "object { Thing translate 1 }" the inner call copies Thing, and the modifier loop then moves
    // that copy.
    case OBJECT_TOKEN: {
      Expect_Open_Brace();
      SceneObject* object = Parse_Any_Object();
      if (object == nullptr) Expected_Error("object");
      Parse_Object_Modifiers(object);
      return object;
    }
    case LATHE_TOKEN: return Parse_Lathe_Object();
    case ISOSURFACE_TOKEN:
      Check_Unofficial_Version(10);
      return Parse_Isosurface_Object();
    case ISOBLOB_TOKEN:
      Check_Unofficial_Version(30);
      return Parse_Isoblob_Object();
    case PARAMETRIC_TOKEN:
      Check_Unofficial_Version(10);
      return Parse_Parametric_Object();
    case SOR_TOKEN: return Parse_Sor_Object();
    case PRISM_TOKEN: return Parse_Prism_Object();
    case SPHERE_SWEEP_TOKEN: return Parse_Sphere_Sweep_Object();
    // The other shape statements join here as they are built.
    default:
      Unget_Token();
      return nullptr;
  }
}

}  // namespace

// The scope object must exist before the statement is read, since the readers come back here for
// children, bounds and clips. Its destructor ends the level on every way out, an exception
// included.
SceneObject* Parse_Any_Object() {
  // Objects nest inside objects through children, clips, bounds and patterns: each level
  // is counted while it is read.
  Object_Nesting_Scope nesting;
  Get_Token();
  // The id is kept in a local because CurrentToken will have moved on by the time the statement
  // has been read. The check below still needs it: identifier copies were already checked when
  // they were made.
  const int id = CurrentToken.Token_Id;
  // An identifier is copied whole: a nesting too deep is its container's.
  if (id != OBJECT_ID_TOKEN) nesting.Name(Token_Keyword_Text(id));
  SceneObject* object = parse_object_statement(id);
  if (object != nullptr && id != OBJECT_ID_TOKEN) Check_Object_Nesting(object, false);
  return object;
}

// Handles an identifier standing where a keyword was expected: it warns, then treats the name as
// if wrapped in an object statement, with modifiers up to the closing brace. For any other token
// it returns null with that token put back, so the caller can go on as if nothing had been read.
SceneObject* Parse_Object_Identifier_Prefix() {
  Get_Token();
  if (CurrentToken.Token_Id != OBJECT_ID_TOKEN) {
    Unget_Token();
    return nullptr;
  }
  Misplaced_Keyword_Warning(OBJECT_ID_TOKEN, OBJECT_TOKEN);
  SceneObject* copy = Copy_Object(static_cast<SceneObject*>(CurrentToken.Data));
  Check_Object_Nesting(copy, true);
  Parse_Object_Modifiers(copy);
  return copy;
}

// Reads objects until one fails to start, then transformations, which move the whole list
// together. At least one object is required. The closing brace is left to the caller.
SceneObject* Parse_Bound_Clip_List() {
  SceneObject* first = nullptr;
  SceneObject** tail = &first;
  for (;;) {
    SceneObject* object = Parse_Any_Object();
    if (object == nullptr) break;
    *tail = object;
    // The tail points at the last link field, so objects are appended in the order written without
    // walking the list.
    tail = &object->Sibling;
    if (object->Type & (PATCH_OBJECT | TEXTURED_OBJECT)) Fatal_Error("Illegal texture or patch in clip or bound.");
  }
  if (first == nullptr) Expected_Error("object");
  for (;;) {
    Get_Token();
    if (!parse_transformation(first, true)) break;
  }
  Unget_Token();
  return first;
}

// Expects the opening brace to be consumed already. Modifiers act at once, in the order written,
// until a token that is none of them, after which the closing brace is required.
void Parse_Object_Modifiers(SceneObject* object) {
  // A finished object read again (#modify) may change its texture in place.
  Own_Textures(&object->Texture);
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    switch (id) {
      case COLOUR_TOKEN:
      case COLOUR_KEY_TOKEN:
      case COLOUR_ID_TOKEN: {
        Unget_Token();
        Colour colour;
        Parse_Colour(colour);
        Texture* t = object->Texture;
        // The colour is used only in old-syntax scenes, on a plain texture with a pigment, and
        // when quick colours are enabled. In other cases it is read and dropped with a warning.
        if (Options.LanguageVersion < 150 && t != nullptr && t->type == PLAIN_PATTERN && t->pigment != nullptr &&
            (Options.QualityFlags & Q_QUICK_COLOURS))
          t->pigment->colour = colour;  // a pigment's colour is its quick colour
        else
          Parse_Warning(0, "Quick color belongs in texture. Color ignored.");
        continue;
      }
      case BOUNDED_BY_TOKEN: parse_bounded_by(object); continue;
      case CLIPPED_BY_TOKEN: parse_clipped_by(object); continue;
      case INVERSE_TOKEN:
        if (object->Type & PATCH_OBJECT) Parse_Warning(0, "Cannot invert a patch object.");
        Invert_Object(object);
        continue;
      case LIGHT_SOURCE_TOKEN: Fatal_Error("Light source must be defined using new syntax.");
      case NO_SHADOW_TOKEN: {
        object->Photon_Flags |= PH_PASSTHRU_FLAG;
        // A group of 1 rather than 0 marks the shadow group as decided, so
        // Propagate_Object_Light_Groups will not overwrite it with the parent's.
        object->Shadow_Group = 1;
        // A named group limits the missing shadow to that group's lights: only the plain
        // word switches every shadow of the object off.
        bool named_group = false;
        // Looks one token ahead for a string and puts it back either way, so that Parse_String
        // reads the name from its start.
        for (;;) {
          Get_Token();
          const bool named = CurrentToken.Token_Id == STRING_LITERAL_TOKEN;
          Unget_Token();
          if (!named) break;
          char* name = Parse_String();
          int negated = 0;
          object->Shadow_Group = Light_Group_Index(name, &negated);
          if (negated) object->Flags |= NO_SHADOW_GROUP_INVERTED_FLAG;
          MEM_FREE(name);
          named_group = true;
        }
        if (!named_group) object->Flags |= NO_SHADOW_FLAG;
        continue;
      }
      case ROTATE_TOKEN:
      case SCALE_TOKEN:
      case TRANSLATE_TOKEN:
      case TRANSFORM_TOKEN:
      case MATRIX_TOKEN:
        Parse_Object_Transformation(object);
        continue;
      case SMOOTH_TOKEN: {
        require_type(object, SMOOTH_OK_OBJECT, "smooth");
        const int mode = int_part(Allow_Float(1.0));
        // Zero leaves the object as it was.
        if (mode != 0) object->Flags |= SMOOTHED_FLAG;
        Set_HField_Smooth_Mode(object, mode);
        continue;
      }
      case STURM_TOKEN:
        require_type(object, STURM_OK_OBJECT, "sturm");
        set_flag(object, STURM_FLAG, optional_flag());
        continue;
      case WATER_LEVEL_TOKEN:
        require_type(object, WATER_LEVEL_OK_OBJECT, "water_level");
        {
          // Old scenes gave the level in 256ths of the full height.
          const double level = Parse_Float();
          // Before version 200, a level of 64 becomes 0.25; from 200 on, the number is used as it
          // stands.
          Set_HField_Water_Level(object, Options.LanguageVersion >= 200 ? level : level / 256.0);
        }
        continue;
      case HIERARCHY_TOKEN:
        require_type(object, HIERARCHY_OK_OBJECT, "hierarchy");
        set_flag(object, HIERARCHY_FLAG, optional_flag());
        continue;
      case HOLLOW_TOKEN:
        set_flag(object, HOLLOW_FLAG, optional_flag());
        // Records that hollow was stated, even when it was switched off. Propagate_Hollow leaves
        // such a child alone, and give_interior lets the object's flag override the interior's
        // value.
        object->Flags |= HOLLOW_SET_FLAG;
        if (is_csg_node(object)) Propagate_Hollow(object, object->Flags & HOLLOW_FLAG, HOLLOW_FLAG, HOLLOW_SET_FLAG);
        continue;
      case UV_MAPPING_TOKEN:
        Check_Unofficial_Version(30);
        if (object->Texture != nullptr) Fatal_Error("uv_mapping must be specified before texture.");
        object->Flags |= UV_FLAG;
        continue;
      case DOUBLE_ILLUMINATE_TOKEN:
        Check_Unofficial_Version(30);
        object->Flags |= DOUBLE_ILLUMINATE_FLAG;
        continue;
      case PHOTONS_TOKEN:
        Check_Unofficial_Version(30);
        parse_object_photons(object);
        continue;
      case SPLIT_UNION_TOKEN:
        Check_Unofficial_Version(30);
        if (!is_union(object)) Fatal_Error("split_union found in non-union object.\n");
        static_cast<CSG*>(object)->Split_Union = parse_int();
        continue;
      case LABEL_TOKEN:
        Check_Unofficial_Version(30);
        Get_Token();
        if (object->Label != nullptr) MEM_FREE(object->Label);
        // Cleared between the free and the copy, so that if the copy fails with an error the
        // object is not left pointing at freed memory.
        object->Label = nullptr;
        object->Label = Mem_Strdup(CurrentToken.Token_String);
        if (is_union(object)) static_cast<CSG*>(object)->Split_Union = 0;
        continue;
      case NO_IMAGE_TOKEN:
        Check_Unofficial_Version(30);
        object->Flags |= NO_IMAGE_FLAG;
        if (is_csg_node(object)) Mark_Csg_Children(object, NO_IMAGE_FLAG);
        continue;
      case NO_REFLECTION_TOKEN:
        Check_Unofficial_Version(30);
        object->Flags |= NO_REFLECTION_FLAG;
        if (is_csg_node(object)) Mark_Csg_Children(object, NO_REFLECTION_FLAG);
        continue;
      case CUTAWAY_TEXTURES_TOKEN:
        Check_Unofficial_Version(50);
        if (!is_intersection(object))
          Fatal_Error("cutaway_textures can only be used with intersection and difference.\n");
        // Finish_Parsed_Object reads this flag from the parent: children without a texture are
        // then left without one instead of being given the default.
        object->Flags |= MULTITEXTURE_FLAG;
        continue;
      case PIGMENT_TOKEN:
      case NORMAL_TOKEN:
      case FINISH_TOKEN:
        parse_texture_parts(object);
        continue;
      case TEXTURE_TOKEN:
        object->Type |= TEXTURED_OBJECT;
        parse_layered_texture(&object->Texture);
        continue;
      case INTERIOR_TEXTURE_TOKEN:
        Check_Unofficial_Version(30);
        object->Type |= TEXTURED_OBJECT;
        parse_layered_texture(&object->Interior_Texture);
        continue;
      case LIGHT_GROUP_TOKEN: {
        char* name = Parse_String();
        int negated = 0;
        object->Light_Group = Light_Group_Index(name, &negated);
        MEM_FREE(name);
        // Finishing the object makes it "all".
        if (object->Light_Group == 0) Parse_Warning(300, "Light_Group of none is a special case, changed to All.\n");
        if (negated) object->Flags |= LIGHT_GROUP_INVERTED_FLAG;
        continue;
      }
      case INTERIOR_TOKEN:
        Parse_Interior_Body(&object->Interior);
        continue;
      case MATERIAL_TOKEN: {
        // The material parser works on the object's own parts and hands them back.
        Material material{object->Texture, object->Interior_Texture, object->Interior};
        // The slots are emptied so that the parts have one holder while the material parser may
        // replace or free them.
        object->Texture = object->Interior_Texture = nullptr;
        object->Interior = nullptr;
        // The destructor runs when the case ends, and also when an error leaves it as an
        // exception, so the object gets back whatever the material holds by then.
        struct GiveBack {
          SceneObject* object;
          Material& material;
          ~GiveBack() {
            object->Texture = material.texture;
            object->Interior_Texture = material.interior_texture;
            object->Interior = material.interior;
          }
        } give_back{object, material};
        Parse_Material_Body(&material);
        continue;
      }
      default:
        Unget_Token();
        break;
    }
    break;
  }

  // Comes after the loop so that the final lists and the final box are compared. The bounds may
  // shrink the box first and the clips may then shrink it further.
  fit_box_to_list(object, object->Bound);
  fit_box_to_list(object, object->Clip);
  if (object->Interior_Texture != nullptr && object->Texture == nullptr)
    Fatal_Error(
        "Interior texture given but no exterior texture. You must add an exterior texture for interior_texture "
        "to be used.");
  Expect_Close_Brace();
}

// Target, pass-through and refraction cannot all hold, and refraction counts as possible unless
// its off bit is set. The setting named by changed wins. After "target", "pass_through" turns
// refraction off; a following "refraction 1" clears that off bit, so the conflict returns and
// pass-through is dropped. When target is the latest, refraction survives only if it was asked for
// explicitly. Pass a single flag, as the switch matches whole values.
void Check_Photon_Flags(SceneObject* object, int changed) {
  const uint8_t flags = object->Photon_Flags;
  if (!(flags & PH_TARGET_FLAG) || !(flags & PH_PASSTHRU_FLAG) || (flags & PH_RFR_OFF_FLAG)) return;
  const auto refraction_off = [object](const char* text) {
    Warning(0, "%s", text);
    object->Photon_Flags = (object->Photon_Flags & ~PH_RFR_ON_FLAG) | PH_RFR_OFF_FLAG;
  };
  const auto pass_through_off = [object]() {
    Warning(0, "Cannot use pass through with refraction & high density photons.\nTurning off pass through.\n");
    object->Photon_Flags &= ~PH_PASSTHRU_FLAG;
  };
  switch (changed) {
    case PH_PASSTHRU_FLAG:
      refraction_off("Cannot use pass through with refraction & high density photons.\nTurning off refraction.\n");
      break;
    case PH_RFR_ON_FLAG:
      pass_through_off();
      break;
    case PH_TARGET_FLAG:
      if (!(flags & PH_RFR_ON_FLAG))
        refraction_off(
            "Cannot use pass through with refraction & high density photons.\nTurning off pass refraction.\n");
      else
        pass_through_off();
      break;
    default:
      break;
  }
}

// Group 0 means unset. The root turns it into 1, and children that are unset take their parent's
// group together with its inverted bit, since one without the other would select different lights.
// A child with its own group keeps it and passes it on to its own children.
void Propagate_Object_Light_Groups(SceneObject* object) {
  if (object->Light_Group == 0) object->Light_Group = 1;
  if (!(object->Type & COMPOUND_OBJECT)) return;
  for (SceneObject* child = children_of(object); child != nullptr; child = child->Sibling) {
    if (child->Light_Group == 0) {
      child->Light_Group = object->Light_Group;
      child->Flags = (child->Flags & ~LIGHT_GROUP_INVERTED_FLAG) | (object->Flags & LIGHT_GROUP_INVERTED_FLAG);
    }
    if (child->Shadow_Group == 0) {
      child->Shadow_Group = object->Shadow_Group;
      child->Flags =
          (child->Flags & ~NO_SHADOW_GROUP_INVERTED_FLAG) | (object->Flags & NO_SHADOW_GROUP_INVERTED_FLAG);
    }
    Propagate_Object_Light_Groups(child);
  }
}

// Descends only through CSG nodes. Another kind of compound gets the flags itself, but its
// children do not.
void Mark_Csg_Children(SceneObject* csg, unsigned flags) {
  for (SceneObject* child = children_of(csg); child != nullptr; child = child->Sibling) {
    if (is_csg_node(child)) Mark_Csg_Children(child, flags);
    child->Flags |= flags;
  }
}

// A child that has a stop bit is skipped with everything below it. Nested CSG nodes are passed
// through without being changed; only the other children get the value. In a hollow union of a
// plain sphere and a box with "hollow off", the sphere becomes hollow and the box stays as it is.
// The value must lie within the mask, because it is merged in unmasked.
void Propagate_Hollow(SceneObject* csg, unsigned value, unsigned mask, unsigned stop_bits) {
  for (SceneObject* child = children_of(csg); child != nullptr; child = child->Sibling) {
    if (child->Flags & stop_bits) continue;
    if (is_csg_node(child)) Propagate_Hollow(child, value, mask, stop_bits);
    else child->Flags = (child->Flags & ~mask) | value;
  }
}

void Finish_Parsed_Object(SceneObject* object, SceneObject* parent) {
  if (object == nullptr) return;
  // A group that only holds lights gets no texture, interior or opacity of its own; its children
  // are finished with it as their parent.
  if (object->Type & LIGHTS_ONLY_OBJECT) {
    for (SceneObject* child = children_of(object); child != nullptr; child = child->Sibling)
      Finish_Parsed_Object(child, object);
    return;
  }
  // One pass from the top reaches every object below; the children finished after it find
  // their groups already set, so walking their trees again would only cost time.
  if (parent == nullptr || (parent->Type & LIGHTS_ONLY_OBJECT)) Propagate_Object_Light_Groups(object);

  if (parent != nullptr) {
    if (parent->Flags & NO_SHADOW_FLAG) object->Flags |= NO_SHADOW_FLAG;
    // Settings made on the parent override the child's, and the check runs after each one that can
    // conflict. A child with pass_through under a parent with target gains the target flag, and
    // the check then turns the child's refraction off. A parent that says nothing leaves the
    // child's settings alone.
    const uint8_t pf = parent->Photon_Flags;
    if (pf & PH_TARGET_FLAG) {
      object->Photon_Flags |= PH_TARGET_FLAG;
      object->Photon_Spacing = parent->Photon_Spacing;
      Check_Photon_Flags(object, PH_TARGET_FLAG);
    }
    if (pf & PH_PASSTHRU_FLAG) {
      object->Photon_Flags |= PH_PASSTHRU_FLAG;
      Check_Photon_Flags(object, PH_PASSTHRU_FLAG);
    }
    if (pf & PH_RFL_ON_FLAG) object->Photon_Flags = (object->Photon_Flags | PH_RFL_ON_FLAG) & ~PH_RFL_OFF_FLAG;
    else if (pf & PH_RFL_OFF_FLAG) object->Photon_Flags = (object->Photon_Flags | PH_RFL_OFF_FLAG) & ~PH_RFL_ON_FLAG;
    if (pf & PH_RFR_ON_FLAG) {
      object->Photon_Flags = (object->Photon_Flags | PH_RFR_ON_FLAG) & ~PH_RFR_OFF_FLAG;
      Check_Photon_Flags(object, PH_RFR_ON_FLAG);
    } else if (pf & PH_RFR_OFF_FLAG) {
      object->Photon_Flags = (object->Photon_Flags | PH_RFR_OFF_FLAG) & ~PH_RFR_ON_FLAG;
    }
    if (pf & PH_IGNORE_PHOTONS_FLAG) object->Photon_Flags |= PH_IGNORE_PHOTONS_FLAG;
    if (parent->Time_Step != 0) object->Time_Step = parent->Time_Step;
  }

  // Must come before the default texture is considered, or the default would fill the slot and
  // hide the parent's texture.
  if (parent != nullptr) inherit_texture_and_interior(object, parent);
  const bool cutaway = parent != nullptr && is_intersection(parent) && (parent->Flags & MULTITEXTURE_FLAG);
  // A compound's children share its texture: the group keeps a copy of its own for them, so
  // that a move of the group moves that one copy (on the shared default texture each child
  // would take a copy of its own to move).
  if (object->Texture == nullptr && !(object->Type & (TEXTURED_OBJECT | LIGHT_SOURCE_OBJECT)) && !cutaway &&
      DefaultTexture != nullptr)
    object->Texture = (object->Type & COMPOUND_OBJECT) ? Copy_Textures(DefaultTexture) : Share_Default_Texture();
  Post_Textures(object->Texture);

  if (object->Type & LIGHT_SOURCE_OBJECT) {
    auto* light = static_cast<LightSource*>(object);
    // Finishing again (after a modify) must not link the light a second time.
    if (!light_is_listed(light)) {
      // New lights go to the head of the list, and the count changes in the same step so that it
      // matches the list.
      light->Next_Light_Source = Frame.light_sources;
      Frame.light_sources = light;
      Frame.light_count += 1;
    }
    SceneObject* through = light->Projected_Through_Object;
    if (through != nullptr) {
      if (through->Interior != nullptr) {
        Destroy_Interior(through->Interior);
        through->Interior = nullptr;
        Parse_Warning(400, "Projected through objects can not have interior, interior removed.\n");
      }
      if (through->Texture != nullptr) {
        Destroy_Textures(through->Texture);
        through->Texture = nullptr;
        Parse_Warning(400, "Projected through objects can not have texture, texture removed.\n");
      }
    }
  }

  // Placed after the texture is settled, because it reads values from the finish, and before the
  // children are finished, because they share this interior when they have none.
  if (!(object->Type & LIGHT_SOURCE_OBJECT)) give_interior(object);

  if (object->Type & COMPOUND_OBJECT) {
    for (SceneObject* child = children_of(object); child != nullptr; child = child->Sibling)
      Finish_Parsed_Object(child, object);
  }

  if (volume_of(object->BBox) > BOUND_HUGE) object->Flags |= INFINITE_FLAG;
  // Shapes whose parts wear textures of their own judge their opacity themselves.
  if (object->Methods == &Blob_Methods) Test_Blob_Opacity(static_cast<Blob*>(object));
  else if (object->Methods == &Mesh_Methods) Test_Mesh_Opacity(static_cast<Mesh*>(object));
  else if (Test_Opacity(object->Texture) &&
           (object->Interior_Texture == nullptr || Test_Opacity(object->Interior_Texture)))
    object->Flags |= OPAQUE_FLAG;
}

void Add_Object_To_Frame(SceneObject* object) {
  if (object == nullptr) return;
  if ((Options.OptionFlags & OPT_REMOVE_BOUNDS) && object->Bound != nullptr && !is_csg_node(object)) {
    // When the bounds are linked to the clips, the list is still in use as the clips, so only the
    // pointer is dropped.
    if (object->Bound != object->Clip) Destroy_Object_List(object->Bound);
    object->Bound = nullptr;
    Parse_Warning(0, "Unnecessary bounding object removed.");
  }
  // A labelled union stays whole: modify and destroy find objects by their labels.
  if (is_union(object) && object->Clip == nullptr && Options.Bounding && static_cast<CSG*>(object)->Split_Union != 0 &&
      object->Label == nullptr) {
    auto* csg = static_cast<CSG*>(object);
    // A union without bounds is split at once. One with bounds is split only if no child exceeds
    // BOUND_HUGE in volume and the option asks for it; without the option it stays whole with a
    // warning. With an oversized child the bounds are doing useful work, so it stays whole
    // silently.
    bool split = true;
    if (object->Bound != nullptr) {
      for (SceneObject* child = csg->Children; child != nullptr; child = child->Sibling)
        if (volume_of(child->BBox) > BOUND_HUGE) split = false;
      if (split) {
        if (Options.OptionFlags & OPT_SPLIT_UNIONS) {
          Parse_Warning(0, "Bounded CSG union split.");
        } else {
          Parse_Warning(0, "CSG union unnecessarily bounded.");
          split = false;
        }
      }
    }
    if (split) {
      SceneObject* child = csg->Children;
      // The children are detached first, so destroying the emptied union does not destroy them
      // too.
      csg->Children = nullptr;
      while (child != nullptr) {
        // The next child is remembered before the link is cut, because adding this one puts it
        // into another list. Its child mark is removed since it now stands at the top level. Going
        // through this function again lets a union inside the union be split by the same rules.
        SceneObject* next = child->Sibling;
        child->Sibling = nullptr;
        child->Type &= ~CHILD_OBJECT;
        Add_Object_To_Frame(child);
        child = next;
      }
      Destroy_Object_List(object);
      return;
    }
  }
  Push_Object(object, &Frame.objects);
}
