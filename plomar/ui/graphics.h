#pragma once
// A small drawing API over a wx device context, in the coordinates of the
// area it was made for (a list cell, a canvas, a picture).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace plomar::ui {

struct Color {
  uint8_t r = 0, g = 0, b = 0;
  static Color RGB(uint32_t rrggbb) {
    return {static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8), static_cast<uint8_t>(rrggbb)};
  }
  uint32_t Value() const { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }
  wxColour Wx() const { return wxColour(r, g, b); }
  bool operator==(const Color&) const = default;
};

class Picture;

// A string as drawn: its box and the area that shows it, both in the
// drawing's own coordinates.
struct DrawnText {
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;
  int area_x = 0, area_y = 0, area_width = 0, area_height = 0;
  // The area ends where its text may run on out of sight (a list's last,
  // free-length column).
  bool open_end = false;
  // The control drawn into, where it named itself (a list).
  std::string owner;
};
// Set, it hears of every string drawn (the window tests check that each
// fits its picture); nullptr for none.
void SetDrawnTextObserver(std::function<void(const DrawnText&)> observer);

class Graphics {
 public:
  // Draws into dc inside the rectangle (x, y, width, height) of it; every
  // drawing call is clipped to that rectangle.
  Graphics(wxDC& dc, int x, int y, int width, int height);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  Color ForeColor() const { return fore_; }
  void SetForeColor(Color c);
  bool ForeColorSet() const { return fore_set_; }
  int PenWidth() const { return pen_width_; }
  void SetPenWidth(int w);
  // In the layout's points (see ToolkitPoints); 0 is the control font.
  double TextSize() const { return text_size_; }
  void SetTextSize(double points);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  const std::string& TextFont() const { return font_; }
  void SetTextFont(const std::string& face);
  // Lowers the text size, half a point at a time, until `widest` is at most
  // `width` pixels wide at the font in use (not below 6 points).
  void FitTextSize(const std::string& widest, int width);
  // Marks the area as one whose text may run on past its right edge.
  void SetOpenEnd(bool open) { open_end_ = open; }
  // Names the control drawn into; the name must outlive the drawing.
  void SetOwner(const std::string& name) { owner_ = &name; }

  void DrawLine(int x1, int y1, int x2, int y2);
  void DrawRect(int x, int y, int w, int h);
  void FillRect(int x, int y, int w, int h);
  // Filled in colour c at the given transparency (0 opaque, 255 invisible),
  // blended over what the area already shows.
  void FillRectTranslucent(int x, int y, int w, int h, Color c, uint8_t transparency);
  void DrawOval(int x, int y, int w, int h);
  void FillOval(int x, int y, int w, int h);
  // Points as x0, y0, x1, y1, ...
  void DrawPolygon(const std::vector<int>& xy);
  void FillPolygon(const std::vector<int>& xy);
  // y is the text baseline, as in the RAD toolkit.
  void DrawString(const std::string& text, int x, int y);
  int StringWidth(const std::string& text);
  int TextHeight();
  int TextAscent();
  void DrawPicture(const Picture& picture, int x, int y);
  // Narrows the drawing area to a rectangle of the current one until PopClip.
  void PushClip(int x, int y, int w, int h);
  void PopClip();
  void ClearRect(int x, int y, int w, int h);

  wxDC& dc() { return dc_; }

 private:
  void ApplyPen(bool fill);
  // Drops what ApplyPen last set on the context (after another pen or brush).
  void ForgetPen() { pen_applied_ = false; }
  void ApplyFont();
  void ApplyClip();
  wxDC& dc_;
  int ox_, oy_, width_, height_;
  Color fore_;
  bool fore_set_ = false;
  int pen_width_ = 1;
  // What the context holds from the last ApplyPen: making pens and brushes
  // for every line of a long drawing costs more than the lines.
  bool pen_applied_ = false;
  bool applied_fill_ = false;
  Color applied_color_;
  int applied_width_ = 0;
  double text_size_ = 0;  // 0: the system size
  bool bold_ = false;
  std::string font_;
  bool font_dirty_ = true;
  bool open_end_ = false;
  const std::string* owner_ = nullptr;
  std::vector<wxRect> clips_;
};

// An off-screen bitmap with its own Graphics and pixel access.
class Picture {
 public:
  Picture(int width, int height);
  ~Picture();
  int Width() const { return bitmap_.GetWidth(); }
  int Height() const { return bitmap_.GetHeight(); }
  // Draws into the picture; valid until the picture is drawn or destroyed.
  Graphics& GetGraphics();
  Color Pixel(int x, int y);
  void SetPixel(int x, int y, Color c);
  const wxBitmap& Bitmap() const;
  // As a PNG file, replaced whole; false for a target that is no writable
  // regular file (a device, a pipe, a read-only file).
  bool Save(const std::string& png_path);

 private:
  void EndDrawing() const;
  mutable wxBitmap bitmap_;
  mutable std::unique_ptr<wxMemoryDC> dc_;
  mutable std::unique_ptr<Graphics> graphics_;
};

// A picture read from a file (any format the toolkit reads); nullptr when
// the file is missing or unreadable.
std::unique_ptr<Picture> LoadPicture(const std::string& path);

// Reads a picture file into `image`. Only a regular file is opened, links
// followed; a pipe, a device or a folder is no picture and gives false, as a
// missing file does, without waiting on it.
bool LoadImageFile(wxImage& image, const std::string& path, wxBitmapType type = wxBITMAP_TYPE_ANY);

}  // namespace plomar::ui
