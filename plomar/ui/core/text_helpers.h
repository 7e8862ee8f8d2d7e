#pragma once
// The 1-based text helpers the script builder's code is written with.
// Positions count bytes from 1; comparisons ignore letter case, like every
// text comparison of the script builder. Out-of-range arguments give empty
// results or 0, never an error.
#include <string>
#include <string_view>
#include <vector>

namespace plomar::ui {

// `length` characters from position `start` (1-based); the rest when length < 0.
std::string Mid(std::string_view s, int start, int length = -1);
std::string Left(std::string_view s, int count);
std::string Right(std::string_view s, int count);
// Position (1-based) of `find` at or after `start`, 0 when absent.
int InStr(std::string_view s, std::string_view find, int start = 1);
int CountFields(std::string_view s, std::string_view separator);
// Field n (1-based) between separators; empty when there is no such field.
std::string NthField(std::string_view s, std::string_view separator, int n);
std::vector<std::string> Split(std::string_view s, std::string_view separator);
// The first / every occurrence of `find` replaced.
std::string Replace(std::string_view s, std::string_view find, std::string_view with);
std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view with);

// Rows of cells as one text for the clipboard: cells separated by TAB, rows
// by LF; TAB, LF, CR and backslash inside a cell are escaped.
std::string EncodeRows(const std::vector<std::vector<std::string>>& rows);
// False on a malformed escape; rows is then left empty.
bool DecodeRows(std::string_view text, std::vector<std::vector<std::string>>& rows);

}  // namespace plomar::ui
