// The stream viewer's transform for every size it offers, 256 to 262144
// points, beside numpy.fft on the same machine when /usr/bin/python3 has it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "plomar/trace/fft.h"

int main() {
  std::mt19937_64 rng(1);
  std::normal_distribution<double> noise;
  std::printf("%8s %14s %14s %8s\n", "points", "FFTReal (us)", "numpy (us)", "ratio");
  for (int64_t n = 256; n <= 262144; n *= 2) {
    std::vector<double> data(static_cast<size_t>(2 * n));
    for (double& v : data) v = noise(rng);
    plomar::FFT::FFTReal(data.data(), n);  // plan made outside the timing
    const int repeats = static_cast<int>(std::max<int64_t>(4, 8'000'000 / n));
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r) plomar::FFT::FFTReal(data.data(), n);
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats * 1e6;
    const std::string script =
        "/usr/bin/python3 -c \"import time,numpy as np; x=np.random.randn(" + std::to_string(n) +
        ")+1j*np.random.randn(" + std::to_string(n) + "); np.fft.ifft(x); r=" + std::to_string(repeats) +
        "; t=time.perf_counter()\nfor _ in range(r): np.fft.ifft(x)\nprint((time.perf_counter()-t)/r*1e6)\" "
        "2>/dev/null";
    double numpy = 0.0;
    if (FILE* p = popen(script.c_str(), "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, p) != nullptr) numpy = std::atof(line);
      pclose(p);
    }
    std::printf("%8lld %14.1f %14.1f %8.2f\n", static_cast<long long>(n), ours, numpy,
                numpy > 0.0 ? ours / numpy : 0.0);
  }
  std::printf("cpu %.1f s\n", bench::CpuSeconds());
  return 0;
}
