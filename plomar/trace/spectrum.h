#pragma once
// The stream viewer's spectra without the drawing: which samples form the
// transform block, the windowed transform of each shown channel, the
// spectrum store with its running average, and the dB levels and bin
// frequencies the trace drawing is handed.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "plomar/trace/stream_samples.h"

namespace plomar {

// Bins shown for an N-point transform: N / 2.
int64_t SpectrumBinCount(int64_t n);
// 20 log10(N) - 12.0412: the level of a full-scale sine through the gain of
// the viewer's window lands near 0 dB.
double SpectrumLevelOffset(int64_t n);
// 10 log10(power) - offset; minus infinity for a power of 0.
double SpectrumLevel(double power, double offset);
// Frequency of bin i as a fraction of the sample rate: 0.5 i / count.
double SpectrumBinFraction(int64_t i, int64_t count);

struct SpectrumBlock {
  int64_t start = 0;
  int64_t end = -1;  // inclusive
};
// The n samples from tStart on, slid back to end at the last valid sample,
// never before sample 0.
SpectrumBlock SpectrumBlockAt(double tStart, double samplePeriod, int64_t validSamples, int64_t n);

// Called once per shown channel j (ordinal k among the carried ones) when
// FFT::FFT_X and FFT::FFT_Amp hold its `count` bins.
using SpectrumDraw = std::function<void(int j, int64_t k, int64_t count)>;

struct SpectrumState {
  double fTstartFFT = 0.0;
  int64_t iAverage = 1;
  std::array<bool, 8> checked{};  // the channel check boxes
};

// One spectrum computation over the samples: needs the window of
// samples.iNbrOfFFTPts in FFT::Window_Vect. Without valid samples it does
// nothing. A rate of 0 or below is taken (and stored) as 48000 Hz. While
// averaging is on, advances state.iAverage (at most 32) and sets `caption`
// to "Average " and the count used. False when it stopped early because the
// store cannot hold a channel's bins; the count is then left alone.
bool CalcSpectra(StreamSamples& samples, SpectrumState& state, std::string& caption, const SpectrumDraw& draw);
// The levels of the stored spectra, channel by channel, without a transform.
void StoredSpectra(const StreamSamples& samples, const SpectrumState& state, const SpectrumDraw& draw);

// The FFT size a choice of the size menu stands for; "Auto" (or nothing)
// follows the valid samples, which is what the transform can take.
int64_t ChosenFFTSize(const std::string& choice, const StreamSamples& samples);

}  // namespace plomar
