// Headless. Times the data-port slot walk (slots stepped per second) and the
// per-frame work of the analyzer's frame view: the owner map of eight active
// ports and the grid layout of a 256 x 16 frame, at random frame phases.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "nelvo/backend/views/monitor/frame_grid.h"
#include "nelvo/backend/views/monitor/slot_walk.h"

using namespace nelvo;
using namespace nelvo::views;

int main() {
  std::mt19937 rng(7);
  static ChannelDefinition ports[kChannelDefinitionCount];
  for (int i = 0; i < 8; ++i) {
    ChannelDefinition& p = ports[i * 22];
    p.enable = 1;
    p.interval = 64u << (i % 3);
    p.hStart = static_cast<uint8_t>(1 + i);
    p.hStop = static_cast<uint8_t>(2 + i);
    p.sampleLength = 8 + i;
    p.channelCount = 1 + i % 2;
    p.groupCount = 1;
    p.packingMode = static_cast<uint8_t>(i % 2);
    p.subBlockOffset = i % 2;
    p.flowMode = static_cast<uint8_t>(i % 3 == 0);
    p.device = static_cast<uint8_t>(i);
  }
  IndexRecord record;
  record.columns = 16;

  // The walk alone.
  const auto t0 = std::chrono::steady_clock::now();
  SlotWalk walk;
  uint64_t slots = 0, owned = 0;
  for (int frame = 0; frame < 20000; ++frame) {
    for (int d = 0; d < 12; ++d) record.slotCounters[d] = rng();
    walk.Start(ports[frame % 8 * 22], record);
    for (int s = 0; s < 4096; ++s) owned += walk.Step(s & 15) != 0;
    slots += 4096;
  }
  const double walkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // Owner map and grid of whole frames.
  std::vector<uint8_t> bits(4096);
  for (auto& b : bits) b = static_cast<uint8_t>(rng() & 1);
  SlotOwnerMap map;
  Rgb colours[kChannelDefinitionCount] = {};
  FrameGridInput in;
  in.bits = bits.data();
  in.columns = 16;
  in.rows = 256;
  in.owners = &map;
  in.codeColours = colours;
  in.sizes = FrameViewSizesFor(0);
  in.chosenChannels.fill(-1);
  const int frames = 2000;
  size_t texts = 0;
  const auto t1 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    for (int d = 0; d < 12; ++d) record.slotCounters[d] = rng();
    BuildSlotOwners(map, ports, record, 256, 16, 0, kNoSelectedChannel);
    texts += LayoutFrameGrid(in).slots.size();
  }
  const double frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();

  std::printf("slot walk: %.1f M slots/s (%llu owned)\n", slots / walkSeconds / 1e6,
              static_cast<unsigned long long>(owned));
  std::printf("frame owners + grid, 256 x 16, eight ports: %.0f frames/s (%zu slot texts)\n",
              frames / frameSeconds, texts);
  return 0;
}
