/*
 * Checks how a camera is built, moved, turned, scaled and copied, then how a ray keeps the
 * interiors it is inside. The camera tests start from the defaults of Create_Camera, so a changed
 * default also shifts the numbers expected after a transform. The ray tests treat Interiors as a
 * stack whose top is Index, with -1 for empty, and reset it before pushing. Overflow, a bad
 * removal and a bad copy index must each end in a fatal error, whose text Fatal_Text_Of returns.
 */
#include <gtest/gtest.h>

#include "core/camera.h"
#include "core/memory.h"
#include "core/ray.h"
#include "core/transform.h"
#include "core_support.h"

namespace {

void expect_vector(const Vector& got, double x, double y, double z, double eps = 1e-12) {
  EXPECT_NEAR(got[X], x, eps);
  EXPECT_NEAR(got[Y], y, eps);
  EXPECT_NEAR(got[Z], z, eps);
}

TEST(Camera, NewCameraIsAPerspectiveViewAlongZ) {
  const long start = Mem_Live_Count();
  Camera* c = Create_Camera();
  expect_vector(c->Location, 0, 0, 0);
  expect_vector(c->Direction, 0, 0, 1);
  expect_vector(c->Up, 0, 1, 0);
  expect_vector(c->Right, 1.33, 0, 0);
  expect_vector(c->Sky, 0, 1, 0);
  expect_vector(c->Look_At, 0, 0, 1);
  EXPECT_EQ(c->Focal_Distance, -1);
  EXPECT_EQ(c->Aperture, 0);
  EXPECT_EQ(c->Blur_Samples, 0);
  EXPECT_EQ(c->Confidence, 0.9);
  EXPECT_EQ(c->Variance, 1.0 / 128);
  EXPECT_EQ(c->Type, PERSPECTIVE_CAMERA);
  EXPECT_EQ(c->Angle, 90);
  EXPECT_EQ(c->H_Angle, 360);
  EXPECT_EQ(c->V_Angle, 180);
  EXPECT_EQ(c->Tnormal, nullptr);
  Destroy_Camera(c);
  // Destroying a null camera must be accepted and must leave the live block count as it was.
  Destroy_Camera(nullptr);
  EXPECT_EQ(Mem_Live_Count(), start);
}

TEST(Camera, TranslateMovesTheLocationOnly) {
  Camera* c = Create_Camera();
  Translate_Camera(c, Vector{{1, 2, 3}});
  expect_vector(c->Location, 1, 2, 3);
  expect_vector(c->Direction, 0, 0, 1);
  expect_vector(c->Right, 1.33, 0, 0);
  Destroy_Camera(c);
}

TEST(Camera, TransformedTranslationLeavesTheDirectionsAlone) {
  Camera* c = Create_Camera();
  Transform t;
  Translation_Transform(&t, Vector{{1, 2, 3}});
  Transform_Camera(c, &t);
  expect_vector(c->Location, 1, 2, 3);
  expect_vector(c->Direction, 0, 0, 1);
  expect_vector(c->Up, 0, 1, 0);
  expect_vector(c->Right, 1.33, 0, 0);
  Destroy_Camera(c);
}

TEST(Camera, RotationTurnsTheViewAndKeepsSkyAndLookAt) {
  Camera* c = Create_Camera();
  Rotate_Camera(c, Vector{{0, 90, 0}});
  // A quarter turn about y takes +z to +x and +x to -z, so Right keeps its length of 1.33 but now
  // points along -z. The cosine of 90 degrees comes out tiny rather than exactly zero, which the
  // tolerance absorbs.
  expect_vector(c->Direction, 1, 0, 0);
  expect_vector(c->Right, 0, 0, -1.33);
  expect_vector(c->Up, 0, 1, 0);
  expect_vector(c->Look_At, 0, 0, 1);
  expect_vector(c->Sky, 0, 1, 0);
  Destroy_Camera(c);
}

TEST(Camera, ScaleStretchesTheImagePlane) {
  Camera* c = Create_Camera();
  Translate_Camera(c, Vector{{1, 1, 1}});
  Scale_Camera(c, Vector{{2, 3, 4}});
  // The scale works on each axis by itself: the location (1, 1, 1) becomes (2, 3, 4), and Right
  // grows from 1.33 to 1.33 * 2 = 2.66.
  expect_vector(c->Location, 2, 3, 4);
  expect_vector(c->Direction, 0, 0, 4);
  expect_vector(c->Up, 0, 3, 0);
  expect_vector(c->Right, 2.66, 0, 0);
  Destroy_Camera(c);
}

TEST(Camera, CopyIsIndependent) {
  const long start = Mem_Live_Count();
  EXPECT_EQ(Copy_Camera(nullptr), nullptr);
  Camera* c = Create_Camera();
  c->Type = SPHERICAL_CAMERA;
  c->Aperture = 0.5;
  Camera* d = Copy_Camera(c);
  // This has to be an ASSERT: if both pointers were the same, the two destroys at the end would
  // free one block twice.
  ASSERT_NE(c, d);
  EXPECT_EQ(d->Type, SPHERICAL_CAMERA);
  EXPECT_EQ(d->Aperture, 0.5);
  Translate_Camera(d, Vector{{5, 0, 0}});
  EXPECT_EQ(c->Location[X], 0);
  Destroy_Camera(c);
  Destroy_Camera(d);
  EXPECT_EQ(Mem_Live_Count(), start);
}

// Gives distinct non-null addresses 16 bytes apart, such as 0x1010 for n = 1. No object lives
// there, so the pointers may be stored and compared but not followed.
Interior* fake_interior(int n) { return reinterpret_cast<Interior*>(static_cast<uintptr_t>(0x1000 + 16 * n)); }

TEST(RayInteriors, PushRemoveAndFind) {
  Ray r = Make_Ray(0, 0, 0, 0, 0, 1);
  Reset_Ray_Interiors(&r);
  EXPECT_EQ(r.Index, -1);
  EXPECT_EQ(Find_Ray_Interior(&r, fake_interior(0)), -1);
  for (int i = 0; i < 3; i++) Push_Ray_Interior(&r, fake_interior(i));
  // The same interior may be entered twice: the stack is now 0, 1, 2, 1 with Index 3.
  Push_Ray_Interior(&r, fake_interior(1));
  EXPECT_EQ(r.Index, 3);
  EXPECT_EQ(Find_Ray_Interior(&r, fake_interior(1)), 1);  // present twice: the lower place
  EXPECT_EQ(Find_Ray_Interior(&r, fake_interior(9)), -1);
  // Taking the top first leaves 0, 1, 2; taking place 0 then moves the rest down to 1, 2. In the
  // other order place 3 would no longer exist.
  Remove_Ray_Interior(&r, 3);
  Remove_Ray_Interior(&r, 0);
  EXPECT_EQ(r.Index, 1);
  EXPECT_EQ(r.Interiors[0], fake_interior(1));
  EXPECT_EQ(r.Interiors[1], fake_interior(2));
}

TEST(RayInteriors, CopyTakesTheEntriesInUse) {
  Ray a = Make_Ray(0, 0, 0, 0, 0, 1);
  Ray b = Make_Ray(0, 0, 0, 0, 0, 1);
  Reset_Ray_Interiors(&a);
  for (int i = 0; i < 5; i++) Push_Ray_Interior(&a, fake_interior(i));
  Copy_Ray_Interiors(&b, &a);
  EXPECT_EQ(b.Index, 4);
  for (int i = 0; i < 5; i++) EXPECT_EQ(b.Interiors[i], fake_interior(i));
}

TEST(RayInteriors, AHundredNestedInteriorsFitAndOneMoreIsFatal) {
  Ray r = Make_Ray(0, 0, 0, 0, 0, 1);
  Reset_Ray_Interiors(&r);
  // Index names the top entry and not the count, so a hundred pushes end at 99.
  for (int i = 0; i < MAX_CONTAINING_OBJECTS; i++) Push_Ray_Interior(&r, fake_interior(i));
  EXPECT_EQ(r.Index, 99);
  const std::string text = Fatal_Text_Of([&] { Push_Ray_Interior(&r, fake_interior(100)); });
  EXPECT_NE(text.find("Too many nested refracting objects."), std::string::npos) << text;
  // The refused push must not have advanced Index.
  EXPECT_EQ(r.Index, 99);
}

class RemoveOutsideTheStack : public ::testing::TestWithParam<int> {};

TEST_P(RemoveOutsideTheStack, IsAnExitWithoutAnEntry) {
  Ray r = Make_Ray(0, 0, 0, 0, 0, 1);
  Reset_Ray_Interiors(&r);
  for (int i = 0; i < 2; i++) Push_Ray_Interior(&r, fake_interior(i));
  const int position = GetParam();
  // With two entries place 0 would be a valid removal, so this case empties the stack first.
  if (position == 0) {  // the empty stack
    Reset_Ray_Interiors(&r);
  }
  const std::string text = Fatal_Text_Of([&] { Remove_Ray_Interior(&r, position); });
  EXPECT_NE(text.find("Too many exits from refractions."), std::string::npos) << text;
}

// With two entries the top is 1: -1 lies below the stack, 2 is the first place above it and 50 is
// far beyond.
INSTANTIATE_TEST_SUITE_P(Positions, RemoveOutsideTheStack, ::testing::Values(0, -1, 2, 50));

TEST(RayInteriors, CopyOfAnIndexOutOfRangeIsFatal) {
  Ray a = Make_Ray(0, 0, 0, 0, 0, 1);
  Ray b = a;
  // Index is set by hand, because Push_Ray_Interior stops before it can reach this value.
  a.Index = MAX_CONTAINING_OBJECTS;
  const std::string text = Fatal_Text_Of([&] { Copy_Ray_Interiors(&b, &a); });
  EXPECT_NE(text.find("ERROR - Containing Index too high.\n"), std::string::npos);
}

}  // namespace
