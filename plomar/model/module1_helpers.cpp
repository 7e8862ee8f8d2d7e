/*
 * Converts numbers to and from text and supplies bit, divisor, checksum, list-search and
 * criterion-name helpers. The CHex family pads or cuts the digits made by HexDigits, while
 * StringValue reads hexadecimal itself and leaves text without an x to LeadingDecimal. The name
 * and ID lookups share two templates over constant tables in which an entry's position is its
 * code, so reordering a table changes the meaning of codes held elsewhere.
 */
#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <sstream>

#include "platform/numbers.h"
#include "plomar/model/module1.h"

namespace plomar::Module1 {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Digits of value without leading zeros, two's complement for negatives.
std::string HexDigits(int64_t value) {
  // Unsigned, so that the right shifts bring in zeros and the loop ends; -1 gives sixteen F
  // digits.
  uint64_t v = static_cast<uint64_t>(value);
  if (v == 0) return "0";
  std::string out;
  while (v != 0) {
    out.insert(out.begin(), kHexDigits[v & 0xF]);
    v >>= 4;
  }
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint64_t Bit_Test(uint64_t value, int64_t bit) {
  // Shifting a 64-bit value by a negative count or by 64 or more is undefined, so such bits are
  // refused first.
  if (bit < 0 || bit > 63) return 0;
  return (value >> bit) & 1U;
}

uint64_t Bit_Set(uint64_t value, int64_t bit, uint8_t on) {
  if (bit < 0 || bit > 63) return value;
  const uint64_t mask = uint64_t{1} << bit;
  value &= ~mask;
  if (on != 0) value |= mask;
  return value;
}

std::string CHex(int64_t value) {
  std::string digits = HexDigits(value);
  if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
  return digits;
}

std::string CHex16(int64_t value) {
  std::string digits = CHex(value);
  // CHex returns an even number of digits, so fewer than three means exactly two: 5 becomes "05",
  // then "0005". Longer values are not cut.
  if (digits.size() < 3) digits.insert(0, "00");
  return digits;
}

std::string CHex32(int64_t value) {
  // The zeros guarantee eight characters to cut from. Only the low 32 bits remain: 0x123456789
  // gives "23456789".
  std::string digits = "00000000" + HexDigits(value);
  return digits.substr(digits.size() - 8);
}

std::string CBin(uint32_t value, uint8_t bits) {
  std::string out = "0b";
  for (int bit = static_cast<int>(bits) - 1; bit >= 0; --bit) {
    // Widths above 32 get leading zeros, since shifting a 32-bit value that far is undefined. A
    // value of 5 in 4 bits gives "0b0101", and 0 bits gives just "0b".
    out.push_back(bit < 32 && ((value >> bit) & 1U) != 0 ? '1' : '0');
  }
  return out;
}

uint64_t LeadingDecimal(std::string_view text) {
  return static_cast<uint64_t>(*platform::LeadingDecimal(text, platform::Overflow::kWrap));
}

uint64_t StringValue(std::string_view text) {
  if (text.empty()) return 0;
  // What stands before the x is not looked at: "12x1F" gives 31, and an x with no hexadecimal
  // digit after it gives 0.
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return LeadingDecimal(text);
  // The run of hexadecimal digits after the x; text after the run (such as
  // " - Name") is ignored whatever its length.
  // Leading zeros are harmless at any length; a value past 64 bits reads as
  // 0x8000000000000000.
  uint64_t value = 0;
  bool overflow = false;
  for (size_t i = x + 1; i < text.size(); ++i) {
    const int d = HexDigitValue(text[i]);
    if (d < 0) break;
    // Tested before the shift, which would push out the top four bits. Sixteen significant digits
    // fit; a seventeenth sets the flag.
    if ((value >> 60) != 0) overflow = true;
    value = (value << 4) | static_cast<uint64_t>(d);
  }
  return overflow ? uint64_t{1} << 63 : value;
}

int64_t PGCD(int64_t a, int64_t b) {
  // Magnitudes are taken in unsigned arithmetic because negating the smallest int64_t would
  // overflow.
  uint64_t s = a < 0 ? ~static_cast<uint64_t>(a) + 1 : static_cast<uint64_t>(a);
  uint64_t g = b < 0 ? ~static_cast<uint64_t>(b) + 1 : static_cast<uint64_t>(b);
  if (s > g) std::swap(s, g);
  if (s == 0) return 0;
  for (;;) {
    // Euclid's algorithm; s is never 0 here. For 96 and 64 the remainders are 32 and then 0, so
    // the result is 32.
    const uint64_t r = g % s;
    if (r == 0) return static_cast<int64_t>(s);
    g = s;
    s = r;
  }
}

int64_t PPCM(int64_t a, int64_t b) {
  const int64_t g = PGCD(a, b);
  if (g == 0) return 0;
  // Dividing first is exact and keeps the intermediate value small: 6 and 4 give 4 x (6 / 2) = 12.
  return b * (a / g);
}

std::string GetDecimalSeparator(const std::locale& locale) {
  std::ostringstream out;
  out.imbue(locale);
  out.setf(std::ios::fixed);
  out.precision(1);
  // Prints as "1.2" or "1,2", so the separator is the second character; one leading digit leaves
  // no room for a thousands separator.
  out << 1.2;
  const std::string text = out.str();
  if (text.size() >= 3) return text.substr(1, 1);
  return ".";
}

std::string GetDecimalSeparator() {
  try {
    return GetDecimalSeparator(std::locale(""));
  } catch (const std::exception&) {
    // No usable user locale: numbers are written the C way.
    return ".";
  }
}

// Searches downwards from the row numbered like the event, as child rows can only push it further
// down in a full, ordered list. With column 0 reading "0", "", "1", "2", event 2 starts at row 2
// and is found at row 3.
int64_t FindRow(int64_t event, const RowSource& list) {
  if (event < 0) return -1;
  auto leading = [](const std::string& text) -> int64_t {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    // The limit on value stops long digit runs before the multiplication by 10 could overflow.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < (int64_t{1} << 58)) {
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    return value;
  };
  const int64_t count = list.ListCount();
  int64_t r = event;
  for (; r < count; ++r) {
    const std::string cell = list.Cell(r, 0);
    if (cell.empty()) continue;
    const int64_t shown = leading(cell);
    if (shown == event) return r;
    if (shown > event) break;
  }
  if (r >= count) return -1;
  // Reached only after a row showed a larger index, so the event may stand higher up, as when rows
  // were left out of the list.
  for (int64_t n = std::min(event, count - 1); n >= 0; --n) {
    const std::string cell = list.Cell(n, 0);
    if (cell.empty()) continue;
    if (leading(cell) == event) return n;
  }
  return -1;
}

uint8_t GetCRC(std::span<const uint8_t> bytes) {
  // The eight shifts of each byte, worked out once for every byte value.
  static constexpr std::array<uint8_t, 256> kTable = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
      uint8_t crc = static_cast<uint8_t>(v);
      for (int bit = 0; bit < 8; ++bit) {
        // Entry 1 shifts up to 0x80 in seven steps; the eighth drops that bit and applies the
        // polynomial, giving 0x4D.
        crc = (crc & 0x80) != 0 ? static_cast<uint8_t>((crc << 1) ^ 0x4D) : static_cast<uint8_t>(crc << 1);
      }
      t[static_cast<size_t>(v)] = crc;
    }
    return t;
  }();
  uint8_t crc = 0xFF;
  // Empty input returns the preset 0xFF. The single byte 0xFE selects entry 1 and gives 0x4D.
  for (uint8_t byte : bytes) crc = kTable[static_cast<uint8_t>(crc ^ byte)];
  return crc;
}

// ---- Criterion vocabulary ----

namespace {

constexpr const char* kOperations[] = {"=", "<>", "<", ">"};
// Codes 0 to 11 are the status entries, then 12 PREQ, 13 NAK, 14 ACK and 15 DATA; NAK comes before
// ACK.
constexpr const char* kParameters[] = {"Slv_Stat00", "Slv_Stat01", "Slv_Stat02", "Slv_Stat03",
                                       "Slv_Stat04", "Slv_Stat05", "Slv_Stat06", "Slv_Stat07",
                                       "Slv_Stat08", "Slv_Stat09", "Slv_Stat10", "Slv_Stat11",
                                       "PREQ",       "NAK",        "ACK",        "DATA"};
constexpr const char* kTypes[] = {"Single", "Any Of A", "Any Of B", "Any Of C", "Any Of D"};
// The alert count of slave n has code 6 + n, up to 17 for slave 11.
constexpr const char* kScriptParameters[] = {
    "Nbr of ACK",           "Nbr of NAK",           "Nbr of NORE",          "Nbr of PREQ",
    "Nbr of ACKed PING",    "Nbr of detected slaves", "Nbr of Slave 0 alerts", "Nbr of Slave 1 alerts",
    "Nbr of Slave 2 alerts", "Nbr of Slave 3 alerts", "Nbr of Slave 4 alerts", "Nbr of Slave 5 alerts",
    "Nbr of Slave 6 alerts", "Nbr of Slave 7 alerts", "Nbr of Slave 8 alerts", "Nbr of Slave 9 alerts",
    "Nbr of Slave 10 alerts", "Nbr of Slave 11 alerts"};

template <size_t N>
std::string NameOf(const char* const (&table)[N], int64_t code) {
  if (code < 0 || code >= static_cast<int64_t>(N)) return {};
  return table[code];
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative values other than EOF, which a
    // plain char may hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

template <size_t N>
int64_t IdOf(const char* const (&table)[N], std::string_view text) {
  for (size_t i = 0; i < N; ++i) {
    if (SameNoCase(table[i], text)) return static_cast<int64_t>(i);
  }
  // Unknown text gives 0, the same as the first entry, so callers cannot tell the two apart from
  // the result.
  return 0;
}

}  // namespace

std::string GetOperationName(int64_t code) { return NameOf(kOperations, code); }
int64_t GetOperationID(std::string_view text) { return IdOf(kOperations, text); }
std::string GetParameterName(int64_t code) { return NameOf(kParameters, code); }
int64_t GetParameterID(std::string_view text) { return IdOf(kParameters, text); }
std::string GetTypeName(int64_t code) { return NameOf(kTypes, code); }
int64_t GetTypeID(std::string_view text) { return IdOf(kTypes, text); }
std::string GetScriptParameterName(int64_t code) { return NameOf(kScriptParameters, code); }

}  // namespace plomar::Module1
