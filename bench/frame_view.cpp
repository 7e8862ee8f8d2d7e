// Needs a display (run under xvfb-run). Opens the trace parser window with
// a made-up trace of each shape (two overlapping streams on lane 0) and
// times one redraw of the frame view, as an arrow key in a command list
// runs it: the three pictures and the labels. Prints the mean of 100.
#include <wx/wx.h>

#include <chrono>
#include <cstdio>

#include "plomar/ui/app.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/viewers/ktr_parser.h"

namespace {

using plomar::FrameContent;
using plomar::TraceModel;

void MakeTrace(TraceModel& m, uint16_t rows, uint8_t cols) {
  m.Frames.clear();
  m.CapturedDevices.clear();
  for (int i = 0; i < 200; ++i) {
    FrameContent& f = m.Frames.PrepareNext();
    f.Rows = rows;
    f.Columns = cols;
    f.Bits.resize(rows);
    for (uint16_t r = 0; r < rows; ++r) f.Bits.Set(r, static_cast<uint16_t>(0xA5C3 ^ (r * 0x111) ^ i));
    f.Command.emplace();
    f.SSP = i % 50 == 0 ? 0x2 : 0;
    m.Frames.Publish();
  }
  for (uint8_t d = 0; d < 2; ++d) {
    plomar::Device& dev = m.CapturedDevices.emplace_back();
    dev.Address = static_cast<uint8_t>(d + 1);
    plomar::DataPort& port = dev.Ports.emplace_back();
    port.Number = 1;
    plomar::Stream& s = port.Streams.emplace_back();
    s.Enable = 1;
    s.iStartFrame = 0;
    s.iEndFrame = 200;
    s.iFrameRows = rows;
    s.iFrameCols = cols;
    s.iNbrOfFrames = 2;
    s.SlotColor = d ? 0xFFC080 : 0xA0C0FF;
    std::vector<uint32_t> bits(size_t{rows} * cols * 2, 0);
    for (size_t k = 0; k < bits.size(); ++k)
      if ((k + d) % 3 == 0 && k % cols != 0) bits[k] = 0x100 | 0x40;
    s.iFrameBits = plomar::FrameImage(bits);
  }
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  wxInitAllImageHandlers();
  plomar::ui::InstallToolkitServices();
  plomar::viewers::InstallFrameView();
  plomar::viewers::KtrParser& w = plomar::viewers::KtrParserWindow();
  for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
  plomar::viewers::FrameView* view = plomar::viewers::FrameViewOf(w);
  if (view == nullptr) return 1;
  const struct {
    uint16_t rows;
    uint8_t cols;
  } shapes[] = {{48, 2}, {48, 16}, {256, 16}};
  for (const auto& shape : shapes) {
    MakeTrace(w.Model(), shape.rows, shape.cols);
    view->RefreshPages();
    constexpr int kRedraws = 100;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRedraws; ++i) view->ShowFrameView(static_cast<uint32_t>(i % 200));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("frame view redraw %3u x %2u: %.2f ms per frame (%d frames)\n", shape.rows, shape.cols, ms / kRedraws,
                kRedraws);
  }
  plomar::viewers::CloseKtrParser();
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  plomar::ui::RemoveToolkitServices();
  wxEntryCleanup();
  return 0;
}
