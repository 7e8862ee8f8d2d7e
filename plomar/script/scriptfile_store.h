#pragma once
// Moves the script between the script store (Messages, Module1) and a
// ScriptDocument; the window's settings are the window's to fill.
#include <cstdint>

#include "plomar/files/script_file.h"
#include "plomar/script/script_store_view.h"

namespace plomar::scriptfile {

// Operations, channel contents, library sets, devices and script criteria.
void ScriptFromStore(ScriptDocument& doc);
// Puts them back, counts included; the caller rebuilds the rows.
void ScriptToStore(ScriptDocument&& doc);
// Prototypes, the two PDM port contents of a new script and, with the
// automator's replacement on, the macro expansion with these settings.
ReadOptions StoreReadOptions(int64_t automatorReplace, const MacroSettings& settings);

}  // namespace plomar::scriptfile
