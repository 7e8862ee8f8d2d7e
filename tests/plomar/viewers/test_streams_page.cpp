// The trace parser's "Data Streams" page under Xvfb, on a capture loaded
// through the window's own File menu: the list's clicks, keys and row menu
// with real input, the swatches read back from the X server, the "En" box
// redrawing the frame, the definition panel's worked examples and handler
// cascades, filing and updating hand-made streams, and a screenshot.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/trace/frame_view.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/viewers/data_stream_view.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/streams_page.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/plomar/viewers/parser_teardown.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

namespace fs = std::filesystem;
using plomar::test::Cw;
using plomar::test::KtrRecord;
using ui::test::PumpUntil;

constexpr double kClock = 12'288'000.0;

uint64_t StreamsPageWrite(uint64_t dev, uint64_t reg, uint64_t data) {
  return Cw{.code = 3, .dev = dev, .reg = reg, .data = data, .ack = 1}.Word();
}

// 40 frames at 12.288 MHz, 48 x 2 and from frame wideFrom on 48 x 16, with
// the control words of setup first and pings after them.
std::string StreamsPageFrames(const std::vector<uint64_t>& setup, size_t wideFrom) {
  std::vector<KtrRecord> records;
  double ns = 0;
  for (size_t i = 0; i < 40; ++i) {
    KtrRecord r;
    r.columns = i >= wideFrom ? 16 : 2;
    r.rows = 48;
    ns += r.rows * r.columns * 500'000'000.0 / kClock;
    r.ns = static_cast<uint32_t>(std::llround(ns));
    r.cw = i < setup.size() ? setup[i] : Cw{.code = 0}.Word();
    records.push_back(r);
  }
  return plomar::test::KtrBytes(records);
}

// 40 frames at 12.288 MHz: device 2 sets up data port 1 (two 16-bit channels
// every 512 slots, column 1 only) in frames 1 to 5 and data port 0 in frame
// 6; frames 30 to 39 are 48 x 16, the rest 48 x 2. Without the set-up no
// stream is detected.
std::string Capture(bool withSetup = true) {
  std::vector<uint64_t> setup = {
      Cw{.code = 0}.Word(),      StreamsPageWrite(2, 0x0103, 0x0F), StreamsPageWrite(2, 0x0122, 0xFF), StreamsPageWrite(2, 0x0123, 0x01),
      StreamsPageWrite(2, 0x0126, 0x11),    StreamsPageWrite(2, 0x0120, 0x03), StreamsPageWrite(2, 0x0020, 0x01)};
  if (!withSetup) setup.clear();
  return StreamsPageFrames(setup, 30);
}

// 40 frames of 48 x 2: device 2 sets up an audio stream on
// each of the ports (two 16-bit channels every 512 slots in column 1, each
// port's block 32 slots after the one before).
std::string StreamsPagePortsCapture(const std::vector<int>& ports) {
  std::vector<uint64_t> setup = {Cw{.code = 0}.Word()};
  uint64_t offset = 0;
  for (const int p : ports) {
    const uint64_t base = static_cast<uint64_t>(p) << 8;
    for (const auto& [reg, value] : std::vector<std::pair<uint64_t, uint64_t>>{
             {0x03, 0x0F}, {0x22, 0xFF}, {0x23, 0x01}, {0x24, offset}, {0x26, 0x11}, {0x20, 0x03}})
      setup.push_back(StreamsPageWrite(2, base | reg, value));
    offset += 32;
  }
  return StreamsPageFrames(setup, 40);
}

uint32_t StreamsPageRgb(const wxImage& img, int x, int y) {
  return MakeColor(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

class StreamsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    Hooks() = {};
    Module1::ResetGlobals();
    for (int i = 0; i < 257; ++i) Module1::ColorSet[static_cast<size_t>(i)] = MakeColor(i, 100, 200);
    for (int k = 0; k < 4; ++k) Module1::Streams[static_cast<size_t>(k)] = std::make_unique<StreamCollection>();
    InstallFrameView();
    InstallDataStreamViewHooks();
    InstallStreamsPage();
    Hooks().ShowStreamLibrary = [this](KtrParser&, int64_t set) { library_shown_.push_back(set); };
    Hooks().RefreshDP0List = [this](KtrParser&) { ++dp0_refreshes_; };
    w_ = &KtrParserWindow();
    EXPECT_TRUE(PumpUntil([this] { return w_->IsVisible(); }));
    page_ = StreamsPageOf(*w_);
    ASSERT_NE(page_, nullptr);
    w_->TabPanelAnalyzer().SetValue(2);
    EXPECT_TRUE(PumpUntil([this] { return List().Body()->IsShownOnScreen(); }));
  }
  void TearDown() override {
    CloseDataStreamView();
    PumpUntil([] { return !DataStreamViewOpen(); });
    test::CloseParserAndReset();
    Module1::ResetGlobals();
  }
  TraceModel& M() { return w_->Model(); }
  ui::ListBox& List() { return w_->ListboxDataPort(); }
  ui::RowModel& Rows() { return List().Rows(); }

  void Load(bool withSetup = true) {
    const fs::path path = base_.path() / "streams.ktr";
    plomar::test::WriteBytes(path, Capture(withSetup));
    LoadFile(path);
  }
  void LoadFile(const fs::path& path) {
    dialogs_.QueuePath(path.string());
    ASSERT_TRUE(w_->Menu().Dispatch("FileOpenKTRCapture"));
    PumpUntil([this] { return LoadDone(); });
    // The rows drawn where the clicks will aim.
    EXPECT_TRUE(ui::test::Drawn(List().Body()));
  }
  bool LoadDone() {
    return w_->TaskLoadKtr().GetState() == ui::Thread::State::NotRunning && M().flgFileDecoded == 1 &&
           M().flgResultsPending == 0 && !w_->L_ProgressImport().Visible();
  }
  fs::path WritePorts(const std::string& name, const std::vector<int>& ports) {
    const fs::path path = base_.path() / name;
    plomar::test::WriteBytes(path, StreamsPagePortsCapture(ports));
    return path;
  }
  // The list painted again: the colour the screen shows in the middle of the
  // swatch place of rows 0 to n - 1.
  std::vector<uint32_t> Swatches(int n) {
    EXPECT_TRUE(ui::test::Drawn(List().Body()));
    const wxPoint origin = List().Body()->ClientToScreen(wxPoint(0, 0));
    const int rh = List().RowHeight();
    const wxImage img = mainwindow::test::GrabScreen(origin.x, origin.y, 40, n * rh);
    std::vector<uint32_t> out;
    for (int row = 0; row < n; ++row) out.push_back(StreamsPageRgb(img, 12, row * rh + rh / 2));
    return out;
  }
  // The messages once the boxes that the paints before asked for are shown:
  // they come after the paint, in the order asked.
  std::vector<std::string> MessagesAfterPaints(size_t from = 0) {
    auto shown = std::make_shared<bool>(false);
    wxTheApp->CallAfter([shown] { *shown = true; });
    EXPECT_TRUE(PumpUntil([shown] { return *shown; }));
    std::vector<std::string> texts = Messages();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(std::min(from, texts.size())));
    return texts;
  }

  std::string Text(const char* name) {
    if (auto* l = w_->FindAs<ui::Label>(name)) return l->Text();
    if (auto* t = w_->FindAs<ui::TextField>(name)) return t->Text();
    if (auto* p = w_->FindAs<ui::PopupMenu>(name)) return p->Text();
    return "?";
  }
  std::string Caption() { return w_->FindAs<ui::BevelButton>("B_CreateNewStream")->Caption(); }
  bool ChoicesEnabled() { return w_->Find("PopDevAddr")->Enabled() && w_->Find("PopPortNbr")->Enabled(); }
  bool Shown(const char* name) { return w_->Find(name)->Visible(); }
  ui::PopupMenu& Popup(const char* name) { return *w_->FindAs<ui::PopupMenu>(name); }
  Stream& Working() { return *M().dumManualStream; }
  StreamRef Selected() { return SelectedStream(M()); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int r = 0; r < Rows().RowCount(); ++r) out.push_back(Rows().Cell(r, column));
    return out;
  }

  // ---- Real input ----
  wxPoint RowPoint(int row, int x) {
    return List().Body()->ClientToScreen(wxPoint(x, row * List().RowHeight() + List().RowHeight() / 2));
  }
  void ClickAt(const wxPoint& screen, bool right = false) {
    qvo::test::Input sim;
    EXPECT_TRUE(sim.MouseMove(screen));
    EXPECT_TRUE(sim.MouseClick(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT));
  }
  void ClickRow(int row, int x = 150, bool right = false) { ClickAt(RowPoint(row, x), right); }
  void Key(int key) {
    List().SetFocus();
    EXPECT_TRUE(PumpUntil([this] { return List().Body()->HasFocus(); }));
    qvo::test::Input sim;
    EXPECT_TRUE(sim.Char(key));
  }
  // Selects a field's text and types over it.
  void Type(const char* field, const std::string& text) {
    wxWindow* widget = w_->Find(field)->Widget();
    ClickAt(widget->ClientToScreen(wxPoint(10, widget->GetClientSize().GetHeight() / 2)));
    qvo::test::Input sim;
    EXPECT_TRUE(sim.Char('a', wxMOD_CONTROL));
    if (text.empty()) {
      EXPECT_TRUE(sim.Char(WXK_BACK));
    } else {
      EXPECT_TRUE(sim.Text(text.c_str()));
    }
  }
  void PressButton() {
    wxWindow* b = w_->Find("B_CreateNewStream")->Widget();
    ClickAt(b->ClientToScreen(wxPoint(b->GetClientSize().GetWidth() / 2, b->GetClientSize().GetHeight() / 2)));
  }
  // Files a hand-made stream from the panel as it stands, on device and port.
  void FileStream(int device, int port, int startFrame, int interval) {
    Key(WXK_ESCAPE);
    Popup("PopDevAddr").SetListIndex(device - 1);
    Popup("PopPortNbr").SetListIndex(port);
    Type("T_StartFrame", std::to_string(startFrame));
    Type("T_SampleInterval", std::to_string(interval));
    PressButton();
  }
  int RowOf(const std::string& address, const std::string& port, const std::string& index) {
    for (int r = 0; r < Rows().RowCount(); ++r)
      if (Rows().Cell(r, 3) == address && Rows().Cell(r, 4) == port && Rows().Cell(r, 6) == index) return r;
    return -1;
  }

  // A slot of the shown frame owned by the stream (device, port number,
  // stream index); false when it owns none.
  bool OwnedSlot(int device, int port, int stream, int& row, int& column) {
    for (size_t r = 0; r < M().iBitUsage.size(); ++r)
      for (size_t c = 0; c < M().iBitUsage[r].size(); ++c)
        for (int i = 0; i < M().iBitUsage[r][c]; ++i) {
          const uint16_t owner = M().iBitOwner[r][c][static_cast<size_t>(i)];
          if ((owner & 0xF) == device && ((owner >> 4) & 0xF) == port && (owner >> 8) == stream) {
            row = static_cast<int>(r);
            column = static_cast<int>(c);
            return true;
          }
        }
    return false;
  }
  // Whether some pixel of the slot in the frame picture has the colour.
  bool SlotShows(int row, int column, Color colour) {
    const wxImage img = FrameViewOf(*w_)->FramePicture()->Bitmap().ConvertToImage();
    const int left = static_cast<int>(SlotLeft(column, M().HSize)), top = static_cast<int>(SlotTop(row));
    for (int y = top; y < top + 15; ++y)
      for (int x = left; x < left + M().HSize - 2; ++x)
        if (StreamsPageRgb(img, x, y) == (colour & 0xFFFFFF)) return true;
    return false;
  }

  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  qvo::test::TempBase base_;
  KtrParser* w_ = nullptr;
  StreamsPage* page_ = nullptr;
  std::vector<int64_t> library_shown_;
  int dp0_refreshes_ = 0;
};

TEST_F(StreamsPageTest, FreshWindowAndLoadedCapture) {
  EXPECT_EQ(Rows().RowCount(), 0);
  EXPECT_EQ(List().Heading(7), "Description");
  EXPECT_FALSE(List().Hierarchical());  // flat rows, no room kept for a disclosure triangle
  EXPECT_EQ(Text("T_StartFrame"), "0");
  EXPECT_EQ(Text("L_StartShape"), "-");
  EXPECT_EQ(Caption(), "Create New Stream Definition");
  EXPECT_EQ(Text("L_SR1"), "Sampling Rate :");
  EXPECT_FALSE(Shown("L_BRACapacity"));
  Load();
  ASSERT_EQ(Rows().RowCount(), 2);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(Column(4), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(Column(7), (std::vector<std::string>{"Audio : 2 channels, 16 bit / 48 kHz", "BRA : 2 data bytes/frame"}));
  EXPECT_TRUE(Rows().CellCheck(0, 1));
  // Row 0 is shown after the load: the worked example of 48 kHz over 3
  // blocks in 16 frames.
  EXPECT_EQ(Text("T_StartFrame"), "6");
  EXPECT_EQ(Text("L_StartShape"), "48 x 2");
  EXPECT_EQ(Text("T_EndFrame"), "40");
  EXPECT_EQ(Text("PopDevAddr"), "2");
  EXPECT_EQ(Text("PopPortNbr"), "1");
  EXPECT_EQ(Text("T_SampleSize"), "16");
  EXPECT_EQ(Text("T_SampleInterval"), "512");
  EXPECT_EQ(Text("PopActiveChannels"), "2");
  EXPECT_EQ(Text("L_XBlocks"), "3 blocks");
  EXPECT_EQ(Text("L_YFrames"), "16 frames");
  EXPECT_EQ(Text("L_SampleRate"), "48 kHz");
  EXPECT_EQ(Text("L_PayloadRate"), "48 kHz (interval=512)");
  EXPECT_EQ(Working().iPortEnable, 3);
  EXPECT_TRUE(Messages().empty());
  // A heading click leaves the order.
  wxWindow* header = List().Body()->GetParent();
  ClickAt(header->ClientToScreen(wxPoint(250, 5)));
  EXPECT_EQ(Column(4), (std::vector<std::string>{"1", "0"}));
}

// On a capture without a detected stream the panel keeps the window's own
// choices, device 1 and port 1: the definition made from them is an audio
// stream with its rate, in the list and in the viewer.
TEST_F(StreamsPageTest, ShownPortOfAFreshWindowIsThePortFiled) {
  Load(false);
  ASSERT_EQ(Rows().RowCount(), 0);
  ASSERT_EQ(Text("PopDevAddr"), "1");
  ASSERT_EQ(Text("PopPortNbr"), "1");
  Type("T_StartFrame", "11");
  Type("T_EndFrame", "32");
  Type("T_SampleSize", "16");
  Type("T_SampleInterval", "96");
  EXPECT_EQ(Text("L_SR1"), "Sampling Rate :");
  EXPECT_EQ(Text("L_SampleRate"), "256 kHz");
  EXPECT_EQ(Text("L_PayloadRate"), "256 kHz (interval=96)");
  PressButton();
  ASSERT_EQ(Rows().RowCount(), 1);
  EXPECT_EQ(Rows().Cell(0, 3), "1");
  EXPECT_EQ(Rows().Cell(0, 4), "1");
  EXPECT_EQ(Rows().Cell(0, 7), "Audio : 1 channels, 16 bit / 256 kHz");
  menus_.QueueChoice("ShowStreamContent");
  ClickRow(0, 150, true);
  ASSERT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(DataStreamViewIfOpen()); }));
  DataStreamView& v = *DataStreamViewIfOpen();
  EXPECT_TRUE(PumpUntil([&v] { return !v.Busy(); }));
  EXPECT_EQ(v.L_ChannelRate().Text(), "Channel Rate : 256 kHz");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StreamsPageTest, StateTableWithRealInput) {
  Load();
  FileStream(2, 1, 6, 512);
  ASSERT_EQ(Rows().RowCount(), 3);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"A", "M", "A"}));
  EXPECT_EQ(Column(6), (std::vector<std::string>{"0", "1", "0"}));
  EXPECT_EQ(dp0_refreshes_, 1);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* caption;
  };
  const char* create = "Create New Stream Definition";
  const char* update = "Update Stream Definition";
  const std::vector<Step> steps = {
      {"click M", [&] { ClickRow(1); }, update},
      {"click A", [&] { ClickRow(0); }, create},
      {"click M again", [&] { ClickRow(1); }, update},
      {"Escape", [&] { Key(WXK_ESCAPE); }, create},
      {"click M", [&] { ClickRow(1); }, update},
      {"press below the rows", [&] { ClickRow(6); }, create},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Caption(), s.caption) << s.what;
    EXPECT_EQ(ChoicesEnabled(), std::string(s.caption) == create) << s.what;
  }
  EXPECT_EQ(Rows().SelCount(), 0);  // Escape and the press below left none

  // Arrows show the neighbours but keep the selected stream and the mode.
  ClickRow(1);
  ASSERT_EQ(Selected(), (StreamRef{0, 0, 1}));
  Key(WXK_DOWN);
  EXPECT_EQ(Text("PopPortNbr"), "0");
  EXPECT_EQ(Text("L_SR1"), "Max BRA net bandwidth :");
  EXPECT_TRUE(Rows().Selected(2));
  Key(WXK_DOWN);
  EXPECT_TRUE(Rows().Selected(2));
  Key(WXK_UP);
  Key(WXK_UP);
  Key(WXK_UP);
  EXPECT_TRUE(Rows().Selected(0));
  EXPECT_EQ(Text("PopPortNbr"), "1");
  EXPECT_EQ(Selected(), (StreamRef{0, 0, 1}));
  EXPECT_EQ(Caption(), update);

  // Delete on an A row: nothing.
  ClickRow(0);
  Key(WXK_DELETE);
  EXPECT_EQ(Rows().RowCount(), 3);
  EXPECT_EQ(Caption(), create);
  // Delete on the M row: gone, create mode, no selection left on it.
  ClickRow(1);
  Key(WXK_BACK);
  EXPECT_EQ(Rows().RowCount(), 2);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(M().CapturedDevices[0].Ports[0].Streams.size(), 1U);
  EXPECT_EQ(Caption(), create);
  EXPECT_TRUE(ChoicesEnabled());
  EXPECT_EQ(Selected(), StreamRef{});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StreamsPageTest, SwatchOnlyInColumnZero) {
  Load();
  M().CapturedDevices[0].Ports[0].Streams[0].SlotColor = 0x20C040;
  M().CapturedDevices[0].Ports[1].Streams[0].SlotColor = 0xC02080;
  Key(WXK_ESCAPE);
  EXPECT_TRUE(ui::test::Drawn(List().Body()));
  const wxPoint origin = List().Body()->ClientToScreen(wxPoint(0, 0));
  const int rh = List().RowHeight();
  const wxImage img = mainwindow::test::GrabScreen(origin.x, origin.y, 390, 4 * rh);
  const std::vector<int> widths = List().ColumnWidthsActual();
  for (int row = 0; row < 3; ++row) {
    const uint32_t want = row == 0 ? 0x20C040u : row == 1 ? 0xC02080u : 0xFFFFFFu;
    EXPECT_EQ(StreamsPageRgb(img, 12, row * rh + rh / 2), want) << row;
    EXPECT_EQ(StreamsPageRgb(img, 4, row * rh + 3), want) << row;        // 3 right, 2 down
    EXPECT_EQ(StreamsPageRgb(img, 1, row * rh + rh / 2), 0xFFFFFFu) << row;  // outside the swatch
    int x = widths[0];
    for (int c = 1; c < 8; ++c) {
      // Every other column has white around its content.
      EXPECT_EQ(StreamsPageRgb(img, x + widths[static_cast<size_t>(c)] - 2, row * rh + 2), 0xFFFFFFu) << row << "," << c;
      x += widths[static_cast<size_t>(c)];
    }
  }
  // A row whose stream went away: no swatch, one message after the paints.
  M().CapturedDevices[0].Ports[1].Streams.clear();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(ui::test::Drawn(List().Body()));
  const wxImage after = mainwindow::test::GrabScreen(origin.x, origin.y, 40, 2 * rh);
  EXPECT_EQ(StreamsPageRgb(after, 12, rh + rh / 2), 0xFFFFFFu);
  EXPECT_EQ(StreamsPageRgb(after, 12, rh / 2), 0x20C040u);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error in ListBoxDataPort_CellBackGroundPaint"}));
}

// Outside a load the rows are the model's as of the last fill: a row whose
// device or port the model no longer has gets no swatch and no message, one
// whose port has fewer streams than its "#" is a fault and is told.
TEST_F(StreamsPageTest, SwatchOfARowTheModelNoLongerHas) {
  const fs::path two = WritePorts("two.ktr", {1, 2});
  struct Case {
    const char* what;
    std::function<void(TraceModel&)> edit;
    std::vector<bool> drawn;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"port 2 gone", [](TraceModel& m) { m.CapturedDevices[0].Ports.pop_back(); }, {true, false}, {}},
      {"device gone", [](TraceModel& m) { m.CapturedDevices[0].Address = 7; }, {false, false}, {}},
      {"no device at all", [](TraceModel& m) { m.CapturedDevices.clear(); }, {false, false}, {}},
      {"port 2 without streams", [](TraceModel& m) { m.CapturedDevices[0].Ports[1].Streams.clear(); },
       {true, false}, {"Error in ListBoxDataPort_CellBackGroundPaint"}},
  };
  for (const Case& c : cases) {
    LoadFile(two);
    ASSERT_EQ(Column(4), (std::vector<std::string>{"1", "2"})) << c.what;
    const std::vector<uint32_t> colours = {M().CapturedDevices[0].Ports[0].Streams[0].SlotColor & 0xFFFFFFu,
                                           M().CapturedDevices[0].Ports[1].Streams[0].SlotColor & 0xFFFFFFu};
    ASSERT_NE(colours[0], 0xFFFFFFu);
    ASSERT_NE(colours[1], 0xFFFFFFu);
    ASSERT_EQ(Swatches(2), colours) << c.what;
    const size_t before = Messages().size();
    c.edit(M());
    const std::vector<uint32_t> seen = Swatches(2);
    for (size_t row = 0; row < 2; ++row)
      EXPECT_EQ(seen[row], c.drawn[row] ? colours[row] : 0xFFFFFFu) << c.what << ", row " << row;
    EXPECT_EQ(MessagesAfterPaints(before), c.messages) << c.what;
  }
}

// While a load replaces the capture, the list still shows the rows of the
// trace before it until "LoadKtr" empties it and "Update" fills it again.
// Held at two points of a one-stream load over a two-stream trace, with its
// events held back, the old rows are painted without a swatch and without a
// message; as soon as "Update" is handled the new rows have their swatches,
// while the load still waits before "Hide".
TEST_F(StreamsPageTest, RowsOfTheTraceBeforeDrawNothingWhileALoadReplacesIt) {
  const fs::path two = WritePorts("two.ktr", {1, 2});
  const fs::path one = WritePorts("one.ktr", {1});
  struct Point {
    const char* what;
    const char* pass;
    int64_t index;
    size_t events;  // held when the worker is there
  };
  // After ResetCapture, before the first frame is read; after the read and
  // the analysis, in the load's last wait before "Hide".
  const std::vector<Point> points = {{"after the reset", "FileLoadKtrRev2", 0, 1},
                                     {"after the analysis", "LoadTask", 0, 3}};
  ui::Task& task = w_->TaskLoadKtr();
  for (const Point& point : points) {
    LoadFile(two);
    ASSERT_EQ(Column(4), (std::vector<std::string>{"1", "2"})) << point.what;
    Key(WXK_ESCAPE);
    ASSERT_EQ(Rows().SelCount(), 0);
    const size_t before = Messages().size();

    std::atomic<bool> held{false}, release{false};
    M().Probe = [&](std::string_view pass, int64_t index) {
      if (pass != point.pass || index != point.index) return;
      ui::ProgramUnlocked unlocked;
      held = true;
      qvo::test::WaitUntil([&] { return release.load(); }, qvo::test::kPatience, std::chrono::milliseconds(1));
    };
    // The load's events wait here until the test hands them on.
    std::vector<ui::Dictionary> events;
    const auto update = task.OnUpdateUI;
    task.OnUpdateUI = [&events](const ui::Dictionary& args) { events.push_back(args); };
    const auto handOn = [&] {
      ui::ProgramLockGuard hold;
      task.OnUpdateUI = update;
      for (const ui::Dictionary& args : events) update(args);
      events.clear();
    };

    dialogs_.QueuePath(one.string());
    ASSERT_TRUE(w_->Menu().Dispatch("FileOpenKTRCapture"));
    ASSERT_TRUE(PumpUntil([&] { return held.load() && events.size() == point.events; })) << point.what;
    EXPECT_EQ(M().flgResultsPending, 1) << point.what;
    ASSERT_EQ(Rows().RowCount(), 2) << point.what;  // the rows of the trace before
    EXPECT_EQ(Swatches(2), (std::vector<uint32_t>{0xFFFFFFu, 0xFFFFFFu})) << point.what;
    // A click, a key or the "En" box on an old row selects, shows or
    // switches no stream of the new trace.
    ClickRow(0);
    Key(WXK_DOWN);
    ClickRow(0, List().ColumnWidthsActual()[0] + 9);
    EXPECT_EQ(Selected(), StreamRef{}) << point.what;
    for (const Device& d : M().CapturedDevices)
      for (const DataPort& p : d.Ports)
        for (const Stream& stream : p.Streams) EXPECT_EQ(stream.Enable, 1) << point.what;
    EXPECT_EQ(MessagesAfterPaints(before), std::vector<std::string>{}) << point.what;

    if (std::string_view(point.pass) == "LoadTask") {
      wxWindow* page = w_->Find("TabPanelAnalyzer")->Widget();
      const wxPoint at = page->GetScreenPosition();
      const wxImage shot = mainwindow::test::GrabScreen(at.x, at.y, page->GetSize().x, page->GetSize().y);
      ASSERT_TRUE(shot.IsOk());
      EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("streams_page_while_loading.png"), wxBITMAP_TYPE_PNG));
      handOn();
      ASSERT_EQ(Column(4), (std::vector<std::string>{"1"})) << point.what;
      EXPECT_EQ(M().flgResultsPending, 0);
      EXPECT_NE(task.GetState(), ui::Thread::State::NotRunning);  // still before "Hide"
      EXPECT_TRUE(w_->L_ProgressImport().Visible());
      EXPECT_EQ(Swatches(1), std::vector<uint32_t>{M().CapturedDevices[0].Ports[0].Streams[0].SlotColor & 0xFFFFFFu});
      ClickRow(0);
      EXPECT_EQ(Selected(), (StreamRef{0, 0, 0}));
      Key(WXK_ESCAPE);
    }
    handOn();
    release = true;
    ASSERT_TRUE(PumpUntil([this] { return LoadDone(); })) << point.what;
    M().Probe = nullptr;
    ASSERT_EQ(Column(4), (std::vector<std::string>{"1"})) << point.what;
    EXPECT_EQ(Swatches(1), std::vector<uint32_t>{M().CapturedDevices[0].Ports[0].Streams[0].SlotColor & 0xFFFFFFu})
        << point.what;
    EXPECT_EQ(MessagesAfterPaints(before), std::vector<std::string>{}) << point.what;
  }
}

// The two traces opened over each other again and again while the window
// is painted all the time: no message box comes up, and each load ends with
// its own rows.
TEST_F(StreamsPageTest, TracesOpenedOverEachOtherShowNoBox) {
  const fs::path two = WritePorts("two.ktr", {1, 2});
  const fs::path one = WritePorts("one.ktr", {1});
  LoadFile(two);
  for (int i = 0; i < 20; ++i) {
    const bool second = i % 2 == 0;
    dialogs_.QueuePath((second ? one : two).string());
    ASSERT_TRUE(w_->Menu().Dispatch("FileOpenKTRCapture"));
    ASSERT_TRUE(PumpUntil([this] {
      w_->Frame()->Refresh();
      return LoadDone();
    }));
    EXPECT_EQ(Column(4), second ? std::vector<std::string>{"1"} : (std::vector<std::string>{"1", "2"})) << i;
  }
  EXPECT_EQ(MessagesAfterPaints(), std::vector<std::string>{});
}

TEST_F(StreamsPageTest, EnBoxRedrawsTheFrame) {
  Load();
  w_->ShowFrame(6);
  int row = 0, column = 0;
  ASSERT_TRUE(OwnedSlot(2, 1, 0, row, column));
  const Color colour = M().CapturedDevices[0].Ports[0].Streams[0].SlotColor;
  EXPECT_TRUE(SlotShows(row, column, colour));
  ClickRow(1);  // another stream selected first
  ClickRow(0, List().ColumnWidthsActual()[0] + 9);
  EXPECT_FALSE(Rows().CellCheck(0, 1));
  EXPECT_EQ(M().CapturedDevices[0].Ports[0].Streams[0].Enable, 0);
  EXPECT_EQ(Selected(), (StreamRef{0, 0, 0}));
  EXPECT_TRUE(Rows().Selected(0));
  EXPECT_EQ(Text("PopPortNbr"), "1");
  EXPECT_EQ(M().iFrameID, 6U);
  EXPECT_FALSE(OwnedSlot(2, 1, 0, row, column));
  EXPECT_FALSE(SlotShows(row, column, colour));
  ClickRow(0, List().ColumnWidthsActual()[0] + 9);
  EXPECT_EQ(M().CapturedDevices[0].Ports[0].Streams[0].Enable, 1);
  EXPECT_TRUE(SlotShows(row, column, colour));
}

TEST_F(StreamsPageTest, WorkedExamplesOfThePanel) {
  Load();
  // Group count 2 and an interval of 513 show 256; 96 slots in a 48 x 2
  // frame are 1 blocks over 1 frames.
  Stream& s = M().CapturedDevices[0].Ports[0].Streams[0];
  s.iBlockGroupCount = 2;
  s.iSampleInterval = 513;
  s.fSampleRate = 96;
  ClickRow(0);
  EXPECT_EQ(Text("T_SampleInterval"), "256");
  EXPECT_EQ(Text("PopBlockGroupCount"), "2");
  EXPECT_EQ(Text("L_SampleRate"), "96 kHz");
  EXPECT_EQ(Text("L_PayloadRate"), "48 kHz (interval=513)");
  EXPECT_EQ(Working().iSampleInterval, 512);  // the field times the group
  s.iBlockGroupCount = 1;
  s.iSampleInterval = 96;
  ClickRow(0);
  EXPECT_EQ(Text("L_XBlocks"), "1 blocks");
  EXPECT_EQ(Text("L_YFrames"), "1 frames");
  // Typing keeps the span, and the rate follows the interval.
  Type("T_SampleInterval", "256");
  EXPECT_EQ(Text("L_XBlocks"), "1 blocks");
  EXPECT_EQ(Text("L_SampleRate"), "96 kHz");
  EXPECT_EQ(Text("L_PayloadRate"), "96 kHz (interval=256)");
  // A start frame outside the trace leaves shape, rates and definition.
  Type("T_StartFrame", "400");
  EXPECT_EQ(Text("L_StartShape"), "48 x 2");
  EXPECT_EQ(Text("L_SampleRate"), "96 kHz");
  EXPECT_EQ(Working().iFrameRows, 48);
  Type("T_StartFrame", "31");
  EXPECT_EQ(Text("L_StartShape"), "48 x 16");
  EXPECT_EQ(Working().iFrameCols, 16);
  // The BRA row: block size and bandwidth.
  ClickRow(1);
  EXPECT_EQ(Text("L_SR1"), "Max BRA net bandwidth :");
  EXPECT_TRUE(Shown("L_BRACapacity"));
  EXPECT_EQ(Text("L_BRACapacity"), "12 bytes (2 Data bytes)");
  EXPECT_EQ(Text("L_SampleRate"), "512 kBps");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StreamsPageTest, HandlerCascades) {
  Load();
  ClickRow(0);
  // Port 0 resets the four choices and turns to the BRA figures.
  Popup("PopPortFlowMode").SetListIndex(2);
  Popup("PopBlockGroupCount").SetListIndex(2);
  Popup("PopActiveChannels").SetListIndex(3);
  const double rate = Working().fSampleRate;
  Popup("PopPortNbr").SetListIndex(0);
  for (const char* name : {"PopPortFlowMode", "PopBlockPackingMode", "PopActiveChannels", "PopBlockGroupCount"})
    EXPECT_EQ(Popup(name).ListIndex(), 0) << name;
  EXPECT_EQ(Working().iPortEnable, 1);
  EXPECT_EQ(Working().iBlockGroupCount, 1);
  EXPECT_EQ(Working().fSampleRate, rate);
  EXPECT_EQ(Text("L_SR1"), "Max BRA net bandwidth :");
  EXPECT_TRUE(Shown("L_SR2"));
  // Port 2: the sampling rate again, the choices stay.
  Popup("PopPortNbr").SetListIndex(2);
  EXPECT_EQ(Text("L_SR1"), "Sampling Rate :");
  EXPECT_FALSE(Shown("L_BRACapacity"));
  EXPECT_EQ(Text("L_SampleRate"), "48 kHz");
  EXPECT_EQ(Popup("PopActiveChannels").ListIndex(), 0);
  // Offset 300 splits into 44 and 1 and joins back.
  Type("T_BlockOffset", "300");
  EXPECT_EQ(Working().iBlockOffset, 300);
  EXPECT_FALSE(Shown("T_SubBlockOffset"));
  Popup("PopBlockPackingMode").SetListIndex(1);
  EXPECT_EQ(Text("T_BlockOffset"), "44");
  EXPECT_EQ(Text("T_SubBlockOffset"), "1");
  EXPECT_TRUE(Shown("T_SubBlockOffset"));
  EXPECT_TRUE(Shown("Label20"));
  Popup("PopBlockPackingMode").SetListIndex(0);
  EXPECT_EQ(Working().iBlockOffset, 300);
  EXPECT_EQ(Working().iSubBlockOffset, 0);
  EXPECT_EQ(Text("T_BlockOffset"), "300");
  EXPECT_FALSE(Shown("Label25"));
  // Size 0 or nothing gives "1".
  for (const char* typed : {"0", ""}) {
    Type("T_SampleSize", typed);
    EXPECT_EQ(Text("T_SampleSize"), "1") << typed;
    EXPECT_EQ(Working().iSampleLength, 1) << typed;
  }
  Type("T_SampleSize", "24");
  EXPECT_EQ(Working().iSampleLength, 24);
  // Group count 3 with 100 typed: interval 300, the payload a third.
  Type("T_SampleInterval", "100");
  const std::string sampling = Text("L_SampleRate");
  Popup("PopBlockGroupCount").SetListIndex(2);
  EXPECT_EQ(Working().iSampleInterval, 300);
  EXPECT_EQ(Text("L_SampleRate"), sampling);
  const std::string payload = Text("L_PayloadRate");
  EXPECT_EQ(payload.substr(payload.find(" kHz")), " kHz (interval=300)");
  EXPECT_NEAR(std::stod(payload), 245.76 / 3, 1e-9);
  // Four channels: mask 15.
  Popup("PopActiveChannels").SetListIndex(3);
  EXPECT_EQ(Working().iPortEnable, 15);
}

TEST_F(StreamsPageTest, CreatesUpdatesAndSpan) {
  Load();
  // Two creates give two colours; port 2 is made on device 2.
  FileStream(2, 2, 6, 512);
  FileStream(2, 2, 6, 512);
  ASSERT_EQ(Rows().RowCount(), 4);
  Device& d = M().CapturedDevices[0];
  ASSERT_EQ(d.Ports.size(), 3U);
  EXPECT_EQ(d.Ports[2].Number, 2);
  ASSERT_EQ(d.Ports[2].Streams.size(), 2U);
  EXPECT_NE(d.Ports[2].Streams[0].SlotColor, d.Ports[2].Streams[1].SlotColor);
  EXPECT_EQ(d.Ports[2].Streams[0].Mode, 1);
  EXPECT_EQ(d.Ports[2].Streams[0].iEndFrame, 40U);

  // The filed stream shows in the frame view's ownership map of its frames
  // (the detected streams and the second copy, on the same slots, switched
  // off).
  d.Ports[0].Streams[0].Enable = 0;
  d.Ports[1].Streams[0].Enable = 0;
  d.Ports[2].Streams[1].Enable = 0;
  w_->ShowFrame(6);
  int slotRow = 0, slotColumn = 0;
  ASSERT_TRUE(OwnedSlot(2, 2, 0, slotRow, slotColumn));
  EXPECT_TRUE(SlotShows(slotRow, slotColumn, d.Ports[2].Streams[0].SlotColor));
  w_->ShowFrame(3);
  EXPECT_FALSE(OwnedSlot(2, 2, 0, slotRow, slotColumn));

  // An update keeps colour and BRA blocks and loses the samples.
  Stream& first = d.Ports[2].Streams[0];
  const Color colour = first.SlotColor;
  first.BRABlocks.resize(3);
  first.flgPCM = 1;
  first.iSamplesPCM = {1, 2, 3};
  const int row = RowOf("2", "2", "0");
  ClickRow(row);
  ASSERT_EQ(Caption(), "Update Stream Definition");
  Type("T_SampleSize", "24");
  PressButton();
  Stream& updated = M().CapturedDevices[0].Ports[2].Streams[0];
  EXPECT_EQ(updated.SlotColor, colour);
  EXPECT_EQ(updated.BRABlocks.size(), 3U);
  EXPECT_EQ(updated.iSampleLength, 24);
  EXPECT_EQ(updated.flgPCM, 0);
  EXPECT_TRUE(updated.iSamplesPCM.empty());
  EXPECT_EQ(Rows().RowCount(), 4);

  // Span 125 with 96,000 slot words in 48 x 16 frames.
  FileStream(3, 4, 30, 1000);
  const int32_t device = FindDevice(M(), 3);
  ASSERT_GE(device, 0);
  const Stream& wide = M().CapturedDevices[static_cast<size_t>(device)].Ports.at(0).Streams.at(0);
  EXPECT_EQ(wide.iFrameCols, 16);
  EXPECT_EQ(wide.iNbrOfFrames, 125);
  EXPECT_EQ(wide.iFrameBits.size(), 96000U);
  EXPECT_EQ(RowOf("3", "4", "0"), 4);  // the new device's row comes last
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StreamsPageTest, NewLoadReturnsToCreateMode) {
  Load();
  FileStream(2, 1, 6, 512);
  ClickRow(1);
  ASSERT_EQ(Caption(), "Update Stream Definition");
  Load();
  EXPECT_EQ(Caption(), "Create New Stream Definition");
  EXPECT_TRUE(ChoicesEnabled());
  // The button now files a new stream and leaves the detected ones alone.
  const Stream before = M().CapturedDevices[0].Ports[0].Streams[0];
  PressButton();
  EXPECT_EQ(M().CapturedDevices[0].Ports[0].Streams[0].Mode, 0);
  EXPECT_EQ(M().CapturedDevices[0].Ports[0].Streams[0].SlotColor, before.SlotColor);
  EXPECT_EQ(M().CapturedDevices[0].Ports[0].Streams.size(), 2U);
}

TEST_F(StreamsPageTest, RowMenuWithRealRightClicks) {
  Load();
  // Right click on the BRA row after a left click on the audio row: the
  // menu offers the library only, and it acts on the BRA row's stream.
  ClickRow(0);
  menus_.QueueChoice("AddToStreamLibrary");
  ClickRow(1, 150, true);
  ASSERT_EQ(menus_.offered.size(), 1U);
  EXPECT_EQ(menus_.offered[0], (std::vector<std::string>{"Add definition to Stream Library"}));
  EXPECT_EQ(Selected(), (StreamRef{0, 1, 0}));
  EXPECT_EQ(Text("PopPortNbr"), "0");
  ASSERT_EQ(library_shown_, (std::vector<int64_t>{0}));
  const StreamCollection& set = *Module1::Streams[0];
  ASSERT_EQ(set.DataStream.size(), 1U);
  EXPECT_EQ(set.DataStream[0].Name, "BRA : 2 data bytes/frame");
  EXPECT_EQ(set.iBusFrequency, 12288000);
  EXPECT_EQ(set.iFrameRows, 0);  // 48 rows
  EXPECT_EQ(set.iFrameColumns, 0);
  // Below the rows both items are offered, and the selection stays.
  ClickRow(5, 150, true);
  ASSERT_EQ(menus_.offered.size(), 2U);
  EXPECT_EQ(menus_.offered[1].size(), 2U);
  EXPECT_EQ(Selected(), (StreamRef{0, 1, 0}));
  // The audio row offers both; "Show Stream Content" extracts its samples
  // and opens the viewer on it.
  menus_.QueueChoice("ShowStreamContent");
  ClickRow(0, 150, true);
  ASSERT_EQ(menus_.offered.size(), 3U);
  EXPECT_EQ(menus_.offered[2],
            (std::vector<std::string>{"Add definition to Stream Library", "Show Stream Content"}));
  EXPECT_EQ(Selected(), (StreamRef{0, 0, 0}));
  PumpUntil([] { return ui::test::ShownOnScreen(DataStreamViewIfOpen()); });
  EXPECT_TRUE(ui::test::ShownOnScreen(DataStreamViewIfOpen()));
  EXPECT_EQ(w_->ExtractedStream(), (StreamRef{0, 0, 0}));
  EXPECT_EQ(M().CapturedDevices[0].Ports[0].Streams[0].flgPCM, 1);
}

TEST_F(StreamsPageTest, DeletingClosesTheViewerOnIt) {
  Load();
  FileStream(2, 1, 6, 512);
  menus_.QueueChoice("ShowStreamContent");
  ClickRow(1, 150, true);
  PumpUntil([] { return ui::test::ShownOnScreen(DataStreamViewIfOpen()); });
  ASSERT_EQ(M().flgShowDataStream, 1);
  ClickRow(1);
  Key(WXK_DELETE);
  PumpUntil([] { return !DataStreamViewOpen(); });
  EXPECT_FALSE(DataStreamViewOpen());
  EXPECT_EQ(M().flgShowDataStream, 0);
  EXPECT_EQ(Selected(), StreamRef{});
  EXPECT_EQ(Rows().RowCount(), 2);
}

TEST_F(StreamsPageTest, NothingChangesTheModelWhileALoadFillsIt) {
  Load();
  FileStream(2, 1, 6, 512);
  ASSERT_EQ(Rows().RowCount(), 3);
  // As from the start of a load until its pages are refreshed.
  M().flgResultsPending = 1;
  PressButton();
  ClickRow(1);
  Key(WXK_DELETE);
  menus_.QueueChoice("AddToStreamLibrary");
  ClickRow(1, 150, true);
  EXPECT_EQ(M().CapturedDevices[0].Ports[0].Streams.size(), 2U);
  EXPECT_EQ(Rows().RowCount(), 3);
  EXPECT_TRUE(library_shown_.empty());
  EXPECT_TRUE(Module1::Streams[0]->DataStream.empty());
  EXPECT_EQ(menus_.offered.size(), 1U);
  // Once the pages are refreshed, the same input acts.
  M().flgResultsPending = 0;
  ClickRow(0);  // two right clicks in a row would be a double click
  menus_.QueueChoice("AddToStreamLibrary");
  ClickRow(1, 150, true);
  EXPECT_EQ(library_shown_, (std::vector<int64_t>{0}));
  ClickRow(1);
  Key(WXK_DELETE);
  EXPECT_EQ(Rows().RowCount(), 2);
}

// A data-port-0 stream: its bandwidth caption and figures read whole.
TEST_F(StreamsPageTest, PortZeroRowReadsWhole) {
  Load();
  ClickRow(1);
  ASSERT_EQ(Text("L_SR1"), "Max BRA net bandwidth :");
  ASSERT_TRUE(ui::test::Drawn(w_->Find("L_SR1")->Widget()));
  for (const char* name : {"L_SR1", "L_SR2", "L_SR3", "L_SampleRate", "L_BRACapacity", "L_PayloadRate"})
    EXPECT_EQ(ui::test::WholeTextCut(w_->Find(name)->Widget()), "") << name << ": " << Text(name);
  wxWindow* frame = w_->Find("TabPanelAnalyzer")->Widget();
  const wxPoint origin = frame->GetScreenPosition();
  const wxImage shot = mainwindow::test::GrabScreen(origin.x, origin.y, frame->GetSize().x, frame->GetSize().y);
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("streams_page_port0.png"), wxBITMAP_TYPE_PNG));
}

// Each row's panel reads whole: a PCM row, the port-0 (BRA) row, and a
// stream of interval 704 at 12.288 MHz, whose payload rate has no end, both
// while its interval is typed and when its row is chosen.
TEST_F(StreamsPageTest, EveryRowsPanelReadsWhole) {
  Load();
  ui::test::DrawnTextLog drawn;
  for (int row : {0, 1}) {
    ClickRow(row);
    ASSERT_TRUE(PumpUntil([&] { return Rows().Selected(row); })) << row;
    EXPECT_EQ(Text("L_SR1"), row == 1 ? "Max BRA net bandwidth :" : "Sampling Rate :");
    drawn.SetContext("stream row " + std::to_string(row));
    const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
    EXPECT_TRUE(cut.empty()) << "row " << row << ": " << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  }
  constexpr const char* kRate = "34.909 kHz (interval=704)";
  FileStream(2, 2, 6, 704);
  EXPECT_EQ(Text("L_PayloadRate"), kRate);
  const int row = RowOf("2", "2", "0");
  ASSERT_GE(row, 0);
  ClickRow(0);
  ASSERT_TRUE(PumpUntil([&] { return Rows().Selected(0); }));
  ClickRow(row);
  ASSERT_TRUE(PumpUntil([&] { return Rows().Selected(row); }));
  EXPECT_EQ(Text("L_PayloadRate"), kRate);
  // The model keeps the rate whole.
  EXPECT_DOUBLE_EQ(M().CapturedDevices[0].Ports[2].Streams[0].fSampleRate, 0.002 * kClock / 704);
  drawn.SetContext("interval 704");
  const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << "interval 704: " << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  wxWindow* frame = w_->Find("TabPanelAnalyzer")->Widget();
  const wxPoint origin = frame->GetScreenPosition();
  const wxImage shot = mainwindow::test::GrabScreen(origin.x, origin.y, frame->GetSize().x, frame->GetSize().y);
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("streams_page_interval_704.png"), wxBITMAP_TYPE_PNG));
}

// The description cells at the window's size: each rate reads whole with
// its unit, with fewer decimals where the cell is narrow, while the
// stream's name keeps the whole rate.
TEST_F(StreamsPageTest, DescriptionRatesReadWhole) {
  Load();
  struct Case {
    int port, size, interval;
    const char* cell;
    const char* name;
  };
  const std::vector<Case> cases = {
      {2, 16, 511, "Audio : 2 channels, 16 bit / 48 kHz", "Audio : 2 channels, 16 bit / 48.093933463796475 kHz"},
      {3, 16, 704, "Audio : 2 channels, 16 bit / 35 kHz", "Audio : 2 channels, 16 bit / 34.90909090909091 kHz"},
      {4, 8, 384, "Audio : 2 channels, 8 bit / 64 kHz", "Audio : 2 channels, 8 bit / 64 kHz"},
      {5, 8, 400, "Audio : 2 channels, 8 bit / 61.4 kHz", "Audio : 2 channels, 8 bit / 61.44 kHz"},
  };
  for (const Case& c : cases) {
    Key(WXK_ESCAPE);
    Type("T_SampleSize", std::to_string(c.size));
    FileStream(2, c.port, 6, c.interval);
  }
  ui::test::DrawnTextLog drawn;
  drawn.KeepAll(true);
  drawn.SetContext("description cells");
  const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << ui::test::Joined(cut);
  for (const Case& c : cases) {
    const int row = RowOf("2", std::to_string(c.port), "0");
    ASSERT_GE(row, 0) << c.port;
    EXPECT_EQ(Rows().Cell(row, 7), c.cell);
    const int32_t device = FindDevice(M(), 2);
    ASSERT_GE(device, 0);
    bool whole = false;
    for (const ui::DrawnText& t : drawn.Drawn())
      if (t.text == c.cell) whole = whole || t.x + t.width <= t.area_x + t.area_width;
    std::string seen;
    for (const ui::DrawnText& t : drawn.Drawn())
      if (t.text.rfind("Audio", 0) == 0)
        seen += "\n  \"" + t.text + "\" " + std::to_string(t.x) + "+" + std::to_string(t.width) + " in " +
                std::to_string(t.area_x) + "+" + std::to_string(t.area_width);
    EXPECT_TRUE(whole) << c.cell << " drawn whole inside its cell; drawn:" << seen;
    for (const DataPort& port : M().CapturedDevices[static_cast<size_t>(device)].Ports)
      if (port.Number == c.port) EXPECT_EQ(port.Streams.at(0).Name, c.name);
  }
  wxWindow* frame = w_->Find("TabPanelAnalyzer")->Widget();
  const wxPoint origin = frame->GetScreenPosition();
  const wxImage shot = mainwindow::test::GrabScreen(origin.x, origin.y, frame->GetSize().x, frame->GetSize().y);
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("streams_page_rates.png"), wxBITMAP_TYPE_PNG));
}

TEST_F(StreamsPageTest, Screenshot) {
  Load();
  FileStream(2, 2, 6, 512);
  ClickRow(0);
  wxWindow* frame = w_->Find("TabPanelAnalyzer")->Widget();
  EXPECT_TRUE(ui::test::Drawn(frame));
  const wxPoint origin = frame->GetScreenPosition();
  const wxSize size = frame->GetSize();
  const wxImage shot = mainwindow::test::GrabScreen(origin.x, origin.y, size.GetWidth(), size.GetHeight());
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("streams_page.png"), wxBITMAP_TYPE_PNG));
  // The swatch of the unselected hand-made row is on screen.
  const wxPoint row = List().Body()->ClientToScreen(wxPoint(12, 2 * List().RowHeight() + List().RowHeight() / 2));
  EXPECT_EQ(StreamsPageRgb(shot, row.x - origin.x, row.y - origin.y),
            M().CapturedDevices[0].Ports[2].Streams[0].SlotColor);
}

}  // namespace
}  // namespace plomar::viewers
