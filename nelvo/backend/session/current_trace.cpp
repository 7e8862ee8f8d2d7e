/*
 * Holds one process-wide path behind a mutex that setter and getter both take.
 */
#include "nelvo/backend/session/current_trace.h"

#include <mutex>

namespace nelvo {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::filesystem::path& Path() {
  static std::filesystem::path path;
  return path;
}

}  // namespace

void SetCurrentTracePath(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> hold(Lock());
  Path() = path;
}

std::filesystem::path CurrentTracePath() {
  std::lock_guard<std::mutex> hold(Lock());
  // The returned copy is made before hold unlocks, so a concurrent set cannot tear it.
  return Path();
}

}  // namespace nelvo
