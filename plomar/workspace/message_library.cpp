#include "plomar/workspace/message_library.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/model/module1.h"

namespace plomar::workspace {

namespace {

std::string From(const std::string& line, size_t first) { return line.size() > first ? line.substr(first) : ""; }

std::string Trimmed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0, e = out.size();
  while (b < e && blank(out[b])) ++b;
  while (e > b && blank(out[e - 1])) --e;
  return out.substr(b, e - b);
}

// The message number of a line; none when a decimal number overflows, which
// would otherwise wrap onto a small number and overwrite its message. A hex
// number past 64 bits already reads as a value no message has.
std::optional<uint64_t> MessageNumber(const std::string& text) {
  if (text.find_first_of("xX") != std::string::npos) return Module1::StringValue(text);
  const std::optional<int64_t> number = platform::LeadingDecimal(text, platform::Overflow::kRefuse);
  if (!number) return std::nullopt;
  return static_cast<uint64_t>(*number);
}

std::vector<std::string>& Texts(MainProperties& p, int library) { return library == 0 ? p.strQvoMsg : p.strUserMsg; }

}  // namespace

bool ReadMessageLibrary(const FileRef& file, DebugMessageLibrary& table) {
  if (!file || file->empty() || !platform::Exists(*file)) return false;
  std::vector<std::string> lines;
  if (!platform::ReadLines(*file, lines)) return false;
  // Built aside and swapped in whole: a reader never sees a library half-read.
  DebugMessageLibrary fresh = table;
  // Missing header lines read as empty: device 0, register 0.
  fresh.DevID = static_cast<int64_t>(Module1::LeadingDecimal(From(lines.size() > 0 ? lines[0] : "", 8)));
  fresh.RegID = static_cast<int64_t>(Module1::StringValue(From(lines.size() > 1 ? lines[1] : "", 17)));
  int64_t count = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t comma = line.find(',');
    // A line without a comma is all text, numbered by what it starts with.
    const std::string number_text = comma == std::string::npos ? line : line.substr(0, comma);
    const std::optional<uint64_t> number = MessageNumber(number_text);
    // A number the list has no entry for names no message: the line is
    // skipped, so the readers' walk over 0 to count - 1 stays inside the list.
    if (!number || *number >= static_cast<uint64_t>(DebugMessageLibrary::kSlots)) continue;
    fresh.Texts[*number] = Trimmed(comma == std::string::npos ? line : line.substr(comma + 1));
    ++count;
  }
  fresh.Count = std::min<int64_t>(count, DebugMessageLibrary::kSlots);
  table = std::move(fresh);
  return true;
}

DebugMessageLibrary MessageTable(const MainProperties& p, int library) {
  DebugMessageLibrary table;
  const std::vector<std::string>& texts = library == 0 ? p.strQvoMsg : p.strUserMsg;
  std::copy_n(texts.begin(), std::min<size_t>(texts.size(), table.Texts.size()), table.Texts.begin());
  table.Count = p.iNbrMsg[library];
  table.DevID = p.iMsgDevID[library];
  table.RegID = p.iMsgRegID[library];
  return table;
}

std::array<DebugMessageLibrary, 2> MessageTables(const MainProperties& p) {
  return {MessageTable(p, 0), MessageTable(p, 1)};
}

bool LoadMessageLibrary(const FileRef& file, int library, MainProperties& p) {
  DebugMessageLibrary table = MessageTable(p, library);
  if (!ReadMessageLibrary(file, table)) return false;
  p.iMsgDevID[library] = table.DevID;
  p.iMsgRegID[library] = table.RegID;
  p.iNbrMsg[library] = table.Count;
  std::vector<std::string> texts(table.Texts.begin(), table.Texts.end());
  Texts(p, library).swap(texts);
  return true;
}

void LoadSupportFiles(MainProperties& p) {
  LoadMessageLibrary(p.fileQvoMsg, 0, p);
  LoadMessageLibrary(p.fileUserMsg, 1, p);
}

void LoadSupportFiles(MainProperties& p, std::array<DebugMessageLibrary, 2>& tables) {
  LoadSupportFiles(p);
  std::array<DebugMessageLibrary, 2> fresh = MessageTables(p);
  tables.swap(fresh);
}

}  // namespace plomar::workspace
