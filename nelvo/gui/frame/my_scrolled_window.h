#pragma once
// The main frame's client area: builds and lays out the top strip, the
// right-hand panel, the monitor panel and the canvas, gives each the others
// it uses, and hands them to the frame through its accessors.
#include <wx/weakref.h>
#include <wx/wx.h>

#include "nelvo/gui/views/my_canvas.h"

class MyMonitorPanel;
class MyRightLabels;
class MyTopLabels;
namespace nelvo::gui {
class FrameHost;
}

class MyScrolledWindow : public wxWindow {
 public:
  // The strip and the right-hand panel run their commands through `frame`.
  MyScrolledWindow(wxWindow* parent, nelvo::gui::FrameHost& frame, wxWindowID id, const wxPoint& pos,
                   const wxSize& size);

  MyCanvas* canvas() const { return canvas_.get(); }
  MyTopLabels* top_labels() const { return top_; }
  MyRightLabels* right_labels() const { return right_; }
  MyMonitorPanel* monitor_panel() const { return monitor_; }

  // Steps of one wheel turn: -1 per notch away from the user for a single
  // notch, half as many for a fast turn.
  static int WheelSteps(int rotation, int delta);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouseWheel(wxMouseEvent& event);

  MyTopLabels* top_;
  MyRightLabels* right_;
  MyMonitorPanel* monitor_;
  wxBoxSizer* row_ = nullptr;  // the right-hand panel, the monitor panel and the canvas
  // The canvas can go before its siblings: nothing reaches it afterwards.
  wxWeakRef<MyCanvas> canvas_;
};
