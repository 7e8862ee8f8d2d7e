#pragma once
// The compiler's data-stream table: 256 stream records of 3880 bytes, kept in
// their file layout since script.sws stores them as they stand.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace nelvo {

inline constexpr size_t kStreamCount = 256;
inline constexpr size_t kStreamRecordBytes = 3880;
inline constexpr size_t kStreamChannels = 8;
inline constexpr uint32_t kNoStream = 0xFFFF;

// Offsets in a stream record.
namespace stream_field {
inline constexpr size_t kStructureSeen = 12;
inline constexpr size_t kStarted = 13;
inline constexpr size_t kRunning = 14;
inline constexpr size_t kStarted2 = 15;
inline constexpr size_t kChannels = 20;
inline constexpr size_t kChannelMask = 24;
inline constexpr size_t kInterval = 28;
inline constexpr size_t kHStart = 32;
inline constexpr size_t kHStop = 33;
inline constexpr size_t kOffset = 36;
inline constexpr size_t kLength = 40;
inline constexpr size_t kProtocol = 44;
inline constexpr size_t kBlockPackingMode = 45;
inline constexpr size_t kBlockGroupCount = 46;
inline constexpr size_t kSubOffset = 48;
inline constexpr size_t kIntervalCopy = 68;
inline constexpr size_t kChannelBase = 96;
inline constexpr size_t kChannelBytes = 472;
inline constexpr size_t kPrbsState = 3872;
}  // namespace stream_field

// Offsets in a channel record (from its start).
namespace channel_field {
inline constexpr size_t kEnabled = 0;
inline constexpr size_t kFileKind = 8;
inline constexpr size_t kFileName = 20;
inline constexpr size_t kFileNameBytes = 255;
inline constexpr size_t kWaveName = 275;
inline constexpr size_t kWaveNameBytes = 25;
inline constexpr size_t kWaveType = 300;
inline constexpr size_t kWavChannel = 301;
inline constexpr size_t kSampleSize = 336;
inline constexpr size_t kFreq = 352;
inline constexpr size_t kAmplitude = 360;
inline constexpr size_t kOffset = 368;
inline constexpr size_t kPrevPhase = 376;
inline constexpr size_t kPhase = 384;
inline constexpr size_t kFreq2 = 392;
inline constexpr size_t kAmplitude2 = 400;
inline constexpr size_t kPhase2 = 408;
inline constexpr size_t kDataFormat = 416;
}  // namespace channel_field

enum WaveType : uint8_t {
  kWaveNone = 0,
  kWaveSine = 1,
  kWaveTriangle = 2,
  kWaveSaw = 3,
  kWaveSawInv = 4,
  kWaveSquare = 5,
  kWaveDirac = 6,
  kWaveRandom = 7,
  kWaveDtmf = 8,
  kWaveDualSine = 9,
  kWaveStatic1 = 10,
  kWaveStatic0 = 11,
  kWaveTxtFile = 12,
  kWavePdmSine = 13,
  kWaveBraFile = 14,
  kWavePrbs = 15,
};

WaveType WaveTypeFromName(std::string_view lowerName);
// Waves whose samples follow a frequency: a content element for them needs
// `freq` (PRBS, static levels, files and DTMF digits do not).
bool WaveNeedsFrequency(WaveType type);
// Waves that have a name, a type and parameters but no generator: nothing
// places their samples, so a channel with one would stay silent.
bool WaveHasNoGenerator(WaveType type);

class StreamRecord {
 public:
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  void Clear() { bytes_.fill(0); }

  uint8_t U8(size_t at) const { return bytes_[at]; }
  void SetU8(size_t at, uint8_t v) { bytes_[at] = v; }
  uint32_t U32(size_t at) const {
    uint32_t v;
    std::memcpy(&v, &bytes_[at], 4);
    return v;
  }
  void SetU32(size_t at, uint32_t v) { std::memcpy(&bytes_[at], &v, 4); }
  double F64(size_t at) const {
    double v;
    std::memcpy(&v, &bytes_[at], 8);
    return v;
  }
  void SetF64(size_t at, double v) { std::memcpy(&bytes_[at], &v, 8); }
  // Zero-terminated text in a field of `size` bytes.
  void SetText(size_t at, size_t size, std::string_view text);
  std::string_view Text(size_t at, size_t size) const;

  static constexpr size_t Channel(size_t c, size_t field) {
    return stream_field::kChannelBase + c * stream_field::kChannelBytes + field;
  }

 private:
  std::array<uint8_t, kStreamRecordBytes> bytes_{};
};

class StreamTable {
 public:
  StreamTable() : records_(kStreamCount), defined_(kStreamCount, 0) {}
  void Clear();
  StreamRecord& operator[](size_t i) { return records_[i]; }
  const StreamRecord& operator[](size_t i) const { return records_[i]; }
  bool defined(size_t i) const { return defined_[i] != 0; }
  void SetDefined(size_t i) { defined_[i] = 1; }

 private:
  std::vector<StreamRecord> records_;
  std::vector<uint8_t> defined_;
};

}  // namespace nelvo
