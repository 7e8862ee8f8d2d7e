/*
 * Copies a rectangle of the root window into a wxImage over a connection opened and closed for
 * each grab; a failed connection or read yields an image that is not Ok.
 */
#include "tests/plomar/mainwindow/screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace plomar::mainwindow::test {

void SyncProgramDisplay() {
  using DefaultDisplay = void* (*)();
  using Sync = void (*)(void*);
  // Looked up at run time, so this file needs no GDK headers; if either symbol is absent, the sync
  // is skipped.
  static const auto get = reinterpret_cast<DefaultDisplay>(::dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  static const auto sync = reinterpret_cast<Sync>(::dlsym(RTLD_DEFAULT, "gdk_display_sync"));
  if (get == nullptr || sync == nullptr) return;
  if (void* display = get()) sync(display);
}

wxImage GrabScreen(int x, int y, int width, int height) {
  SyncProgramDisplay();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return wxImage();
  wxImage image;
  XImage* shot = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (shot != nullptr) {
    image.Create(width, height);
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) {
        const unsigned long p = XGetPixel(shot, i, j);
        // Takes red from bits 16 to 23: 0x123456 gives 0x12, 0x34, 0x56.
        image.SetRGB(i, j, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    XDestroyImage(shot);
  }
  XCloseDisplay(display);
  return image;
}

}  // namespace plomar::mainwindow::test
