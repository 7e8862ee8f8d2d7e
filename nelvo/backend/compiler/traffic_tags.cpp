#include "nelvo/backend/compiler/traffic_tags.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/numbers.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nelvo {

using K = TagKind;

const std::array<TrafficTag, kTrafficTagCount> kTrafficTags = {{
    {"generate", K::Generate},
    {"comment", K::Comment},
    {"creator", K::Creator},
    {"creationdate", K::CreationDate},
    {"modificationdate", K::ModificationDate},
    {"description", K::Description},
    {"gpio", K::Gpio},
    {"syncloss", K::SyncLoss},
    {"pdm", K::Pdm},
    {"pxmo", K::Pxmo},
    {"clockpause", K::ClockPause},
    {"pause", K::ClockPause},
    {"swframe", K::Swframe},
    {"controlword", K::ControlWord},
    {"fpga_read", K::FpgaRead},
    {"fpga_write", K::FpgaWrite},
    {"superframe", K::Unknown},
    {"guidebyte", K::Unknown},
    {"guidechannel", K::Unknown},
    {"framingchannel", K::Unknown},
    {"rootfreq", K::Unknown},
    {"frameext", K::Unknown},
    {"subframemode", K::Unknown},
    {"whiteningstream", K::Unknown},
    {"phasingstream", K::Unknown},
    {"smc", K::Unknown},
    {"gap", K::Unknown},
    {"arbitration", K::Unknown},
    {"prioritycode", K::Unknown},
    {"arbitrationtype", K::Unknown},
    {"srcaddress", K::Unknown},
    {"msgresp", K::Accepted},
    {"error", K::Unknown},
    {"eclken", K::Eclken},
    {"eclk", K::Eclk},
    {"edata", K::Edata},
    {"etxen", K::Etxen},
    {"etxor", K::Etxor},
    {"header", K::Unknown},
    {"messagetype", K::Unknown},
    {"remaininglen", K::Unknown},
    {"dsttype", K::Unknown},
    {"messagecode", K::Unknown},
    {"msg", K::Unknown},
    {"primaryintegrity", K::Unknown},
    {"dstaddress", K::Unknown},
    {"payload", K::Unknown},
    {"integrity", K::Unknown},
    {"response", K::Unknown},
    {"smcerror", K::Unknown},
    {"src", K::Unknown},
    {"format", K::Unknown},
    {"offset", K::Unknown},
    {"repeatevery", K::Unknown},
    {"size", K::Unknown},
    {"mode", K::Unknown},
    {"init", K::Init},
    {"logging", K::Logging},
    {"clock", K::Clock},
    {"vcd", K::Vcd},
    {"output", K::Output},
    {"board", K::Board},
    {"command", K::Unknown},
    {"datastream", K::DataStream},
    {"structure", K::Structure},
    {"content", K::Content},
    {"properties", K::Unknown},
    {"command", K::Unknown},
    {"boot", K::Accepted},
    {"clocktoggle", K::Unknown},
    {"datatoggle", K::Unknown},
    {"sframes", K::Unknown},
    {"reset", K::Reset},
    {"framerhandover", K::Accepted},
    {"script", K::Unknown},
    {"result", K::Unknown},
    {"fcb", K::Unknown},
    {"arb", K::Unknown},
    {"autoresponse", K::Unknown},
    {"loop", K::Loop},
    {"set_trigger", K::Unknown},
    {"settrigout", K::Unknown},
    {"set_pin", K::Unknown},
    {"set_test_pin", K::Unknown},
    {"set_clock_gear", K::Unknown},
    {"set_ignore_frame_err", K::Unknown},
    {"set_ignore_guide_err", K::Unknown},
    {"start_full_record", K::Unknown},
    {"stop_full_record", K::Unknown},
    {"start_mes_record", K::Unknown},
    {"stop_mes_record", K::Unknown},
    {"framer", K::Framer},
    {"start", K::Start},
    {"stop", K::Stop},
    {"user_message", K::Accepted},
}};

// The tag ends at its first '>' after an even number of double quotes.
bool EndsSelfClosing(std::string_view text, size_t lt) {
  bool quoted = false;
  for (size_t from = lt + 1;;) {
    const size_t gt = text.find('>', from);
    if (gt == std::string_view::npos) return false;
    // The last '>', without a '/' before it, ends no tag as "/>" whether it
    // is quoted or not: no quotes need counting (the common element line).
    if (text[gt - 1] != '/' && text.find('>', gt + 1) == std::string_view::npos) return false;
    // A plain count the compiler does many bytes at a time. Only its parity
    // matters, which a byte-wide count keeps when it wraps.
    uint8_t quotes = 0;
    for (size_t i = from; i < gt; ++i) quotes += text[i] == '"' ? 1 : 0;
    if (quotes % 2 != 0) quoted = !quoted;
    if (!quoted) return text[gt - 1] == '/';
    from = gt + 1;
  }
}

namespace {

// Calls found(offset) for every byte `c` of `text`, in order. Sixteen bytes
// are compared at a time: in a line the '=' are a dozen bytes apart, too
// close for a library search to pay for its setup each time.
template <typename Found>
void ForEachByte(std::string_view text, char c, Found found) {
  size_t block = 0;
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi8(c);
  for (; block + 16 <= text.size(); block += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + block));
    // Bit i of the mask: byte i of the block is `c`.
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))); mask != 0;
         mask &= mask - 1) {
      found(block + static_cast<size_t>(std::countr_zero(mask)));
    }
  }
  // The rest, fewer than sixteen bytes: the text's last sixteen are compared,
  // those before `block` masked off.
  if (block < text.size() && text.size() >= 16) {
    const size_t last = text.size() - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + last));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))) & (~0u << (block - last));
    for (; mask != 0; mask &= mask - 1) found(last + static_cast<size_t>(std::countr_zero(mask)));
    return;
  }
#endif
  for (size_t i = block; i < text.size(); ++i) {
    if (text[i] == c) found(i);
  }
}

// Offset of the first byte `c` of `text` from `from` on, or the text's size.
// Sixteen bytes are compared at a time: a line is too short for a library
// search to pay for its setup.
size_t NextByte(std::string_view text, char c, size_t from) {
  size_t at = from;
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi8(c);
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  while (at < text.size() && text[at] != c) ++at;
  return at;
}

// Equal texts of equal length; names are short, shorter than a library
// call takes to set up.
bool SameText(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

namespace {

// The table's entries by first letter, each list in table order. An entry
// carries its name, so that a walk along a list reads no other table.
struct TagsByLetter {
  struct Entry {
    std::string_view name;
    uint8_t index;  // in kTrafficTags
  };
  std::array<std::vector<Entry>, 256> entries;
  TagsByLetter() {
    for (size_t i = 0; i < kTrafficTags.size(); ++i) {
      const std::string_view name = kTrafficTags[i].name;
      entries[static_cast<unsigned char>(name[0])].push_back({name, static_cast<uint8_t>(i)});
    }
  }
};

// The first entry of the table before `before` whose name starts the text at
// `at`, or the table's size when none does.
size_t FirstEntryAt(std::string_view lower, size_t at, size_t before) {
  static const TagsByLetter byLetter;
  if (at >= lower.size()) return kTrafficTags.size();
  const std::string_view rest = lower.substr(at);
  for (const TagsByLetter::Entry& e : byLetter.entries[static_cast<unsigned char>(rest[0])]) {
    if (e.index >= before) break;
    // The first letters are equal: the list is that letter's.
    if (rest.size() >= e.name.size() && SameText(rest.data() + 1, e.name.data() + 1, e.name.size() - 1)) {
      return e.index;
    }
  }
  return kTrafficTags.size();
}

}  // namespace

std::optional<TagMatch> FindTrafficTag(std::string_view lower) {
  // The lowest entry found after any '<' wins; for one entry a start before
  // an end, and the first of them in the text.
  size_t best = kTrafficTags.size();
  bool bestStart = false;
  size_t bestAt = 0;
  for (size_t p = NextByte(lower, '<', 0); p < lower.size(); p = NextByte(lower, '<', p + 1)) {
    const bool start = !(p + 1 < lower.size() && lower[p + 1] == '/');
    // Entries after the best so far cannot win.
    const size_t entry = FirstEntryAt(lower, start ? p + 1 : p + 2, best + 1);
    if (entry < best || (entry == best && entry < kTrafficTags.size() && start && !bestStart)) {
      best = entry;
      bestStart = start;
      bestAt = p;
    }
  }
  if (best == kTrafficTags.size()) return std::nullopt;
  return TagMatch{best, kTrafficTags[best].kind, bestStart, bestAt};
}

// Only the constructor adds: inline there.
inline void TagAttributes::Add(size_t number, Name n) {
  if (number < kTableNames) {
    size_t slot = Home(n.key);
    while (IsUsed(slot)) slot = (slot + 1) % kSlots;
    slots_[slot] = n;
    used_ |= uint64_t{1} << slot;
  } else {
    more_.push_back(n);
  }
}

TagAttributes::TagAttributes(std::string_view lower, std::string_view written) : lower_(lower), written_(written) {
  // The text and the count are locals: the compiler need not read members
  // again after each write to the table.
  const std::string_view text = lower;
  size_t count = 0;
  ForEachByte(text, '=', [&](size_t eq) {
    if (eq + 1 < text.size() && text[eq + 1] == '"' && eq > 0 && IsAttributeNameChar(text[eq - 1])) {
      Add(count++, {KeyBefore(text, eq), static_cast<uint32_t>(eq)});
    }
  });
}

size_t TagAttributes::FindPastTable(std::string_view name, uint32_t key, size_t from) const {
  for (const Name& n : more_) {
    if (n.key == key && IsNameBefore(n.equals, name, from)) return n.equals + 2;
  }
  return std::string_view::npos;
}

size_t TagAttributes::FindSubstring(std::string_view text) const {
  for (size_t p = lower_.find(text); p != std::string_view::npos; p = lower_.find(text, p + 1)) {
    const size_t q = p + text.size();
    if (q < lower_.size() && lower_[q] == '"') return q + 1;
  }
  return std::string_view::npos;
}

std::optional<std::string_view> TagAttributes::Text(std::string_view name) const {
  const size_t v = Find(name);
  if (v == std::string_view::npos || v > written_.size()) return std::nullopt;
  return written_.substr(v, QuotedLength(written_, v));
}

bool TagAttributes::GetByte(std::string_view name, uint8_t& value) const {
  uint32_t v;
  if (!GetUInt(name, v)) return false;
  value = static_cast<uint8_t>(v);
  return true;
}

bool TagAttributes::GetSigned(std::string_view name, int32_t& value) const {
  const size_t v = Find(name);
  if (v == std::string_view::npos) return false;
  if (v < lower_.size() && lower_[v] == '-') {
    value = -static_cast<int32_t>(NumberAt(v + 1) & 0x7FFFFFFF);
  } else {
    value = static_cast<int32_t>(NumberAt(v));
  }
  return true;
}

bool TagAttributes::GetChar(std::string_view name, char& value) const {
  const size_t v = Find(name);
  if (v == std::string_view::npos || v >= written_.size()) return false;
  value = written_[v];
  return true;
}

int64_t TagAttributes::GetInt(std::string_view name) const {
  uint32_t v;
  if (!GetUInt(name, v)) return -1;
  return v;
}

bool TagAttributes::GetReal(std::string_view name, double& value) const {
  const size_t v = Find(name);
  if (v == std::string_view::npos) return false;
  const std::string_view rest = lower_.substr(v, 21);
  const size_t close = rest.find('"');
  if (close == std::string_view::npos || close > 20) {
    value = 0;
    return true;
  }
  std::string text(rest.substr(0, close));
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  // Leading number only; the locale never changes the separator.
  double parsed = 0;
  const char* first = text.c_str();
  if (*first == '+') ++first;
  const auto result = std::from_chars(first, text.c_str() + text.size(), parsed);
  value = (result.ec == std::errc() && std::isfinite(parsed)) ? parsed : 0;
  return true;
}

}  // namespace nelvo
