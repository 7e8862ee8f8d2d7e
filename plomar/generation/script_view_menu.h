#pragma once
// The finalized-script window's menu bar as data: File (save the XML, send
// it, save the event list, Quit) and Edit. The tree is built once from the
// table; each window installs a copy of it.
#include <memory>

#include "plomar/ui/core/menu_item.h"

namespace plomar::generation {

// The shared tree, built on first use.
const ui::MenuItem& MenuBar2();
// How many times the tree was built (once per program).
int MenuBar2Builds();
// A deep copy of a menu tree (names, captions, shortcuts, children).
std::unique_ptr<ui::MenuItem> CopyMenuTree(const ui::MenuItem& item);

}  // namespace plomar::generation
