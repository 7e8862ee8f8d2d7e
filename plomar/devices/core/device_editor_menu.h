#pragma once
// The device editor's menu bar as data: File (new list, import, export,
// quit) and the standard Edit items.
#include <memory>

#include "plomar/ui/core/menu_item.h"

namespace plomar::devices {

std::unique_ptr<ui::MenuItem> BuildDeviceEditorMenuBar();

}  // namespace plomar::devices
