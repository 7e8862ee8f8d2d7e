#pragma once
// The window benchmarks' event loop: run it until a condition holds, or let
// the program rest in it and report the share of a core it used, its
// wake-ups a second and the paints counted meanwhile.
#include <sys/resource.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <cstdint>
#include <cstdio>
#include <functional>

#include "bench/bench_support.h"

namespace bench {

// Runs the event loop until done() holds, checking every 2 ms.
inline void RunUntil(const std::function<bool()>& done) {
  wxEventLoop loop;
  wxTimer check;
  check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (done()) loop.Exit();
  });
  check.Start(2);
  loop.Run();
}

// Context switches of the process so far: each is a wake-up of a thread.
inline long Switches() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

inline void Rest(const char* what, int seconds, const std::function<int64_t()>& paints) {
  const int64_t paints0 = paints();
  const double cpu0 = CpuSeconds();
  const long switches0 = Switches();
  wxEventLoop loop;
  wxTimer end;
  end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
  end.StartOnce(seconds * 1000);
  loop.Run();
  std::printf("at rest, %s: %.2f %% of a core, %.1f wake-ups a second, %lld paints in %d s\n", what,
              100.0 * (CpuSeconds() - cpu0) / seconds, static_cast<double>(Switches() - switches0) / seconds,
              static_cast<long long>(paints() - paints0), seconds);
}

}  // namespace bench
