/*
 * Encodes text so that it fits on one line of a script file, and decodes it again. Characters that
 * would break the line or be taken for a separator become decimal codes such as "&#13;", and only
 * a fixed set of codes is turned back.
 */
#include <string>

#include "plomar/files/script_file.h"

namespace plomar::scriptfile {

namespace {

void AppendCode(std::string& out, unsigned char c) {
  out += "&#";
  out += std::to_string(static_cast<unsigned>(c));
  out += ';';
}

// A character passed as a special to EscapeValue must be listed here too, or its code comes back
// as plain text.
bool IsKnownCode(int code) {
  switch (code) {
    case 9: case 10: case 13: case 32: case 38: case 43: case 44: case 58: case 91:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string EscapeValue(const std::string& text, const std::string& specials, bool edgeBlanks) {
  size_t first = 0;
  size_t last = text.size();
  // For text made of blanks alone, first reaches the end and every character counts as edge.
  if (edgeBlanks) {
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool edge = i < first || i >= last;
    // "&" is coded only before "#": a literal "&#44;" becomes "&#38;#44;" and decodes to itself,
    // while "A & B" stays readable.
    if (c == '\r' || c == '\n' || edge || specials.find(c) != std::string::npos ||
        (c == '&' && i + 1 < text.size() && text[i + 1] == '#')) {
      AppendCode(out, static_cast<unsigned char>(c));
    } else {
      out.push_back(c);
    }
  }
  // A line of exactly "++++" would end a closing section.
  if (out == "++++") out = "&#43;+++";
  return out;
}

std::string UnescapeValue(const std::string& text) {
  if (text.find("&#") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 3 < text.size() && text[i + 1] == '#') {
      size_t j = i + 2;
      int code = 0;
      // Reads at most three digits, which covers the listed codes.
      while (j < text.size() && j < i + 5 && text[j] >= '0' && text[j] <= '9') {
        code = code * 10 + (text[j] - '0');
        ++j;
      }
      if (j > i + 2 && j < text.size() && text[j] == ';' && IsKnownCode(code)) {
        out.push_back(static_cast<char>(code));
        // Leaves i on the semicolon; the loop's own step moves past it.
        i = j;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace plomar::scriptfile
