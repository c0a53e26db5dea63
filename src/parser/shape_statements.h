#pragma once
// The statements of the simple shapes, each read after its keyword: the object's own
// numbers, then its modifiers.
struct SceneObject;

// The "sphere" statement, after its keyword.
SceneObject* Parse_Sphere_Object();
// The "box" statement, after its keyword.
SceneObject* Parse_Box_Object();
// The "plane" statement, after its keyword.
SceneObject* Parse_Plane_Object();
// The "quadric" statement, after its keyword.
SceneObject* Parse_Quadric_Object();
// The "cone" and "cylinder" statements, after their keywords.
SceneObject* Parse_Cone_Object();
SceneObject* Parse_Cylinder_Object();
// The "disc" statement, after its keyword.
SceneObject* Parse_Disc_Object();
// The "torus" statement, after its keyword.
SceneObject* Parse_Torus_Object();
// The "poly" statement (order 0: the order is read from the statement), "cubic" (3) and
// "quartic" (4), after their keywords.
SceneObject* Parse_Poly_Object(int order);
// The coefficient list: "<", count floats with optional commas between, ">".
void parse_poly_coefficients(int count, double* coeffs);
// The "triangle" and "smooth_triangle" statements, after their keywords.
SceneObject* Parse_Triangle_Object();
SceneObject* Parse_Smooth_Triangle_Object();
// The "polygon" statement, after its keyword.
SceneObject* Parse_Polygon_Object();
// The "superellipsoid" statement, after its keyword.
SceneObject* Parse_Superellipsoid_Object();
// The "height_field" statement, after its keyword.
SceneObject* Parse_HField_Object();
