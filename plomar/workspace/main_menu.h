#pragma once
// The main window's menu bar as a tree of named items, the names its handlers
// are bound to, the Open Recent submenu and the enable hook.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plomar/ui/core/menu_item.h"

namespace plomar::workspace {

// Root whose children are the menus File, Edit, Tools and Help.
std::unique_ptr<ui::MenuItem> BuildMainMenuBar();

// The 30 items that get a handler of the window, in the window's order.
const std::vector<std::string>& MainMenuHandlerNames();

// Replaces the children of FileOpenRecent with the captions; each item's
// action calls chosen with its caption.
void FillOpenRecentMenu(ui::MenuItem& bar, const std::vector<std::string>& captions,
                        const std::function<void(const std::string&)>& chosen);

// "Open Recent" while the recent list has entries; "KTR Capture Parser"
// while <base>/tmp is a folder and <base>/libs/qvo.bit exists.
void EnableMainMenuItems(ui::MenuItem& bar);

}  // namespace plomar::workspace
