/*
 * One atomic flag lets a single caller in: the exchange from false succeeds once, then fails until
 * EndGeneration stores false.
 */
#include "plomar/generation/generation_busy.h"

#include <atomic>

namespace plomar::generation {

namespace {
std::atomic<bool> g_active{false};
}  // namespace

bool TryBeginGeneration() {
  bool expected = false;
  return g_active.compare_exchange_strong(expected, true);
}

void EndGeneration() { g_active.store(false); }

bool GenerationActive() { return g_active.load(); }

}  // namespace plomar::generation
