/*
 * Wraps the drawing context and widths_ in a text measurer that BuildPortsRing uses during this
 * one call.
 */
#include "nelvo/gui/monitor/my_data_ports_panel.h"

#include "nelvo/backend/views/data/ports_panel.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyDataPortsPanel, wxWindow);

nelvo::views::MapPicture MyDataPortsPanel::Build(const nelvo::views::DataPanelTables& tables, wxDC& dc) {
  const nelvo::gui::WxMeasurer measure(dc, widths_);
  return nelvo::views::BuildPortsRing(tables, measure);
}
