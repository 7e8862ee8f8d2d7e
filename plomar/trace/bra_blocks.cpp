/*
 * Cuts a stream's BRA blocks out of the captured frames, one block per frame, and serves them as
 * list rows, texts and CSV. ExtractBRABlocks turns the slot map into runs once, gathers each
 * frame's runs into a bit buffer and lets ReadBlock append what it holds. CutBRAStream does this
 * on the first request and then has the stream analysed; the class functions read the lists kept
 * in the stream. The row functions write texts that ResolveDP0Row and BRAClassOfRow later read
 * back, so wording and parsing must change together.
 */
#include "plomar/trace/bra_blocks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/sample_extraction.h"

namespace plomar {

namespace {

// Bytes of the packed bit buffer: the 4,096 positions and room up to the end
// of the longest block (511 bytes, 4,168 positions), which reads 0 there.
constexpr size_t kBufferBytes = (80 + 8 * 511 + 7) / 8;
// Gatherer has no bounds check of its own and relies on this, together with BuildPattern's limit
// on slots per frame. The size is 521 bytes: 6 header bytes, header CRC and response, up to 511
// data bytes, data CRC and footer response.
static_assert(kBufferBytes * 8 >= kBRABitPositions);

// For every pattern frame, the stream's slots in slot order as runs of
// neighbouring columns of one row, at most kBRABitPositions slots in all: a
// frame then takes a run's bits from its row word at once instead of walking
// the whole slot map bit by bit.
struct SlotRun {
  // Counted within the stream's lane; Gatherer adds the lane's base.
  uint32_t row;
  uint8_t column;
  uint8_t length;  // 1 to 16
};
struct SlotPattern {
  // Frame p of the pattern owns runs[start[p]] up to, not including, runs[start[p + 1]]. The extra
  // last entry lets the final frame be read the same way.
  std::vector<uint32_t> start;  // period + 1 offsets into runs
  std::vector<SlotRun> runs;
};

SlotPattern BuildPattern(const Stream& s) {
  SlotPattern pattern;
  const size_t period = s.iNbrOfFrames;
  const size_t rows = s.iFrameRows;
  const size_t cols = s.iFrameCols;
  const size_t perFrame = rows * cols;
  const size_t mapSize = s.iFrameBits.size();
  pattern.start.assign(period + 1, 0);
  for (size_t p = 0; p < period; ++p) {
    pattern.start[p] = static_cast<uint32_t>(pattern.runs.size());
    // Full-width positions: long patterns pass 65,536 map entries.
    const size_t base = p * perFrame;
    size_t taken = 0;
    bool open = false;
    for (size_t i = 0; i < perFrame && base + i < mapSize && taken < kBRABitPositions; ++i) {
      // Only the low 16 bits decide whether the slot belongs to the stream. An unowned slot closes
      // the run, so the next owned one starts a new run even in the same row.
      if ((s.iFrameBits[base + i] & 0xFFFFU) == 0) {
        open = false;
        continue;
      }
      const auto row = static_cast<uint32_t>(i / cols);
      const auto column = static_cast<uint8_t>(i % cols);
      SlotRun* last = pattern.runs.size() > pattern.start[p] ? &pattern.runs.back() : nullptr;
      // Owned columns 2, 3 and 4 of row 5 become the single run {5, 2, 3}. The limit of 16 keeps a
      // run within the two table lookups that reverse it.
      if (open && last != nullptr && last->row == row && last->length < 16 && column != 0) {
        ++last->length;
      } else {
        pattern.runs.push_back({row, column, 1});
      }
      open = true;
      // Counts slots, not runs, because each slot yields one bit in the buffer.
      ++taken;
    }
  }
  pattern.start[period] = static_cast<uint32_t>(pattern.runs.size());
  return pattern;
}

// Bit-reversed value of every byte, computed at compile time: 0x01 gives 0x80 and 0x06 gives 0x60.
constexpr std::array<uint8_t, 256> kReversed = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned r = 0;
    for (unsigned bit = 0; bit < 8; ++bit) r |= ((v >> bit) & 1U) << (7 - bit);
    t[v] = static_cast<uint8_t>(r);
  }
  return t;
}();

// Appends the runs of one frame to the MSB-first bit buffer, as far as asked.
class Gatherer {
 public:
  // The buffer must be zeroed by the caller: positions that no run reaches are never written and
  // have to read 0.
  Gatherer(const FrameContent& frame, size_t laneBase, const SlotRun* run, const SlotRun* last, uint8_t* buffer)
      : frame_(frame), laneBase_(laneBase), run_(run), last_(last), buffer_(buffer) {}

  // The argument is the total since the start of the frame, not an addition, and a later call goes
  // on where the last one stopped. Runs are taken whole, so up to 15 positions more than asked may
  // be gathered.
  void GatherTo(size_t positions) {
    for (; run_ != last_ && count_ < positions; ++run_) {
      // Runs come in slot order, so those of one row are neighbours and its word is fetched once.
      // The starting row_ of all ones matches no real row and forces the first fetch.
      if (run_->row != row_) {
        row_ = run_->row;
        word_ = frame_.Bits.Get(laneBase_ + row_);
      }
      const unsigned n = run_->length;
      // Bit 0 now holds the run's first column. With length 3 and only that column set, bits is 1;
      // reversing gives 0x8000, and the shift by 13 leaves binary 100. Columns from 16 up read as
      // 0.
      const uint32_t bits = run_->column < 16 ? (word_ >> run_->column) & ((1U << n) - 1) : 0;
      // Column order puts the run's first column first: reverse the run.
      const uint32_t reversed = ((uint32_t{kReversed[bits & 0xFF]} << 8) | kReversed[bits >> 8]) >> (16 - n);
      // At most 7 bits wait from before and 16 join them. Bits already written move up and are cut
      // off by the cast to a byte.
      acc_ = (acc_ << n) | reversed;
      accBits_ += n;
      count_ += n;
      while (accBits_ >= 8) {
        accBits_ -= 8;
        buffer_[byte_++] = static_cast<uint8_t>(acc_ >> accBits_);
      }
    }
    // The partial byte is readable now and rewritten in full later.
    if (accBits_ > 0) buffer_[byte_] = static_cast<uint8_t>(acc_ << (8 - accBits_));
  }

 private:
  const FrameContent& frame_;
  size_t laneBase_;
  const SlotRun* run_;
  const SlotRun* last_;
  uint8_t* buffer_;
  uint32_t row_ = ~uint32_t{0};
  uint32_t word_ = 0;
  uint64_t acc_ = 0;
  unsigned accBits_ = 0;
  size_t byte_ = 0;
  size_t count_ = 0;
};

// Appends the block the buffer holds: its header, and for a block that is
// not idle the rest as far as the header's byte count says.
void ReadBlock(const uint8_t* buffer, uint32_t frame, BRABlockList& blocks) {
  // Only the top two bits make a block idle. Types 1 and 2 are read with data, CRCs and responses
  // like type 3, although the texts later decode type 3 alone.
  const uint8_t byte0 = buffer[0];
  const bool idle = (byte0 & 0xC0) == 0;
  // Nine bits of count: first bytes 0xC1 and 0x04 give 256 + 4 = 260. An idle block gets no data,
  // whatever its count bits say.
  const size_t nb = idle ? 0 : 256 * static_cast<size_t>(byte0 & 0x01) + buffer[1];
  BRABlockList::Record& block = blocks.Append(nb, frame);
  std::copy_n(buffer, 6, block.Header.begin());
  if (idle) return;
  block.HeaderCRC = buffer[6];
  block.HeaderResponse = buffer[7];
  if (nb > 0) std::memcpy(blocks.Data(block).data(), buffer + 8, nb);
  // The trailer follows the data directly: with 260 data bytes the CRC is byte 268 and the footer
  // response byte 269.
  block.DataCRC = buffer[8 + nb];
  block.FooterResponse = buffer[9 + nb];
}

}  // namespace

// Appends to the blocks already there and clears nothing, so a second run would double them.
// CutBRAStream checks flgBRA to prevent that.
void ExtractBRABlocks(const FrameList& frames, uint8_t address, Stream& s) {
  const uint32_t first = s.iStartFrame;
  const uint32_t end = s.iEndFrame;
  const size_t period = s.iNbrOfFrames;
  const size_t rows = s.iFrameRows;
  // A frame's row words lie lane after lane: with 48 rows, lane 1 starts at word 48.
  const size_t laneBase = rows * static_cast<uint8_t>(s.iDataLane);
  const SlotPattern pattern = BuildPattern(s);
  const size_t available = frames.size();
  // An address of 16 or more has no bit here, so its phase only wraps at the period and no SSP
  // resets it.
  const uint16_t sspBit = address < 16 ? static_cast<uint16_t>(1U << address) : 0;

  if (end > first) s.BRABlocks.reserve(s.BRABlocks.size() + (end - first));
  uint8_t buffer[kBufferBytes];
  // The phase is carried from frame to frame: 0 at the first frame and at
  // every SSP of the device, so no frame scans back for its SSP.
  size_t phase = 0;
  for (uint32_t j = first; j < end; ++j) {
    std::memset(buffer, 0, sizeof buffer);
    // A frame past the end of the capture leaves the buffer at zero and so still gives an idle
    // block.
    const FrameContent* frame = j < available ? &frames[j] : nullptr;
    // Must come before the stopping-frame test below, so that an SSP carried by a stopping frame
    // still restarts the pattern.
    if (frame != nullptr && (frame->SSP & sspBit) != 0) phase = 0;
    // The stopping frame of a clock pause is no frame of the stream: no
    // block, and the pattern runs on past it.
    if (frame != nullptr && IsStoppingFrame(frames, j)) continue;
    // Without a period the pattern has no frame to look up: start then holds one entry and phase +
    // 1 would lie outside it.
    if (frame != nullptr && period > 0) {
      const SlotRun* runs = pattern.runs.data();
      Gatherer gather(*frame, laneBase, runs + pattern.start[phase], runs + pattern.start[phase + 1], buffer);
      // Only the positions the block reads are gathered: the header first,
      // then as far as the header's byte count reaches.
      gather.GatherTo(48);
      // For the 260-byte block this asks for 80 + 8 * 260 = 2,160 positions, exactly 270 bytes. An
      // idle frame stops after its header.
      if ((buffer[0] & 0xC0) != 0) gather.GatherTo(80 + 8 * (256 * size_t{buffer[0] & 0x01U} + buffer[1]));
    }
    ReadBlock(buffer, j, s.BRABlocks);
    if (period > 0 && ++phase == period) phase = 0;
  }
  s.flgBRA = 1;
}

Stream* FindBRAStream(TraceModel& model, int64_t slave, int64_t port, int64_t stream) {
  // Casting const away is allowed because the caller's model is not const; the search itself is
  // written once, below.
  return const_cast<Stream*>(FindBRAStream(static_cast<const TraceModel&>(model), slave, port, stream));
}

const Stream* FindBRAStream(const TraceModel& model, int64_t slave, int64_t port, int64_t stream) {
  // Also catches a negative port, which ResolveDP0Row passes on without a test of its own.
  if (slave < 0 || port < 0 || stream < 0) return nullptr;
  if (static_cast<size_t>(slave) >= model.CapturedDevices.size()) return nullptr;
  const Device& device = model.CapturedDevices[static_cast<size_t>(slave)];
  if (static_cast<size_t>(port) >= device.Ports.size()) return nullptr;
  const DataPort& dataPort = device.Ports[static_cast<size_t>(port)];
  if (static_cast<size_t>(stream) >= dataPort.Streams.size()) return nullptr;
  return &dataPort.Streams[static_cast<size_t>(stream)];
}

bool CutBRAStream(TraceModel& model, int64_t slave, int64_t port, int64_t stream) {
  Stream* s = FindBRAStream(model, slave, port, stream);
  if (s == nullptr) return false;
  // The flag is set even when the range gave no block, so an empty stream is not cut again.
  if (s->flgBRA == 0) {
    ExtractBRABlocks(model.Frames, model.CapturedDevices[static_cast<size_t>(slave)].Address, *s);
    s->AnalyzeBRA();
  }
  return true;
}

// ---- Stream choice ----

std::vector<std::string> DP0StreamRows(const TraceModel& model) {
  std::vector<std::string> rows;
  for (const Device& d : model.CapturedDevices) {
    std::string ea;
    for (uint8_t b : {d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5}) {
      ea += Module1::CHex(b);
    }
    for (const DataPort& p : d.Ports) {
      if (p.Number != 0) continue;
      for (size_t k = 0; k < p.Streams.size(); ++k) {
        // Shows the device's address but the stream's index within its port. ResolveDP0Row looks
        // for "Slave", "(" and "Stream" in this text.
        rows.push_back("Slave " + std::to_string(d.Address) + " (Ea=0x" + ea + "), Stream " + std::to_string(k));
      }
    }
  }
  return rows;
}

std::optional<BRAChoice> ResolveDP0Row(const TraceModel& model, const std::string& text) {
  const size_t slave = text.find("Slave");
  const size_t streamAt = text.find("Stream");
  if (slave == std::string::npos || streamAt == std::string::npos) return std::nullopt;
  const size_t open = text.find('(', slave);
  // The text between "Slave" and the bracket, or up to the end when there is no bracket.
  const std::string number = text.substr(slave + 5, open == std::string::npos ? std::string::npos : open - slave - 5);
  BRAChoice choice;
  choice.slave = model.GetSlaveID(static_cast<uint8_t>(Module1::LeadingDecimal(number)));
  if (choice.slave < 0) return std::nullopt;
  choice.port = model.GetDataPortID(choice.slave, 0);
  const uint64_t stream = Module1::LeadingDecimal(text.substr(streamAt + 6));
  // A larger number would not fit the signed index.
  if (stream > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  choice.stream = static_cast<int64_t>(stream);
  // Checks the whole path, so a choice that is returned names an existing stream of this model. A
  // row kept from another capture can fail here.
  if (FindBRAStream(model, choice.slave, choice.port, choice.stream) == nullptr) return std::nullopt;
  return choice;
}

namespace {

// "A to B" for a range of stream rows; one device's rows share their head.
std::string RangeRow(const std::string& first, const std::string& last) {
  const size_t a = first.rfind(", Stream ");
  const size_t b = last.rfind(", Stream ");
  if (a != std::string::npos && b != std::string::npos && first.compare(0, a, last, 0, b) == 0) {
    // The 9 is the length of ", Stream ". Rows ending in ", Stream 0" and ", Stream 99" with the
    // same head become one row ending in ", Streams 0 to 99".
    return first.substr(0, a) + ", Streams " + first.substr(a + 9) + " to " + last.substr(b + 9);
  }
  return first + " to " + last;
}

}  // namespace

void DP0RowPager::Reset(std::vector<std::string> rows) {
  all_ = std::move(rows);
  Show(0, all_.size(), true);
}

// Shows the rows from first up to, not including, end. When they fit, they are listed as they are
// and ranges_ stays empty, so Open finds nothing to open.
void DP0RowPager::Show(size_t first, size_t end, bool top) {
  shown_.clear();
  ranges_.clear();
  if (!top) shown_.emplace_back(kDP0AllStreamsRow);
  const size_t count = end - first;
  if (count <= kDP0RowsShown) {
    shown_.insert(shown_.end(), all_.begin() + static_cast<std::ptrdiff_t>(first),
                  all_.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
  // The step is a power of kDP0RowsShown, so opening a full range splits it by the next smaller
  // power until single rows appear.
  size_t step = kDP0RowsShown;
  while (count / step > kDP0RowsShown) step *= kDP0RowsShown;
  for (size_t lo = first; lo < end; lo += step) {
    const size_t hi = std::min(end, lo + step);
    std::string row = RangeRow(all_[lo], all_[hi - 1]);
    shown_.push_back(row);
    // The text is the key Open compares, so it has to equal the row shown.
    ranges_.push_back({std::move(row), {lo, hi}});
  }
}

bool DP0RowPager::Open(const std::string& text) {
  if (text == kDP0AllStreamsRow && !shown_.empty() && shown_.front() == kDP0AllStreamsRow) {
    Show(0, all_.size(), true);
    return true;
  }
  for (const auto& [row, range] : ranges_) {
    if (row != text) continue;
    // Copied out first because Show clears ranges_, which this loop is walking. For the same
    // reason the function returns straight after the call.
    const auto [lo, hi] = range;
    Show(lo, hi, false);
    return true;
  }
  // A row for a single stream ends here, with the list unchanged.
  return false;
}

// ---- Class choice ----

namespace {

// Code 0, all blocks, has no list and gives null like an unknown code; the callers treat 0
// separately.
const std::vector<uint32_t>* ClassList(const Stream& s, int64_t code) {
  switch (code) {
    case 1: return &s.BRAIdle;
    case 2: return &s.BRAWrite;
    case 3: return &s.BRARead;
    case 4: return &s.BRAWriteBad;
    case 5: return &s.BRAReadBad;
    default: return nullptr;
  }
}

}  // namespace

std::vector<std::string> BRAStatsRows(const Stream& s) {
  std::vector<std::string> rows{"All (" + std::to_string(s.BRABlocks.size()) + ")"};
  static constexpr const char* kPrefixes[] = {"Idle (", "Active, Write (", "Active, Read (", "Active, bad Write (",
                                              "Active, bad Read ("};
  for (int64_t code = 1; code <= 5; ++code) {
    const size_t n = ClassList(s, code)->size();
    // Empty classes are left out, so a row's position is not its code. With no idle block, the
    // second row may be code 2; BRAClassOfRow therefore goes by the text.
    if (n > 0) rows.push_back(kPrefixes[code - 1] + std::to_string(n) + ")");
  }
  return rows;
}

int64_t BRAClassOfRow(const std::string& text) {
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  // Every key found is applied in the order of the codes, so the last one
  // found stays: look from the highest code down.
  static constexpr const char* kKeys[] = {
      "ALL", "IDLE", "ACTIVE, WRITE", "ACTIVE, READ", "ACTIVE, BAD WRITE", "ACTIVE, BAD READ"};
  for (int64_t code = 5; code >= 0; --code) {
    if (upper.find(kKeys[code]) != std::string::npos) return code;
  }
  return -1;
}

size_t BRAClassSize(const Stream& s, int64_t code) {
  if (code == 0) return s.BRABlocks.size();
  const std::vector<uint32_t>* list = ClassList(s, code);
  return list == nullptr ? 0 : list->size();
}

int64_t BRAClassBlock(const Stream& s, int64_t code, int64_t position) {
  // An unknown code has size 0 and leaves here, so ClassList below cannot return null.
  if (position < 0 || static_cast<size_t>(position) >= BRAClassSize(s, code)) return -1;
  if (code == 0) return position;
  const int64_t block = (*ClassList(s, code))[static_cast<size_t>(position)];
  return static_cast<size_t>(block) < s.BRABlocks.size() ? block : -1;
}

// ---- Texts of one block ----

std::string BRAResponseSuffix(uint8_t response, bool footer) {
  // Bits other than these three are ignored. 0x18 gives " (ACK + NAK)", and with none set the
  // result is a single space.
  std::string names;
  const auto add = [&names](const char* name) {
    if (!names.empty()) names += " + ";
    names += name;
  };
  if ((response & 0x08) != 0) add("ACK");
  if ((response & 0x10) != 0) add("NAK");
  if ((response & 0x20) != 0) add(footer ? "Result" : "NotReady");
  return names.empty() ? " " : " (" + names + ")";
}

BRABlockTexts BRANotDecodedTexts() {
  // Frame, header type and data rows are not filled in here; DescribeBRABlock sets the first two
  // for every block.
  BRABlockTexts t;
  t.TargetDevice = "Target Device : n/a";
  t.OpCode = "BRA OpCode : n/a";
  t.NbrOfBytes = "Number of bytes : n/a";
  t.StartAddress = "Start Address : n/a";
  t.HeaderCRC = "Header CRC n/a";
  t.HeaderResponse = "Header Response : n/a";
  t.DataCRC = "Data CRC : n/a";
  t.FooterResponse = "Footer Response : n/a";
  return t;
}

namespace {

std::string CrcText(const char* name, uint8_t stored, uint8_t computed) {
  std::string text = std::string(name) + " : 0x" + Module1::CHex(stored);
  if (stored != computed) text += " (Error: should be 0x" + Module1::CHex(computed) + ")";
  return text;
}

uint32_t StartAddress(const BRABlockView& b) {
  // Most significant byte first: 00 01 02 03 gives 0x00010203.
  return (uint32_t{b.Header[2]} << 24) | (uint32_t{b.Header[3]} << 16) | (uint32_t{b.Header[4]} << 8) | b.Header[5];
}

unsigned ByteCount(const BRABlockView& b) { return 256U * (b.Header[0] & 0x01U) + b.Header[1]; }

}  // namespace

BRABlockTexts DescribeBRABlock(const BRABlockView& block, uint32_t index) {
  const uint8_t byte0 = block.Header[0];
  // Types 1 and 2 are shown as Active here but keep the n/a texts, while the CSV names them
  // Reserved.
  const unsigned type = byte0 >> 6;
  BRABlockTexts t;
  if (type != 3) t = BRANotDecodedTexts();
  t.FrameID = "Block " + std::to_string(uint64_t{index} + 1) + " in frame " + std::to_string(block.Frame);
  t.HeaderType = type > 0 ? "Header Type : Active" : "Header Type : Idle";
  if (type != 3) return t;
  // A first byte of 0xCE reads as type 3, device 3, write, with the count's high bit 0.
  t.TargetDevice = "Target Device : " + std::to_string((byte0 >> 2) & 0x0F);
  t.OpCode = (byte0 & 0x02) != 0 ? "BRA OpCode : Write" : "BRA OpCode : Read";
  t.NbrOfBytes = "Number of bytes : " + std::to_string(ByteCount(block));
  char hex[16];
  // Written without leading zeros, unlike the CSV, so 0x00010203 shows as 0x10203.
  std::snprintf(hex, sizeof hex, "%X", StartAddress(block));
  t.StartAddress = std::string("Start Address : 0x") + hex;
  t.HeaderCRC = CrcText("Header CRC", block.HeaderCRC, Module1::GetCRC(block.Header));
  t.HeaderResponse =
      "Header Response : 0x" + Module1::CHex(block.HeaderResponse) + BRAResponseSuffix(block.HeaderResponse, false);
  t.DataCRC = CrcText("Data CRC", block.DataCRC, Module1::GetCRC(block.DataBytes));
  const size_t n = block.DataBytes.size();
  // Eight bytes to a row: 8 bytes fill one row, 9 need two. A block without data keeps one empty
  // row.
  t.DataRows.resize(n == 0 ? 1 : (n - 1) / 8 + 1);
  for (size_t j = 0; j < n; ++j) t.DataRows[j / 8][j % 8] = "0x" + Module1::CHex(block.DataBytes[j]);
  t.FooterResponse =
      "Footer Response : 0x" + Module1::CHex(block.FooterResponse) + BRAResponseSuffix(block.FooterResponse, true);
  return t;
}

// ---- CSV export ----

namespace {

std::string FlagDigits(uint8_t response) {
  std::string text;
  // Highest bit first, each digit after its own comma: 0x08 gives ",0,0,1".
  for (int bit : {5, 4, 3}) {
    text += ',';
    text += ((response >> bit) & 1U) != 0 ? '1' : '0';
  }
  return text;
}

std::string CrcVerdict(uint8_t stored, uint8_t computed) {
  std::string text = "0x" + Module1::CHex(stored);
  text += stored == computed ? ",Valid" : ",Invalid,0x" + Module1::CHex(computed);
  return text;
}

void AppendBlock(std::string& out, const BRABlockView& b, size_t n, size_t total) {
  const auto line = [&out](const std::string& text) {
    out += text;
    out += "\r\n";
  };
  line("Block," + std::to_string(n) + "," + std::to_string(total));
  line("Frame," + std::to_string(b.Frame));
  static constexpr const char* kTypes[] = {"Header Type,0,Idle", "Header Type,1,Reserved", "Header Type,2,Reserved",
                                           "Header Type,3,Active"};
  const unsigned type = b.Header[0] >> 6;
  line(kTypes[type]);
  // Idle and reserved blocks stop after the type line; "End of Block" closes active ones only.
  if (type != 3) return;
  line("Target Device," + std::to_string((b.Header[0] >> 2) & 0x0F));
  line((b.Header[0] & 0x02) != 0 ? "BRA OpCode,1,Write" : "BRA OpCode,0,Read");
  line("Number of Bytes," + std::to_string(ByteCount(b)));
  line("Start Address,0x" + Module1::CHex32(StartAddress(b)));
  line("Header CRC," + CrcVerdict(b.HeaderCRC, Module1::GetCRC(b.Header)));
  line("Header Response,0x" + Module1::CHex(b.HeaderResponse) + FlagDigits(b.HeaderResponse));
  for (size_t k = 0; k < b.DataBytes.size(); ++k) {
    line("Data Byte " + std::to_string(k) + ",0x" + Module1::CHex(b.DataBytes[k]));
  }
  line("Data CRC," + CrcVerdict(b.DataCRC, Module1::GetCRC(b.DataBytes)));
  line("Footer Response,0x" + Module1::CHex(b.FooterResponse) + FlagDigits(b.FooterResponse));
  line("End of Block");
}

}  // namespace

// Returns 0 once the file is committed, -1 for an empty path and -2 for any other failure,
// exceptions included.
int64_t FileSaveBRABlocks(const Stream& stream, const std::filesystem::path& file) {
  if (file.empty()) return -1;
  // A device or a pipe chosen as the file is never replaced by one.
  if (!platform::CanWriteFile(file)) return -2;
  constexpr size_t kFlushBytes = size_t{1} << 20;
  try {
    platform::AtomicFile out(file);
    std::string buffer;
    const size_t total = stream.BRABlocks.size();
    for (size_t i = 0; i < total; ++i) {
      AppendBlock(buffer, stream.BRABlocks[i], i + 1, total);
      // Writing in pieces of about 1 MiB keeps a long capture from building the whole text in
      // memory.
      if (buffer.size() >= kFlushBytes) {
        if (!out.Write(buffer)) return -2;
        buffer.clear();
      }
    }
    // Writes what is left after the last full piece. A stream without blocks still commits an
    // empty file.
    if (!out.Write(buffer)) return -2;
    return out.Commit() ? 0 : -2;
  } catch (const std::exception&) {
    return -2;
  }
}

// Writes the blocks the stream holds now and cuts none itself, so CutBRAStream has to come first.
int64_t FileSaveBRABlocks(const TraceModel& model, int64_t slave, int64_t port, int64_t stream,
                          const std::filesystem::path& file) {
  if (file.empty()) return -1;
  // The stream is found before anything is written: a stale selection leaves
  // an existing file as it was.
  const Stream* s = FindBRAStream(model, slave, port, stream);
  if (s == nullptr) return -2;
  return FileSaveBRABlocks(*s, file);
}

}  // namespace plomar
