// What the X server holds of the windows' hints to a window manager, each
// window opened as a user opens it: whether it is held in front of the main
// window, which title-bar boxes it offers, whether the user can resize it,
// and its size limits. Includes Xlib, so it is built on its own, outside the
// unity build.
#include <dlfcn.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/devices/device_editor.h"
#include "plomar/generation/finalized_script_rows.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/script/catalogue.h"
#include "plomar/tools/about.h"
#include "plomar/tools/automator_window.h"
#include "plomar/tools/check_update.h"
#include "plomar/tools/edit_block_list.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/tools/register_command.h"
#include "plomar/tools/search_panel.h"
#include "plomar/tools/support_files.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/list_box.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/vcd_load.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/support/wx_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plomar::mainwindow::test {
namespace {

// The top-level X window of a frame.
unsigned long XidOf(wxWindow* frame) {
  using WidgetWindow = void* (*)(void*);
  using Xid = unsigned long (*)(void*);
  static const auto window = reinterpret_cast<WidgetWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto xid = reinterpret_cast<Xid>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  if (window == nullptr || xid == nullptr || frame == nullptr) return 0;
  void* gdk = window(frame->GetHandle());
  return gdk != nullptr ? xid(gdk) : 0;
}

struct Hints {
  bool read = false;
  unsigned long transientFor = 0;  // 0: no WM_TRANSIENT_FOR
  bool motif = false;              // _MOTIF_WM_HINTS present
  unsigned long flags = 0, functions = 0, decorations = 0;
  bool hasMin = false, hasMax = false;  // WM_NORMAL_HINTS minimum and maximum
  wxSize min, max;

  // Motif hints: bit 0 of functions and decorations means "all but the
  // listed ones"; a field the flags leave out allows everything.
  bool Offers(unsigned long field, unsigned long flag, unsigned long bit) const {
    if (!motif || (flags & flag) == 0) return true;
    return (field & 1) != 0 ? (field & bit) == 0 : (field & bit) != 0;
  }
  bool Function(unsigned long bit) const { return Offers(functions, 1, bit); }
  bool Button(unsigned long bit) const { return Offers(decorations, 2, bit); }
  bool Minimize() const { return Function(0x08) || Button(0x20); }
  bool Maximize() const { return Function(0x10) || Button(0x40); }
  bool Close() const { return Function(0x20); }
  bool FixedSize() const { return hasMin && hasMax && min == max; }
  // What a window manager lets the user do with the frame's edges.
  bool UserResizes() const { return Function(0x02) && !FixedSize(); }
};

std::ostream& operator<<(std::ostream& out, const Hints& h) {
  out << std::hex << "motif " << h.flags << "/" << h.functions << "/" << h.decorations << std::dec << ", transient "
      << h.transientFor << ", min ";
  if (h.hasMin)
    out << h.min.x << "x" << h.min.y;
  else
    out << "none";
  out << ", max ";
  if (h.hasMax)
    out << h.max.x << "x" << h.max.y;
  else
    out << "none";
  return out;
}

Hints HintsOf(unsigned long xid) {
  Hints h;
  // Every request of the program's own connection reaches the server first.
  using DefaultDisplay = void* (*)();
  using Sync = void (*)(void*);
  static const auto get = reinterpret_cast<DefaultDisplay>(::dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  static const auto sync = reinterpret_cast<Sync>(::dlsym(RTLD_DEFAULT, "gdk_display_sync"));
  if (get != nullptr && sync != nullptr && get() != nullptr) sync(get());
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || xid == 0) {
    if (display != nullptr) XCloseDisplay(display);
    return h;
  }
  const Window window = xid;
  Window parent = 0;
  if (XGetTransientForHint(display, window, &parent) != 0) h.transientFor = parent;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  if (XGetWindowProperty(display, window, motif, 0, 5, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && count >= 3) {
    const auto* fields = reinterpret_cast<const unsigned long*>(data);
    h.motif = true;
    h.flags = fields[0];
    h.functions = fields[1];
    h.decorations = fields[2];
  }
  if (data != nullptr) XFree(data);
  XSizeHints size{};
  long supplied = 0;
  if (XGetWMNormalHints(display, window, &size, &supplied) != 0) {
    h.hasMin = (size.flags & PMinSize) != 0 && (size.min_width > 0 || size.min_height > 0);
    h.hasMax = (size.flags & PMaxSize) != 0;
    h.min = wxSize(size.min_width, size.min_height);
    h.max = wxSize(size.max_width, size.max_height);
  }
  h.read = true;
  XCloseDisplay(display);
  return h;
}

// A window's settings as a window manager is to see them.
struct Expected {
  bool floats = false;  // held in front of the main window
  bool minimize = true;
  bool resizable = false;  // by the user, at the frame's edges
  wxSize min, max;         // content size limits
};

class WindowHintsTest;

struct Row {
  const char* name;
  // Opens the window as a user does; false when a step of that failed.
  std::function<bool(WindowHintsTest&, Window1&)> open;
  // The window while it is open.
  std::function<ui::Window*()> peek;
  Expected want;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class WindowHintsTest : public MainWindowTest, public ::testing::WithParamInterface<Row> {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    ui::SetMenuPresenter(&menus_);
  }
  void TearDown() override {
    gate_.reset();
    PumpUntil([] { return !generation::GenerationActive(); });
    tools::CloseAutomator();
    PumpUntil([] { return tools::AutomatorWindow::IfOpen() == nullptr; });
    if (generation::ScriptView* view = generation::ScriptView::IfOpen()) view->Close();
    PumpUntil([] { return generation::ScriptView::IfOpen() == nullptr; });
    generation::PublishFinalizedScript(nullptr);
    if (tools::Finalize* f = tools::Finalize::IfOpen()) f->Close();
    PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; });
    if (viewers::VCDLoadOpen()) viewers::CloseVCDLoad();
    PumpUntil([] { return !viewers::VCDLoadOpen(); });
    if (viewers::KtrParserOpen()) viewers::CloseKtrParser();
    PumpUntil([] { return !viewers::KtrParserOpen(); });
    if (MainWindowExists()) MainWindow().Props().flgScriptWasEdited = 0;
    ui::SetMenuPresenter(nullptr);
    MainWindowTest::TearDown();
  }
  // A script that finalizes.
  static void FrameWithAWrite() {
    Messages::EventList.clear();
    Messages::F_FrameBegin();
    Messages::F_Write();
  }
  // A click at the middle of a control of the main window, which is on top.
  void Press(Window1& w, const char* name) { PressMainWindowButton(sim_, w, name); }
  // File > Import Register Configuration, a file chosen in its dialog.
  bool ImportRegisters(Window1& w) {
    const fs::path regs = base_ / "regs.txt";
    std::ofstream(regs, std::ios::binary) << "; amp\r\nREG_WRITE, 0x40, 0x01, , 3\r\n";
    dialogs_.QueuePath(regs.string());
    return w.MenuBar1().Dispatch("FileImportRegisterConfiguration");
  }
  // "Edit List" from the contextual menu of a Block Begin's definition row.
  void EditList(Window1& w) {
    ui::ListBox& list = *w.FindAs<ui::ListBox>("EventListbox");
    Messages::EventList.clear();
    Messages::F_BlockBegin();
    Messages::F_BlockEnd();
    list.Rows().SetExpanded(0, true);
    w.Frame()->Raise();
    EXPECT_TRUE(ui::test::Drawn(list.Widget()));
    auto at = [&list](int row, int column) {
      int x, y, width, height;
      EXPECT_TRUE(list.CellBounds(row, column, x, y, width, height)) << row << "," << column;
      return list.Widget()->ClientToScreen(wxPoint(x + width / 2, y + height / 2));
    };
    menus_.QueueChoice("Edit List");
    EXPECT_TRUE(sim_.MouseMove(at(1, 0)));
    EXPECT_TRUE(sim_.MouseClick());
    EXPECT_TRUE(sim_.MouseMove(at(1, 3)));
    EXPECT_TRUE(sim_.MouseClick(wxMOUSE_BTN_RIGHT));
  }
  // The frame's hints as they stand once the window is on the screen,
  // checked against the window's settings.
  Hints Check(Window1& w, ui::Window& win, const Expected& want) {
    const Hints h = HintsOf(XidOf(win.Frame()));
    EXPECT_TRUE(h.read);
    EXPECT_EQ(h.transientFor, want.floats ? XidOf(w.Frame()) : 0u) << h;
    EXPECT_TRUE(h.Close()) << h;
    EXPECT_EQ(h.Minimize(), want.minimize) << h;
    EXPECT_FALSE(h.Maximize()) << h;
    EXPECT_EQ(h.UserResizes(), want.resizable) << h;
    // The limits are those of the outer frame: the content's and a menu bar.
    const wxSize border = win.Frame()->GetSize() - win.Frame()->GetClientSize();
    EXPECT_TRUE(h.hasMin && h.hasMax) << h;
    EXPECT_EQ(h.min, want.min + border) << h;
    EXPECT_EQ(h.max, want.max + border) << h;
    return h;
  }

  ui::ScriptedMenus menus_;
  qvo::test::Input sim_;
  std::optional<ui::ProgramLockGuard> gate_;
};

bool Menu(Window1& w, const char* item) { return w.MenuBar1().Dispatch(item); }
template <class W>
ui::Window* AsWindow(W* w) {
  return w;
}
const wxSize kLargest(32000, 32000);

const Row kRows[] = {
    {"Script Automator",
     [](WindowHintsTest&, Window1& w) { return Menu(w, "ToolsAutomator"); },
     [] { return AsWindow(tools::AutomatorWindow::IfOpen()); },
     {.floats = true, .min = {600, 529}, .max = {600, 529}}},
    {"Finalization Steps",
     [](WindowHintsTest& t, Window1& w) {
       // The run needs the program lock: held, the window stays open.
       WindowHintsTest::FrameWithAWrite();
       t.gate_.emplace();
       t.Press(w, "B_Finalize");
       return true;
     },
     [] { return AsWindow(tools::Finalize::IfOpen()); },
     {.floats = true, .minimize = false, .min = {522, 435}, .max = {522, 435}}},
    {"Search in Event list",
     [](WindowHintsTest&, Window1& w) { return Menu(w, "EditSearch"); },
     [] { return AsWindow(tools::SearchPanel::IfOpen()); },
     {.min = {740, 498}, .max = {740, 498}}},
    {"Support files",
     [](WindowHintsTest&, Window1& w) { return Menu(w, "FileSupportFiles"); },
     [] { return AsWindow(tools::SupportFiles::IfOpen()); },
     {.resizable = true, .min = {64, 64}, .max = kLargest}},
    {"Check for Updates",
     [](WindowHintsTest&, Window1& w) { return Menu(w, "HelpCheckForUpdate"); },
     [] { return AsWindow(tools::CheckUpdate::IfOpen()); },
     {.resizable = true, .min = {515, 422}, .max = kLargest}},
    {"About",
     [](WindowHintsTest&, Window1& w) { return Menu(w, "menuHelpAbout"); },
     [] { return AsWindow(tools::About::IfOpen()); },
     {.min = {253, 362}, .max = {253, 362}}},
    {"Finalize Script",
     [](WindowHintsTest& t, Window1& w) {
       WindowHintsTest::FrameWithAWrite();
       t.Press(w, "B_Finalize");
       // The run over, its steps window closed.
       return PumpUntil([] { return generation::ScriptView::IfOpen() != nullptr && !generation::GenerationActive(); });
     },
     [] { return AsWindow(generation::ScriptView::IfOpen()); },
     {.resizable = true, .min = {966, 640}, .max = kLargest}},
    {"Register Configuration List",
     [](WindowHintsTest& t, Window1& w) { return t.ImportRegisters(w); },
     [] { return AsWindow(tools::OpenRegisterCommand()); },
     {.resizable = true, .min = {672, 435}, .max = {672, 32000}}},
    {"Block Definition List",
     [](WindowHintsTest& t, Window1& w) {
       t.EditList(w);
       return true;
     },
     [] { return AsWindow(tools::EditBlockList::IfOpen()); },
     {.minimize = false, .resizable = true, .min = {64, 64}, .max = kLargest}},
    {"Device Library Editor",
     [](WindowHintsTest&, Window1& w) { return Menu(w, "ToolsDeviceLibraryEditor"); },
     [] { return AsWindow(devices::DeviceEditor::IfOpen()); },
     {.minimize = false, .min = {741, 645}, .max = {741, 645}}},
    {"Import VCD Trace",
     [](WindowHintsTest&, Window1& w) {
       // The trace parser is offered once the analyzer's folders are there.
       std::ofstream(platform::Folder("libs") / "qvo.bit") << "bits";
       w.EnableMenuItems();
       if (!Menu(w, "ToolsKTRCaptureParsing") || !viewers::KtrParserOpen()) return false;
       viewers::KtrParser& parser = viewers::KtrParserWindow();
       return PumpUntil([&parser] { return ui::test::ShownOnScreen(&parser); }) &&
              parser.Menu().Dispatch("FileImportVCDtrace");
     },
     [] { return viewers::VCDLoadOpen() ? AsWindow(&viewers::VCDLoadWindow()) : nullptr; },
     {.minimize = false, .min = {493, 456}, .max = {493, 456}}},
};

TEST_P(WindowHintsTest, TitleBarSizeAndParentAreThoseOfTheWindowsSettings) {
  const Row& row = GetParam();
  Window1& w = Start({"/opt/Plomar"});
  fs::create_directories(platform::Folder("tmp"));
  ASSERT_TRUE(row.open(*this, w));
  ASSERT_TRUE(PumpUntil([&row] { return ui::test::ShownOnScreen(row.peek()); }));
  ui::Window* win = row.peek();
  EXPECT_EQ(win->Title(), row.name);
  const Hints h = Check(w, *win, row.want);
  EXPECT_EQ(win->Frame()->GetClientSize(), wxSize(win->DesignWidth(), win->DesignHeight()))
      << "opens at its design size";
  const std::string shot = std::string("plomar_window_hints_") + row.name + ".png";
  EXPECT_TRUE(tools::test::SaveWindowShot(win->Frame(), ui::test::ShotPath(shot)));

  if (std::string(row.name) == "Search in Event list") {
    // Only the disclosure triangle changes its height, and the limits the
    // window manager holds follow it.
    ASSERT_TRUE(h.FixedSize()) << h;
    auto* triangle = win->FindAs<ui::BevelButton>("DisclosureTriangle1");
    ASSERT_NE(triangle, nullptr);
    for (const int height : {58, 498}) {
      triangle->Push();
      const wxSize want(740, height);
      EXPECT_TRUE(PumpUntil([&] {
        const Hints now = HintsOf(XidOf(win->Frame()));
        return win->Frame()->GetClientSize() == want && now.FixedSize() && now.min == want;
      })) << HintsOf(XidOf(win->Frame()))
          << ", content " << win->ContentHeight();
      if (height == 58)
        EXPECT_TRUE(
            tools::test::SaveWindowShot(win->Frame(), ui::test::ShotPath("plomar_window_hints_search_folded.png")));
    }
  }
  if (std::string(row.name) == "Finalization Steps") {
    // Let go, the run ends with the finalized script.
    gate_.reset();
    EXPECT_TRUE(
        PumpUntil([] { return generation::ScriptView::IfOpen() != nullptr && !generation::GenerationActive(); }));
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowHintsTest, ::testing::ValuesIn(kRows), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.name))
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
  return name;
});

}  // namespace
}  // namespace plomar::mainwindow::test
