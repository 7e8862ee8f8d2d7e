/*
 * Turns a captured trace into a matrix with one byte per signal row and frame, and searches it for
 * patterns. BuildTraces fills the matrix and hands it out as const, so the worker reads it without
 * a lock. SearchEntries turns the typed texts into mask and value pairs in row order, and
 * SearchPatterns compares them frame by frame. PatternSearch runs this on a thread: hits pass
 * through a list guarded by a mutex, while progress, mode and the stop request are atomics.
 */
#include "plomar/trace/gpi_logic.h"

#include <algorithm>
#include <cctype>

#include "plomar/model/module1.h"

namespace plomar::gpi {

// Members are initialised in declaration order, so cells_ is sized from the already clamped
// counts. Every cell starts at 0, which FillRegisterRow relies on when it returns early.
LogicMatrix::LogicMatrix(int64_t frames, int64_t rows)
    : frames_(std::max<int64_t>(frames, 0)),
      rows_(std::max<int64_t>(rows, 0)),
      cells_(static_cast<size_t>(frames_) * static_cast<size_t>(rows_), 0) {}

std::vector<SignalDef> SignalTable(size_t count) {
  std::vector<SignalDef> out(count);
  auto entry = [](const std::vector<int64_t>& v, size_t i) { return i < v.size() ? v[i] : 0; };
  for (size_t i = 0; i < count; ++i) {
    out[i] = {entry(Module1::iGPISlave, i), entry(Module1::iGPIReg, i), entry(Module1::iGPIMask, i)};
  }
  return out;
}

namespace {

void FillRegisterRow(const TraceModel& model, const SignalDef& signal, int64_t frames, uint8_t* row) {
  const uint8_t mask = static_cast<uint8_t>(signal.mask & 0xFF);
  // The lowest set bit of the mask becomes bit 0 of the shown value: mask 0x30 gives shift 4, so a
  // register value of 0x25 shows as 2. The limit of 7 ends the loop for a mask of 0.
  int shift = 0;
  while (shift < 7 && ((mask >> shift) & 1U) == 0) ++shift;
  const int8_t slave = model.GetSlaveID(static_cast<uint8_t>(signal.slave & 0xFF));
  if (slave < 0 || mask == 0) return;  // the row stays 0
  const int64_t reg = model.GetRegisterID(slave, static_cast<uint32_t>(signal.reg & 0xFFFFFFFF));
  if (reg < 0) return;
  const KTRRegister& history = model.CapturedDevices[static_cast<size_t>(slave)].CapturedRegisters[static_cast<size_t>(reg)];
  const size_t reads = std::min(history.CWReadFrame.size(), history.CWReadValue.size());
  const size_t writes = std::min(history.CWWriteFrame.size(), history.CWWriteValue.size());
  uint8_t v = 0;
  size_t m = 0, w = 0;
  // Both indices only move forward, so the frame lists must be in ascending order: an entry that
  // lies behind f would hold up all later ones. v carries the last value through frames without an
  // access. A write in frame 4 and a read in frame 5 meet at f = 5, where the write is applied
  // second.
  for (int64_t f = 0; f < frames; ++f) {
    // A read shows in its own frame, a write from the next one; on a shared
    // frame the write wins.
    while (m < reads && history.CWReadFrame[m] == static_cast<uint64_t>(f)) v = history.CWReadValue[m++];
    while (w < writes && uint64_t{history.CWWriteFrame[w]} + 1 == static_cast<uint64_t>(f)) v = history.CWWriteValue[w++];
    row[f] = static_cast<uint8_t>((mask & v) >> shift);
  }
}

}  // namespace

std::shared_ptr<const LogicMatrix> BuildTraces(const TraceModel& model, const std::vector<SignalDef>& signals) {
  const int64_t frames = static_cast<int64_t>(model.Frames.size());
  auto matrix = std::make_shared<LogicMatrix>(frames, kFirstSignalRow + static_cast<int64_t>(signals.size()));
  for (int64_t b = 0; b <= kGpiByteRow; ++b) {
    uint8_t* row = matrix->Row(b);
    for (int64_t f = 0; f < frames; ++f) {
      const uint8_t g = model.Frames[static_cast<size_t>(f)].GPI;
      row[f] = b == kGpiByteRow ? g : static_cast<uint8_t>((g >> b) & 1U);
    }
  }
  for (size_t i = 0; i < signals.size(); ++i) {
    FillRegisterRow(model, signals[i], frames, matrix->Row(kFirstSignalRow + static_cast<int64_t>(i)));
  }
  return matrix;
}

std::string TimeText(uint64_t ns) {
  auto three = [](uint64_t v) {
    std::string s = std::to_string(v);
    return std::string(3 - std::min<size_t>(3, s.size()), '0') + s;
  };
  return std::to_string(ns / 1000000000ULL) + "." + three(ns / 1000000ULL % 1000) + "." + three(ns / 1000ULL % 1000) +
         "." + three(ns % 1000) + " ns";
}

CursorTexts CursorReadouts(const FrameList& frames, int64_t cursor1, int64_t cursor2) {
  const int64_t count = static_cast<int64_t>(frames.size());
  const bool ok1 = cursor1 >= 0 && cursor1 < count;
  const bool ok2 = cursor2 >= 0 && cursor2 < count;
  CursorTexts t;
  const std::string none = "---";
  const uint64_t t1 = ok1 ? frames[static_cast<size_t>(cursor1)].TimeStamp : 0;
  const uint64_t t2 = ok2 ? frames[static_cast<size_t>(cursor2)].TimeStamp : 0;
  t.cursor1 = ok1 ? "Frame " + std::to_string(cursor1) + "\nT=" + TimeText(t1) : "Frame " + none + "\nT=" + none;
  t.cursor2 = ok2 ? "Frame " + std::to_string(cursor2) + "\nT=" + TimeText(t2) : "Frame " + none + "\nT=" + none;
  if (ok1 && ok2) {
    t.frames = "\u25B2Frame: " + std::to_string(cursor2 > cursor1 ? cursor2 - cursor1 : cursor1 - cursor2);
    t.time = "\u25B2T=" + TimeText(t1 < t2 ? t2 - t1 : t1 - t2);
  } else {
    t.frames = "\u25B2Frame: " + none;
    t.time = "\u25B2T=" + none;
  }
  return t;
}

SearchEntry ReadSearchText(std::string_view text) {
  if (text.empty()) return {255, -1};
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find("0b");
  if (at != std::string::npos) {
    std::string_view pattern = text.substr(at + 2);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!pattern.empty() && blank(pattern.front())) pattern.remove_prefix(1);
    while (!pattern.empty() && blank(pattern.back())) pattern.remove_suffix(1);
    uint64_t mask = 0, value = 0;
    const size_t length = pattern.size();
    for (size_t i = 0; i < length; ++i) {
      // Positions count from the right. In "0b1x0" the 1 sets bit 2 of mask and value, the x
      // leaves bit 1 out of the mask, and the 0 sets only mask bit 0: mask 5, value 4.
      const size_t bit = length - 1 - i;
      // Only the last eight characters fall inside the byte.
      if (bit >= 8) continue;
      const char c = pattern[i];
      if (c == 'x' || c == 'X') continue;
      mask = Module1::Bit_Set(mask, static_cast<int64_t>(bit), 1);
      value = Module1::Bit_Set(value, static_cast<int64_t>(bit), c >= '1' && c <= '9' ? 1 : 0);
    }
    return {static_cast<uint8_t>(mask), static_cast<int16_t>(value)};
  }
  const uint64_t v = Module1::StringValue(text);
  // The low 16 bits are kept as a signed number: 0x8000 to 0xFFFF turn negative and make the entry
  // inactive, while 256 to 0x7FFF stay active but match no frame, since a cell holds one byte.
  return {255, static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF))};
}

std::vector<SearchEntry> SearchEntries(const LogicMatrix& matrix, const std::string& gpiText,
                                       const std::vector<std::string>& signalTexts) {
  const size_t rows = static_cast<size_t>(std::max<int64_t>(matrix.Rows() - kFirstSignalRow, 0));
  const size_t n = std::min(signalTexts.size(), rows);
  std::vector<SearchEntry> entries;
  entries.reserve(n + 1);
  // The GPI text has to come first, because SearchPatterns derives the row from the entry's
  // position: entry 0 is row 7, entry 1 is row 8.
  entries.push_back(ReadSearchText(gpiText));
  for (size_t i = 0; i < n; ++i) entries.push_back(ReadSearchText(signalTexts[i]));
  return entries;
}

void SearchPatterns(const LogicMatrix& matrix, const std::vector<SearchEntry>& entries, SearchShared& shared) {
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.results.clear();
  }
  struct Active {
    const uint8_t* row;
    uint8_t mask;
    int16_t value;
  };
  // With no active entry this list stays empty and every frame counts as a match; mode 1 then
  // lists only frame 0.
  std::vector<Active> active;
  for (size_t e = 0; e < entries.size(); ++e) {
    const int64_t row = kGpiByteRow + static_cast<int64_t>(e);
    if (!entries[e].Active() || row >= matrix.Rows()) continue;
    active.push_back({matrix.Row(row), entries[e].mask, entries[e].value});
  }
  bool previous = false;
  const int64_t frames = matrix.Frames();
  for (int64_t f = 0; f < frames; ++f) {
    if (shared.stop.load(std::memory_order_relaxed)) return;
    shared.frame.store(f, std::memory_order_relaxed);
    bool match = true;
    for (const Active& a : active) {
      if ((a.row[f] & a.mask) != a.value) {
        match = false;
        break;
      }
    }
    // With matches in frames 3, 4, 5 and 8, mode 0 lists all four and mode 1 only 3 and 8.
    if (match && (shared.mode.load(std::memory_order_relaxed) == 0 || f == 0 || !previous)) {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.results.push_back(static_cast<uint32_t>(f));
    }
    previous = match;
  }
}

bool PatternSearch::Start(std::shared_ptr<const LogicMatrix> matrix, const std::string& gpiText,
                          const std::vector<std::string>& signalTexts) {
  if (running_.load()) return false;
  // A finished search leaves its thread joinable, and assigning to a joinable std::thread
  // terminates the program, so it is joined first.
  Reap();
  if (!matrix) matrix = std::make_shared<LogicMatrix>();
  std::vector<SearchEntry> entries = SearchEntries(*matrix, gpiText, signalTexts);
  Module1::iGPISearchMask.clear();
  Module1::iGPISearchValue.clear();
  for (const SearchEntry& e : entries) {
    Module1::iGPISearchMask.push_back(e.mask);
    Module1::iGPISearchValue.push_back(e.value);
  }
  {
    std::lock_guard<std::mutex> hold(shared_.lock);
    shared_.results.clear();
  }
  shared_.stop.store(false);
  // Set before the thread exists: set afterwards, it could overwrite the false that a short search
  // has already stored, and Running would stay true.
  running_.store(true);
  worker_ = std::thread([this, matrix = std::move(matrix), entries = std::move(entries)] {
    SearchPatterns(*matrix, entries, shared_);
    running_.store(false);
  });
  return true;
}

void PatternSearch::Reap() {
  if (worker_.joinable()) worker_.join();
}

// The flag is cleared only after the join, so the worker cannot miss it and the next search does
// not inherit it. Hits found so far stay in the list.
void PatternSearch::Stop() {
  shared_.stop.store(true);
  Reap();
  shared_.stop.store(false);
}

std::vector<uint32_t> PatternSearch::Results() {
  std::lock_guard<std::mutex> hold(shared_.lock);
  return shared_.results;
}

size_t PatternSearch::ResultCount() {
  std::lock_guard<std::mutex> hold(shared_.lock);
  return shared_.results.size();
}

bool PatternSearch::Result(size_t i, uint32_t& frame) {
  std::lock_guard<std::mutex> hold(shared_.lock);
  // The index is checked under the same lock as the read, since a new search may clear the list
  // after a call of ResultCount.
  if (i >= shared_.results.size()) return false;
  frame = shared_.results[i];
  return true;
}

}  // namespace plomar::gpi
