/*
 * Each draw steps one shared 32-bit state, wrapping, and returns bits 16 to 30.
 */
#include "core/random.h"

namespace {
uint32_t Rand_Seed = 1;
}

int Next_Rand() {
  Rand_Seed = Rand_Seed * 1812433253u + 12345u;
  return static_cast<int>((Rand_Seed >> 16) & 32767u);
}

uint32_t Get_Rand_Seed() { return Rand_Seed; }
void Set_Rand_Seed(uint32_t seed) { Rand_Seed = seed; }
