/*
 * Reads the bodies of four swept-shape statements into scene objects, from the opening brace
 * through the object modifiers. Each function first lets an identifier prefix supply a finished
 * copy; otherwise it creates the shape, reads the optional keywords and refuses a point count the
 * chosen curve cannot use before it allocates an array of that size. Then it reads the points,
 * runs the shape's compute and bounding-box steps and hands the shape to the modifier reader.
 * Optional words are tested by reading one token and putting it back when it is something else.
 */
#include "parser/swept_shape_statements.h"

#include <utility>

#include "core/memory.h"
#include "core/messages.h"
#include "parser/expressions.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "shapes/lathe.h"
#include "shapes/prism.h"
#include "shapes/sor.h"
#include "shapes/sphere_sweep.h"

namespace {

// The integer part of a float expression, saturated to the 32-bit range.
int Parse_Int_Count() {
  const double v = Parse_Float();
  // The negated test also catches NaN, for which a comparison is false, so the cast below sees
  // only values an int can hold. 4.9 becomes 4 and -0.5 becomes 0; the callers refuse counts too
  // small for their shape.
  if (!(v > -2147483648.0)) return -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

}  // namespace

SceneObject* Parse_Lathe_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Lathe* lathe = Create_Lathe();
  // Spline keywords may repeat, and the last one wins. The first other token is put back because
  // it already begins the point count; without a keyword the type stays as Create_Lathe left it.
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case LINEAR_SPLINE_TOKEN: lathe->spline_type = LINEAR_SPLINE; break;
      case QUADRATIC_SPLINE_TOKEN: lathe->spline_type = QUADRATIC_SPLINE; break;
      case CUBIC_SPLINE_TOKEN: lathe->spline_type = CUBIC_SPLINE; break;
      case BEZIER_SPLINE_TOKEN: lathe->spline_type = BEZIER_SPLINE; break;
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  const int n = Parse_Int_Count();
  lathe->number = n;
  // The minimum depends on the spline kind, so the keywords must come before the count. Eight
  // Bezier points make two segments, while six leave a remainder of 2 and are refused.
  switch (lathe->spline_type) {
    case LINEAR_SPLINE:
      if (n < 2) Fatal_Error("Lathe with linear splines must have at least two points.");
      break;
    case QUADRATIC_SPLINE:
      if (n < 3) Fatal_Error("Lathe with quadratic splines must have at least three points.");
      break;
    case CUBIC_SPLINE:
      if (n < 4) Fatal_Error("Lathe with cubic splines must have at least four points.");
      break;
    default:
      // A count of 0 or less has no segment either.
      if (n <= 0 || n % 4 != 0) Fatal_Error("Lathe with Bezier splines must have four points per segment.");
      break;
  }
  auto* points = MEM_NEW_ARRAY(UV_Vector, n, "temporary lathe points");
  for (int i = 0; i < n; i++) {
    Skip_Optional_Comma();
    Parse_UV_Vector(points[i]);
    // The first and the last point may be control points off the curve.
    if (i > 0 && i < n - 1 && points[i][X] < 0.0) Fatal_Error("Incorrect point in lathe.");
  }
  Compute_Lathe(lathe, points);
  Compute_Lathe_BBox(lathe);
  Parse_Object_Modifiers(lathe);
  // The array belongs to this function, so the lathe must not keep a pointer into it.
  MEM_FREE(points);
  return lathe;
}

SceneObject* Parse_Sor_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Sor* sor = Create_Sor();
  const int n = Parse_Int_Count();
  if (n < 4) Fatal_Error("Surface of revolution must have at least four points.");
  auto* points = MEM_NEW_ARRAY(UV_Vector, n, "temporary surface of revolution points");
  // With five points, the heights of points 2 and 3 are compared with the point before, so points
  // 1 to 3 must rise strictly while 0 and 4 may lie at any height. Unlike in the lathe, a negative
  // X is refused even at the two ends.
  for (int i = 0; i < n; i++) {
    Skip_Optional_Comma();
    Parse_UV_Vector(points[i]);
    // The heights of all but the first and the last point must rise.
    if (points[i][X] < 0.0 || (i >= 2 && i <= n - 2 && points[i][Y] <= points[i - 1][Y]))
      Fatal_Error("Incorrect point in surface of revolution.");
  }
  Get_Token();
  if (CurrentToken.Token_Id == OPEN_TOKEN) sor->Flags &= ~CLOSED_FLAG;
  else Unget_Token();
  // The stretches between the inner points are the segments: four points give one, six give three.
  // The minimum of four keeps this number at 1 or more, and Compute_Sor still gets the whole
  // array.
  sor->number = n - 3;
  Compute_Sor(sor, points);
  Compute_Sor_BBox(sor);
  Parse_Object_Modifiers(sor);
  MEM_FREE(points);
  return sor;
}

SceneObject* Parse_Prism_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  Prism* prism = Create_Prism();
  // Spline and sweep keywords may come in any order, and the last of each sort wins.
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case LINEAR_SPLINE_TOKEN: prism->spline_type = LINEAR_SPLINE; break;
      case QUADRATIC_SPLINE_TOKEN: prism->spline_type = QUADRATIC_SPLINE; break;
      case CUBIC_SPLINE_TOKEN: prism->spline_type = CUBIC_SPLINE; break;
      case BEZIER_SPLINE_TOKEN: prism->spline_type = BEZIER_SPLINE; break;
      case LINEAR_SWEEP_TOKEN: prism->sweep_type = LINEAR_SWEEP; break;
      case CONIC_SWEEP_TOKEN: prism->sweep_type = CONIC_SWEEP; break;
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  prism->height1 = Parse_Float();
  Skip_Optional_Comma();
  prism->height2 = Parse_Float();
  Skip_Optional_Comma();
  // The heights may be written in either order; 1, 0 is stored as 0, 1.
  if (prism->height1 > prism->height2) std::swap(prism->height1, prism->height2);

  const int n = Parse_Int_Count();
  switch (prism->spline_type) {
    case LINEAR_SPLINE:
      if (n < 3) Fatal_Error("Prism with linear splines must have at least three points.");
      break;
    case QUADRATIC_SPLINE:
      if (n < 5) Fatal_Error("Prism with quadratic splines must have at least five points.");
      break;
    case CUBIC_SPLINE:
      if (n < 6) Fatal_Error("Prism with cubic splines must have at least six points.");
      break;
    default:
      // A count of 0 or less has no segment either.
      if (n <= 0 || n % 4 != 0) Fatal_Error("Prism with Bezier splines must have four points per segment.");
      break;
  }
  prism->number = n;
  // The spare slot takes the closing point that may be appended to a linear prism below.
  auto* points = MEM_NEW_ARRAY(UV_Vector, static_cast<size_t>(n) + 1, "temporary prism points");
  for (int i = 0; i < n; i++) {
    Skip_Optional_Comma();
    Parse_UV_Vector(points[i]);
  }
  Get_Token();
  if (CurrentToken.Token_Id == OPEN_TOKEN) prism->Flags &= ~CLOSED_FLAG;
  else Unget_Token();

  bool closed = false;
  int first = 0;
  // A Bezier outline closes when each segment starts where the one before ended and the last ends
  // where the first began. Eight points compare 0 with 7 and 4 with 3.
  if (prism->spline_type == BEZIER_SPLINE) {
    closed = Prism_Same_Point(points[0], points[n - 1]);
    for (int k = 1; k < n / 4; k++)
      if (!Prism_Same_Point(points[4 * k], points[4 * k - 1])) closed = false;
  } else {
    // Quadratic and cubic outlines begin with a control point, so their first real point has index
    // 1. From a closing point, `next` leads to the first real point of the following outline,
    // skipping one control point for quadratic splines and two for cubic ones.
    first = prism->spline_type == LINEAR_SPLINE ? 0 : 1;
    const int next = prism->spline_type == LINEAR_SPLINE ? 1 : (prism->spline_type == QUADRATIC_SPLINE ? 2 : 3);
    // One prism may hold several outlines, each ended by repeating its first point. For a linear A
    // B C A D E F D, the match at i = 3 moves `first` to 4, and the match at i = 7 moves it past
    // the end with `closed` still true.
    for (int i = first + 1; i < n;) {
      closed = Prism_Same_Point(points[i], points[first]);
      if (closed) {
        first = i + next;
        i = first + 1;
      } else {
        i++;
      }
    }
  }
  if (!closed) {
    if (prism->spline_type == LINEAR_SPLINE) {
      // `first` still marks the start of the outline left open, so A B C becomes A B C A with a
      // count of 4.
      points[n] = points[first];
      prism->number = n + 1;
      Parse_Warning(0, "Linear prism not closed. Closing it.");
    } else {
      // A curved outline is not repaired. The prism is only flagged, and is still computed and
      // returned so that its modifiers are read.
      prism->Flags |= DEGENERATE_FLAG;
      Parse_Warning(0, "Prism not closed. Ignoring it.");
    }
  }

  Compute_Prism(prism, points);
  Compute_Prism_BBox(prism);
  Parse_Object_Modifiers(prism);
  MEM_FREE(points);
  return prism;
}

SceneObject* Parse_Sphere_Sweep_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  SphereSweep* sweep = Create_Sphere_Sweep();
  Get_Token();
  switch (CurrentToken.Token_Id) {
    case LINEAR_SPHERE_SWEEP_TOKEN: sweep->interpolation = LINEAR_SPHERE_SWEEP; break;
    case CATMULL_ROM_SPLINE_SPHERE_SWEEP_TOKEN: sweep->interpolation = CATMULL_ROM_SPLINE_SPHERE_SWEEP; break;
    case B_SPLINE_SPHERE_SWEEP_TOKEN: sweep->interpolation = B_SPLINE_SPHERE_SWEEP; break;
    default: Unget_Token(); break;
  }
  // Without a keyword the field keeps the value from Create_Sphere_Sweep, and this test relies on
  // that value being negative.
  if (sweep->interpolation < 0) Fatal_Error("Invalid type of interpolation.");
  Skip_Optional_Comma();
  const int n = Parse_Int_Count();
  // A path needs two spheres for a straight piece and four for a spline piece.
  if (sweep->interpolation == LINEAR_SPHERE_SWEEP && n < 2)
    Fatal_Error("A linear sphere sweep must have at least two spheres.");
  if (sweep->interpolation != LINEAR_SPHERE_SWEEP && n < 4)
    Fatal_Error("A spline sphere sweep must have at least four spheres.");
  sweep->num_modeling_spheres = n;
  // Unlike the temporary point arrays of the other shapes, this one stays with the sweep and is
  // not freed here.
  sweep->modeling_spheres = MEM_NEW_ARRAY(SweepSphere, n, "sphere sweep modeling spheres");
  for (int i = 0; i < n; i++) {
    Skip_Optional_Comma();
    Parse_Vector(sweep->modeling_spheres[i].center);
    Skip_Optional_Comma();
    sweep->modeling_spheres[i].radius = Parse_Float();
  }
  Get_Token();
  if (CurrentToken.Token_Id == SPHERE_SWEEP_DEPTH_TOLERANCE_TOKEN) sweep->depth_tolerance = Parse_Float();
  else Unget_Token();
  Compute_Sphere_Sweep(sweep);
  Compute_Sphere_Sweep_BBox(sweep);
  Parse_Object_Modifiers(sweep);
  return sweep;
}
