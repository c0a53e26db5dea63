// Texture lists, finishes, interiors and materials: defaults, sharing, deep copies,
// release and the opacity test.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "shading/interior.h"
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

// Builds one plain layer in mid grey, with a finish of its own that keeps the defaults. The caller
// owns the result; releasing the list with Destroy_Textures takes the pigment and finish along.
Texture* layer(float filter, float transmit) {
  Texture* t = Create_Texture();
  t->pigment = Create_Pigment();
  t->pigment->type = PLAIN_PATTERN;
  Make_ColourA(t->pigment->colour, 0.5f, 0.5f, 0.5f, filter, transmit);
  t->finish = Create_Finish();
  return t;
}

// Leak check around each test: SetUp notes how many tracked blocks are live, and TearDown expects
// the same number. A test must therefore release every holder it created, and the release calls at
// its end are part of what it checks.
class TextureRecords : public ::testing::Test {
 protected:
  void SetUp() override { live = Mem_Live_Count(); }
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), live) << "tracked blocks left alive"; }
  long live = 0;
};

TEST_F(TextureRecords, NewFinishHasTheDefaults) {
  Finish* f = Create_Finish();
  EXPECT_FLOAT_EQ(f->diffuse, 0.6f);
  EXPECT_FLOAT_EQ(f->brilliance, 1.0f);
  EXPECT_FLOAT_EQ(f->roughness, 20.0f);
  EXPECT_FLOAT_EQ(f->phong_size, 40.0f);
  EXPECT_FLOAT_EQ(f->caustics, -1.0f);
  EXPECT_FLOAT_EQ(f->ior, -1.0f);
  EXPECT_FLOAT_EQ(f->ambient[0], 0.1f);
  EXPECT_FLOAT_EQ(f->ambient[2], 0.1f);
  EXPECT_FLOAT_EQ(f->reflection_falloff, 1.0f);
  EXPECT_EQ(f->reflection_samples, 1);
  EXPECT_FLOAT_EQ(f->facets, 0.2f);
  Finish* c = Copy_Finish(f);
  EXPECT_NE(c, f);
  EXPECT_FLOAT_EQ(c->facets, 0.2f);
  EXPECT_EQ(Copy_Finish(nullptr), nullptr);
  Destroy_Finish(c);
  Destroy_Finish(f);
}

TEST_F(TextureRecords, NewTextureIsAPlainLayerWithOneHolder) {
  Texture* t = Create_Texture();
  EXPECT_EQ(t->type, PLAIN_PATTERN);
  EXPECT_EQ(t->references, 1);
  EXPECT_EQ(t->pigment, nullptr);
  EXPECT_EQ(t->finish, nullptr);
  EXPECT_EQ(t->next, nullptr);
  EXPECT_FLOAT_EQ(t->frequency, 1.0f);
  Destroy_Textures(t);
}

TEST_F(TextureRecords, AListHeldTwiceSurvivesOneRelease) {
  Texture* t = layer(0, 0);
  t->next = layer(1, 0);
  const long with_list = Mem_Live_Count();
  // Sharing returns the same pointer and only raises the count, so the list now needs two
  // releases. The first brings the count from 2 to 1 and must free nothing.
  EXPECT_EQ(Share_Texture(t), t);
  EXPECT_EQ(t->references, 2);
  Destroy_Textures(t);
  EXPECT_EQ(t->references, 1);
  EXPECT_EQ(Mem_Live_Count(), with_list);
  Destroy_Textures(t);  // frees both layers, their pigments and finishes
  EXPECT_EQ(Share_Texture(nullptr), nullptr);
  Destroy_Textures(nullptr);
}

TEST_F(TextureRecords, CopiesAreDeepAndIndependent) {
  Texture* t = layer(0, 0);
  t->next = layer(0.5f, 0);
  // The source gets a second holder before the copy, to show that the copy starts with a count of
  // 1 and does not inherit 2. This is also why t is destroyed twice at the end.
  Share_Texture(t);
  Texture* c = Copy_Textures(t);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->references, 1);
  ASSERT_NE(c->next, nullptr);
  const Texture* second = Next_Layer(c);
  EXPECT_NE(second, t->next);
  EXPECT_NE(c->pigment, t->pigment);
  EXPECT_NE(c->finish, t->finish);
  EXPECT_FLOAT_EQ(second->pigment->colour[pFILTER], 0.5f);
  c->finish->diffuse = 0.1f;
  EXPECT_FLOAT_EQ(t->finish->diffuse, 0.6f);
  EXPECT_EQ(Copy_Textures(nullptr), nullptr);
  Destroy_Textures(c);
  Destroy_Textures(t);
  Destroy_Textures(t);
}

TEST_F(TextureRecords, OneOpaqueLayerMakesTheListOpaque) {
  struct Case {
    float filter1, transmit1, filter2, transmit2;
    int opaque;
  };
  // Only the third case lets light through both layers: filter 0.5 in one, transmit 0.5 in the
  // other. In the second and fourth the first layer is fully clear, but the second stops the
  // light, so the list counts as opaque.
  for (Case k : {Case{0, 0, 0, 0, 1}, Case{1, 0, 0, 0, 1}, Case{0.5f, 0, 0, 0.5f, 0}, Case{0, 1, 0, 0, 1}}) {
    Texture* t = layer(k.filter1, k.transmit1);
    t->next = layer(k.filter2, k.transmit2);
    Post_Textures(t);
    EXPECT_EQ(Test_Opacity(t), k.opaque) << k.filter1 << " " << k.transmit1 << " " << k.filter2 << " " << k.transmit2;
    Destroy_Textures(t);
  }
  EXPECT_EQ(Test_Opacity(nullptr), 0);
}

TEST_F(TextureRecords, InteriorsAreSharedCopiedAndReleasedByUsers) {
  Interior* i = Create_Interior();
  EXPECT_EQ(i->users, 1);
  EXPECT_FLOAT_EQ(i->ior, 0.0f);
  EXPECT_FLOAT_EQ(i->refraction, 1.0f);
  EXPECT_EQ(i->disp_nelems, 1);
  i->fade_distance = 3;
  // Two shares on top of the creator make three users. The copy counts only its own, so destroying
  // it leaves the source at 3, and the loop then gives back all three.
  Share_Interior(i);
  Share_Interior(i);
  Interior* c = Copy_Interior(i);
  EXPECT_EQ(c->users, 1);
  EXPECT_FLOAT_EQ(c->fade_distance, 3.0f);
  Destroy_Interior(c);
  EXPECT_EQ(i->users, 3);
  for (int k = 0; k < 3; k++) Destroy_Interior(i);
  Destroy_Interior(nullptr);
  EXPECT_EQ(Copy_Interior(nullptr), nullptr);
}

TEST_F(TextureRecords, MaterialsOwnTheirTexturesAndInterior) {
  Material* m = Create_Material();
  m->texture = layer(0, 0);
  m->interior_texture = layer(1, 0);
  m->interior = Create_Interior();
  Material* c = Copy_Material(m);
  EXPECT_NE(c->texture, m->texture);
  EXPECT_NE(c->interior, m->interior);
  EXPECT_FLOAT_EQ(c->interior_texture->pigment->colour[pFILTER], 1.0f);
  // The copy goes first while the original is still whole; a texture or interior held by both
  // without being counted would then be released twice.
  Destroy_Material(c);
  Destroy_Material(m);
  Destroy_Material(nullptr);
  EXPECT_EQ(Copy_Material(nullptr), nullptr);
}

}  // namespace
