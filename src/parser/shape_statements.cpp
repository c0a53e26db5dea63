/*
 * Reads the bodies of the shape statements and builds the scene objects. Each object function
 * takes the opening brace and tries an object identifier; if there is one, the resulting object is
 * returned at once and no new shape is made. Otherwise a shape is created, its data is read in the
 * order of the scene text, derived values are computed, and Parse_Object_Modifiers runs on the
 * finished geometry. The height field departs from this and computes its heights after the
 * modifiers. No function here reads the closing brace itself.
 */
#include "parser/shape_statements.h"

#include <algorithm>
#include <cmath>

#include "core/bbox.h"
#include "core/memory.h"
#include "core/messages.h"
#include "image/image_reader.h"
#include "parser/expressions.h"
#include "parser/image_statements.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "shapes/box.h"
#include "shapes/cone.h"
#include "shapes/disc.h"
#include "shapes/height_field.h"
#include "shapes/plane.h"
#include "shapes/poly.h"
#include "shapes/polygon.h"
#include "shapes/quadric.h"
#include "shapes/sphere.h"
#include "shapes/superellipsoid.h"
#include "shapes/torus.h"
#include "shapes/triangle.h"

namespace {

// A shorter normal has no direction to speak of.
constexpr double NORMAL_TOLERANCE = 1.0e-10;
// The most points a polygon statement may give: their count must fit the records' ints.
constexpr double MAX_POLYGON_POINTS = 2147483646.0;
constexpr size_t INITIAL_POLYGON_POINTS = 64;

// "open" after the dimensions removes the caps.
void parse_open(Cone* cone) {
  // The word is optional; any other token goes back, since it belongs to what follows the
  // dimensions.
  Get_Token();
  if (CurrentToken.Token_Id == OPEN_TOKEN) cone->Flags &= ~CLOSED_FLAG;
  else Unget_Token();
}

// Only a float value or function, a sign or a parenthesis starts a hole radius: the
// modifiers that may follow never do.
bool float_follows() {
  Get_Token();
  const int id = CurrentToken.Token_Id;
  Unget_Token();
  return id == FLOAT_FUNCT_TOKEN || id == PLUS_TOKEN || id == DASH_TOKEN || id == LEFT_PAREN_TOKEN;
}

// Vertex normals are read as directions: any non-zero length will do.
bool read_normal(Vector& n) {
  Parse_Vector(n);
  const double len = VLength(n);
  // A zero vector is left as read and reported as false, before the division by its length.
  if (len == 0.0) return false;
  VScaleEq(n, 1.0 / len);
  return true;
}

// Compares axis by axis, so the tolerance bounds a cube around the point and not a sphere; a
// difference equal to the tolerance no longer matches.
bool same_point(const Vector& a, const Vector& b) {
  return std::fabs(a[X] - b[X]) < POLYGON_POINT_TOLERANCE && std::fabs(a[Y] - b[Y]) < POLYGON_POINT_TOLERANCE &&
         std::fabs(a[Z] - b[Z]) < POLYGON_POINT_TOLERANCE;
}

}  // namespace

SceneObject* Parse_Sphere_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Sphere* sphere = Create_Sphere();
  Parse_Vector(sphere->Center);
  Skip_Optional_Comma();
  sphere->Radius = Parse_Float();
  Compute_Sphere_BBox(sphere);
  Parse_Object_Modifiers(sphere);
  return sphere;
}

SceneObject* Parse_Box_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Box* box = Create_Box();
  Parse_Vector(box->Corner1);
  Skip_Optional_Comma();
  Parse_Vector(box->Corner2);
  Order_Box_Corners(box);  // the corners may be given in any order
  Compute_Box_BBox(box);
  Parse_Object_Modifiers(box);
  return box;
}

SceneObject* Parse_Plane_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Plane* plane = Create_Plane();
  Parse_Vector(plane->Normal_Vector);
  Skip_Optional_Comma();
  const double distance = Parse_Float();
  // Only the normal is scaled, so the distance counts along the unit normal whatever length was
  // written, and its sign is flipped for storage. A normal of <0, 2, 0> with distance 3 is stored
  // as <0, 1, 0> and -3.
  const double len = VLength(plane->Normal_Vector);
  if (len < NORMAL_TOLERANCE) Fatal_Error("Degenerate plane normal.");
  VScaleEq(plane->Normal_Vector, 1.0 / len);
  plane->Distance = -distance;
  Set_Unbounded_BBox(plane);
  Parse_Object_Modifiers(plane);
  return plane;
}

SceneObject* Parse_Quadric_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Quadric* q = Create_Quadric();
  Parse_Vector(q->Square_Terms);
  Skip_Optional_Comma();
  Parse_Vector(q->Mixed_Terms);
  Skip_Optional_Comma();
  Parse_Vector(q->Terms);
  Skip_Optional_Comma();
  q->Constant = Parse_Float();
  // No limits are known at this point, so the box computation starts from the largest extent on
  // each axis.
  const Vector lower{{-BOUND_HUGE, -BOUND_HUGE, -BOUND_HUGE}};
  const Vector upper{{BOUND_HUGE, BOUND_HUGE, BOUND_HUGE}};
  Compute_Quadric_BBox(q, lower, upper);
  Parse_Object_Modifiers(q);
  return q;
}

SceneObject* Parse_Cylinder_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Cone* cone = Create_Cylinder();
  Parse_Vector(cone->Base);
  Skip_Optional_Comma();
  Parse_Vector(cone->Apex);
  Skip_Optional_Comma();
  // A cylinder is a Cone record with equal radii at both ends, so it shares parse_open and the box
  // code with Parse_Cone_Object.
  cone->Base_Radius = cone->Apex_Radius = Parse_Float();
  parse_open(cone);
  Compute_Cylinder_Data(cone);
  Compute_Cone_BBox(cone);
  Parse_Object_Modifiers(cone);
  return cone;
}

SceneObject* Parse_Cone_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Cone* cone = Create_Cone();
  Parse_Vector(cone->Base);
  Skip_Optional_Comma();
  cone->Base_Radius = Parse_Float();
  Skip_Optional_Comma();
  Parse_Vector(cone->Apex);
  Skip_Optional_Comma();
  cone->Apex_Radius = Parse_Float();
  parse_open(cone);
  Compute_Cone_Data(cone);
  Compute_Cone_BBox(cone);
  Parse_Object_Modifiers(cone);
  return cone;
}

SceneObject* Parse_Disc_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Disc* disc = Create_Disc();
  Parse_Vector(disc->Center);
  Skip_Optional_Comma();
  Parse_Vector(disc->Normal);
  const double len = VLength(disc->Normal);
  if (len < NORMAL_TOLERANCE) Fatal_Error("Degenerate disc normal.");
  VScaleEq(disc->Normal, 1.0 / len);
  Skip_Optional_Comma();
  const double radius = Parse_Float();
  disc->oradius2 = radius * radius;
  Skip_Optional_Comma();
  // The hole is optional; without one, iradius2 keeps the value it had from Create_Disc. If
  // several are given, the last one counts. Radii are stored as squares, so radius 2 with hole 0.5
  // leaves 4 and 0.25.
  while (float_follows()) {
    const double hole = Parse_Float();
    disc->iradius2 = hole * hole;
    Skip_Optional_Comma();
  }
  Compute_Disc(disc);
  Parse_Object_Modifiers(disc);
  return disc;
}

SceneObject* Parse_Torus_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Torus* torus = Create_Torus();
  torus->R = Parse_Float();
  Skip_Optional_Comma();
  torus->r = Parse_Float();
  Compute_Torus_BBox(torus);
  Parse_Object_Modifiers(torus);
  return torus;
}

SceneObject* Parse_Poly_Object(int order) {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  // Order 0 means that the statement gives the order itself; any other value is fixed by the
  // caller.
  if (order == 0) {
    const double value = Parse_Float();
    Skip_Optional_Comma();
    // The range is tested on the double, before the cast, so NaN and huge values are refused too.
    // The cast then drops any fraction: MAX_POLY_ORDER + 0.5 passes and counts as MAX_POLY_ORDER.
    if (!(value >= MIN_POLY_ORDER && value < MAX_POLY_ORDER + 1)) Fatal_Error("Order of poly is out of range.");
    order = static_cast<int>(value);
  }
  Poly* poly = Create_Poly(order);
  parse_poly_coefficients(Poly_Term_Count(order), poly->Coeffs);
  Set_Unbounded_BBox(poly);
  Parse_Object_Modifiers(poly);
  return poly;
}

// Reads exactly count numbers inside angle brackets. The count must be at least 1, since the first
// number is read without a test, and coeffs must have room for all of them. A number too many
// meets the test for the closing bracket.
void parse_poly_coefficients(int count, double* coeffs) {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_ANGLE_TOKEN) Expected_Token_Error(LEFT_ANGLE_TOKEN);
  coeffs[0] = Parse_Float();
  for (int i = 1; i < count; i++) {
    Skip_Optional_Comma();
    coeffs[i] = Parse_Float();
  }
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_ANGLE_TOKEN) Expected_Token_Error(RIGHT_ANGLE_TOKEN);
}

SceneObject* Parse_Triangle_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Triangle* t = Create_Triangle();
  Parse_Vector(t->P1);
  Skip_Optional_Comma();
  Parse_Vector(t->P2);
  Skip_Optional_Comma();
  Parse_Vector(t->P3);
  // A degenerate triangle only draws a warning; the object is still returned and parsing goes on.
  if (!Compute_Triangle(t, 0)) Parse_Warning(0, "Degenerate triangle. Please remove.");
  Parse_Object_Modifiers(t);
  return t;
}

SceneObject* Parse_Smooth_Triangle_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  SmoothTriangle* t = Create_Smooth_Triangle();
  bool normals = true;
  Parse_Vector(t->P1);
  Skip_Optional_Comma();
  // The &= evaluates its right side even after an earlier normal has failed, so all three normals
  // are consumed and the parser stays in step; a && would skip the read.
  normals &= read_normal(t->N1);
  Skip_Optional_Comma();
  Parse_Vector(t->P2);
  Skip_Optional_Comma();
  normals &= read_normal(t->N2);
  Skip_Optional_Comma();
  Parse_Vector(t->P3);
  Skip_Optional_Comma();
  normals &= read_normal(t->N3);
  if (!normals) {
    t->Flags |= DEGENERATE_FLAG;
    Parse_Warning(0, "Degenerate triangle. Please remove.");
  } else if (!Compute_Triangle(t, 1)) {
    Parse_Warning(0, "Degenerate triangle. Please remove.");
  }
  Compute_Triangle_BBox(t);
  Parse_Object_Modifiers(t);
  return t;
}

SceneObject* Parse_Polygon_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Polygon* polygon = Create_Polygon();
  const double wanted = Parse_Float();
  if (!(wanted >= 3.0)) Fatal_Error("Polygon needs at least three points.");
  // The cap keeps room in an int for the closing point that may be added below: 2147483646 + 1 is
  // 2147483647. A fraction is dropped, so 3.7 means 3 points.
  const int count = static_cast<int>(std::min(wanted, MAX_POLYGON_POINTS));
  // The array grows as the points arrive, so that a count far beyond the points written
  // ends in the parse error at the missing point, not in a huge allocation.
  size_t room = std::min<size_t>(static_cast<size_t>(count) + 1, INITIAL_POLYGON_POINTS);
  Vector* points = MEM_NEW_ARRAY(Vector, room, "temporary polygon points");
  for (int i = 0; i < count; i++) {
    Skip_Optional_Comma();
    // Grows while one slot is still spare, so the closing point fits as well. With count 100 the
    // room starts at 64, and at i = 63 it becomes the smaller of 128 and 101, which holds the 100
    // points and one more.
    if (static_cast<size_t>(i) + 1 >= room) {
      room = std::min<size_t>(2 * room, static_cast<size_t>(count) + 1);
      points = static_cast<Vector*>(MEM_REALLOC(points, room * sizeof(Vector), "temporary polygon points"));
    }
    Parse_Vector(points[i]);
  }
  // Index of the first point of the current loop. For A B C A D E F D, i = 3 closes the first
  // loop, start becomes 4 and i steps past it; i = 7 then closes the second.
  int start = 0;
  bool last_closes = false;  // whether the last point read closed a loop
  for (int i = 1; i < count; i++) {
    last_closes = false;
    if (same_point(points[i], points[start])) {
      // The end of a loop repeats its start exactly, so that the crossing test, which
      // finds loop ends by equality, sees it too.
      points[i] = points[start];
      last_closes = true;
      start = i + 1;
      if (start < count) {
        i++;  // the next loop's first point is not compared with itself
        // With points left, a new loop has begun and is open, even if it has just this one point.
        last_closes = false;
      }
    }
  }
  int total = count;
  if (!last_closes) {
    Parse_Warning(0, "Polygon not closed. Closing it.");
    // Only the last loop can be open here. For A B C the array becomes A B C A and total is 4.
    points[total++] = points[start];
  }
  Compute_Polygon(polygon, total, points);
  MEM_FREE(points);
  Parse_Object_Modifiers(polygon);
  return polygon;
}

SceneObject* Parse_Superellipsoid_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Superellipsoid* shape = Create_Superellipsoid();
  UV_Vector en;
  Parse_UV_Vector(en);
  // Exponents at or below zero describe no shape and would divide by zero.
  if (!(en[0] > 0.0 && en[1] > 0.0)) Fatal_Error("Superellipsoid exponents must be positive.");
  // Exponents 0.5 and 0.25 are stored as 4, 2 and 8.
  Make_Vector(shape->Power, 2.0 / en[0], en[0] / en[1], 2.0 / en[1]);
  Compute_Superellipsoid_BBox(shape);
  Parse_Object_Modifiers(shape);
  return shape;
}

SceneObject* Parse_HField_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  HField* field = Create_HField();
  Image* image = Parse_Image_Spec(HFIELD_IMAGE_TYPES);
  // A single row or column has no cell to cover and nothing to scale onto the unit square.
  if (image->iwidth < 2 || image->iheight < 2) Fatal_Error("Height field image must be at least 2 x 2 pixels.");
  Size_HField(field, image->iwidth, image->iheight);
  Parse_Object_Modifiers(field);
  // Comes after the modifiers, so whatever they set on the field is in place, and before
  // Destroy_Image, because it still takes the pixels as input.
  Compute_HField(field, image);
  Compute_HField_BBox(field);
  Destroy_Image(image);
  return field;
}
