#pragma once
// The one discrete Fourier transform of both programs. Every spectrum goes
// through here, so the transform library is named in one place only.
#include <complex>
#include <cstddef>

namespace platform {

// Forward, unscaled transform of n values in place:
//   X[k] = sum over j of x[j] * exp(-2 pi i j k / n).
// False for no data (null or n == 0). Any n works; powers of two are fastest.
// Safe to call from several threads at once.
bool ForwardDft(std::complex<double>* values, std::size_t n);

}  // namespace platform
