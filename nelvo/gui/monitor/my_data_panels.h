#pragma once
// The data panels that sit on the data notebook's "Memory", "Component" and
// "Ports" pages. Their content comes later; each draws through Draw, which
// its own paint handler calls.
#include <wx/wx.h>

class MyDataPanelBase : public wxPanel {
 public:
  MyDataPanelBase(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  virtual void Draw(wxDC& dc);
  // Repaint at once: GTK draws nothing from a paint context made outside a
  // paint event, so this asks for a paint and runs it now.
  void RepaintNow() {
    Refresh(true);
    Update();
  }
  int paints() const { return paints_; }

 private:
  void OnPaint(wxPaintEvent& event);
  int paints_ = 0;
};

class MyDataComponentPanel : public MyDataPanelBase {
 public:
  using MyDataPanelBase::MyDataPanelBase;
};
class MyDataPortsPanel : public MyDataPanelBase {
 public:
  using MyDataPanelBase::MyDataPanelBase;
};
