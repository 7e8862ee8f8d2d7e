/*
 * Computes the spectra of a stream's checked channels and hands them out as dB levels over
 * fractional frequencies. CalcSpectra picks the sample block, windows and transforms each channel,
 * writes the result to fTracesFFT and lets LevelsOf fill the shared FFT buffers for the draw
 * callback. StoredSpectra repeats only that last step from the store. The meaning of the store's
 * rows follows flgDoAverage, so the flag must be the same when reading as it was when writing.
 */
#include "plomar/trace/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plomar/trace/fft.h"
#include "plomar/trace/stream_view.h"

namespace plomar {

int64_t SpectrumBinCount(int64_t n) { return n / 2; }

// For 1024 points this is 60.206 - 12.0412, about 48.16 dB.
double SpectrumLevelOffset(int64_t n) {
  return (20.0 * std::log(static_cast<double>(n))) / std::numbers::ln10 - 12.0412;
}

// The input is a squared magnitude, hence the factor 10 and not 20.
double SpectrumLevel(double power, double offset) { return std::log(power) * (10.0 / std::numbers::ln10) - offset; }

double SpectrumBinFraction(int64_t i, int64_t count) {
  return (0.5 * static_cast<double>(i)) / static_cast<double>(count);
}

// With start time 10, period 0.5 and n = 16 the block is 20 to 35. If only 30 samples are valid it
// slides back to 14 to 29, and with only 10 valid it is 0 to 9, shorter than n.
SpectrumBlock SpectrumBlockAt(double tStart, double samplePeriod, int64_t validSamples, int64_t n) {
  SpectrumBlock b;
  const double first = samplePeriod > 0.0 ? std::trunc(tStart / samplePeriod) : 0.0;
  // A start that is not a number or lies before the data begins at sample 0;
  // one far beyond it slides back below.
  b.start = std::isfinite(first) && first > 0.0
                ? static_cast<int64_t>(std::min(first, static_cast<double>(std::max<int64_t>(validSamples, 0))))
                : 0;
  b.end = b.start + n - 1;
  if (b.end > validSamples - 1) {
    b.start = std::max<int64_t>(validSamples - n, 0);
    b.end = validSamples - 1;
  }
  return b;
}

namespace {

// Each call overwrites the same two shared buffers, so a draw callback must use or copy them
// before it returns.
template <typename Power>
void LevelsOf(int64_t count, double offset, Power power) {
  std::vector<double>& x = FFT::FFT_X();
  std::vector<double>& amp = FFT::FFT_Amp();
  for (int64_t i = 0; i < count; ++i) {
    x[static_cast<size_t>(i)] = SpectrumBinFraction(i, count);
    amp[static_cast<size_t>(i)] = SpectrumLevel(power(i), offset);
  }
}

// A bin takes two rows, so 512 bins need 1024 rows in column k.
bool StoreHolds(const StreamSamples& s, int64_t k, int64_t count) {
  return k < s.fTracesFFT.Channels() && 2 * count <= s.fTracesFFT.Rows();
}

}  // namespace

bool CalcSpectra(StreamSamples& s, SpectrumState& state, std::string& caption, const SpectrumDraw& draw) {
  if (s.iNbrOfValidSamples < 1) return true;
  // Written as a negated comparison so that a rate that is not a number is replaced too.
  if (!(s.fGraphFreq > 0.0)) s.fGraphFreq = 48000.0;
  const int64_t n = s.iNbrOfFFTPts;
  if (n < 1 || n > FFT::kWindowBound) return false;
  const SpectrumBlock block = SpectrumBlockAt(state.fTstartFFT, 1.0 / s.fGraphFreq, s.iNbrOfValidSamples, n);
  const int64_t count = SpectrumBinCount(n);
  const double offset = SpectrumLevelOffset(n);
  const int64_t average = std::max<int64_t>(state.iAverage, 1);
  std::vector<double>& window = FFT::Window_Vect();
  std::vector<double>& signal = FFT::Signal_Vect();
  // j is the bit in iPortEnable and k the column in the sample and spectrum tables. With bits 1
  // and 3 set, j = 1 uses column 0 and j = 3 column 1. An unchecked channel still takes its k.
  int64_t k = 0;
  for (int j = 0; j < 8; ++j) {
    if ((s.iPortEnable >> j & 1) == 0) continue;
    if (state.checked[static_cast<size_t>(j)]) {
      if (!StoreHolds(s, k, count)) return false;
      // A block shorter than N is padded with zeros, not with what the last
      // transform left behind.
      std::fill(signal.begin(), signal.begin() + 2 * n, 0.0);
      for (int64_t l = block.start; l <= block.end; ++l) {
        const auto at = static_cast<size_t>(l - block.start);
        // Samples go to the even places, and the odd ones keep the zeros just filled in.
        signal[2 * at] = window[at] * s.Value(l, k);
      }
      const double* out = FFT::FFTReal(signal.data(), n);
      SampleTable<double>& store = s.fTracesFFT;
      for (int64_t i = 0; i < count; ++i) {
        const double re = out[2 * i];
        const double im = out[2 * i + 1];
        if (s.flgDoAverage != 0) {
          const double a = static_cast<double>(average);
          // Running mean of the power: with average 4, a stored 8 and a new 4 become (8 * 3 + 4) /
          // 4 = 7. At average 1 the old value has weight 0, which starts a new mean.
          store(2 * i, k) = (store(2 * i, k) * (a - 1.0) + (re * re + im * im)) / a;
          store(2 * i + 1, k) = 0.0;
        } else {
          store(2 * i, k) = re;
          store(2 * i + 1, k) = im;
        }
      }
      if (static_cast<size_t>(k) < s.iFFTComputed.size()) s.iFFTComputed[static_cast<size_t>(k)] = true;
      LevelsOf(count, offset, [&](int64_t i) {
        const double a = store(2 * i, k);
        const double b = store(2 * i + 1, k);
        return s.flgDoAverage != 0 ? a : a * a + b * b;
      });
      if (draw) draw(j, k, count);
    }
    ++k;
  }
  // The count moves on only after the channel loop, so all channels of one pass share the same
  // weight. Once it reaches 32, a new spectrum counts for 1/32.
  if (s.flgDoAverage == 1) {
    caption = "Average " + std::to_string(average);
    state.iAverage = std::min<int64_t>(average + 1, 32);
  }
  return true;
}

void StoredSpectra(const StreamSamples& s, const SpectrumState& state, const SpectrumDraw& draw) {
  const int64_t n = s.iNbrOfFFTPts;
  if (n < 1 || n > FFT::kWindowBound) return;
  const int64_t count = SpectrumBinCount(n);
  const double offset = SpectrumLevelOffset(n);
  int64_t k = 0;
  for (int j = 0; j < 8; ++j) {
    if ((s.iPortEnable >> j & 1) == 0) continue;
    if (state.checked[static_cast<size_t>(j)]) {
      if (!StoreHolds(s, k, count)) return;
      LevelsOf(count, offset, [&](int64_t i) {
        const double a = s.fTracesFFT(2 * i, k);
        const double b = s.fTracesFFT(2 * i + 1, k);
        return s.flgDoAverage != 0 ? a : a * a + b * b;
      });
      if (draw) draw(j, k, count);
    }
    ++k;
  }
}

// Leading digits are enough, so "1024 points" gives 1024. Text without a number, or with one too
// large, gives 0, a size that CalcSpectra refuses.
int64_t ChosenFFTSize(const std::string& choice, const StreamSamples& s) {
  if (choice == "Auto" || choice.empty()) return AutoFFTSize(s.iNbrOfValidSamples, s.flgPCM == 1, s.iPdmMode);
  try {
    return std::stoll(choice);
  } catch (...) {
    return 0;
  }
}

}  // namespace plomar
