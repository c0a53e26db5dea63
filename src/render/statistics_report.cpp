/*
 * Prints the text report of a render (image size, ray and intersection counts, memory use,
 * timings) through Statistics_Info. Counts taken from the StatsRecord are mostly turned into
 * fixed-width text by CounterText, which leans on Format_Counter_64 and its compile-time table of
 * decimal powers of two, so no 64-bit printf conversion is involved. Many lines are dropped when
 * their counter is zero, which also keeps their ratios from dividing by zero. Printing has side
 * effects: the allocator's figures are stored in the record, and an interrupted frame gets its
 * elapsed time entered in the global Timers before the times are shown.
 */
#include <cstring>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "functions/function.h"
#include "render/render_main.h"
#include "render/statistics_report.h"
#include "shading/radiosity.h"
#include "shading/shading_stacks.h"
#include "shading/trace_levels.h"

namespace {

constexpr int DECIMAL_DIGITS = 19;  // 2^63 has 19 decimal digits

// 2^k as 19 decimal digits with leading zeros, built by doubling at compile time.
struct DecimalPowers {
  // Row k holds 2^k. The extra column is the terminator, so a row can be handed out directly as a
  // C string.
  char text[64][DECIMAL_DIGITS + 1];
};

// Value initialisation zeroes the table and so supplies the terminators; only digits are written
// after that. Row 0 has to be filled before the loop, because row k is computed from row k - 1.
constexpr DecimalPowers make_decimal_powers() {
  DecimalPowers t{};
  for (int i = 0; i < DECIMAL_DIGITS; i++) t.text[0][i] = '0';
  t.text[0][DECIMAL_DIGITS - 1] = '1';
  for (int k = 1; k < 64; k++) {
    int carry = 0;
    for (int i = DECIMAL_DIGITS - 1; i >= 0; i--) {
      // Doubling by hand from the last digit: going from 8 to 16, 8 * 2 = 16 leaves digit 6 and
      // carry 1, and the next digit becomes 0 * 2 + 1 = 1. No carry is left at the top, since 2^63
      // still fits in 19 digits.
      const int d = (t.text[k - 1][i] - '0') * 2 + carry;
      t.text[k][i] = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
  }
  return t;
}

constexpr DecimalPowers decimal_powers = make_decimal_powers();

// Usable inside static_assert, which std::strcmp is not. The loop stops at the first difference or
// at the end of a; the final comparison then succeeds only if both texts ended together, so a mere
// prefix does not match.
constexpr bool same_text(const char* a, const char* b) {
  for (; *a && *a == *b; a++, b++) {
  }
  return *a == *b;
}
static_assert(same_text(decimal_powers.text[0], "0000000000000000001"));
// Row 32 is the first one Format_Counter_64 uses for the high word, row 63 the last.
static_assert(same_text(decimal_powers.text[32], "0000000004294967296"));
static_assert(same_text(decimal_powers.text[63], "9223372036854775808"));

constexpr int COUNTER_WIDTH = 15;

// 76 dashes and the end of the line.
constexpr char dash_line[] = "----------------------------------------------------------------------------\n";
// The 2 covers the newline and the terminator.
static_assert(sizeof dash_line == 76 + 2);

// A counter as the 14-character text every statistics line uses.
struct CounterText {
  // Holds at most COUNTER_WIDTH - 1 characters of number plus the terminator.
  char text[COUNTER_WIDTH + 1];
  explicit CounterText(int64_t counter) {
    // Format_Counter_64 appends to what is already there, so the buffer must be a valid empty
    // string first.
    text[0] = '\0';
    Format_Counter_64(counter, text, COUNTER_WIDTH);
  }
  // Points into the object itself. The callers here use temporaries, which live to the end of the
  // full expression: long enough for the Statistics_Info call, but the pointer must not be kept
  // beyond it.
  const char* c_str() const { return text; }
};

void print_dashes() { Statistics_Info("%s", dash_line); }

// Shows the same duration twice: split into hours, minutes and seconds, and as whole seconds with
// the fraction cut off, so 59.9 ends in "(59 seconds)".
void print_time_line(const char* label, double seconds) {
  long hours, minutes;
  double rest;
  Split_Seconds(seconds, &hours, &minutes, &rest);
  Statistics_Info("%s%3ld hours %2ld minutes %5.1f seconds (%ld seconds)\n", label, hours, minutes, rest,
                  static_cast<long>(seconds));
}

// A frame cut short never reached the end of its trace: what it spent so far counts as
// its trace time (or as its post-processing time when that was running).
void settle_interrupted_frame_time() {
  // A frame that already has a trace time keeps its timings unchanged.
  if (Timers.Trace_Time != 0.0) return;
  const double start = Frame_Start_Seconds();
  if (start <= 0.0) return;  // no frame has started
  double elapsed = Current_Seconds() - start;
  // A clock that was set back would otherwise subtract time from the totals.
  if (elapsed < 0.0) elapsed = 0.0;
  if (Options.Stage == STAGE_POST_PROCESS) {
    Timers.Post_Time = elapsed;
    Timers.Total_Post_Time += elapsed;
  } else {
    Timers.Trace_Time = elapsed;
    Timers.Total_Trace_Time += elapsed;
  }
}

void print_times() {
  // Has to come before the tables below, which copy the timer values when they are built.
  settle_interrupted_frame_time();
  const RunTimers& t = Timers;
  double sum = 0.0;
  if (Options.Animation) {
    struct {
      const char* per_frame;
      const char* total;
      double value;
    } const rows[] = {
        {"Time For Parse/Frame:  ", "Time For Parse Total:  ", t.Total_Parse_Time},
        {"Time For Photon/Frame: ", "Time For Photon Total: ", t.Total_Photon_Time},
        {"Time For Trace/Frame:  ", "Time For Trace Total:  ", t.Total_Trace_Time},
        {"Time For Post/Frame:   ", "Time For Post Total:   ", t.Total_Post_Time},
    };
    // Both ends count: initial frame 3 and current frame 7 make 5 frames, so a total of 100
    // seconds shows as 20 per frame. A result of 0 or less skips the division.
    const int frames = Options.Frame_Number - Options.Initial_Frame + 1;
    for (const auto& row : rows) {
      // Phases that took no time get no line, and if all are zero the total is left out as well.
      if (row.value == 0.0) continue;
      print_time_line(row.per_frame, frames > 0 ? row.value / frames : row.value);
      print_time_line(row.total, row.value);
      sum += row.value;
    }
    if (sum != 0.0) print_time_line("          Total Time:  ", sum);
  } else {
    struct {
      const char* label;
      double value;
    } const rows[] = {
        {"Time For Parse:  ", t.Parse_Time},
        {"Time For Photon: ", t.Photon_Time},
        {"Time For Trace:  ", t.Trace_Time},
        {"Time For Post:   ", t.Post_Time},
    };
    for (const auto& row : rows) {
      if (row.value == 0.0) continue;
      print_time_line(row.label, row.value);
      sum += row.value;
    }
    if (sum != 0.0) print_time_line("    Total Time:  ", sum);
  }
}

// Lines printed only when their counter is not 0.
void print_counter_if_set(const char* format, int64_t counter) {
  // The format must hold exactly one %s, as the counter arrives already converted to text.
  if (counter != 0) Statistics_Info(format, CounterText(counter).c_str());
}

}  // namespace

// Returns a pointer into the static table, so the caller neither frees nor changes it. An exponent
// outside 0 to 63 gives null.
const char* Decimal_Power_Of_Two(int k) {
  if (k < 0 || k > 63) return nullptr;
  return decimal_powers.text[k];
}

// Both inputs must have the full 19 digits with leading zeros, because the digits are paired by
// position. The out buffer needs 20 bytes.
void Add_Decimal_Strings(char* out, const char* a, const char* b) {
  // The sum is built aside and copied at the end, so out may be the same buffer as a or b;
  // Format_Counter_64 relies on this when it adds into its own running total.
  char sum[DECIMAL_DIGITS + 1];
  int carry = 0;
  for (int i = DECIMAL_DIGITS - 1; i >= 0; i--) {
    const int d = (a[i] - '0') + (b[i] - '0') + carry;
    sum[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  sum[DECIMAL_DIGITS] = '\0';
  std::memcpy(out, sum, sizeof sum);
}

// Converts by summing the decimal power of two for each set bit. A counter of 5 has bits 0 and 2
// set, so it becomes 1 + 4. The text passed in must be terminated and have room for width more
// bytes, terminator included.
void Format_Counter_64(int64_t counter, char* text, int width) {
  const uint64_t value = static_cast<uint64_t>(counter);
  const uint32_t words[2] = {static_cast<uint32_t>(value & 0xFFFFFFFFu), static_cast<uint32_t>(value >> 32)};

  char digits[DECIMAL_DIGITS + 1];
  // The running total starts as nineteen '0' characters, a valid operand for Add_Decimal_Strings.
  std::memset(digits, '0', DECIMAL_DIGITS);
  digits[DECIMAL_DIGITS] = '\0';
  // Bit k of word w stands for 2^(32 * w + k), so the high word picks rows 32 to 63.
  for (int w = 0; w < 2; w++)
    for (int k = 0; k < 32; k++)
      if ((words[w] >> k) & 1u) Add_Decimal_Strings(digits, digits, decimal_powers.text[32 * w + k]);

  int first = 0;  // zero keeps its last digit
  while (first < DECIMAL_DIGITS - 1 && digits[first] == '0') first++;
  const int count = DECIMAL_DIGITS - first;
  // One character of the width is reserved for the terminator: width 15 gives a field of 14.
  const int field = width - 1;
  if (field <= 0) return;

  char shown[DECIMAL_DIGITS + 2];
  if (count > field) {
    // In millions: drop the last six digits and mark it.
    const int kept = count - 6;
    // With a field of 14, the 15-digit 123456789012345 becomes "123456789m". The digits are cut,
    // not rounded. The longest case, 19 digits, leaves 13 plus the mark and fills the field
    // exactly.
    std::memcpy(shown, digits + first, static_cast<size_t>(kept));
    shown[kept] = 'm';
    shown[kept + 1] = '\0';
  } else {
    std::memcpy(shown, digits + first, static_cast<size_t>(count) + 1);
  }

  const int shown_length = static_cast<int>(std::strlen(shown));
  // Writing starts at the existing terminator, which is what makes the function append.
  char* end = text + std::strlen(text);
  const int pad = field - shown_length;
  // When the text fills the field or exceeds it, pad is 0 or negative and no blanks are written.
  for (int i = 0; i < pad; i++) *end++ = ' ';
  // A field too narrow even for millions keeps the leading part (only for widths under 15).
  const int copied = shown_length < field ? shown_length : field;
  std::memcpy(end, shown, static_cast<size_t>(copied));
  end[copied] = '\0';
}

// The early return leaves unused shapes out of the table and protects the percentage from a
// division by zero. 200 tests with 50 successes print 25.00.
void Print_Intersection_Line(const char* label, int64_t tests, int64_t successes) {
  if (tests == 0) return;
  Statistics_Info("%-22s  %s  %s  %8.2f\n", label, CounterText(tests).c_str(), CounterText(successes).c_str(),
                  static_cast<double>(successes) * 100.0 / static_cast<double>(tests));
}

// Expects the record, Frame, Options and Timers to still describe the render being reported. The
// order of the calls is the layout of the report, with dashes closing each section.
void Print_Render_Statistics(StatsRecord& record) {
  const int64_t width = Frame.screen_width;
  const int64_t height = Frame.screen_height;

  Statistics_Info("\n%s Statistics", Options.Input_File_Name);
  // The product is taken in 64 bits, so large image sizes do not overflow an int.
  if (record[Number_Of_Pixels] < width * height) Statistics_Info(" (Partial Image Rendered)");
  Statistics_Info(", Resolution %d x %d\n", Frame.screen_width, Frame.screen_height);
  print_dashes();

  const double pixels = static_cast<double>(record[Number_Of_Pixels]);
  const double samples = static_cast<double>(record[Number_Of_Samples]);
  Statistics_Info("Pixels: %15.0f   Samples: %15.0f   Smpls/Pxl: ", pixels, samples);
  if (pixels != 0.0) Statistics_Info("%.2f\n", samples / pixels);
  else Statistics_Info("-\n");

  Statistics_Info("Rays:    %s   Saved:    %s   Max Level: %d/%d\n", CounterText(record[Number_Of_Rays]).c_str(),
                  CounterText(record[ADC_Saves]).c_str(), HighestTraceLevel, MaxTraceLevel);
  print_dashes();
  Statistics_Info("Ray->Shape Intersection          Tests       Succeeded  Percentage\n");
  print_dashes();
  for (const IntersectionLine& line : Intersection_Lines)
    Print_Intersection_Line(line.label, record[line.tests], record[line.successes]);
  print_dashes();

  // The steepest slopes measured for user functions (isosurfaces with eval).
  bool gradients = false;
  // Counts functions without a gradient too, so the number printed is the position in the list: if
  // only the second and fifth have one, they show as 2 and 5.
  int function_number = 0;
  for (const FunctionRecord* f = FunctionList.head; f != nullptr; f = f->next) {
    function_number++;
    if (f->found_gradient == 0.0) continue;
    // Unnamed functions print as an empty string, since %s must not receive a null pointer.
    Statistics_Info("  function%4d :%15s              max_gradient: %9.3f\n", function_number,
                    f->name != nullptr ? f->name : "", f->found_gradient);
    gradients = true;
  }
  if (gradients) print_dashes();

  if (record[Polynomials_Tested] != 0)
    Statistics_Info("Roots tested:       %s   eliminated:      %s\n", CounterText(record[Polynomials_Tested]).c_str(),
                    CounterText(record[Roots_Eliminated]).c_str());
  Statistics_Info("Calls to Noise:     %s   Calls to DNoise: %s\n", CounterText(record[Calls_To_Noise]).c_str(),
                  CounterText(record[Calls_To_DNoise]).c_str());
  print_dashes();

  // The test also guards the samples-per-interval ratio, whose divisor is this counter.
  if (record[Media_Intervals] != 0)
    Statistics_Info("Media Intervals:    %s   Media Samples:   %s (%4.2f)\n",
                    CounterText(record[Media_Intervals]).c_str(), CounterText(record[Media_Samples]).c_str(),
                    static_cast<double>(record[Media_Samples]) / static_cast<double>(record[Media_Intervals]));
  if (record[Shadow_Ray_Tests] != 0)
    Statistics_Info("Shadow Ray Tests:   %s   Succeeded:       %s\n", CounterText(record[Shadow_Ray_Tests]).c_str(),
                    CounterText(record[Shadow_Ray_Tests_Succeeded]).c_str());
  if (record[Reflected_Rays_Traced] != 0) {
    Statistics_Info("Reflected Rays:     %s", CounterText(record[Reflected_Rays_Traced]).c_str());
    // Shares the line of the reflected rays, which is why the newline is sent separately
    // afterwards.
    if (record[Internal_Reflected_Rays_Traced] != 0)
      Statistics_Info("   Total Internal:  %s", CounterText(record[Internal_Reflected_Rays_Traced]).c_str());
    Statistics_Info("\n");
  }
  print_counter_if_set("Refracted Rays:     %s\n", record[Refracted_Rays_Traced]);
  print_counter_if_set("Transmitted Rays:   %s\n", record[Transmitted_Rays_Traced]);
  print_counter_if_set("I-Stack overflows:  %s\n", record[Istack_Overflows]);
  print_counter_if_set("Number of photons shot: %s\n", record[Number_Of_Photons_Shot]);
  print_counter_if_set("Surface photons stored: %s\n", record[Number_Of_Photons_Stored]);
  print_counter_if_set("Media photons stored:   %s\n", record[Number_Of_Media_Photons_Stored]);
  print_counter_if_set("Global photons stored:  %s\n", record[Number_Of_Global_Photons_Stored]);
  print_counter_if_set("Priority queue insert:  %s\n", record[Priority_Queue_Add]);
  print_counter_if_set("Priority queue remove:  %s\n", record[Priority_Queue_Remove]);
  print_counter_if_set("Gather function called: %s\n", record[Gather_Performed_Count]);
  print_counter_if_set("Gather radius expanded: %s\n", record[Gather_Expanded_Count]);

  const long gathered = RadiosityGatherCount;
  const long reused = RadiosityReuseCount;
  if (gathered + reused > 0) {
    print_dashes();
    // The share is taken of all lookups: 250 calculated and 750 reused give 25.00 percent.
    Statistics_Info("Radiosity samples calculated:  %9ld (%.2f percent)\n", gathered,
                    static_cast<double>(gathered) * 100.0 / static_cast<double>(gathered + reused));
    Statistics_Info("Radiosity samples reused:      %9ld\n", reused);
  }

  print_dashes();
  // Assigned rather than added: these are extremes kept by the allocator, and summing them would
  // be meaningless.
  record[Memory_Smallest_Block] = Mem_Smallest_Block();
  record[Memory_Largest_Block] = Mem_Largest_Block();
  record[Memory_Peak_Total] = Mem_Peak_Total();
  Statistics_Info("Smallest Alloc:     %s bytes   Largest:   %s\n", CounterText(record[Memory_Smallest_Block]).c_str(),
                  CounterText(record[Memory_Largest_Block]).c_str());
  Statistics_Info("Peak memory used:   %s bytes\n", CounterText(record[Memory_Peak_Total]).c_str());
  print_dashes();

  print_times();

  Statistics_Info("Total cache size: %ld\n", Shading_Stacks_Size);
}
