/*
 * Pure arithmetic and formatting for the progress figures, with no stored state.
 */
#include "windows/render_progress.h"

#include <algorithm>
#include <cstdio>

#include "windows/front_end_text.h"

int Progress_Percentage(int y, int first, int end) {
  if (end <= first) return 0;
  const long long done = static_cast<long long>(y) - first + 1;
  return static_cast<int>(std::clamp<long long>(done * 100 / (static_cast<long long>(end) - first), 0, 100));
}

std::string Pixels_Per_Second_Text(unsigned pixels, long long seconds) {
  if (seconds <= 0) return {};
  char text[32];
  // The quotient fits the pixel counter; msvcrt has no %llu.
  std::snprintf(text, sizeof text, "%lu PPS", static_cast<unsigned long>(pixels / static_cast<unsigned long long>(seconds)));
  return text;
}

std::string Format_Elapsed(long long start, long long end, long long paused) { return Format_Elapsed(end - start - paused); }
