/*
 * Steps a linear congruential generator by compare-and-swap, so concurrent callers take separate
 * steps; seed 1 moves to 2745024 and returns 41.
 */
#include "platform/random.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<uint32_t> g_state{1};
}

void SeedRand(uint32_t seed) { g_state.store(seed); }

int Rand15() {
  uint32_t state = g_state.load();
  uint32_t next;
  do {
    next = state * 214013u + 2531011u;
  } while (!g_state.compare_exchange_weak(state, next));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

}  // namespace platform
