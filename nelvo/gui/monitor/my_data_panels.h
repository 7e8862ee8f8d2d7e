#pragma once
// The data panel of the data notebook's "Memory" page (the "Component" and
// "Ports" pages have their own files). Its content comes later; it draws
// through Draw, which its own paint handler calls.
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

class MyDataMemoryPanel : public MyDataPanelBase {
 public:
  using MyDataPanelBase::MyDataPanelBase;
};
