/*
 * Passes the decoded tables to BuildComponentMap and ignores the drawing context, which this map
 * doesn't need.
 */
#include "nelvo/gui/monitor/my_data_component_panel.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyDataComponentPanel, wxWindow);

nelvo::views::MapPicture MyDataComponentPanel::Build(const nelvo::views::DataPanelTables& tables, wxDC&) {
  return nelvo::views::BuildComponentMap(tables);
}
