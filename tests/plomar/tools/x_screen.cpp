#include "tests/plomar/tools/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <wx/image.h>

#include "tests/plomar/ui/gui_env.h"

namespace plomar::tools::test {

bool SaveWindowShot(wxWindow* window, const std::string& png_path) {
  if (!window->IsShownOnScreen()) return false;
  window->Raise();
  // Drawn on top: the raise and the picture have reached the X server.
  if (!ui::test::Drawn(window)) return false;
  const wxPoint at = window->GetScreenPosition();
  const wxSize size = window->GetSize();
  // The program draws over its own connection to the X server: every
  // request it sent is handled before the picture is read over another.
  using DefaultDisplay = void* (*)();
  using Sync = void (*)(void*);
  static const auto get = reinterpret_cast<DefaultDisplay>(::dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  static const auto sync = reinterpret_cast<Sync>(::dlsym(RTLD_DEFAULT, "gdk_display_sync"));
  if (get != nullptr && sync != nullptr && get() != nullptr) sync(get());
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XSync(display, False);
  XImage* shot = XGetImage(display, DefaultRootWindow(display), at.x, at.y, static_cast<unsigned>(size.x),
                           static_cast<unsigned>(size.y), AllPlanes, ZPixmap);
  bool ok = false;
  if (shot != nullptr) {
    wxImage image(size.x, size.y);
    for (int j = 0; j < size.y; ++j)
      for (int i = 0; i < size.x; ++i) {
        const unsigned long p = XGetPixel(shot, i, j);
        image.SetRGB(i, j, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    XDestroyImage(shot);
    ok = image.SaveFile(png_path, wxBITMAP_TYPE_PNG);
  }
  XCloseDisplay(display);
  return ok;
}

}  // namespace plomar::tools::test
