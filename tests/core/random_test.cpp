/*
 * Checks that each value equals the updated seed shifted right 16: 1812445598 gives 27655.
 */
#include <gtest/gtest.h>

#include "core/random.h"

TEST(Random, SequenceFromKnownSeeds) {
  Set_Rand_Seed(0);
  EXPECT_EQ(Next_Rand(), 0);
  EXPECT_EQ(Get_Rand_Seed(), 12345u);
  Set_Rand_Seed(1);
  EXPECT_EQ(Next_Rand(), 27655);
  EXPECT_EQ(Get_Rand_Seed(), 1812445598u);
}
