#pragma once
// The tips of the day and which one comes next.  No Win32 here: it is tested natively.
#include <string>

// The tips, in the order they are shown; the table ends with an empty entry.
extern const char* const Tip_Texts[];
// The number of tips before the empty entry (counted once).
int Tip_Count();

// The tip a dialog opens with: the stored number of the next tip, or the first one when that
// number lies outside the table.
int Opening_Tip(int next_tip);
// One tip on, after the last the first; one back, before the first the last.
int Following_Tip(int tip);
int Preceding_Tip(int tip);

// Start-up shows a tip when tips are on, the program was started without engine arguments
// and a day has passed since the last tip was shown.
constexpr long long SECONDS_BETWEEN_TIPS = 86400;
bool Tip_Due(bool enabled, bool engine_arguments, long long last_tip_time, long long now);
