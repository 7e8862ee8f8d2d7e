// What the X server holds of the windows' hints to a window manager: the
// automator floats on the main window with close and minimize only, at its
// fixed size; the other windows stay ordinary top-level windows. Includes
// Xlib, so it is built on its own, outside the unity build.
#include <dlfcn.h>

#include <string>

#include "plomar/tools/automator_window.h"
#include "plomar/tools/support_files.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/tools/x_screen.h"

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
  bool fixedSize = false;  // WM_NORMAL_HINTS minimum equal to maximum
  int minWidth = 0, minHeight = 0;

  // Motif hints: bit 0 of functions and decorations means "all but the
  // listed ones"; a field the flags leave out allows everything.
  bool Offers(unsigned long field, unsigned long flag, unsigned long bit) const {
    if (!motif || (flags & flag) == 0) return true;
    return (field & 1) != 0 ? (field & bit) == 0 : (field & bit) != 0;
  }
  bool MaximizeFunction() const { return Offers(functions, 1, 0x10); }
  bool MaximizeButton() const { return Offers(decorations, 2, 0x40); }
};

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
  if (XGetWindowProperty(display, window, motif, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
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
  if (XGetWMNormalHints(display, window, &size, &supplied) != 0 && (size.flags & PMinSize) != 0 &&
      (size.flags & PMaxSize) != 0) {
    h.fixedSize = size.min_width == size.max_width && size.min_height == size.max_height;
    h.minWidth = size.min_width;
    h.minHeight = size.min_height;
  }
  h.read = true;
  XCloseDisplay(display);
  return h;
}

class WindowHintsTest : public MainWindowTest {
 protected:
  void TearDown() override {
    tools::CloseAutomator();
    PumpUntil([] { return tools::AutomatorWindow::IfOpen() == nullptr; });
    if (tools::SupportFiles* s = tools::SupportFiles::IfOpen()) s->Close();
    PumpUntil([] { return tools::SupportFiles::IfOpen() == nullptr; });
    MainWindowTest::TearDown();
  }
};

TEST_F(WindowHintsTest, TheAutomatorFloatsOnTheMainWindowWithoutMaximize) {
  Window1& w = Start({"/opt/Plomar"});
  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsAutomator"));
  tools::AutomatorWindow* a = tools::AutomatorWindow::IfOpen();
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(PumpUntil([a] { return ui::test::ShownOnScreen(a); }));
  const unsigned long main = XidOf(w.Frame());
  ASSERT_NE(main, 0u);
  const Hints h = HintsOf(XidOf(a->Frame()));
  ASSERT_TRUE(h.read);
  EXPECT_EQ(h.transientFor, main);
  EXPECT_TRUE(h.motif);
  EXPECT_FALSE(h.MaximizeFunction()) << std::hex << h.functions;
  EXPECT_FALSE(h.MaximizeButton()) << std::hex << h.decorations;
  EXPECT_TRUE(h.fixedSize);
  EXPECT_EQ(h.minWidth, 600);
  EXPECT_EQ(h.minHeight, 529);
  EXPECT_EQ(a->Frame()->GetClientSize(), wxSize(600, 529));
  EXPECT_TRUE(tools::test::SaveWindowShot(a->Frame(), ui::test::ShotPath("plomar_automator_floating.png")));

  // Another window keeps the ordinary hints.
  ASSERT_TRUE(w.MenuBar1().Dispatch("FileSupportFiles"));
  tools::SupportFiles* s = tools::SupportFiles::IfOpen();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(PumpUntil([s] { return ui::test::ShownOnScreen(s); }));
  const Hints other = HintsOf(XidOf(s->Frame()));
  ASSERT_TRUE(other.read);
  EXPECT_EQ(other.transientFor, 0u);
  EXPECT_TRUE(other.MaximizeFunction()) << std::hex << other.functions;
  EXPECT_TRUE(other.MaximizeButton()) << std::hex << other.decorations;
}

}  // namespace
}  // namespace plomar::mainwindow::test
