#pragma once
// The sample state of the data stream viewer: a stream's extracted words or
// bits turned into per-channel samples and traces, the decimation of PDM bits
// and the test-pattern checks. The viewer window owns one and runs these
// stages on its worker; the window reads only the progress values meanwhile.
#include <atomic>
#include <cstdint>
#include <vector>

#include "plomar/model/stream.h"

namespace plomar::ui {
class Thread;
}

namespace plomar {

// A (row, channel) table of values.
template <typename T>
class SampleTable {
 public:
  void Resize(int64_t rows, int64_t channels) {
    rows_ = rows < 0 ? 0 : rows;
    channels_ = channels < 0 ? 0 : channels;
    cells_.assign(static_cast<size_t>(rows_ * channels_), T{});
  }
  int64_t Rows() const { return rows_; }
  int64_t Channels() const { return channels_; }
  T& operator()(int64_t row, int64_t channel) { return cells_[static_cast<size_t>(row * channels_ + channel)]; }
  T operator()(int64_t row, int64_t channel) const {
    return cells_[static_cast<size_t>(row * channels_ + channel)];
  }

 private:
  int64_t rows_ = 0;
  int64_t channels_ = 0;
  std::vector<T> cells_;
};

class StreamSamples {
 public:
  // Stage codes of flgActivity.
  enum Activity : int64_t {
    kIdle = 0,
    kPcmProcessing = 1,
    kPdmExtraction = 2,
    kPdmProcessing = 3,
    kPdmDecimation = 4,
    kPrbsCheck = 5,
    kStatic0Check = 6,
    kStatic1Check = 7,
  };
  // Errors kept at most; iTestErrorCount keeps counting past it.
  static constexpr size_t kMaxStoredErrors = 1'000'000;
  // Words wider than this are kept to their first 32 bits.
  static constexpr int64_t kWordBits = 32;

  // Facts the viewer copies from the stream when it opens.
  void Open(const Stream& stream);

  // ---- PCM ----
  void ExtractPCMSamples(const Stream& stream);
  // The standard rate (kHz) within half a percent of `rate`, or `rate`.
  static double GetSampleRate(double rate);

  // ---- PDM ----
  void ExtractPDMSamples(const Stream& stream);
  // Mode 0: the bits as +-0.5 traces; otherwise decimated by 64 via LPF6.
  void BuildSamples(int64_t mode);
  void LPF6();

  // ---- Test-pattern checks ----
  void CheckPcmPrbs();
  void CheckPcmStatic0();
  void CheckPcmStatic1();
  void CheckPdmPrbs();
  void CheckPdmStatic0();
  void CheckPdmStatic1();
  // The check the data mode selects (none for mode 0).
  void RunCheck();

  // ---- Access ----
  // iTraces(row, channel): a PCM row's sample word, or a PDM bit (0 or 1).
  int32_t Trace(int64_t row, int64_t channel) const;
  // Rows of iTraces: blocks (PCM) or bits per channel (PDM).
  int64_t TraceRows() const;
  // fTraces(row, channel): a valid PCM sample, a raw PDM bit as +-0.5, or a
  // decimated PDM sample.
  double Value(int64_t row, int64_t channel) const;
  // Rows of fTraces that carry a value.
  int64_t ValueRows() const;
  // Takes ready per-channel samples as the values of fTraces (all rows
  // valid) and sizes the spectrum store for `fftRows` rows.
  void LoadValues(SampleTable<double> values, int64_t fftRows);

  // Facts of the stream.
  int64_t flgPCM = 0;
  int64_t flgPDM = 0;
  int64_t iSampleSize = 0;
  int64_t iNbrOfChannels = 0;
  uint8_t iPortEnable = 0;
  int64_t iDataMode = 0;

  // Filled by the processing; counts, not upper bounds.
  int64_t iFlowMode = 0;
  double fSampleRate = 0.0;  // kHz
  double fGraphFreq = 0.0;   // Hz
  double fPDMSampleRate = 0.0;
  double fDuration = 0.1;
  int64_t iNbrOfSamples = 0;
  int64_t iNbrOfValidSamples = 0;
  int64_t iNbrOfPDMSamples = 0;
  std::vector<int64_t> iFlowBit;  // one per PCM row
  std::vector<uint32_t> iSampleBitUsage = std::vector<uint32_t>(9, 0);
  std::vector<int64_t> iMaxSampleValue = std::vector<int64_t>(9, 0);
  std::vector<double> fValMax = std::vector<double>(9, 0.0);
  // The spectrum store: rows 2i and 2i+1 of a channel are bin i; a column
  // counts only once iFFTComputed says so.
  SampleTable<double> fTracesFFT;
  std::vector<bool> iFFTComputed;
  uint8_t iPdmMode = 0;
  int64_t iNbrOfFFTPts = 0;
  int64_t flgDoAverage = 0;

  // row x 8 + channel of each meaningful error, in visiting order.
  std::vector<uint64_t> TestErrors;
  uint64_t iTestErrorCount = 0;
  // Set when the data mode asks for a pattern the samples cannot be checked
  // against (PRBS on samples wider than 32 bits).
  bool flgPatternNotChecked = false;

  // Progress, read by the window while a stage runs.
  std::atomic<int64_t> flgActivity{0};
  std::atomic<int64_t> iSampleMaximum{0};
  std::atomic<int64_t> iSampleUpdate{0};
  // When set, long loops give the program lock up every few thousand steps.
  ui::Thread* Worker = nullptr;

 private:
  void YieldEvery(int64_t step);
  void SizeFFT(int64_t rows);
  void RecordError(uint64_t row, int64_t channel);
  // Shared walk of the PRBS checks over (row, channel, bit) in stream order.
  template <typename Feed>
  void RunPrbs(Feed feed);
  // The frame of the four static checks; `bad` tests one word or bit.
  template <typename Bad>
  void StaticCheck(int64_t stage, bool pcm, Bad bad);

  // PCM words, one row per block.
  SampleTable<int32_t> pcm_words_;
  // Valid PCM samples, packed, or decimated PDM samples.
  SampleTable<double> values_;
  // PDM bits as the stream packs them: groups of one 32-bit word per channel.
  std::vector<uint32_t> pdm_bits_;
  int64_t pdm_channels_ = 0;
};

}  // namespace plomar
