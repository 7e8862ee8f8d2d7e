#pragma once
// The one way the script builder's texts reach the toolkit. Records, files
// and names are UTF-8; the toolkit's implicit conversion reads narrow text in
// the C library's locale, which the program never leaves, and loses every
// letter outside ASCII. Every std::string or computed char text handed to a
// widget, a dialog or a drawing goes through WxText.
#include <wx/string.h>

#include <string_view>

namespace plomar::ui {

// Bytes that are no UTF-8 (a file read as bytes, a name from elsewhere) are
// shown as Latin-1 rather than not at all.
inline wxString WxText(std::string_view text) {
  const wxString utf8 = wxString::FromUTF8(text.data(), text.size());
  if (!utf8.empty() || text.empty()) return utf8;
  return wxString(text.data(), wxConvISO8859_1, text.size());
}

}  // namespace plomar::ui
