// The glow record: its defaults, the frame list, transformation and release.
#include <gtest/gtest.h>

#include "core/frame.h"
#include "core/memory.h"
#include "core/transform.h"
#include "shading/glow.h"
#include "shading/pattern.h"
#include "shading/warp.h"

namespace {

TEST(GlowRecord, NewGlowHasTheDefaults) {
  const long live = Mem_Live_Count();
  Glow* g = Create_Glow();
  EXPECT_EQ(g->location[X], 0.0);
  EXPECT_EQ(g->location[Y], 0.0);
  EXPECT_EQ(g->location[Z], 0.0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(g->colour[i], 1.0f);
  EXPECT_EQ(g->colour[pFILTER], 0.0f);
  EXPECT_EQ(g->colour[pTRANSM], 0.0f);
  EXPECT_EQ(g->glow_type, 1);
  EXPECT_EQ(g->size, 1.0);
  EXPECT_EQ(g->radius, 0.0);
  EXPECT_EQ(g->fade_power, 1.0);
  EXPECT_EQ(g->warps, nullptr);
  EXPECT_EQ(g->next, nullptr);
  Destroy_Glow(g);
  EXPECT_EQ(Mem_Live_Count(), live);
}

// Frame is shared by the whole program, so its list and count are put aside and restored at the
// end. The checks in between are EXPECTs, which do not leave the function, so the restore is
// always reached.
TEST(GlowRecord, AddPutsInFrontAndCountsThenDestroyFreesTheList) {
  const long live = Mem_Live_Count();
  Glow* saved = Frame.glows;
  const int saved_count = Frame.glow_count;
  Frame.glows = nullptr;
  Frame.glow_count = 0;
  Glow* a = Create_Glow();
  Glow* b = Create_Glow();
  // A glow with warps frees its warp-carrying record too.
  b->warps = MEM_NEW(TPATTERN, "TPATTERN");
  Init_TPat_Fields(b->warps);
  b->warps->warps = Create_Warp(REPEAT_WARP);
  Add_Glow(a);
  Add_Glow(b);
  EXPECT_EQ(Frame.glows, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(Frame.glow_count, 2);
  EXPECT_EQ(Destroy_Glows(Frame.glows), nullptr);
  // An empty list and a null glow must both be accepted.
  EXPECT_EQ(Destroy_Glows(nullptr), nullptr);
  Destroy_Glow(nullptr);
  Frame.glows = saved;
  Frame.glow_count = saved_count;
  EXPECT_EQ(Mem_Live_Count(), live);
}

// Translation first, then scale: (1, 2, 3) + (1, 0, -1) = (2, 2, 2), times (2, 3, 4) = (4, 6, 8).
// The opposite order would give (3, 6, 11), and treating the location as a direction would lose
// the translation and give (2, 6, 12).
TEST(GlowRecord, TransformMovesTheLocationAsAPoint) {
  Glow* g = Create_Glow();
  Make_Vector(g->location, 1.0, 2.0, 3.0);
  Transform t;
  Vector v;
  Make_Vector(v, 1.0, 0.0, -1.0);
  Translation_Transform(&t, v);
  Transform s;
  Make_Vector(v, 2.0, 3.0, 4.0);
  Scaling_Transform(&s, v);
  Compose_Transform(&t, &s);
  Transform_Glow(g, &t);
  EXPECT_DOUBLE_EQ(g->location[X], 4.0);
  EXPECT_DOUBLE_EQ(g->location[Y], 6.0);
  EXPECT_DOUBLE_EQ(g->location[Z], 8.0);
  // A null glow must be ignored, so callers need not check for one.
  Transform_Glow(nullptr, &t);
  Destroy_Glow(g);
}

}  // namespace
