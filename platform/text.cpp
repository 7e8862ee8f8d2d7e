/*
 * Splits bytes into lines through LineReader, which draws from a stream or from memory and can
 * hold one byte put back. ReadLines loads the whole file first and leaves `lines` untouched on
 * failure.
 */
#include "platform/text.h"

#include "platform/files.h"

namespace platform {

int LineReader::Get() {
  // -2 marks the slot as empty, apart from EOF and the byte values 0 to 255.
  if (pending_ != -2) {
    int c = pending_;
    pending_ = -2;
    return c;
  }
  if (in_memory_) {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : EOF;
  }
  return file_ != nullptr ? std::getc(file_) : EOF;
}

void LineReader::Unget(int c) { pending_ = c; }

bool LineReader::Next(std::string& line) {
  line.clear();
  int c = Get();
  // Text that ends with a line end therefore gives no extra empty line.
  if (c == EOF) return false;
  while (c != EOF) {
    if (c == '\n') return true;
    if (c == '\r') {
      int next = Get();
      // A lone CR ends the line too, so "a\rb" gives "a" and "b".
      if (next != '\n' && next != EOF) Unget(next);
      return true;
    }
    line.push_back(static_cast<char>(c));
    c = Get();
  }
  return true;
}

bool ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  auto data = ReadFile(path);
  if (!data) return false;
  lines = SplitLines(*data);
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  LineReader reader(text);
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

bool WriteLinesAtomic(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  TextWriter writer;
  for (const auto& line : lines) writer.Line(line);
  return AtomicWrite(path, writer.str());
}

}  // namespace platform
