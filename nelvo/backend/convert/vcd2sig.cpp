#include "nelvo/backend/convert/vcd2sig.h"

#include <cctype>
#include <memory>

#include "nelvo/backend/convert/vcd_tokens.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo {

struct Vcd2Sig::Tokens {
  explicit Tokens(std::FILE* f) : reader(f) {}
  VcdTokenReader reader;
};

void VcdSignalList::Clear() {
  names.clear();
  ids.clear();
  default_data = 0;
  default_clock = 0;
}

VcdSignalList& VcdSignals() {
  static VcdSignalList list;
  return list;
}

Vcd2Sig::Vcd2Sig() = default;

Vcd2Sig::~Vcd2Sig() { Close(); }

int Vcd2Sig::Open(const std::filesystem::path& vcd) {
  Close();
  data_id_.clear();
  clock_id_.clear();
  first_time_seen_ = false;
  first_time_ = {};
  time_ = {};
  // The token reader takes CR LF, LF and CR alike, so an LF-only file is
  // read as it is rather than copied with CR LF line ends first.
  input_ = platform::OpenRegular(vcd, "rb");
  if (input_ == nullptr) return 0;
  scratch_ = platform::OpenOwnFile(platform::Folder("tmp") / "in.sig", "w+b");
  if (scratch_ == nullptr) {
    std::fclose(input_);
    input_ = nullptr;
    return 0;
  }
  tokens_ = new Tokens(input_);
  ReadHeader();
  return 1;
}

void Vcd2Sig::ParseTimescale(const std::string& text) {
  // "1ps", "1 ps", "10 ns", "100us", "1 s": number and unit, on one line or
  // several.
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  long number = 0;
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    if (number < 1000000) number = number * 10 + (text[i] - '0');
    digits = true;
    ++i;
  }
  ts_number_ = digits && number > 0 ? static_cast<int>(number) : 1;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  std::string unit;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
    unit += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    ++i;
  }
  if (unit == "s") ts_exponent_ = 0;
  else if (unit == "ms") ts_exponent_ = 3;
  else if (unit == "us") ts_exponent_ = 6;
  else if (unit == "ns") ts_exponent_ = 9;
  else if (unit == "ps") ts_exponent_ = 12;
  else if (unit == "fs") ts_exponent_ = 15;
  else ts_exponent_ = 1;
  SetTimeScale();
}

// A time value times ns_mul_, divided by ns_div_, is in nanoseconds.
void Vcd2Sig::SetTimeScale() {
  ns_mul_ = static_cast<uint64_t>(ts_number_);
  ns_div_ = 1;
  switch (ts_exponent_) {
    case 0: ns_mul_ *= 1000000000ull; break;
    case 3: ns_mul_ *= 1000000ull; break;
    case 6: ns_mul_ *= 1000ull; break;
    case 12: ns_div_ = 1000ull; break;
    case 15: ns_div_ = 1000000ull; break;
    default: break;  // ns, or an unknown unit taken as ns
  }
}

namespace {

// Identifiers are a character or a few: compared in place rather than by a
// library call for every value change.
bool SameId(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool IsListedType(std::string_view type) {
  return type.find("wire") != std::string_view::npos || type.find("reg") != std::string_view::npos ||
         type.find("tri") != std::string_view::npos || type.find("port") != std::string_view::npos;
}

}  // namespace

bool Vcd2Sig::ReadHeader() {
  VcdSignalList& list = VcdSignals();
  list.Clear();
  ts_exponent_ = 1;
  ts_number_ = 1;
  SetTimeScale();
  if (tokens_ == nullptr) return false;
  VcdTokenReader& in = tokens_->reader;
  std::string_view token;
  while (in.Next(token)) {
    if (token == "$enddefinitions") {
      in.SkipToEnd();
      break;
    }
    if (token == "$timescale") {
      std::string text;
      int parts = 0;
      while (in.Next(token) && token != "$end") {
        if (++parts <= 4) text.append(token).push_back(' ');
      }
      ParseTimescale(text);
      continue;
    }
    if (token == "$var") {
      // $var type width identifier reference [bit select] $end
      std::vector<std::string> parts;
      while (in.Next(token) && token != "$end") {
        if (parts.size() < 16) parts.emplace_back(token);
      }
      if (parts.size() < 4 || !IsListedType(parts[0]) || parts[1] != "1") continue;
      if (list.count() >= VcdSignalList::kMaxSignals) continue;
      std::string name = parts[3];
      for (size_t k = 4; k < parts.size(); ++k) name.append(" ").append(parts[k]);
      if (name.size() > VcdSignalList::kMaxName) name.resize(VcdSignalList::kMaxName);
      const int index = list.count();
      list.names.push_back(name);
      list.ids.push_back(parts[2]);
      if (name == "sw_data") {
        list.default_data = index;
        data_id_ = parts[2];
      }
      if (name == "sw_clock") {
        list.default_clock = index;
        clock_id_ = parts[2];
      }
      continue;
    }
    if (token == "$comment" || token == "$date" || token == "$version" || token == "$scope" ||
        token == "$upscope") {
      in.SkipToEnd();
      continue;
    }
    // Anything else before the definitions end (stray text) is ignored.
  }
  return !data_id_.empty() && !clock_id_.empty();
}

void Vcd2Sig::SetDataSignal(int index) {
  const VcdSignalList& list = VcdSignals();
  if (index >= 0 && index < list.count()) data_id_ = list.ids[static_cast<size_t>(index)];
}

void Vcd2Sig::SetClockSignal(int index) {
  const VcdSignalList& list = VcdSignals();
  if (index >= 0 && index < list.count()) clock_id_ = list.ids[static_cast<size_t>(index)];
}

namespace {

// Times too large for the 64-bit product: integer arithmetic throughout, and
// a huge time saturates instead of wrapping.
[[gnu::noinline]] SampleTime WideSampleTime(unsigned __int128 value, uint64_t mul64, uint64_t div64) {
  const unsigned __int128 ns = value * mul64 / div64;
  SampleTime t;
  const unsigned __int128 ms = ns / 1000000u;
  t.ms = ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
  t.ns = static_cast<uint32_t>(ns % 1000000u);
  return t;
}

SampleTime WideSampleTime(std::string_view digits, uint64_t mul64, uint64_t div64) {
  unsigned __int128 value = 0;
  const unsigned __int128 kCap = static_cast<unsigned __int128>(1) << 100;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    if (value < kCap) value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value >= kCap) value = kCap;
  return WideSampleTime(value, mul64, div64);
}

// The value of the digits that start `text` (at most 18 of them).
uint64_t LeadingNumber(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

SampleTime Vcd2Sig::ToSampleTime(std::string_view digits) const {
  if (digits.size() <= 18) return ToSampleTime(LeadingNumber(digits));
  return WideSampleTime(digits, ns_mul_, ns_div_);
}

SampleTime Vcd2Sig::ToSampleTime(uint64_t value) const {
  // Most times are small: when the product fits 64 bits, the result comes
  // without 128-bit arithmetic.
  uint64_t ns = 0;
  if (!__builtin_mul_overflow(value, ns_mul_, &ns)) {
    // Constant divisors, which compile to multiplications: a division
    // instruction for every time stamp would cost more than the rest.
    if (ns_div_ == 1000) ns /= 1000;
    if (ns_div_ == 1000000) ns /= 1000000;
    if (ns / 1000000u <= 0xFFFFFFFFu) {
      return {static_cast<uint32_t>(ns / 1000000u), static_cast<uint32_t>(ns % 1000000u)};
    }
  }
  return WideSampleTime(value, ns_mul_, ns_div_);
}

int Vcd2Sig::ReadSamples(const std::filesystem::path& out) {
  error_.clear();
  if (tokens_ == nullptr) {
    error_ = "No VCD file is open";
    return 0;
  }
  // A name derived beside the VCD, so one of the program's own.
  std::FILE* file = platform::OpenOwnFile(out, "w+b");
  if (file == nullptr) {
    error_ = "Cannot create " + out.string();
    return 0;
  }
  VcdTokenReader& in = tokens_->reader;

  // Sample records gather here and go to the file a megabyte at a time.
  constexpr size_t kFlushAt = 1 << 20;
  std::vector<unsigned char> buffer(kFlushAt);
  size_t used = 0;
  bool write_ok = true;
  uint32_t state = 0;
  uint32_t prev_clock = 0;
  unsigned long long edges = 0;
  bool time_moved = false;
  time_ = {};
  const std::string_view clock_id = clock_id_;
  const std::string_view data_id = data_id_;

  // Applies a value change; `level` is '1', '0' or anything else (x, z: no
  // change). Data is applied before the edge test so a data change on the
  // clock's own token is seen; a later data change is not.
  auto change = [&](std::string_view id, char level) {
    if (level != '0' && level != '1') return;
    uint32_t lines = 0;
    if (SameId(id, clock_id)) lines |= kSampleClockBit;
    if (SameId(id, data_id)) lines |= kSampleDataBit;
    if (lines == 0) return;  // another signal
    state = level == '1' ? (state | lines) : (state & ~lines);
    const uint32_t clock = state & kSampleClockBit;
    if (clock == prev_clock) return;
    prev_clock = clock;
    ++edges;
    if (time_.ms != 0 || time_.ns != 0) time_moved = true;
    unsigned char* rec = buffer.data() + used;
    PutLe32(rec, state);
    PutLe32(rec + 4, time_.ms);
    PutLe32(rec + 8, time_.ns);
    used += kSampleRecordSize;
    if (used + kSampleRecordSize > kFlushAt) {
      if (std::fwrite(buffer.data(), 1, used, file) != used) write_ok = false;
      used = 0;
    }
  };

  auto set_time = [&](SampleTime t) {
    time_ = t;
    if (!first_time_seen_) {
      first_time_seen_ = true;
      first_time_ = time_;
    }
  };

  std::string_view token;
  std::string_view id;
  uint64_t stamp = 0;
  while (write_ok) {
    // Time stamps are half the tokens: most are read in one pass.
    if (in.NextTimeStamp(stamp)) {
      set_time(ToSampleTime(stamp));
      continue;
    }
    if (!in.Next(token)) break;
    const char c = token[0];
    switch (c) {
      case '#':
        set_time(ToSampleTime(token.substr(1)));
        break;
      case '0': case '1': case 'x': case 'X': case 'z': case 'Z':
        change(token.substr(1), c);
        break;
      case 'b': case 'B': {
        const char level = token.size() > 1 ? token[1] : '?';
        if (in.Next(id)) change(id, level);
        break;
      }
      case 'r': case 'R':
        in.Next(id);
        break;
      case 'p': case 'P': {
        // Extended VCD port value: p<state> <strength 0> <strength 1> <id>.
        const char s = token.size() > 1 ? token[1] : '?';
        std::string_view skip;
        if (in.Next(skip) && in.Next(skip) && in.Next(id)) {
          change(id, s == 'U' ? '1' : s == 'D' ? '0' : '?');
        }
        break;
      }
      case '$':
        if (token == "$comment") in.SkipToEnd();
        break;  // $dumpvars, $dumpon, $end...: their value changes count
      default:
        break;
    }
  }
  if (write_ok && used > 0 && std::fwrite(buffer.data(), 1, used, file) != used) {
    write_ok = false;
  }
  if (std::fclose(file) != 0) write_ok = false;
  if (!write_ok) {
    error_ = "Cannot write " + out.string();
    return 0;
  }
  if (edges == 0) {
    error_ = "The chosen clock signal has no edges";
    return 0;
  }
  if (!time_moved && edges > 1) {
    error_ = "All time stamps of the clock edges are 0";
    return 0;
  }
  return 1;
}

void Vcd2Sig::Close() {
  delete tokens_;
  tokens_ = nullptr;
  if (input_ != nullptr) std::fclose(input_);
  if (scratch_ != nullptr) std::fclose(scratch_);
  input_ = nullptr;
  scratch_ = nullptr;
  platform::Remove(platform::Folder("tmp") / "dos.vcd");
}

}  // namespace nelvo
