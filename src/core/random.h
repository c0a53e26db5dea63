#pragma once
// The engine's own generator, so every run of a scene gives the same result.
#include <cstdint>

int Next_Rand();
uint32_t Get_Rand_Seed();
void Set_Rand_Seed(uint32_t seed);

// Callers turn a result into a fraction with this factor, so 32767 gives exactly 1.
constexpr double RAND_FRACTION = 1.0 / 32767.0;
