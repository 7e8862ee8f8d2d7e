#include "tests/nelvo/gui/screen_pixels.h"

#include <dlfcn.h>

// Last: the display server's names would clash with the ones above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace nelvo::gui_test {

wxImage ScreenPixels(const wxRect& area) {
  // The library is loaded by name: the suite links no X11 of its own.
  static void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr || area.IsEmpty()) return {};
  auto open = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
  auto close = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
  auto get = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
      ::dlsym(x11, "XGetImage"));
  Display* display = open(nullptr);
  if (display == nullptr) return {};
  wxImage image;
  if (XImage* x =
          get(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap)) {
    image.Create(area.width, area.height);
    for (int py = 0; py < area.height; ++py) {
      for (int px = 0; px < area.width; ++px) {
        const unsigned long p = XGetPixel(x, px, py);
        image.SetRGB(px, py, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    }
    XDestroyImage(x);
  }
  close(display);
  return image;
}

}  // namespace nelvo::gui_test
