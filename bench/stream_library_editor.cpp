// Needs a display (run under xvfb-run). Opens the stream library editor on a
// set of 256 rows by 16 columns whose streams start a block every 65,536 or
// 65,521 bit slots (a pattern of 65,521 frames) and times one redraw of the
// frame picture, as a step of the frame scroll bar runs it: the slot map of
// the frame shown, the grid, the slots and the picture. Prints the mean of
// 200 redraws spread over the pattern, and the slot map and drawing steps
// alone.
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/bench_support.h"
#include "plomar/model/module1.h"
#include "plomar/tools/stream_library_editor.h"
#include "plomar/ui/app.h"

namespace {

void MakeSet(plomar::StreamCollection& set) {
  set.iFrameRows = 19;    // 256 rows
  set.iFrameColumns = 7;  // 16 columns
  set.iBusFrequency = 24576000;
  for (int i = 0; i < 16; ++i) {
    plomar::Stream s;
    s.iSampleInterval = i == 0 ? 65521 : 65536;
    s.iSampleLength = 24;
    s.iPortEnable = 0xFF;
    s.iBlockGroupCount = 4;
    s.iHStart = i % 16;
    s.iHStop = 15;
    s.iBlockOffset = 97 * i;
    s.ID = static_cast<uint8_t>(i);
    s.Enable = 1;
    s.SlotColor = plomar::Module1::ColorSet[static_cast<size_t>(i)];
    s.Name = "Stream " + std::to_string(i);
    set.DataStream.push_back(s);
  }
  set.iNumberOfStream = static_cast<int64_t>(set.DataStream.size());
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  wxInitAllImageHandlers();
  plomar::ui::InstallToolkitServices();
  namespace Module1 = plomar::Module1;
  Module1::Streams.clear();
  Module1::Streams.resize(5);
  for (auto& s : Module1::Streams) s = std::make_unique<plomar::StreamCollection>();
  Module1::ColorSet.assign(257, 0);
  for (size_t i = 0; i < 256; ++i) Module1::ColorSet[i] = plomar::MakeColor(100 + i % 150, 200 - i % 90, 120 + i % 130);
  MakeSet(*Module1::Streams[0]);

  plomar::tools::FrameView& w = plomar::tools::FrameView::Instance();
  for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
  plomar::streameditor::StreamEditor& e = w.Editor();
  std::printf("pattern: %lld frames of %lld x %lld slots\n", static_cast<long long>(e.iMaxNbFrames),
              static_cast<long long>(e.iFrameRows), static_cast<long long>(e.iFrameCols));

  constexpr int kRedraws = 200;
  const double cpu0 = bench::CpuSeconds();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRedraws; ++i) w.ScrollOverFrames().SetValue(static_cast<int>((i * 331) % e.iMaxNbFrames));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("frame picture redraw 256 x 16: %.2f ms per redraw (%d redraws, %.2f ms processor)\n", ms / kRedraws,
              kRedraws, (bench::CpuSeconds() - cpu0) * 1000.0 / kRedraws);

  plomar::streameditor::FramePicture plan;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRedraws; ++i) {
    e.iFrameID = (i * 331) % e.iMaxNbFrames;
    plomar::streameditor::DrawFrame(plan, 300, e.iFrameRows, e.iFrameCols, e.iFrameID, 0, e.DumStream);
    plomar::streameditor::DrawSlots(plan, e.BuildShownFrame(0), e.Set(), e.DumStream);
  }
  ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("  of which slot map and drawing steps: %.2f ms per redraw (%zu steps)\n", ms / kRedraws,
              plan.steps.size());
  std::printf("peak resident size: %.1f MB\n", bench::PeakResidentMb());

  plomar::tools::FrameView::CloseIfOpen();
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  plomar::ui::RemoveToolkitServices();
  wxEntryCleanup();
  return 0;
}
