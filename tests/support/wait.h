#pragma once
// Waiting for the program in tests: for a condition, never for a fixed time
// or a number of rounds, bounded by a limit long enough for a machine with
// every core busy.
#include <chrono>
#include <functional>
#include <thread>

namespace qvo::test {

// How long a test waits for the program before it gives up. A wait ends as
// soon as its condition holds, so only a hang costs the whole limit.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(5);

// Checks cond every `step` until it holds; false once `limit` has passed.
inline bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = kPatience,
                      std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace qvo::test
