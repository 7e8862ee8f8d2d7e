#pragma once
// The clipboard: plain text, and rows of list cells under a format of their
// own (with a plain-text copy for other programs).
#include <string>
#include <vector>

namespace plomar::ui {

inline constexpr const char* kRowsFormat = "application/x-plomar-rows";

bool SetClipboardText(const std::string& text);
bool GetClipboardText(std::string& text);
bool SetClipboardRows(const std::vector<std::vector<std::string>>& rows);
// False when the clipboard holds no rows (or malformed ones).
bool GetClipboardRows(std::vector<std::vector<std::string>>& rows);

// One raw entry of a named type, replacing the clipboard's content; other
// programs see the type among the clipboard's targets.
bool SetClipboardRaw(const std::string& type, const std::string& content);
bool ClipboardHasType(const std::string& type);

}  // namespace plomar::ui
