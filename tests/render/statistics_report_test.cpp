// The decimal text of the counters and the statistics report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/statistics.h"
#include "engine_fixture.h"
#include "render/render_main.h"
#include "render/statistics_report.h"
#include "scene_host.h"
#include "shading/radiosity.h"
#include "shading/trace_levels.h"

namespace {

// The counter text by the rule: right-aligned in 14 characters, or in millions with "m".
std::string c14(uint64_t value) {
  // Values of up to 14 digits stay exact. Longer ones lose their last six digits by truncation,
  // not rounding: 100000000000000 becomes "100000000m" after four blanks. INT64_MAX has 19 digits,
  // which leaves 13 digits plus "m", exactly 14 characters, so the padding below comes to zero.
  std::string digits = std::to_string(value);
  if (digits.size() > 14) digits = digits.substr(0, digits.size() - 6) + "m";
  return std::string(14 - digits.size(), ' ') + digits;
}

// The format must consume exactly one double. Output beyond 63 characters would be cut off by the
// buffer.
std::string printf_text(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

const std::string dashes = std::string(76, '-') + "\n";

// Builds the expected table row independently of Print_Intersection_Line. The tests argument must
// be nonzero because it is the divisor of the percentage.
std::string intersection_line(const std::string& label, uint64_t tests, uint64_t successes) {
  // The size check guards an unsigned subtraction: a label longer than 22 characters gets no
  // padding instead of a huge wrapped count.
  std::string padded = label + std::string(label.size() < 22 ? 22 - label.size() : 0, ' ');
  // Multiplying by 100.0 first moves the division to floating point, so 1 success in 3 tests gives
  // 33.33 and not 0.
  return padded + "  " + c14(tests) + "  " + c14(successes) + "  " +
         printf_text("%8.2f", successes * 100.0 / tests) + "\n";
}

// Splits by truncation: 3725.5 seconds gives 1 hour, then 125.5 / 60 gives 2 minutes, which leaves
// 5.5 seconds. The figure in parentheses is the whole time with its fraction dropped, here 3725.
std::string time_line(const std::string& label, double seconds) {
  const long hours = static_cast<long>(seconds / 3600.0);
  const long minutes = static_cast<long>((seconds - hours * 3600.0) / 60.0);
  const double rest = seconds - hours * 3600.0 - minutes * 60.0;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%3ld hours %2ld minutes %5.1f seconds (%ld seconds)\n", hours, minutes, rest,
                static_cast<long>(seconds));
  return label + buffer;
}

// Puts the globals that the report reads into a known state before each test. A test then sets
// just the counters and timers it cares about and compares the text collected in text.statistics.
class Statistics : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    std::strcpy(Options.Input_File_Name, "scene.kln");
    // A 4 x 4 frame has 16 pixels, so the tests choose between the full and the partial heading by
    // setting Number_Of_Pixels to 16 or 15.
    Frame.screen_width = 4;
    Frame.screen_height = 4;
    HighestTraceLevel = 0;
    MaxTraceLevel = 5;
    // The radiosity counts are globals of their own, apart from the Stats record, so they are
    // zeroed separately here and again in TearDown. Otherwise the 30 and 70 set by one test could
    // add radiosity lines to a later report.
    RadiosityGatherCount = 0;
    RadiosityReuseCount = 0;
    clear_stats(Stats);
  }
  void TearDown() override {
    RadiosityGatherCount = 0;
    RadiosityReuseCount = 0;
    EngineFixture::TearDown();
  }

  // Call this with Stats only after Print_Render_Statistics has run, since printing is what stores
  // the current memory figures in the record.
  std::string memory_lines(const StatsRecord& record) {
    return dashes + "Smallest Alloc:     " + c14(record[Memory_Smallest_Block]) + " bytes   Largest:   " +
           c14(record[Memory_Largest_Block]) + "\n" + "Peak memory used:   " + c14(record[Memory_Peak_Total]) +
           " bytes\n" + dashes;
  }
};

TEST(DecimalText, PowersOfTwoTable) {
  for (int k = 0; k < 64; k++) {
    // The largest power in the loop, 2^63, has exactly 19 digits, so the padding count cannot go
    // below zero. For k = 10 the expected text is fifteen zeros followed by 1024.
    std::string digits = std::to_string(uint64_t{1} << k);
    EXPECT_EQ(Decimal_Power_Of_Two(k), std::string(19 - digits.size(), '0') + digits) << k;
  }
  // The table ends at 2^63; the index just past it yields a null pointer, not a string.
  EXPECT_EQ(Decimal_Power_Of_Two(64), nullptr);
}

TEST(DecimalText, AddingDecimalStrings) {
  // Nineteen digits plus the terminating null.
  char out[20];
  Add_Decimal_Strings(out, "0000000000000000009", "0000000000000000001");
  EXPECT_STREQ(out, "0000000000000000010");
  Add_Decimal_Strings(out, "0123456789012345678", "0876543210987654321");
  EXPECT_STREQ(out, "0999999999999999999");
  // A carry out of the nineteenth digit is lost.
  Add_Decimal_Strings(out, "9999999999999999999", "0000000000000000001");
  EXPECT_STREQ(out, "0000000000000000000");
}

TEST(DecimalText, CountersRightAlignedOrInMillions) {
  // The values sit on both sides of two limits: what 32 bits can hold, and what 14 characters can
  // show.
  const uint64_t cases[] = {0,
                            1,
                            4294967295u,
                            uint64_t{1} << 32,
                            99999999999999u,    // 14 digits: still fits
                            100000000000000u,   // 15 digits: millions
                            1234567890123456789u,
                            uint64_t{INT64_MAX}};
  for (uint64_t value : cases) {
    char text[32] = "";
    // The width counts the terminating null, so 15 yields 14 visible characters. The text must
    // start out empty because the function appends to it.
    Format_Counter_64(static_cast<int64_t>(value), text, 15);
    EXPECT_EQ(text, c14(value)) << value;
  }
  char text[32] = "";
  Format_Counter_64(int64_t{1} << 32, text, 15);
  // A literal instead of c14, so the rule is also checked without the helper: ten digits after
  // four blanks.
  EXPECT_STREQ(text, "    4294967296");
}

TEST(DecimalText, AppendsToTheTextGiven) {
  char text[40] = "n=";
  // Width 6 leaves five visible characters, so 42 gets three leading blanks. The second call
  // continues after this text, and 1234567 drops six digits to become "1m", again padded to five.
  Format_Counter_64(42, text, 6);
  EXPECT_STREQ(text, "n=   42");
  Format_Counter_64(1234567, text, 6);  // 7 digits in 5 characters: millions
  EXPECT_STREQ(text, "n=   42   1m");
}

TEST_F(Statistics, IntersectionLineFormatAndSkip) {
  Print_Intersection_Line("Sphere", 0, 0);
  // A shape with no tests prints nothing, which also keeps the percentage from dividing by zero.
  EXPECT_EQ(text.statistics, "");
  Print_Intersection_Line("Sphere", 3, 1);
  // 22 for the label, two blanks, 14 for each counter with two blanks between, then %8.2f.
  EXPECT_EQ(text.statistics, "Sphere" + std::string(16 + 2 + 13, ' ') + "3" + std::string(2 + 13, ' ') + "1" +
                                 "     33.33\n");
  // Ties the helper to the literal text just checked, so the other tests can rely on it for their
  // rows.
  EXPECT_EQ(text.statistics, intersection_line("Sphere", 3, 1));
}

TEST_F(Statistics, WholeBlockOfASingleImage) {
  Stats[Number_Of_Pixels] = 16;
  Stats[Number_Of_Samples] = 25;
  // One more than a 32-bit counter can hold, so a report that narrowed the value would print 0.
  Stats[Number_Of_Rays] = int64_t{1} << 32;
  Stats[ADC_Saves] = 7;
  Stats[Ray_Plane_Tests] = 3;
  Stats[Ray_Plane_Tests_Succeeded] = 3;
  Stats[Ray_Sphere_Tests] = 10;
  Stats[Ray_Sphere_Tests_Succeeded] = 4;
  Stats[Calls_To_Noise] = 12;
  Stats[Reflected_Rays_Traced] = 5;
  Stats[Internal_Reflected_Rays_Traced] = 2;
  Stats[Istack_Overflows] = 1;
  // Sixteen digits, too wide for the field, so this line shows the millions form: "1000000000m"
  // after three blanks.
  Stats[Number_Of_Photons_Shot] = 1000000000000000;
  HighestTraceLevel = 3;
  Timers.Parse_Time = 3725.5;
  Timers.Trace_Time = 61.3;

  Print_Render_Statistics(Stats);

  // Printing also writes the allocator's figures into the record. The expected text below reads
  // them back through memory_lines, so it has to be built after the call.
  EXPECT_EQ(Stats[Memory_Smallest_Block], Mem_Smallest_Block());
  EXPECT_EQ(Stats[Memory_Largest_Block], Mem_Largest_Block());
  EXPECT_EQ(Stats[Memory_Peak_Total], Mem_Peak_Total());
  // Compares the whole block, so an extra, missing or reordered line fails. The ratio 25 / 16
  // prints as 1.56, DNoise shows 0 because its line appears for the noise count, and the total of
  // 3786.8 seconds reads 1 hour, 3 minutes and 6.8 seconds.
  const std::string expected =
      "\nscene.kln Statistics, Resolution 4 x 4\n" + dashes + "Pixels:              16   Samples:              25" +
      "   Smpls/Pxl: " + printf_text("%.2f", 25.0 / 16.0) + "\n" + "Rays:    " + c14(uint64_t{1} << 32) +
      "   Saved:    " + c14(7) + "   Max Level: 3/5\n" + dashes +
      "Ray->Shape Intersection          Tests       Succeeded  Percentage\n" + dashes +
      intersection_line("Plane", 3, 3) + intersection_line("Sphere", 10, 4) + dashes +
      "Calls to Noise:     " + c14(12) + "   Calls to DNoise: " + c14(0) + "\n" + dashes +
      "Reflected Rays:     " + c14(5) + "   Total Internal:  " + c14(2) + "\n" + "I-Stack overflows:  " + c14(1) +
      "\n" + "Number of photons shot: " + c14(1000000000000000) + "\n" + memory_lines(Stats) +
      time_line("Time For Parse:  ", 3725.5) + time_line("Time For Trace:  ", 61.3) +
      time_line("    Total Time:  ", 3725.5 + 61.3) + "Total cache size: 0\n";
  EXPECT_EQ(text.statistics, expected);
  // Repeats the parse time as a literal, so a mistake shared by time_line and the report would
  // still show.
  EXPECT_NE(text.statistics.find("  1 hours  2 minutes   5.5 seconds (3725 seconds)\n"), std::string::npos);
}

TEST_F(Statistics, PartialImageAndNoPixels) {
  Timers.Trace_Time = 1.0;
  Stats[Number_Of_Pixels] = 15;
  Stats[Number_Of_Samples] = 15;
  Print_Render_Statistics(Stats);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.statistics.rfind("\nscene.kln Statistics (Partial Image Rendered), Resolution 4 x 4\n", 0), 0u);

  // Reports accumulate in this text. Without clearing it, the prefix tests would keep seeing the
  // first heading.
  text.statistics.clear();
  Stats[Number_Of_Pixels] = 16;
  Print_Render_Statistics(Stats);
  EXPECT_EQ(text.statistics.rfind("\nscene.kln Statistics, Resolution 4 x 4\n", 0), 0u);

  text.statistics.clear();
  // With zero pixels there is no ratio to compute, and the report shows "-" in its place.
  clear_stats(Stats);
  Print_Render_Statistics(Stats);
  EXPECT_NE(text.statistics.find("\nPixels:               0   Samples:               0   Smpls/Pxl: -\n"),
            std::string::npos);
}

TEST_F(Statistics, OptionalLinesOnlyWhenCounted) {
  struct Case {
    StatsIndex first;
    int64_t first_value;
    StatsIndex second;  // Number_Of_Pixels when the line has one counter
    int64_t second_value;
    std::string line;
  };
  // Each line text ends in a newline right after its last value. The one-counter cases therefore
  // also prove that the second half, such as the internal reflections, is left out when its
  // counter is zero. The media case adds a ratio, 10 / 4 = 2.50.
  const Case cases[] = {
      {Polynomials_Tested, 40, Roots_Eliminated, 8,
       "Roots tested:       " + c14(40) + "   eliminated:      " + c14(8) + "\n"},
      {Media_Intervals, 4, Media_Samples, 10,
       "Media Intervals:    " + c14(4) + "   Media Samples:   " + c14(10) + " (2.50)\n"},
      {Shadow_Ray_Tests, 9, Shadow_Ray_Tests_Succeeded, 3,
       "Shadow Ray Tests:   " + c14(9) + "   Succeeded:       " + c14(3) + "\n"},
      {Reflected_Rays_Traced, 6, Number_Of_Pixels, 0, "Reflected Rays:     " + c14(6) + "\n"},
      {Refracted_Rays_Traced, 6, Number_Of_Pixels, 0, "Refracted Rays:     " + c14(6) + "\n"},
      {Transmitted_Rays_Traced, 6, Number_Of_Pixels, 0, "Transmitted Rays:   " + c14(6) + "\n"},
      {Istack_Overflows, 6, Number_Of_Pixels, 0, "I-Stack overflows:  " + c14(6) + "\n"},
      {Number_Of_Photons_Shot, 6, Number_Of_Pixels, 0, "Number of photons shot: " + c14(6) + "\n"},
      {Number_Of_Photons_Stored, 6, Number_Of_Pixels, 0, "Surface photons stored: " + c14(6) + "\n"},
      {Number_Of_Media_Photons_Stored, 6, Number_Of_Pixels, 0, "Media photons stored:   " + c14(6) + "\n"},
      {Number_Of_Global_Photons_Stored, 6, Number_Of_Pixels, 0, "Global photons stored:  " + c14(6) + "\n"},
      {Priority_Queue_Add, 6, Number_Of_Pixels, 0, "Priority queue insert:  " + c14(6) + "\n"},
      {Priority_Queue_Remove, 6, Number_Of_Pixels, 0, "Priority queue remove:  " + c14(6) + "\n"},
      {Gather_Performed_Count, 6, Number_Of_Pixels, 0, "Gather function called: " + c14(6) + "\n"},
      {Gather_Expanded_Count, 6, Number_Of_Pixels, 0, "Gather radius expanded: " + c14(6) + "\n"},
  };
  Timers.Trace_Time = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    clear_stats(Stats);
    text.statistics.clear();
    Print_Render_Statistics(Stats);
    // The report from cleared counters comes first, so a line that is printed unconditionally is
    // caught.
    EXPECT_EQ(text.statistics.find(c.line), std::string::npos);

    Stats[c.first] = c.first_value;
    if (c.second != Number_Of_Pixels) Stats[c.second] = c.second_value;
    text.statistics.clear();
    Print_Render_Statistics(Stats);
    EXPECT_NE(text.statistics.find(c.line), std::string::npos);
  }
}

TEST_F(Statistics, EveryShapeLineInOrder) {
  Timers.Trace_Time = 1.0;
  for (int i = 0; i < MAX_STATS; i++) Stats[i] = 0;
  int64_t n = 1;
  // Row n gets 2n tests and n successes. The numbers differ from row to row, so swapped rows, a
  // swapped pair or a counter shared by two rows would change the table.
  for (const IntersectionLine& line : Intersection_Lines) {
    Stats[line.tests] = 2 * n;
    // The increment belongs to this second assignment; moving it to the first would break the 2:1
    // ratio that the expected rows use.
    Stats[line.successes] = n++;
  }
  Print_Render_Statistics(Stats);
  const std::string header = "Ray->Shape Intersection          Tests       Succeeded  Percentage\n" + dashes;
  std::string table;
  n = 1;
  const char* const labels[] = {
      "Bicubic Patch", "Bezier Patch", "Blob", "Blob Component", "Blob Bound", "Isoblob", "Isoblob Component",
      "Isoblob Bound", "Motion Blur", "Box", "Cone/Cylinder", "CSG Intersection", "CSG Merge", "CSG Union", "Disc",
      "Fractal", "Height Field", "Height Field Box", "Height Field Triangle", "Height Field Block",
      "Height Field Cell", "Lathe", "Lathe Bound", "Mesh", "Plane", "Polygon", "Prism", "Prism Bound", "Quadric",
      "Quartic/Poly", "Sphere", "Sphere Sweep", "Superellipsoid", "Surface of Revolution", "Surface of Rev. Bound",
      "Torus", "Torus Bound", "Triangle", "True Type Font", "Isosurface Bound", "Isosurface", "Isosurface Cache",
      "Parametric Box", "Parametric", "Bounding Object", "Clipping Object", "Bounding Box", "Light Buffer",
      "Vista Buffer"};
  // Counts from 1 again in step with the loop above: "Plane", the 25th label, expects 50 tests and
  // 25 successes.
  for (const char* label : labels) {
    table += intersection_line(label, 2 * n, n);
    n++;
  }
  // Header, rows and closing dashes are matched as one unbroken piece, so an additional row fails
  // too.
  EXPECT_NE(text.statistics.find(header + table + dashes), std::string::npos);

  // The counter pairs behind a few labels.
  EXPECT_EQ(Intersection_Lines[0].tests, 12);
  // Here the two indices are 88 and 90, so the successes index cannot be derived as the tests
  // index plus one.
  EXPECT_EQ(Intersection_Lines[42].tests, 88);      // parametric box tests
  EXPECT_EQ(Intersection_Lines[42].successes, 90);  // and its successes
  EXPECT_EQ(Intersection_Lines[48].tests, 115);     // vista buffer
}

TEST_F(Statistics, RadiosityLines) {
  Timers.Trace_Time = 1.0;
  // The percentage is the calculated share of both counts: 30 / (30 + 70) = 30.00.
  RadiosityGatherCount = 30;
  RadiosityReuseCount = 70;
  Print_Render_Statistics(Stats);
  const std::string expected = dashes + "Radiosity samples calculated:         30 (30.00 percent)\n" +
                               "Radiosity samples reused:             70\n" + memory_lines(Stats);
  EXPECT_NE(text.statistics.find(expected), std::string::npos);
}

TEST_F(Statistics, AnimationTimesPerFrameAndTotal) {
  Options.Animation = 1;
  // Frames 1 to 5 inclusive make five, so the totals 10, 20 and 5 become 2, 4 and 1 seconds per
  // frame, and the overall total is 35.
  Options.Initial_Frame = 1;
  Options.Frame_Number = 5;
  Timers.Trace_Time = 4.0;
  Timers.Total_Parse_Time = 10.0;
  Timers.Total_Trace_Time = 20.0;
  Timers.Total_Post_Time = 5.0;
  Print_Render_Statistics(Stats);
  const std::string expected = memory_lines(Stats) + time_line("Time For Parse/Frame:  ", 2.0) +
                               time_line("Time For Parse Total:  ", 10.0) + time_line("Time For Trace/Frame:  ", 4.0) +
                               time_line("Time For Trace Total:  ", 20.0) + time_line("Time For Post/Frame:   ", 1.0) +
                               time_line("Time For Post Total:   ", 5.0) + time_line("          Total Time:  ", 35.0) +
                               "Total cache size: 0\n";
  // Stops the test before the unsigned subtraction below could wrap on a report that is too short.
  ASSERT_GE(text.statistics.size(), expected.size());
  EXPECT_EQ(text.statistics.substr(text.statistics.size() - expected.size()), expected);
}

TEST_F(Statistics, NoTimesNoTimeLines) {
  Timers = RunTimers{};
  Print_Render_Statistics(Stats);  // no frame has started: nothing is measured
  EXPECT_EQ(text.statistics.find("Time For"), std::string::npos);
  EXPECT_EQ(text.statistics.find("Total Time"), std::string::npos);
}

// A frame stopped before its trace finished reports the time it has spent as trace time.
std::string hook_statistics;
void print_statistics_mid_frame() {
  // Lets some measurable time pass, so the report has elapsed time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Far fewer than the 10000 pixels of the 100 x 100 frame, which selects the partial heading.
  Stats[Number_Of_Pixels] = 3;
  Print_Render_Statistics(Stats);
  // Serves only as a sign that the hook ran; the report text itself comes back in the render
  // result.
  hook_statistics = "printed";
}

TEST(StatisticsInRun, InterruptedFrameCountsItsTimeAsTrace) {
  ScopedTempDir dir;
  hook_statistics.clear();
  Frame_Parse_Hook = print_statistics_mid_frame;
  const RenderResult r = Render_In_Process({"-F"});
  // The hook is a global, so it is cleared before the assertions, which may leave the test early,
  // and cannot run in a later render.
  Frame_Parse_Hook = nullptr;
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(hook_statistics, "printed");
  const std::string first_header = "\nOBJECT.KLN Statistics (Partial Image Rendered), Resolution 100 x 100\n";
  ASSERT_EQ(r.statistics.rfind(first_header, 0), 0u);
  // Searching from position 1 skips the heading at position 0 and finds the report printed at the
  // end of the frame.
  const size_t second = r.statistics.find("\nOBJECT.KLN Statistics", 1);
  ASSERT_NE(second, std::string::npos);
  const std::string mid_frame = r.statistics.substr(0, second);
  EXPECT_NE(mid_frame.find("Time For Trace:  "), std::string::npos);
  EXPECT_EQ(mid_frame.find("Time For Parse:  "), std::string::npos);  // the parse had not ended
  EXPECT_NE(mid_frame.find("    Total Time:  "), std::string::npos);
  EXPECT_NE(r.statistics.find("Time For Parse:  ", second), std::string::npos);
}

}  // namespace

namespace {

// The render loop traces the 100 x 100 frame of background: one sample per pixel.
void count_a_full_frame() {}

// Cuts the text at each heading. A block runs up to the next heading, so whatever is printed just
// before a heading belongs to the preceding block; text ahead of the first heading is dropped.
std::vector<std::string> blocks_of(const std::string& statistics) {
  std::vector<std::string> blocks;
  const std::string start = "\nOBJECT.KLN Statistics";
  for (size_t at = statistics.find(start); at != std::string::npos;) {
    const size_t next = statistics.find(start, at + 1);
    blocks.push_back(statistics.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return blocks;
}

TEST(StatisticsInRun, AnimationPrintsEachFrameThenTheTotals) {
  ScopedTempDir dir;
  Frame_Parse_Hook = count_a_full_frame;
  const RenderResult r = Render_In_Process({"-F", "+KFI1", "+KFF3"});
  Frame_Parse_Hook = nullptr;
  ASSERT_EQ(r.code, 0) << r.messages;
  const std::vector<std::string> blocks = blocks_of(r.statistics);
  // Three frames and the totals. This must be an assertion that stops the test, because the checks
  // below index up to blocks[3].
  ASSERT_EQ(blocks.size(), 4u) << r.statistics;
  const std::string frame_pixels = "\nPixels: " + printf_text("%15.0f", 10000) + "   Samples: " +
                                   printf_text("%15.0f", 10000) + "   Smpls/Pxl: " + printf_text("%.2f", 1.0) + "\n";
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(blocks[i].rfind("\nOBJECT.KLN Statistics, Resolution 100 x 100\n", 0), 0u) << blocks[i];
    EXPECT_NE(blocks[i].find(frame_pixels), std::string::npos) << blocks[i];
    // An animation reports its run's times per frame and in total.
    EXPECT_NE(blocks[i].find("\nTime For Parse/Frame:  "), std::string::npos) << blocks[i];
    EXPECT_NE(blocks[i].find("\nTime For Parse Total:  "), std::string::npos) << blocks[i];
    EXPECT_EQ(blocks[i].find("\nTime For Parse:  "), std::string::npos) << blocks[i];
  }
  // The totals follow their own heading and add the frames up.
  EXPECT_EQ(blocks[2].substr(blocks[2].size() - std::strlen("\nTotal Statistics")), "\nTotal Statistics");
  // Three frames of 10000 pixels each. The "Total Statistics" text is checked at the end of
  // blocks[2] because it precedes the heading where blocks_of cuts.
  EXPECT_NE(blocks[3].find("\nPixels: " + printf_text("%15.0f", 30000) + "   Samples: "), std::string::npos)
      << blocks[3];
  EXPECT_NE(blocks[3].find("\n          Total Time:  "), std::string::npos) << blocks[3];
}

}  // namespace
