#include "nelvo/gui/views/scroll_bar_setter.h"

#include <map>

namespace nelvo::gui {

namespace {

struct Values {
  int position = 0, thumb = 0, range = 0, page = 0;
  friend bool operator==(const Values&, const Values&) = default;
};

Values Read(const wxScrollBar* bar) {
  return {bar->GetThumbPosition(), bar->GetThumbSize(), bar->GetRange(), bar->GetPageSize()};
}

struct Applied {
  Values asked, shown;
};

}  // namespace

bool SetScrollBarIfChanged(wxScrollBar* bar, int position, int thumb, int range, int page, bool refresh) {
  // GUI thread only. A bar made later at the address of a destroyed one
  // shows what its entry says only when it holds exactly those values.
  static std::map<const wxScrollBar*, Applied> applied;
  const Values wanted{position, thumb, range, page};
  const Values now = Read(bar);
  if (now == wanted) return false;
  auto it = applied.find(bar);
  if (it != applied.end() && it->second.asked == wanted && it->second.shown == now) return false;
  bar->SetScrollbar(position, thumb, range, page, refresh);
  applied[bar] = {wanted, Read(bar)};
  return true;
}

}  // namespace nelvo::gui
