#pragma once
// What every benchmark prints beside its throughput: the processor time the
// process used (on a shared machine the wall clock also counts other
// people's work) and the peak resident size.
#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace bench {

// Processor seconds this process has used so far.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Peak resident size of the process so far, in MB.
inline double PeakResidentMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Page faults of the process so far: on a virtual machine each fresh page
// can cost tens of microseconds, so the memory a run touches shows in time.
inline long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

inline void PrintPeak(const char* what, double frames) {
  const double mb = PeakResidentMb();
  std::printf("%s peak resident size: %.1f MB, %.2f MB per million frames\n", what, mb,
              frames > 0 ? mb / (frames / 1e6) : 0.0);
}

}  // namespace bench
