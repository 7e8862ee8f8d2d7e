#include "nelvo/backend/compiler/traffic_tags.h"

#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/numbers.h"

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

namespace {

// True when the element's own tag, starting at `lt`, ends with "/>".
bool EndsSelfClosing(std::string_view text, size_t lt) {
  bool quoted = false;
  for (size_t i = lt + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '>' && !quoted) {
      return text[i - 1] == '/';
    }
  }
  return false;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == ':' || c == '.';
}

}  // namespace

std::optional<TagMatch> FindTrafficTag(std::string_view lower) {
  // The text holds few '<'; compare each entry only at those.
  thread_local std::vector<size_t> marks;
  marks.clear();
  for (size_t p = lower.find('<'); p != std::string_view::npos; p = lower.find('<', p + 1)) marks.push_back(p);
  const size_t markCount = marks.size();
  if (markCount == 0) return std::nullopt;
  // Most names differ from the text in their first letter: note the letters
  // that follow a '<' or a "</", and look at that before comparing the rest.
  std::bitset<256> firstLetters;
  for (size_t m = 0; m < markCount; ++m) {
    const size_t at = marks[m] + 1;
    if (at < lower.size()) firstLetters.set(static_cast<unsigned char>(lower[at]));
    if (at + 1 < lower.size() && lower[at] == '/') firstLetters.set(static_cast<unsigned char>(lower[at + 1]));
  }
  auto nameAt = [&](size_t at, std::string_view name) {
    return at < lower.size() && lower[at] == name[0] && lower.compare(at, name.size(), name) == 0;
  };
  for (size_t i = 0; i < kTrafficTags.size(); ++i) {
    const std::string_view name = kTrafficTags[i].name;
    if (!firstLetters.test(static_cast<unsigned char>(name[0]))) continue;
    for (size_t m = 0; m < markCount; ++m) {
      if (nameAt(marks[m] + 1, name)) {
        return TagMatch{i, kTrafficTags[i].kind, true, marks[m], EndsSelfClosing(lower, marks[m])};
      }
    }
    for (size_t m = 0; m < markCount; ++m) {
      const size_t p = marks[m];
      if (p + 1 < lower.size() && lower[p + 1] == '/' && nameAt(p + 2, name)) {
        return TagMatch{i, kTrafficTags[i].kind, false, p, false};
      }
    }
  }
  return std::nullopt;
}

uint32_t ParseAttrNumber(std::string_view text) {
  uint64_t value = 0;
  size_t i = 0;
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;  // huge numbers saturate
  }
  return static_cast<uint32_t>(value);
}

size_t TagAttributes::Find(std::string_view name, size_t from) const {
  for (size_t p = lower_.find(name, from); p != std::string_view::npos; p = lower_.find(name, p + 1)) {
    if (p > 0 && IsNameChar(lower_[p - 1])) continue;
    const size_t eq = p + name.size();
    if (lower_.compare(eq, 2, "=\"") == 0) return eq + 2;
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

std::optional<std::string_view> TagAttributes::Lower(std::string_view name) const {
  const size_t v = Find(name);
  if (v == std::string_view::npos) return std::nullopt;
  const size_t end = lower_.find('"', v);
  return lower_.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v);
}

std::optional<std::string_view> TagAttributes::Text(std::string_view name) const {
  const size_t v = Find(name);
  if (v == std::string_view::npos || v > written_.size()) return std::nullopt;
  const size_t end = written_.find('"', v);
  return written_.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v);
}

uint32_t TagAttributes::NumberAt(size_t valueOffset) const {
  if (valueOffset >= lower_.size()) return 0;
  return ParseAttrNumber(lower_.substr(valueOffset));
}

bool TagAttributes::GetUInt(std::string_view name, uint32_t& value) const {
  const size_t v = Find(name);
  if (v == std::string_view::npos) return false;
  value = NumberAt(v);
  return true;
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

bool TagAttributes::GetFlag(std::string_view name, uint8_t& value) const {
  uint32_t v;
  if (!GetUInt(name, v)) return false;
  value = (v & 0xFF) != 0 ? 1 : 0;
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
