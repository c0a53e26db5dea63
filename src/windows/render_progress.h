#pragma once
// The progress figures shown while a render runs: the percentage of its lines, the pixels
// traced per second and the elapsed time.  No Win32 here.
#include <string>

// The share of the render's lines first .. end - 1 done once line y is being drawn, 0..100
// (the last line gives 100).
int Progress_Percentage(int y, int first, int end);
// "%u PPS"; empty when no whole second has passed.
std::string Pixels_Per_Second_Text(unsigned pixels, long long seconds);
// end - start - paused seconds as days, hours, minutes and seconds: "2d 04h 46m 01s".
std::string Format_Elapsed(long long start, long long end, long long paused);
