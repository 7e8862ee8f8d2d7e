/*
 * Routes paint events to the virtual Draw, whose base version only counts them, leaving content to
 * derived panels.
 */
#include "nelvo/gui/monitor/my_data_panels.h"

MyDataPanelBase::MyDataPanelBase(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size) {
  Bind(wxEVT_PAINT, &MyDataPanelBase::OnPaint, this);
}

void MyDataPanelBase::Draw(wxDC&) { ++paints_; }

void MyDataPanelBase::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Draw(dc);
}
