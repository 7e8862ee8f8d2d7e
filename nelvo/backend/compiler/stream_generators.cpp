/*
 * Computes the bits that generated data streams place in a frame, and passes frames on to the VCD
 * writer. The start, stop and fill hooks first bind the compiler's stream table, bus clock and
 * current gear; Start then prepares a stream's channels, and Fill walks each started stream over
 * the frame slot by slot. Counters for the place within an interval live in run_, while phase,
 * current sample and bits left live in the stream record, so both carry over from one frame to the
 * next. CloseSampleFiles ends a compile by closing the files, clearing the run state and dropping
 * the table.
 */
#include "nelvo/backend/compiler/stream_generators.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <numbers>
#include <string>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/core/number_parse.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/services.h"

namespace nelvo {

namespace {

using namespace stream_field;
using namespace channel_field;

constexpr size_t kTextLineBytes = 80;  // 79 characters and the terminator

std::string FormatText(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n <= 0) return {};
  // vsnprintf returns the length before cutting, so without the limit a text over 1023 characters
  // would be read past the buffer.
  return std::string(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

size_t Ch(unsigned c, size_t field) { return StreamRecord::Channel(c, field); }

int32_t I32(const StreamRecord& r, size_t at) { return static_cast<int32_t>(r.U32(at)); }

// Largest value and sign bit of a sample of width w.
void Range(uint32_t w, uint32_t& largest, uint32_t& sign) {
  // Widths not listed, 8 among them, take the 8-bit limits.
  switch (w) {
    case 4:
      largest = 7;
      sign = 8;
      break;
    case 12:
      largest = 2047;
      sign = 2048;
      break;
    case 16:
      largest = 0x7FFF;
      sign = 0x8000;
      break;
    case 20:
      largest = 0x7FFFF;
      sign = 0x80000;
      break;
    case 24:
      largest = 0x7FFFFF;
      sign = 0x800000;
      break;
    case 28:
      largest = 0x7FFFFFF;
      sign = 0x8000000;
      break;
    case 32:
      largest = 0x7FFFFFFF;
      sign = 0x80000000u;
      break;
    default:
      largest = 127;
      sign = 128;
      break;
  }
}

// Shifting a 32-bit value by 32 is undefined, hence the separate case. A width of 12 gives 0xFFF.
uint32_t WidthMask(uint32_t w) { return w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1; }

// Bit `index` (0 = least significant) of a 32-bit value; higher bits are 0.
int BitAt(uint32_t value, uint32_t index) { return index < 32 ? static_cast<int>((value >> index) & 1) : 0; }

// Advances a phase in degrees by one sample; kept within (0, 360].
double Advance(double phase, double freq, uint32_t rate) {
  // 1000 Hz at 48000 samples a second adds 7.5 degrees, so 355 becomes 362.5 and wraps to 2.5. A
  // rate of 0 gives no finite step and leaves the phase where it is.
  double step = freq * 360.0 / static_cast<double>(rate);
  if (!std::isfinite(step)) step = 0;
  phase += step;
  if (!std::isfinite(phase)) return 0;
  if (phase > 360.0) {
    phase = std::fmod(phase, 360.0);
    if (phase == 0) phase = 360.0;
  }
  return phase;
}

double Clamp2(double x) { return std::clamp(x, -2.0, 2.0); }

// In packing mode the run also covers the sub offset: 8 plus a length of 16 gives 24 slots, of
// which FillOne uses the first 16 for bits. The sum is formed in 64 bits so that it cannot wrap
// before the limit applies.
uint32_t PayloadSlots(const StreamRecord& r) {
  const uint64_t n =
      r.U8(kBlockPackingMode) == 1 ? static_cast<uint64_t>(r.U32(kSubOffset)) + r.U32(kLength) : r.U32(kLength);
  return static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu));
}

// WAV fields are stored low byte first; putting them together by bytes works on hosts of either
// byte order.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

StreamGenerators::StreamGenerators() : files_(kStreamCount) {
  for (auto& f : files_) f.fill(nullptr);
}

StreamGenerators::~StreamGenerators() { CloseFiles(); }

void StreamGenerators::Bind(StreamTable* table, uint32_t busClock, LogFn log, LogFn error, LogFn elementError) {
  table_ = table;
  busClock_ = busClock;
  log_ = std::move(log);
  error_ = std::move(error);
  elementError_ = std::move(elementError);
}

void StreamGenerators::Info(std::string_view text) const {
  if (log_) log_(text);
}

void StreamGenerators::Error(std::string_view text) const {
  if (error_) error_(text);
}

// Files are closed while the table is still bound, since CloseFile also clears the handle in the
// record.
void StreamGenerators::Reset() {
  CloseFiles();
  run_.fill(StreamRunState{});
  started_.clear();
}

uint32_t StreamGenerators::SampleRate(unsigned stream) const {
  if (table_ == nullptr || stream >= kStreamCount) return 1;
  const StreamRecord& r = (*table_)[stream];
  // A sample every `interval` slots, each slot `gear_` half periods of the
  // bus clock.
  const uint64_t nibbles = uint64_t{r.U32(kInterval)} * gear_;
  // The factor 2 comes from counting half periods: a 9,600,000 Hz clock, interval 400 and gear 1
  // give 19,200,000 / 400 = 48000. Outside packing mode each group carries a sample, so two groups
  // double it. The result is at least 1, as Advance divides by it.
  uint64_t rate = nibbles == 0 ? 0 : 2ull * busClock_ / nibbles;
  if (r.U8(kBlockPackingMode) == 0) rate *= r.U8(kBlockGroupCount);
  if (rate == 0) rate = 1;
  return static_cast<uint32_t>(std::min<uint64_t>(rate, 0xFFFFFFFFu));
}

// ------------------------------------------------------------ start and stop

void StreamGenerators::Start(unsigned stream) {
  if (table_ == nullptr || stream >= kStreamCount) return;
  // Kept in table order, the order in which a frame visits the streams.
  const auto at = std::lower_bound(started_.begin(), started_.end(), stream);
  // A stream started twice stays listed once; a second entry would advance it twice per frame.
  if (at == started_.end() || *at != stream) started_.insert(at, static_cast<uint16_t>(stream));
  for (unsigned c = 0; c < kStreamChannels; ++c) StartChannel(stream, c);
}

// Prepares the state by waveform name. Clearing the bit and slot counters makes the next bit draw
// a new sample instead of finishing an old one. The PDM waveform also restarts its phases and
// integrators, while "sine" goes on from the phase in its record.
void StreamGenerators::StartChannel(unsigned stream, unsigned c) {
  StreamRecord& r = (*table_)[stream];
  const std::string_view wave = r.Text(Ch(c, kWaveName), kWaveNameBytes);
  if (wave == "prbs") {
    if (c == 0) SetRunState(stream, false);
    return;
  }
  if (wave == "static0" || wave == "static1" || wave == "sine" || wave == "pdm_sine") {
    r.SetU32(Ch(c, kSample), 0);
    r.SetU32(Ch(c, kBitsLeft), 0);
    r.SetU32(Ch(c, kSlotsLeft), 0);
    if (wave == "pdm_sine") {
      r.SetF64(Ch(c, kPhase), 0);
      r.SetF64(Ch(c, kPhase2), 0);
      for (size_t i = 0; i < 3; ++i) r.SetF64(Ch(c, kPdmIntegrators) + 8 * i, 0);
      r.SetF64(Ch(c, kPdmLastOutput), -1);
    }
    // The run state is shared by the stream's channels, so the last channel to set it decides
    // whether the first interval has prefix slots.
    SetRunState(stream, wave == "sine" || wave == "pdm_sine");
    return;
  }
  if (wave == "bra_file") {
    if (c == 0) OpenSampleFile(stream, c);
    return;
  }
  if (wave == "txt_file") {
    run_[stream].prefixLeft = r.U8(kProtocol) != 0 ? 2 : 0;
    OpenSampleFile(stream, c);
    if (r.U8(Ch(c, kFileKind)) == 'A' && files_[stream][c] != nullptr) SetRunState(stream, true);
  }
}

// A file that cannot be opened does not stop the compile: files_ stays null and the bit functions
// deliver zeros.
void StreamGenerators::OpenSampleFile(unsigned stream, unsigned c) {
  StreamRecord& r = (*table_)[stream];
  // A restarted stream may still hold its earlier file, which would leak when the pointer is
  // overwritten.
  CloseFile(stream, c);
  const std::string name(r.Text(Ch(c, kFileName), kFileNameBytes));
  const char kind = static_cast<char>(r.U8(Ch(c, kFileKind)));
  const bool wav = r.U8(Ch(c, kWaveType)) == kWaveTxtFile && kind == 'W';
  std::FILE* f = name.empty() ? nullptr : platform::OpenRegular(platform::NativePath(name), "rb");
  // Counted from 1, because 0 in the record means no file. With eight channels, stream 2, channel
  // 3 gives 2 * 8 + 3 + 1 = 20.
  const int handle = static_cast<int>(stream * kStreamChannels + c + 1);
  if (f != nullptr && wav) {
    Info(FormatText("Wav File %s Opened (%d)\n", name.c_str(), handle));
    if (!ReadWavHeader(stream, c, f)) {
      std::fclose(f);
      f = nullptr;
    }
  }
  if (f == nullptr) {
    Error(FormatText(wav ? "Error Opening Wav file <%s>!!!!!\nData will be filled with zero\n"
                         : "Error Opening file <%s>!!!!!\nData will be filled with zero\n",
                     name.c_str()));
    return;
  }
  files_[stream][c] = f;
  r.SetU32(Ch(c, kFileHandle), static_cast<uint32_t>(handle));
  if (r.U8(Ch(c, kWaveType)) == kWaveTxtFile && !wav) {
    const std::string line = FormatText("Datastream File %s Opened (%d)\n", name.c_str(), handle);
    if (kind == 'A') {
      platform::DebugLog(line);
    } else {
      Info(line);
    }
  }
}

// Accepts a file only when the format chunk follows the RIFF head directly, and leaves the
// position just behind the head of the chunk after it. The record is written only after the reads
// succeeded, so a refused file leaves its fields alone.
bool StreamGenerators::ReadWavHeader(unsigned stream, unsigned c, std::FILE* f) {
  StreamRecord& r = (*table_)[stream];
  // 12 bytes of RIFF head, 8 of chunk head and the 16 format bytes that each PCM file has.
  uint8_t h[36];
  if (std::fread(h, 1, sizeof h, f) != sizeof h) return false;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVEfmt ", 8) != 0) return false;
  const uint32_t fmtBytes = Le32(h + 16);
  if (Le16(h + 20) != 1 || fmtBytes < 16) return false;  // PCM only
  // A longer format chunk (extension fields) is stepped over.
  if (fmtBytes > 16 && std::fseek(f, static_cast<long>(std::min<uint32_t>(fmtBytes - 16, 1u << 16)), SEEK_CUR) != 0) {
    return false;
  }
  uint8_t d[8];
  if (std::fread(d, 1, sizeof d, f) != sizeof d) return false;
  const uint16_t channels = Le16(h + 22);
  const uint32_t rate = Le32(h + 24);
  const uint32_t byteRate = Le32(h + 28);
  const uint16_t align = Le16(h + 32);
  const uint16_t bits = Le16(h + 34);
  const uint32_t size = Le32(d + 4);
  r.SetU8(Ch(c, kWavChannelCount), static_cast<uint8_t>(channels));
  r.SetU8(Ch(c, kWavChannelCount) + 1, static_cast<uint8_t>(channels >> 8));
  r.SetU32(Ch(c, kWavDataSize), size);
  r.SetU32(Ch(c, kWavSampleRate), rate);
  r.SetU32(Ch(c, kWavByteRate), byteRate);
  r.SetU8(Ch(c, kWavBlockAlign), static_cast<uint8_t>(align));
  r.SetU8(Ch(c, kWavBlockAlign) + 1, static_cast<uint8_t>(align >> 8));
  r.SetU8(Ch(c, kWavBitsPerSample), static_cast<uint8_t>(bits));
  r.SetU8(Ch(c, kWavBitsPerSample) + 1, static_cast<uint8_t>(bits >> 8));
  char chunk[5] = {};
  // The chunk name comes from the file, so unprintable bytes are replaced before logging.
  for (int i = 0; i < 4; ++i) chunk[i] = (d[i] >= 0x20 && d[i] < 0x7F) ? static_cast<char>(d[i]) : '?';
  Info(FormatText("PCM chan %d NrCh = %d SampRate = %d ByteRate = %d BitsPerSample = %d data [%s] len 0x%0x\n",
                  r.U8(Ch(c, kWavChannel)), channels, static_cast<int>(rate), static_cast<int>(byteRate), bits, chunk,
                  size));
  return true;
}

void StreamGenerators::CloseFile(unsigned stream, unsigned c) {
  std::FILE*& f = files_[stream][c];
  if (f != nullptr) std::fclose(f);
  f = nullptr;
  // The table is gone after CloseSampleFiles, so the handle is cleared only while one is bound.
  if (table_ != nullptr) (*table_)[stream].SetU32(Ch(c, kFileHandle), 0);
}

void StreamGenerators::CloseFiles() {
  for (unsigned s = 0; s < kStreamCount; ++s) {
    for (unsigned c = 0; c < kStreamChannels; ++c) {
      if (files_[s][c] != nullptr) CloseFile(s, c);
    }
  }
}

// Loads the counters of the first interval. The caller decides about the prefix here, whereas
// ReloadInterval derives it from the protocol alone for the later ones.
void StreamGenerators::SetRunState(unsigned stream, bool prefix) {
  const StreamRecord& r = (*table_)[stream];
  StreamRunState& rs = run_[stream];
  rs.intervalLeft = r.U32(kInterval);
  rs.skipLeft = r.U32(stream_field::kOffset);
  rs.payloadLeft = PayloadSlots(r);
  if (r.U8(kBlockPackingMode) == 1) {
    rs.payloadAtStart = rs.payloadLeft;
  } else {
    rs.groupsLeft = r.U8(kBlockGroupCount);
  }
  rs.prefixLeft = prefix && r.U8(kProtocol) != 0 ? 2 : 0;
}

// Closes text sample files only and leaves the stream in started_; Fill goes by the flags in the
// record.
void StreamGenerators::Stop(unsigned stream) {
  if (table_ == nullptr || stream >= kStreamCount) return;
  const StreamRecord& r = (*table_)[stream];
  for (unsigned c = 0; c < kStreamChannels; ++c) {
    if (r.Text(Ch(c, kWaveName), kWaveNameBytes) == "txt_file") CloseFile(stream, c);
  }
}

// ------------------------------------------------------------ filling frames

void StreamGenerators::Fill(uint8_t* data, uint8_t* driven, uint32_t rows, uint32_t cols) {
  // FillOne divides by the column count, so an empty frame is refused here.
  if (table_ == nullptr || cols == 0) return;
  for (uint16_t s : started_) {
    const StreamRecord& r = (*table_)[s];
    if (r.U8(kStructureSeen) && r.U8(kStarted) && r.U8(kRunning) && r.U32(kInterval) != 0) {
      FillOne(s, data, driven, rows, cols);
    }
  }
}

void StreamGenerators::FillOne(unsigned stream, uint8_t* data, uint8_t* driven, uint32_t rows, uint32_t cols) {
  const StreamRecord& r = (*table_)[stream];
  StreamRunState& rs = run_[stream];
  const uint8_t protocol = r.U8(kProtocol);
  const bool packing = r.U8(kBlockPackingMode) == 1;
  const uint32_t hstart = r.U8(kHStart);
  const uint32_t hstop = r.U8(kHStop);
  const uint32_t length = r.U32(kLength);
  const uint64_t period = static_cast<uint64_t>(r.U32(kSubOffset)) + length;
  if (protocol > 3) {
    const std::string text = "ERROR This Protocol is not implemented in this Traffic generator!\n";
    // Would repeat for every slot: once per element is enough.
    if (elementError_) {
      elementError_(text);
    } else {
      Error(text);
    }
  }
  const size_t slots = static_cast<size_t>(rows) * cols;
  // Outside the BRA branch the interval counts each slot, but offset, prefix and payload are used
  // up only in columns hstart to hstop, both included. With offset 1, a protocol and length 16, a
  // channel's first run takes 1 + 2 + 16 = 19 such slots.
  for (size_t s = 0; s < slots; ++s) {
    const uint32_t column = static_cast<uint32_t>(s % cols);
    const unsigned ch = rs.channel;
    const uint8_t type = ch < kStreamChannels ? r.U8(Ch(ch, kWaveType)) : 0;
    if (type == kWaveBraFile) {
      // Called for each slot, as BraBit fetches its word in column 0. Only ones are written, so a
      // 0 leaves what the slot already holds, and the interval counters stay untouched.
      if (BraBit(stream, static_cast<uint32_t>(s / cols), column)) {
        data[s] = 1;
        driven[s] = 1;
      }
      continue;
    }
    if (rs.payloadLeft != 0 && column >= hstart && column <= hstop) {
      if (rs.skipLeft != 0) {
        --rs.skipLeft;
      } else if (rs.prefixLeft != 0) {
        // Protocols 1 and 3 mark both prefix slots, protocol 2 only the first. An unmarked slot is
        // used up all the same.
        const bool mark = rs.prefixLeft == 2 ? (protocol >= 1 && protocol <= 3) : (protocol == 1 || protocol == 3);
        if (mark) {
          data[s] = 1;
          driven[s] = 1;
        }
        --rs.prefixLeft;
      } else {
        // With sub offset 8 and length 16 the period is 24: slots 0 to 15 of the run carry bits,
        // 16 to 23 are left alone.
        const bool carries = !packing || (period != 0 && (rs.payloadAtStart - rs.payloadLeft) % period < length);
        if (carries && ch < kStreamChannels && r.U8(Ch(ch, kEnabled))) {
          // For protocol 2 the bit is still computed, so the generator moves on, but it is not
          // placed.
          const bool place = protocol != 2;
          int bit = -1;
          switch (type) {
            case kWaveStatic1:
              if (place) {
                data[s] = 1;
                driven[s] = 1;
              }
              break;
            case kWaveStatic0:
              // Overwrites with 0 what an earlier stream put in the slot; in packing mode the slot
              // is left as it is.
              if (place && !packing) {
                data[s] = 0;
                driven[s] = 0;
              }
              break;
            case kWaveSine:
              bit = PcmBit(stream, ch);
              break;
            case kWaveTxtFile:
              bit = TextSampleBit(stream, ch);
              break;
            case kWavePdmSine:
              bit = PdmBit(stream, ch);
              break;
            case kWavePrbs:
              bit = PrbsBit(stream);
              break;
            default:
              break;
          }
          // The driven mark follows the bit, so a 0 also clears it.
          if (bit >= 0 && place) {
            data[s] = static_cast<uint8_t>(bit);
            driven[s] = static_cast<uint8_t>(bit);
          }
        }
        // Counts slots without a bit too, so a disabled channel still takes up its room.
        if (--rs.payloadLeft == 0) NextChannel(stream);
      }
    }
    // A run state never set up (0) starts a fresh interval at once.
    if (rs.intervalLeft == 0 || --rs.intervalLeft == 0) ReloadInterval(stream);
  }
}

// Called when a channel's payload is used up; chooses the next enabled channel, a further group or
// the end of the interval's payload.
void StreamGenerators::NextChannel(unsigned stream) {
  const StreamRecord& r = (*table_)[stream];
  StreamRunState& rs = run_[stream];
  if (rs.channel >= 7) return;
  const uint32_t mask = r.U32(kChannelMask) & 0xFF;
  // Drops the current channel and those below. For mask 0x2D and channel 2, (2 << 2) - 1 = 7
  // leaves 0x28, whose lowest bit is channel 3.
  const uint32_t above = mask & ~((2u << rs.channel) - 1);
  const bool packing = r.U8(kBlockPackingMode) == 1;
  if (above != 0) {
    rs.channel = static_cast<uint32_t>(std::countr_zero(above));
    rs.payloadLeft = PayloadSlots(r);
    if (packing) rs.payloadAtStart = rs.payloadLeft;
    return;
  }
  if (packing) {
    // 8 is past the last channel. payloadLeft is already 0, so nothing more is sent until
    // ReloadInterval.
    rs.channel = 8;
    return;
  }
  // A group count of 0 or 1 sends the channels once.
  if (rs.groupsLeft <= 1) {
    rs.groupsLeft = 0;
    rs.channel = 8;
    return;
  }
  // A count of 3 goes to 2 and then 1 and ends on the third pass, so the channels are sent three
  // times.
  --rs.groupsLeft;
  if (mask != 0) rs.channel = static_cast<uint32_t>(std::countr_zero(mask));
  rs.payloadLeft = r.U32(kLength);
}

void StreamGenerators::ReloadInterval(unsigned stream) {
  const StreamRecord& r = (*table_)[stream];
  StreamRunState& rs = run_[stream];
  rs.intervalLeft = r.U32(kInterval);
  const uint32_t mask = r.U32(kChannelMask) & 0xFF;
  // Each interval begins again at the lowest channel of the mask; an empty mask keeps the channel.
  if (mask != 0) rs.channel = static_cast<uint32_t>(std::countr_zero(mask));
  rs.payloadLeft = PayloadSlots(r);
  if (r.U8(kBlockPackingMode) == 1) {
    rs.payloadAtStart = rs.payloadLeft;
  } else {
    rs.groupsLeft = r.U8(kBlockGroupCount);
  }
  rs.skipLeft = r.U32(stream_field::kOffset);
  rs.prefixLeft = r.U8(kProtocol) != 0 ? 2 : 0;
}

// ------------------------------------------------------------ generators

int StreamGenerators::PcmBit(unsigned stream, unsigned c) {
  if (table_ == nullptr || stream >= kStreamCount || c >= kStreamChannels) return 0;
  StreamRecord& r = (*table_)[stream];
  uint32_t left = r.U32(Ch(c, kBitsLeft));
  // A new sample is drawn when the last one is used up. Bits go out most significant first: length
  // 16 starts at bit 15.
  if (left == 0) {
    r.SetU32(Ch(c, kSample), NextSample(stream, c));
    left = r.U32(kLength);
    if (left == 0) return 0;
  }
  const int bit = BitAt(r.U32(Ch(c, kSample)), left - 1);
  r.SetU32(Ch(c, kBitsLeft), left - 1);
  return bit;
}

// Computes a sample from the current phase, then advances the phase for the next call. The result
// is already encoded in the stream's data format and fits its width.
uint32_t StreamGenerators::NextSample(unsigned stream, unsigned c) {
  if (table_ == nullptr || stream >= kStreamCount || c >= kStreamChannels) return 0;
  StreamRecord& r = (*table_)[stream];
  const uint32_t w = r.U32(kLength);
  const uint32_t rate = SampleRate(stream);
  uint32_t largest, sign;
  Range(w, largest, sign);
  const double m = largest;

  const double amplitude = r.F64(Ch(c, kAmplitude));
  const double phase = r.F64(Ch(c, kPhase));
  const double noise = 1.0 - 2.0 * platform::Rand15() / 32767.0;
  // Scales the noise to about one sample step: at width 16, 32767 * 2^-15 is close to 1. Capping
  // the width keeps the conversion to int in range.
  const int exponent = w == 0 ? -1 : static_cast<int>(std::min<uint32_t>(w, 1100)) - 1;
  double v = m * (amplitude * std::sin(phase * std::numbers::pi / 180.0) + std::ldexp(noise, -exponent));
  // The offset is added after scaling, so it counts in sample steps and not as a share of full
  // scale.
  v += I32(r, Ch(c, channel_field::kOffset));
  if (!std::isfinite(v)) v = 0;

  r.SetF64(Ch(c, kPrevPhase), phase);
  r.SetF64(Ch(c, kPhase), Advance(phase, r.F64(Ch(c, kFreq)), rate));
  r.SetF64(Ch(c, kPhase2), Advance(r.F64(Ch(c, kPhase2)), r.F64(Ch(c, kFreq2)), rate));

  const uint32_t mask = WidthMask(w);
  // Two's complement, cut towards zero: at width 16, -5 becomes 0xFFFB. Values are held to plus or
  // minus the largest, so 0x8000 does not occur.
  if (r.U8(Ch(c, kDataFormat)) == 2) {
    if (v >= 0) return v >= m ? largest : static_cast<uint32_t>(v);
    const double a = std::trunc(-v);
    const uint64_t magnitude = a <= m ? static_cast<uint64_t>(a) : largest;
    return static_cast<uint32_t>((0 - magnitude) & mask);
  }
  // One to one and offset sign-and-magnitude share one rule.
  if (r.U8(Ch(c, kWaveType)) == kWaveSine) v += platform::Rand15() % 2;
  if (v >= 0) {
    if (std::trunc(v) > m) return largest;
    // Rounding just below the next integer above full scale must not spill
    // into the sign bit.
    return std::min(largest, static_cast<uint32_t>(std::trunc(v + 0.5)));
  }
  const double a = -v;
  if (std::trunc(a) > m) return (sign | (largest - 1)) & mask;
  // Below 1 the rounded magnitude can be 0, and taking one off would wrap to all ones.
  if (std::trunc(a) == 0) return sign & mask;
  // The magnitude is stored less one: at width 16, -5 gives 0x8000 | 4 = 0x8004.
  return (sign | (static_cast<uint32_t>(std::trunc(a + 0.5)) - 1)) & mask;
}

// A third-order sigma-delta modulator: three integrators in a row, each fed back with the last
// output of +1 or -1, and the sign of the third gives the bit. From a fresh start with input 0
// they become 0.25, 0.5 and 0.25, so the first bit is 1.
int StreamGenerators::PdmBit(unsigned stream, unsigned c) {
  if (table_ == nullptr || stream >= kStreamCount || c >= kStreamChannels) return 0;
  StreamRecord& r = (*table_)[stream];
  const double phase = r.F64(Ch(c, kPhase));
  const double u = r.F64(Ch(c, kAmplitude)) * std::sin(phase * std::numbers::pi / 180.0);
  const double y = r.F64(Ch(c, kPdmLastOutput));
  const size_t at = Ch(c, kPdmIntegrators);
  // The old values are read first because each stage takes the previous value of the stage before
  // it; updating in place would remove that delay.
  const double x1 = r.F64(at), x2 = r.F64(at + 8), x3 = r.F64(at + 16);
  const double n1 = Clamp2(x1 + (u - y) / 4);
  const double n2 = Clamp2(x2 + (x1 - y) / 2);
  const double n3 = Clamp2(x3 + (x2 - y) / 4);
  // NaN (from a broken amplitude) would stick in the integrators.
  r.SetF64(at, std::isfinite(n1) ? n1 : 0);
  r.SetF64(at + 8, std::isfinite(n2) ? n2 : 0);
  r.SetF64(at + 16, std::isfinite(n3) ? n3 : 0);
  const int bit = n3 > 0 ? 1 : 0;
  r.SetF64(Ch(c, kPdmLastOutput), bit ? 1.0 : -1.0);
  r.SetF64(Ch(c, kPrevPhase), phase);
  r.SetF64(Ch(c, kPhase), Advance(phase, r.F64(Ch(c, kFreq)), SampleRate(stream)));
  return bit;
}

// An 8-bit feedback shift register with one state per stream, shared by its channels. State 0x80
// shifts to 0, becomes 1 and after the XOR 0x4D, giving bit 1. State 0 stays 0 and yields only
// zeros.
int StreamGenerators::PrbsBit(unsigned stream) {
  if (table_ == nullptr || stream >= kStreamCount) return 0;
  StreamRecord& r = (*table_)[stream];
  const uint8_t old = r.U8(kPrbsState);
  uint8_t next = static_cast<uint8_t>(old << 1);
  if (old & 0x80) next = static_cast<uint8_t>((next | 1) ^ 0x4C);
  r.SetU8(kPrbsState, next);
  return next & 1;
}

bool StreamGenerators::ReadTextSample(unsigned stream, unsigned c, uint32_t& value) {
  std::FILE* f = files_[stream][c];
  const uint32_t bits = std::min<uint32_t>((*table_)[stream].U32(Ch(c, kSampleSize)), 32);
  char line[kTextLineBytes];
  // One pass to the end and one from the start: a file of comments alone
  // gives zeros instead of a hang.
  for (int pass = 0; pass < 2; ++pass) {
    // A line longer than 79 characters arrives in pieces, each taken as a line of its own.
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (line[0] == '/') continue;
      // The width is rounded up to whole hex digits: 10 bits are read as 12.
      value = ParseHexField(line, static_cast<int>((bits + 3) / 4 * 4));
      return true;
    }
    std::clearerr(f);
    // Going back to the start makes the samples repeat for as long as the stream runs.
    if (std::fseek(f, 0, SEEK_SET) != 0) break;
  }
  value = 0;
  return false;
}

// Two counters run side by side: sample bits left and slots left of the stream's length. A 12-bit
// sample in 16 slots sends 12 bits and then four zeros; a 20-bit one loses its lowest four.
int StreamGenerators::TextSampleBit(unsigned stream, unsigned c) {
  if (table_ == nullptr || stream >= kStreamCount || c >= kStreamChannels) return 0;
  StreamRecord& r = (*table_)[stream];
  uint32_t slots = r.U32(Ch(c, kSlotsLeft));
  if (slots == 0) {
    uint32_t value = 0;
    if (files_[stream][c] != nullptr) ReadTextSample(stream, c, value);
    r.SetU32(Ch(c, kSample), value);
    r.SetU32(Ch(c, kBitsLeft), r.U32(Ch(c, kSampleSize)));
    slots = r.U32(kLength);
    if (slots == 0) return 0;
  }
  int bit = 0;
  const uint32_t bits = r.U32(Ch(c, kBitsLeft));
  if (bits != 0) {
    bit = BitAt(r.U32(Ch(c, kSample)), bits - 1);
    r.SetU32(Ch(c, kBitsLeft), bits - 1);
  }
  r.SetU32(Ch(c, kSlotsLeft), slots - 1);
  return bit;
}

// Relies on being called in column order, as the word read in column 0 serves the rest of the row.
// It holds two file bytes, high byte first, sent from bit 15 down: 0x80 0x01 sets columns 0 and
// 15. At the end of the file the file is closed and later rows get zeros.
int StreamGenerators::BraBit(unsigned stream, uint32_t row, uint32_t column) {
  (void)row;
  if (table_ == nullptr || stream >= kStreamCount) return 0;
  StreamRecord& r = (*table_)[stream];
  if (column == 0) {
    uint32_t word = 0;
    if (std::FILE* f = files_[stream][0]) {
      uint8_t b[2];
      if (std::fread(b, 1, 2, f) == 2) {
        word = static_cast<uint32_t>(b[0] << 8 | b[1]);
      } else {
        CloseFile(stream, 0);
      }
    }
    r.SetU32(Ch(0, kSample), word);
  }
  return column < 16 ? BitAt(r.U32(Ch(0, kSample)), 15 - column) : 0;
}

// ------------------------------------------------------------ compiler hooks

void StreamGenerators::BindCompiler(ImportXml& compiler) {
  // The callbacks keep this bare pointer, so they may be used only while the compiler exists;
  // binding anew at each hook keeps it current.
  ImportXml* x = &compiler;
  Bind(
      &compiler.streams(), compiler.busClock(), [x](std::string_view t) { x->Log(t); },
      [x](std::string_view t) { x->LogError(t); }, [x](std::string_view t) { x->LogElementError(t); });
  // The gear in force for the frame being filled: a clock element among the
  // frames changes the rate, and the phase carries on at it.
  SetClockGear(compiler.clockGear());
}

void StreamGenerators::StartStream(ImportXml& compiler, unsigned stream) {
  BindCompiler(compiler);
  Start(stream);
}

void StreamGenerators::StopStream(ImportXml& compiler, unsigned stream) {
  BindCompiler(compiler);
  Stop(stream);
}

void StreamGenerators::FillStreams(ImportXml& compiler) {
  if (started_.empty()) return;
  BindCompiler(compiler);
  Fill(compiler.slotData(), compiler.slotDriven(), compiler.rows(), compiler.cols());
}

void StreamGenerators::CloseSampleFiles(ImportXml& compiler) {
  (void)compiler;
  // Must come before the table is dropped, so that the file handles in the records are cleared as
  // well.
  Reset();
  table_ = nullptr;
}

void StreamGenerators::VcdCreate(ImportXml& compiler) {
  const VcdNames& names = compiler.vcd();
  const auto path = VcdFilePath(names.folder, names.fileName);
  CreateVcdFolder(path);
  // Without the file the compile goes on; frames and resets find none, and
  // the error log says so.
  if (!vcd_.Open(path, VcdSignals::From(names), compiler.slotDurationPs(), names.timeDcPs)) {
    compiler.LogError("Cannot create the VCD file " + path.string() + "\n");
  }
}

void StreamGenerators::VcdFrame(ImportXml& compiler) {
  // Set before each frame, since a clock element can change the slot length between frames.
  vcd_.SetSlotDuration(compiler.slotDurationPs());
  vcd_.Frame(compiler.slotData(), compiler.slotDriven(), compiler.slotTxOr(), compiler.slotClockLevel(),
             compiler.slotClockEnable(), compiler.rows(), compiler.cols(), compiler.wrongParity());
}

void StreamGenerators::VcdBusReset(ImportXml& compiler) {
  vcd_.SetSlotDuration(compiler.slotDurationPs());
  vcd_.BusReset();
}

void StreamGenerators::VcdClose(ImportXml& compiler) {
  (void)compiler;
  vcd_.Close();
}

}  // namespace nelvo
