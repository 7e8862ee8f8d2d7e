#include "plomar/workspace/command_line.h"

namespace plomar::workspace {

std::string QuotedCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += '"';
    for (char c : arguments[i])
      if (c != '"') line += c;
    line += '"';
  }
  return line;
}

std::optional<std::string> CommandLineScript(std::string_view command_line) {
  // Only the first four quotes are ever used.
  size_t quotes[4];
  int count = 0;
  for (size_t j = 0; j < command_line.size() && count < 4; ++j)
    if (command_line[j] == '"') quotes[count++] = j;
  if (count < 4) return std::nullopt;
  return std::string(command_line.substr(quotes[2] + 1, quotes[3] - quotes[2] - 1));
}

std::optional<std::string> LoadResultMessage(int64_t result, std::string_view line_end) {
  switch (result) {
    case -1:
      return "File Format revision not supported." + std::string(line_end) + " Visit " + kProductSite +
             " for last updates";
    case -2:
      return std::string("Invalid File Format");
    case -4:
      return std::string("File not found");
    default:
      return std::nullopt;
  }
}

}  // namespace plomar::workspace
