/*
 * Checks the 4x4 transform routines: building rotations, scalings, translations and axis
 * alignments, composing them, and applying them to points, directions and normals. A Transform
 * carries a Matrix together with its Inverse, and both have to be kept in step; many tests
 * therefore send a value forward and bring it back, or multiply the two and expect the identity.
 * Expected values come from a rotation written out by hand, from worked cases, or from the same
 * steps taken one at a time. Projective uv maps, inputs that must end in a fatal error, and the
 * tracked allocation of the records are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/memory.h"
#include "core/transform.h"
#include "core_support.h"

namespace {

constexpr double EPS = 1e-12;

Vector V3(double x, double y, double z) { return Vector{{x, y, z}}; }

void expect_vector_near(const Vector& got, const Vector& want, double eps = EPS) {
  for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], eps) << "component " << i;
}

void expect_identity(const Matrix& m, double eps = 1e-12) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(m[i][j], i == j ? 1.0 : 0.0, eps) << i << "," << j;
}

// Rotating a point by (rx, ry, rz) degrees, each axis in turn, written out by hand.
Vector rotate_by_hand(Vector p, const Vector& degrees) {
  const double k = M_PI / 180.0;
  // Each step below computes a whole new vector from the old p before assigning it, so no formula
  // sees a half-updated coordinate. The x, y, z order matters, as rotations about different axes
  // do not commute.
  const double ax = degrees[X] * k, ay = degrees[Y] * k, az = degrees[Z] * k;
  // About x: y' = y cos - z sin, z' = y sin + z cos.
  p = V3(p[X], p[Y] * std::cos(ax) - p[Z] * std::sin(ax), p[Y] * std::sin(ax) + p[Z] * std::cos(ax));
  // About y: z' = z cos - x sin, x' = z sin + x cos.
  p = V3(p[Z] * std::sin(ay) + p[X] * std::cos(ay), p[Y], p[Z] * std::cos(ay) - p[X] * std::sin(ay));
  // About z: x' = x cos - y sin, y' = x sin + y cos.
  p = V3(p[X] * std::cos(az) - p[Y] * std::sin(az), p[X] * std::sin(az) + p[Y] * std::cos(az), p[Z]);
  return p;
}

struct RotationCase {
  Vector angles, point, expected;
};

// GoogleTest finds this overload by its name and argument type and uses it to show the angles of a
// failing case instead of raw bytes.
void PrintTo(const RotationCase& c, std::ostream* os) {
  *os << "rotate <" << c.angles[X] << "," << c.angles[Y] << "," << c.angles[Z] << ">";
}

class RotationTable : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTable, TurnsAboutXThenYThenZ) {
  const RotationCase& c = GetParam();
  Transform t;
  Rotation_Transform(&t, c.angles);
  Vector r;
  Transform_Point(r, c.point, &t);
  expect_vector_near(r, c.expected);
  // The same as the hand-written turn, and undone by the inverse.
  expect_vector_near(r, rotate_by_hand(c.point, c.angles));
  // Starting from the computed r rather than the expected point tests the stored inverse against
  // the stored matrix.
  Vector back;
  Inverse_Transform_Point(back, r, &t);
  expect_vector_near(back, c.point);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotationTable,
    ::testing::Values(RotationCase{V3(90, 0, 0), V3(0, 1, 0), V3(0, 0, 1)},
                      RotationCase{V3(0, 0, 90), V3(1, 0, 0), V3(0, 1, 0)},
                      RotationCase{V3(0, 90, 0), V3(0, 0, 1), V3(1, 0, 0)},
                      // x first: (0,1,0) -> (0,0,1), then y: -> (1,0,0).
                      RotationCase{V3(90, 90, 0), V3(0, 1, 0), V3(1, 0, 0)},
                      // x then z: (0,0,1) -> (0,-1,0) -> (1,0,0).
                      RotationCase{V3(90, 0, 90), V3(0, 0, 1), V3(1, 0, 0)},
                      RotationCase{V3(30, -45, 120), V3(1, 2, 3), rotate_by_hand(V3(1, 2, 3), V3(30, -45, 120))}));

TEST(Transform, RotationInverseIsTransposeAndMatrixTimesInverseIsIdentity) {
  Transform t;
  Rotation_Transform(&t, V3(17, 33, -71));
  Matrix tr, product;
  // A pure rotation has perpendicular unit rows and no translation, so turning rows into columns
  // already inverts it.
  Matrix_Transpose(tr, t.Matrix);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(tr[i][j], t.Inverse[i][j], EPS);
  Matrix_Multiply(product, t.Matrix, t.Inverse);
  expect_identity(product);
}

TEST(Transform, ComposedEqualsOneAfterTheOtherAndInverseUndoesIt) {
  Transform s, r, m, composed;
  Scaling_Transform(&s, V3(2, -3, 0.5));
  Rotation_Transform(&r, V3(10, 20, 30));
  Translation_Transform(&m, V3(4, 5, -6));
  // Composition extends whatever the target holds, so both halves have to start as the identity.
  // The order of the calls is the order of application: scale, then rotate, then translate.
  Matrix_Identity(composed.Matrix);
  Matrix_Identity(composed.Inverse);
  Compose_Transform(&composed, &s);
  Compose_Transform(&composed, &r);
  Compose_Transform(&composed, &m);

  const Vector p = V3(0.7, -1.1, 2.5);
  Vector step;
  Transform_Point(step, p, &s);
  // Source and result are the same vector here, so the routine must not overwrite a coordinate
  // that it still has to read.
  Transform_Point(step, step, &r);
  Transform_Point(step, step, &m);
  Vector direct;
  Transform_Point(direct, p, &composed);
  expect_vector_near(direct, step);

  Vector back;
  Inverse_Transform_Point(back, direct, &composed);
  expect_vector_near(back, p);

  Matrix product;
  Matrix_Multiply(product, composed.Matrix, composed.Inverse);
  expect_identity(product);

  // Directions ignore the translation.
  Vector d, d_step;
  // The stepwise version leaves out the translation m altogether, so agreement means that the
  // composed matrix's offset had no influence.
  Transform_Direction(d, p, &composed);
  Transform_Direction(d_step, p, &s);
  Transform_Direction(d_step, d_step, &r);
  expect_vector_near(d, d_step);
  Vector d_back;
  Inverse_Transform_Direction(d_back, d, &composed);
  expect_vector_near(d_back, p);
}

TEST(Transform, TranslationLivesInRowThree) {
  Transform t;
  Translation_Transform(&t, V3(1, 2, 3));
  // Points act as row vectors, (x, y, z, 1) times the matrix, so the offset sits in row 3 while
  // column 3 of the upper rows stays zero. For (1,1,1) this gives (2,3,4).
  EXPECT_EQ(t.Matrix[3][0], 1);
  EXPECT_EQ(t.Matrix[3][1], 2);
  EXPECT_EQ(t.Matrix[3][2], 3);
  EXPECT_EQ(t.Inverse[3][2], -3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(t.Matrix[i][3], 0);
  Vector p;
  Transform_Point(p, V3(1, 1, 1), &t);
  expect_vector_near(p, V3(2, 3, 4));
}

TEST(Transform, NormalThroughScaleIsNotNormalised) {
  Transform t;
  Scaling_Transform(&t, V3(2, 1, 1));
  Vector n;
  // A normal is carried by the transposed inverse, so doubling x halves its x component. Its
  // length is left as it comes out, which is what lets the inverse call restore (1,0,0) exactly.
  Transform_Normal(n, V3(1, 0, 0), &t);
  expect_vector_near(n, V3(0.5, 0, 0));
  Vector back;
  Inverse_Transform_Normal(back, n, &t);
  expect_vector_near(back, V3(1, 0, 0));
}

TEST(Transform, NormalStaysPerpendicularToTransformedTangents) {
  Transform t, r;
  // Uneven scaling is what makes this test meaningful. Scaled like a direction, (1,1,1) becomes
  // (3,0.5,2), whose product with the tangent (3,-0.5,0) is 8.75; scaled as a normal it is
  // (1/3,2,0.5), and the product is 1 - 1 = 0.
  Scaling_Transform(&t, V3(3, 0.5, 2));
  Rotation_Transform(&r, V3(25, 40, -15));
  Compose_Transform(&t, &r);
  // The plane x + y + z = 0: normal (1,1,1), tangents (1,-1,0) and (0,1,-1).
  Vector n, t1, t2;
  Transform_Normal(n, V3(1, 1, 1), &t);
  Transform_Direction(t1, V3(1, -1, 0), &t);
  Transform_Direction(t2, V3(0, 1, -1), &t);
  EXPECT_NEAR(VDot(n, t1), 0, 1e-12);
  EXPECT_NEAR(VDot(n, t2), 0, 1e-12);
}

TEST(Transform, AxisAngleMatchesRotationAboutAnAxis) {
  Transform a, r;
  // The angle is in radians here but in degrees for Rotation_Transform, hence pi/2 against 90.
  Axis_Angle_Transform(&a, V3(0, 0, 5), M_PI / 2);  // the axis length does not matter
  Rotation_Transform(&r, V3(0, 0, 90));
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      EXPECT_NEAR(a.Matrix[i][j], r.Matrix[i][j], EPS);
      EXPECT_NEAR(a.Inverse[i][j], r.Inverse[i][j], EPS);
    }
}

TEST(Transform, AxisAlignPlacesTheUnitShape) {
  struct Case {
    Vector base, axis;
    double radius, length;
  };
  // This gives the diagonal axis unit length, which the comparison with base plus length times
  // axis relies on.
  const double s = 1 / std::sqrt(3.0);
  for (const Case& c : {Case{V3(1, 2, 3), V3(s, s, s), 0.5, 4}, Case{V3(0, 0, 0), V3(0, 1, 0), 2, 1},
                        Case{V3(-1, 0, 2), V3(0, 0, 1), 1.5, 3}}) {
    // The alignment may write to the axis it is given, so it gets a copy and the expectations
    // below use the untouched original.
    Vector axis = c.axis;
    Transform t;
    Axis_Align_Transform(&t, c.base, axis, c.radius, c.length);
    Vector origin, top, side;
    // The unit shape runs from the origin to (0,0,1) with radius 1. For the second case the top
    // has to arrive at (0,1,0), and the x direction has to become 2 long and perpendicular to the
    // y axis.
    Transform_Point(origin, V3(0, 0, 0), &t);
    Transform_Point(top, V3(0, 0, 1), &t);
    Transform_Direction(side, V3(1, 0, 0), &t);
    expect_vector_near(origin, c.base, 1e-9);
    Vector expected_top;
    VAddScaled(expected_top, c.base, c.length, c.axis);
    expect_vector_near(top, expected_top, 1e-9);
    EXPECT_NEAR(VLength(side), c.radius, 1e-9);
    EXPECT_NEAR(VDot(side, c.axis), 0, 1e-9);
  }
}

TEST(Transform, AxisAlignDownwardsSetsAxisZToExactlyMinusOne) {
  // This axis points almost straight down, where its sideways part is too small to define a turn
  // reliably. The routine changes the caller's vector, setting z to exactly -1, so the check uses
  // no tolerance.
  Vector axis = V3(1e-11, 0, -0.99999999999);
  Transform t;
  Axis_Align_Transform(&t, V3(0, 0, 0), axis, 1, 1);
  EXPECT_EQ(axis[Z], -1.0);
  Vector top;
  Transform_Direction(top, V3(0, 0, 1), &t);
  expect_vector_near(top, V3(0, 0, -1), 1e-9);
}

TEST(Transform, MatrixToTransformInvertsAGeneralMatrix) {
  // The last column is not 0, 0, 0, 1, so a shortcut that inverts only affine matrices would fail.
  Matrix m = {{2, 0.5, -1, 0.25}, {0.3, 1, 0.7, -0.2}, {-0.4, 0.2, 3, 0.1}, {5, -6, 7, 1.5}};
  Transform t;
  Matrix_To_Transform(&t, m);
  Matrix product;
  Matrix_Multiply(product, t.Matrix, t.Inverse);
  expect_identity(product, 1e-12);
  // Multiplying in both orders confirms that the result is an inverse from either side.
  Matrix_Multiply(product, t.Inverse, t.Matrix);
  expect_identity(product, 1e-12);
}

TEST(Transform, SingularMatrixIsFatal) {
  Matrix m;
  Matrix_Zero(m);
  // The first three rows stay zero, so no inverse exists even though the last row holds values.
  m[3][0] = 1;
  m[3][3] = 1;
  const std::string text = Fatal_Text_Of([&] {
    Transform t;
    Matrix_To_Transform(&t, m);
  });
  EXPECT_NE(text.find("Singular matrix in MInvers.\n"), std::string::npos) << text;
}

TEST(Transform, ProjectiveMapOfTheUnitSquareIsIdentity) {
  // The corners go round the square, not row by row; the same order is used for the square in the
  // next test.
  const UV_Vector corners[4] = {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}};
  double map[9];
  Projective_UV_From_Corners(corners, map);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The comparison is exact: for the unit square the map must come out without any rounding error.
  for (int i = 0; i < 9; i++) EXPECT_EQ(map[i], identity[i]) << i;
}

TEST(Transform, ProjectiveMapTakesTheSquareCornersToTheGivenCorners) {
  // This is no parallelogram: opposite corners add up to u = 1.6 and 1.7. An affine map cannot fit
  // all four corners, so the perspective terms are needed.
  const UV_Vector corners[4] = {{{0.1, 0.2}}, {{2, 0}}, {{1.5, 1.7}}, {{-0.3, 1}}};
  double map[9];
  Projective_UV_From_Corners(corners, map);
  const UV_Vector square[4] = {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}};
  for (int k = 0; k < 4; k++) {
    UV_Vector r;
    Projective_UV_Map(square[k], map, r);
    EXPECT_NEAR(r[U], corners[k][U], 1e-12) << k;
    EXPECT_NEAR(r[V], corners[k][V], 1e-12) << k;
  }
}

TEST(Transform, EqualUvCornersAreFatal) {
  const UV_Vector corners[4] = {{{0.5, 0.5}}, {{0.5, 0.5}}, {{0.5, 0.5}}, {{0.5, 0.5}}};
  const std::string text = Fatal_Text_Of([&] {
    double map[9];
    Projective_UV_From_Corners(corners, map);
  });
  EXPECT_NE(text.find("Some uv-vectors are equal: they should all be different!\n"), std::string::npos);
}

TEST(Transform, RecordsAreTrackedAndCopied) {
  // Counting from here keeps the test independent of blocks that are already alive.
  const long start = Mem_Live_Count();
  EXPECT_EQ(Copy_Transform(nullptr), nullptr);
  Transform* t = Create_Transform();
  expect_identity(t->Matrix);
  expect_identity(t->Inverse);
  Translation_Transform(t, V3(1, 2, 3));
  Transform* c = Copy_Transform(t);
  // The copy must be a block of its own that carries both halves, so its inverse offset is checked
  // as well as the matrix one.
  ASSERT_NE(c, t);
  EXPECT_EQ(c->Matrix[3][1], 2);
  EXPECT_EQ(c->Inverse[3][1], -2);
  Vector* v = Create_Vector();
  double* f = Create_Float();
  UV_Vector* uv = Create_UV_Vector();
  Vector_4D* v4 = Create_Vector_4D();
  EXPECT_EQ((*v)[Z], 0);
  EXPECT_EQ(*f, 0);
  EXPECT_EQ((*uv)[V], 0);
  EXPECT_EQ((*v4)[T], 0);
  // The six are the transform, its copy and the four small records; copying null must not have
  // allocated anything.
  EXPECT_EQ(Mem_Live_Count(), start + 6);
  for (void* p : {static_cast<void*>(t), static_cast<void*>(c), static_cast<void*>(v), static_cast<void*>(f),
                  static_cast<void*>(uv), static_cast<void*>(v4)})
    MEM_FREE(p);
  EXPECT_EQ(Mem_Live_Count(), start);
}

}  // namespace
