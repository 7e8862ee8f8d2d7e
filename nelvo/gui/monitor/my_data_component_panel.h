/*
 * Gives MyDataMapPanel a title and a picture builder for the device map. The sized constructor
 * calls Create at once, while the default one leaves that call to its user.
 */
#pragma once
// The Component page: the device map of the decoded trace.
#include "nelvo/gui/monitor/map_panel.h"

class MyDataComponentPanel : public MyDataMapPanel {
 public:
  MyDataComponentPanel() = default;
  MyDataComponentPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    Create(parent, id, pos, size);
  }

 protected:
  const char* Title() const override { return "Device mapping"; }
  nelvo::views::MapPicture Build(const nelvo::views::DataPanelTables& tables, wxDC& dc) override;

 private:
  wxDECLARE_DYNAMIC_CLASS(MyDataComponentPanel);
};
