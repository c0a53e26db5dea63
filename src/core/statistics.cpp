#include "core/statistics.h"

StatsRecord Stats;
StatsRecord TotalStats;

void clear_stats(StatsRecord& record) {
  for (int64_t& c : record) c = 0;
}

void add_stats(StatsRecord& total, const StatsRecord& frame) {
  // Unsigned sums wrap like the 64-bit counters they are.
  for (int i = 0; i < MAX_STATS; i++)
    total[i] = static_cast<int64_t>(static_cast<uint64_t>(total[i]) + static_cast<uint64_t>(frame[i]));
}
