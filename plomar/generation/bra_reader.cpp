#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"

namespace plomar::Module1 {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The text between the first double quote at or after `from` and the next
// one; false when the two quotes are not there.
bool QuotedAfter(std::string_view line, size_t from, std::string_view& value) {
  const size_t open = line.find('"', from);
  if (open == std::string_view::npos) return false;
  const size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  value = line.substr(open + 1, close - open - 1);
  return true;
}

// An attribute: the first occurrence of key in the upper-cased line, then its
// quoted value as written. A key without a quoted value counts as missing.
bool Attribute(std::string_view line, std::string_view upper, std::string_view key, std::string_view& value) {
  const size_t at = upper.find(key);
  return at != std::string_view::npos && QuotedAfter(line, at, value);
}

// Text value files: decimal, or "&h" or "0x" and hexadecimal digits (a value
// list's "0x10" means the same in a value file).
uint64_t TextInteger(std::string_view text) {
  const bool basic = text.size() >= 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H');
  const bool c = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (basic || c) {
    uint64_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
      const char c = text[i];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) break;
      value = (value << 4) | static_cast<uint64_t>(d);
    }
    return value;
  }
  return LeadingDecimal(text);
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Whole file, or false when it is missing, unreadable or over `limit` bytes.
bool ReadWhole(const std::filesystem::path& path, int64_t limit, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > static_cast<uintmax_t>(limit)) return false;
  const FilePtr in(platform::OpenRegular(path, "rb"));
  if (!in) return false;
  // In blocks into a string sized for the file: no copies as it grows, and
  // a file that grew since its size was taken is still read to its end.
  text.clear();
  text.reserve(static_cast<size_t>(size) + 1);
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in.get())) > 0;) {
    text.append(block, n);
    if (static_cast<int64_t>(text.size()) > limit) return false;
  }
  return std::ferror(in.get()) == 0 && static_cast<int64_t>(text.size()) <= limit;
}

// Calls f for each line; "\n", "\r\n" and a last line without an end.
// False when f stopped it.
template <typename F>
bool ForEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!f(line)) return false;
    start = next;
  }
  return true;
}

// Reads a transaction file line by line into a packet list.
class PacketParser {
 public:
  explicit PacketParser(std::vector<BRA>& packets) : packets_(packets) { packets_.clear(); }

  // Takes the next line; false once the file has failed.
  bool Line(std::string_view line);
  // 0, or -4 (and no packets) when the file failed.
  int64_t Finish() {
    if (packet_open_ && !packets_.empty()) packets_.back().Unbuildable = true;
    packet_open_ = false;
    if (!failed_) return 0;
    packets_.clear();
    return -4;
  }

 private:
  void Add(uint8_t byte) {
    BRA& p = packets_.back();
    if (count_mode_ && p.RegValue.size() >= count_) return;
    if (++total_ > kMaxBRAPayloadBytes) {
      failed_ = true;
      return;
    }
    p.RegValue.push_back(byte);
  }

  std::vector<BRA>& packets_;
  bool packet_open_ = false;
  bool list_open_ = false;
  bool count_mode_ = false;
  uint32_t count_ = 0;
  uint8_t carried_sid_ = 0;
  int64_t total_ = 0;  // data bytes of all packets
  bool failed_ = false;
};

bool PacketParser::Line(std::string_view line) {
  // 1. A value line: the text before "//", unchanged, as a number. Every
  // tag starts with '<': a line without one is nothing else.
  if (line.find('<') == std::string_view::npos) {
    if (list_open_ && !packets_.empty()) {
      const size_t comment = line.find("//");
      Add(static_cast<uint8_t>(StringValue(comment == std::string_view::npos ? line : line.substr(0, comment))));
    }
    return !failed_;
  }
  const std::string upper_text = Upper(line);
  const std::string_view upper = upper_text;

  // 2. Tags of an open packet.
  if (packet_open_) {
    if (upper.find("<VALUELIST") != std::string_view::npos) list_open_ = true;
    if (upper.find("</VALUELIST") != std::string_view::npos) list_open_ = false;
    const size_t tag = upper.find("<VALUEFILE");
    if (tag != std::string_view::npos) {
      const size_t key = upper.find("FILE=", tag + 10);
      std::string_view path;
      if (key != std::string_view::npos && QuotedAfter(line, key + 4, path)) {
        std::vector<uint8_t> values;
        const std::string p(path);
        // A value file that cannot be read fails the load: zeros in its
        // place would be written to the device as if they were its data.
        if (!(IsBinaryValueFile(p) ? LoadBinaryValues(p, values) : LoadTextValues(p, values))) {
          failed_ = true;
          return false;
        }
        for (uint8_t b : values) Add(b);
      }
    }
  }

  // 3. A new packet with the attributes of this line.
  if (upper.find("<BRA") != std::string_view::npos) {
    // The packet still open (or a root element such as <BRATransactions>)
    // never got its closing line.
    if (packet_open_ && !packets_.empty()) packets_.back().Unbuildable = true;
    packet_open_ = true;
    list_open_ = false;
    BRA p;
    std::string_view v;
    p.Cmd = Attribute(line, upper, "CMD=", v) ? std::string(upper.substr(v.data() - line.data(), v.size())) : "Write";
    if (Attribute(line, upper, "SID=", v)) carried_sid_ = static_cast<uint8_t>(StringValue(v));
    p.SID = carried_sid_;
    p.iStartAddress = Attribute(line, upper, "START=", v) ? static_cast<uint32_t>(StringValue(v)) : 0;
    count_mode_ = Attribute(line, upper, "NB=", v);
    count_ = count_mode_ ? static_cast<uint32_t>(StringValue(v)) : 0;
    if (count_mode_) p.NB = count_;
    p.NV = Attribute(line, upper, "NV=", v) ? static_cast<uint16_t>(StringValue(v)) : 1;
    p.NI = Attribute(line, upper, "NI=", v) ? static_cast<uint16_t>(StringValue(v)) : 0;
    if (Attribute(line, upper, "BPB=", v)) {
      p.BytesPerBlock = Upper(v) == "AUTO" ? -1 : static_cast<int64_t>(StringValue(v));
    } else {
      p.BytesPerBlock = -1;
    }
    packets_.push_back(std::move(p));
  }

  // 4. Closing the current packet; a closing line before any packet has
  // nothing to close.
  if (upper.find("</BRA") != std::string_view::npos && !packets_.empty()) {
    packet_open_ = false;
    BRA& p = packets_.back();
    if (count_mode_) {
      // A read's data are the device's; a write's missing values would go
      // out as zeros.
      if (p.RegValue.size() < count_ && Upper(p.Cmd) == "WRITE") p.Unbuildable = true;
      if (p.RegValue.size() < count_) {
        const int64_t pad = static_cast<int64_t>(count_) - static_cast<int64_t>(p.RegValue.size());
        total_ += pad;
        if (total_ > kMaxBRAPayloadBytes) {
          failed_ = true;
          return false;
        }
        p.RegValue.resize(count_, 0);
      }
    } else {
      p.NB = static_cast<uint32_t>(p.RegValue.size());
    }
  }
  return !failed_;
}

}  // namespace

bool IsBinaryValueFile(std::string_view path) {
  const int64_t length = static_cast<int64_t>(path.size());
  const size_t from = static_cast<size_t>(std::max<int64_t>(length - 6, 0));
  const size_t dot = path.find('.', from);
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  return Upper(ext) == "BIN";
}

bool LoadTextValues(const std::string& path, std::vector<uint8_t>& values) {
  values.clear();
  std::string text;
  if (!ReadWhole(platform::NativePath(path), kMaxBRAPayloadBytes * 16, text)) return false;
  ForEachLine(text, [&](std::string_view line) {
    if (line.substr(0, 2) == "//") return true;
    const size_t comment = line.find("//");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    values.push_back(static_cast<uint8_t>(TextInteger(TrimBlanks(line))));
    return static_cast<int64_t>(values.size()) <= kMaxBRAPayloadBytes;
  });
  return static_cast<int64_t>(values.size()) <= kMaxBRAPayloadBytes;
}

bool LoadBinaryValues(const std::string& path, std::vector<uint8_t>& values) {
  values.clear();
  std::string bytes;
  if (!ReadWhole(platform::NativePath(path), kMaxBRAPayloadBytes, bytes)) return false;
  values.assign(bytes.begin(), bytes.end());
  return true;
}

int64_t ParseBRAPackets(std::string_view text, std::vector<BRA>& packets) {
  PacketParser parser(packets);
  ForEachLine(text, [&](std::string_view line) { return parser.Line(line); });
  return parser.Finish();
}

int64_t LoadBRAPackets(const std::filesystem::path& file) {
  std::vector<BRA> packets;
  if (ReadBRAPackets(file, packets) != 0) return -4;
  BRAPacket.swap(packets);
  return 0;
}

int64_t ReadBRAPackets(const std::filesystem::path& file, std::vector<BRA>& result) {
  if (file.empty()) return -4;
  // A transaction file holds text; anything far larger than its data limit
  // is not one.
  constexpr int64_t kLimit = kMaxBRAPayloadBytes * 16;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return -4;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > static_cast<uintmax_t>(kLimit)) return -4;
  const FilePtr in(platform::OpenRegular(file, "rb"));
  if (!in) return -4;
  std::vector<BRA> packets;
  PacketParser parser(packets);
  const auto line = [&](std::string_view l) { return parser.Line(l); };
  // Read in blocks and parsed as the lines complete: the file is never held
  // whole, so its size costs no fresh memory. `pending` keeps the start of a
  // line that runs on into the next block.
  std::string pending;
  char block[1 << 16];
  int64_t read = 0;
  bool going = true;
  for (size_t n; going && (n = std::fread(block, 1, sizeof block, in.get())) > 0;) {
    read += static_cast<int64_t>(n);
    // A file that grew since its size was taken is read to its end, within
    // the limit.
    if (read > kLimit) return -4;
    pending.append(block, n);
    const size_t end = pending.rfind('\n');
    if (end == std::string::npos) continue;
    going = ForEachLine(std::string_view(pending).substr(0, end + 1), line);
    pending.erase(0, end + 1);
  }
  if (std::ferror(in.get()) != 0) return -4;
  if (going) ForEachLine(pending, line);
  if (parser.Finish() != 0) return -4;
  result.swap(packets);
  return 0;
}

}  // namespace plomar::Module1
