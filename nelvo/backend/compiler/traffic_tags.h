#pragma once
// The vocabulary of the traffic compiler: the ordered tag table and the
// attribute readers over one element's text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo {

// Handler of a tag; entries that share a handler share a number.
enum class TagKind : uint8_t {
  Generate,
  Comment,
  Creator,
  CreationDate,
  ModificationDate,
  Description,
  Gpio,
  SyncLoss,
  Pdm,
  Pxmo,
  ClockPause,  // "clockpause" and "pause"
  Swframe,
  ControlWord,
  FpgaRead,
  FpgaWrite,
  Eclken,
  Eclk,
  Edata,
  Etxen,
  Etxor,
  Init,
  Logging,
  Clock,
  Vcd,
  Output,
  Board,
  DataStream,
  Structure,
  Content,
  Reset,
  Loop,
  Framer,
  Start,
  Stop,
  Accepted,  // msgresp, boot, framerhandover, user_message: nothing to do
  Unknown,   // in the table, but only logged
};

struct TrafficTag {
  std::string_view name;
  TagKind kind;
};

inline constexpr size_t kTrafficTagCount = 95;
extern const std::array<TrafficTag, kTrafficTagCount> kTrafficTags;

struct TagMatch {
  size_t index = 0;      // entry of kTrafficTags
  TagKind kind = TagKind::Unknown;
  bool start = true;     // "<name" found; false: only "</name"
  size_t position = 0;   // offset of the '<' in the text
};

// Tries the table in its order on lower-cased text: first "<name", then
// "</name", anywhere in the text; the first entry that matches wins. Each '<'
// is looked at once: the entries that can follow it are those of the letter
// after it, in table order.
std::optional<TagMatch> FindTrafficTag(std::string_view lower);

// True when the element's own tag, starting at the '<' at `lt`, ends with
// "/>" ("<x .../>" as a formatting tool writes empty elements). Asked only for
// the few elements whose end does something.
bool EndsSelfClosing(std::string_view lower, size_t lt);

// The value of a digit: 0-9, and a-f or A-F as 10-15; 255 for any other
// character, above every base. One look decides a character.
inline constexpr std::array<uint8_t, 256> kDigitValues = [] {
  std::array<uint8_t, 256> t{};
  t.fill(255);
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A' + 10);
  return t;
}();

// Reads a number by the attribute rules from the start of `text`. Defined
// here, beside NumberAt: a frame element reads a dozen numbers of a few digits.
inline uint32_t ParseAttrNumber(std::string_view text) {
  uint64_t value = 0;
  size_t i = 0;
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  for (; i < text.size(); ++i) {
    const unsigned digit = kDigitValues[static_cast<unsigned char>(text[i])];
    if (digit >= base) break;
    value = std::min<uint64_t>(value * base + digit, 0xFFFFFFFFull);  // huge numbers saturate
  }
  return static_cast<uint32_t>(value);
}

// The characters of attribute names.
inline constexpr std::array<bool, 256> kAttributeNameChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[static_cast<size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '_' || c == '-' || c == ':' || c == '.';
  }
  return t;
}();
inline bool IsAttributeNameChar(char c) { return kAttributeNameChars[static_cast<unsigned char>(c)]; }

// Attribute readers over one element. Names are given without "=" and match
// whole attribute names only: "offset" does not match inside "suboffset".
// The text is scanned once for its `name="` pairs, which go into a small hash
// table keyed by the names' last characters; every reader looks its name up
// there, so that a line's many readers do not search it again and a missing
// name costs about one probe.
class TagAttributes {
 public:
  // lower: the text lower-cased; written: the same text as written.
  TagAttributes(std::string_view lower, std::string_view written);

  std::string_view lower() const { return lower_; }
  std::string_view written() const { return written_; }

  // Offset of the value (after the opening quote) of `name="`, searching from
  // `from`; npos when missing. Forced inline, as are the readers a frame
  // element calls a dozen times: a name given as a literal then has its key,
  // its slot and its comparison worked out by the compiler.
  [[gnu::always_inline]] size_t Find(std::string_view name, size_t from = 0) const {
    if (name.empty()) return std::string_view::npos;
    const uint32_t key = NameKey(name);
    // The names of one key lie along one run of slots, in the text's order.
    for (size_t slot = Home(key); IsUsed(slot); slot = (slot + 1) % kSlots) {
      const Name& n = slots_[slot];
      if (n.key == key && IsNameBefore(n.equals, name, from)) return n.equals + 2;
    }
    return more_.empty() ? std::string_view::npos : FindPastTable(name, key, from);
  }
  // The same for a plain substring match of `text` followed by '"' (the
  // channel id of a content element is found through "id=").
  size_t FindSubstring(std::string_view text) const;
  bool Has(std::string_view name) const { return Find(name) != std::string_view::npos; }

  // Value as lower-case text up to the closing quote (or the end).
  [[gnu::always_inline]] std::optional<std::string_view> Lower(std::string_view name) const {
    const size_t v = Find(name);
    if (v == std::string_view::npos) return std::nullopt;
    return lower_.substr(v, QuotedLength(lower_, v));
  }
  // Value as written, up to the closing quote (or the end).
  std::optional<std::string_view> Text(std::string_view name) const;

  // Numbers: decimal, or hexadecimal after "0x", read up to the first
  // character that is no digit; saturated at 0xFFFFFFFF. False (target
  // unchanged) when the attribute is missing.
  [[gnu::always_inline]] bool GetUInt(std::string_view name, uint32_t& value) const {
    const size_t v = Find(name);
    if (v == std::string_view::npos) return false;
    value = NumberAt(v);
    return true;
  }
  bool GetByte(std::string_view name, uint8_t& value) const;
  bool GetSigned(std::string_view name, int32_t& value) const;
  // Low byte of the number, stored as 1 when not 0.
  [[gnu::always_inline]] bool GetFlag(std::string_view name, uint8_t& value) const {
    uint32_t v;
    if (!GetUInt(name, v)) return false;
    value = (v & 0xFF) != 0 ? 1 : 0;
    return true;
  }
  bool GetChar(std::string_view name, char& value) const;
  // The number, or -1 when missing.
  int64_t GetInt(std::string_view name) const;
  // A real number from at most 20 characters before the closing quote
  // ('.' or ',' as separator); 0 when no closing quote is found within them.
  bool GetReal(std::string_view name, double& value) const;

  // Number at a value offset (as returned by Find).
  uint32_t NumberAt(size_t valueOffset) const {
    return valueOffset < lower_.size()
               ? ParseAttrNumber(std::string_view(lower_.data() + valueOffset, lower_.size() - valueOffset))
               : 0;
  }

 private:
  // One `name="` of the text: the name is the run of name characters before
  // the '=', the value starts after the quote.
  struct Name {
    uint32_t key;     // NameKey of the name: most names differ in it
    uint32_t equals;  // offset of the '='
  };
  // The last four characters of a name, the last in the low byte; zeros for
  // those before the start of a shorter name.
  static constexpr uint32_t NameKey(std::string_view name) {
    uint32_t key = 0;
    for (size_t k = 0; k < 4 && k < name.size(); ++k) {
      key |= static_cast<uint32_t>(static_cast<uint8_t>(name[name.size() - 1 - k])) << (8 * k);
    }
    return key;
  }
  // The same for the name that ends before the '=' at `equals` of `text`,
  // whose last character is a name character. Each earlier character counts
  // while all between it and the '=' are name characters: no loop stops at
  // the name's start.
  static uint32_t KeyBefore(std::string_view text, size_t equals) {
    auto at = [&](size_t k) -> uint32_t { return equals >= k ? static_cast<uint8_t>(text[equals - k]) : 0; };
    const uint32_t c2 = at(2), c3 = at(3), c4 = at(4);
    const bool in2 = IsAttributeNameChar(static_cast<char>(c2));
    const bool in3 = in2 && IsAttributeNameChar(static_cast<char>(c3));
    const bool in4 = in3 && IsAttributeNameChar(static_cast<char>(c4));
    return at(1) | (in2 ? c2 << 8 : 0) | (in3 ? c3 << 16 : 0) | (in4 ? c4 << 24 : 0);
  }
  // True when the run of name characters before the '=' at `equals` is
  // `name` and starts at `from` or later. A literal name's length is a
  // constant here: the comparison is a load or two, no call.
  [[gnu::always_inline]] bool IsNameBefore(size_t equals, std::string_view name, size_t from) const {
    if (equals < name.size()) return false;
    const size_t at = equals - name.size();
    return at >= from && std::memcmp(lower_.data() + at, name.data(), name.size()) == 0 &&
           (at == 0 || !IsAttributeNameChar(lower_[at - 1]));
  }
  // The table: 64 slots, each free or a name, kept in the slot itself so
  // that a probe is one look. A bit of `used_` tells a slot in use: the slots
  // themselves need no clearing. The first 32 names fill at most half of the
  // table, which keeps probe runs short; a crowded line's further names are
  // searched one by one.
  static constexpr size_t kSlots = 64;
  static constexpr size_t kTableNames = 32;
  // The first slot a key tries: the top six bits of a multiplicative hash.
  static size_t Home(uint32_t key) { return (key * 0x9E3779B1u) >> 26; }
  bool IsUsed(size_t slot) const { return (used_ >> slot) & 1; }

  // Length of the value at `v` up to its closing quote, or up to the end.
  // Values are a few characters: a plain loop beats a library search.
  static size_t QuotedLength(std::string_view text, size_t v) {
    size_t end = v;
    while (end < text.size() && text[end] != '"') ++end;
    return end - v;
  }
  // Enters the name numbered `number` (0, 1, ... in the text's order).
  void Add(size_t number, Name n);
  size_t FindPastTable(std::string_view name, uint32_t key, size_t from) const;

  std::string_view lower_;
  std::string_view written_;
  std::array<Name, kSlots> slots_;  // read only where used_ says
  uint64_t used_ = 0;
  std::vector<Name> more_;  // past the table's: only odd, crowded lines
};

}  // namespace nelvo
