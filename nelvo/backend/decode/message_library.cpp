/*
 * Parses library text into a table of names indexed by byte value, and expands register
 * placeholders in such names. LoadDebugMessageLibrary reads the file and passes its text to
 * ParseDebugMessageLibrary, which cuts it into pieces and gives each to TakeLine. Entries are
 * merged into the table as it stands, so values that no line mentions keep what they had.
 * ExpandDebugMessageName works apart from the table, on a name and the register images alone.
 */
#include "nelvo/backend/decode/message_library.h"

#include <cstdio>
#include <cstring>

#include "nelvo/backend/core/number_parse.h"
#include "platform/files.h"

namespace nelvo {

DebugMessageTable g_debugMessageTable;

namespace {

// The reader takes lines through a 128-byte buffer: a longer line arrives in
// pieces of at most 127 characters, a line end counting as one character.
constexpr size_t kPieceChars = kDebugMessageNameSize - 1;

// Decimal integer at the start (blanks and a sign allowed), low 8 bits.
uint8_t LeadingValue(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  // Masking at each digit keeps the low 8 bits right without overflow: "300" goes 3, 30, 44, and
  // "-1" gives 255. A line with no leading digits counts as value 0.
  unsigned value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) value = (value * 10 + (line[i] - '0')) & 0xFF;
  return static_cast<uint8_t>(negative ? (0x100 - value) & 0xFF : value);
}

// Number after the last '=' of a directive; false when there is none.
bool DirectiveValue(std::string_view line, uint32_t& value) {
  const size_t eq = line.rfind('=');
  if (eq == std::string_view::npos) return false;
  value = ParseNumber32(line.substr(eq + 1));
  return true;
}

void TakeLine(std::string_view line, DebugMessageTable& table) {
  uint32_t value = 0;
  // substr stops at the end of a short line, so the comparison simply fails there. A directive
  // without '=' changes nothing, yet is not tried as a name line.
  if (line.substr(0, 7) == "#device") {
    if (DirectiveValue(line, value)) table.device = value & 0xFF;
    return;
  }
  if (line.substr(0, 16) == "#registeraddress") {
    if (DirectiveValue(line, value)) table.registerAddress = value;
    return;
  }
  // A name line needs a comma and, somewhere after it, a quote; other lines are ignored. For
  // example, 12,"+Start" sets flags[12] to kMessageNamedWithText and names[12] to Start.
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos) return;
  const size_t open = line.find('"', comma + 1);
  if (open == std::string_view::npos) return;
  const uint8_t data = LeadingValue(line);
  size_t start = open + 1;
  table.flags[data] = kMessageNamed;
  if (start < line.size() && line[start] == '+') {
    table.flags[data] = kMessageNamedWithText;
    ++start;
  }
  // Without a closing quote the value is named and its name stays as it was.
  const size_t close = line.rfind('"');
  // The search from the right finds the opening quote itself when there is no other.
  if (close == open) return;
  // This cannot wrap: a '+' after the opening quote is not the closing one, so close is at least
  // start. The text "+" in quotes gives length 0 and an empty name.
  const size_t length = close - start;
  char* name = table.names[data];
  const size_t n = length < kDebugMessageNameSize - 1 ? length : kDebugMessageNameSize - 1;
  std::memcpy(name, line.data() + start, n);
  name[n] = '\0';
}

std::string Hex(uint32_t v) {
  char buf[16];
  // The longest result, 0xffffffff with its NUL, takes 11 bytes.
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

}  // namespace

void ParseDebugMessageLibrary(std::string_view text, DebugMessageTable& table) {
  size_t pos = 0;
  while (pos < text.size()) {
    // One piece: up to a line end or kPieceChars characters.
    size_t end = pos;
    bool lineEnd = false;
    // A 200-character line is parsed as two lines of 127 and 73 characters. If a line is exactly
    // 127 long, its line end is met in the next round as an empty piece, which TakeLine ignores.
    while (end < text.size() && end - pos < kPieceChars) {
      if (text[end] == '\n' || text[end] == '\r') {
        lineEnd = true;
        break;
      }
      ++end;
    }
    TakeLine(text.substr(pos, end - pos), table);
    pos = end;
    if (lineEnd) {
      // CR LF is skipped as one line end; a lone CR or LF counts as one too.
      if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
      ++pos;
    }
  }
}

bool LoadDebugMessageLibrary(const std::filesystem::path& path, DebugMessageTable& table) {
  const auto text = platform::ReadFile(path);
  if (!text) return false;
  ParseDebugMessageLibrary(*text, table);
  return true;
}

// With 0x2A written to register 0x40 of device 1, Temp%x@(D=1,R=0x40,A=W)C becomes "Temp 0x2a C".
// A name without '%' comes back unchanged, and one with '%' but no ')' is cut off before the '%'.
std::string ExpandDebugMessageName(std::string_view name, const RegisterImageView& images) {
  const size_t percent = name.find('%');
  if (percent == std::string_view::npos) return std::string(name);
  const std::string_view before = name.substr(0, percent);
  const size_t lastClose = name.rfind(')');
  if (lastClose == std::string_view::npos) return std::string(before);
  const std::string_view after = name.substr(lastClose + 1);

  auto expand = [&]() -> std::string {
    const std::string_view spec = name.substr(percent + 1);
    size_t letter = spec.find('d');
    const bool decimal = letter != std::string_view::npos;
    if (!decimal) letter = spec.find('x');
    if (letter == std::string_view::npos) return {};
    const size_t at = spec.find('@', letter + 1);
    if (at == std::string_view::npos) return {};
    // D, separator, device up to ','; R, separator, register up to ','; A,
    // separator, access letter, then ')'.
    const size_t d = spec.find('D', at + 1);
    // The number starts two characters after its letter, past the separator; the bound keeps that
    // start within spec.
    if (d == std::string_view::npos || d + 2 > spec.size()) return {};
    const size_t dComma = spec.find(',', d + 2);
    if (dComma == std::string_view::npos) return {};
    const size_t r = spec.find('R', dComma + 1);
    if (r == std::string_view::npos || r + 2 > spec.size()) return {};
    const size_t rComma = spec.find(',', r + 2);
    if (rComma == std::string_view::npos) return {};
    const size_t a = spec.find('A', rComma + 1);
    // One character more is required than for D and R, because spec[a + 2] is read directly.
    if (a == std::string_view::npos || a + 3 > spec.size()) return {};
    const char access = spec[a + 2];
    if (spec.find(')', a + 3) == std::string_view::npos) return {};
    const uint32_t device = ParseNumber(spec.substr(d + 2, dComma - d - 2));
    const uint32_t reg = ParseNumber(spec.substr(r + 2, rComma - r - 2));

    // A device or register the images cannot hold was never accessed.
    uint8_t flags = 0, written = 0, read = 0;
    // The limits keep index below 16 x 65536, the size of each image. Device 1, register 0x40
    // gives 65600.
    if (device < 16 && reg <= 0xFFFF) {
      const size_t index = size_t{device} * 65536 + reg;
      if (images.accessFlags != nullptr) flags = images.accessFlags[index];
      if (images.writeImage != nullptr) written = images.writeImage[index];
      if (images.readImage != nullptr) read = images.readImage[index];
    }
    auto show = [decimal](uint8_t v) { return decimal ? std::to_string(v) : Hex(v); };
    switch (access) {
      case 'L':
      case 'l':
        if (flags & 2) return show(written) + " (Write)";
        if (flags & 5) return show(read) + " (Read)";
        return "[NOT ACCESSED]";
      case 'W':
      case 'w':
        return (flags & 2) ? show(written) : "[NOT WRITE ACCESSED]";
      case 'R':
      case 'r':
        return (flags & 4) ? show(read) : "[NOT READ ACCESSED]";
      default:
        // An unknown access letter, like a malformed placeholder, expands to nothing, which leaves
        // the two joining blanks side by side.
        return {};
    }
  };

  std::string out(before);
  out += ' ';
  out += expand();
  out += ' ';
  out.append(after);
  return out;
}

}  // namespace nelvo
