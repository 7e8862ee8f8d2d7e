#include "platform/fft/fft.h"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// FFTW's planner is not thread-safe while its executor is: plans are made
// once per size under a lock and kept until the program ends (spectra use a
// handful of sizes).
struct PlanCache {
  std::mutex lock;
  std::map<std::size_t, fftw_plan> plans;
  ~PlanCache() {
    for (auto& [n, plan] : plans) fftw_destroy_plan(plan);
    fftw_cleanup();
  }
};

PlanCache& Cache() {
  static PlanCache cache;
  return cache;
}

fftw_plan PlanFor(std::size_t n) {
  PlanCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.lock);
  auto& plans = cache.plans;
  if (auto it = plans.find(n); it != plans.end()) return it->second;
  // FFTW_ESTIMATE leaves the array alone, and FFTW_UNALIGNED lets the plan
  // run on any caller's buffer.
  std::vector<std::complex<double>> scratch(n);
  auto* data = reinterpret_cast<fftw_complex*>(scratch.data());
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), data, data, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
  if (plan) plans.emplace(n, plan);
  return plan;
}

}  // namespace

bool ForwardDft(std::complex<double>* values, std::size_t n) {
  if (!values || n == 0 || n > static_cast<std::size_t>(INT32_MAX)) return false;
  fftw_plan plan = PlanFor(n);
  if (!plan) return false;
  auto* data = reinterpret_cast<fftw_complex*>(values);
  fftw_execute_dft(plan, data, data);
  return true;
}

}  // namespace platform
