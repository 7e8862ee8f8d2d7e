#pragma once
// Seedable pseudo-random source with values 0..32767, so compiler output can be
// reproduced in tests. Same sequence as the classic C library generator.
#include <cstdint>

namespace platform {

void SeedRand(uint32_t seed);
int Rand15();

}  // namespace platform
