// Reads n (int64) and n interleaved complex doubles from stdin, writes the
// transform of the stream viewer's FFT back to stdout; repeats until EOF.
// Used by check_fft_real.py to compare against numpy.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "plomar/trace/fft.h"

int main() {
  int64_t n = 0;
  while (std::fread(&n, sizeof n, 1, stdin) == 1) {
    if (n < 1 || n > plomar::FFT::kWindowBound) return 2;
    std::vector<double> data(static_cast<size_t>(2 * n));
    if (std::fread(data.data(), sizeof(double), data.size(), stdin) != data.size()) return 3;
    plomar::FFT::FFTReal(data.data(), n);
    std::fwrite(data.data(), sizeof(double), data.size(), stdout);
  }
  return 0;
}
