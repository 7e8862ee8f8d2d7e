#pragma once
// The numeric core of the stream viewer's spectrum: the window table, the
// truncated Bessel series of the Kaiser-type windows and the unscaled
// transform with a positive exponent, plus the process-wide vectors that
// carry a window, a transform and per-bin results between the viewer's
// routines. The transform itself is the project's one forward DFT.
#include <cstdint>
#include <string_view>
#include <vector>

namespace plomar::FFT {

// Upper bounds of the vectors; a vector holds its bound plus one entries.
inline constexpr int64_t kWindowBound = 0x80000;
inline constexpr int64_t kSignalBound = 0x100000;

// Allocated at full size on first use and never resized; contents carry over
// from call to call. Only the UI thread touches them.
std::vector<double>& Window_Vect();
std::vector<double>& Signal_Vect();
std::vector<double>& FFT_X();
std::vector<double>& FFT_Amp();

// Writes w[0] .. w[count-1] of the named window into Window_Vect. Nothing is
// written for an unknown name, a count below 1 or one beyond the vector. A
// window of length 1 is 1 for every name but "Welch" (0).
void ComputeWindow(int64_t count, std::string_view name);
// 1 + sum for k = 1..10 of (x/2)^(2k) / (k!)^2: ten terms, no convergence test.
double Bessel0(double x);
// n! in 64-bit arithmetic; 1 below 2.
int64_t frac(int64_t n);
// X[k] = sum over t of x[t] * exp(+2 pi i t k / n), unscaled, in place on n
// interleaved complex values (real part at 2k, imaginary at 2k+1). Returns
// `data` itself. n below 2 leaves the data as it is; entries from 2n on are
// never touched.
double* FFTReal(double* data, int64_t n);

}  // namespace plomar::FFT
