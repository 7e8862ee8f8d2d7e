/*
 * Turns a constant table into one menu tree shared by the whole program, and clones trees node by
 * node. The first MenuBar2 call runs Build; later calls return the same const tree, so changes
 * belong in a CopyMenuTree result.
 */
#include "plomar/generation/script_view_menu.h"

#include <atomic>
#include <string_view>

namespace plomar::generation {

namespace {

struct MenuRow {
  std::string_view menu;  // the menu the item goes into; empty for a menu
  std::string_view name;
  std::string_view caption;
  std::string_view shortcut;
};

// A menu's row must precede its items' rows, because Build looks the parent up among the rows
// already appended.
constexpr MenuRow kMenuBar2[] = {
    {"", "FileMenu", "&File", ""},
    {"FileMenu", "FileSaveXMLScript", "Save XML Script", "Ctrl+S"},
    {"FileMenu", "FileSandXMLtoTrafficGenerator", "Send XML to Traffic Generator", "Ctrl+T"},
    {"FileMenu", "UntitledSeparator0", "-", ""},
    {"FileMenu", "FileSaveAsScriptFile", "Save As Event List", "Ctrl+Shift+S"},
    {"FileMenu", "UntitledSeparator", "-", ""},
    {"FileMenu", "FileQuitXml", "Quit", "Ctrl+Q"},
    {"", "EditMenu", "&Edit", ""},
    {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z"},
    {"EditMenu", "UntitledMenu1", "-", ""},
    {"EditMenu", "EditCut", "Cu&t", "Ctrl+X"},
    {"EditMenu", "EditCopy", "&Copy", "Ctrl+C"},
    {"EditMenu", "EditPaste", "&Paste", "Ctrl+V"},
    {"EditMenu", "EditClear", "&Delete", ""},
    {"EditMenu", "UntitledMenu0", "-", ""},
    {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A"},
};

std::atomic<int> builds{0};

std::unique_ptr<ui::MenuItem> Build() {
  ++builds;
  auto root = std::make_unique<ui::MenuItem>("MenuBar2", "");
  for (const MenuRow& row : kMenuBar2) {
    ui::MenuItem* parent = row.menu.empty() ? root.get() : root->Find(std::string(row.menu));
    parent->Append(std::string(row.name), std::string(row.caption), std::string(row.shortcut));
  }
  return root;
}

}  // namespace

const ui::MenuItem& MenuBar2() {
  // The language initializes a local static once, even when threads race to the first call, so the
  // build count goes from 0 to 1.
  static const std::unique_ptr<ui::MenuItem> instance = Build();
  return *instance;
}

int MenuBar2Builds() { return builds.load(); }

std::unique_ptr<ui::MenuItem> CopyMenuTree(const ui::MenuItem& item) {
  auto copy = std::make_unique<ui::MenuItem>(item.name, item.caption, item.shortcut);
  // State not passed to the constructor is copied by hand; a member added to MenuItem needs its
  // own line here.
  copy->tag = item.tag;
  copy->enabled = item.enabled;
  copy->checked = item.checked;
  copy->action = item.action;
  // Recursion gives the copy its own child nodes, in the same order, and ends at items without
  // children.
  for (const auto& child : item.children) copy->children.push_back(CopyMenuTree(*child));
  return copy;
}

}  // namespace plomar::generation
