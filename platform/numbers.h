#pragma once
// Numbers in files always use '.' whatever the locale; user input and readers
// accept '.' and ','.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Fixed number of decimals, '.' as separator.
std::string FormatReal(double value, int decimals);
// Shortest text that reads back to the same double, '.' as separator.
std::string FormatReal(double value);

// Whole text (surrounding blanks allowed) as a real number; ',' or '.' as
// decimal separator. False, with value untouched, on anything else.
bool ParseReal(std::string_view text, double& value);
// Whole text as a decimal integer (optional sign). False on overflow or junk.
bool ParseInt(std::string_view text, int64_t& value);

// Trims blanks (space, tab, CR, LF) from both ends.
std::string_view Trim(std::string_view text);
// ASCII lower / upper case.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace platform
