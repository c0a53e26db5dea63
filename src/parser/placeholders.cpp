// Placeholders for scene-language components that are not built yet.  Each does the least
// that lets a frame run; the change that builds a component deletes its entries here.

#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/tokenizer.h"
#include "shapes/box.h"
#include "shapes/csg.h"
#include "shapes/plane.h"
#include "shapes/quadric.h"
#include "shapes/sphere.h"

// Object statements: only the shapes built so far, no declared objects, no modifiers
// (the body ends at its closing brace).
SceneObject* Parse_Any_Object() {
  Get_Token();
  switch (CurrentToken.Token_Id) {
    case SPHERE_TOKEN: return Parse_Sphere_Object();
    case BOX_TOKEN: return Parse_Box_Object();
    case PLANE_TOKEN: return Parse_Plane_Object();
    case QUADRIC_TOKEN: return Parse_Quadric_Object();
    case UNION_TOKEN: return Parse_Csg_Object(CSG_UNION_TYPE);
    case COMPOSITE_TOKEN:
      Parse_Warning(150, "Use union instead of composite.");
      return Parse_Csg_Object(CSG_UNION_TYPE);
    case INTERSECTION_TOKEN: return Parse_Csg_Object(CSG_INTERSECTION_TYPE);
    case DIFFERENCE_TOKEN: return Parse_Csg_Object(CSG_INTERSECTION_TYPE | CSG_DIFFERENCE_TYPE);
    case MERGE_TOKEN: return Parse_Csg_Object(CSG_MERGE_TYPE);
    default: Unget_Token(); return nullptr;
  }
}
SceneObject* Parse_Object_Identifier_Prefix() { return nullptr; }
void Parse_Object_Modifiers(SceneObject*) { Expect_Close_Brace(); }
