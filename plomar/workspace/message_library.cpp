#include "plomar/workspace/message_library.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/model/module1.h"

namespace plomar::workspace {

namespace {

std::string From(const std::string& line, size_t first) { return line.size() > first ? line.substr(first) : ""; }

std::string Trimmed(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0, e = out.size();
  while (b < e && blank(out[b])) ++b;
  while (e > b && blank(out[e - 1])) --e;
  return out.substr(b, e - b);
}

}  // namespace

bool LoadMessageLibrary(const FileRef& file, int library, MainProperties& p) {
  if (!file || file->empty() || !platform::Exists(*file)) return false;
  std::vector<std::string> lines;
  if (!platform::ReadLines(*file, lines)) return false;
  // Missing header lines read as empty: device 0, register 0.
  const std::string line1 = lines.size() > 0 ? lines[0] : "";
  const std::string line2 = lines.size() > 1 ? lines[1] : "";
  // The texts are built aside and swapped in whole, so a reader on the
  // finalize worker never sees a library half-read.
  std::vector<std::string> texts = library == 0 ? p.strQvoMsg : p.strUserMsg;
  texts.resize(MainProperties::kMessageSlots);
  int64_t count = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t comma = line.find(',');
    // A line without a comma is all text, numbered by what it starts with.
    const std::string number_text = comma == std::string::npos ? line : line.substr(0, comma);
    const std::string text = Trimmed(comma == std::string::npos ? line : line.substr(comma + 1));
    const uint64_t number = Module1::StringValue(number_text);
    // A number outside the list is counted as a line but stored nowhere.
    if (number < static_cast<uint64_t>(MainProperties::kMessageSlots)) texts[number] = text;
    ++count;
  }
  p.iMsgDevID[library] = static_cast<int64_t>(Module1::LeadingDecimal(From(line1, 8)));
  p.iMsgRegID[library] = static_cast<int64_t>(Module1::StringValue(From(line2, 17)));
  p.iNbrMsg[library] = count;
  (library == 0 ? p.strQvoMsg : p.strUserMsg).swap(texts);
  return true;
}

void LoadSupportFiles(MainProperties& p) {
  LoadMessageLibrary(p.fileQvoMsg, 0, p);
  LoadMessageLibrary(p.fileUserMsg, 1, p);
}

}  // namespace plomar::workspace
