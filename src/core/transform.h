#pragma once
// 4x4 matrices and transforms.  Points are row vectors multiplied from the left (p x M),
// so the translation lives in row 3.  A Transform always carries its inverse, kept in step
// by every builder, so nothing is inverted while rendering.
#include "core/vector.h"

using Matrix = double[4][4];

struct Transform {
  ::Matrix Matrix;   // forward: object space to world
  ::Matrix Inverse;  // world to object space
};

// Matrices.  The result may be one of the inputs.
void Matrix_Zero(Matrix& m);
void Matrix_Identity(Matrix& m);
void Matrix_Multiply(Matrix& result, const Matrix& a, const Matrix& b);  // result = a x b
void Matrix_Transpose(Matrix& result, const Matrix& m);
// Full 4x4 inverse by cofactors; a singular matrix stops the render.
void MInvers(Matrix& result, const Matrix& m);

// Moving points, directions and normals; the result may be the input.  Nothing is
// normalised.
void Transform_Point(Vector& result, const Vector& point, const Transform* t);
void Inverse_Transform_Point(Vector& result, const Vector& point, const Transform* t);
void Transform_Direction(Vector& result, const Vector& direction, const Transform* t);
void Inverse_Transform_Direction(Vector& result, const Vector& direction, const Transform* t);
void Transform_Normal(Vector& result, const Vector& normal, const Transform* t);
void Inverse_Transform_Normal(Vector& result, const Vector& normal, const Transform* t);

// Builders: each overwrites both matrices.
void Scaling_Transform(Transform* t, const Vector& s);
void Translation_Transform(Transform* t, const Vector& v);
// Angles in degrees; a point turns about x first, then y, then z.
void Rotation_Transform(Transform* t, const Vector& angles);
void Matrix_To_Transform(Transform* t, const Matrix& m);
// Rotation by angle (radians) about axis (any non-zero length).
void Axis_Angle_Transform(Transform* t, const Vector& axis, double angle);
// Maps a unit shape standing on the z axis onto one of the given radius and length whose
// axis starts at base along the unit vector axis.  A nearly vertical axis gets its z set
// to exactly +1 or -1.
void Axis_Align_Transform(Transform* t, const Vector& base, Vector& axis, double radius, double length);
// Appends u after t: the composed transform applies t, then u.
void Compose_Transform(Transform* t, const Transform* u);

// Records (tracked, "transform"); both matrices of a new transform are identity.
Transform* Create_Transform();
Transform* Copy_Transform(const Transform* t);  // null for null

// Projective map of the unit square onto a quadrilateral of uv space: nine doubles read as
// the rows (m0 m1 m2), (m3 m4 m5), (m6 m7 m8).
void Projective_UV_From_Corners(const UV_Vector corners[4], double map[9]);
void Projective_UV_Map(const UV_Vector& uv, const double map[9], UV_Vector& result);
