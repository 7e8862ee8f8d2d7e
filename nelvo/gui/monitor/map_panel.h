#pragma once
// What the Component and Ports pages share: a plain window with its title
// that lays its page out headless on every paint and paints the steps,
// pictures loaded once per file and size.
#include <wx/wx.h>

#include <map>
#include <string>
#include <tuple>

#include "nelvo/backend/views/data/component_panel.h"
#include "nelvo/gui/monitor/screen_painter.h"

namespace nelvo::gui {

// GIF and PNG pictures scaled to a size; an unreadable one stays empty.
class MapPictureCache {
 public:
  const wxBitmap* Get(const std::string& path, bool png, int w, int h);

 private:
  std::map<std::tuple<std::string, bool, int, int>, wxBitmap> bitmaps_;
};

void PaintMap(wxDC& dc, const views::MapPicture& picture, TextWidthCache& widths, MapPictureCache& pictures);

}  // namespace nelvo::gui

class MyDataMapPanel : public wxWindow {
 public:
  // Creates the window and its title (after default construction by name).
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(200, 200));
  // Repaint at once: GTK draws nothing from a paint context made outside a
  // paint event, so this asks for a paint and runs it now.
  void RepaintNow() {
    Refresh(true);
    Update();
  }
  // Asks for a paint when the tables it shows have changed since its last
  // one. Its owner calls this from its own paint: a repaint asked for there
  // every time would repaint the owner too, without end.
  void RefreshIfChanged() {
    if (nelvo::views::CurrentDataPanelTables() != shown_) Refresh(false);
  }
  int paints() const { return paints_; }
  const nelvo::views::MapPicture& last_picture() const { return last_; }

 protected:
  virtual const char* Title() const = 0;
  virtual nelvo::views::MapPicture Build(const nelvo::views::DataPanelTables& tables, wxDC& dc) = 0;
  nelvo::gui::TextWidthCache widths_;

 private:
  void OnPaint(wxPaintEvent& event);
  nelvo::gui::MapPictureCache pictures_;
  nelvo::views::MapPicture last_;
  nelvo::views::DataPanelTables shown_;
  int paints_ = 0;
};
