#include "plomar/trace/vcd_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/bus_parity.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/task.h"

namespace plomar {

namespace {

// Whitespace-separated tokens of a file, read in large blocks. A token is a
// view valid until the next call; one longer than kMaxToken is cut (binary
// input has no whitespace to stop it).
class TokenReader {
 public:
  static constexpr size_t kBlock = size_t{1} << 20;
  static constexpr size_t kMaxToken = 4096;

  explicit TokenReader(std::FILE* f) : f_(f), buf_(new char[kBlock + kMaxToken]) {}

  bool Failed() const { return failed_; }
  // Byte position in the file just after the last token returned.
  uint64_t Position() const { return base_ + pos_; }

  bool Next(std::string_view& token) {
    for (;;) {
      while (pos_ < len_ && IsSpace(buf_[pos_])) ++pos_;
      if (pos_ < len_) break;
      if (!Fill(0)) return false;
    }
    size_t start = pos_;
    for (;;) {
      while (pos_ < len_ && !IsSpace(buf_[pos_])) ++pos_;
      if (pos_ < len_) break;
      // The token reaches the end of the block: keep its head and read on.
      const size_t have = pos_ - start;
      if (have >= kMaxToken) {
        // Cut: skip the rest of it.
        std::memmove(buf_.get(), buf_.get() + start, kMaxToken);
        base_ += start;
        start = 0;
        len_ = pos_ = kMaxToken;
        if (!SkipRest()) break;
        token = std::string_view(buf_.get(), kMaxToken);
        return true;
      }
      if (!Fill(have, start)) {
        start = 0;
        break;
      }
      start = 0;
    }
    token = std::string_view(buf_.get() + start, pos_ - start);
    return true;
  }

  static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

 private:
  // Moves `keep` bytes from `from` to the front and reads a block after them.
  bool Fill(size_t keep, size_t from = 0) {
    if (eof_) {
      if (keep > 0) std::memmove(buf_.get(), buf_.get() + from, keep);
      base_ += len_ - keep;
      len_ = pos_ = keep;
      return false;
    }
    if (keep > 0) std::memmove(buf_.get(), buf_.get() + from, keep);
    base_ += len_ - keep;
    const size_t n = std::fread(buf_.get() + keep, 1, kBlock, f_);
    if (n < kBlock) {
      eof_ = true;
      if (std::ferror(f_)) failed_ = true;
    }
    len_ = keep + n;
    pos_ = keep;
    return n > 0;
  }
  // Discards bytes up to the next whitespace; the cut token stays at the front.
  bool SkipRest() {
    for (;;) {
      if (eof_) return false;
      const size_t n = std::fread(buf_.get() + kMaxToken, 1, kBlock, f_);
      if (n < kBlock) {
        eof_ = true;
        if (std::ferror(f_)) failed_ = true;
      }
      base_ += len_ - kMaxToken;
      len_ = kMaxToken + n;
      pos_ = kMaxToken;
      while (pos_ < len_ && !IsSpace(buf_[pos_])) ++pos_;
      if (pos_ < len_ || n == 0) {
        // pos_ sits on the whitespace after the cut token; report the token as
        // ending there.
        base_ += pos_ - kMaxToken;
        std::memmove(buf_.get() + kMaxToken, buf_.get() + pos_, len_ - pos_);
        len_ = kMaxToken + (len_ - pos_);
        pos_ = kMaxToken;
        return true;
      }
    }
  }

  std::FILE* f_;
  std::unique_ptr<char[]> buf_;  // not cleared: only bytes read are looked at
  size_t len_ = 0;
  size_t pos_ = 0;
  uint64_t base_ = 0;  // file position of buf_[0]
  bool eof_ = false;
  bool failed_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenRegular(const std::filesystem::path& file) {
  if (file.empty()) return nullptr;
  return FilePtr(platform::OpenRegular(file, "rb"));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// "1", "10" or "100" followed by s, ms, us, ns, ps or fs: nanoseconds, or 0.
double ParseTimeScale(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::string number = text.substr(0, i);
  const std::string unit = text.substr(i);
  double n = 0;
  if (number == "1") n = 1;
  else if (number == "10") n = 10;
  else if (number == "100") n = 100;
  else return 0;
  if (unit == "s") return n * 1e9;
  if (unit == "ms") return n * 1e6;
  if (unit == "us") return n * 1e3;
  if (unit == "ns") return n;
  if (unit == "ps") return n * 1e-3;
  if (unit == "fs") return n * 1e-6;
  return 0;
}

// Time text of a "#" mark: its decimal digits; nullopt when it is empty,
// holds anything but digits ("-5", "12abc") or passes 2^64 - 1.
std::optional<uint64_t> ParseTime(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t t = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (t > (UINT64_MAX - digit) / 10) return std::nullopt;
    t = t * 10 + digit;
  }
  return t;
}

// Nanoseconds of a time that the frames' 64-bit stamps can hold.
constexpr double kMaxTimeNs = 1.8e19;

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A write (not refused) to either frame control register gives the frames
// after it their shape.
void FollowShapeWrite(const CmdEvent& cmd, int64_t& rows, int64_t& columns) {
  if (cmd.Code == 3 && cmd.NAK == 0 && (cmd.ParameterData[1] == 0x60 || cmd.ParameterData[1] == 0x70)) {
    const uint32_t data = cmd.ParameterData[2];
    columns = 2 * ((data & 7) + 1);
    rows = Module1::GetRows(static_cast<int64_t>(data >> 3));
  }
}

}  // namespace

// ---- Declarations ----

int64_t ReadVcdHeader(const std::filesystem::path& file, VcdHeader& header) {
  header = VcdHeader{};
  FilePtr f = OpenRegular(file);
  if (!f) return kVcdNoFile;
  TokenReader reader(f.get());
  std::vector<std::string> scopes;
  std::vector<VcdWire> variables;
  std::string_view t;
  while (reader.Next(t)) {
    if (t == "$enddefinitions") {
      // Its "$end"; the body starts right after it.
      while (reader.Next(t) && t != "$end") {
      }
      header.definitionsEnded = true;
      header.bodyOffset = reader.Position();
      break;
    }
    if (t == "$timescale") {
      std::string text;
      while (reader.Next(t) && t != "$end") text += t;
      const double scale = ParseTimeScale(text);
      if (scale > 0) {
        header.timeScaleNs = scale;
        header.timeScaleFound = true;
      }
    } else if (t == "$scope") {
      std::string name;
      int field = 0;
      while (reader.Next(t) && t != "$end") {
        if (++field == 2) name = t;
      }
      scopes.push_back(name);
    } else if (t == "$upscope") {
      while (reader.Next(t) && t != "$end") {
      }
      if (!scopes.empty()) scopes.pop_back();
    } else if (t == "$var") {
      std::vector<std::string> fields;
      while (reader.Next(t) && t != "$end") {
        if (fields.size() < 4) fields.emplace_back(t);
      }
      const bool wire = fields.size() >= 4 && EqualNoCase(fields[0], "wire");
      // Test benches drive the bus from one-bit reg and logic variables; they
      // come after the wires, so files of wires alone keep their order.
      const bool variable = fields.size() >= 4 && (EqualNoCase(fields[0], "reg") || EqualNoCase(fields[0], "logic"));
      if ((wire || variable) && fields[1] == "1") {
        VcdWire entry;
        entry.id = fields[2];
        entry.name = fields[3];
        for (size_t i = 0; i < scopes.size(); ++i) entry.scope += (i == 0 ? "" : ".") + scopes[i];
        (wire ? header.wires : variables).push_back(std::move(entry));
      }
    } else if (!t.empty() && t[0] == '$' && t != "$end") {
      // Any other section ($date, $version, $comment, ...) up to its "$end".
      while (reader.Next(t) && t != "$end") {
      }
    }
  }
  if (reader.Failed()) {
    header = VcdHeader{};
    return kVcdNoFile;
  }
  for (VcdWire& v : variables) header.wires.push_back(std::move(v));
  return kVcdOk;
}

// ---- Lane proposal ----

int64_t VcdLanes::DataLanes(size_t wireCount) const {
  int64_t n = 0;
  for (const int64_t d : data) {
    if (d >= 0 && static_cast<size_t>(d) < wireCount) ++n;
  }
  return n;
}

bool VcdLanes::Valid(size_t wireCount) const {
  auto names = [wireCount](int64_t w) { return w >= 0 && static_cast<size_t>(w) < wireCount; };
  return names(clock) && names(data[0]);
}

VcdLanes ProposeVcdLanes(const std::vector<std::string>& names) {
  const size_t n = names.size();
  static constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
  std::vector<std::array<int64_t, 9>> score(n);
  for (size_t w = 0; w < n; ++w) {
    std::string up = names[w];
    for (char& c : up) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    auto has = [&up](const char* s) { return up.find(s) != std::string::npos ? 1 : 0; };
    const int64_t common = has("BUS") + has("SW");
    score[w][0] = common + has("CL");
    score[w][1] = common + has("DAT") + has(kDigits[0]);
    // Lanes 1 to 7 only for a data wire of that number: the bus's control
    // wires ("SW_TXEN", "SW_FRAMESYNC") are no data lanes.
    for (size_t lane = 1; lane < 8; ++lane) {
      score[w][lane + 1] = has("DAT") && has(kDigits[lane]) ? common + 2 : 0;
    }
  }
  VcdLanes out;
  for (size_t lane = 1; lane < 8; ++lane) out.data[lane] = static_cast<int64_t>(n);
  std::vector<bool> taken(n, false);
  for (size_t role = 0; role < 9; ++role) {
    std::vector<std::pair<int64_t, size_t>> candidates;
    for (size_t w = 0; w < n; ++w) {
      if (!taken[w]) candidates.emplace_back(score[w][role], w);
    }
    if (candidates.empty()) continue;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const int64_t best = candidates.back().first;
    if (best < 1) continue;
    size_t choice = candidates.back().second;
    size_t bestLength = 999;
    for (size_t i = candidates.size(); i-- > 0;) {
      if (candidates[i].first != best) continue;
      const size_t length = names[candidates[i].second].size();
      if (length < bestLength) {
        bestLength = length;
        choice = candidates[i].second;
      }
    }
    taken[choice] = true;
    if (role == 0) out.clock = static_cast<int64_t>(choice);
    else out.data[role - 1] = static_cast<int64_t>(choice);
  }
  return out;
}

// ---- Lane pop-up rows ----

namespace {

// Wires per row of a page of `count` wires: 1, or the smallest power of
// kVcdLaneRowsShown that gives at most that many range rows.
size_t LaneStep(size_t count) {
  if (count <= kVcdLaneRowsShown) return 1;
  size_t step = kVcdLaneRowsShown;
  while ((count + step - 1) / step > kVcdLaneRowsShown) step *= kVcdLaneRowsShown;
  return step;
}

}  // namespace

void VcdLaneRows::Reset(std::shared_ptr<const std::vector<std::string>> names, bool withNone) {
  names_ = std::move(names);
  with_none_ = withNone;
  Show(0, WireCount(), true);
}

void VcdLaneRows::ShowWire(int64_t wire) {
  const size_t n = WireCount();
  if (wire < 0 || static_cast<size_t>(wire) >= n) {
    Show(0, n, true);
    return;
  }
  const auto w = static_cast<size_t>(wire);
  size_t first = 0;
  size_t end = n;
  bool top = true;
  for (size_t step = LaneStep(end - first); step > 1; step = LaneStep(end - first)) {
    first += (w - first) / step * step;
    end = std::min(end, first + step);
    top = false;
  }
  Show(first, end, top);
}

void VcdLaneRows::Show(size_t first, size_t end, bool top) {
  shown_.clear();
  rows_.clear();
  const size_t n = WireCount();
  if (!top) {
    shown_.emplace_back(kVcdAllWiresRow);
    rows_.push_back({0, n, true});
  }
  const size_t step = LaneStep(end - first);
  for (size_t lo = first; lo < end; lo += step) {
    const size_t hi = std::min(end, lo + step);
    if (step == 1) {
      shown_.push_back((*names_)[lo]);
      rows_.push_back({lo, hi, false});
    } else {
      shown_.push_back((*names_)[lo] + " to " + (*names_)[hi - 1]);
      rows_.push_back({lo, hi, true});
    }
  }
  if (with_none_) {
    shown_.emplace_back("None");
    rows_.push_back({n, n, false});
  }
}

int64_t VcdLaneRows::WireOfRow(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size() || rows_[static_cast<size_t>(row)].range) return -1;
  return static_cast<int64_t>(rows_[static_cast<size_t>(row)].lo);
}

int VcdLaneRows::RowOfWire(int64_t wire) const {
  if (wire < 0) return -1;
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (!rows_[r].range && static_cast<int64_t>(rows_[r].lo) == wire) return static_cast<int>(r);
  }
  return -1;
}

bool VcdLaneRows::Open(int row) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size() || !rows_[static_cast<size_t>(row)].range) return false;
  const Row opened = rows_[static_cast<size_t>(row)];
  const bool all = opened.lo == 0 && opened.hi == WireCount() && !shown_.empty() && shown_.front() == kVcdAllWiresRow &&
                   row == 0;
  Show(opened.lo, opened.hi, all);
  return true;
}

// ---- Import ----

VcdImport::VcdImport() {
  static constexpr uint8_t kDynamicSync[] = {15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};
  for (size_t i = 0; i < std::size(kDynamicSync); ++i) DynamicSync[i] = kDynamicSync[i];
}

void VcdImport::YieldEvery(uint64_t index, uint64_t interval) {
  if (Worker != nullptr && index % interval == interval - 1) Worker->Yield();
}

int64_t VcdImport::ReadTraces(const std::filesystem::path& file) {
  FilePtr f = OpenRegular(file);
  if (!f) return kVcdNoFile;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  iProgressMax = ec ? 0 : static_cast<int64_t>(size);
  Slots = VcdSlots{};
  const size_t n = Header.wires.size();
  Slots.wordsPerSample = (n + 63) / 64;
  iNbrOfDataLanes = Lanes.DataLanes(n);

  // Identifier -> what a change of it touches. Codes are compared whole.
  struct Target {
    std::vector<size_t> wires;
    uint8_t laneMask = 0;
    bool clock = false;
  };
  std::vector<Target> targets;
  std::unordered_map<std::string, size_t, StringHash, std::equal_to<>> byId;
  for (size_t w = 0; w < n; ++w) {
    const auto [it, added] = byId.try_emplace(Header.wires[w].id, targets.size());
    if (added) targets.emplace_back();
    Target& target = targets[it->second];
    target.wires.push_back(w);
    if (static_cast<int64_t>(w) == Lanes.clock) target.clock = true;
    for (size_t lane = 0; lane < 8; ++lane) {
      if (Lanes.data[lane] == static_cast<int64_t>(w)) target.laneMask = static_cast<uint8_t>(target.laneMask | (1U << lane));
    }
  }
  // Codes of one or two printable characters, as nearly every file has,
  // are found by table.
  constexpr size_t kPrintable = 94;
  std::vector<int32_t> shortIds(kPrintable + kPrintable * kPrintable, -1);
  auto shortIndex = [](std::string_view id) -> int64_t {
    auto p = [](char c) { return static_cast<unsigned char>(c) - 33U; };
    if (id.size() == 1 && p(id[0]) < kPrintable) return p(id[0]);
    if (id.size() == 2 && p(id[0]) < kPrintable && p(id[1]) < kPrintable) {
      return static_cast<int64_t>(kPrintable + p(id[0]) * kPrintable + p(id[1]));
    }
    return -1;
  };
  for (const auto& [id, index] : byId) {
    if (const int64_t k = shortIndex(id); k >= 0) shortIds[static_cast<size_t>(k)] = static_cast<int32_t>(index);
  }
  auto find = [&](std::string_view id) -> const Target* {
    if (const int64_t k = shortIndex(id); k >= 0) {
      const int32_t t = shortIds[static_cast<size_t>(k)];
      return t < 0 ? nullptr : &targets[static_cast<size_t>(t)];
    }
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : &targets[it->second];
  };

  if (std::fseek(f.get(), static_cast<long>(Header.bodyOffset), SEEK_SET) != 0) return kVcdNoFile;
  TokenReader reader(f.get());
  const uint64_t bodyBase = Header.definitionsEnded ? Header.bodyOffset : 0;
  iProgress = 0;
  iTask = kReading;

  // Room up front for the densest body ("#1\n1!\n" per edge): growing
  // by copies would cost more than the reading itself. Untouched room
  // costs no memory.
  const size_t body = static_cast<size_t>(std::max<int64_t>(iProgressMax - static_cast<int64_t>(Header.bodyOffset), 0));
  Slots.clkStamp.reserve(body / 6);
  Slots.clkPos.reserve(body / 6);
  Slots.nrz.reserve(body / 6);
  Slots.sampleTimeNs.reserve(body / 6);
  Slots.sampleLevels.reserve(body / 6 * Slots.wordsPerSample);

  std::vector<uint64_t> levels(Slots.wordsPerSample, 0);
  uint64_t now = 0;
  uint64_t blockPos = 0;
  uint8_t laneByte = 0;
  bool clockLevel = false;
  bool started = false;
  const double scale = Header.timeScaleNs;
  auto toNs = [scale](uint64_t t) -> uint64_t { return static_cast<uint64_t>(static_cast<double>(t) * scale); };

  auto change = [&](char value, std::string_view id) {
    const Target* found = find(id);
    if (found == nullptr) return;
    const bool high = value == '1';
    const Target& target = *found;
    if (target.clock && high != clockLevel) {
      if (high) started = true;
      Slots.clkStamp.push_back(now);
      Slots.clkPos.push_back(blockPos);
      if (started) Slots.nrz.push_back(laneByte);
      clockLevel = high;
    }
    if (target.laneMask != 0) laneByte = high ? (laneByte | target.laneMask) : (laneByte & ~target.laneMask);
    for (const size_t w : target.wires) {
      uint64_t& word = levels[w / 64];
      const uint64_t bit = uint64_t{1} << (w % 64);
      word = high ? (word | bit) : (word & ~bit);
    }
  };

  std::string_view t;
  uint64_t count = 0;
  bool pendingVectorId = false;
  if (Header.definitionsEnded) {
    while (reader.Next(t)) {
      if ((++count & 0xFFFF) == 0) {
        iProgress = static_cast<int64_t>(bodyBase + reader.Position());
        if (Worker != nullptr) Worker->Yield();
      }
      if (pendingVectorId) {
        // The identifier of a vector or real change.
        pendingVectorId = false;
        continue;
      }
      const char c = t[0];
      switch (c) {
        case '#': {
          Slots.sampleTimeNs.push_back(toNs(now));
          Slots.sampleLevels.insert(Slots.sampleLevels.end(), levels.begin(), levels.end());
          // A time the frames cannot stamp is refused, never wrapped or zeroed,
          // and so is one that runs back: the viewer bisects the times.
          const std::optional<uint64_t> time = ParseTime(t.substr(1));
          if (!time || static_cast<double>(*time) * scale >= kMaxTimeNs || *time < now) return kVcdTimeRange;
          now = *time;
          blockPos = bodyBase + reader.Position();
          break;
        }
        case '0':
        case '1':
        case 'x':
        case 'X':
        case 'z':
        case 'Z':
          change(c, t.substr(1));
          break;
        case 'b':
        case 'B':
        case 'r':
        case 'R':
          // "b0101 id" and "r1.5 id": the value and its identifier are
          // separate tokens; a lone "b" would be malformed, its id still follows.
          pendingVectorId = true;
          break;
        case '$':
          if (t == "$comment" || t == "$date" || t == "$version" || t == "$timescale" || t == "$scope" ||
              t == "$upscope" || t == "$var" || t == "$enddefinitions") {
            while (reader.Next(t) && t != "$end") {
            }
          }
          // $dumpvars, $dumpall, $dumpon, $dumpoff and their $end: the changes
          // inside count as any other.
          break;
        default:
          break;
      }
    }
  }
  if (reader.Failed()) return kVcdNoFile;
  Slots.maxTime = Slots.clkStamp.empty() ? 0 : Slots.clkStamp.back();
  Slots.edges = Slots.clkStamp.size();

  iProgress = 0;
  iProgressMax = static_cast<int64_t>(Slots.nrz.size());
  iTask = kDecoding;
  Slots.logical.resize(Slots.nrz.size());
  uint8_t previous = 0;
  for (size_t j = 0; j < Slots.nrz.size(); ++j) {
    Slots.logical[j] = static_cast<uint8_t>(Slots.nrz[j] ^ previous);
    previous = Slots.nrz[j];
    if ((j & 0xFFFF) == 0xFFFF) {
      iProgress = static_cast<int64_t>(j);
      if (Worker != nullptr) Worker->Yield();
    }
  }
  return kVcdOk;
}

uint8_t VcdImport::GetNextDynamicSync(uint8_t value) const {
  size_t j = 0;
  for (size_t i = 0; i < 15; ++i) {
    if (DynamicSync[i] == value) {
      j = i;
      break;
    }
  }
  return DynamicSync[j == 14 ? 0 : j + 1];
}

void VcdImport::SyncSearch(size_t k, uint64_t i, uint8_t c, uint8_t o) {
  if (i % c != o) return;
  iControlWord[k] = (iControlWord[k] << 1) | (Slots.logical[i] & 1U);
  iStaticSync[k] = static_cast<int64_t>((iControlWord[k] >> 16) & 0xFF);
  if (iStaticSync[k] != TraceModel::kStaticSync) return;
  const int64_t dynamic = static_cast<int64_t>((iControlWord[k] >> 3) & 0xF);
  if (flgStaticSyncFound[k] == 1) {
    iRows[k] = (static_cast<int64_t>(i) - iBitCounter[k]) / c;
    iBitCounter[k] = static_cast<int64_t>(i);
    iDynamicSync[k] = dynamic;
    flgStaticSyncFound[k] = iDynamicSync[k] == iNextDynamicSync[k] ? 2 : 0;
  }
  if (flgStaticSyncFound[k] != 0) return;
  iDynamicSync[k] = dynamic;
  if (dynamic == 0) return;
  iNextDynamicSync[k] = GetNextDynamicSync(static_cast<uint8_t>(dynamic));
  flgStaticSyncFound[k] = 1;
  iBitCounter[k] = static_cast<int64_t>(i);
}

uint8_t VcdImport::FindSync(uint64_t start) {
  iTask = kSyncing;
  iProgressMax = static_cast<int64_t>(Slots.logical.size());
  for (size_t k = 0; k < 72; ++k) {
    iControlWord[k] = 0;
    iNextDynamicSync[k] = iDynamicSync[k] = iStaticSync[k] = 0;
    flgStaticSyncFound[k] = iRows[k] = iBitCounter[k] = 0;
  }
  for (uint64_t i = start; i < Slots.logical.size(); ++i) {
    if ((i & 0xFFFF) == 0xFFFF) {
      iProgress = static_cast<int64_t>(i);
      if (Worker != nullptr) Worker->Yield();
    }
    for (uint8_t c = 2; c <= 16; c = static_cast<uint8_t>(c + 2)) {
      // Only even offsets are watched: frames start on a rising clock edge.
      const auto offset = static_cast<uint8_t>(i % c);
      if ((offset & 1U) != 0) continue;
      SyncSearch(static_cast<size_t>(c) * (c - 2) / 4 + offset, i, c, offset);
    }
    for (size_t k = 0; k < 72; ++k) {
      if (flgStaticSyncFound[k] != 2) continue;
      int64_t columns = 2;
      while (static_cast<size_t>(columns + 2) * static_cast<size_t>(columns) / 4 <= k) columns += 2;
      iSyncCols = columns;
      iSyncRows = iRows[k];
      // Row 0 of the first frame of the confirming pair when it lies in the
      // capture, else row 0 of the second.
      const int64_t second = iBitCounter[k] - 47 * iSyncCols;
      const int64_t first = second - iSyncRows * iSyncCols;
      iSyncPosition = first >= 0 ? first : std::max<int64_t>(second, 0);
      // A shape the frame records cannot hold is no sync.
      const int64_t lanes = iNbrOfDataLanes >= 2 ? 8 : 1;
      if (iSyncRows * iSyncCols >= kMaxFrameSlots || lanes * iSyncRows + 1 > static_cast<int64_t>(PackedRows::kMaxEntries)) {
        return 0;
      }
      return 1;
    }
  }
  return 0;
}

FrameContent VcdImport::GetFrame(uint64_t start) const {
  const size_t lanes = iNbrOfDataLanes >= 2 ? 8 : 1;
  const auto rows = static_cast<size_t>(iSyncRows);
  const auto columns = static_cast<size_t>(iSyncCols);
  FrameContent frame;
  frame.Columns = static_cast<uint8_t>(columns);
  frame.Rows = static_cast<uint16_t>(rows);
  frame.Bits.resize(lanes * rows + 1);
  frame.Bits.ReserveWidth(static_cast<unsigned>(columns));
  const std::vector<uint8_t>& slots = Slots.logical;
  uint64_t s = start;
  // The parity counts the slots at which lane 0's line is high, not the
  // decoded ones (BusParity): it starts from the line's level before the
  // frame.
  uint32_t level = 0;
  if (start > 0 && start - 1 < Slots.nrz.size() && Slots.nrz.size() == slots.size()) {
    level = Slots.nrz[start - 1] & 1U;
  } else {
    for (uint64_t k = 0; k < start && k < slots.size(); ++k) level ^= slots[k] & 1U;
  }
  BusParity parity(static_cast<unsigned>(columns), level);
  std::array<uint16_t, 8> words{};
  for (size_t r = 0; r < rows; ++r) {
    words.fill(0);
    for (size_t c = 0; c < columns; ++c) {
      if (s >= slots.size()) continue;
      const uint8_t v = slots[s];
      for (size_t l = 0; l < lanes; ++l) {
        if ((v >> l) & 1U) words[l] = static_cast<uint16_t>(words[l] | (1U << c));
      }
      ++s;
    }
    parity.AddRow(words[0]);
    for (size_t l = 0; l < lanes; ++l) {
      if (words[l] != 0) frame.Bits.Set(l * rows + r, words[l]);
    }
  }
  frame.ParitySplitHigh[0] = frame.ParitySplitHigh[1] = parity.high(0);
  frame.ParitySplitLow[0] = frame.ParitySplitLow[1] = parity.low(0);
  frame.iCmd = ControlWordAt(static_cast<int64_t>(start), static_cast<int64_t>(rows), static_cast<int64_t>(columns));
  frame.Command.emplace();
  frame.Command->Decode(frame.iCmd);
  return frame;
}

int64_t VcdImport::OnesFrom(int64_t slot) {
  if (slot < ones_from_ || slot > ones_end_) {
    const std::vector<uint8_t>& slots = Slots.logical;
    const auto count = static_cast<int64_t>(slots.size());
    ones_from_ = ones_end_ = slot;
    while (ones_end_ < count && (slots[static_cast<size_t>(ones_end_)] & 1U) != 0) ++ones_end_;
  }
  return ones_end_ - slot;
}

int64_t VcdImport::ResetStartIn(int64_t after, int64_t at) {
  const std::vector<uint8_t>& slots = Slots.logical;
  if (at < 0 || at >= static_cast<int64_t>(slots.size()) || (slots[static_cast<size_t>(at)] & 1U) == 0) return -1;
  int64_t first = at;
  while (first - 1 > after && (slots[static_cast<size_t>(first - 1)] & 1U) != 0) --first;
  return OnesFrom(first) >= kResetLength ? first : -1;
}

uint64_t VcdImport::ControlWordAt(int64_t start, int64_t rows, int64_t columns) const {
  const std::vector<uint8_t>& slots = Slots.logical;
  uint64_t cw = 0;
  for (int64_t r = 0; r < rows && r < 48; ++r) {
    const int64_t s = start + r * columns;
    cw = cw * 2 + (s < static_cast<int64_t>(slots.size()) ? (slots[static_cast<size_t>(s)] & 1U) : 0U);
  }
  return cw;
}

bool VcdImport::SearchAgain(int64_t from, int64_t after) {
  const int64_t rows = iSyncRows;
  const int64_t columns = iSyncCols;
  const bool found = FindSync(static_cast<uint64_t>(from)) != 0 && iSyncPosition > after;
  iTask = kBuilding;
  if (!found) {
    iSyncRows = rows;
    iSyncCols = columns;
  }
  return found;
}

bool VcdImport::FramingHolds(int64_t start, int64_t rows, int64_t columns, int64_t position, int64_t positionRows,
                             int64_t positionColumns) {
  const int64_t last = static_cast<int64_t>(Slots.logical.size()) - 1;
  while (start < position) {
    const int64_t size = rows * columns;
    // A bus reset on the way restarts the framing.
    if (size <= 0 || start > last - size + 1 || OnesFrom(start) >= kResetRun) return false;
    CmdEvent cmd;
    cmd.Decode(ControlWordAt(start, rows, columns));
    FollowShapeWrite(cmd, rows, columns);
    start += size;
  }
  return start == position && rows == positionRows && columns == positionColumns;
}

void VcdImport::BuildFrames(TraceModel& capture) {
  FrameList& frames = capture.Frames;
  iFrameID = 0;
  frames.clear();
  Slots.StartBit.clear();
  Slots.VCDPosition.clear();
  ones_from_ = ones_end_ = -1;
  int64_t size = iSyncRows * iSyncCols;
  int64_t start = iSyncPosition;
  iTask = kBuilding;
  const int64_t last = static_cast<int64_t>(Slots.logical.size()) - 1;
  const double scale = Header.timeScaleFound ? Header.timeScaleNs : 0.0;
  // The last clock measured, and the first frame still without one.
  uint32_t lastClock = 0;
  int64_t unclocked = 0;
  // Reset tests and new searches run until a search finds nothing: a later
  // one would not find more.
  bool searching = true;
  bool previousMissed = false;
  // Frames starting before this slot lie on a framing a search confirmed.
  int64_t confirmedTo = -1;
  int64_t lastStart = -1;
  // After frames cut off the framing were left out, the next frame's parity
  // counts from the frame the bus sent before it, not from the last one
  // built, which was read from slots off its framing.
  bool afterDropped = false;
  while (size > 0 && start <= last) {
    // A frame whose last slot is the capture's last is built too; one
    // reaching past it is not, but a reset there still starts the frames
    // after it.
    const bool cutOff = start > last - size + 1;
    if (searching) {
      const int64_t ones = OnesFrom(start);
      if (ones >= kResetRun) {
        // A bus reset: no frame starts here. The frames after it are found
        // afresh; one beginning with ones of its own starts inside the run.
        if (!SearchAgain(start + ones, lastStart)) break;
        start = iSyncPosition;
        size = iSyncRows * iSyncCols;
        previousMissed = false;
        afterDropped = false;
        continue;
      }
    }
    FrameContent f = GetFrame(static_cast<uint64_t>(start));
    const bool missed = f.Command->StaticSync != TraceModel::kStaticSync;
    if (searching && missed && !previousMissed) {
      // A reset that began inside the frame before, too late to leave
      // kResetRun ones here: no frame starts here either, and the frames
      // after the reset are found as after one at a frame's start.
      if (const int64_t reset = ResetStartIn(lastStart, start); reset >= 0) {
        if (!SearchAgain(reset + OnesFrom(reset), lastStart)) break;
        start = iSyncPosition;
        size = iSyncRows * iSyncCols;
        afterDropped = false;
        continue;
      }
    }
    if (cutOff) break;
    if (searching && missed && previousMissed && start >= confirmedTo) {
      // Two frames in a row without static sync: the framing may be lost.
      // Frames that reach the framing the search finds are kept, marked.
      const int64_t rows = iSyncRows;
      const int64_t columns = iSyncCols;
      if (!SearchAgain(start, lastStart)) {
        searching = false;
      } else if (FramingHolds(start, rows, columns, iSyncPosition, iSyncRows, iSyncCols)) {
        confirmedTo = iSyncPosition;
      } else {
        start = iSyncPosition;
        size = iSyncRows * iSyncCols;
        previousMissed = false;
        afterDropped = true;
        continue;
      }
      iSyncRows = rows;
      iSyncCols = columns;
    }
    previousMissed = missed;
    lastStart = start;
    FrameContent& frame = frames.PrepareNext();
    {
      const auto slot = static_cast<size_t>(start);
      const double ns = slot < Slots.clkStamp.size() ? static_cast<double>(Slots.clkStamp[slot]) * scale : 0.0;
      f.TimeStamp = ns >= kMaxTimeNs ? 0 : static_cast<uint64_t>(ns);
      Slots.StartBit.push_back(start);
      Slots.VCDPosition.push_back(slot < Slots.clkPos.size() ? static_cast<int64_t>(Slots.clkPos[slot]) : 0);
      f.SSyncCheck = missed ? 1 : 0;
      f.DSyncCheck = 0;
      frame.CopyFrom(f);
    }
    uint8_t previousHigh = iFrameID >= 1 ? frames[static_cast<size_t>(iFrameID - 1)].ParitySplitHigh[0] : 0;
    if (afterDropped && start >= size) {
      previousHigh = GetFrame(static_cast<uint64_t>(start - size)).ParitySplitHigh[0];
    }
    afterDropped = false;
    frame.ComputedParity[0] = static_cast<uint8_t>((frame.ParitySplitLow[0] + previousHigh) % 2);
    if (frame.ComputedParity[0] != frame.Command->Parity) frame.ParityCheck = 1;
    frames.Publish();
    if (iFrameID >= 1) {
      FrameContent& previous = frames[static_cast<size_t>(iFrameID - 1)];
      const uint64_t dt = frame.TimeStamp - previous.TimeStamp;
      // The slots between the two starts, whatever shape each frame has.
      const auto slots = static_cast<double>(Slots.StartBit[static_cast<size_t>(iFrameID)] -
                                             Slots.StartBit[static_cast<size_t>(iFrameID - 1)]);
      // No clock when the stamps do not advance or a pause gives none.
      const uint32_t clock = dt != 0 && frame.TimeStamp > previous.TimeStamp
                                 ? capture.GetFrequency(slots * 500'000'000.0 / static_cast<double>(dt))
                                 : 0;
      if (clock != 0) {
        // Frames before the first measurement take this one.
        for (; unclocked < iFrameID - 1; ++unclocked) frames[static_cast<size_t>(unclocked)].BusFrequency = clock;
        previous.BusFrequency = clock;
        lastClock = clock;
        unclocked = iFrameID;
      } else if (unclocked == iFrameID - 1 && lastClock != 0) {
        // Two frames under one time stamp (a coarse time unit) or a pause:
        // the neighbouring measured clock, never 0.
        previous.BusFrequency = lastClock;
        unclocked = iFrameID;
      }
    }
    FollowShapeWrite(*frame.Command, iSyncRows, iSyncCols);
    start += size;
    ++iFrameID;
    size = iSyncRows * iSyncCols;
    YieldEvery(static_cast<uint64_t>(iFrameID), 1024);
  }
  capture.flgFileLoaded = 1;
}

int64_t VcdImport::Run(TraceModel& capture) {
  capture.ResetCapture();
  // The lists' exports name the file of the frames the window shows.
  capture.TargetKtrFile = File;
  if (const int64_t read = ReadTraces(File); read < 0) {
    iTask = read == kVcdTimeRange ? kTimeRange : kFileError;
    return iTask;
  }
  // The viewer's samples move to the record, never copied: they are the
  // largest part of a reading.
  auto record = std::make_shared<VcdSlots>();
  record->sampleTimeNs = std::move(Slots.sampleTimeNs);
  record->sampleLevels = std::move(Slots.sampleLevels);
  record->wordsPerSample = Slots.wordsPerSample;
  record->maxTime = Slots.maxTime;
  record->edges = Slots.edges;
  Slots.sampleTimeNs = {};
  Slots.sampleLevels = {};
  capture.VcdRecord = std::move(record);
  // The per-edge arrays serve the frames only: given back once they are
  // built (or found to be none), whatever ends the import.
  struct ReleaseEdges {
    VcdSlots& slots;
    ~ReleaseEdges() {
      slots.clkStamp.Release();
      slots.clkPos.Release();
      std::vector<uint8_t>().swap(slots.nrz);
      std::vector<uint8_t>().swap(slots.logical);
    }
  } release{Slots};
  if (FindSync(0) == 0) {
    iTask = kNoSync;
    return kNoSync;
  }
  BuildFrames(capture);
  iTask = kDecodingCommands;
  capture.AnalyzeCmd();
  iTask = kConfiguringSsp;
  capture.AnalyzeSSP();
  capture.flgVCDLoaded = 1;
  iTask = kDone;
  return kDone;
}

const char* VcdImport::StageText(int64_t stage) {
  switch (stage) {
    case kReading:
      return "Import VCD traces...";
    case kDecoding:
      return "NRZI decoding...";
    case kSyncing:
      return "Acquiring Sync...";
    case kBuilding:
      return "Building frames...";
    case kDecodingCommands:
      return "Decoding commands...";
    case kConfiguringSsp:
      return "Configuring SSP...";
    case kFileError:
      return "File error";
    case kNoSync:
      return "No sync found";
    case kTimeRange:
      return "Times out of range";
    default:
      return "";
  }
}

}  // namespace plomar
