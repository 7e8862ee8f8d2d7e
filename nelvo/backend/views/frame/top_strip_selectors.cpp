// The strip's selectors: the view buttons' colours, list kinds and search,
// configuration items, lanes, statistics modes, the right-hand pages, the
// list options and error kind, and "Go to frame".
#include <cstdlib>

#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/frame/top_strip_groups.h"

namespace nelvo::views {

namespace {

// Ids and kinds share no common order, so they are matched one by one; -1 marks an id that is no
// list kind, which SelectListKind ignores.
int ListKindOf(int id) {
  switch (id) {
    case kIdErrors:
      return 11;
    case kIdEnumeration:
      return 9;
    case kIdInterrupt:
      return 10;
    case kIdBankSsp:
      return 8;
    case kIdExploded:
      return 2;
    case kIdDetailed:
      return 3;
    case kIdSynthetic:
      return 4;
    case kIdApplication:
      return 5;
    case kIdSearch:
      return 7;
    default:
      return -1;
  }
}

}  // namespace

// Clears the six view buttons first, so a view without one, such as 1, leaves them neutral. Views
// 2 and 10 both light Data.
void TopStrip::SetButtonColours(int view) {
  for (int id : {kIdRaw3, kIdData, kIdMsg5, kIdMonitor, kIdRaw7, kIdMsg8}) Paint(id, kNeutralColour);
  int selected = 0;
  switch (view) {
    case 2:
    case 10:
      selected = kIdData;
      break;
    case 3:
      selected = kIdRaw3;
      break;
    case 5:
      selected = kIdMsg5;
      break;
    case 6:
      selected = kIdMonitor;
      break;
    case 7:
      selected = kIdRaw7;
      break;
    case 8:
      selected = kIdMsg8;
      break;
    default:
      break;
  }
  if (selected != 0) Paint(selected, kSelectedColour);
}

void TopStrip::PaintListKinds(int selected) {
  for (int id : kListKindIds) Paint(id, id == selected ? kSelectedColour : kWhiteColour);
}

void TopStrip::SelectListKind(int id) {
  const int kind = ListKindOf(id);
  if (kind < 0) return;
  // Stored before the view switch, so code that reads g_listState during SetCanvasView already
  // finds the new kind.
  g_listState.listKind = kind;
  host_.SetCanvasView(5);
  ShowViewPage(5);
  PaintListKinds(id);
}

// Takes the same steps as SelectListKind for kIdSearch (kind 7, view 5), and hands the text to the
// host after the view has been switched.
void TopStrip::StartSearch(const std::string& text) {
  g_listState.listKind = 7;
  host_.SetCanvasView(5);
  ShowViewPage(5);
  // The event-list kinds keep their colours.
  for (int id : {kIdExploded, kIdDetailed, kIdSynthetic, kIdApplication}) Paint(id, kWhiteColour);
  Paint(kIdSearch, kSelectedColour);
  host_.Search(text);
}

// The place in kConfigIds makes the item code: kIdPlatform is fourth and sends 0x01000400.
// Reordering that table would therefore select other items, not just repaint them. An id outside
// it does nothing.
void TopStrip::SelectConfigItem(int id) {
  for (int k = 1; k <= 6; ++k) {
    if (kConfigIds[k - 1] != id) continue;
    host_.SelectMonitorItem(0x01000000 + 0x100 * k);
    for (int other : {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdPlatform, kIdGpiConfig, kIdDebug}) {
      Paint(other, other == id ? kSelectedColour : kWhiteColour);
    }
    // Statistics and the configuration items exclude each other; SelectStatistics clears the other
    // way.
    Paint(kIdStatistics, kWhiteColour);
    return;
  }
}

void TopStrip::SelectLane(int id) {
  if (id < kIdLane0 || id >= kIdLane0 + kLanes) return;
  g_channelSlots.shownDataLane = id - kIdLane0;
  for (int k = 0; k < kLanes; ++k) Paint(kIdLane0 + k, kIdLane0 + k == id ? kSelectedColour : kWhiteColour);
  host_.RepaintMonitor();
}

void TopStrip::SelectStatistics() {
  host_.SelectMonitorItem(0x20000000);
  for (int id : kConfigIds) Paint(id, kWhiteColour);
  Paint(kIdStatistics, kSelectedColour);
}

void TopStrip::SetStatisticsMode(int id) {
  // Needs the three mode ids to be consecutive: kIdStatisticsMode1 + 2 gives mode 3.
  const int mode = id - kIdStatisticsMode1 + 1;
  if (mode < 1 || mode > 3) return;
  for (int k = 0; k < 3; ++k) Paint(kIdStatisticsMode1 + k, k + 1 == mode ? kSelectedColour : kWhiteColour);
  host_.SetStatisticsMode(mode);
}

void TopStrip::ToggleRightPage(int page) {
  if (page < 1 || page > 4) return;
  constexpr int buttons[] = {kIdPresets, kIdDataCfg, kIdFilter};
  // Asking for an open page again closes it. Page 4 has no button among the three, so opening it
  // turns them white.
  if (!rightPageOpen_[page]) {
    for (int p = 1; p <= 3; ++p) Paint(buttons[p - 1], p == page ? kSelectedColour : kWhiteColour);
    host_.SetRightPanelMode(page);
    // Marks the other pages closed too, so at most one of the four is open.
    for (int p = 1; p <= 4; ++p) rightPageOpen_[p] = p == page;
    host_.SetRightPanelWidth(page);
  } else {
    for (int id : buttons) Paint(id, kWhiteColour);
    rightPageOpen_.fill(false);
    host_.SetRightPanelWidth(0);
  }
}

void TopStrip::SetHidePing(bool on) {
  control(kIdHidePing).checked = on;
  g_listState.hidePing = on;
  // No kind selected in this file is 0, so a comparison with listKind, as in ViewChangeSearches,
  // then counts the list as changed.
  g_listState.loadedListKind = 0;
  host_.ReloadListKind();
}

void TopStrip::SetShowGpi(bool on) {
  control(kIdShowGpi).checked = on;
  g_listState.showGpi = on;
  g_listState.loadedListKind = 0;
  host_.ReloadListKind();
}

void TopStrip::ChooseErrorKind(const std::string& text) {
  // Text that matches no name leaves kind 0, ACK; Parity error gives 6.
  errorKind_ = 0;
  const auto& names = ErrorKindNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) errorKind_ = static_cast<int>(i);
  }
  control(kIdErrorKind).selection = errorKind_;
}

void TopStrip::GoToFrame(const std::string& text) {
  // Text that is no number reads as 0; so does one past 32 bits.
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  // strtoull wraps a negative number instead of refusing it, hence the search for a minus sign.
  // Trailing text is ignored: 12abc reads as 12.
  const bool number = end != text.c_str() && text.find('-') == std::string::npos;
  host_.ReadListIndex(number && n <= 0xFFFFFFFFull ? static_cast<uint32_t>(n) : 0);
}

}  // namespace nelvo::views
