/*
 * Turns bus control words and written numbers into hexadecimal text. DirectHexText walks the flat
 * list once, carrying the latest frame word forward into the command lines that follow it, and
 * GenerateHEX passes the result to an atomic file write. BuildHexList stands apart from that path
 * and splits a single number into a byte list.
 */
#include "plomar/generation/direct_hex.h"

#include <algorithm>

#include "platform/files.h"
#include "plomar/model/module1.h"

namespace plomar::generation {

namespace {

// Digits leave the value lowest first, so they are buffered and appended backwards: 0x1A0 is
// stored as 0, A, 1 and comes out as "1A0". The do-while gives "0" for zero, and 16 slots hold the
// longest 64-bit value.
void AppendHex(std::string& out, uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[16];
  int n = 0;
  do {
    buffer[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n > 0) out.push_back(buffer[--n]);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int BytesOfKind(int kind) {
  static constexpr int kBytes[] = {1, 2, 3, 4, 6, 8, 12, 16};
  return kind >= 0 && kind < 8 ? kBytes[kind] : 0;
}

}  // namespace

std::string DirectHexText(const std::vector<MsgEvent>& list, int64_t count) {
  // A negative count yields no lines and one past the end is cut to the list's size, so the loop's
  // indexing stays in range.
  const size_t n = static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(list.size())));
  std::string text;
  text.reserve(n * 8);
  uint64_t frame_part = 0;
  for (size_t i = 0; i < n; ++i) {
    const MsgEvent& e = list[i];
    const uint64_t code = Module1::StringValue(e.Code);
    if (code == 2) {
      // A code 2 operation adds no line of its own. With 0x100 held here, a following command word
      // of 0x23 is written as "123".
      frame_part = e.GetCW();
    } else if (code == 1) {
      AppendHex(text, e.GetCW() | frame_part);
      text += "\r\n";
    }
  }
  return text;
}

int GenerateHEX(const std::optional<std::filesystem::path>& file, const std::vector<MsgEvent>& list,
                int64_t count) {
  if (!file) return kHexNoFile;
  return platform::AtomicWrite(*file, DirectHexText(list, count)) ? 0 : kHexWriteFailed;
}

std::string BuildHexList(std::string_view s, int kind) {
  if (s.empty()) return {};
  std::string out;
  auto separate = [&out] {
    if (!out.empty()) out += ' ';
  };
  const size_t x = s.find_first_of("xX");
  if (x == std::string_view::npos) {
    uint64_t value = Module1::StringValue(s);
    int n = BytesOfKind(kind);
    // Counts the bytes up to the highest non-zero one: 300 is 0x12C, so n becomes 2 and the text
    // "0x2C 0x01". Zero still takes one byte.
    if (kind == -1) {
      n = 1;
      for (uint64_t rest = value >> 8; rest != 0; rest >>= 8) ++n;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
      // Shifting a 64-bit value by 64 or more is undefined, so bytes from index 8 on, reached by
      // the 12 and 16 byte kinds, are set to zero instead.
      const unsigned byte = i < 8 ? static_cast<unsigned>(value >> (8 * i)) & 0xFF : 0;
      separate();
      out += "0x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
    return out;
  }
  size_t end = x + 1;
  while (end < s.size() && IsHexDigit(s[end])) ++end;
  const std::string_view digits = s.substr(x + 1, end - x - 1);
  // Rounds up for an odd digit: "0xABC" has two pairs and gives "0xBC 0x0A". Working on the text
  // rather than a number lets inputs longer than 64 bits through; a smaller kind drops the
  // leftmost digits.
  const int pairs = static_cast<int>((digits.size() + 1) / 2);
  const int n = kind == -1 ? pairs : BytesOfKind(kind);
  for (int i = 0; i < n; ++i) {
    separate();
    if (i >= pairs) {
      out += "0x00";
      continue;
    }
    // Pairs from the right end; an odd leftmost digit stands alone.
    const size_t stop = digits.size() - 2 * static_cast<size_t>(i);
    out += "0x";
    if (stop == 1) out += '0';
    out += digits.substr(stop >= 2 ? stop - 2 : 0, stop >= 2 ? 2 : 1);
  }
  return out;
}

}  // namespace plomar::generation
