// The tips of the day: how many, which one a dialog opens with, and the walk through them.
#include <gtest/gtest.h>

#include <cstring>

#include "windows/tip_of_the_day.h"

namespace {

TEST(TipOfTheDay, SixteenTipsEndedByAnEmptyEntry) {
  ASSERT_EQ(Tip_Count(), 16);
  for (int i = 0; i < 16; i++) EXPECT_GT(std::strlen(Tip_Texts[i]), 20u) << i;
  EXPECT_STREQ(Tip_Texts[16], "");
}

TEST(TipOfTheDay, OpeningTip) {
  // The stored number is the next tip to show; outside the table the first one comes.
  const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {15, 15}, {16, 0}, {17, 0}, {1000, 0}, {-1, 0}, {-40, 0}};
  for (const auto& [stored, shown] : cases) EXPECT_EQ(Opening_Tip(stored), shown) << stored;
}

TEST(TipOfTheDay, NextAndPreviousWrapAround) {
  EXPECT_EQ(Following_Tip(0), 1);
  EXPECT_EQ(Following_Tip(14), 15);
  EXPECT_EQ(Following_Tip(15), 0);
  EXPECT_EQ(Preceding_Tip(1), 0);
  EXPECT_EQ(Preceding_Tip(0), 15);
  // Sixteen steps either way come back to the start.
  int forward = 3, back = 3;
  for (int i = 0; i < 16; i++) {
    forward = Following_Tip(forward);
    back = Preceding_Tip(back);
    EXPECT_TRUE(forward >= 0 && forward < 16 && back >= 0 && back < 16);
  }
  EXPECT_EQ(forward, 3);
  EXPECT_EQ(back, 3);
}

TEST(TipOfTheDay, DueOnceADayWithoutArguments) {
  const long long now = 1'000'000;
  struct Case {
    bool enabled, arguments;
    long long last;
    bool due;
  };
  const Case cases[] = {
      {true, false, 0, true},
      {true, false, now - 86400, true},
      {true, false, now - 86399, false},
      {true, true, 0, false},
      {false, false, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Tip_Due(c.enabled, c.arguments, c.last, now), c.due) << c.last;
}

}  // namespace
