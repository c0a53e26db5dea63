/*
 * Builds 4 by 4 transforms and applies them to points, directions and normals. Vectors are rows
 * multiplied from the left, so translation sits in row 3 and the product of a and b applies a
 * first. A Transform carries a matrix with its inverse; most builders write both directly, while
 * Matrix_To_Transform computes the inverse with MInvers. Compose_Transform chains steps and must
 * keep the two in agreement. The last two functions are a separate 3 by 3 projective map for uv
 * coordinates.
 */
#include "core/transform.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "core/portable_math.h"

namespace {

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
// For a unit axis this limit is about 0.000014 radians from the z axis. Closer than that, the turn
// axis in Axis_Align_Transform would be almost zero in length.
constexpr double NEARLY_VERTICAL = 0.9999999999;

void copy_matrix(Matrix& to, const Matrix& from) { std::memcpy(to, from, sizeof(Matrix)); }

}  // namespace

void Matrix_Zero(Matrix& m) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m[i][j] = 0.0;
}

void Matrix_Identity(Matrix& m) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m[i][j] = (i == j) ? 1.0 : 0.0;
}

// The product is built in r, so result may also be a or b. Rotation_Transform and
// Compose_Transform depend on that.
void Matrix_Multiply(Matrix& result, const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
  copy_matrix(result, r);
}

// Built in r so that result may be m itself. In place, entry [0][1] would be overwritten before
// [1][0] had read it.
void Matrix_Transpose(Matrix& result, const Matrix& m) {
  Matrix r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) r[i][j] = m[j][i];
  copy_matrix(result, r);
}

void MInvers(Matrix& result, const Matrix& m) {
  // Cofactors of the transposed matrix (the adjugate), then one division by the
  // determinant, expanded along the first row.
  const double* a = &m[0][0];
  // All sixteen cofactors are finished before result is written, so result may be the same matrix
  // as m.
  double inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Just an exact zero is refused. A determinant of 1e-30 goes on, and the cofactors are
  // multiplied by 1e30.
  if (det == 0.0) Fatal_Error("Singular matrix in MInvers.\n");
  const double k = 1.0 / det;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) result[i][j] = inv[i * 4 + j] * k;
}

// The point counts as having a fourth component of 1, which adds row 3: a translation by (5, 0, 0)
// takes (1, 2, 3) to (6, 2, 3). Column 3 is not read, so there is no perspective divide. The
// coordinates are copied first, so result may be p.
void Transform_Point(Vector& result, const Vector& p, const Transform* t) {
  const Matrix& m = t->Matrix;
  const double x = p[X], y = p[Y], z = p[Z];
  for (int i = 0; i < 3; i++) result[i] = x * m[0][i] + y * m[1][i] + z * m[2][i] + m[3][i];
}

void Inverse_Transform_Point(Vector& result, const Vector& p, const Transform* t) {
  const Matrix& m = t->Inverse;
  const double x = p[X], y = p[Y], z = p[Z];
  for (int i = 0; i < 3; i++) result[i] = x * m[0][i] + y * m[1][i] + z * m[2][i] + m[3][i];
}

// Row 3 is left out, so translation has no effect on a direction. The length is not kept: a
// scaling by 2 turns (0, 0, 1) into (0, 0, 2).
void Transform_Direction(Vector& result, const Vector& d, const Transform* t) {
  const Matrix& m = t->Matrix;
  const double x = d[X], y = d[Y], z = d[Z];
  for (int i = 0; i < 3; i++) result[i] = x * m[0][i] + y * m[1][i] + z * m[2][i];
}

void Inverse_Transform_Direction(Vector& result, const Vector& d, const Transform* t) {
  const Matrix& m = t->Inverse;
  const double x = d[X], y = d[Y], z = d[Z];
  for (int i = 0; i < 3; i++) result[i] = x * m[0][i] + y * m[1][i] + z * m[2][i];
}

void Transform_Normal(Vector& result, const Vector& n, const Transform* t) {
  // The normal times the transpose of the inverse keeps it perpendicular to the surface.
  const Matrix& m = t->Inverse;
  const double x = n[X], y = n[Y], z = n[Z];
  // The indexes are swapped compared with Transform_Direction, which is the transpose. Scaling x
  // by 2 takes the normal (1, 1, 0) to (0.5, 1, 0), still perpendicular to the tangent (1, -1, 0),
  // which becomes (2, -1, 0). The result is not brought back to unit length.
  for (int i = 0; i < 3; i++) result[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z;
}

// Going backwards, the inverse of the inverse is Matrix itself, so its transpose is what undoes
// Transform_Normal.
void Inverse_Transform_Normal(Vector& result, const Vector& n, const Transform* t) {
  const Matrix& m = t->Matrix;
  const double x = n[X], y = n[Y], z = n[Z];
  for (int i = 0; i < 3; i++) result[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z;
}

void Scaling_Transform(Transform* t, const Vector& s) {
  Matrix_Identity(t->Matrix);
  Matrix_Identity(t->Inverse);
  for (int i = 0; i < 3; i++) {
    t->Matrix[i][i] = s[i];
    // Each factor must be non-zero, because its reciprocal goes into the inverse: 4 gives 0.25.
    t->Inverse[i][i] = 1.0 / s[i];
  }
}

void Translation_Transform(Transform* t, const Vector& v) {
  Matrix_Identity(t->Matrix);
  Matrix_Identity(t->Inverse);
  for (int i = 0; i < 3; i++) {
    t->Matrix[3][i] = v[i];
    t->Inverse[3][i] = -v[i];
  }
}

// Angles are in degrees and the turns are made about x, then y, then z, so changing the order
// changes the result. A turn of 90 about z takes (1, 0, 0) to (0, 1, 0).
void Rotation_Transform(Transform* t, const Vector& angles) {
  const double rx = angles[X] * DEGREES_TO_RADIANS;
  const double ry = angles[Y] * DEGREES_TO_RADIANS;
  const double rz = angles[Z] * DEGREES_TO_RADIANS;
  const double cx = kmath::cos(rx), sx = kmath::sin(rx);
  const double cy = kmath::cos(ry), sy = kmath::sin(ry);
  const double cz = kmath::cos(rz), sz = kmath::sin(rz);

  // About x; a rotation's inverse is its transpose.
  Matrix_Identity(t->Matrix);
  t->Matrix[1][1] = cx;
  t->Matrix[1][2] = sx;
  t->Matrix[2][1] = -sx;
  t->Matrix[2][2] = cx;
  Matrix_Transpose(t->Inverse, t->Matrix);

  Matrix r, rt;
  // Then about y.
  Matrix_Identity(r);
  r[0][0] = cy;
  r[0][2] = -sy;
  r[2][0] = sy;
  r[2][2] = cy;
  Matrix_Transpose(rt, r);
  Matrix_Multiply(t->Matrix, t->Matrix, r);
  // The new inverse goes on the left, because the last turn has to be undone first.
  Matrix_Multiply(t->Inverse, rt, t->Inverse);

  // Then about z.
  Matrix_Identity(r);
  r[0][0] = cz;
  r[0][1] = sz;
  r[1][0] = -sz;
  r[1][1] = cz;
  Matrix_Transpose(rt, r);
  Matrix_Multiply(t->Matrix, t->Matrix, r);
  Matrix_Multiply(t->Inverse, rt, t->Inverse);
}

void Matrix_To_Transform(Transform* t, const Matrix& m) {
  Matrix copy;
  // The copy lets m be one of t's own matrices, which MInvers or the later assignment would
  // otherwise overwrite.
  copy_matrix(copy, m);
  MInvers(t->Inverse, copy);
  copy_matrix(t->Matrix, copy);
}

// The angle is in radians, unlike those of Rotation_Transform. The axis is normalized here, so its
// length does not matter.
void Axis_Angle_Transform(Transform* t, const Vector& axis, double angle) {
  Vector n;
  VNormalize(n, axis);
  const double x = n[X], y = n[Y], z = n[Z];
  const double c = kmath::cos(angle), s = kmath::sin(angle), k = 1.0 - c;

  Matrix_Identity(t->Matrix);
  Matrix& m = t->Matrix;
  m[0][0] = x * x + c * (1.0 - x * x);
  m[0][1] = x * y * k + s * z;
  m[0][2] = x * z * k - s * y;
  m[1][0] = x * y * k - s * z;
  m[1][1] = y * y + c * (1.0 - y * y);
  m[1][2] = y * z * k + s * x;
  m[2][0] = x * z * k + s * y;
  m[2][1] = y * z * k - s * x;
  m[2][2] = z * z + c * (1.0 - z * z);
  Matrix_Transpose(t->Inverse, t->Matrix);
}

// Takes the z axis from 0 to 1 onto the line from base to base + length * axis, with x and y
// scaled by radius. The axis must have unit length, since its z component is used as the cosine of
// the turn.
void Axis_Align_Transform(Transform* t, const Vector& base, Vector& axis, double radius, double length) {
  Vector s;
  Make_Vector(s, radius, radius, length);
  Scaling_Transform(t, s);

  Vector turn_axis;
  if (std::fabs(axis[Z]) > NEARLY_VERTICAL) {
    Make_Vector(turn_axis, 1.0, 0.0, 0.0);
    // This changes the caller's axis. The exact 1 or -1 keeps rounding from pushing the value
    // outside the range of acos, and gives no turn or a half turn about x.
    axis[Z] = (axis[Z] < 0.0) ? -1.0 : 1.0;
  } else {
    // The cross product of z and the axis, perpendicular to both, so turning about it carries z
    // straight onto the axis.
    Make_Vector(turn_axis, -axis[Y], axis[X], 0.0);
  }

  Transform step;
  Axis_Angle_Transform(&step, turn_axis, kmath::acos(axis[Z]));
  // The turn follows the scaling and the move comes last; a move made earlier would have base
  // scaled and turned too.
  Compose_Transform(t, &step);
  Translation_Transform(&step, base);
  Compose_Transform(t, &step);
}

// Afterwards t applies its old steps first and then u. The inverses are multiplied in the opposite
// order so that u is undone first.
void Compose_Transform(Transform* t, const Transform* u) {
  Matrix_Multiply(t->Matrix, t->Matrix, u->Matrix);
  Matrix_Multiply(t->Inverse, u->Inverse, t->Inverse);
}

Transform* Create_Transform() {
  Transform* t = MEM_NEW(Transform, "transform");
  Matrix_Identity(t->Matrix);
  Matrix_Identity(t->Inverse);
  return t;
}

Transform* Copy_Transform(const Transform* t) {
  if (t == nullptr) return nullptr;
  Transform* c = MEM_NEW(Transform, "transform");
  *c = *t;
  return c;
}

// Finds the map that takes (0, 0), (1, 0), (1, 1) and (0, 1) to corners 0 to 3 in that order. Each
// group of three entries holds what u, v and 1 add to x, y and w.
void Projective_UV_From_Corners(const UV_Vector corners[4], double map[9]) {
  const UV_Vector& p0 = corners[0];
  const UV_Vector& p1 = corners[1];
  const UV_Vector& p2 = corners[2];
  const UV_Vector& p3 = corners[3];
  const double dx1 = p1[U] - p2[U], dx2 = p3[U] - p2[U];
  const double dy1 = p1[V] - p2[V], dy2 = p3[V] - p2[V];
  // Both sums are zero when the corners form a parallelogram. Then g and h are zero, w stays 1 and
  // the map is affine.
  const double sx = p0[U] - p1[U] + p2[U] - p3[U];
  const double sy = p0[V] - p1[V] + p2[V] - p3[V];
  const double det = dx1 * dy2 - dy1 * dx2;
  // The determinant is zero when corners 1, 2 and 3 lie on one line, which includes two of them
  // being equal.
  if (det == 0.0) Fatal_Error("Some uv-vectors are equal: they should all be different!\n");
  const double g = (sx * dy2 - sy * dx2) / det;
  const double h = (sy * dx1 - sx * dy1) / det;
  map[0] = p1[U] - p0[U] + g * p1[U];
  map[1] = p1[V] - p0[V] + g * p1[V];
  map[2] = g;
  map[3] = p3[U] - p0[U] + h * p3[U];
  map[4] = p3[V] - p0[V] + h * p3[V];
  map[5] = h;
  map[6] = p0[U];
  map[7] = p0[V];
  map[8] = 1.0;
}

void Projective_UV_Map(const UV_Vector& uv, const double map[9], UV_Vector& result) {
  const double u = uv[U], v = uv[V];
  const double x = map[0] * u + map[3] * v + map[6];
  const double y = map[1] * u + map[4] * v + map[7];
  // Corners (0, 0), (1, 0), (2, 2), (0, 1) give g = h = -1/3, so at (1, 1) x is 2/3 and w is 1/3,
  // and the division returns 2, the u of corner 2.
  const double w = map[2] * u + map[5] * v + map[8];
  result[U] = x / w;
  result[V] = y / w;
}
