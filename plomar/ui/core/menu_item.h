#pragma once
// Menus as data: a menu bar, a contextual menu or a pop-up menu is a tree of
// items found by name. The GUI turns a tree into wx menus; showing a pop-up
// menu goes through MenuPresenter so tests can pick the answer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plomar::ui {

struct MenuItem {
  std::string name;
  std::string caption;   // "&" marks the access key; "-" is a separator
  std::string shortcut;  // "Ctrl+Shift+S"
  std::string tag;
  bool enabled = true;
  bool checked = false;
  std::vector<std::unique_ptr<MenuItem>> children;
  // An item with its own action runs it instead of its window's handler.
  std::function<bool()> action;

  MenuItem() = default;
  MenuItem(std::string item_name, std::string item_caption, std::string item_shortcut = {})
      : name(std::move(item_name)), caption(std::move(item_caption)), shortcut(std::move(item_shortcut)) {}

  bool IsSeparator() const { return caption == "-"; }
  MenuItem& Append(std::string item_name, std::string item_caption, std::string item_shortcut = {});
  MenuItem& AppendSeparator();
  // Depth-first search of the tree below (and including) this item.
  MenuItem* Find(const std::string& item_name);
  // Removes a direct or deeper child; false when absent.
  bool Remove(const MenuItem* item);
  // The caption without access-key marks ("&&" stays as "&").
  std::string PlainCaption() const;
};

// Shows a pop-up menu at a point of a window (in that window's coordinates,
// or of the screen when window is null)
// and waits for the choice; nullptr when the user chose nothing.
class MenuPresenter {
 public:
  virtual ~MenuPresenter() = default;
  virtual MenuItem* Popup(void* window, MenuItem& menu, int x, int y) = 0;
};

// Not owned; nullptr restores the built-in one (the GUI's, or none).
void SetMenuPresenter(MenuPresenter* presenter);
MenuPresenter* GetMenuPresenter();
void SetDefaultMenuPresenter(MenuPresenter* presenter);

// Test double: records what was offered and picks items by name.
class ScriptedMenus : public MenuPresenter {
 public:
  void QueueChoice(std::string item_name) { choices_.push_back(std::move(item_name)); }
  MenuItem* Popup(void* window, MenuItem& menu, int x, int y) override;
  // Captions of the items offered by each popup, separators as "-".
  std::vector<std::vector<std::string>> offered;
  std::vector<std::pair<int, int>> points;

 private:
  std::vector<std::string> choices_;
};

}  // namespace plomar::ui
