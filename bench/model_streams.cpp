// Stream detection and stream capacity: detects streams on ports whose
// registers change as a trace analysis would see them, and measures the
// capacity of a stream with a long repeat period.
#include <chrono>
#include <cstdio>
#include <vector>

#include "plomar/model/device.h"
#include "plomar/model/module1.h"

int main() {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  plomar::Module1::ResetGlobals();

  // 2,000 configuration changes on a 48 x 8 frame, 64-slot interval, 2 channels.
  constexpr int kChanges = 2000;
  plomar::DataPort port;
  port.Register[0x20] = 0x03;
  port.Register[0x03] = 15;
  port.Register[0x26] = 0xF0;
  auto start = Clock::now();
  size_t cells = 0;
  for (int n = 0; n < kChanges; ++n) {
    port.Register[0x22] = static_cast<uint8_t>(n % 2 == 0 ? 63 : 127);
    port.CreateStream(static_cast<uint32_t>(n * 1000), 8, 48, 12288000, 0);
  }
  for (const auto& s : port.Streams) cells += s.iFrameBits.size();
  double t = seconds(start, Clock::now());
  std::printf("stream detection: %zu streams, %zu image cells (%lld held) in %.3f s, %.0f streams/s\n",
              port.Streams.size(), cells, static_cast<long long>(plomar::FrameImage::LiveCells()), t,
              port.Streams.size() / t);

  // Capacity of a 256 x 16 frame against an interval prime to its 4,096 slots.
  plomar::Stream stream;
  stream.iHStart = 0;
  stream.iHStop = 15;
  stream.iSampleLength = 24;
  stream.iPortEnable = 0x03;
  stream.iSampleInterval = 4194303;
  std::vector<uint16_t> counts;
  start = Clock::now();
  const uint32_t capacity = plomar::Module1::StreamCapacity(stream, 256, 16, counts);
  t = seconds(start, Clock::now());
  std::printf("capacity: %zu frames in the period (min %u, max %u) in %.3f s, %.1f Mframes/s\n", counts.size(),
              capacity & 0xFFFF, capacity >> 16, t, counts.size() / t / 1e6);
  return 0;
}
