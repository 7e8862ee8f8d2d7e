#include "plomar/trace/stream_samples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <utility>

#include "plomar/ui/core/task.h"

namespace plomar {
namespace {

constexpr int64_t kYieldSteps = 8192;

// Sixth-order elliptic low-pass, the same for both decimation sections.
constexpr std::array<double, 7> kB = {1.1102849272685203e-06, -6.082405527207514e-06, 1.438536263392034e-05,
                                      -1.8825463577271734e-05, 1.438536263392034e-05, -6.082405527207514e-06,
                                      1.1102849272685203e-06};
constexpr std::array<double, 7> kA = {1.0, -5.910948606578007, 14.560406487962437, -19.13191250692104,
                                      14.142791069780339, -5.576727423607548, 0.9163909803843129};

// One section of the decimation filter in direct form I: its input window
// (newest first) and its six previous outputs.
template <typename Real>
struct LowPassSection {
  std::array<Real, 7> in{};
  std::array<Real, 6> out{};

  Real Push(Real x) {
    for (size_t k = 6; k > 0; --k) in[k] = in[k - 1];
    in[0] = x;
    Real forward = 0;
    for (size_t k = 0; k < 7; ++k) forward += static_cast<Real>(kB[k]) * in[k];
    Real feedback = 0;
    for (size_t k = 1; k < 7; ++k) feedback += static_cast<Real>(kA[k]) * out[k - 1];
    const Real y = forward - feedback;
    for (size_t k = 5; k > 0; --k) out[k] = out[k - 1];
    out[0] = y;
    return y;
  }
};

// The PRBS predictor: the sequence's shift register with its feedback bit
// replaced by the received bit, so it follows any start of the sequence.
struct PrbsPredictor {
  uint8_t stages = 0xFF;
  uint64_t position = 0;
  uint64_t last_recorded = 0;

  // True when the bit is a meaningful error: a mismatch more than eight
  // positions after the last one recorded (its echoes are not counted).
  bool Feed(uint32_t bit) {
    const bool mismatch = ((stages >> 7) & 1U) != bit;
    stages = static_cast<uint8_t>((stages << 1) | bit) ^ (bit != 0 ? 0x4C : 0x00);
    const bool record = mismatch && position > last_recorded + 8;
    if (record) last_recorded = position;
    ++position;
    return record;
  }
};

// Whether a channel's line ever changed during a check.
struct LineWatch {
  int64_t first_row = -1;
  uint32_t first_bit = 0;
  bool toggled = false;
  bool recorded = false;

  void See(int64_t row, uint32_t bit) {
    if (first_row < 0) {
      first_row = row;
      first_bit = bit;
    } else if (bit != first_bit) {
      toggled = true;
    }
  }
};

constexpr int64_t kCheckedChannels = 8;

}  // namespace

void StreamSamples::YieldEvery(int64_t step) {
  if (Worker != nullptr && step % kYieldSteps == kYieldSteps - 1) Worker->Yield();
}

void StreamSamples::SizeFFT(int64_t rows) {
  fTracesFFT.Resize(rows + 1, iNbrOfChannels);
  iFFTComputed.assign(static_cast<size_t>(std::max<int64_t>(iNbrOfChannels, 0)), false);
}

void StreamSamples::Open(const Stream& stream) {
  flgPCM = stream.iSampleLength > 1 ? 1 : 0;
  flgPDM = flgPCM == 0 ? 1 : 0;
  iSampleSize = stream.iSampleLength;
  iNbrOfChannels = stream.iNbrOfChannels;
  iPortEnable = static_cast<uint8_t>(stream.iPortEnable & 0xFF);
  iDataMode = stream.iPortDataMode;
}

// ---------------------------------------------------------------- PCM

double StreamSamples::GetSampleRate(double rate) {
  for (const double base : {768.0, 705.6, 512.0}) {
    for (int j = 0; j < 8; ++j) {
      const double candidate = base / static_cast<double>(1 << j);
      if (std::fabs(candidate - rate) / candidate < 0.005) return candidate;
    }
  }
  return rate;
}

void StreamSamples::ExtractPCMSamples(const Stream& stream) {
  flgActivity.store(kPcmProcessing);
  const int64_t channels = std::max<int64_t>(stream.iNbrOfChannels, 0);
  const auto words = static_cast<int64_t>(stream.iSamplesPCM.size());
  const int64_t blocks = channels == 0 ? 0 : (words + channels - 1) / channels;

  iNbrOfChannels = channels;
  iNbrOfSamples = blocks;
  iFlowMode = stream.iPortFlowMode;
  iPortEnable = static_cast<uint8_t>(stream.iPortEnable & 0xFF);
  iFlowBit.assign(static_cast<size_t>(blocks), 0);
  pcm_words_.Resize(blocks, channels);
  values_.Resize(blocks, channels);
  pdm_bits_.clear();
  SizeFFT(32768);
  std::fill(iSampleBitUsage.begin(), iSampleBitUsage.end(), 0U);
  std::fill(iMaxSampleValue.begin(), iMaxSampleValue.end(), 0);
  std::fill(fValMax.begin(), fValMax.end(), 0.0);
  iSampleMaximum.store(words / 64);

  int64_t valid = 0;
  for (int64_t a = 0; a < blocks; ++a) {
    int64_t flow = 3;
    if (iFlowMode > 0) {
      flow = static_cast<size_t>(a) < stream.iFlowPCM.size() ? stream.iFlowPCM[static_cast<size_t>(a)] : 0;
    }
    iFlowBit[static_cast<size_t>(a)] = flow;
    const int64_t v = valid;
    if (flow == 3) ++valid;
    for (int64_t k = 0; k < channels; ++k) {
      const int64_t j = a * channels + k;
      // A short last block keeps 0 in the channels it lacks.
      const uint32_t word = j < words ? stream.iSamplesPCM[static_cast<size_t>(j)] : 0U;
      pcm_words_(a, k) = static_cast<int32_t>(word);
      if (k < 9) iSampleBitUsage[static_cast<size_t>(k)] |= word;
      if (flow == 3) {
        const double value = static_cast<double>(static_cast<int32_t>(word)) / 4294967296.0;
        values_(v, k) = value;
        if (k < 9 && std::fabs(value) > fValMax[static_cast<size_t>(k)]) {
          fValMax[static_cast<size_t>(k)] = std::fabs(value);
          iMaxSampleValue[static_cast<size_t>(k)] = v;
        }
      }
    }
    iSampleUpdate.store((a * channels) >> 6, std::memory_order_relaxed);
    YieldEvery(a);
  }
  iNbrOfValidSamples = valid;

  // The peak between samples: a parabola through the largest magnitude and
  // its valid neighbours, in coordinates around the peak.
  for (int64_t i = 0; i < std::min<int64_t>(channels, 9); ++i) {
    const int64_t p = iMaxSampleValue[static_cast<size_t>(i)];
    double& peak = fValMax[static_cast<size_t>(i)];
    if (p == 0) {
      peak *= 2.0;
      continue;
    }
    const double y0 = values_(p - 1, i);
    const double y1 = values_(p, i);
    const double y2 = p + 1 < valid ? values_(p + 1, i) : 0.0;
    const double curve = y0 - 2.0 * y1 + y2;
    const double top = curve == 0.0 ? y1 : y1 - (y2 - y0) * (y2 - y0) / (8.0 * curve);
    peak = std::fabs(2.0 * top);
  }

  // Flow-controlled ports deliver real samples at the share of valid blocks.
  const double nominal = stream.fSampleRate;
  const double rate =
      GetSampleRate(blocks > 0 && valid > 0 ? nominal * static_cast<double>(valid) / static_cast<double>(blocks)
                                            : nominal);
  fSampleRate = rate;
  fGraphFreq = rate * 1000.0;
  const double span = valid > 1 ? static_cast<double>(valid - 1) : 0.0;
  fDuration = rate > 0 ? span / (rate * 1000.0) : span / 48000.0;
  flgActivity.store(kIdle);
}

// ---------------------------------------------------------------- PDM

void StreamSamples::ExtractPDMSamples(const Stream& stream) {
  flgActivity.store(kPdmExtraction);
  const int64_t channels = std::max<int64_t>(stream.iNbrOfChannels, 0);
  iNbrOfChannels = channels;
  iFlowMode = stream.iPortFlowMode;
  iPortEnable = static_cast<uint8_t>(stream.iPortEnable & 0xFF);
  fPDMSampleRate = stream.fSampleRate;

  // The bits stay packed as the stream holds them: a raw trace is read from
  // them on access, so seconds of multi-channel PDM fit in little memory.
  const int64_t groups = channels == 0 ? 0 : static_cast<int64_t>(stream.iSamplesPDM.size()) / channels;
  iSampleMaximum.store(groups / 1000);
  pdm_bits_.assign(stream.iSamplesPDM.begin(), stream.iSamplesPDM.begin() + groups * channels);
  pdm_channels_ = channels;
  pcm_words_.Resize(0, 0);
  iFlowBit.clear();
  iNbrOfPDMSamples = 32 * groups;
  iSampleUpdate.store(groups / 1000);
  flgActivity.store(kIdle);
}

void StreamSamples::BuildSamples(int64_t mode) {
  const int64_t n = iNbrOfPDMSamples;
  const int64_t channels = pdm_channels_;
  if (mode == 0) {
    flgActivity.store(kPdmProcessing);
    iPdmMode = 0;
    iNbrOfSamples = n;
    iNbrOfValidSamples = n;
    fSampleRate = fPDMSampleRate;
    fGraphFreq = fPDMSampleRate * 1000.0;
    values_.Resize(0, 0);
    SizeFFT(524288);
    iSampleMaximum.store(n * channels / 4096);
    iSampleUpdate.store(n * channels / 4096);
    fDuration = fSampleRate > 0 ? static_cast<double>(n) / (fSampleRate * 1000.0) : static_cast<double>(n) / 3072000.0;
  } else {
    flgActivity.store(kPdmDecimation);
    iPdmMode = 1;
    fSampleRate = fPDMSampleRate / 64.0;
    fGraphFreq = fSampleRate * 1000.0;
    const int64_t m = n / 64;
    iNbrOfSamples = m;
    iNbrOfValidSamples = m;
    // One spare row: an odd number of 32-bit groups gives one output more.
    values_.Resize(m + 1, channels);
    SizeFFT(16384);
    LPF6();
    fDuration = fSampleRate > 0 ? static_cast<double>(m) / (fSampleRate * 1000.0) : static_cast<double>(m) / 48000.0;
  }
  flgActivity.store(kIdle);
}

void StreamSamples::LPF6() {
  const int64_t n = iNbrOfPDMSamples;
  const int64_t channels = pdm_channels_;
  iSampleMaximum.store(std::max<int64_t>(n - 6, 0) * channels / 4096);
  std::atomic<int64_t> done{0};

  // The poles lie so close to 1 that the direct form in double precision
  // drifts by about 1e-7; extended precision keeps the outputs within 1e-10
  // of the exact filter.
  using Real = long double;
  const uint32_t* words = pdm_bits_.data();
  auto bit = [&](int64_t i, int64_t c) {
    return ((words[static_cast<size_t>((i >> 5) * channels + c)] >> (i & 31)) & 1U) != 0 ? 0.5L : -0.5L;
  };
  auto filter = [&](int64_t c, bool on_worker) {
    // Both sections start at rest and take every bit from bit 0 on. Bits 0 to
    // 5 in the window with no output history would be an inconsistent state
    // that the recursion (DC gain near 1e9) blows up to hundreds of times full
    // scale; from rest the first outputs stay within the filter's step
    // response. Output m still belongs to bit 6 + 64 m.
    LowPassSection<Real> first;
    LowPassSection<Real> second;
    for (int64_t k = 0; k < 6 && k < n; ++k) second.Push(first.Push(bit(k, c)));
    int64_t m = 0;
    for (int64_t i = 6; i < n; ++i) {
      const Real y = second.Push(first.Push(bit(i, c)));
      if ((i - 6) % 64 == 0 && m < values_.Rows()) values_(m++, c) = static_cast<double>(y);
      if ((i - 5) % 4096 == 0) {
        const int64_t total = done.fetch_add(4096, std::memory_order_relaxed) + 4096;
        iSampleUpdate.store(total >> 12, std::memory_order_relaxed);
        if (on_worker && Worker != nullptr) Worker->Yield();
      }
    }
  };

  // Channels are independent: each gets a thread of its own, and the caller's
  // thread (the one that may give the program lock up) filters channel 0.
  // A kill ends channel 0 at a yield: the helpers are joined on the way out
  // all the same, so none outlives the arrays it writes.
  std::vector<std::thread> helpers;
  struct JoinAll {
    std::vector<std::thread>& threads;
    ~JoinAll() {
      for (auto& t : threads) {
        if (t.joinable()) t.join();
      }
    }
  } join_all{helpers};
  for (int64_t c = 1; c < channels; ++c) helpers.emplace_back(filter, c, false);
  if (channels > 0) filter(0, true);
  iSampleUpdate.store(std::max<int64_t>(n - 6, 0) * channels >> 12);
}

// ---------------------------------------------------------------- Access

int32_t StreamSamples::Trace(int64_t row, int64_t channel) const {
  if (row < 0 || channel < 0) return 0;
  if (!pdm_bits_.empty()) {
    if (channel >= pdm_channels_ || row >= iNbrOfPDMSamples) return 0;
    const uint32_t word = pdm_bits_[static_cast<size_t>((row >> 5) * pdm_channels_ + channel)];
    return static_cast<int32_t>((word >> (row & 31)) & 1U);
  }
  if (row >= pcm_words_.Rows() || channel >= pcm_words_.Channels()) return 0;
  return pcm_words_(row, channel);
}

int64_t StreamSamples::TraceRows() const { return pdm_bits_.empty() ? pcm_words_.Rows() : iNbrOfPDMSamples; }

double StreamSamples::Value(int64_t row, int64_t channel) const {
  if (row < 0 || channel < 0) return 0.0;
  if (!pdm_bits_.empty() && iPdmMode == 0) {
    return row < iNbrOfPDMSamples && channel < pdm_channels_ ? (Trace(row, channel) != 0 ? 0.5 : -0.5) : 0.0;
  }
  if (row >= values_.Rows() || channel >= values_.Channels()) return 0.0;
  return values_(row, channel);
}

int64_t StreamSamples::ValueRows() const { return iNbrOfValidSamples; }

void StreamSamples::LoadValues(SampleTable<double> values, int64_t fftRows) {
  pdm_bits_.clear();
  iNbrOfValidSamples = values.Rows();
  iNbrOfChannels = values.Channels();
  values_ = std::move(values);
  SizeFFT(fftRows);
}

// ---------------------------------------------------------------- Checks

void StreamSamples::RecordError(uint64_t row, int64_t channel) {
  ++iTestErrorCount;
  if (TestErrors.size() < kMaxStoredErrors) TestErrors.push_back(row * 8 + static_cast<uint64_t>(channel));
}

template <typename Feed>
void StreamSamples::RunPrbs(Feed feed) {
  // One sequence runs through every channel and row in stream order.
  PrbsPredictor predictor;
  std::array<LineWatch, kCheckedChannels> lines{};
  feed([&](int64_t row, int64_t channel, uint32_t bit) {
    lines[static_cast<size_t>(channel)].See(row, bit);
    if (predictor.Feed(bit)) {
      RecordError(static_cast<uint64_t>(row), channel);
      lines[static_cast<size_t>(channel)].recorded = true;
    }
  });
  // A line stuck at one level lets the predictor settle without a mismatch:
  // it counts as one error at its first row.
  for (int64_t c = 0; c < kCheckedChannels; ++c) {
    const LineWatch& line = lines[static_cast<size_t>(c)];
    if (line.first_row < 0 || line.toggled || line.recorded) continue;
    ++iTestErrorCount;
    if (TestErrors.size() >= kMaxStoredErrors) continue;
    const uint64_t entry = static_cast<uint64_t>(line.first_row) * 8 + static_cast<uint64_t>(c);
    TestErrors.insert(std::upper_bound(TestErrors.begin(), TestErrors.end(), entry), entry);
  }
}

namespace {

// The frame shared by the six checks: stage, emptied errors, progress.
struct CheckRun {
  CheckRun(StreamSamples& v, int64_t stage, int64_t rows, int shift) : view(v), shift(shift) {
    view.flgActivity.store(stage);
    view.TestErrors.clear();
    view.iTestErrorCount = 0;
    view.flgPatternNotChecked = false;
    view.iSampleMaximum.store(rows > 0 ? (rows - 1) >> shift : 0);
  }
  ~CheckRun() { view.flgActivity.store(StreamSamples::kIdle); }
  void Row(int64_t row) { view.iSampleUpdate.store(row >> shift, std::memory_order_relaxed); }
  StreamSamples& view;
  int shift;
};

}  // namespace

void StreamSamples::CheckPcmPrbs() {
  const int64_t rows = pcm_words_.Rows();
  CheckRun run(*this, kPrbsCheck, rows, 6);
  // Only the first 32 bits of a wider sample are held: the sequence cannot
  // be followed through it, and no error is invented.
  if (iSampleSize > kWordBits) {
    flgPatternNotChecked = true;
    return;
  }
  const int64_t channels = std::min(pcm_words_.Channels(), kCheckedChannels);
  const int64_t length = std::max<int64_t>(iSampleSize, 0);
  RunPrbs([&](auto&& bit_at) {
    for (int64_t row = 0; row < rows; ++row) {
      if (iFlowBit[static_cast<size_t>(row)] == 3) {
        for (int64_t c = 0; c < channels; ++c) {
          const auto word = static_cast<uint32_t>(pcm_words_(row, c));
          for (int64_t k = 0; k < length; ++k) bit_at(row, c, (word >> (31 - k)) & 1U);
        }
      }
      run.Row(row);
      YieldEvery(row);
    }
  });
}

void StreamSamples::CheckPdmPrbs() {
  const int64_t rows = iNbrOfPDMSamples;
  CheckRun run(*this, kPrbsCheck, rows, 10);
  const int64_t channels = std::min(pdm_channels_, kCheckedChannels);
  RunPrbs([&](auto&& bit_at) {
    for (int64_t row = 0; row < rows; ++row) {
      for (int64_t c = 0; c < channels; ++c) bit_at(row, c, static_cast<uint32_t>(Trace(row, c)));
      run.Row(row);
      YieldEvery(row);
    }
  });
}

template <typename Bad>
void StreamSamples::StaticCheck(int64_t stage, bool pcm, Bad bad) {
  const int64_t rows = pcm ? pcm_words_.Rows() : iNbrOfPDMSamples;
  CheckRun run(*this, stage, rows, pcm ? 6 : 10);
  const int64_t channels = std::min(pcm ? pcm_words_.Channels() : pdm_channels_, kCheckedChannels);
  for (int64_t row = 0; row < rows; ++row) {
    // Only PCM blocks that carry a sample are tested.
    if (!pcm || iFlowBit[static_cast<size_t>(row)] == 3) {
      for (int64_t c = 0; c < channels; ++c) {
        if (bad(static_cast<uint32_t>(Trace(row, c)))) RecordError(static_cast<uint64_t>(row), c);
      }
    }
    run.Row(row);
    YieldEvery(row);
  }
}

void StreamSamples::CheckPcmStatic0() {
  StaticCheck(kStatic0Check, true, [](uint32_t word) { return word != 0; });
}

void StreamSamples::CheckPcmStatic1() {
  // Samples wider than 32 bits are tested on the 32 bits held.
  const int64_t length = std::clamp<int64_t>(iSampleSize, 0, kWordBits);
  const uint32_t below = length >= 32 ? 0U : (length == 0 ? 0xFFFFFFFFU : (1U << (32 - length)) - 1U);
  StaticCheck(kStatic1Check, true, [below](uint32_t word) { return (word | below) != 0xFFFFFFFFU; });
}

void StreamSamples::CheckPdmStatic0() {
  StaticCheck(kStatic0Check, false, [](uint32_t bit) { return bit != 0; });
}

void StreamSamples::CheckPdmStatic1() {
  StaticCheck(kStatic1Check, false, [](uint32_t bit) { return bit != 1; });
}

void StreamSamples::RunCheck() {
  const bool pcm = flgPCM > 0;
  switch (iDataMode) {
    case 1:
      pcm ? CheckPcmPrbs() : CheckPdmPrbs();
      break;
    case 2:
      pcm ? CheckPcmStatic0() : CheckPdmStatic0();
      break;
    case 3:
      pcm ? CheckPcmStatic1() : CheckPdmStatic1();
      break;
    default:
      break;
  }
}

}  // namespace plomar
