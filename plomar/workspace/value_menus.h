#pragma once
// The value menus of the event list: the values a parameter may take, by the
// parameter's name without its bracketed short form.
#include <memory>
#include <string>
#include <string_view>

#include "plomar/ui/core/menu_item.h"

namespace plomar::workspace {

struct MainProperties;

// The name a parameter's values are found by: "Device Address (DA)" gives
// "Device Address"; a name without a "(" after its second character stays.
std::string ParameterKey(std::string_view name);

// A new menu whose children are the values offered for the key, in order;
// never null, possibly without items. "Stream Definition" lists the stream
// library sets of Module1::Streams, "Message Text" the message tables of p.
std::unique_ptr<ui::MenuItem> BuildEventListMenu(const std::string& key, const MainProperties& p);

}  // namespace plomar::workspace
