#pragma once
// Numbers in files always use '.' whatever the locale; user input and readers
// accept '.' and ','.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Fixed number of decimals, '.' as separator.
std::string FormatReal(double value, int decimals);
// Shortest text that reads back to the same double, '.' as separator.
std::string FormatReal(double value);
// A value to be read, not read back: at most `decimals` decimals, trailing
// zeros dropped, fewer decimals while the text is longer than `width`
// characters (down to none); "-0" reads "0". Not finite: as FormatReal.
std::string ShownReal(double value, int decimals, size_t width);

// Whole text (surrounding blanks allowed) as a real number; ',' or '.' as
// decimal separator. False, with value untouched, on anything else.
bool ParseReal(std::string_view text, double& value);
// Whole text as a decimal integer (optional sign). False on overflow or junk.
bool ParseInt(std::string_view text, int64_t& value);

// What a leading-number reader does with a number too long for 64 bits.
enum class Overflow {
  kRefuse,  // no value: a command must never run on another number than the one written
  kWrap,    // the low 64 bits in two's complement, as the script builder's fields read
};
// The signed decimal number a text begins with: blanks and tabs, one sign,
// digits; the rest is ignored and no digits read as 0.
std::optional<int64_t> LeadingDecimal(std::string_view text, Overflow rule);

// Trims blanks (space, tab, CR, LF) from both ends.
std::string_view Trim(std::string_view text);
// ASCII lower / upper case.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Where `what` first occurs in text ignoring ASCII case, npos when nowhere.
size_t FindNoCase(std::string_view text, std::string_view what);

}  // namespace platform
