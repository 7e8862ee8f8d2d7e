// Needs a display (run under xvfb-run). Decodes a synthetic 2,000,000-frame
// trace into a temporary base folder, shows the monitor panel's Synthetic
// list 1,600 x 1,000 and repaints it at 300 random list starts, printing
// paints/s.
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/views/list_files.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/base.h"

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

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
  const auto base = std::filesystem::temp_directory_path() / "bench_monitor_paint";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  ::setenv("QVO_BASE", base.c_str(), 1);
  platform::EnsureFolderTree();
  const auto tmp = platform::Folder("tmp");
  const auto tracePath = tmp / "bench.ktr";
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
  {
    auto decoder = std::make_unique<nelvo::Bin2Message>(tmp);
    decoder->SetControl({});
    if (decoder->ParseRec(tracePath) != 0) {
      std::fprintf(stderr, "decode failed\n");
      return 1;
    }
  }

  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "paint", wxDefaultPosition, wxSize(1600, 1000));
  auto* panel = new MyMonitorPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1600, 1000));
  panel->Attach(nullptr, [] { return 1600; });
  frame->Show();
  panel->SetShown(true);
  panel->SelectListView();
  panel->SetSize(0, 0, 1600, 1000);
  for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);

  const uint64_t count = nelvo::views::CurrentCounts().noLost;
  std::mt19937_64 rng(1);
  constexpr int kPaints = 300;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPaints; ++i) {
    panel->SetListStart(static_cast<int64_t>(rng() % count));
    panel->Refresh(true);
    panel->Update();
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("monitor paints:      %d paints of 1600 x 1000 (%zu cells last) in %.2f s: %.0f paints/s\n", kPaints,
              panel->last_screen().items.size(), s, kPaints / s);
  frame->Destroy();
  wxTheApp->Yield(true);
  wxEntryCleanup();
  std::filesystem::remove_all(base);
  return 0;
}
