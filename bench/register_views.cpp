// The register list and register map screens over register images with
// every register of one device read and written: builds the whole
// 3000-pixel height and a 900-pixel window of each, and prints screens per
// second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "nelvo/backend/views/monitor/register_views.h"

namespace {

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nelvo;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 400;
  // The request keeps bare pointers into these three vectors, so they must outlive it and must not
  // be resized.
  std::vector<uint8_t> written(kRegisterImageEntries), read(kRegisterImageEntries), flags(kRegisterImageEntries);
  for (size_t i = 0; i < 65536; ++i) {
    // An entry lies at device * 65536 + register: register 5 of device 2 is entry 131077. The 2
    // here must match request.device, or the screens show entries left at zero.
    const size_t at = 2 * 65536 + i;
    // The cast keeps the low byte, so register 40 gets 280 - 256 = 24.
    written[at] = uint8_t(i * 7);
    read[at] = uint8_t(i * 13);
    flags[at] = uint8_t(i & 1 ? 7 : 6);
  }
  views::RegisterViewRequest request;
  request.images = {written.data(), read.data(), flags.data()};
  request.device = 2;
  request.port = 3;

  struct Screen {
    const char* name;
    bool map;
    int bottom;
  };
  for (const Screen& s : {Screen{"register list, whole height", false, 1 << 30},
                          Screen{"register list, 900-pixel window", false, 900},
                          Screen{"register map, whole height", true, 1 << 30},
                          Screen{"register map, 900-pixel window", true, 900}}) {
    // 1 << 30 lies far below the 3000-pixel height, so it cuts nothing off.
    request.visibleBottom = s.bottom;
    // Summed over the runs, not per screen; printing it also keeps the built screens in use.
    size_t items = 0;
    const double c0 = bench::CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
      // The start moves with each run, so no two neighbouring runs build the same screen. The map
      // steps by 16 registers and wraps to 0 at run 4096; the list cycles through 0 to 162.
      request.top = s.map ? uint32_t(i * 16) & 0xFFFF : uint32_t(i) % 163;
      const views::RegisterScreen screen = s.map ? views::BuildRegisterMap(request) : views::BuildRegisterList(request);
      items += screen.boxes.size() + screen.values.size();
    }
    const double wall = Since(t0);
    std::printf("%s: %d screens in %.3f s (%.0f screens/s), cpu %.3f s, %zu boxes and values\n", s.name, runs, wall,
                runs / wall, bench::CpuSeconds() - c0, items);
  }
  bench::PrintPeak("register views", 0);
  return 0;
}
