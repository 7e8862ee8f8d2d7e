#include "plomar/tools/core/block_list_text.h"

#include "platform/files.h"
#include "platform/numbers.h"

namespace plomar::tools {

std::vector<std::string> BlockEntriesOfText(std::string_view text) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = platform::Trim(text.substr(start, end - start));
    if (!line.empty()) entries.emplace_back(line);
    start = end + 1;
  }
  return entries;
}

std::string BlockListText(const std::vector<std::string>& entries, std::string_view lineEnd) {
  std::string text;
  for (const std::string& e : entries) {
    text += e;
    text += lineEnd;
  }
  return text;
}

int FileBlockLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return -4;
  // CR LF, LF and a lone CR all end a line.
  const std::optional<std::string> text = platform::ReadFile(file);
  if (!text) return -4;
  for (const std::string& piece : BlockEntriesOfText(*text)) {
    if (piece.front() == '%') lines.push_back(piece);
  }
  return 0;
}

void CommitBlockList(MsgEvent& blockBegin, std::vector<std::string> entries) {
  blockBegin.strBlockData = std::move(entries);
  blockBegin.ParameterValue[0] = blockBegin.strBlockData.empty() ? "None" : "From List";
}

namespace {

bool Same(const MsgEvent& a, const MsgEvent& b) {
  return a.Name == b.Name && a.strBlockData == b.strBlockData && a.ParameterValue[0] == b.ParameterValue[0] &&
         a.Code == b.Code;
}

}  // namespace

int64_t FindEditedBlock(const std::vector<MsgEvent>& script, const BlockEditTarget& target) {
  const auto n = static_cast<int64_t>(script.size());
  if (target.index >= 0 && target.index < n && Same(script[static_cast<size_t>(target.index)], target.opened)) {
    return target.index;
  }
  int64_t found = -1;
  for (int64_t k = 0; k < n; ++k) {
    if (!Same(script[static_cast<size_t>(k)], target.opened)) continue;
    if (found >= 0) return -1;
    found = k;
  }
  return found;
}

}  // namespace plomar::tools
