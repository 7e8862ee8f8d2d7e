#include "plomar/trace/sample_extraction.h"

#include <array>
#include <vector>

#include "plomar/ui/core/task.h"

namespace plomar {
namespace {

constexpr int64_t kYieldFrames = 4096;
constexpr uint8_t kWriteCode = 3;
constexpr uint32_t kScpCtrl = 0x44;
constexpr uint32_t kClockStopNow = 0x02;
constexpr uint32_t kMaster = 14;

// One used slot of a frame: its bit and its owner code.
struct SlotBit {
  uint8_t bit;
  uint8_t owner;
};

// Walks the frames of a stream and hands each frame's used slots, in slot
// order, to `take(bits, count, ssp_restart)`. False when the walk could not
// read a frame, a row word or a map cell, or a frame gave too many bits.
template <typename Take>
bool WalkStream(const FrameList& frames, uint8_t address, const Stream& s, ExtractionProgress& progress,
                Take take) {
  const int64_t start = s.iStartFrame;
  const int64_t end = s.iEndFrame;
  const int64_t rows = s.iFrameRows;
  const int64_t cols = s.iFrameCols;
  const int64_t period = s.iNbrOfFrames;
  const int64_t lane = static_cast<uint8_t>(s.iDataLane);
  const int64_t slots = rows * cols;
  const uint32_t* map = s.iFrameBits.data();
  const auto map_size = static_cast<int64_t>(s.iFrameBits.size());

  progress.iFrameMaximum.store(static_cast<int64_t>(static_cast<double>(end - start) / 512.0));
  progress.iStreamLane.store(lane);

  std::vector<SlotBit> buffer(static_cast<size_t>(kMaxStreamBitsPerFrame));
  auto walked = [&](int64_t j) {
    progress.iFrameUpdate.store((j - start) >> 9, std::memory_order_relaxed);
    if (progress.Worker != nullptr && (j - start) % kYieldFrames == kYieldFrames - 1) progress.Worker->Yield();
  };
  int64_t last_ssp = start;
  // Stopping frames since the last SSP: the pattern runs on past them.
  int64_t stops = 0;
  const uint16_t ssp_bit = address < 16 ? static_cast<uint16_t>(1U << address) : 0;
  for (int64_t j = start; j < end; ++j) {
    if (j >= static_cast<int64_t>(frames.size())) return false;
    const FrameContent& frame = frames[static_cast<size_t>(j)];
    if ((frame.SSP & ssp_bit) != 0) {
      last_ssp = j;
      stops = 0;
    }
    if (IsStoppingFrame(frames, j)) {
      ++stops;
      walked(j);
      continue;
    }
    const int64_t phase = period == 0 ? 0 : (j - last_ssp - stops) % period;
    int64_t pos = phase * slots;
    if (pos + slots > map_size) return false;
    if (lane * rows + rows > static_cast<int64_t>(frame.Bits.size())) return false;

    int64_t count = 0;
    for (int64_t r = 0; r < rows; ++r) {
      const uint32_t word = frame.Bits.Get(static_cast<size_t>(lane * rows + r));
      for (int64_t c = 0; c < cols; ++c, ++pos) {
        const uint32_t cell = map[pos];
        if ((cell & 0xFFFFU) == 0) continue;
        if (count == kMaxStreamBitsPerFrame) return false;
        buffer[static_cast<size_t>(count++)] = {static_cast<uint8_t>(c < 16 ? (word >> c) & 1U : 0U),
                                                static_cast<uint8_t>(cell & 0x0FU)};
      }
    }
    take(buffer.data(), count, j == last_ssp && j > start);
    walked(j);
  }
  return true;
}

}  // namespace

bool IsStoppingFrame(const FrameList& frames, int64_t j) {
  if (j < 1 || j >= static_cast<int64_t>(frames.size())) return false;
  const FrameContent& frame = frames[static_cast<size_t>(j)];
  if (frame.iCmd != 0) return false;
  CmdEvent write;
  write.Decode(frames[static_cast<size_t>(j - 1)].iCmd);
  // The master (device 14) has no SCP_Ctrl of a device to stop.
  if (write.Code != kWriteCode || write.NAK != 0 || write.ParameterData[0] == kMaster ||
      write.ParameterData[1] != kScpCtrl || (write.ParameterData[2] & kClockStopNow) == 0) {
    return false;
  }
  for (size_t i = 0; i < frame.Bits.size(); ++i) {
    if (frame.Bits.Get(i) != 0) return false;
  }
  return true;
}

void ExtractPCM(const FrameList& frames, uint8_t address, Stream& s, ExtractionProgress& progress) {
  // A retry starts from nothing rather than behind a failed walk's words.
  s.iSamplesPCM.clear();
  s.iFlowPCM.clear();
  s.flgPCM = 0;

  const int64_t length = static_cast<uint8_t>(s.iSampleLength);
  const int64_t channels = static_cast<uint8_t>(s.iNbrOfChannels);
  const bool flow = static_cast<uint8_t>(s.iPortFlowMode) != 0;

  uint32_t word = 0;
  int64_t bits = 0;
  int64_t channel = 0;
  // A row is M words; with flow control its flow value is stored as it opens.
  bool row_open = false;
  uint8_t flow_value = 0;
  int flow_bits = 0;
  uint8_t held_flow = 0;

  auto close_row_early = [&] {
    if (!row_open) return;
    if (bits > 0) {
      s.iSamplesPCM.push_back(word);
      ++channel;
    }
    for (; channel < channels; ++channel) s.iSamplesPCM.push_back(0);
    row_open = false;
  };
  auto open_row = [&] {
    if (flow) s.iFlowPCM.push_back(held_flow);
    row_open = true;
  };

  const bool ok = WalkStream(frames, address, s, progress, [&](const SlotBit* in, int64_t count, bool ssp) {
    if (ssp) {
      // The block in progress ends here: a cut sample keeps its missing low
      // bits 0 and the block is completed with 0 words, so later samples keep
      // their channels. A block cut inside its flow bits stored nothing.
      close_row_early();
      word = 0;
      bits = 0;
      channel = 0;
      flow_value = 0;
      flow_bits = 0;
      held_flow = 0;
    }
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t b = in[i].bit;
      if (flow && in[i].owner == kFlowOwnerCode) {
        flow_value = static_cast<uint8_t>(flow_value | (b << (1 - flow_bits)));
        if (++flow_bits == 2) {
          held_flow = flow_value;
          flow_value = 0;
          flow_bits = 0;
          open_row();
        }
        continue;
      }
      // With several block groups the flow bits come once per block: the
      // block's later rows carry the same flow value.
      if (!row_open) open_row();
      if (bits < 32 && b != 0) word |= 1U << (31 - bits);
      if (++bits == length) {
        s.iSamplesPCM.push_back(word);
        word = 0;
        bits = 0;
        if (++channel == channels) {
          channel = 0;
          row_open = false;
        }
      }
    }
  });
  s.flgPCM = ok ? 1 : 0;
}

void ExtractPDM(const FrameList& frames, uint8_t address, Stream& s, ExtractionProgress& progress) {
  s.iSamplesPDM.clear();
  s.flgPDM = 0;

  const int64_t channels = static_cast<uint8_t>(s.iNbrOfChannels);
  if (channels == 0 || channels > 9) return;

  std::array<uint32_t, 9> words{};
  int64_t channel = 0;
  int bit = 0;
  auto next_channel = [&] {
    if (++channel < channels) return;
    channel = 0;
    if (++bit < 32) return;
    s.iSamplesPDM.insert(s.iSamplesPDM.end(), words.begin(), words.begin() + channels);
    words.fill(0);
    bit = 0;
  };

  const bool ok = WalkStream(frames, address, s, progress, [&](const SlotBit* in, int64_t count, bool ssp) {
    // An SSP in mid-cycle gives the channels not yet dealt a 0 bit for that
    // cycle, so the next bit of channel 0 starts a new position.
    if (ssp) {
      while (channel != 0) next_channel();
    }
    for (int64_t i = 0; i < count; ++i) {
      // Flow-control slots carry no audio.
      if (in[i].owner == kFlowOwnerCode) continue;
      if (in[i].bit != 0) words[static_cast<size_t>(channel)] |= 1U << bit;
      next_channel();
    }
  });
  s.flgPDM = ok ? 1 : 0;
}

bool ExtractStreamSamples(const FrameList& frames, uint8_t address, Stream& s, ExtractionProgress& progress) {
  if (s.iSampleLength > 1) {
    if (s.flgPCM == 0) ExtractPCM(frames, address, s, progress);
  } else if (s.flgPDM == 0) {
    ExtractPDM(frames, address, s, progress);
  }
  return s.flgPDM != 0 || s.flgPCM != 0;
}

std::string ExtractionFailureText(const FrameList& frames, const Stream& s) {
  std::string text = "An error happened during the sample extraction";
  const uint64_t count = frames.size();
  if (s.iEndFrame > count && s.iEndFrame > s.iStartFrame) {
    text += ": the stream's frames " + std::to_string(s.iStartFrame) + " to " + std::to_string(s.iEndFrame - 1) +
            " run past the trace, whose last frame is " + (count == 0 ? std::string("none") : std::to_string(count - 1));
  }
  return text;
}

}  // namespace plomar
