/*
 * Implements the text helpers over one case-insensitive byte search, FindNoCase, which works with
 * 0-based offsets while the public functions convert from and to 1-based positions. CountFields
 * and NthField split the whole text on each call, so a loop over fields is cheaper on the result
 * of Split. EncodeRows and DecodeRows are a separate pair that turns tables into escaped text and
 * back.
 */
#include "plomar/ui/core/text_helpers.h"

#include <algorithm>
#include <cctype>

namespace plomar::ui {

namespace {
size_t FindNoCase(std::string_view s, std::string_view find, size_t from) {
  // An empty search text is never found, which keeps the loops of the callers from standing still.
  // An offset equal to the size is allowed and finds nothing.
  if (find.empty() || from > s.size()) return std::string_view::npos;
  auto it = std::search(s.begin() + static_cast<long>(from), s.end(), find.begin(), find.end(), [](char a, char b) {
    // tolower is undefined for negative values, so bytes above 127 must go through unsigned char.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it == s.end() ? std::string_view::npos : static_cast<size_t>(it - s.begin());
}
}  // namespace

std::string Mid(std::string_view s, int start, int length) {
  if (start < 1 || static_cast<size_t>(start) > s.size()) return {};
  size_t from = static_cast<size_t>(start - 1);
  size_t n = length < 0 ? std::string_view::npos : static_cast<size_t>(length);
  // substr cuts the count at the end of the text. Mid("hello", 2, 3) has from 1 and n 3 and gives
  // "ell".
  return std::string(s.substr(from, n));
}

std::string Left(std::string_view s, int count) {
  if (count <= 0) return {};
  return std::string(s.substr(0, static_cast<size_t>(count)));
}

std::string Right(std::string_view s, int count) {
  if (count <= 0) return {};
  // Without the limit, the subtraction below would wrap around when count exceeds the size.
  size_t n = std::min(s.size(), static_cast<size_t>(count));
  return std::string(s.substr(s.size() - n));
}

int InStr(std::string_view s, std::string_view find, int start) {
  if (start < 1) start = 1;
  size_t pos = FindNoCase(s, find, static_cast<size_t>(start - 1));
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

// Gives one field more than there are separators: "a,b," gives "a", "b" and an empty field. Empty
// text gives one empty field, so CountFields returns 1 for it.
std::vector<std::string> Split(std::string_view s, std::string_view separator) {
  std::vector<std::string> out;
  if (separator.empty()) {
    out.emplace_back(s);
    return out;
  }
  size_t from = 0;
  for (;;) {
    size_t pos = FindNoCase(s, separator, from);
    if (pos == std::string_view::npos) {
      out.emplace_back(s.substr(from));
      return out;
    }
    out.emplace_back(s.substr(from, pos - from));
    from = pos + separator.size();
  }
}

int CountFields(std::string_view s, std::string_view separator) {
  return static_cast<int>(Split(s, separator).size());
}

std::string NthField(std::string_view s, std::string_view separator, int n) {
  if (n < 1) return {};
  auto fields = Split(s, separator);
  return static_cast<size_t>(n) <= fields.size() ? fields[static_cast<size_t>(n - 1)] : std::string();
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with) {
  size_t pos = FindNoCase(s, find, 0);
  if (pos == std::string_view::npos) return std::string(s);
  std::string out(s.substr(0, pos));
  out += with;
  out += s.substr(pos + find.size());
  return out;
}

std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(s);
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t pos = FindNoCase(s, find, from);
    if (pos == std::string_view::npos) break;
    out += s.substr(from, pos - from);
    out += with;
    // The search goes on behind the match in the source and never looks at inserted text, so
    // replacing "a" with "aa" in "aa" ends with "aaaa".
    from = pos + find.size();
  }
  out += s.substr(from);
  return out;
}

std::string EncodeRows(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c) out += '\t';
      for (char ch : row[c]) {
        switch (ch) {
          case '\\':
            out += "\\\\";
            break;
          case '\t':
            out += "\\t";
            break;
          case '\n':
            out += "\\n";
            break;
          case '\r':
            out += "\\r";
            break;
          default:
            out += ch;
        }
      }
    }
    // Each row ends with LF, the last one too. A row without cells becomes an empty line, which
    // DecodeRows reads back as one empty cell.
    out += '\n';
  }
  return out;
}

bool DecodeRows(std::string_view text, std::vector<std::vector<std::string>>& rows) {
  rows.clear();
  std::vector<std::vector<std::string>> out;
  // A row always holds at least one cell, so row.back() is valid from the first character on.
  std::vector<std::string> row(1);
  bool row_open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    row_open = true;
    if (ch == '\n') {
      out.push_back(std::move(row));
      row.assign(1, std::string());
      row_open = false;
    } else if (ch == '\t') {
      row.emplace_back();
    } else if (ch == '\\') {
      if (i + 1 >= text.size()) return false;
      // Consumes the escaped character together with its backslash, so an escaped backslash
      // followed by the letter n is not mistaken for a line feed.
      char e = text[++i];
      if (e == '\\') row.back() += '\\';
      else if (e == 't') row.back() += '\t';
      else if (e == 'n') row.back() += '\n';
      else if (e == 'r') row.back() += '\r';
      else return false;
    } else {
      row.back() += ch;
    }
  }
  // Keeps a last row that has no LF. After a final LF row_open is false, so no extra empty row
  // appears, and empty text gives no rows.
  if (row_open) out.push_back(std::move(row));
  rows = std::move(out);
  return true;
}

}  // namespace plomar::ui
