// The trace parser's "Registers" page under Xvfb, driven by real clicks and
// keys where the user would act: the device choice with each device's bound,
// Return in the bound field, sorting by heading, the access history menu and
// the move to its frame or BRA block, the BRA page's stream choice refilling
// the list, the mismatch stepping, the export through the File menu and a
// screenshot.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/trace/command_lists.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/bra_page.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/register_page.h"
#include "plomar/viewers/streams_page.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/viewers/bra_frames.h"
#include "tests/plomar/trace/frame_view_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/viewers/parser_page_fixture.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

namespace fs = std::filesystem;
using plomar::test::AddDevice;
using plomar::test::AddFrames;
using plomar::test::PutBits;
using ui::test::Drawn;
using ui::test::Pump;
using ui::test::PumpUntil;

constexpr size_t kRegisterPageFrames = 2000;
constexpr uint8_t kRegisterPageDevice = 3;

// A bulk write to device 3 of two bytes at 0x105 (the frame number, 0xAB),
// carried by frames 2 and 4 of a stream that owns every slot.
std::vector<uint8_t> RegisterPageBlockBytes(size_t f) {
  if (f != 2 && f != 4) return {};
  return plomar::test::ActiveBlockBytes(kRegisterPageDevice, true, 0x05, {static_cast<uint8_t>(f), 0xAB});
}

Stream Owning(uint32_t start, uint32_t end) { return plomar::test::Owning(true, start, end); }

class RegisterPageTest : public test::ParserPageTest {
 protected:
  void SetUp() override {
    OpenParser(4, {InstallFrameView, InstallStreamsPage, InstallBraPage, InstallRegisterPage});
    ASSERT_NE(RegisterPageOf(*w_), nullptr);
  }

  // Device 5 with one register; device 3 with four registers of control-word
  // and BRA accesses and eleven data-port-0 streams: stream 1 over frames 0
  // to 20, stream 10 over 100 to 140, the others short. Listed as a finished
  // load lists a trace, with its first device chosen.
  void Populate() {
    AddFrames(M(), kRegisterPageFrames);
    for (size_t f = 0; f < 8; ++f) PutBits(M().Frames[f], RegisterPageBlockBytes(f));
    for (uint32_t f : {100U, 1200U, 1500U}) M().Frames[f].Command->ACK = 1;
    Device& d5 = AddDevice(M(), 5, 1, {});
    d5.CapturedRegisters.emplace_back().Address = 0x0002;
    d5.CapturedRegisters.back().CWWriteValue = {0x42};
    d5.CapturedRegisters.back().CWWriteFrame = {3};
    std::vector<Stream> streams;
    for (uint32_t k = 0; k <= 10; ++k) {
      streams.push_back(k == 1 ? Owning(0, 20) : k == 10 ? Owning(100, 140) : Owning(0, 8));
    }
    Device& d = AddDevice(M(), kRegisterPageDevice, 0, streams);
    std::tie(d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5) =
        std::tuple{0x10, 0x02, 0x5D, 0x07, 0x11, 0x01};
    KTRRegister& a = d.CapturedRegisters.emplace_back();
    a.Address = 0x0040;
    a.CWWriteValue = {0x1F, 0x2A, 0x3B};
    a.CWWriteFrame = {100, 1200, 1500};
    a.CWReadValue = {0x1F};
    a.CWReadFrame = {121};
    KTRRegister& b = d.CapturedRegisters.emplace_back();  // read back otherwise
    b.Address = 0x0010;
    b.CWWriteValue = {0x01};
    b.CWWriteFrame = {50};
    b.CWReadValue = {0x02};
    b.CWReadFrame = {60};
    KTRRegister& c = d.CapturedRegisters.emplace_back();  // carried by BRA blocks
    c.Address = 0x0100;
    c.BRAWriteValue = {0x77, 0x78};
    c.BRAWriteFrame = {6, 9};
    c.BRAWriteBlock = {1 | (6U << 8), 12 | (2U << 8)};  // stream 1 block 7; stream 12, none offered
    d.CapturedRegisters.emplace_back().Address = 0x0005;
    M().iNbrOfLanes = 1;
    M().flgFileDecoded = 1;
    M().flgResultsPending = 0;
    // Every tenth frame: frame 1200 is row 120.
    for (uint32_t f = 0; f < kRegisterPageFrames; f += 10) M().iFilteredID.push_back(f);
    w_->ShowFiltered(false);
    w_->InitFullList();
    w_->ScrollBarFull().SetRange(0, static_cast<int>(M().Frames.LastIndex()));
    Hooks().RefreshPages(*w_);
    Devices().SetListIndex(0);
    // Drawn as listed, before any click aims at a cell.
    EXPECT_TRUE(Drawn(w_->Frame()));
  }

  ui::PopupMenu& Devices() { return Popup("PopDeviceAddress"); }
  ui::TextField& Field() { return *w_->FindAs<ui::TextField>("T_RegEnd"); }
  ui::ScrollBar& Bar() { return *w_->FindAs<ui::ScrollBar>("ScrollBarRegError"); }
  ui::ScrollBar& Blocks() { return *w_->FindAs<ui::ScrollBar>("ScrollBarBlockCnt"); }
  ui::RowModel& Rows() { return w_->ListboxRegister().Rows(); }
  std::vector<std::string> Column(int c) {
    std::vector<std::string> out;
    for (int r = 0; r < Rows().RowCount(); ++r) out.push_back(Rows().Cell(r, c));
    return out;
  }
  int RowOf(const std::string& address) {
    for (int r = 0; r < Rows().RowCount(); ++r)
      if (Rows().Cell(r, 1) == address) return r;
    return -1;
  }
  // ---- Real input ----
  void Click(wxPoint screen, int button = wxMOUSE_BTN_LEFT) {
    EXPECT_TRUE(sim_.MouseMove(screen));
    EXPECT_TRUE(sim_.MouseClick(button));
    // The program has read the click: its time on the X server lies before.
    last_click_ = std::chrono::steady_clock::now();
  }
  // The toolkit's longest gap between the clicks of a double click.
  static std::chrono::milliseconds DoubleClickTime() {
    using Settings = void* (*)();
    using Get = void (*)(void*, const char*, ...);
    static const auto settings = reinterpret_cast<Settings>(::dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    static const auto get = reinterpret_cast<Get>(::dlsym(RTLD_DEFAULT, "g_object_get"));
    int ms = 400;
    if (settings != nullptr && get != nullptr && settings() != nullptr)
      get(settings(), "gtk-double-click-time", &ms, nullptr);
    return std::chrono::milliseconds(ms);
  }
  // A click on a heading of the register list.
  void ClickHeading(int column) {
    const std::vector<int> widths = w_->ListboxRegister().ColumnWidthsActual();
    int x = 0;
    for (int c = 0; c < column; ++c) x += widths[static_cast<size_t>(c)];
    Click(w_->ListboxRegister().Widget()->ClientToScreen(wxPoint(x + widths[static_cast<size_t>(column)] / 2, 5)));
  }
  // A right click on a cell of the register list; the scripted menus pick
  // the item named, or nothing. False when no menu was shown (it has no
  // item).
  bool RightClickCell(int row, int column, const std::string& choice = {}) {
    int x, y, w, h;
    EXPECT_TRUE(w_->ListboxRegister().CellBounds(row, column, x, y, w, h));
    if (!choice.empty()) menus_.QueueChoice(choice);
    const size_t before = menus_.offered.size();
    // Apart from the last click by more than the toolkit's double-click time,
    // so that two clicks are never one double click.
    const auto apart = last_click_ + DoubleClickTime() + std::chrono::milliseconds(50);
    EXPECT_TRUE(PumpUntil([apart] { return std::chrono::steady_clock::now() > apart; }));
    // Some cells offer no menu: judged once the list has handled the press,
    // which opens the menu where there is one.
    qvo::test::EventsHandled presses(wxEVT_RIGHT_DOWN);
    Click(w_->ListboxRegister().Widget()->ClientToScreen(wxPoint(x + w / 2, y + h / 2)), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(PumpUntil([&] { return presses.count() > 0; })) << "the right click never reached the list";
    return menus_.offered.size() > before;
  }
  // Types into the bound field and presses Return.
  void TypeBound(const std::string& text) {
    Field().SetText("");
    Click(Field().Widget()->GetScreenPosition() + wxPoint(10, Field().Widget()->GetSize().GetHeight() / 2));
    ASSERT_TRUE(PumpUntil([&] { return Field().Widget()->HasFocus(); }));
    EXPECT_TRUE(sim_.Text(text.c_str()));
    EXPECT_TRUE(sim_.Char(WXK_RETURN));
  }

  qvo::test::Input sim_;
  std::chrono::steady_clock::time_point last_click_{};
};

TEST_F(RegisterPageTest, DevicesKeepTheirBoundsAndReturnRefills) {
  Populate();
  EXPECT_EQ((std::vector<std::string>{Devices().List(0), Devices().List(1)}),
            (std::vector<std::string>{"Slave 3 : Ea=0x10025D071101", "Slave 5 : Ea=0x000000000000"}));
  // The first device is chosen after a load: the last frame is its bound.
  EXPECT_EQ(M().iRegSlaveID, 1);
  EXPECT_EQ(Field().Text(), "1999");
  EXPECT_TRUE(Popup("PopRegisterMismatch").Enabled());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"000000", "000001", "000002", "000003"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"0x0040", "0x0010", "0x0100", "0x0005"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"0x3B", "0x01", "", ""}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"0x1F", "0x02", "", ""}));
  EXPECT_EQ(Column(4), (std::vector<std::string>{"", "", "0x78", ""}));

  // Typing alone changes the bound, not the list; Return refills it.
  Field().SetText("1300");
  EXPECT_EQ(M().CapturedDevices[1].iRegEndFrame, 1300U);
  EXPECT_EQ(Rows().Cell(0, 2), "0x3B");
  TypeBound("1200");
  EXPECT_EQ(Field().Text(), "1200");
  EXPECT_EQ(M().CapturedDevices[1].iRegEndFrame, 1200U);
  EXPECT_EQ(Rows().Cell(0, 2), "0x2A");  // the write in the bound frame counts
  TypeBound("1199");
  EXPECT_EQ(Rows().Cell(0, 2), "0x1F");
  TypeBound("5000");
  EXPECT_EQ(Field().Text(), "1999");
  EXPECT_EQ(Rows().Cell(0, 2), "0x3B");
  TypeBound("-5");
  EXPECT_EQ(Field().Text(), "0");
  EXPECT_EQ(M().CapturedDevices[1].iRegEndFrame, 0U);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"", "", "", ""}));
  TypeBound("250");

  // Each device its own bound.
  Devices().SetListIndex(1);
  EXPECT_EQ(M().iRegSlaveID, 0);
  EXPECT_EQ(Field().Text(), "1999");
  EXPECT_EQ(Column(1), (std::vector<std::string>{"0x0002"}));
  Devices().SetListIndex(0);
  EXPECT_EQ(Field().Text(), "250");
  EXPECT_EQ(Rows().Cell(0, 2), "0x1F");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RegisterPageTest, SortByAddressThenByIndex) {
  Populate();
  Rows().SetListIndex(1);
  ClickHeading(1);
  ASSERT_TRUE(PumpUntil([&] { return Rows().Cell(0, 1) == "0x0005"; }));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"0x0005", "0x0010", "0x0040", "0x0100"}));
  EXPECT_EQ(Rows().Cell(Rows().ListIndex(), 1), "0x0010");  // the selection moves with its row
  // A value heading leaves the rows as they are.
  {
    qvo::test::EventsHandled presses(wxEVT_LEFT_DOWN);
    ClickHeading(3);
    EXPECT_TRUE(PumpUntil([&] { return presses.count() > 0; }));
  }
  EXPECT_EQ(Column(1), (std::vector<std::string>{"0x0005", "0x0010", "0x0040", "0x0100"}));
  ClickHeading(0);
  ASSERT_TRUE(PumpUntil([&] { return Rows().Cell(0, 0) == "000000"; }));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"000000", "000001", "000002", "000003"}));

  // Mismatch stepping finds the register's row whatever the order.
  ClickHeading(1);
  ASSERT_TRUE(PumpUntil([&] { return Rows().Cell(0, 1) == "0x0005"; }));
  Popup("PopRegisterMismatch").SetListIndex(1);
  EXPECT_EQ(Text("L_RegError"), "1/2");
  EXPECT_TRUE(Bar().Enabled());
  EXPECT_EQ(Bar().Maximum(), 1);
  EXPECT_EQ(Rows().Cell(Rows().ListIndex(), 1), "0x0040");
  Bar().SetValue(1);
  EXPECT_EQ(Text("L_RegError"), "2/2");
  EXPECT_EQ(Rows().Cell(Rows().ListIndex(), 1), "0x0010");
}

TEST_F(RegisterPageTest, HistoryItemMovesTheListsAndTheFrameView) {
  Populate();
  FrameView* view = FrameViewOf(*w_);
  ASSERT_NE(view, nullptr);
  const ui::Picture* before = view->FramePicture();
  // "#" and "Address" offer no access.
  EXPECT_FALSE(RightClickCell(RowOf("0x0040"), 0));
  EXPECT_FALSE(RightClickCell(RowOf("0x0040"), 1));

  ASSERT_TRUE(RightClickCell(RowOf("0x0040"), 2, "Access3"));
  EXPECT_EQ(menus_.offered.back(),
            (std::vector<std::string>{"Number of access : 3", "-", "0x1F was written in frame 100",
                                      "0x2A was written in frame 1200", "0x3B was written in frame 1500"}));
  EXPECT_EQ(M().iFrameID, 1200U);
  EXPECT_EQ(w_->ScrollBarFull().Value(), 1200);
  EXPECT_EQ(M().iFullFrameIndex, 1200);
  EXPECT_EQ(M().iFullSelected, 1200);
  EXPECT_EQ(w_->ListboxFull().Rows().ListIndex(), 0);
  EXPECT_EQ(w_->ListboxFiltered().Rows().ListIndex(), 120);
  EXPECT_EQ(w_->ListboxFiltered().ScrollPosition(), 120);
  EXPECT_NE(view->FramePicture(), before);
  EXPECT_EQ(w_->TabPanelAnalyzer().Value(), 4);

  // The count item moves nothing; nor does a read item of a frame the
  // filtered list lacks move that list.
  ASSERT_TRUE(RightClickCell(RowOf("0x0040"), 2, "Access0"));
  EXPECT_EQ(M().iFrameID, 1200U);
  ASSERT_TRUE(RightClickCell(RowOf("0x0040"), 3, "Access2"));
  EXPECT_EQ(menus_.offered.back().back(), "0x1F was suspiciously read in frame 121");
  EXPECT_EQ(M().iFrameID, 121U);
  EXPECT_EQ(M().iFullFrameIndex, 121);
  EXPECT_EQ(w_->ListboxFiltered().Rows().ListIndex(), 120);
}

TEST_F(RegisterPageTest, BRAItemShowsItsStreamAndBlock) {
  Populate();
  ASSERT_EQ(Popup("PopDeviceDP0").ListCount(), 11);
  // The BRA page shows stream 0 of device 3, block 3.
  Popup("PopDeviceDP0").SetListIndex(0);
  Blocks().SetValue(2);
  ASSERT_EQ(Text("L_FrameID"), "Block 3 in frame 2");

  const int row = RowOf("0x0100");
  ASSERT_GE(row, 0);
  ASSERT_TRUE(RightClickCell(row, 4, "Access2"));
  EXPECT_EQ(menus_.offered.back(),
            (std::vector<std::string>{"Number of access : 2", "-",
                                      "0x77 was written in frame 6 (stream 1, BRA block 7)",
                                      "0x78 was written in frame 9 (stream 12, BRA block 3)"}));
  // Stream 1, not stream 10.
  EXPECT_EQ(Popup("PopDeviceDP0").Text(), "Slave 3 (Ea=0x10025D071101), Stream 1");
  EXPECT_EQ(Popup("PopBRAStats").Text().rfind("All (20)", 0), 0U);
  EXPECT_EQ(Blocks().Value(), 6);
  EXPECT_EQ(Text("L_FrameID"), "Block 7 in frame 6");
  EXPECT_EQ(M().iFrameID, 6U);
  EXPECT_EQ(M().iFullFrameIndex, 6);
  EXPECT_EQ(w_->TabPanelAnalyzer().Value(), 4);

  // A stream the BRA page does not offer: nothing moves.
  const int again = RowOf("0x0100");
  ASSERT_TRUE(RightClickCell(again, 4, "Access3"));
  EXPECT_EQ(Popup("PopDeviceDP0").Text(), "Slave 3 (Ea=0x10025D071101), Stream 1");
  EXPECT_EQ(Text("L_FrameID"), "Block 7 in frame 6");
  EXPECT_EQ(Blocks().Value(), 6);
  EXPECT_EQ(M().iFrameID, 6U);
}

TEST_F(RegisterPageTest, ChoosingAStreamOnTheBRAPageRefillsTheList) {
  Populate();
  EXPECT_EQ(RowOf("0x0105"), -1);
  Popup("PopDeviceDP0").SetListIndex(0);
  const int row = RowOf("0x0105");
  ASSERT_GE(row, 0);
  EXPECT_EQ(Rows().Cell(row, 4), "0x04");
  EXPECT_EQ(Rows().Cell(RowOf("0x0106"), 4), "0xAB");
  EXPECT_EQ(Rows().RowCount(), 6);
}

TEST_F(RegisterPageTest, MismatchChoiceFollowsTheDevice) {
  Populate();
  Popup("PopRegisterMismatch").SetListIndex(1);
  EXPECT_EQ(Text("L_RegError"), "1/2");
  EXPECT_TRUE(Bar().Enabled());
  EXPECT_EQ(Rows().ListIndex(), RowOf("0x0040"));
  Bar().SetValue(1);
  EXPECT_EQ(Text("L_RegError"), "2/2");
  EXPECT_EQ(Rows().ListIndex(), RowOf("0x0010"));
  // Device 5 never searched: None, and a bar that reads nothing.
  Devices().SetListIndex(1);
  EXPECT_EQ(Popup("PopRegisterMismatch").ListIndex(), 0);
  EXPECT_EQ(Text("L_RegError"), "-");
  EXPECT_FALSE(Bar().Enabled());
  EXPECT_EQ(Bar().Value(), 0);
  // A bar moved while device 5 is chosen reads nothing.
  Bar().SetEnabled(true);
  Bar().SetValue(1);
  EXPECT_EQ(Text("L_RegError"), "-");
  // Back to device 3: its search again, from its first register.
  Devices().SetListIndex(0);
  EXPECT_EQ(Popup("PopRegisterMismatch").ListIndex(), 1);
  EXPECT_EQ(Text("L_RegError"), "1/2");
  EXPECT_EQ(Bar().Value(), 0);
  EXPECT_EQ(Rows().ListIndex(), RowOf("0x0040"));
  // "All": no BRA access differs from a control-word one, so the same two.
  Popup("PopRegisterMismatch").SetListIndex(3);
  EXPECT_EQ(Text("L_RegError"), "1/2");
  Bar().SetValue(1);
  Popup("PopRegisterMismatch").SetListIndex(0);
  EXPECT_EQ(Text("L_RegError"), "-");
  EXPECT_FALSE(Bar().Enabled());
  EXPECT_EQ(Bar().Value(), 0);
  EXPECT_EQ(Rows().ListIndex(), RowOf("0x0010"));

  // A new capture whose only device has no number of the choice: no entry,
  // no device chosen, no search shown; the field touches nothing.
  Popup("PopRegisterMismatch").SetListIndex(1);
  Bar().SetValue(1);
  M().CapturedDevices.erase(M().CapturedDevices.begin());
  M().CapturedDevices[0].Address = 12;
  Hooks().RefreshPages(*w_);
  EXPECT_EQ(Devices().ListCount(), 0);
  EXPECT_EQ(M().iRegSlaveID, -1);
  EXPECT_EQ(Popup("PopRegisterMismatch").ListIndex(), 0);
  EXPECT_EQ(Text("L_RegError"), "-");
  EXPECT_FALSE(Bar().Enabled());
  const uint32_t bound = M().CapturedDevices[0].iRegEndFrame;
  Field().SetText("12");
  EXPECT_EQ(M().CapturedDevices[0].iRegEndFrame, bound);
}

TEST_F(RegisterPageTest, ExportThroughTheFileMenu) {
  Populate();
  const fs::path file = base_.path() / "RegisterList.csv";
  TypeBound("1300");
  dialogs_.QueuePath(file.string());
  ASSERT_TRUE(w_->Menu().Dispatch("FileExportCurrentRegisterList"));
  ASSERT_EQ(dialogs_.requests().size(), 1U);
  const auto& save = dialogs_.requests()[0];
  EXPECT_EQ(save.kind, "save");
  EXPECT_EQ(save.proposed_name, "RegisterList.csv");
  ASSERT_EQ(save.types.size(), 1U);
  EXPECT_EQ(save.types[0].name, "Register List");
  EXPECT_EQ(save.types[0].extensions, (std::vector<std::string>{"csv", "txt"}));
  const auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string text = read();
  EXPECT_EQ(text,
            "// Register content of slave 3 (EA=0x10025D071101)\r\n"
            "// Address, CW Write, CW Read, BRA Write, BRA Read\r\n"
            "0x0040,0x2A,0x1F,,\r\n0x0010,0x01,0x02,,\r\n0x0100,,,0x78,\r\n0x0005,,,,\r\n");
  EXPECT_TRUE(Messages().empty());

  // No device chosen: the message, and the file as it was.
  Devices().AddRow("Slave 9 : Ea=0x000000000000");
  Devices().SetListIndex(2);
  ASSERT_EQ(M().iRegSlaveID, -1);
  dialogs_.QueuePath(file.string());
  ASSERT_TRUE(w_->Menu().Dispatch("FileExportCurrentRegisterList"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(kWriteFailureMessage)}));
  EXPECT_EQ(read(), text);
  // Cancelled: nothing written, no message.
  dialogs_.QueuePath("");
  ASSERT_TRUE(w_->Menu().Dispatch("FileExportCurrentRegisterList"));
  EXPECT_EQ(Messages().size(), 1U);
  // The bound field and the menus stay harmless without a device.
  TypeBound("7");
  EXPECT_FALSE(RightClickCell(0, 2));
}

// The mismatch read-out stands centred in its box, as "1/2" and as "-".
TEST_F(RegisterPageTest, MismatchReadOutIsCentred) {
  Populate();
  for (const int choice : {1, 0}) {
    Popup("PopRegisterMismatch").SetListIndex(choice);
    wxWindow* label = w_->Find("L_RegError")->Widget();
    EXPECT_TRUE(Drawn(label));
    const wxPoint origin = label->GetScreenPosition();
    const wxSize size = label->GetSize();
    const wxImage img = mainwindow::test::GrabScreen(origin.x, origin.y, size.GetWidth(), size.GetHeight());
    ASSERT_TRUE(img.IsOk());
    int left = size.GetWidth(), right = -1;
    for (int y = 0; y < size.GetHeight(); ++y) {
      for (int x = 0; x < size.GetWidth(); ++x) {
        if (img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < 3 * 110) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    ASSERT_GE(right, left) << "no text drawn";
    EXPECT_LE(std::abs(left - (size.GetWidth() - 1 - right)), 3) << left << " " << right << " of " << size.GetWidth();
  }
}

TEST_F(RegisterPageTest, Screenshot) {
  Populate();
  Popup("PopRegisterMismatch").SetListIndex(1);
  wxWindow* panel = w_->TabPanelAnalyzer().Widget();
  EXPECT_TRUE(Drawn(panel));
  const wxPoint origin = panel->GetScreenPosition();
  const wxSize size = panel->GetSize();
  const wxImage shot = mainwindow::test::GrabScreen(origin.x, origin.y, size.GetWidth(), size.GetHeight());
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("register_page.png"), wxBITMAP_TYPE_PNG));
  // The second row's address cell holds dark text on the list's light ground.
  int x, y, w, h;
  ASSERT_TRUE(w_->ListboxRegister().CellBounds(1, 1, x, y, w, h));
  const wxPoint cell = w_->ListboxRegister().Widget()->ClientToScreen(wxPoint(x, y)) - origin;
  int dark = 0;
  for (int yy = cell.y; yy < cell.y + h; ++yy)
    for (int xx = cell.x; xx < cell.x + w; ++xx)
      if (shot.GetRed(xx, yy) + shot.GetGreen(xx, yy) + shot.GetBlue(xx, yy) < 200) ++dark;
  EXPECT_GT(dark, 5);
}

}  // namespace
}  // namespace plomar::viewers
