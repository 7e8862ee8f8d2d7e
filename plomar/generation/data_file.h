#pragma once
// The data file generator without its window: how a data port's blocks fit
// the frames (frame rate, channel rate, frame cycle, frame block, valid
// samples, SSP period) and the data file of test samples, one 64-bit data
// word per data block.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace plomar {

// What the window's controls give the computation.
struct TimingInputs {
  double busMHz = 12.288;
  int64_t rowCode = 0;
  int64_t columnCode = 0;
  int64_t sampleInterval = 512;
  int64_t sampleSize = 24;
  double sampleRateKHz = 48.0;
  double toneHz = 1000.0;
  double toneDbfs = -3.0;
  int64_t flowMode = 0;  // 0 isochronous, 1 push, 2 pull
  int64_t dataMode = 0;  // 0 normal, 1 PRBS, 2 static 0, 3 static 1
  int64_t channels = 1;  // the channel count chosen so far
};

struct Timing {
  int64_t iBusFrequency = 12'288'000;
  double fFrameRate = 256000.0;
  double fChannelRate = 48000.0;
  double fSampleRate = 48000.0;
  int64_t iFrameSize = 96;
  int64_t iSampleInterval = 1;
  int64_t iFrameRows = 48;
  int64_t iFrameCols = 2;
  int64_t iSampleSize = 24;
  int64_t iNbrOfChannels = 1;
  double fToneFrequency = 1000.0;
  double fToneAmplitude = -3.0;
  int64_t iNbrOfFramesInLoop = 15;
  int64_t iNbrOfValidSamples = 1;
  int64_t iNbrOfDataBlocks = 1;
  int64_t iDataMode = 0;
  int64_t iFlowMode = 0;
  int64_t iRepeatPeriod = 160;
  int64_t iNbrValid = 147;
  int64_t iFrameCycle = 1;
  int64_t iBlockCycle = 1;
  int64_t sspEvery = 1;       // frames
  double sspMaximum = 1.0;    // frame blocks' worth of frame cycles
  int64_t channelLimit = 2;   // items of the channel pop-up: 1 to this
  bool intervalClamped = false;
  bool sizeClamped = false;
  // False when a rate of zero or below, or a product past 64 bits, leaves
  // the frame block undefined: the window shows "-" and offers no file.
  bool computed = true;
};

Timing ComputeTiming(const TimingInputs& in);

// ---- The window's fields as the computation and the writer read them ----

// Real reading of a field: the number the text begins with, "." or "," as
// the decimal point (so a half-typed "12," reads 12); 0 when it begins with
// no digit.
double FieldReal(std::string_view text);
// Integer reading: the integer the text begins with, 0 when none.
int64_t FieldInteger(std::string_view text);

// The texts and selections of the input controls, as the window opens.
struct TimingFields {
  std::string busMHz = "12.288";
  std::string rowItem = "0 - 48 rows";       // the selected item's text
  std::string columnItem = "0 - 2 columns";  // the selected item's text
  std::string sampleInterval = "512";
  std::string sampleSize = "24";
  std::string sampleRateKHz = "48";
  std::string toneHz = "1000";
  std::string toneDbfs = "-6";
  int64_t flowMode = 0;
  int64_t dataMode = 0;
  int64_t channels = 1;
};
TimingInputs ReadTimingFields(const TimingFields& fields);

// The window's texts for a timing ("-" for figures that are not computed).
struct TimingTexts {
  std::string frameRate, channelRate, framesInLoop, dataBlocks, validSamples, emptyFrames, frameCycle, ssp,
      sampleRate;
};
TimingTexts TimingCaptions(const Timing& t);
// Real writing of the window: shortest form that reads back the same.
std::string RealText(double value);

// The 8-stage PRBS of the data modes (x^8 + x^6 + x^3 + x^2 + 1).
class PrbsGenerator {
 public:
  // Reset presets every stage to 1 and gives 0; otherwise one step.
  uint8_t GetPrbsBit(uint8_t reset);

 private:
  uint8_t q_ = 0xFF;
};

// The third-order sigma-delta modulator of 1-bit samples.
class SigmaDelta {
 public:
  // One step; true when the new output is +1.
  bool Step(double x);

 private:
  double s1_ = 0, s2_ = 0, s3_ = 0, y_ = -1.0;
};

struct DataFileRun {
  Timing timing;
  int64_t frameBlocks = 1;  // below 1 counts as 1
  bool nilBlocks = false;
  bool dither = false;
  bool toneSource = true;  // false: the DC word
  uint64_t dcWord = 0;
  // Dither draws; a run makes its own when none is given.
  std::function<double()> normal;
};

// A fresh source of normally distributed draws (mean 0, deviation 1) for
// one run's dither.
std::function<double()> DitherSource();

// What the window holds besides the timing when the file is written.
struct DataFileFields {
  std::string frameBlocks = "1";
  std::string dcValue = "0x00000000";
  bool nilBlocks = true;
  bool dither = true;
  bool toneSource = true;
};
// The run of those fields; a frame-block count below 1 becomes 1 and sets
// `countCorrected` so that the window shows "1".
DataFileRun ReadDataFileFields(const Timing& timing, const DataFileFields& fields, bool& countCorrected);

// Files larger than this are written only when the user agrees.
inline constexpr int64_t kLargeDataFileBytes = 100'000'000;
// The question asked before such a file: its line count and size.
std::string LargeDataFileQuestion(int64_t lines, int64_t bytes);

// Lines of the data file, for the window's size question.
int64_t DataFileLines(const DataFileRun& run);
int64_t DataFileBytes(const DataFileRun& run);

// Writes the lines through `emit` (text without line end). `cancel` is
// polled every few thousand lines; `done` counts lines written.
void WriteDataLines(const DataFileRun& run, const std::function<void(std::string_view)>& emit,
                    const std::atomic<bool>* cancel = nullptr, std::atomic<int64_t>* done = nullptr);

enum class DataFileResult { kWritten, kCancelled, kWriteFailed };
// The whole file, CR LF line ends, under a temporary name that replaces the
// target only when every line was written. A target that is no writable
// regular file (platform::CanWriteFile: a device, a pipe, a read-only file)
// is kWriteFailed, untouched.
DataFileResult WriteDataFile(const DataFileRun& run, const std::filesystem::path& file,
                             const std::atomic<bool>* cancel = nullptr, std::atomic<int64_t>* done = nullptr);

}  // namespace plomar
