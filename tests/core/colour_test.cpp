/*
 * Checks arithmetic on five-channel colours, the conversion to hue and heap copies, then the
 * ownership and lookup of blend maps. A blend map is shared by count: Copy_Blend_Map returns the
 * same pointer with Users raised, and Destroy_Blend_Map frees the entries and header when the last
 * user lets go. Tests of ownership compare Mem_Live_Count with its value at the start, so a single
 * block left behind fails them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/memory.h"

namespace {

Colour C(float r, float g, float b, float f = 0, float t = 0) {
  Colour c;
  Make_ColourA(c, r, g, b, f, t);
  return c;
}

TEST(Colour, DistanceCountsRedGreenBlueOnly) {
  EXPECT_EQ(Colour_Distance(C(1, 0, 0, 1, 1), C(0, 0, 0)), 1.0);
  // The distance is the sum of absolute differences, 0.5 for each of the three channels; the last
  // two differ as well but add nothing.
  EXPECT_NEAR(Colour_Distance(C(0.25f, 0.5f, 1), C(0.75f, 0, 0.5f, 0.3f, 0.9f)), 0.5 + 0.5 + 0.5, 1e-7);
}

TEST(Colour, AddAndScaleTouchAllFiveChannels) {
  Colour r;
  Add_Colour(r, C(1, 2, 3, 4, 5), C(0.5f, 0.5f, 0.5f, 0.5f, 0.5f));
  for (int i = 0; i < 5; i++) EXPECT_EQ(r[i], i + 1.5f);
  Scale_Colour(r, C(1, 2, 3, 4, 5), 0.5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(r[i], (i + 1) * 0.5f);
}

TEST(Colour, ClipSendsNotANumberToZero) {
  Colour r;
  // NaN is neither below 0 nor above 1, so two plain comparisons would pass it on; it has to end
  // as 0.
  Clip_Colour(r, C(1.5f, -0.2f, 0.5f, 2, std::numeric_limits<float>::quiet_NaN()));
  const float expected[5] = {1, 0, 0.5f, 1, 0};
  for (int i = 0; i < 5; i++) EXPECT_EQ(r[i], expected[i]) << i;
}

struct HueCase {
  Colour colour;
  double sixths;
};

TEST(Colour, HueIsTurnedBySixtyDegrees) {
  // Expected hues are in sixths of a turn on a scale where 1 is 360 degrees. Red would be 0
  // degrees and is turned to 60, or 1/6; blue goes from 240 to 300, or 5/6. Colours without a hue
  // get 4/6.
  const HueCase cases[] = {
      {C(0.5f, 0.5f, 0.5f), 4},  // grey
      {C(0, 0, 0), 4},           // black
      {C(1, 0, 0), 1},           // red
      {C(0, 1, 0), 3},           // green
      {C(0, 0, 1), 5},           // blue
      {C(1, 1, 0), 2},           // r and g both largest: the red case
      {C(0, 1, 1), 4},           // cyan: green case, (b - r)/d + 2 = 3 -> 180 + 60
      {C(1, 0, 1), 6},           // magenta: -60 + 360 + 60 = 360 stays 360
  };
  for (const HueCase& c : cases)
    EXPECT_NEAR(Colour_To_Hue(c.colour), c.sixths / 6.0, 1e-12)
        << c.colour[0] << "," << c.colour[1] << "," << c.colour[2];
}

TEST(Colour, HeapColoursAreTracked) {
  const long start = Mem_Live_Count();
  EXPECT_EQ(Copy_Colour(nullptr), nullptr);
  Colour* a = Create_Colour();
  for (int i = 0; i < 5; i++) EXPECT_EQ((*a)[i], 0);
  (*a)[pGREEN] = 0.25f;
  Colour* b = Copy_Colour(a);
  EXPECT_NE(a, b);
  EXPECT_EQ((*b)[pGREEN], 0.25f);
  MEM_FREE(a);
  MEM_FREE(b);
  EXPECT_EQ(Mem_Live_Count(), start);
}

// Builds a map with one user, owned by the caller. The values should be given in rising order, as
// the search test relies on it, and each entry's red repeats its value.
Blend_Map* colour_map(std::initializer_list<float> values) {
  Blend_Map* map = Create_Blend_Map();
  map->Number_Of_Entries = static_cast<int16_t>(values.size());
  map->Blend_Map_Entries = Create_Blend_Map_Entries(map->Number_Of_Entries);
  int i = 0;
  for (float v : values) {
    map->Blend_Map_Entries[i].Value = v;
    Make_Colour(map->Blend_Map_Entries[i].Vals.Colour, v, 0, 0);
    i++;
  }
  return map;
}

TEST(BlendMap, CreatedAsAnEmptyColourMapWithOneUser) {
  Blend_Map* map = Create_Blend_Map();
  EXPECT_EQ(map->Number_Of_Entries, 0);
  EXPECT_EQ(map->Transparency_Flag, 0);
  EXPECT_EQ(map->Type, COLOUR_TYPE);
  EXPECT_EQ(map->Users, 1);
  EXPECT_EQ(map->Blend_Map_Entries, nullptr);
  Destroy_Blend_Map(map);
}

TEST(BlendMap, FreedOnTheLastDestroyOnly) {
  const long start = Mem_Live_Count();
  Blend_Map* map = colour_map({0, 0.5f, 1});
  EXPECT_EQ(Copy_Blend_Map(map), map);
  EXPECT_EQ(Copy_Blend_Map(map), map);
  EXPECT_EQ(map->Users, 3);
  Destroy_Blend_Map(map);
  Destroy_Blend_Map(map);
  EXPECT_EQ(map->Users, 1);
  EXPECT_EQ(Mem_Live_Count(), start + 2);  // header and entries
  Destroy_Blend_Map(map);
  EXPECT_EQ(Mem_Live_Count(), start);
}

TEST(BlendMap, BuiltInMapsAreNeverFreed) {
  const long start = Mem_Live_Count();
  Blend_Map* map = colour_map({0, 1});
  // A count of -1 marks a map that is not counted: copying and destroying must leave both the
  // count and the blocks alone.
  map->Users = -1;
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(Copy_Blend_Map(map), map);
    Destroy_Blend_Map(map);
  }
  EXPECT_EQ(map->Users, -1);
  EXPECT_EQ(Mem_Live_Count(), start + 2);
  // Makes the map an ordinary one with a single user, so that the next destroy frees its two
  // blocks and the count returns to the start.
  map->Users = 1;
  Destroy_Blend_Map(map);
  EXPECT_EQ(Mem_Live_Count(), start);
}

TEST(BlendMap, NullIsIgnored) {
  EXPECT_EQ(Copy_Blend_Map(nullptr), nullptr);
  Destroy_Blend_Map(nullptr);
}

TEST(BlendMap, SlopeMapFreesOnlyEntriesAndHeader) {
  const long start = Mem_Live_Count();
  Blend_Map* map = Create_Blend_Map();
  map->Type = SLOPE_TYPE;
  map->Number_Of_Entries = 2;
  map->Blend_Map_Entries = Create_Blend_Map_Entries(2);
  // The slope is stored inside the entry, so freeing the entries and the header is enough to bring
  // the count back.
  Make_UV_Vector(map->Blend_Map_Entries[1].Vals.Point_Slope, 0.5, -1);
  Destroy_Blend_Map(map);
  EXPECT_EQ(Mem_Live_Count(), start);
}

TEST(BlendMap, SearchFindsTheBracketingEntries) {
  Blend_Map* map = colour_map({0.25f, 0.5f, 0.5f, 0.75f});
  const Blend_Map_Entry* e = map->Blend_Map_Entries;
  struct Case {
    double value;
    int previous, current;
  };
  // Indexes into the entries 0.25, 0.5, 0.5, 0.75. An exact hit on the doubled value gives the
  // lower entry twice, while 0.625 starts from the upper one, so nothing blends across the step.
  // All values are exact in binary, so hits compare equal.
  const Case cases[] = {
      {-1.0, 0, 0},  // below the first entry: the first twice
      {0.25, 0, 0},  // on an entry: that entry twice
      {0.375, 0, 1},   // between
      {0.5, 1, 1},   // on the first of two equal values
      {0.625, 2, 3},   // past the hard step
      {0.75, 3, 3},  // on the last
      {5.0, 3, 3},   // above the last
  };
  for (const Case& c : cases) {
    // Starting from null makes the checks fail if the search leaves either result unset.
    const Blend_Map_Entry *prev = nullptr, *cur = nullptr;
    Search_Blend_Map(c.value, map, &prev, &cur);
    EXPECT_EQ(prev, &e[c.previous]) << c.value;
    EXPECT_EQ(cur, &e[c.current]) << c.value;
  }
  Destroy_Blend_Map(map);
}

}  // namespace
