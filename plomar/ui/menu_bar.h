#pragma once
// A window's menu bar built from a MenuItem tree. Items are found by name;
// handlers are bound by item name and return whether they handled the
// command; the enable hook runs before a menu opens and before a shortcut is
// dispatched. An item's action may remove the item itself.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/window.h"

class wxMenu;
class wxMenuBar;
class wxMenuItem;

namespace plomar::ui {

class MenuBar {
 public:
  // Builds the bar from root's children (each a top-level menu) and attaches
  // it to the window.
  MenuBar(Window& window, std::unique_ptr<MenuItem> root);
  ~MenuBar();

  MenuItem* Find(const std::string& name) { return root_->Find(name); }
  MenuItem& Root() { return *root_; }
  void SetEnabled(const std::string& name, bool enabled);
  void SetChecked(const std::string& name, bool checked);
  void SetCaption(const std::string& name, const std::string& caption);
  // Adds an item under a parent found by name (at the end, or before index).
  MenuItem* Insert(const std::string& parent, int index, std::string name, std::string caption,
                   std::string shortcut = {});
  // Safe inside the item's own action.
  bool Remove(const std::string& name);
  // Runs the command as a click would: enable hook, then the item's action
  // or the bound handler. False when nothing handled it.
  bool Dispatch(const std::string& name);

  void Bind(const std::string& name, std::function<bool()> handler) { handlers_[name] = std::move(handler); }
  std::function<void()> EnableMenuItems;

  wxMenuBar* Bar() const { return bar_; }

 private:
  void Rebuild();
  wxMenu* BuildMenu(MenuItem& item);
  void Refresh();
  void OnCommand(int id);
  bool DispatchItem(MenuItem* item);

  Window& window_;
  std::unique_ptr<MenuItem> root_;
  wxMenuBar* bar_ = nullptr;
  std::map<int, MenuItem*> by_id_;
  std::map<const MenuItem*, wxMenuItem*> wx_items_;
  std::map<std::string, std::function<bool()>> handlers_;
  int dispatching_ = 0;
  bool rebuild_pending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plomar::ui
