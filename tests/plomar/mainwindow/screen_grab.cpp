#include "tests/plomar/mainwindow/screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plomar::mainwindow::test {

wxImage GrabScreen(int x, int y, int width, int height) {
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
        image.SetRGB(i, j, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    XDestroyImage(shot);
  }
  XCloseDisplay(display);
  return image;
}

}  // namespace plomar::mainwindow::test
