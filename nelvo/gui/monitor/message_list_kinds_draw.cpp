// The Detailed, Application, Exploded, Search, Bank/SSP, Enumeration,
// Interrupt and Errors lists in the monitor panel: laid out by their headless
// builders, painted like the Synthetic list.
#include "nelvo/backend/views/lists/application_list.h"
#include "nelvo/backend/views/lists/detailed_list.h"
#include "nelvo/backend/views/lists/event_lists.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"

namespace views = nelvo::views;

void MyMonitorPanel::DrawMessageListKinds(wxDC& dc) {
  const int kind = views::g_listState.listKind;
  if (kind == views::kListDetailed) DrawSyntheticList(dc, false, views::BuildDetailedScreen);
  if (kind == views::kListApplication) DrawSyntheticList(dc, false, views::BuildApplicationScreen);
  if (kind == views::kListExploded) DrawExplodedList(dc);
  if (kind == views::kListSearch) DrawSearchList(dc);
  if (kind >= views::kListBankSsp && kind <= views::kListErrors)
    DrawSyntheticList(dc, false, views::BuildEventListScreen);
}
