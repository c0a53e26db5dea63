#pragma once
// Statistics counters of the current frame and their totals over an animation.
#include <cstdint>

constexpr int MAX_STATS = 132;
using StatsRecord = int64_t[MAX_STATS];

extern StatsRecord Stats;
extern StatsRecord TotalStats;

void clear_stats(StatsRecord& record);
void add_stats(StatsRecord& total, const StatsRecord& frame);
void Print_Render_Statistics(const StatsRecord& record);
