#pragma once
// The Ports page: the ring of the active ports joined by stream.
#include "nelvo/gui/monitor/map_panel.h"

class MyDataPortsPanel : public MyDataMapPanel {
 public:
  MyDataPortsPanel() = default;
  MyDataPortsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    Create(parent, id, pos, size);
  }

 protected:
  const char* Title() const override { return "Ports mapping"; }
  nelvo::views::MapPicture Build(const nelvo::views::DataPanelTables& tables, wxDC& dc) override;

 private:
  wxDECLARE_DYNAMIC_CLASS(MyDataPortsPanel);
};
