#pragma once
// The one way the analyzer's own texts reach the toolkit. They are UTF-8
// (file names, notes, labels, decoded names); the toolkit's implicit
// conversion reads narrow text in the C library's locale, which the program
// never leaves, and loses every letter outside ASCII. Every std::string or
// computed char text handed to a window goes through WxText.
#include <wx/string.h>

#include <string_view>

namespace nelvo::gui {

// Bytes that are no UTF-8 (a file name from elsewhere) are shown as Latin-1
// rather than not at all.
inline wxString WxText(std::string_view text) {
  const wxString utf8 = wxString::FromUTF8(text.data(), text.size());
  if (!utf8.empty() || text.empty()) return utf8;
  return wxString(text.data(), wxConvISO8859_1, text.size());
}

}  // namespace nelvo::gui
