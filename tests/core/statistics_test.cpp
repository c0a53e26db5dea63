// Statistics counters, and the options summary printed before the frames.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/statistics.h"
#include "scene_host.h"

namespace {

TEST(StatsRecords, ClearAndAdd) {
  StatsRecord total, frame;
  clear_stats(total);
  clear_stats(frame);
  // A different number in each counter reveals an addition that mixes up indices.
  for (int i = 0; i < MAX_STATS; i++) frame[i] = i;
  // This fills 32 bits, so doubling it to 0x1FFFFFFFE comes out right only if the sum is kept in
  // 64 bits.
  frame[Number_Of_Rays] = int64_t{0xFFFFFFFF};
  add_stats(total, frame);
  // The second addition distinguishes accumulating from plain assignment.
  add_stats(total, frame);
  for (int i = 0; i < MAX_STATS; i++)
    EXPECT_EQ(total[i], i == Number_Of_Rays ? int64_t{0x1FFFFFFFE} : 2 * i) << i;
  clear_stats(total);
  for (int64_t c : total) EXPECT_EQ(c, 0);
}

TEST(OptionsSummaryInRun, PrintedOnTheRenderStreamBeforeTheFrames) {
  ScopedTempDir dir;
  ScopedFrameParse frames;
  // With -F there is no output file, which leads to the warning checked last. The method,
  // threshold and depth in the antialiasing line come from +AM2, +A0.1 and +R4.
  const RenderResult r = Render_In_Process({"-F", "+W320", "+H200", "+KFI1", "+KFF3", "+A0.1", "+AM2", "+R4"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(r.render.rfind("Parsing Options\n", 0), 0u) << r.render;
  for (const char* line : {"  Image resolution 320 by 200 (rows 0 to -1, columns 0 to -1).\n",
                           "  Antialiasing.........On  (Method 2, Threshold 0.100, Depth 4, Jitter 1.00)\n",
                           "  Initial Frame..       1  Final Frame....       3\n",
                           "  Initial Clock..   0.000  Final Clock....   1.000\n"})
    EXPECT_NE(r.render.find(line), std::string::npos) << line;
  EXPECT_EQ(r.warning.rfind("  Rendering to nothing! No screen or file output.\n", 0), 0u) << r.warning;
}

}  // namespace
