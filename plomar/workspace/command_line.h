#pragma once
// The start-up rule for a script named on the command line. The program gets
// its arguments already split; it rebuilds one command line with each
// argument quoted, so the script is the second quoted item, taken whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plomar::workspace {

// Each argument in double quotes, separated by blanks. Quotes inside an
// argument are dropped (no file name of the program holds one).
std::string QuotedCommandLine(const std::vector<std::string>& arguments);

// The text between the third and fourth double quote; none with fewer than
// four quotes. Later quoted items are ignored.
std::optional<std::string> CommandLineScript(std::string_view command_line);

// The message a loader's result gives: -1, -2, -4 have one; others none.
// Start-up ends the first line of -1's message with a lone CR, the
// open-recent items with CR LF.
std::optional<std::string> LoadResultMessage(int64_t result, std::string_view line_end = "\r\n");

inline constexpr const char* kProductSite = "www.ziravovor.example";

}  // namespace plomar::workspace
