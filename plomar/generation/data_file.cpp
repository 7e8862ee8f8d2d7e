/*
 * Turns the typed port and signal settings into a frame block that repeats without a seam, then
 * writes test samples for it. Data flows one way: field texts become TimingInputs, ComputeTiming
 * derives a Timing, and that Timing travels inside a DataFileRun to the size estimates and to
 * WriteDataLines. Zero stands for "not computable" through the integer helpers, so a bad rate or
 * an overflow ends in a cleared `computed` instead of an error. WriteDataLines keeps its generator
 * state local and hands out text lines, which WriteDataFile buffers and commits as one file.
 */
#include "plomar/generation/data_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <system_error>

#include "platform/files.h"
#include "platform/numbers.h"
#include "plomar/model/module1.h"

namespace plomar {
namespace {

constexpr double kMax64 = 9.2e18;  // reals past this do not fit a 64-bit integer

// trunc(x) when it fits 64 bits and is above 0, else 0 (not computable).
int64_t PositiveTrunc(double x) { return std::isfinite(x) && x >= 1.0 && x < kMax64 ? static_cast<int64_t>(x) : 0; }

// Keeps zero and negative arguments away from PGCD. The 0 returned instead passes on through Lcm
// and MulDiv to the final figures.
int64_t Gcd(int64_t a, int64_t b) { return a > 0 && b > 0 ? Module1::PGCD(a, b) : 0; }

// Least common multiple, 0 when an argument is not positive or the product
// passes 64 bits.
int64_t Lcm(int64_t a, int64_t b) {
  const int64_t g = Gcd(a, b);
  if (g <= 0) return 0;
  int64_t out = 0;
  // Dividing by the divisor first is exact and keeps the product as small as the result, so
  // overflow is reported only when the multiple itself does not fit.
  return __builtin_mul_overflow(a / g, b, &out) ? 0 : out;
}

// trunc(a * b / c) with the product in 64 bits; 0 when it overflows.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  int64_t product = 0;
  if (c <= 0 || __builtin_mul_overflow(a, b, &product)) return 0;
  return static_cast<int64_t>(static_cast<double>(product) / static_cast<double>(c));
}

}  // namespace

// With 12.288 MHz, 48 rows, 2 columns, an interval of 512 and a 1000 Hz tone in isochronous mode,
// the frame rate is 256 kHz, the channel rate 48 kHz, and the loop 3840 frames with 720 data
// blocks.
Timing ComputeTiming(const TimingInputs& in) {
  Timing t;
  // MHz to the nearest Hz: 1.001 MHz is 1,001,000 Hz, not 1,000,999.
  const double hz = std::round(in.busMHz * 1'000'000.0);
  // A frequency that is not finite or does not fit becomes 0. The channel rate is then 0 too, and
  // `computed` ends up false.
  t.iBusFrequency = std::isfinite(hz) && std::fabs(hz) < kMax64 ? static_cast<int64_t>(hz) : 0;
  t.iFrameRows = Module1::GetRows(in.rowCode);
  t.iFrameCols = Module1::GetColumns(in.columnCode);
  t.iFrameSize = t.iFrameCols * t.iFrameRows;
  t.fFrameRate = 2.0 * static_cast<double>(t.iBusFrequency) / static_cast<double>(t.iFrameSize);

  t.iSampleInterval = in.sampleInterval;
  // The clamp flags tell the caller that the figure used differs from the one entered.
  if (t.iSampleInterval < 1) t.iSampleInterval = 1, t.intervalClamped = true;
  if (t.iSampleInterval > 65536) t.iSampleInterval = 65536, t.intervalClamped = true;
  t.fChannelRate = 2.0 * static_cast<double>(t.iBusFrequency) / static_cast<double>(t.iSampleInterval);

  t.iSampleSize = in.sampleSize;
  if (t.iSampleSize < 1) t.iSampleSize = 1, t.sizeClamped = true;
  if (t.iSampleSize > 64) t.iSampleSize = 64, t.sizeClamped = true;
  t.iFlowMode = in.flowMode;
  t.iDataMode = in.dataMode;

  // The samples of a block share one 64-bit word; flow control takes two bits.
  const int64_t bits = t.iFlowMode == 0 ? 64 : 62;
  // Whole samples only, and no more than eight: 32-bit samples allow two channels in isochronous
  // mode (64 / 32) but one with flow control (62 / 32).
  t.channelLimit = std::min<int64_t>(bits / t.iSampleSize, 8);
  t.iNbrOfChannels = std::min(in.channels, t.channelLimit);

  t.fSampleRate = in.sampleRateKHz * 1000.0;
  t.fToneFrequency = in.toneHz;
  t.fToneAmplitude = in.toneDbfs;
  // In isochronous mode each block carries a sample, so the entered sample rate is replaced. This
  // must come before the valid-sample pattern below, which then reduces to 1 of 1.
  if (t.iFlowMode == 0) t.fSampleRate = t.fChannelRate;

  // Smallest span where whole frames and whole sample intervals meet: interval 512 and frame size
  // 96 share 32, so 16 frames hold exactly 3 blocks.
  const int64_t g = Gcd(t.iSampleInterval, t.iFrameSize);
  t.iFrameCycle = g > 0 ? t.iSampleInterval / g : 0;
  t.iBlockCycle = g > 0 ? t.iFrameSize / g : 0;

  // The sine period and the valid-sample pattern, both rates in millihertz.
  const int64_t mf = PositiveTrunc(1000.0 * t.fFrameRate);
  const int64_t mt = PositiveTrunc(1000.0 * t.fToneFrequency);
  // The common divisor gives the frames after which the tone is back at its starting phase: 256
  // kHz and 1 kHz share 1 kHz, so 256 frames.
  const int64_t tg = Gcd(mf, mt);
  // A tone of 0 Hz or below has no period: it repeats every frame, so the
  // PRBS, static and DC data, which use no tone, still get their file.
  const int64_t sine = t.fToneFrequency <= 0.0
                           ? 1
                           : tg > 0 ? PositiveTrunc(1000.0 * t.fFrameRate / static_cast<double>(tg)) : 0;
  const int64_t c1 = Lcm(t.iFrameCycle, sine);

  const int64_t mc = PositiveTrunc(1000.0 * t.fChannelRate);
  const int64_t ms = PositiveTrunc(1000.0 * t.fSampleRate);
  const int64_t v = Gcd(mc, ms);
  // Reduced ratio of the two rates: 44.1 kHz samples on a 48 kHz channel give 147 valid samples in
  // every 160 blocks.
  t.iRepeatPeriod = v > 0 ? PositiveTrunc(1000.0 * t.fChannelRate / static_cast<double>(v)) : 0;
  t.iNbrValid = v > 0 ? PositiveTrunc(1000.0 * t.fSampleRate / static_cast<double>(v)) : 0;

  // Blocks after which both the frame alignment and the valid pattern start again, turned into
  // frames on the next line. With 3 blocks per cycle and a period of 160, that is 480 blocks or
  // 2560 frames.
  const int64_t p = Lcm(t.iBlockCycle, t.iRepeatPeriod);
  const int64_t c2 = MulDiv(t.iFrameCycle, p, t.iBlockCycle);
  // The loop must hold a whole number of tone periods, frame cycles and valid patterns, and is
  // also kept a multiple of 15 frames. In the 48 kHz example, 256 and 16 give 256, and with 15
  // that makes 3840.
  t.iNbrOfFramesInLoop = Lcm(Lcm(c1, c2), 15);
  t.iNbrOfDataBlocks = MulDiv(t.iNbrOfFramesInLoop, t.iBlockCycle, t.iFrameCycle);
  t.iNbrOfValidSamples = MulDiv(t.iNbrOfDataBlocks, t.iNbrValid, t.iRepeatPeriod);
  // The loop is already a multiple of the frame cycle, so this equals the frame cycle, or 0 when
  // the loop could not be computed.
  t.sspEvery = Gcd(t.iNbrOfFramesInLoop, t.iFrameCycle);
  t.sspMaximum = t.iFrameCycle > 0 ? static_cast<double>(t.iNbrOfFramesInLoop) / static_cast<double>(t.iFrameCycle)
                                   : 0.0;
  t.computed = t.iNbrOfFramesInLoop > 0 && t.iNbrOfDataBlocks > 0 && t.iNbrOfValidSamples > 0 && t.sspEvery > 0;
  return t;
}

// Copies the usable prefix into a plain form that from_chars accepts. A second separator ends the
// number, so "1,000" reads 1 and "1.234,5" reads 1.234.
double FieldReal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  // from_chars takes no leading plus, so that sign is dropped. A minus is kept as the first
  // character, stepped over for the conversion and applied at the return.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      number += c;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
      number += '.';
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  // An exponent counts only when a digit follows it.
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // Collected apart from the number, so that an unfinished exponent leaves it intact: "48e-"
    // reads 48, "1.5e3" reads 1500.
    size_t j = i + 1;
    std::string exponent = "e";
    if (text[j] == '-' || text[j] == '+') exponent += text[j++];
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') exponent += text[j++];
      number += exponent;
    }
  }
  double value = 0.0;
  const char* begin = number.data();
  if (*begin == '-') ++begin;
  const auto [end, error] = std::from_chars(begin, number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = std::numeric_limits<double>::infinity();
  } else if (error != std::errc()) {
    return 0.0;
  }
  return number[0] == '-' ? -value : value;
}

int64_t FieldInteger(std::string_view text) { return static_cast<int64_t>(Module1::LeadingDecimal(text)); }

// The row and column items begin with their code, so "0 - 48 rows" yields code 0, not the row
// count; ComputeTiming looks up the count.
TimingInputs ReadTimingFields(const TimingFields& f) {
  TimingInputs in;
  in.busMHz = FieldReal(f.busMHz);
  in.rowCode = FieldInteger(f.rowItem);
  in.columnCode = FieldInteger(f.columnItem);
  in.sampleInterval = FieldInteger(f.sampleInterval);
  in.sampleSize = FieldInteger(f.sampleSize);
  in.sampleRateKHz = FieldReal(f.sampleRateKHz);
  in.toneHz = FieldReal(f.toneHz);
  in.toneDbfs = FieldReal(f.toneDbfs);
  in.flowMode = f.flowMode;
  in.dataMode = f.dataMode;
  in.channels = f.channels;
  return in;
}

// `normal` stays empty here, which makes WriteDataLines create its own dither source.
DataFileRun ReadDataFileFields(const Timing& timing, const DataFileFields& f, bool& countCorrected) {
  DataFileRun run;
  run.timing = timing;
  run.frameBlocks = FieldInteger(f.frameBlocks);
  countCorrected = run.frameBlocks < 1;
  if (countCorrected) run.frameBlocks = 1;
  run.nilBlocks = f.nilBlocks;
  run.dither = f.dither;
  run.toneSource = f.toneSource;
  run.dcWord = Module1::StringValue(f.dcValue);
  return run;
}

std::string LargeDataFileQuestion(int64_t lines, int64_t bytes) {
  const double b = static_cast<double>(bytes);
  std::string size;
  if (b >= 1e12) {
    size = platform::FormatReal(b / 1e12, 1) + " TB";
  } else if (b >= 1e9) {
    size = platform::FormatReal(b / 1e9, 1) + " GB";
  } else {
    size = platform::FormatReal(b / 1e6, 1) + " MB";
  }
  // Only the size is changed before it is joined to the question; replacing in the whole text
  // would also turn the sentence's full stop into a comma.
  if (Module1::strDecimalSeparator == ",") std::replace(size.begin(), size.end(), '.', ',');
  return "The data file will hold " + std::to_string(lines) + " lines (" + size + "). Do you want to write it?";
}

std::string RealText(double value) {
  char text[40];
  // The shortest form of a double needs at most 24 characters, so the buffer suffices and the
  // error code is not read.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

TimingTexts TimingCaptions(const Timing& t) {
  // Counts depend on `computed`, while rates depend only on being finite, so a rate can still be
  // shown when the loop is undefined.
  auto whole = [&](int64_t v) { return t.computed ? std::to_string(v) : std::string("-"); };
  auto rate = [](double hz) { return std::isfinite(hz) ? RealText(hz / 1000.0) : std::string("-"); };
  TimingTexts x;
  x.frameRate = "Frame Rate : " + rate(t.fFrameRate) + " kHz";
  x.channelRate = "Channel Rate : " + rate(t.fChannelRate) + " kHz";
  x.framesInLoop = "block(s) of " + whole(t.iNbrOfFramesInLoop) + " frames";
  x.dataBlocks = "A frame block contains " + whole(t.iNbrOfDataBlocks) + " Data Blocks";
  x.validSamples = "A frame block contains " + whole(t.iNbrOfValidSamples) + " valid samples";
  x.emptyFrames = "Add an extra " + whole(t.iBlockCycle) + " nil data block(s) at the beginning";
  x.frameCycle = "(it corresponds to " + whole(t.iFrameCycle) + " frames)";
  x.ssp = "SSP can be set every " + whole(t.sspEvery) + " (max " + (t.computed ? RealText(t.sspMaximum) : "-") +
          ") frames";
  x.sampleRate = rate(t.fChannelRate);
  return x;
}

uint8_t PrbsGenerator::GetPrbsBit(uint8_t reset) {
  if (reset == 1) {
    q_ = 0xFF;
    return 0;
  }
  const uint8_t b = (q_ >> 7) & 1U;
  // The top bit is fed back into bit 0 and, through 0x4C, into bits 2, 3 and 6. From 0xFF the
  // first step gives 1 and leaves 0xB3, the second gives 1 and leaves 0x2B. A nonzero register
  // never becomes zero, so the sequence cannot stall.
  q_ = static_cast<uint8_t>((q_ << 1) | b) ^ (b != 0 ? 0x4C : 0x00);
  return b;
}

bool SigmaDelta::Step(double x) {
  auto clamp = [](double v) { return std::clamp(v, -2.0, 2.0); };
  // All three stages read the values of the previous step, so the members are updated only after
  // the last one is computed. Storing `s1_` earlier would change the loop. From the initial state
  // an input of 0 gives 0.25, 0.5 and 0.25, hence an output of +1.
  const double s1 = clamp(s1_ + 0.25 * (x - y_));
  const double s2 = clamp(s2_ + 0.5 * (s1_ - y_));
  const double s3 = clamp(s3_ + 0.25 * (s2_ - y_));
  s1_ = s1;
  s2_ = s2;
  s3_ = s3;
  y_ = s3 > 0 ? 1.0 : (s3 < 0 ? -1.0 : 0.0);
  return y_ == 1.0;
}

std::function<double()> DitherSource() {
  // Shared ownership makes the callable copyable, and its copies draw from one sequence instead of
  // repeating the same numbers.
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  auto gauss = std::make_shared<std::normal_distribution<double>>(0.0, 1.0);
  return [engine, gauss] { return (*gauss)(*engine); };
}

int64_t DataFileLines(const DataFileRun& run) {
  const int64_t blocks = std::max<int64_t>(run.frameBlocks, 1);
  int64_t lines = 0;
  // A count past 64 bits is reported as the largest integer, so it still exceeds any size limit.
  if (__builtin_mul_overflow(blocks, run.timing.iNbrOfDataBlocks, &lines)) return std::numeric_limits<int64_t>::max();
  return lines + (run.nilBlocks ? run.timing.iBlockCycle : 0);
}

int64_t DataFileBytes(const DataFileRun& run) {
  const int64_t lines = DataFileLines(run);
  // A data line is one digit for 1-bit samples and 16 hex digits otherwise, plus CR LF. This must
  // match what WriteDataLines emits and WriteDataFile appends.
  const int64_t per = run.timing.iSampleSize == 1 ? 3 : 18;
  int64_t bytes = 0;
  return __builtin_mul_overflow(lines, per, &bytes) ? std::numeric_limits<int64_t>::max() : bytes;
}

void WriteDataLines(const DataFileRun& run, const std::function<void(std::string_view)>& emit,
                    const std::atomic<bool>* cancel, std::atomic<int64_t>* done) {
  const Timing& t = run.timing;
  const int64_t s = t.iSampleSize;
  const int64_t k = std::clamp<int64_t>(t.iNbrOfChannels, 0, 8);
  const bool flow = t.iFlowMode != 0;
  // Each sample is held left-aligned in 64 bits, so sizes above 32 keep
  // every bit; up to 32 bits the upper half is the 32-bit word of before.
  const uint64_t mask = s >= 64 ? ~uint64_t{0} : ~uint64_t{0} << (64 - s);
  // Phase step per valid sample. `n` below advances only on valid blocks, so skipped blocks do not
  // disturb the sine.
  const double w = 6.283185307179586 * t.fToneFrequency / t.fSampleRate;
  // Dither deviation of half a quantizing step, with full scale at 1.0: 2^-24 for 24-bit samples.
  // One-bit samples use 2^-18.
  const double d = run.dither ? std::ldexp(1.0, -static_cast<int>(s >= 2 ? s : 18)) : 0.0;
  // Decibels to peak amplitude: 0 gives full scale, -6 about 0.501.
  const double level = std::pow(10.0, t.fToneAmplitude / 20.0);

  const std::function<double()> normal = run.normal ? run.normal : DitherSource();

  PrbsGenerator prbs;
  prbs.GetPrbsBit(1);
  SigmaDelta modulator;
  uint64_t entries[9] = {};
  int64_t accumulator = 0;
  int64_t n = 0;
  uint64_t flag = 0;
  int64_t written = 0;

  // Progress and cancellation are handled once per 4096 lines; false tells the loops to stop.
  auto tick = [&] {
    ++written;
    if (written % 4096 != 0) return true;
    if (done != nullptr) done->store(written, std::memory_order_relaxed);
    return cancel == nullptr || !cancel->load(std::memory_order_relaxed);
  };

  if (run.nilBlocks) {
    // One block cycle fills whole frames, so the data after it starts at the same frame alignment
    // as without it.
    for (int64_t i = 0; i < t.iBlockCycle; ++i) {
      emit("0000000000000000");
      if (!tick()) return;
    }
  }
  const int64_t total = std::max<int64_t>(run.frameBlocks, 1) * t.iNbrOfDataBlocks;
  char line[17] = {};
  for (int64_t block = 0; block < total; ++block) {
    bool valid = true;
    if (flow) {
      // Spreads the valid blocks evenly. With 147 of 160, the first block reaches 147 and is
      // skipped, the second reaches 294 and is valid, leaving 134. After 160 blocks the sum is
      // back to 0, so the pattern joins up when the file loops.
      accumulator += t.iNbrValid;
      valid = accumulator >= t.iRepeatPeriod;
      if (valid) accumulator -= t.iRepeatPeriod;
    }
    if (!valid) {
      // An invalid block is sent as all zeros, and neither the sine position nor the PRBS
      // advances.
      std::fill(entries, entries + k, 0);
      flag = 0;
    } else {
      switch (t.iDataMode) {
        case 0: {
          const double x = level * std::sin(static_cast<double>(n) * w) + normal() * d;
          uint64_t v = 0;
          if (s == 1) {
            v = modulator.Step(x) ? mask : 0;
          } else if (!run.toneSource) {
            v = s <= 32 ? static_cast<uint64_t>(static_cast<uint32_t>(run.dcWord)) << 32 : run.dcWord;
          } else if (s <= 32) {
            // A peak at or past full scale is clipped to the signed range.
            const double scaled = std::clamp(std::trunc(x * 2147483648.0), -2147483648.0, 2147483647.0);
            // Going through 32 bits drops the sign extension before the shift: a value of 0.5
            // becomes 0x40000000 in the upper half.
            v = static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(scaled))) << 32;
          } else {
            const double scaled = std::trunc(x * 9223372036854775808.0);
            // The range is tested before the cast, because converting a double outside the 64-bit
            // range is undefined. The upper literal rounds to 2^63 as a double, hence the >=.
            const int64_t clipped = scaled >= 9223372036854775807.0   ? std::numeric_limits<int64_t>::max()
                                    : scaled <= -9223372036854775808.0 ? std::numeric_limits<int64_t>::min()
                                                                       : static_cast<int64_t>(scaled);
            v = static_cast<uint64_t>(clipped);
          }
          std::fill(entries, entries + k, v & mask);
          break;
        }
        case 1: {
          // Only channel 0 carries the pattern.
          uint64_t v = 0;
          // The first bit drawn becomes the most significant bit of the sample, and each valid
          // block uses up `s` bits of the sequence.
          for (int64_t l = 0; l < s; ++l) v |= static_cast<uint64_t>(prbs.GetPrbsBit(0)) << (63 - l);
          entries[0] = v;
          break;
        }
        case 2:
          std::fill(entries, entries + k, 0);
          break;
        case 3:
          std::fill(entries, entries + k, mask);
          break;
        default:
          break;
      }
      ++n;
      flag = flow ? static_cast<uint64_t>(t.iFlowMode) : 0;
    }

    // Channels are packed from the top down without gaps, below the two flag bits if flow control
    // is on. Two 24-bit channels take bits 63-40 and 39-16, or 61-38 and 37-14 with flow control;
    // the rest stay 0.
    const int64_t first = flow ? 61 : 63;
    uint64_t word = flag << 62;
    for (int64_t c = 0; c < k; ++c) {
      for (int64_t l = 0; l < s; ++l) {
        const int64_t at = first - c * s - l;
        // Stops before a negative shift if the channels need more bits than the word has.
        if (at < 0) break;
        if (((entries[c] >> (63 - l)) & 1U) != 0) word |= uint64_t{1} << at;
      }
    }
    if (s == 1) {
      emit(word != 0 ? "1" : "0");
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      // Filled from the last digit backwards as the word is shifted out, which leaves the most
      // significant digit first.
      for (int i = 15; i >= 0; --i, word >>= 4) line[i] = kDigits[word & 0xF];
      emit(std::string_view(line, 16));
    }
    if (!tick()) return;
  }
  // Reports the lines since the last multiple of 4096; a cancelled run returns before this.
  if (done != nullptr) done->store(written);
}

DataFileResult WriteDataFile(const DataFileRun& run, const std::filesystem::path& file,
                             const std::atomic<bool>* cancel, std::atomic<int64_t>* done) {
  // A device or a pipe chosen as the file is never replaced by one.
  if (!platform::CanWriteFile(file)) return DataFileResult::kWriteFailed;
  platform::AtomicFile out(file);
  if (!out.ok()) return DataFileResult::kWriteFailed;
  std::string buffer;
  // The slack covers the last line added before the one-megabyte check, so the buffer never has to
  // grow.
  buffer.reserve((1 << 20) + 32);
  bool failed = false;
  WriteDataLines(
      run,
      [&](std::string_view text) {
        buffer.append(text);
        buffer.append("\r\n");
        if (buffer.size() >= (1 << 20)) {
          // After a failed write, later blocks are discarded while the generator runs on; the
          // failure is reported at the end.
          failed = failed || !out.Write(buffer);
          buffer.clear();
        }
      },
      cancel, done);
  // A cancelled run leaves no partial file; the old one stays.
  if (cancel != nullptr && cancel->load()) return DataFileResult::kCancelled;
  // The rest of the buffer is written here, and Commit is reached only if all earlier writes
  // succeeded.
  if (failed || !out.Write(buffer) || !out.Commit()) return DataFileResult::kWriteFailed;
  return DataFileResult::kWritten;
}

}  // namespace plomar
