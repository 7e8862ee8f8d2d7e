/*
 * Makes a trace in which the control words are the only content of the frames, then decodes it so
 * that the index files end up beside it. MonitorWord encodes one word, and the writer loop places
 * a word in the slot buffer for each frame. The trace is closed before Bin2Message parses it from
 * disk. Frames are 3906 ns apart, a figure the benchmarks repeat when they pick random times.
 */
#pragma once
// The trace both monitor benchmarks decode: 2x48 frames at 256,000 frames per
// second, pings with a register write or read every 16th frame.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"

namespace bench {

inline nelvo::DecodedControlWord MonitorWord(uint8_t op, int device, uint32_t reg, uint8_t data) {
  nelvo::DecodedControlWord w;
  w.opCode = op;
  w.deviceAddress = static_cast<uint8_t>(device);
  w.registerAddress = reg;
  w.data = data;
  w.staticSync = nelvo::kStaticSyncValue;
  w.ack = 1;
  nelvo::ControlWord::Encode(w);
  return w;
}

// Writes `folder`/bench.ktr and decodes it into `folder`. False, with a
// message, when the decode fails.
inline bool WriteAndDecodeMonitorTrace(const std::filesystem::path& folder, long frames) {
  const auto tracePath = folder / "bench.ktr";
  {
    nelvo::TraceWriter writer;
    writer.Create(tracePath);
    std::vector<uint8_t> slots(nelvo::kFrameSlots);
    nelvo::ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    const nelvo::DecodedControlWord ping = MonitorWord(nelvo::kOpPing, 0, 0, 0);
    uint64_t ns = 0;
    for (long i = 0; i < frames; ++i) {
      // Frame 0 writes register 0x100, 16 reads 0x110, 32 writes 0x120 and 48 reads 0x130; frame
      // 64 is back at 0x100.
      const nelvo::DecodedControlWord w =
          i % 16 == 0 ? MonitorWord(i % 32 == 0 ? nelvo::kOpWrite : nelvo::kOpRead, 2, 0x0100 + (i & 0x3F),
                                    uint8_t(i))
                      : ping;
      nelvo::TraceRecordHead h;
      h.kind = nelvo::kKindFrame;
      h.columns = 2;
      h.rows = 48;
      h.timeMs = static_cast<uint32_t>(ns / 1000000);
      h.timeNs = static_cast<uint32_t>(ns % 1000000);
      std::memcpy(h.controlBytes, w.raw, 6);
      cw.PlaceBits(w.raw, 2);
      writer.Write(h, slots.data(), 96);
      ns += 3906;
    }
    // By now ns is one step past the last frame, so the end record takes one step off. This needs
    // at least one frame, as ns is unsigned.
    writer.WriteEnd(static_cast<uint32_t>((ns - 3906) / 1000000), static_cast<uint32_t>((ns - 3906) % 1000000));
    writer.Close();
  }
  auto decoder = std::make_unique<nelvo::Bin2Message>(folder);
  decoder->SetControl({});
  if (decoder->ParseRec(tracePath) != 0) {
    std::fprintf(stderr, "decode failed\n");
    return false;
  }
  return true;
}

}  // namespace bench
