/*
 * Turns a tree of MenuItem objects into a wxMenuBar and routes its commands back to that tree.
 * Rebuild makes the wx menus afresh and fills two maps, command id to item and item to wx item;
 * clicks find their item through the first, and Refresh pushes enabled and checked flags out
 * through the second. Clicks and Dispatch calls both end in DispatchItem. A change of structure
 * made while a command runs only sets rebuild_pending_, and the rebuild is posted to the event
 * loop once the outermost command has finished.
 */
#include "plomar/ui/menu_bar.h"

#include <wx/app.h>
#include <wx/menu.h>

#include "plomar/ui/app.h"
#include "plomar/ui/wx_text.h"

namespace plomar::ui {

namespace {
wxString Label(const MenuItem& item) {
  wxString label = WxText(item.caption);
  // wx takes the text after the tab as the accelerator: caption Save with shortcut Ctrl+S gives
  // one label holding both.
  if (!item.shortcut.empty()) label += "\t" + WxText(item.shortcut);
  return label;
}
}  // namespace

MenuBar::MenuBar(Window& window, std::unique_ptr<MenuItem> root) : window_(window), root_(std::move(root)) {
  if (!root_) root_ = std::make_unique<MenuItem>();
  Rebuild();
  if (wxFrame* f = window_.Frame()) {
    // The frame keeps both lambdas and may outlive this object, so they first check that alive_,
    // freed with the menu bar, still exists.
    std::weak_ptr<bool> alive = alive_;
    f->Bind(wxEVT_MENU_OPEN, [this, alive](wxMenuEvent& e) {
      e.Skip();
      if (!alive.lock()) return;
      Fire(EnableMenuItems);
      Refresh();
    });
    f->Bind(wxEVT_MENU, [this, alive](wxCommandEvent& e) {
      // An id outside by_id_ belongs to something else; skipping the event lets its own handler
      // run.
      if (!alive.lock() || !by_id_.count(e.GetId())) {
        e.Skip();
        return;
      }
      OnCommand(e.GetId());
    });
  }
}

MenuBar::~MenuBar() { *alive_ = false; }

wxMenu* MenuBar::BuildMenu(MenuItem& item) {
  auto* menu = new wxMenu;
  for (auto& child : item.children) {
    if (child->IsSeparator()) {
      menu->AppendSeparator();
      continue;
    }
    int id = wxWindow::NewControlId();
    wxMenuItem* wx_item;
    if (!child->children.empty()) {
      wx_item = menu->AppendSubMenu(BuildMenu(*child), Label(*child));
    } else {
      // The kind is fixed here from the current state, so an item built unchecked stays plain
      // until a rebuild.
      wx_item = menu->Append(id, Label(*child), wxString(), child->checked ? wxITEM_CHECK : wxITEM_NORMAL);
      by_id_[id] = child.get();
    }
    wx_items_[child.get()] = wx_item;
  }
  return menu;
}

void MenuBar::Rebuild() {
  rebuild_pending_ = false;
  wxFrame* f = window_.Frame();
  by_id_.clear();
  wx_items_.clear();
  auto* bar = new wxMenuBar;
  for (auto& top : root_->children) bar->Append(BuildMenu(*top), WxText(top->caption));
  if (f) {
    wxMenuBar* old = f->GetMenuBar();
    f->SetMenuBar(bar);
    // SetMenuBar only detaches the previous bar, so it is freed here, once the frame has let go of
    // it.
    delete old;
    window_.ApplySizeLimits();
  }
  bar_ = bar;
  Refresh();
}

void MenuBar::Refresh() {
  for (auto& [item, wx_item] : wx_items_) {
    if (wx_item->IsSeparator()) continue;
    if (wx_item->IsEnabled() != item->enabled) wx_item->Enable(item->enabled);
    if (wx_item->IsCheckable() && wx_item->IsChecked() != item->checked) wx_item->Check(item->checked);
  }
}

void MenuBar::SetEnabled(const std::string& name, bool enabled) {
  if (MenuItem* m = Find(name)) {
    m->enabled = enabled;
    Refresh();
  }
}

void MenuBar::SetChecked(const std::string& name, bool checked) {
  MenuItem* m = Find(name);
  if (!m) return;
  bool was = m->checked;
  m->checked = checked;
  // A plain item becomes a check item only through a rebuild.
  if (checked && !was && wx_items_.count(m) && !wx_items_[m]->IsCheckable()) {
    // Rebuilding now would delete the menu whose command is still running.
    if (dispatching_) rebuild_pending_ = true;
    else Rebuild();
    return;
  }
  Refresh();
}

void MenuBar::SetCaption(const std::string& name, const std::string& caption) {
  MenuItem* m = Find(name);
  if (!m) return;
  m->caption = caption;
  auto it = wx_items_.find(m);
  if (it != wx_items_.end()) it->second->SetItemLabel(Label(*m));
}

MenuItem* MenuBar::Insert(const std::string& parent, int index, std::string name, std::string caption,
                          std::string shortcut) {
  MenuItem* p = parent.empty() ? root_.get() : Find(parent);
  if (!p) return nullptr;
  auto item = std::make_unique<MenuItem>(std::move(name), std::move(caption), std::move(shortcut));
  MenuItem* raw = item.get();
  // With three children, index 1 goes before the second, while -1 or 3 appends.
  if (index < 0 || index >= static_cast<int>(p->children.size())) p->children.push_back(std::move(item));
  else p->children.insert(p->children.begin() + index, std::move(item));
  if (dispatching_) rebuild_pending_ = true;
  else Rebuild();
  return raw;
}

bool MenuBar::Remove(const std::string& name) {
  MenuItem* m = Find(name);
  if (!m || m == root_.get()) return false;
  // The wx menu keeps pointing at the item until the rebuild; drop the ids now.
  for (auto it = by_id_.begin(); it != by_id_.end();) {
    // Find searches m's subtree by name; comparing pointers spares an item of the same name
    // elsewhere in the tree.
    if (it->second == m || m->Find(it->second->name) == it->second) it = by_id_.erase(it);
    else ++it;
  }
  wx_items_.erase(m);
  for (auto& child : m->children) wx_items_.erase(child.get());
  root_->Remove(m);
  if (dispatching_) {
    rebuild_pending_ = true;
  } else {
    // Called from outside a dispatch, possibly while a menu is open.
    std::weak_ptr<bool> alive = alive_;
    // Several removals in a row share this flag, so the first posted call rebuilds and the later
    // ones find nothing to do.
    rebuild_pending_ = true;
    wxTheApp->CallAfter([this, alive] {
      if (alive.lock() && rebuild_pending_) Rebuild();
    });
  }
  return true;
}

bool MenuBar::Dispatch(const std::string& name) {
  MenuItem* m = Find(name);
  return m && DispatchItem(m);
}

bool MenuBar::DispatchItem(MenuItem* m) {
  // The hook runs before the enabled test, so the test sees the state as of this command.
  Fire(EnableMenuItems);
  Refresh();
  if (!m->enabled || m->IsSeparator()) return false;
  // A depth, not a flag: an action may dispatch another command, and the rebuild has to wait for
  // the outer one.
  ++dispatching_;
  // A box the command shows belongs to this window.
  ActingWindow acting(window_.Frame());
  bool handled = false;
  // Copies: the action may remove its own item.
  std::string item_name = m->name;
  auto action = m->action;
  if (action) handled = Fire(action);
  if (!handled) {
    auto it = handlers_.find(item_name);
    if (it != handlers_.end()) {
      auto handler = it->second;
      handled = Fire(handler);
    }
  }
  --dispatching_;
  if (!dispatching_ && rebuild_pending_) {
    std::weak_ptr<bool> alive = alive_;
    wxTheApp->CallAfter([this, alive] {
      if (alive.lock() && rebuild_pending_) Rebuild();
    });
  }
  return handled;
}

void MenuBar::OnCommand(int id) {
  auto it = by_id_.find(id);
  if (it == by_id_.end()) return;
  DispatchItem(it->second);
}

}  // namespace plomar::ui
