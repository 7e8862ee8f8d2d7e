/*
 * Walks and edits a tree of menu items and keeps the process-wide choice of who shows pop-up
 * menus. A parent owns its children, so a reference from Append or a pointer from Find lasts only
 * until that item is removed or its tree is destroyed. An installed presenter wins over the
 * default one; both pointers are borrowed.
 */
#include "plomar/ui/core/menu_item.h"

#include <algorithm>
#include <atomic>

namespace plomar::ui {

MenuItem& MenuItem::Append(std::string item_name, std::string item_caption, std::string item_shortcut) {
  children.push_back(std::make_unique<MenuItem>(std::move(item_name), std::move(item_caption), std::move(item_shortcut)));
  return *children.back();
}

MenuItem& MenuItem::AppendSeparator() { return Append({}, "-"); }

MenuItem* MenuItem::Find(const std::string& item_name) {
  if (!item_name.empty() && name == item_name) return this;
  for (auto& c : children)
    if (MenuItem* hit = c->Find(item_name)) return hit;
  return nullptr;
}

bool MenuItem::Remove(const MenuItem* item) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (it->get() == item) {
      // Destroys the item with its whole submenu, so the caller's pointer dangles afterwards.
      children.erase(it);
      return true;
    }
    if ((*it)->Remove(item)) return true;
  }
  return false;
}

std::string MenuItem::PlainCaption() const {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // A doubled mark yields one and skips its partner, so "Save && E&xit" becomes "Save & Exit";
      // a lone mark at the end is dropped.
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

namespace {
std::atomic<MenuPresenter*> g_presenter{nullptr};
std::atomic<MenuPresenter*> g_default{nullptr};
}  // namespace

void SetMenuPresenter(MenuPresenter* presenter) { g_presenter.store(presenter); }
void SetDefaultMenuPresenter(MenuPresenter* presenter) { g_default.store(presenter); }
MenuPresenter* GetMenuPresenter() {
  MenuPresenter* p = g_presenter.load();
  return p ? p : g_default.load();
}

MenuItem* ScriptedMenus::Popup(void*, MenuItem& menu, int x, int y) {
  std::vector<std::string> captions;
  for (auto& c : menu.children) captions.push_back(c->IsSeparator() ? "-" : c->PlainCaption());
  offered.push_back(std::move(captions));
  points.emplace_back(x, y);
  if (choices_.empty()) return nullptr;
  // The queued name is used up even when it finds nothing, a disabled item or a separator; the
  // popup then reports no choice.
  std::string name = choices_.front();
  choices_.erase(choices_.begin());
  MenuItem* hit = menu.Find(name);
  return hit && hit->enabled && !hit->IsSeparator() ? hit : nullptr;
}

}  // namespace plomar::ui
