#pragma once
// Data-stream generators: place the bits of the running streams into the
// data-port slots of each compiled frame (sine as PCM samples, PDM sine,
// pseudo-random sequence, static levels, hexadecimal sample files and
// bulk-register-access frame files), and hand the frames to the generated
// VCD file. Plugs into the traffic compiler as its extension.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "nelvo/backend/compiler/compiler_extension.h"
#include "nelvo/backend/compiler/vcd_writer.h"
#include "nelvo/backend/core/compiler_streams.h"

namespace nelvo {

// Offsets of the generator fields in a channel record that the compiler
// itself does not touch.
namespace channel_field {
inline constexpr size_t kFileHandle = 4;
inline constexpr size_t kWavChannelCount = 308;
inline constexpr size_t kWavDataSize = 312;
inline constexpr size_t kWavSampleRate = 316;
inline constexpr size_t kWavByteRate = 320;
inline constexpr size_t kWavBlockAlign = 324;
inline constexpr size_t kWavBitsPerSample = 328;
inline constexpr size_t kSample = 332;
inline constexpr size_t kBitsLeft = 340;
inline constexpr size_t kSlotsLeft = 344;
inline constexpr size_t kPdmLastOutput = 440;
inline constexpr size_t kPdmIntegrators = 448;
}  // namespace channel_field

// Where a stream stands within its transport interval (not part of any file).
struct StreamRunState {
  uint32_t prefixLeft = 0;    // protocol prefix slots still to mark (2 or 0)
  uint32_t skipLeft = 0;      // window slots still to skip
  uint32_t payloadLeft = 0;   // payload slots left for the current channel
  uint32_t intervalLeft = 0;  // slots until the next interval start
  uint32_t payloadAtStart = 0;
  uint32_t channel = 0;     // 0..7; 8 when all channels are done
  uint32_t groupsLeft = 0;  // group repetitions left
};

class StreamGenerators : public CompilerExtension {
 public:
  using LogFn = std::function<void(std::string_view)>;

  StreamGenerators();
  ~StreamGenerators() override;
  StreamGenerators(const StreamGenerators&) = delete;
  StreamGenerators& operator=(const StreamGenerators&) = delete;

  // Works on `table` with the given bus clock; log lines and errors go to the
  // sinks (either may be empty). The compiler hooks below bind these.
  void Bind(StreamTable* table, uint32_t busClock, LogFn log, LogFn error, LogFn elementError = {});
  // The clock gear of the frames being filled (0 counts as 1): the unit
  // plays each slot for that many nibbles, so the samples come that much
  // slower. 1 until set.
  void SetClockGear(uint32_t gear) { gear_ = gear == 0 ? 1 : gear; }

  // --- the generators, on the bound table ---
  void Start(unsigned stream);
  void Stop(unsigned stream);
  void Fill(uint8_t* data, uint8_t* driven, uint32_t rows, uint32_t cols);
  int PcmBit(unsigned stream, unsigned channel);
  uint32_t NextSample(unsigned stream, unsigned channel);
  int PdmBit(unsigned stream, unsigned channel);
  int PrbsBit(unsigned stream);
  int TextSampleBit(unsigned stream, unsigned channel);
  int BraBit(unsigned stream, uint32_t row, uint32_t column);
  void CloseFiles();
  // Forgets run states and open files: a new compile starts from scratch.
  void Reset();

  const StreamRunState& runState(unsigned stream) const { return run_[stream]; }
  // Samples per second of a stream's channels, as played at the bus clock
  // and clock gear set.
  uint32_t SampleRate(unsigned stream) const;
  VcdWriter& vcd() { return vcd_; }

  // --- compiler hooks ---
  void StartStream(ImportXml& compiler, unsigned stream) override;
  void StopStream(ImportXml& compiler, unsigned stream) override;
  void FillStreams(ImportXml& compiler) override;
  void CloseSampleFiles(ImportXml& compiler) override;
  void VcdCreate(ImportXml& compiler) override;
  void VcdFrame(ImportXml& compiler) override;
  void VcdBusReset(ImportXml& compiler) override;
  void VcdClose(ImportXml& compiler) override;

 private:
  void BindCompiler(ImportXml& compiler);
  void StartChannel(unsigned stream, unsigned channel);
  void OpenSampleFile(unsigned stream, unsigned channel);
  bool ReadWavHeader(unsigned stream, unsigned channel, std::FILE* f);
  void CloseFile(unsigned stream, unsigned channel);
  void SetRunState(unsigned stream, bool prefix);
  void NextChannel(unsigned stream);
  void ReloadInterval(unsigned stream);
  bool ReadTextSample(unsigned stream, unsigned channel, uint32_t& value);
  void FillOne(unsigned stream, uint8_t* data, uint8_t* driven, uint32_t rows, uint32_t cols);
  void Info(std::string_view text) const;
  void Error(std::string_view text) const;

  StreamTable* table_ = nullptr;
  uint32_t busClock_ = 1000000;
  uint32_t gear_ = 1;
  LogFn log_, error_, elementError_;
  std::array<StreamRunState, kStreamCount> run_{};
  // Open sample files, by stream and channel.
  std::vector<std::array<std::FILE*, kStreamChannels>> files_;
  // Streams that have been started since the last reset: the only ones that
  // can be running, so a frame visits these instead of all 256.
  std::vector<uint16_t> started_;
  VcdWriter vcd_;
};

}  // namespace nelvo
