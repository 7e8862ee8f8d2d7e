// Reads n (int64) and n interleaved complex doubles from stdin, writes the
// transform of the stream viewer's FFT back to stdout; a negative n is
// followed by a name (int64 length, bytes) and gets the -n values of that
// window instead. Repeats until EOF. Used by check_fft_real.py to compare
// against numpy and scipy.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plomar/trace/fft.h"

int main() {
  int64_t n = 0;
  while (std::fread(&n, sizeof n, 1, stdin) == 1) {
    if (n < 0) {
      int64_t length = 0;
      if (std::fread(&length, sizeof length, 1, stdin) != 1 || length < 0 || length > 64) return 4;
      std::string name(static_cast<size_t>(length), '\0');
      if (std::fread(name.data(), 1, name.size(), stdin) != name.size()) return 5;
      plomar::FFT::ComputeWindow(-n, name);
      std::fwrite(plomar::FFT::Window_Vect().data(), sizeof(double), static_cast<size_t>(-n), stdout);
      continue;
    }
    if (n < 1 || n > plomar::FFT::kWindowBound) return 2;
    std::vector<double> data(static_cast<size_t>(2 * n));
    if (std::fread(data.data(), sizeof(double), data.size(), stdin) != data.size()) return 3;
    plomar::FFT::FFTReal(data.data(), n);
    std::fwrite(data.data(), sizeof(double), data.size(), stdout);
  }
  return 0;
}
