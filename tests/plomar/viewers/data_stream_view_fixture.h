#pragma once
// The data stream viewer under Xvfb: a capture built in the test, filed in
// the trace parser, whose extraction opens the viewer on one of its streams.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/viewers/data_stream_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/trace/sample_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"

namespace plomar::viewers::stream_view_test {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

// One data block a frame of 4 x 16 slots: two flow slots when the port has a
// flow mode, then each channel's bits, most significant first.
struct PcmSpec {
  uint8_t enable = 0b101;
  int length = 16;
  int64_t flowMode = 0;
  uint8_t dataMode = 0;
  int frames = 64;
  uint8_t port = 5;
  std::function<uint32_t(int block, int channel)> value = [](int, int) { return 0U; };
  std::function<uint8_t(int block)> flow = [](int) { return uint8_t{3}; };
};

inline int Channels(uint8_t enable) { return __builtin_popcount(enable); }

inline std::vector<int> ChannelNumbers(uint8_t enable) {
  std::vector<int> out;
  for (int j = 0; j < 8; ++j)
    if ((enable >> j) & 1) out.push_back(j + 1);
  return out;
}

// The stream record of a spec; its frames are appended to the model.
inline Stream AddPcmStream(TraceModel& model, const PcmSpec& spec) {
  const std::vector<int> numbers = ChannelNumbers(spec.enable);
  const int flowSlots = spec.flowMode > 0 ? 2 : 0;
  const int used = flowSlots + static_cast<int>(numbers.size()) * spec.length;
  Stream s = plomar::test::SampleStream(4, 16, 1, [&](int64_t, int64_t slot) -> uint32_t {
    if (slot < flowSlots) return 9;
    if (slot >= used) return 0;
    return static_cast<uint32_t>(numbers[static_cast<size_t>((slot - flowSlots) / spec.length)]);
  });
  std::vector<int> bits;
  for (int b = 0; b < spec.frames; ++b) {
    if (flowSlots != 0) {
      bits.push_back((spec.flow(b) >> 1) & 1);
      bits.push_back(spec.flow(b) & 1);
    }
    for (size_t k = 0; k < numbers.size(); ++k) {
      const auto more = plomar::test::BitsOf(spec.value(b, static_cast<int>(k)), spec.length);
      bits.insert(bits.end(), more.begin(), more.end());
    }
  }
  const int64_t start = static_cast<int64_t>(model.Frames.size());
  plomar::test::FrameFill fill;
  fill.rows = 4;
  fill.cols = 16;
  fill.used = [used](int64_t, int64_t slot) { return slot < used; };
  plomar::test::AddFrames(model.Frames, spec.frames, bits, fill);
  s.iSampleLength = spec.length;
  s.iNbrOfChannels = Channels(spec.enable);
  s.iPortEnable = spec.enable;
  s.iPortFlowMode = spec.flowMode;
  s.iPortDataMode = spec.dataMode;
  s.iSampleInterval = 64;
  s.iBlockGroupCount = 1;
  s.iStartFrame = static_cast<uint32_t>(start);
  s.iEndFrame = static_cast<uint32_t>(start + spec.frames);
  s.fSampleRate = 48.0;
  s.SlotColor = MakeColor(0x20, 0x60, 0xE0);
  return s;
}

// A PDM stream: every slot of a 4 x 16 frame, dealt to the channels in turn.
inline Stream AddPdmStream(TraceModel& model, int channels, int frames, uint8_t dataMode = 0) {
  Stream s = plomar::test::SampleStream(4, 16, 1, [channels](int64_t, int64_t slot) -> uint32_t {
    return static_cast<uint32_t>(((slot / channels) << 16) | (slot % channels + 1));
  });
  std::vector<int> bits;
  for (int i = 0; i < frames * 64; ++i) bits.push_back((i / channels) % 3 == 0 ? 1 : 0);
  const int64_t start = static_cast<int64_t>(model.Frames.size());
  plomar::test::FrameFill fill;
  fill.rows = 4;
  fill.cols = 16;
  plomar::test::AddFrames(model.Frames, frames, bits, fill);
  s.iSampleLength = 1;
  s.iNbrOfChannels = channels;
  s.iPortEnable = (1 << channels) - 1;
  s.iPortDataMode = dataMode;
  s.iSampleInterval = channels;
  s.iStartFrame = static_cast<uint32_t>(start);
  s.iEndFrame = static_cast<uint32_t>(start + frames);
  s.fSampleRate = 3072.0;
  return s;
}

class DataStreamViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    Hooks() = {};
    InstallDataStreamViewHooks();
    Hooks().ShowFrameView = [this](KtrParser&, uint32_t frame) { frames_shown_.push_back(frame); };
    parser_ = &KtrParserWindow();
    EXPECT_TRUE(PumpUntil([this] { return parser_->IsVisible(); }));
    Model().ResetCapture();
    Model().CapturedDevices.clear();
  }
  void TearDown() override {
    CloseDataStreamView();
    PumpUntil([] { return !DataStreamViewOpen(); });
    if (KtrParserOpen()) {
      CloseKtrParser();
      PumpUntil([] { return !KtrParserOpen(); });
    }
    Pump(20);
    Hooks() = {};
    Module1::SetResourcesFolder({});
    ui::SetMenuPresenter(nullptr);
    ui::SetDialogs(nullptr);
  }

  TraceModel& Model() { return parser_->Model(); }

  // Files the streams under one device, each on its own port, and selects
  // the first in the data-port list.
  void File(std::vector<Stream> streams) {
    Device d;
    d.Address = 3;
    d.SCP_DevID_0 = 0x01;
    d.SCP_DevID_1 = 0x00;
    d.SCP_DevID_2 = 0x4A;
    for (size_t i = 0; i < streams.size(); ++i) {
      DataPort port;
      port.Number = static_cast<uint8_t>(5 + i);
      port.Streams.push_back(std::move(streams[i]));
      d.Ports.push_back(std::move(port));
    }
    Model().CapturedDevices.push_back(std::move(d));
    ui::RowModel& rows = parser_->ListboxDataPort().Rows();
    rows.RemoveAllRows();
    for (size_t i = 0; i < Model().CapturedDevices[0].Ports.size(); ++i) rows.AddRow("stream");
    Select(0);
  }
  void Select(int port) {
    parser_->ListboxDataPort().Rows().SetListIndex(port);
    Model().iAxSlaveID = 0;
    Model().iAxPortID = static_cast<int8_t>(port);
    Model().iAxStreamID = 0;
  }
  Stream& StreamOf(int port) { return Model().CapturedDevices[0].Ports[static_cast<size_t>(port)].Streams[0]; }

  // Chooses Tools > Data Stream Viewer and waits until the viewer has
  // processed the stream.
  DataStreamView& Extract() {
    EXPECT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
    EXPECT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(DataStreamViewIfOpen()); }));
    DataStreamView& v = *DataStreamViewIfOpen();
    WaitReady(v);
    return v;
  }
  static void WaitReady(DataStreamView& v) {
    EXPECT_TRUE(PumpUntil([&v] {
      return !v.Busy() && v.Timer1().GetMode() == ui::Timer::Mode::Off && v.Timer2().GetMode() == ui::Timer::Mode::Off;
    }));
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }
  // Screen position of a point of a control.
  static wxPoint ScreenOf(wxWindow* w, int x, int y) { return w->GetScreenPosition() + wxPoint(x, y); }
  static uint32_t PixelAt(wxPoint p) {
    const wxImage shot = mainwindow::test::GrabScreen(p.x, p.y, 1, 1);
    return (uint32_t{shot.GetRed(0, 0)} << 16) | (uint32_t{shot.GetGreen(0, 0)} << 8) | shot.GetBlue(0, 0);
  }

  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  KtrParser* parser_ = nullptr;
  std::vector<uint32_t> frames_shown_;
  qvo::test::TempBase base_;
};

}  // namespace plomar::viewers::stream_view_test
