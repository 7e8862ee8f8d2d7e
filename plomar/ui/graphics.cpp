/*
 * Draws shapes, text and bitmaps on a wx device context, shifted by the origin of an area and
 * clipped to the top of a stack of rectangles. The colour, pen and font setters merely record
 * state; ApplyPen and ApplyFont carry it to the context just before it is needed. A Picture lends
 * out such a Graphics over its own bitmap, and reading the bitmap ends that drawing, so a
 * reference from GetGraphics must not be kept across Bitmap, Pixel or Save.
 */
#include "plomar/ui/graphics.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <wx/dcgraph.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/image.h>
#include <wx/log.h>

#include "platform/files.h"
#include "plomar/ui/style.h"
#include "plomar/ui/wx_text.h"

namespace plomar::ui {

namespace {
std::function<void(const DrawnText&)>& DrawnTextObserver() {
  static std::function<void(const DrawnText&)> observer;
  return observer;
}
}  // namespace

void SetDrawnTextObserver(std::function<void(const DrawnText&)> observer) {
  DrawnTextObserver() = std::move(observer);
}

Graphics::Graphics(wxDC& dc, int x, int y, int width, int height)
    : dc_(dc), ox_(x), oy_(y), width_(std::max(width, 0)), height_(std::max(height, 0)) {
  // The bottom entry is the whole area. PopClip leaves it in place, so clips_.back() is valid
  // throughout.
  clips_.push_back(wxRect(ox_, oy_, width_, height_));
  ApplyClip();
}

// Lifts the clip from the borrowed context, which outlives this object and may be drawn on
// directly next.
Graphics::~Graphics() { dc_.DestroyClippingRegion(); }

void Graphics::ApplyClip() {
  // wx intersects a new clipping region with the one in force, so the old one goes first;
  // otherwise PopClip could not widen the area again.
  dc_.DestroyClippingRegion();
  const wxRect& r = clips_.back();
  dc_.SetClippingRegion(r.IsEmpty() ? wxRect(r.x, r.y, 0, 0) : r);
}

void Graphics::PushClip(int x, int y, int w, int h) {
  // A nested clip can only shrink: x 0 to 49, then a push of x 40, width 40, leaves x 40 to 49.
  wxRect r = wxRect(ox_ + x, oy_ + y, std::max(w, 0), std::max(h, 0)).Intersect(clips_.back());
  clips_.push_back(r);
  ApplyClip();
}

void Graphics::PopClip() {
  if (clips_.size() > 1) clips_.pop_back();
  ApplyClip();
}

void Graphics::SetForeColor(Color c) {
  fore_ = c;
  // Stays set from here on; list painting reads it to tell a colour chosen by a hook from the
  // default black.
  fore_set_ = true;
}
void Graphics::SetPenWidth(int w) { pen_width_ = std::max(w, 1); }
void Graphics::SetTextSize(double points) {
  points = std::max(points, 0.0);
  // The |= keeps a change still pending from another setter; ApplyFont alone clears the flag.
  font_dirty_ |= points != text_size_;
  text_size_ = points;
}
void Graphics::SetBold(bool bold) {
  font_dirty_ |= bold != bold_;
  bold_ = bold;
}
void Graphics::SetTextFont(const std::string& face) {
  font_dirty_ |= face != font_;
  font_ = face;
}

void Graphics::ApplyPen(bool fill) {
  // Pen width does not matter to a fill, so a new width alone does not rebuild the brush.
  if (pen_applied_ && applied_fill_ == fill && applied_color_ == fore_ && (fill || applied_width_ == pen_width_)) return;
  pen_applied_ = true;
  applied_fill_ = fill;
  applied_color_ = fore_;
  applied_width_ = pen_width_;
  if (fill) {
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(wxBrush(fore_.Wx()));
  } else {
    dc_.SetPen(wxPen(fore_.Wx(), pen_width_));
    dc_.SetBrush(*wxTRANSPARENT_BRUSH);
  }
}

void Graphics::ApplyFont() {
  // Making a font is costly; cells repaint often with the same one.
  if (font_dirty_) {
    // Kept per thread, not per Graphics: list cells get a fresh Graphics each, whose font starts
    // out dirty.
    static thread_local std::vector<std::pair<std::string, wxFont>> cache;
    // A key looks like Arial|9.500000|b.
    std::string key = font_ + "|" + std::to_string(text_size_) + (bold_ ? "|b" : "|n");
    auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& e) { return e.first == key; });
    if (it == cache.end()) {
      wxFont f = *wxNORMAL_FONT;
      // A face this machine lacks ("Arial", "Verdana") leaves the control
      // font's own: wx drops a font given an unknown face, size and all.
      if (!font_.empty() && font_ != "System") {
        wxFont named = f;
        if (named.SetFaceName(WxText(font_)) && named.IsOk()) f = named;
      }
      if (text_size_ > 0) f.SetFractionalPointSize(ToolkitPoints(text_size_));
      f.SetWeight(bold_ ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
      // Cleared before the insert, so at most 33 fonts are held and the iterator taken below stays
      // valid.
      if (cache.size() > 32) cache.clear();
      cache.emplace_back(key, f);
      it = cache.end() - 1;
    }
    dc_.SetFont(it->second);
    font_dirty_ = false;
  }
  // Outside the dirty check, because the colour can change while the font does not.
  dc_.SetTextForeground(fore_.Wx());
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  ApplyPen(false);
  dc_.DrawLine(ox_ + x1, oy_ + y1, ox_ + x2, oy_ + y2);
}

void Graphics::DrawRect(int x, int y, int w, int h) {
  ApplyPen(false);
  dc_.DrawRectangle(ox_ + x, oy_ + y, w, h);
}

void Graphics::FillRect(int x, int y, int w, int h) {
  ApplyPen(true);
  dc_.DrawRectangle(ox_ + x, oy_ + y, w, h);
}

void Graphics::FillRectTranslucent(int x, int y, int w, int h, Color c, uint8_t transparency) {
  // Alpha runs the other way: transparency 200 becomes alpha 55.
  const wxColour colour(c.r, c.g, c.b, static_cast<unsigned char>(255 - transparency));
  // Blending needs a graphics context; an off-screen picture has one to give.
  if (auto* memory = dynamic_cast<wxMemoryDC*>(&dc_)) {
    wxGCDC gc(*memory);
    const wxRect& clip = clips_.back();
    if (!clip.IsEmpty()) gc.SetClippingRegion(clip);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
    gc.DrawRectangle(ox_ + x, oy_ + y, w, h);
    return;
  }
  // The pen and brush set below are unknown to ApplyPen. Without this, a later FillRect in an
  // unchanged colour would keep using them.
  ForgetPen();
  dc_.SetPen(*wxTRANSPARENT_PEN);
  dc_.SetBrush(wxBrush(colour));
  dc_.DrawRectangle(ox_ + x, oy_ + y, w, h);
}

void Graphics::ClearRect(int x, int y, int w, int h) {
  ForgetPen();
  dc_.SetPen(*wxTRANSPARENT_PEN);
  dc_.SetBrush(*wxWHITE_BRUSH);
  dc_.DrawRectangle(ox_ + x, oy_ + y, w, h);
}

void Graphics::DrawOval(int x, int y, int w, int h) {
  ApplyPen(false);
  dc_.DrawEllipse(ox_ + x, oy_ + y, w, h);
}

void Graphics::FillOval(int x, int y, int w, int h) {
  ApplyPen(true);
  dc_.DrawEllipse(ox_ + x, oy_ + y, w, h);
}

namespace {
std::vector<wxPoint> Points(const std::vector<int>& xy) {
  std::vector<wxPoint> p;
  // An odd number at the end is ignored: 1, 2, 3 gives the one point (1, 2).
  for (size_t i = 0; i + 1 < xy.size(); i += 2) p.emplace_back(xy[i], xy[i + 1]);
  return p;
}
}  // namespace

void Graphics::DrawPolygon(const std::vector<int>& xy) {
  auto p = Points(xy);
  if (p.size() < 2) return;
  ApplyPen(false);
  dc_.DrawPolygon(static_cast<int>(p.size()), p.data(), ox_, oy_);
}

void Graphics::FillPolygon(const std::vector<int>& xy) {
  auto p = Points(xy);
  if (p.size() < 3) return;
  ApplyPen(true);
  dc_.DrawPolygon(static_cast<int>(p.size()), p.data(), ox_, oy_);
}

void Graphics::DrawString(const std::string& text, int x, int y) {
  ApplyFont();
  const int ascent = dc_.GetFontMetrics().ascent;
  // wx places text by its top edge: baseline 14 with ascent 11 puts the top at 3.
  dc_.DrawText(WxText(text), ox_ + x, oy_ + y - ascent);
  if (const auto& observer = DrawnTextObserver()) {
    const wxRect& area = clips_.back();
    const wxSize size = dc_.GetTextExtent(WxText(text));
    observer({text, x, y - ascent, size.GetWidth(), size.GetHeight(), area.x - ox_, area.y - oy_, area.width,
              area.height, open_end_, owner_ != nullptr ? *owner_ : std::string()});
  }
}

void Graphics::FitTextSize(const std::string& widest, int width) {
  if (text_size_ <= 0) {
    // Size 0 has no number to step down from, so the control font's real size is read back first.
    ApplyFont();
    SetTextSize(DesignPoints(dc_.GetFont().GetFractionalPointSize()));
  }
  while (text_size_ > 6 && StringWidth(widest) > width) SetTextSize(text_size_ - 0.5);
}

int Graphics::StringWidth(const std::string& text) {
  ApplyFont();
  return dc_.GetTextExtent(WxText(text)).GetWidth();
}

int Graphics::TextHeight() {
  ApplyFont();
  return dc_.GetFontMetrics().height;
}

int Graphics::TextAscent() {
  ApplyFont();
  return dc_.GetFontMetrics().ascent;
}

void Graphics::DrawPicture(const Picture& picture, int x, int y) {
  dc_.DrawBitmap(picture.Bitmap(), ox_ + x, oy_ + y, true);
}

Picture::Picture(int width, int height) : bitmap_(std::clamp(width, 1, 16384), std::clamp(height, 1, 16384), 24) {
  // A new bitmap's contents are undefined, so it starts out white.
  GetGraphics().ClearRect(0, 0, Width(), Height());
}

Picture::~Picture() { EndDrawing(); }

Graphics& Picture::GetGraphics() {
  if (!graphics_) {
    dc_ = std::make_unique<wxMemoryDC>(bitmap_);
    graphics_ = std::make_unique<Graphics>(*dc_, 0, 0, Width(), Height());
  }
  return *graphics_;
}

void Picture::EndDrawing() const {
  // The Graphics goes before its context, since its destructor still uses it.
  graphics_.reset();
  if (dc_) dc_->SelectObject(wxNullBitmap);
  dc_.reset();
}

const wxBitmap& Picture::Bitmap() const {
  EndDrawing();
  return bitmap_;
}

Color Picture::Pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return {};
  // Converts the whole bitmap for one pixel, so reading many pixels this way is slow.
  EndDrawing();
  wxImage img = bitmap_.ConvertToImage();
  return {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
}

void Picture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  Graphics& g = GetGraphics();
  Color old = g.ForeColor();
  g.SetForeColor(c);
  g.FillRect(x, y, 1, 1);
  g.SetForeColor(old);
}

bool Picture::Save(const std::string& png_path) {
  if (png_path.empty() || !platform::CanWriteFile(png_path)) return false;
  wxMemoryOutputStream bytes;
  // Encoded in memory first, so a failed encoding leaves the target file alone.
  if (!Bitmap().ConvertToImage().SaveFile(bytes, wxBITMAP_TYPE_PNG)) return false;
  std::string data(bytes.GetLength(), '\0');
  if (!data.empty()) bytes.CopyTo(data.data(), data.size());
  platform::AtomicFile file(png_path);
  return file.Write(data) && file.Commit();
}

bool LoadImageFile(wxImage& image, const std::string& path, wxBitmapType type) {
  if (path.empty()) return false;
  // Every format the toolkit reads, as a load by name would find it.
  static std::once_flag handlers;
  std::call_once(handlers, [] { wxInitAllImageHandlers(); });
  std::FILE* file = platform::OpenRegular(path, "rb");
  if (file == nullptr) return false;
  wxFFileInputStream in(file);  // closes the file
  return image.LoadFile(in, type) && image.IsOk();
}

std::unique_ptr<Picture> LoadPicture(const std::string& path) {
  wxImage image;
  {
    wxLogNull quiet;  // a damaged file is no picture, not a log window
    if (!LoadImageFile(image, path)) return nullptr;
  }
  // The Picture limits its size to 16384 a side and SetPixel ignores points beyond, so a larger
  // image is cropped. Alpha is not carried over.
  auto picture = std::make_unique<Picture>(image.GetWidth(), image.GetHeight());
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      picture->SetPixel(x, y, Color{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)});
  return picture;
}

}  // namespace plomar::ui
