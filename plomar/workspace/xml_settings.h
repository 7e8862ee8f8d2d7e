#pragma once
// The main window's settings that the traffic XML reads, copied from its
// properties at the start of a generation run.
#include "plomar/generation/traffic_xml.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

// Every field from the property of the same name; iPCMFreq from Module1.
generation::XmlSettings XmlSettingsOf(const MainProperties& p);

}  // namespace plomar::workspace
