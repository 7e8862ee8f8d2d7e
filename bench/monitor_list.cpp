// Decodes a synthetic 2,000,000-frame trace (pings with a register access
// now and then, 256,000 frames per second), then lays out screens of
// Synthetic rows (1,600 x 1,000 pixels, fixed-width text) at 1,000 random
// list starts and runs random list-start searches by time and frame number
// and "Go to frame" searches, printing screens/s and searches/s.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/views/list_files.h"
#include "nelvo/backend/views/synthetic_list.h"

namespace {

nelvo::DecodedControlWord Word(uint8_t op, int device, uint32_t reg, uint8_t data) {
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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
  const auto folder = std::filesystem::temp_directory_path() / "bench_monitor_list";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto tracePath = folder / "bench.ktr";
  {
    nelvo::TraceWriter writer;
    writer.Create(tracePath);
    std::vector<uint8_t> slots(nelvo::kFrameSlots);
    nelvo::ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    const nelvo::DecodedControlWord ping = Word(nelvo::kOpPing, 0, 0, 0);
    uint64_t ns = 0;
    for (long i = 0; i < frames; ++i) {
      const nelvo::DecodedControlWord w =
          i % 16 == 0 ? Word(i % 32 == 0 ? nelvo::kOpWrite : nelvo::kOpRead, 2, 0x0100 + (i & 0x3F), uint8_t(i))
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
    writer.WriteEnd(static_cast<uint32_t>((ns - 3906) / 1000000), static_cast<uint32_t>((ns - 3906) % 1000000));
    writer.Close();
  }
  auto decoder = std::make_unique<nelvo::Bin2Message>(folder);
  decoder->SetControl({});
  if (decoder->ParseRec(tracePath) != 0) {
    std::fprintf(stderr, "decode failed\n");
    return 1;
  }

  nelvo::views::SyntheticInput in;
  in.settings.folder = folder;
  in.width = 1600;
  in.height = 1000;
  in.counts = nelvo::views::CurrentCounts();
  const uint64_t count = in.counts.noLost;
  nelvo::views::FixedMeasurer measure;
  std::mt19937_64 rng(1);
  constexpr int kScreens = 1000;
  size_t items = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kScreens; ++i) {
    in.listStart = static_cast<int64_t>(rng() % count);
    in.previousListStart = in.listStart;
    items += nelvo::views::BuildSyntheticScreen(in, measure).screen.items.size();
  }
  double s = Seconds(t0);
  std::printf("synthetic screens:   %d screens (%zu cells) of %llu records in %.2f s: %.0f screens/s\n", kScreens,
              items, static_cast<unsigned long long>(count), s, kScreens / s);

  constexpr int kSearches = 20000;
  nelvo::views::ListSettings settings;
  settings.folder = folder;
  const uint64_t endNs = uint64_t(frames) * 3906;
  int found = 0;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kSearches; ++i) {
    nelvo::views::StartTarget t;
    t.byFrame = i % 2 == 0;
    t.frame = static_cast<uint32_t>(rng() % frames);
    const uint64_t at = rng() % endNs;
    t.ms = static_cast<uint32_t>(at / 1000000);
    t.ns = static_cast<uint32_t>(at % 1000000);
    settings.kind = (i % 4 < 2) ? nelvo::views::kListSynthetic : nelvo::views::kListDetailed;
    found += nelvo::views::FindKindStart(settings, t, 0).has_value();
  }
  s = Seconds(t0);
  std::printf("list-start searches: %d (%d found) in %.2f s: %.0f searches/s\n", kSearches, found, s, kSearches / s);
  found = 0;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kSearches; ++i)
    found += nelvo::views::ReadListIndex(settings, static_cast<uint32_t>(rng() % frames)).has_value();
  s = Seconds(t0);
  std::printf("go to frame:         %d (%d found) in %.2f s: %.0f searches/s\n", kSearches, found, s, kSearches / s);
  std::filesystem::remove_all(folder);
  return 0;
}
