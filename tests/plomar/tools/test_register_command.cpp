// The "Register Configuration List" under Xvfb: its form and controls, the
// broadcast option shared with later windows, imports that fill it, append
// to it and take back a failed import's rows, and Cancel and the close box.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/tools/register_command.h"
#include "plomar/workspace/workspace_files.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::tools {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

using Row = std::vector<std::string>;

// The window's picture as the X server has it now (the screen device
// context would give an earlier picture again).
wxBitmap FreshPicture(wxWindow* w) {
  using WindowOf = GdkWindow* (*)(GtkWidget*);
  using PictureOf = GdkPixbuf* (*)(GdkWindow*, int, int, int, int);
  // Both functions are looked up by name at run time among the libraries already loaded into the
  // process, so a name that is not there gives null here and no link error. The cast supplies the
  // signature, so WindowOf and PictureOf must match the real functions exactly; the compiler
  // cannot check that.
  auto window_of = reinterpret_cast<WindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  auto picture_of = reinterpret_cast<PictureOf>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
  if (!window_of || !picture_of) return ui::test::Grab(w);
  // The capture copies whatever is on the window at that moment, so pending painting has to finish
  // first; otherwise the picture could show rows from before the last import.
  EXPECT_TRUE(ui::test::Drawn(w));
  GdkWindow* window = window_of(w->GetHandle());
  // The copied area starts at the window's own corner, so pixel (0, 0) of the picture is the
  // widget's top left. A widget without a window gives a null picture and ends in the Grab
  // fallback.
  GdkPixbuf* picture = window ? picture_of(window, 0, 0, w->GetSize().x, w->GetSize().y) : nullptr;
  return picture ? wxBitmap(picture) : ui::test::Grab(w);
}

// Each test gets its own folder tree, while the Module1 globals, the program folder and the one
// register window are shared by the whole process. SetUp and TearDown put that shared state back,
// so no test depends on what another left behind.
class RegisterCommandTest : public ::testing::Test {
 protected:
  // The reset comes first because the broadcast flag outlives its window, and a value left by
  // another test would change the state of the check box. The program folder lies inside the
  // temporary base, so a RegPref.txt there belongs to this test alone.
  void SetUp() override {
    Module1::ResetGlobals();
    fs::create_directories(base_ / "program");
    workspace::SetProgramFolder(base_ / "program");
  }
  // Closing takes effect through the event loop, so the wait for a null window comes before the
  // folder and the globals are reset. Resetting earlier would change state under a window that is
  // still alive.
  void TearDown() override {
    CloseRegisterCommand();
    PumpUntil([] { return OpenRegisterCommand() == nullptr; });
    Pump(20);
    workspace::SetProgramFolder({});
    Module1::ResetGlobals();
  }

  // Writes an import file under the test's base and returns its full path, which the import takes
  // and which the failure message quotes.
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path path = base_ / name;
    EXPECT_TRUE(platform::AtomicWrite(path, text));
    return path;
  }
  // This overload replaces the whole directive file in the libs folder, so a later call in the
  // same test drops the earlier directives. The static overload with the same name reads the text
  // area of a window instead.
  void Directives(const std::string& text) { EXPECT_TRUE(platform::AtomicWrite(platform::Folder("libs") / "RegPref.txt", text)); }

  // Hands out the window that is already open and does not create one, so an import or
  // RegisterCommandWindow has to come first. Waiting until it is on screen and drawn is what makes
  // later screen positions, clicks and captures meaningful.
  static RegisterCommand& Shown() {
    RegisterCommand* w = OpenRegisterCommand();
    EXPECT_NE(w, nullptr);
    EXPECT_TRUE(PumpUntil([w] { return w->Frame()->IsShownOnScreen(); }));
    EXPECT_TRUE(ui::test::Drawn(w->Frame()));
    return *w;
  }
  // Copies the cells of all four columns into plain strings. The result is a snapshot that stays
  // as it was when a later import changes the list, which is how the tests compare before and
  // after.
  static std::vector<Row> Rows(const RegisterCommand& w) {
    std::vector<Row> out;
    const ui::RowModel& m = w.RegisterList().Rows();
    for (int r = 0; r < m.RowCount(); ++r) out.push_back({m.Cell(r, 0), m.Cell(r, 1), m.Cell(r, 2), m.Cell(r, 3)});
    return out;
  }
  static std::string Directives(const RegisterCommand& w) { return w.TextAreaDirectives().Text(); }

  qvo::test::TempBase base_;
};

// Checks the window as it opens without any import, then makes it taller. Positions are compared
// exactly, so a shift of one pixel in any listed control fails.
TEST_F(RegisterCommandTest, FormAndControlsStandWhereTheyBelongWithTheirTexts) {
  RegisterCommand& w = RegisterCommandWindow();
  Shown();
  EXPECT_EQ(w.Title(), "Register Configuration List");
  EXPECT_EQ(w.ContentWidth(), 672);
  EXPECT_EQ(w.ContentHeight(), 583);
  // Minimum and maximum share the width 672, so the user can change only the height, from 435
  // upwards.
  EXPECT_EQ(w.Frame()->GetMinClientSize(), wxSize(672, 435));
  EXPECT_EQ(w.Frame()->GetMaxClientSize(), wxSize(672, 32000));
  EXPECT_FALSE(w.Frame()->GetWindowStyleFlag() & wxMAXIMIZE_BOX);
  EXPECT_TRUE(w.Frame()->GetWindowStyleFlag() & wxMINIMIZE_BOX);
  EXPECT_TRUE(w.Frame()->GetWindowStyleFlag() & wxCLOSE_BOX);

  struct Place {
    const char* name;
    int x, y, width, height;
  };
  const std::vector<Place> places = {
      {"GroupBox1", 20, 14, 380, 60},          {"StaticText1", 30, 42, 61, 20},   {"PopDeviceAddr", 93, 41, 291, 24},
      {"RegisterList", 20, 86, 380, 390},      {"Label1", 438, 32, 126, 42},      {"TextAreaDirectives", 412, 86, 240, 390},
      {"CB_AddComment", 20, 488, 380, 20},     {"CB_SCP_FrameCtrl", 20, 509, 380, 20},
      {"B_Generate", 20, 538, 146, 25},        {"B_Cancel", 564, 538, 88, 25},
  };
  for (const Place& p : places) {
    ui::Control* c = w.Find(p.name);
    ASSERT_NE(c, nullptr) << p.name;
    // GetRect is relative to the widget's parent. PopDeviceAddr at (93, 41) lies inside the area
    // of GroupBox1, which starts at (20, 14), yet both are given from the same origin.
    const wxRect r = c->Widget()->GetRect();
    EXPECT_EQ(r, wxRect(p.x, p.y, p.width, p.height)) << p.name;
  }
  EXPECT_EQ(&w.GroupBox1(), w.Find("GroupBox1"));
  EXPECT_EQ(w.GroupBox1().Widget()->GetLabel(), "Default Slave address when unspecified");
  EXPECT_EQ(w.StaticText1().Text(), "Address");
  EXPECT_EQ(w.Label1().Text(), "Directives found in the /libs/RegPref.txt file");
  EXPECT_EQ(w.CB_AddComment().Widget()->GetLabel(), "Insert comments in the script");
  EXPECT_EQ(w.CB_SCP_FrameCtrl().Widget()->GetLabel(), "Use address 15 on every SCP_FrameCtrl register access");
  EXPECT_EQ(w.B_Generate().Caption(), "Generate Event List");
  EXPECT_EQ(w.B_Cancel().Caption(), "Cancel");
  EXPECT_TRUE(w.B_Generate().Enabled());
  // Without a main window there is nothing to generate into: the list stays.
  EXPECT_LT(w.GenerateMessageList().result, 0);
  // The negative result above must not close the window: its rows would be lost with it.
  EXPECT_NE(OpenRegisterCommand(), nullptr);

  std::vector<std::string> entries;
  // An entry's position in the list equals the address it starts with, from 0 to 15. The selected
  // index 1 checked below therefore means Slave 1, and inserting or reordering entries would break
  // that match.
  for (int i = 0; i < w.PopDeviceAddr().ListCount(); ++i) entries.push_back(w.PopDeviceAddr().List(i));
  EXPECT_EQ(entries, (std::vector<std::string>{"0 - Not enumerated", "1 -Slave 1", "2 - Slave 2", "3 - Slave 3",
                                               "4 - Slave 4", "5 - Slave 5", "6 - Slave 6", "7 - Slave 7",
                                               "8 - Slave 8", "9 - Slave 9", "10 - Slave 10", "11 - Slave 11",
                                               "12 - Group 1", "13 - Group 2", "14 - Master", "15 - Broadcast"}));
  EXPECT_EQ(w.PopDeviceAddr().ListIndex(), 1);
  EXPECT_FALSE(w.CB_AddComment().Value());
  EXPECT_TRUE(w.CB_SCP_FrameCtrl().Value());
  EXPECT_EQ(w.TextAreaDirectives().Text(), "");
  EXPECT_TRUE(w.TextAreaDirectives().Widget()->IsEnabled());
  // Zero stands until an import sets a clock, either from a BUSCLK directive or from the caller's
  // value.
  EXPECT_EQ(w.iBootFreq, 0);

  ui::ListBox& list = w.RegisterList();
  EXPECT_EQ(list.Rows().ColumnCount(), 4);
  EXPECT_EQ(list.Rows().RowCount(), 0);
  const std::vector<std::string> headings = {"Command", "Reg Address", "Reg Data", "Slv Addr"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(list.Heading(c), headings[static_cast<size_t>(c)]);
  // The first three columns take 120 + 100 + 80 = 300 of the list's 380 pixels. The last one is
  // only required to have some width, as no fixed number is expected of it.
  const std::vector<int> widths = list.ColumnWidthsActual();
  ASSERT_EQ(widths.size(), 4u);
  EXPECT_EQ(widths[0], 120);
  EXPECT_EQ(widths[1], 100);
  EXPECT_EQ(widths[2], 80);
  EXPECT_GT(widths[3], 0);

  // Taller: the list grows, the buttons keep their distance to the bottom,
  // everything else stays.
  w.SetContentSize(672, 783);
  // The content grows from 583 to 783, so the buttons move from 538 to 738 and the list's height
  // goes from 390 to 590. Layout follows through events, hence the wait; the checks after it
  // report which control differs if it runs out.
  PumpUntil([&w] { return w.Find("B_Generate")->Widget()->GetRect() == wxRect(20, 738, 146, 25); });
  EXPECT_EQ(w.Find("RegisterList")->Widget()->GetRect(), wxRect(20, 86, 380, 590));
  EXPECT_EQ(w.Find("B_Generate")->Widget()->GetRect(), wxRect(20, 738, 146, 25));
  EXPECT_EQ(w.Find("B_Cancel")->Widget()->GetRect(), wxRect(564, 738, 88, 25));
  EXPECT_EQ(w.Find("TextAreaDirectives")->Widget()->GetRect(), wxRect(412, 86, 240, 390));
  EXPECT_EQ(w.Find("CB_SCP_FrameCtrl")->Widget()->GetRect(), wxRect(20, 509, 380, 20));
}

// The check box and Module1::flgUseBroadcastAddress must agree in both directions: changing the
// box sets the flag, and a new window takes its state from the flag. Each window lives in its own
// block, because its reference is dead once the window has closed.
TEST_F(RegisterCommandTest, BroadcastOptionFollowsTheFlagAndANewWindowShowsItAsLeft) {
  {
    RegisterCommand& w = RegisterCommandWindow();
    Shown();
    ASSERT_TRUE(w.CB_SCP_FrameCtrl().Value());
    // A real click clears it.
    qvo::test::Input sim;
    wxWindow* box = w.CB_SCP_FrameCtrl().Widget();
    // Eight pixels from the left edge at half height aims at the box itself, not its caption. The
    // position must be in screen coordinates because the simulated mouse moves on the screen.
    sim.MouseMove(box->ClientToScreen(wxPoint(8, box->GetSize().y / 2)));
    sim.MouseClick();
    // A simulated click arrives as an event, so the flag changes some time later and has to be
    // waited for.
    ASSERT_TRUE(PumpUntil([] { return Module1::flgUseBroadcastAddress == 0; }));
    EXPECT_FALSE(w.CB_SCP_FrameCtrl().Value());
    // The comment option is read later and leaves the flag alone.
    w.CB_AddComment().SetValue(true);
    w.CB_AddComment().SetValue(false);
    EXPECT_EQ(Module1::flgUseBroadcastAddress, 0);
    EXPECT_FALSE(w.CB_SCP_FrameCtrl().Value());
    w.B_Cancel().Push();
    // The old window must be gone before another is asked for, or the next block would not test a
    // new one.
    ASSERT_TRUE(PumpUntil([] { return OpenRegisterCommand() == nullptr; }));
  }
  EXPECT_EQ(Module1::flgUseBroadcastAddress, 0) << "the flag outlives the window";
  {
    RegisterCommand& w = RegisterCommandWindow();
    Shown();
    EXPECT_FALSE(w.CB_SCP_FrameCtrl().Value());
    // A change made by the program reaches the flag too. It is checked with no pumping in between,
    // so the flag has to be set within SetValue itself.
    w.CB_SCP_FrameCtrl().SetValue(true);
    EXPECT_EQ(Module1::flgUseBroadcastAddress, 1);
    w.Close();
    ASSERT_TRUE(PumpUntil([] { return OpenRegisterCommand() == nullptr; }));
  }
  RegisterCommand& w = RegisterCommandWindow();
  EXPECT_TRUE(w.CB_SCP_FrameCtrl().Value());
}

// BOOT, ENUM, INIT and LOOP turn into rows of their own. SLAVE, WRITE and READ add no row but
// teach the import names: with them "I2C CODEC; WR 0x20; DATA = 0x7F" becomes Reg_Write at 0x20
// with data 0x7F for slave 5.
constexpr const char* kRegPref =
    "// register import settings\n"
    "[BOOT] = 12\n"
    "[ENUM] AMP_LEFT = 3\n"
    "[SLAVE] CODEC = 5\n"
    "[WRITE] WR\n"
    "[READ] RD\n"
    "[INIT] BUSCLK=24.576, VIO=1800\n"
    "[LOOP] 2\n";

// Follows one window through two imports, with its rows, directive text, clock, picture and
// selection checked between them.
TEST_F(RegisterCommandTest, ImportFillsRowsAndDirectivesAndASecondImportAppends) {
  Directives(kRegPref);
  const fs::path first = Write("first.csv",
                               "; AMP LEFT setup\n"
                               "REG_WRITE, 0x10, 0x01\n"
                               "\n"
                               "DELAY_MS, 5, 0\n"
                               "I2C CODEC; WR 0x20; DATA = 0x7F\n");
  // The clock handed in here is overruled by the directive BUSCLK=24.576, which is in MHz: 24.576
  // x 1,000,000 gives the 24,576,000 expected in iBootFreq below.
  const RegisterImportOutcome out = ImportRegisterConfiguration(first, 12'288'000);
  EXPECT_EQ(out.result, 0) << out.message;
  EXPECT_EQ(out.message, "");
  RegisterCommand& w = Shown();
  // BOOT, ENUM and INIT come before the file's own rows and LOOP after them. The blank line adds
  // no row, the comment keeps the space after its semicolon, and the INIT settings are joined with
  // a semicolon after each one.
  const std::vector<Row> firstRows = {
      {"BOOT", "", "12", ""},
      {"ENUM", "", "", "3"},
      {"INIT", "BUSCLK=24.576;VIO=1800;", "", ""},
      {"Comment", "", " AMP LEFT setup", ""},
      {"REG_WRITE", "0x10", "0x01", ""},
      {"DELAY_MS", "5", "0", ""},
      {"Reg_Write", "0x20", "0x7F", "5"},
      {"LOOP", "", "2", ""},
  };
  EXPECT_EQ(Rows(w), firstRows);
  // The directive text repeats the lines as written, without the leading // line of the file.
  const std::string directives =
      "[BOOT] = 12\n[ENUM] AMP_LEFT = 3\n[SLAVE] CODEC = 5\n[WRITE] WR\n[READ] RD\n[INIT] BUSCLK=24.576, VIO=1800\n"
      "[LOOP] 2\n";
  EXPECT_EQ(Directives(w), directives);
  EXPECT_EQ(w.iBootFreq, 24'576'000);
  const wxImage picture = FreshPicture(w.Frame()).ConvertToImage();
  ASSERT_TRUE(picture.IsOk());
  ASSERT_TRUE(picture.SaveFile(ui::test::ShotPath("plomar_register_command.png"), wxBITMAP_TYPE_PNG));
  // The list shows its rows: the first data row holds dark text pixels.
  int dark = 0;
  // The picture starts at the frame's corner, so the list's position is taken relative to the
  // frame. The scan skips the top 24 pixels of the list, where the headings are, and covers 96 x
  // 20 pixels of the first row.
  const wxPoint list = w.Find("RegisterList")->Widget()->GetScreenPosition() - w.Frame()->GetScreenPosition();
  for (int y = list.y + 24; y < list.y + 44; ++y)
    for (int x = list.x + 4; x < list.x + 100; ++x)
      if (picture.GetRed(x, y) < 100 && picture.GetGreen(x, y) < 100 && picture.GetBlue(x, y) < 100) ++dark;
  EXPECT_GT(dark, 10);

  // One row at a time, even with Ctrl or Shift held; a heading sorts nothing.
  {
    ui::ListBox& rows = w.RegisterList();
    qvo::test::Input sim;
    // Gives a screen point inside the first column of a row, 10 pixels in and at half its height,
    // so a click there selects the row.
    auto rowAt = [&rows](int row) {
      int x, y, width, height;
      EXPECT_TRUE(rows.CellBounds(row, 0, x, y, width, height));
      return rows.Widget()->ClientToScreen(wxPoint(x + 10, y + height / 2));
    };
    sim.MouseMove(rowAt(1));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&rows] { return rows.Rows().ListIndex() == 1; }));
    // Every pass starts with row 1 selected. A list that allowed multiple selection would keep row
    // 1 with Ctrl or take rows 1 to 4 with Shift, so a count of one after the click on row 4 rules
    // out both.
    for (const int modifier : {WXK_CONTROL, WXK_SHIFT}) {
      sim.MouseMove(rowAt(4));
      sim.KeyDown(modifier);
      sim.MouseClick();
      // The key is released before the next click, which must be a plain one to bring the
      // selection back to row 1.
      sim.KeyUp(modifier);
      ASSERT_TRUE(PumpUntil([&rows] { return rows.Rows().ListIndex() == 4; }));
      EXPECT_EQ(rows.Rows().SelCount(), 1);
      sim.MouseMove(rowAt(1));
      sim.MouseClick();
      ASSERT_TRUE(PumpUntil([&rows] { return rows.Rows().ListIndex() == 1; }));
    }
    EXPECT_TRUE(sim.MouseMove(rows.Widget()->ClientToScreen(wxPoint(30, 8))));
    EXPECT_TRUE(sim.MouseClick());
    EXPECT_EQ(Rows(w), firstRows);
    rows.Rows().ClearSelection();
  }

  // A second import into the open window adds to what it holds.
  const fs::path second = Write("second.txt", "REG_READ, 0x30, 0x00, x, 2\n");
  EXPECT_EQ(ImportRegisterConfiguration(second, 9'600'000).result, 0);
  EXPECT_EQ(OpenRegisterCommand(), &w) << "the same window";
  // The second import brings its own BOOT, ENUM, INIT and LOOP rows, so 8 + 6 = 14 rows are
  // expected and the directive text appears twice. Nothing is merged or left out as a duplicate.
  std::vector<Row> both = firstRows;
  for (const Row& r : std::vector<Row>{{"BOOT", "", "12", ""},
                                       {"ENUM", "", "", "3"},
                                       {"INIT", "BUSCLK=24.576;VIO=1800;", "", ""},
                                       {"Comment", "", "", ""},
                                       {"REG_READ", "0x30", "0x00", "2"},
                                       {"LOOP", "", "2", ""}})
    both.push_back(r);
  EXPECT_EQ(Rows(w), both);
  EXPECT_EQ(Directives(w), directives + directives);
}

TEST_F(RegisterCommandTest, BootClockComesFromTheCallerWithoutBusclkAndWithoutADirectiveFile) {
  const fs::path regs = Write("regs.csv", "REG_WRITE, 1, 2\n");
  // No directive file exists yet, so the caller's 9,600,000 is taken as it is and the rows are
  // just the empty Comment and the one write.
  EXPECT_EQ(ImportRegisterConfiguration(regs, 9'600'000).result, 0);
  RegisterCommand& w = Shown();
  EXPECT_EQ(w.iBootFreq, 9'600'000);
  EXPECT_EQ(Directives(w), "");
  EXPECT_EQ(Rows(w), (std::vector<Row>{{"Comment", "", "", ""}, {"REG_WRITE", "1", "2", ""}}));

  // The directive file beside the program counts when the base has no libs.
  fs::remove_all(platform::Folder("libs"));
  ASSERT_TRUE(platform::AtomicWrite(base_ / "program" / "RegPref.txt", "[INIT] BUSCLK=6.144\n"));
  // With these separators a reader that followed them would take the point in 6.144 as a thousands
  // mark and get 6144. The expected 6,144,000 shows that directive numbers use the point whatever
  // the settings say.
  Module1::strDecimalSeparator = ",";
  Module1::strThousandSeparator = ".";
  EXPECT_EQ(ImportRegisterConfiguration(regs, 9'600'000).result, 0);
  EXPECT_EQ(w.iBootFreq, 6'144'000);
  EXPECT_EQ(Directives(w), "[INIT] BUSCLK=6.144\n");
}

// Files are bytes: a directive line that is not UTF-8 keeps its bytes in the
// row and is still shown, read as Latin-1.
TEST_F(RegisterCommandTest, ADirectiveLineThatIsNotUtf8IsShownAndKeptAsBytes) {
  // The byte 0xE9 is an accented e in Latin-1. In UTF-8 it would have to start a three-byte
  // sequence, and the line break after it makes that invalid.
  Directives("[BOOT] = caf\xe9\n[LOOP] 1\n");
  ASSERT_EQ(ImportRegisterConfiguration(Write("regs.csv", "REG_WRITE, 1, 2\n"), 12'288'000).result, 0);
  RegisterCommand& w = Shown();
  ASSERT_GE(w.RegisterList().Rows().RowCount(), 1);
  EXPECT_EQ(w.RegisterList().Rows().Cell(0, 2), "caf\xe9");
  // The shown text holds the same letter as the two bytes C3 A9, while the cell above keeps the
  // single byte.
  EXPECT_EQ(Directives(w), "[BOOT] = caf\xc3\xa9\n[LOOP] 1\n");
}

TEST_F(RegisterCommandTest, AFailedImportLeavesNoRowsOfItsOwnAndSaysWhy) {
  Directives("[BOOT] = 7\n");
  const fs::path good = Write("good.csv", "REG_WRITE, 0x10, 0x01\n");
  ASSERT_EQ(ImportRegisterConfiguration(good, 12'288'000).result, 0);
  RegisterCommand& w = Shown();
  const std::vector<Row> before = Rows(w);
  const std::string text = Directives(w);
  ASSERT_EQ(before.size(), 3u);

  Directives("[BOOT] = 8\n[INIT] BUSCLK=48\n");
  const fs::path bad = Write("bad.csv", "REG_WRITE, 0x11, 0x02\n\nREG_WRITE, 0x12\n");
  const RegisterImportOutcome out = ImportRegisterConfiguration(bad, 12'288'000);
  EXPECT_EQ(out.result, RegisterImport::kFailed);
  EXPECT_NE(out.message.find(bad.string() + ", line 3"), std::string::npos) << out.message;
  EXPECT_NE(out.message, "File not found");
  EXPECT_EQ(Rows(w), before);
  EXPECT_EQ(Directives(w), text);
  // Had BUSCLK=48 been taken, this would be 48,000,000.
  EXPECT_EQ(w.iBootFreq, 12'288'000) << "the failed import's bus clock is not taken";

  // A missing file: the window is shown all the same, nothing is added.
  const RegisterImportOutcome missing = ImportRegisterConfiguration(base_ / "none.csv", 12'288'000);
  EXPECT_EQ(missing.result, RegisterImport::kFailed);
  EXPECT_EQ(missing.message, "File not found");
  EXPECT_EQ(Rows(w), before);

  // A failed import into a new window leaves it empty.
  w.Close();
  ASSERT_TRUE(PumpUntil([] { return OpenRegisterCommand() == nullptr; }));
  // This import opens the new window itself, as Shown below relies on. The reference w is no
  // longer valid from here on.
  EXPECT_EQ(ImportRegisterConfiguration(bad, 12'288'000).result, RegisterImport::kFailed);
  RegisterCommand& fresh = Shown();
  EXPECT_EQ(fresh.RegisterList().Rows().RowCount(), 0);
  EXPECT_EQ(Directives(fresh), "");
}

// Both ways of closing go through the same steps, and closeBox is printed with a failure to tell
// which round it was.
TEST_F(RegisterCommandTest, CancelAndTheCloseBoxDropTheRows) {
  const fs::path regs = Write("regs.csv", "REG_WRITE, 1, 2\n");
  for (const bool closeBox : {false, true}) {
    Directives("[LOOP] 1\n");
    ASSERT_EQ(ImportRegisterConfiguration(regs, 12'288'000).result, 0);
    RegisterCommand& w = Shown();
    // The empty Comment, the write and the LOOP row make three. The count also shows that this
    // round began with an empty window, as an import into one still open would append.
    ASSERT_EQ(w.RegisterList().Rows().RowCount(), 3);
    if (closeBox) {
      w.Frame()->Close();  // what the close box sends
    } else {
      // A real press of Cancel.
      qvo::test::Input sim;
      wxWindow* cancel = w.B_Cancel().Widget();
      sim.MouseMove(cancel->ClientToScreen(wxPoint(cancel->GetSize().x / 2, cancel->GetSize().y / 2)));
      sim.MouseClick();
    }
    ASSERT_TRUE(PumpUntil([] { return OpenRegisterCommand() == nullptr; })) << closeBox;
    // The old window is gone, so this one is new and must carry over no rows, directives or clock.
    RegisterCommand& again = RegisterCommandWindow();
    EXPECT_EQ(again.RegisterList().Rows().RowCount(), 0) << closeBox;
    EXPECT_EQ(Directives(again), "") << closeBox;
    EXPECT_EQ(again.iBootFreq, 0) << closeBox;
    // Closing it before the next round matters, because that round's import would otherwise go
    // into this window.
    again.Close();
    ASSERT_TRUE(PumpUntil([] { return OpenRegisterCommand() == nullptr; }));
  }
}

}  // namespace
}  // namespace plomar::tools
