// The real program on the simulated unit: the strip's RAW button shows the
// frame view of a recorded traffic, its lane buttons change which ports are
// coloured, and the upper MSG button shows a compiled traffic's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nelvo/backend/core/compiler_script_files.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/monitor/frame_view.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "platform/base.h"
#include "tests/nelvo/gui/frame/simulated_unit_fixture.h"

namespace fs = std::filesystem;
namespace views = nelvo::views;
using nelvo::gui_test::Frame;
using nelvo::gui_test::ProgramOnSimulatedUnit;

namespace {

std::string Write(int device, int reg, int data) {
  char cw[120];
  std::snprintf(cw, sizeof cw, "opcode=\"write\" DeviceAddress=\"%d\" RegisterAddress=\"0x%04x\" Data=\"0x%02x\"",
                device, reg, data);
  return Frame(cw);
}

class StripViews : public ProgramOnSimulatedUnit {
 protected:
  // Compiles the traffic through the command file and waits for the file job.
  void Compile(const std::string& body, const std::string& init = "") {
    const fs::path xml = base_.path() / "traffic.xml";
    ASSERT_TRUE(platform::AtomicWrite(xml,
                                      "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n"
                                      "<Clock freq=\"3072000\" />\r\n" +
                                          init + "</Init>\r\n" + body + "</Generate>\r\n"));
    CompileFile(xml);
  }
  void CompileFile(const fs::path& xml) {
    const int finished = Files().Finished();
    ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
    ASSERT_TRUE(TickUntilJobDone(finished));
  }
  void Press(int id) {
    MyTopLabels* strip = frame_->top_labels();
    wxWindow* button = strip->control(id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsShownOnScreen() && button->IsEnabled()) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    strip->GetEventHandler()->ProcessEvent(click);
    Repaint();
  }
  // What the press or key queued runs first: a frame asked for before it
  // could show the panel as it was.
  void Repaint() {
    nelvo::gui_test::Pump();
    MyMonitorPanel* panel = frame_->monitor_panel();
    nelvo::gui_test::Redraw(panel);
  }
  static wxColour Pixel(const wxImage& shot, int x, int y) {
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
  }
  static wxColour Wx(views::Rgb c) { return wxColour(c.r, c.g, c.b); }
};

// Port 1 of device 1 (code 16) on lane 0 and port 2 (code 17) on lane 2,
// both eight bits in column 1 of every 24 rows; the generator plays stream
// A1 into the first port's slots.
TEST_F(StripViews, RawShowsTheStreamSlotsInItsColourAndLanesChangeTheColouring) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  std::string setup;
  for (int port : {1, 2}) {
    const int p = port << 8;
    setup += Write(1, p + 0x03, 7);                 // eight-bit words
    setup += Write(1, p + 0x22, 47);                // a sample every 48 slots
    setup += Write(1, p + 0x26, 0x11);              // column 1
    if (port == 2) setup += Write(1, p + 0x24, 8);  // after the first port's bits
    setup += Write(1, p + 0x28, port == 2 ? 2 : 0);
  }
  setup += Write(1, 0x0120, 0x01) + Write(1, 0x0220, 0x01);
  const std::string stream =
      "<DataStream Id=\"A1\">\r\n  <Structure Channels=\"1\" Interval=\"48\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" "
      "Length=\"8\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
      "  <Content ChID=\"0\" Wave=\"sine\" Freq=\"1000\" />\r\n</DataStream>\r\n";
  const std::string start =
      "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" >\r\n<DataStream Id=\"A1\">\r\n<Start ChannelEnable=\"0x01\" />\r\n"
      "</DataStream>\r\n</Swframe>\r\n";
  std::string data;
  for (int i = 0; i < 8; ++i) data += Frame("opcode=\"ping\"");
  ASSERT_NO_FATAL_FAILURE(Compile(setup + start + data, stream));
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  ASSERT_TRUE(TickUntilPlayed());
  ASSERT_EQ(Command("StopRecordFull,008"), 0);
  const fs::path saved = base_.path() / "saved.ktr";
  ASSERT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);
  const int finished = Files().Finished();
  ASSERT_EQ(Command("OpenKTR,014," + saved.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  ASSERT_EQ(Files().LastResult(), 0);

  MyMonitorPanel* panel = frame_->monitor_panel();
  // The list opened on its last page; the frames are looked at from the
  // start of the trace.
  frame_->canvas()->OnKey(WXK_HOME);
  Repaint();
  // As the data-channel extraction of a decode leaves them (the list paint
  // has taken the first one already).
  nelvo::ViewReloadFlags = ~0u;
  Press(views::kIdRaw3);
  ASSERT_TRUE(panel->shown());
  ASSERT_EQ(panel->current_item(), views::kItemFrameView);
  Repaint();
  // The frame view takes the reload: the data toolbar shows the decoded ports.
  EXPECT_EQ(nelvo::ViewReloadFlags.load() & 3, 0u);

  const views::ChannelSlots& slots = views::g_channelSlots;
  auto colourOf = [&](int code) {
    const uint32_t p = slots.channelColour[code];
    return views::Rgb{int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
  };
  const views::Rgb first = colourOf(16), second = colourOf(17);
  ASSERT_NE(first, second);
  // Slots of a colour in the frames the view shows now.
  auto slotsOf = [&](views::Rgb c) {
    std::vector<views::GridText> out;
    const views::FrameViewOutput* v = panel->last_frame_view();
    if (v == nullptr) return out;
    for (const auto& g : v->grids)
      for (const auto& s : g.slots)
        if (s.fill == c) out.push_back(s);
    return out;
  };
  // Past the set-up frames to one that has both ports in force.
  int64_t at = 0;
  for (; at < 40 && slotsOf(first).empty(); ++at) {
    frame_->canvas()->list_start = at;
    Repaint();
  }
  frame_->canvas()->list_start = at + 2;
  Repaint();
  const std::vector<views::GridText> owned = slotsOf(first);
  ASSERT_FALSE(owned.empty()) << "no slot of the stream's port on lane 0";
  EXPECT_TRUE(slotsOf(second).empty());
  const wxImage shot = nelvo::gui_test::Screenshot(panel);
  // Slots below the list area lie under the data notebook.
  const int bottom = panel->list_area_height() - 20;
  int checked = 0;
  for (const views::GridText& s : owned) {
    if (s.y >= bottom) continue;
    EXPECT_EQ(Pixel(shot, s.x, s.y).GetAsString(wxC2S_CSS_SYNTAX), Wx(first).GetAsString(wxC2S_CSS_SYNTAX));
    ++checked;
  }
  EXPECT_GT(checked, 0) << bottom << " " << owned.front().y << " " << owned.size();

  // Lane 2: the second port's slots are coloured, the first's no longer.
  Press(views::kIdLane0 + 2);
  EXPECT_EQ(slots.shownDataLane, 2);
  const std::vector<views::GridText> lane2 = slotsOf(second);
  ASSERT_FALSE(lane2.empty());
  EXPECT_TRUE(slotsOf(first).empty());
  const wxImage shot2 = nelvo::gui_test::Screenshot(panel);
  for (const views::GridText& s : lane2) {
    if (s.y < bottom) {
      EXPECT_EQ(Pixel(shot2, s.x, s.y).GetAsString(wxC2S_CSS_SYNTAX), Wx(second).GetAsString(wxC2S_CSS_SYNTAX));
    }
  }
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) shot2.SaveFile(std::string(dir) + "/frame_view_lane2.png");
  Press(views::kIdLane0);
  EXPECT_FALSE(slotsOf(first).empty());
}

// After the traffic compile the upper MSG button shows the generator script
// step by step, with the loop bar beside the loop body.
TEST_F(StripViews, ScriptCompileThenMsgShowsTheStepsAndTheLoopBar) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const std::string info = "<Info>\r\n<Creator=\"Bench author\" />\r\n</Info>\r\n";
  const std::string body = Write(1, 0x10, 0x11) + "<Loop Repeat=\"2\" >\r\n" + Write(2, 0x20, 0x22) +
                           Write(3, 0x30, 0x33) + "</Loop>\r\n" + Frame("opcode=\"ping\"");
  ASSERT_NO_FATAL_FAILURE(Compile(body, info));

  MyMonitorPanel* panel = frame_->monitor_panel();
  frame_->top_labels()->ApplyMode();
  MyTopLabels* strip = frame_->top_labels();
  if (!strip->control(views::kIdMsg8)->IsEnabled()) {
    // The upper MSG button is the traffic's: enabled once a traffic is loaded.
    nelvo::canvas::AnalyzerMode = 8;
    strip->ApplyMode();
  }
  Press(views::kIdMsg8);
  ASSERT_TRUE(panel->shown());
  ASSERT_EQ(panel->current_item(), views::kItemScript);
  std::vector<std::string> texts = panel->last_screen().Texts();
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("Frame|1")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("LOOP BEGIN|Loops = 3"));
  EXPECT_TRUE(has("LOOP END|"));
  EXPECT_TRUE(has("Data|0x33"));
  EXPECT_TRUE(has("Initialization|"));

  const std::vector<wxRect>& bars = panel->last_script_bars();
  ASSERT_FALSE(bars.empty());
  const wxImage shot = nelvo::gui_test::Screenshot(panel);
  const int y = bars.front().y + bars.front().height / 2;
  for (int x = 15; x < 35; ++x) EXPECT_EQ(Pixel(shot, x, y), wxColour(180, 180, 10)) << x;
  EXPECT_NE(Pixel(shot, 40, y), wxColour(180, 180, 10));
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) shot.SaveFile(std::string(dir) + "/script_view.png");

  // The canvas twin (view 7 shows it without the monitor panel) draws the
  // creator line.
  EXPECT_EQ(frame_->canvas()->GetView(), 8);
  panel->SetShown(false);
  frame_->canvas()->SetView(7);
  frame_->canvas()->Show();
  nelvo::gui_test::Redraw(frame_->canvas());
  EXPECT_GE(frame_->canvas()->script_texts(), 1);
  // Its scroll values: one step per script record, a thumb of h / 200.
  const MyCanvas* canvas = frame_->canvas();
  EXPECT_EQ(canvas->ScrollRange, static_cast<int64_t>(fs::file_size(platform::Folder("tmp") / "script.idx") / 136));
  EXPECT_GT(canvas->ScrollRange, 0);
  EXPECT_EQ(canvas->ScrollThumb, canvas->GetClientSize().y / 200);
  EXPECT_EQ(canvas->ScrollPage, canvas->ScrollThumb);
  EXPECT_EQ(canvas->ScrollPosition, canvas->list_start);
}

}  // namespace

namespace {

// The frame steps of script.sws: the frame number and the generator errors
// of each, in order.
std::vector<std::pair<uint32_t, uint32_t>> FrameStepErrors(const fs::path& sws) {
  const std::string bytes = platform::ReadFile(sws).value_or("");
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= uint32_t(uint8_t(bytes[at + b])) << (8 * b);
    return v;
  };
  std::vector<std::pair<uint32_t, uint32_t>> steps;
  for (size_t at = 0; at + nelvo::kScriptHeadBytes <= bytes.size();
       at += nelvo::kScriptHeadBytes + u32(at + 8)) {
    if (uint8_t(bytes[at + 1]) == nelvo::kScriptFrame) steps.emplace_back(u32(at + 20), u32(at + 40));
  }
  return steps;
}

// The error cells the script view shows for each errors word.
std::set<std::string> ErrorCells(uint32_t errors) {
  std::set<std::string> cells;
  if (errors & (1u << 4)) cells.insert("Parity error|");
  if (errors & (1u << 9)) cells.insert("Dynamic Sync 1 bit error|");
  if (errors & (1u << 10)) cells.insert("Dynamic Sync 2 bits error|");
  return cells;
}

struct ErrorScript {
  const char* what;
  std::string xml;                // a file of the test data, or the text of one
  std::vector<uint32_t> errors;   // of each frame step
};

}  // namespace

// A compiled frame's parity and dynamic sync errors stand in its script
// step, and the script view shows each error cell on its frame and on no
// other.
TEST_F(StripViews, ScriptStepsShowTheErrorsTheirFramesCarry) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  const auto frame = [&](const std::string& errors) {
    return "<Swframe Repeat=\"2\" rows=\"48\" cols=\"2\" StaticSync=\"177\" " + errors +
           " >\r\n   <controlword " + ping + " />\r\n</Swframe>\r\n";
  };
  const ErrorScript scripts[] = {
      {"traffic.xml", "", {0, (1u << 4) | (1u << 9), 0, 0}},
      {"two frames",
       "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n</Init>\r\n" +
           frame("Parity=\"INVALID\" DynamicSync=\"Invalid2\"") + frame("Parity=\"Valid\" DynamicSync=\"Invalid1\"") +
           "</Generate>\r\n",
       {(1u << 4) | (1u << 10), 1u << 9}},
  };
  MyMonitorPanel* panel = frame_->monitor_panel();
  for (const ErrorScript& script : scripts) {
    SCOPED_TRACE(script.what);
    const fs::path xml = base_.path() / "errors.xml";
    if (script.xml.empty()) {
      fs::copy_file(fs::path(QVO_TEST_DATA) / "nelvo_backend/compiler/traffic.xml", xml,
                    fs::copy_options::overwrite_existing);
    } else {
      ASSERT_TRUE(platform::AtomicWrite(xml, script.xml));
    }
    ASSERT_NO_FATAL_FAILURE(CompileFile(xml));
    const auto steps = FrameStepErrors(platform::Folder("tmp") / "script.sws");
    std::vector<uint32_t> errors;
    for (const auto& step : steps) errors.push_back(step.second);
    EXPECT_EQ(errors, script.errors);

    MyTopLabels* strip = frame_->top_labels();
    if (!strip->control(views::kIdMsg8)->IsEnabled()) {
      nelvo::canvas::AnalyzerMode = 8;
      strip->ApplyMode();
    }
    Press(views::kIdMsg8);
    ASSERT_EQ(panel->current_item(), views::kItemScript);
    frame_->canvas()->OnKey(WXK_HOME);
    // The error cells of each frame row, page by page to the script's end.
    std::map<std::string, std::set<std::string>> shown;
    for (int page = 0; page < 20 && shown.size() < steps.size(); ++page) {
      Repaint();
      std::string head;
      for (const std::string& text : panel->last_screen().Texts()) {
        if (text.rfind("Frame|", 0) == 0) shown[head = text];
        if (!head.empty() && text.find(" error|") != std::string::npos) shown[head].insert(text);
      }
      frame_->canvas()->OnKey(WXK_PAGEDOWN);
    }
    ASSERT_EQ(shown.size(), steps.size()) << ::testing::PrintToString(shown);
    for (const auto& [number, bits] : steps) {
      const std::string head = "Frame|" + std::to_string(number + 1);
      EXPECT_EQ(shown[head], ErrorCells(bits)) << head;
    }
    if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
      frame_->canvas()->OnKey(WXK_HOME);
      Repaint();
      nelvo::gui_test::Screenshot(panel).SaveFile(std::string(dir) + "/script_errors_" +
                                                  std::to_string(steps.size()) + ".png");
    }
  }
}
