/*
 * Keeps one 32-bit generator state per stream in a growing array; the index returned at creation
 * is the handle for later draws, and freeing restarts the numbering at 0.
 */
#include "parser/random_streams.h"

#include <cstdint>

#include "core/memory.h"

namespace {
uint32_t* streams = nullptr;
int stream_count = 0;
}  // namespace

void Init_Random_Streams() {
  Free_Random_Streams();
}

void Free_Random_Streams() {
  if (streams != nullptr) MEM_FREE(streams);
  streams = nullptr;
  stream_count = 0;
}

int create_random_stream(int seed) {
  const size_t count = static_cast<size_t>(stream_count) + 1;
  streams = static_cast<uint32_t*>(MEM_REALLOC(streams, count * sizeof(uint32_t), "random number generator"));
  streams[stream_count] = static_cast<uint32_t>(seed);
  return stream_count++;
}

// The number must come from create_random_stream. Unsigned wrap-around supplies the modulus, and
// the factor, 1/(2^32 - 1), makes both 0 and 1 possible results. Seed 0 first gives state 12345,
// about 2.87e-6.
double random_stream_next(int number) {
  uint32_t& state = streams[number];
  state = state * 1812433253u + 12345u;
  return state * 2.3283064370807974e-10;
}

int Random_Stream_Count() { return stream_count; }
