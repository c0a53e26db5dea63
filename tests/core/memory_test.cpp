/*
 * Checks the tracking allocator: its statistics, resizing, fatal errors and the limit on live
 * memory. The fixture releases all blocks and resets the allocator before each of its tests, and
 * routes fatal messages into a shared string. Calls that must fail go through expect_exit, which
 * turns the EngineExit exception into its code. The expected totals include a header of 24 bytes
 * for each block.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"

namespace {

// Global because the callback is a plain function with no context argument. Messages are appended,
// so a test that provokes several failures clears the text between them.
std::string fatal_text;
void capture_fatal(const char* t) { fatal_text += t; }

class Allocator : public ::testing::Test {
 protected:
  void SetUp() override {
    set_option_defaults();
    Init_Streams();
    Front_End = FrontEndCallbacks{};
    Front_End.Win_Fatal = capture_fatal;
    fatal_text.clear();
    // Blocks left by an earlier test go first, so that Mem_Init starts the statistics with nothing
    // live.
    Mem_Release_All();
    Mem_Init();
  }
  void TearDown() override {
    Mem_Release_All();
    Front_End = FrontEndCallbacks{};
  }
  // Runs an allocator call that must end the render; returns the exit code.
  template <class F>
  int expect_exit(F f) {
    // Only EngineExit is caught; another exception type would reach the test framework and fail
    // the test there.
    try {
      f();
    } catch (const EngineExit& e) {
      return e.code;
    }
    ADD_FAILURE() << "the call did not end the render";
    return 0;
  }
};

TEST_F(Allocator, StatisticsCountTheHeader) {
  // With no block allocated the smallest size reads 65535; the first block, 1 + 24 = 25 bytes,
  // replaces it.
  EXPECT_EQ(Mem_Smallest_Block(), 65535);
  void* p = MEM_ALLOC(1, "one byte");
  EXPECT_EQ(Mem_Smallest_Block(), 25);
  EXPECT_EQ(Mem_Largest_Block(), 25);
  void* q = MEM_ALLOC(100, "hundred");
  EXPECT_EQ(Mem_Largest_Block(), 124);
  // Both blocks are live here: 25 + 124 = 149. Freeing lowers the current total but not this peak.
  EXPECT_EQ(Mem_Peak_Total(), 149);
  MEM_FREE(p);
  EXPECT_EQ(Mem_Current_Total(), 124);
  EXPECT_EQ(Mem_Peak_Total(), 149);
  MEM_FREE(q);
  EXPECT_EQ(Mem_Live_Count(), 0);
}

TEST_F(Allocator, ReallocEdgeCases) {
  void* p = MEM_REALLOC(nullptr, 10, "ten");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Mem_Live_Count(), 1);
  // Size 0 frees the block and returns null; with a null pointer as well, nothing happens at all.
  EXPECT_EQ(MEM_REALLOC(p, 0, "ten"), nullptr);
  EXPECT_EQ(Mem_Live_Count(), 0);
  EXPECT_EQ(MEM_REALLOC(nullptr, 0, "nothing"), nullptr);
  EXPECT_EQ(Mem_Live_Count(), 0);
}

TEST_F(Allocator, MiddleBlockResizedKeepsTheListWalkable) {
  char* a = static_cast<char*>(MEM_ALLOC(16, "a"));
  char* b = static_cast<char*>(MEM_ALLOC(16, "b"));
  char* c = static_cast<char*>(MEM_ALLOC(16, "c"));
  std::memcpy(b, "middle", 7);
  // Growing to a megabyte will probably move the block, so its neighbours in the list must be
  // linked to the new address. Freeing a and c afterwards exercises those links.
  b = static_cast<char*>(MEM_REALLOC(b, 1 << 20, "b grown"));
  EXPECT_STREQ(b, "middle");
  // Two blocks of 16 + 24 bytes and the grown one with its header: 80 + 1048576 + 24 = 1048680.
  EXPECT_EQ(Mem_Current_Total(), 2 * 40 + (1 << 20) + 24);
  MEM_FREE(a);
  MEM_FREE(c);
  EXPECT_EQ(Mem_Live_Count(), 1);
  // Release frees what is left exactly once (AddressSanitizer watches for a double free).
  Mem_Release_All();
  EXPECT_EQ(Mem_Live_Count(), 0);
  EXPECT_EQ(Mem_Current_Total(), 0);
  EXPECT_EQ(Mem_Smallest_Block(), 65535);
}

TEST_F(Allocator, CallocClearsAndStrdupCopies) {
  auto* z = static_cast<unsigned char*>(MEM_CALLOC(8, 4, "zeros"));
  for (int i = 0; i < 32; i++) EXPECT_EQ(z[i], 0);
  char* empty = Mem_Strdup("");
  EXPECT_EQ(empty[0], '\0');
  // An empty string still needs its terminator, so it takes 1 + 24 bytes.
  EXPECT_EQ(Mem_Smallest_Block(), 25);
  char* text = Mem_Strdup("hello");
  EXPECT_STREQ(text, "hello");
  MEM_FREE(z);
  MEM_FREE(empty);
  MEM_FREE(text);
}

TEST_F(Allocator, ZeroSizesAndNullFreesAreFatal) {
  struct Case {
    void (*call)();
    const char* message_start;
  } cases[] = {
      {[] { MEM_ALLOC(0, "nothing"); }, "Attempt to malloc zero size block (File: "},
      {[] { MEM_CALLOC(0, 8, "nothing"); }, "Attempt to calloc zero size block (File: "},
      {[] { MEM_CALLOC(8, 0, "nothing"); }, "Attempt to calloc zero size block (File: "},
      {[] { MEM_FREE(nullptr); }, "Attempt to free NULL pointer (File: "},
  };
  for (const Case& c : cases) {
    fatal_text.clear();
    // The previous case ended in a fatal exit, so each one begins with fresh statistics and empty
    // text.
    Mem_Init();
    EXPECT_EQ(expect_exit(c.call), 1);
    EXPECT_NE(fatal_text.find(c.message_start), std::string::npos) << fatal_text;
    EXPECT_NE(fatal_text.find("memory_test.cpp Line: "), std::string::npos) << fatal_text;
  }
}

TEST_F(Allocator, SizesThatCannotExistAreOutOfMemory) {
  // With a 64-bit size_t the product wraps to 2^64 - 4, and adding the header would wrap again to
  // 20. Unchecked, a tiny block would pass for a huge one.
  EXPECT_EQ(expect_exit([] { MEM_CALLOC(SIZE_MAX / 2, 4, "huge table"); }), 1);
  EXPECT_NE(fatal_text.find("Out of memory.  Cannot allocate"), std::string::npos) << fatal_text;
  EXPECT_NE(fatal_text.find("bytes for huge table.\n"), std::string::npos) << fatal_text;
  fatal_text.clear();
  // Here only the header overflows: SIZE_MAX - 8 + 24 wraps to 15.
  EXPECT_EQ(expect_exit([] { MEM_ALLOC(SIZE_MAX - 8, "huge block"); }), 1);
  EXPECT_NE(fatal_text.find("bytes for huge block.\n"), std::string::npos) << fatal_text;
}

}  // namespace

namespace {
TEST_F(Allocator, SmallestBlockOfLargeBlocksIsReal) {
  void* p = MEM_ALLOC(100000, "large");
  // The block is larger than the 65535 reported when nothing is allocated, so that number must not
  // survive as the minimum.
  EXPECT_EQ(Mem_Smallest_Block(), 100024);
  MEM_FREE(p);
}
}  // namespace

namespace {
TEST_F(Allocator, LiveTotalPastTheLimitIsOutOfMemory) {
  // The destructor sets the limit back to its default however the test ends, so later tests are
  // not held to 1000 bytes.
  struct Limit {
    Limit() { Mem_Set_Total_Limit(1000); }
    ~Limit() { Mem_Set_Total_Limit(0); }
  } limit;
  // Each block counts its header: 476 + 24 bytes twice fill the limit exactly.
  void* a = MEM_ALLOC(476, "first half");
  void* b = MEM_CALLOC(476, 1, "second half");
  EXPECT_EQ(Mem_Current_Total(), 1000);
  // The total stands exactly at the limit, so even one byte, 25 with its header, must fail. The
  // message gives the size asked for, without the header.
  EXPECT_EQ(expect_exit([] { MEM_ALLOC(1, "one more byte"); }), 1);
  EXPECT_NE(fatal_text.find("Out of memory.  Cannot allocate 1 bytes for one more byte.\n"), std::string::npos)
      << fatal_text;
  (void)a;
  (void)b;
  // The fatal error released every block.  A resize counts the block's new size in place of
  // its old one.
  EXPECT_EQ(Mem_Current_Total(), 0);
  // 976 + 24 fills the limit exactly. Counting the old 124 bytes along with the new size would
  // give 1124 and refuse a valid resize; one byte more, 977, must be refused.
  a = MEM_REALLOC(MEM_ALLOC(100, "small"), 976, "grown");
  EXPECT_EQ(Mem_Current_Total(), 1000);
  fatal_text.clear();
  EXPECT_EQ(expect_exit([a] { MEM_REALLOC(a, 977, "grown too far"); }), 1);
  EXPECT_NE(fatal_text.find("Out of memory.  Cannot allocate 977 bytes for grown too far.\n"), std::string::npos)
      << fatal_text;
}

TEST(AllocatorLimit, DefaultIsBelowThePhysicalMemory) {
  const auto physical = static_cast<size_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<size_t>(sysconf(_SC_PAGE_SIZE));
  EXPECT_LT(Mem_Total_Limit(), physical);
  EXPECT_GE(Mem_Total_Limit(), physical / 2);
  Mem_Set_Total_Limit(12345);
  EXPECT_EQ(Mem_Total_Limit(), 12345u);
  // Setting 0 brings back the default and does not mean a limit of zero bytes.
  Mem_Set_Total_Limit(0);
  EXPECT_LT(Mem_Total_Limit(), physical);
}
}  // namespace
