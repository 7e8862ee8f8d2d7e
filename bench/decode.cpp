// Decodes a synthetic trace of 2x48 frames (pings with a register access now
// and then, three active data ports: two 16-bit PCM ports and a one-bit port)
// and prints frames per second for the decode into the index and history
// files, for the data-channel extraction, for both together, for the decode
// with the extraction in its own pass (what a recording runs), and for the live
// decoder fed the same frames as 32-byte message records. Then decodes a
// trace of 2,000 broadcast port writes (every port of every device changes in
// each frame) and prints the history file sizes and frames per second.
// Each figure comes with the processor time's figure, and the peak resident
// size is printed per million frames: it must not grow with the trace's length.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/live_decoder.h"

namespace {

using nelvo::DecodedControlWord;

DecodedControlWord Word(uint8_t op, int device, uint32_t reg, uint8_t data, bool ssp = false) {
  DecodedControlWord w;
  w.opCode = op;
  w.deviceAddress = static_cast<uint8_t>(device);
  w.registerAddress = reg;
  w.data = data;
  w.ssp = ssp;
  w.staticSync = nelvo::kStaticSyncValue;
  w.ack = 1;
  nelvo::ControlWord::Encode(w);
  return w;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BroadcastWrites(const std::filesystem::path& folder) {
  constexpr long kFrames = 2000;
  const auto tracePath = folder / "broadcast.ktr";
  {
    nelvo::TraceWriter writer;
    writer.Create(tracePath);
    std::vector<uint8_t> slots(nelvo::kFrameSlots);
    nelvo::ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    uint64_t ns = 0;
    for (long i = 0; i < kFrames; ++i) {
      // Device 15 and port 15 address every device and every port.
      const DecodedControlWord w = Word(nelvo::kOpWrite, 15, 0x0F20 + 2 * (i % 8), static_cast<uint8_t>(i));
      nelvo::TraceRecordHead h;
      h.kind = nelvo::kKindFrame;
      h.columns = 2;
      h.rows = 48;
      h.timeMs = static_cast<uint32_t>(ns / 1000000);
      h.timeNs = static_cast<uint32_t>(ns % 1000000);
      std::memcpy(h.controlBytes, w.raw, 6);
      cw.PlaceBits(w.raw, 2);
      writer.Write(h, slots.data(), 96);
      ns += 20833;
    }
    writer.Close();
  }
  auto decoder = std::make_unique<nelvo::Bin2Message>(folder);
  decoder->SetControl({});
  const auto t0 = std::chrono::steady_clock::now();
  if (decoder->ParseRec(tracePath) != 0) {
    std::fprintf(stderr, "broadcast decode failed\n");
    return;
  }
  const double seconds = Seconds(t0);
  std::printf("broadcast writes:    %ld frames (%.0f KB) in %.2f s: %.0f frames/s; history.idx %.1f MB, "
              "history.bin %.1f MB\n",
              kFrames, std::filesystem::file_size(tracePath) / 1e3, seconds, kFrames / seconds,
              std::filesystem::file_size(folder / "history.idx") / 1e6,
              std::filesystem::file_size(folder / "history.bin") / 1e6);
}

// Wall and processor seconds of one step.
struct Timer {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = bench::CpuSeconds();
  double Wall() const { return Seconds(wall); }
  double Cpu() const { return bench::CpuSeconds() - cpu; }
};

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
  const auto folder = std::filesystem::temp_directory_path() / "bench_decode";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto tracePath = folder / "bench.ktr";

  // Port set-up of device 1, all in column 1 with one window per frame:
  // port 1 rows 0..15 (16 bits), port 2 rows 16..31 (16 bits, block offset
  // 16), port 3 row 32 (one bit, block offset 32).
  std::vector<DecodedControlWord> setup;
  for (int p = 1; p <= 3; ++p) {
    const uint32_t base = static_cast<uint32_t>(p) << 8;
    setup.push_back(Word(nelvo::kOpWrite, 1, base | 0x03, p == 3 ? 0 : 15));
    setup.push_back(Word(nelvo::kOpWrite, 1, base | 0x22, 95));
    setup.push_back(Word(nelvo::kOpWrite, 1, base | 0x24, static_cast<uint8_t>((p - 1) * 16)));
    setup.push_back(Word(nelvo::kOpWrite, 1, base | 0x26, 0x11));
    setup.push_back(Word(nelvo::kOpWrite, 1, base | 0x20, 0x01));
  }
  setup.push_back(Word(nelvo::kOpPing, 0, 0, 0, true));

  const DecodedControlWord ping = Word(nelvo::kOpPing, 0, 0, 0);
  std::vector<std::vector<uint8_t>> liveRecords;
  auto wordOf = [&](long i) -> const DecodedControlWord& {
    static DecodedControlWord access;
    if (i < static_cast<long>(setup.size())) return setup[i];
    if (i % 16 == 0) {
      access = Word(i % 32 == 0 ? nelvo::kOpWrite : nelvo::kOpRead, 2, 0x1000 + (i & 0xFF),
                    static_cast<uint8_t>(i));
      return access;
    }
    return ping;
  };

  {
    nelvo::TraceWriter writer;
    writer.Create(tracePath);
    std::vector<uint8_t> slots(nelvo::kFrameSlots);
    nelvo::ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    uint32_t seed = 12345;
    uint64_t ns = 0;
    for (long i = 0; i < frames; ++i) {
      const DecodedControlWord& w = wordOf(i);
      nelvo::TraceRecordHead h;
      h.kind = nelvo::kKindFrame;
      h.columns = 2;
      h.rows = 48;
      h.timeMs = static_cast<uint32_t>(ns / 1000000);
      h.timeNs = static_cast<uint32_t>(ns % 1000000);
      std::memcpy(h.controlBytes, w.raw, 6);
      for (int s = 1; s < 96; s += 2) {
        seed = seed * 1103515245u + 12345u;
        slots[s] = (seed >> 16) & 1;
      }
      cw.PlaceBits(w.raw, 2);
      writer.Write(h, slots.data(), 96);
      ns += 3906;  // 256,000 frames per second
    }
    writer.WriteEnd(static_cast<uint32_t>((ns - 3906) / 1000000), static_cast<uint32_t>((ns - 3906) % 1000000));
    writer.Close();
  }

  auto decoder = std::make_unique<nelvo::Bin2Message>(folder);
  decoder->SetControl({});
  Timer decodeTime;
  if (decoder->ParseRec(tracePath) != 0) {
    std::fprintf(stderr, "decode failed\n");
    return 1;
  }
  const double decodeSeconds = decodeTime.Wall(), decodeCpu = decodeTime.Cpu();
  Timer extractTime;
  decoder->ProcessDataChannels(tracePath);
  const double extractSeconds = extractTime.Wall(), extractCpu = extractTime.Cpu();
  const double total = decodeSeconds + extractSeconds, totalCpu = decodeCpu + extractCpu;
  std::printf("trace decode:        %ld frames in %.2f s: %.0f frames/s (cpu %.2f s: %.0f frames/s)\n", frames,
              decodeSeconds, frames / decodeSeconds, decodeCpu, frames / decodeCpu);
  std::printf("data-channel extract: %d ports in %.2f s: %.0f frames/s (cpu %.2f s: %.0f frames/s)\n",
              nelvo::ActivePortCount.load(), extractSeconds, frames / extractSeconds, extractCpu,
              frames / extractCpu);
  std::printf("full decode:         %.2f s: %.0f frames/s (%.2f x real time at 256,000 frames/s; cpu %.2f x)\n",
              total, frames / total, (frames / total) / 256000.0, (frames / totalCpu) / 256000.0);
  bench::PrintPeak("decode:", static_cast<double>(frames));

  // What a recording or an opened trace runs: the decode with the extraction
  // in its own pass, into a folder of its own (replacing the files just
  // written would cost their truncation).
  {
    const auto onePassFolder = folder / "one_pass";
    std::filesystem::create_directories(onePassFolder);
    Timer onePass;
    if (nelvo::DecodeTraceFile(tracePath, {}, false, onePassFolder) != 0) {
      std::fprintf(stderr, "one-pass decode failed\n");
      return 1;
    }
    const double seconds = onePass.Wall(), cpu = onePass.Cpu();
    std::printf("one-pass decode:     %.2f s: %.0f frames/s (%.2f x real time; cpu %.2f s, %.2f x)\n", seconds,
                frames / seconds, (frames / seconds) / 256000.0, cpu, (frames / cpu) / 256000.0);
  }

  // Live view: the same frames as message records, encoded a block at a time
  // outside the timing.
  constexpr long kBlock = 65536;
  std::vector<uint8_t> records(static_cast<size_t>(kBlock) * nelvo::kLiveMessageSize);
  auto live = std::make_unique<nelvo::Bin2Message>(folder);
  live->SetControl({});
  double liveSeconds = 0, liveCpu = 0;
  Timer startTime;
  live->ParseLive();
  liveSeconds += startTime.Wall();
  liveCpu += startTime.Cpu();
  uint64_t ns = 0;
  for (long first = 0; first < frames; first += kBlock) {
    const long count = std::min(kBlock, frames - first);
    for (long k = 0; k < count; ++k) {
      nelvo::LiveMessage m;
      std::memcpy(m.controlBytes, wordOf(first + k).raw, 6);
      m.shape = static_cast<uint16_t>(2 | (48 << 5));
      nelvo::EncodeLiveMessageRecord(m, records.data() + k * nelvo::kLiveMessageSize);
    }
    Timer blockTime;
    for (long k = 0; k < count; ++k) {
      live->AddMessage(records.data() + k * nelvo::kLiveMessageSize, static_cast<uint32_t>(ns / 1000000),
                       static_cast<uint32_t>(ns % 1000000));
      ns += 3906;
    }
    liveSeconds += blockTime.Wall();
    liveCpu += blockTime.Cpu();
  }
  Timer flushTime;
  live->Flush();
  liveSeconds += flushTime.Wall();
  liveCpu += flushTime.Cpu();
  std::printf("live decoder:        %ld messages in %.2f s: %.0f messages/s (cpu %.2f s: %.0f messages/s)\n",
              frames, liveSeconds, frames / liveSeconds, liveCpu, frames / liveCpu);
  bench::PrintPeak("decode and live view:", static_cast<double>(frames));
  BroadcastWrites(folder);
  std::filesystem::remove_all(folder);
  return 0;
}
