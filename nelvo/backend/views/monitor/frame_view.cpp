/*
 * Lays out one screen of records starting at a list position. The position picks an entry in
 * totidx.bin, which gives the byte offset in sf.idx, and index records are then read one after
 * another until the rows pass the screen height. A painter turns each record it is given into rows
 * through the shared row builder, and fetches the record's bytes from the trace file for a bit
 * grid or a hex dump. The parsed control word, the slot owners and the loaded port definitions
 * carry over from record to record, so records must be painted in file order.
 */
#include "nelvo/backend/views/monitor/frame_view.h"
#include "nelvo/backend/views/lists/printf_text.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>

#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "platform/files.h"

namespace nelvo::views {
namespace {

// Owns one open file and closes it on destruction. Copying is deleted because two owners would
// close the same handle twice.
class TraceInput {
 public:
  explicit TraceInput(const std::filesystem::path& p) : f_(platform::OpenRegular(p, "rb")) {}
  ~TraceInput() {
    if (f_ != nullptr) std::fclose(f_);
  }
  TraceInput(const TraceInput&) = delete;
  TraceInput& operator=(const TraceInput&) = delete;
  std::FILE* get() const { return f_; }
  explicit operator bool() const { return f_ != nullptr; }

 private:
  std::FILE* f_;
};

// With this value in the first word of a totidx.bin entry, the view returns without reading any
// records.
constexpr uint32_t kNotAFrame = 0xFFFFFFFFu;

// Paints records into the output and the row builder, both borrowed from the caller like the trace
// handle, so all of them must outlive the painter.
class FramePainter {
 public:
  FramePainter(const FrameViewInput& in, FrameViewOutput& out, RowBuilder& row, std::FILE* trace)
      : in_(in), out_(out), row_(row), trace_(trace), history_(*in.definitions) {
    out_.loadedHistory = in.loadedHistory;
  }

  // Writes the head rows for the record's type. Cases that end in break go on to the bit grid
  // below them, while cases that return have none: gaps, lost frames (which get a hex dump
  // instead) and the types that draw nothing.
  void Record(const IndexRecord& r) {
    const std::string time = TimeText(r.timeHigh, r.timeLow);
    switch (r.type) {
      case kIdxClockStop:
      case kIdxClockRestart:
        row_.Band(Bgr(255, 255, 100));
        row_.RowHead(0, "CLOCK", r.type == kIdxClockStop ? "STOPPED " : "RESTART");
        row_.Skip(1);
        row_.Cell(1, "Timestamp", time);
        row_.ClockBanner(r.type);
        row_.NewRow();
        row_.NewRow();
        break;
      case kIdxReset:
        row_.Band(Bgr(255, 255, 100));
        row_.RowHead(0, "RESET", "----");
        row_.Skip(1);
        row_.Cell(1, "Timestamp", time);
        row_.BusResetBanner();
        row_.NewRow();
        break;
      case kIdxUnknown:
        // The decoder writes no start into a gap record: its own time stands in.
        row_.Tag(51, "LOST", "GAP");
        row_.Skip(1);
        row_.Cell(1, "Timestamp   -->", time);
        row_.Cell(1, "Timestamp", time);
        row_.Skip(1);
        row_.NewRow();
        return;
      case kIdxLostFrame:
        row_.Tag(51, "FRAME", PrintfText<120>("Lost %d, %d", static_cast<int>(r.frameNumber), static_cast<int>(r.messageFlags)));
        row_.Skip(1);
        row_.Cell(1, "Timestamp", time);
        row_.Skip(1);
        LostDump(r);
        row_.NewRow();
        return;
      case kIdxFrame:
        FrameRows(r);
        break;
      case kIdxGuide:
      case kIdxEnd:
      case kIdxGap:
        return;
      default:
        break;
    }
    BitGrid(r);
  }

 private:
  // Brings the definitions table to the given history entry, reading only when the entry differs
  // from the one loaded last, which may come from an earlier paint. The number changes only after
  // a successful load, so a failed one is tried again at the next frame.
  void LoadHistory(uint32_t index) {
    if (static_cast<int>(index) == out_.loadedHistory) return;
    if (!historyOpen_) historyOpen_ = history_.Open(in_.folder) ? 1 : -1;
    if (historyOpen_ == 1 && history_.Load(index)) out_.loadedHistory = static_cast<int>(index);
  }

  void FrameRows(const IndexRecord& r) {
    LoadHistory(r.historyIndex);
    // Cleared first so that nothing of the previous frame's word survives the parse.
    word_ = DecodedControlWord{};
    ControlWord::Parse(word_, r.controlBytes);
    if (out_.firstFrame == -1) out_.firstFrame = r.frameNumber;
    out_.lastFrame = r.frameNumber;
    const bool recovered = (r.captureFlags & kCaptureRecovered) != 0;
    row_.rowError = false;
    // A recovered frame gets no error band whatever its errors; for other frames a control word
    // error or a single capture flag is enough.
    if (!recovered && (word_.errors != 0 || r.captureFlags != 0)) {
      row_.rowError = true;
      row_.ErrorBand();
    }
    row_.RowHead(0, recovered ? "[Frame]" : "Frame", PrintfText<120>("%u", r.frameNumber));
    row_.Skip(1);
    row_.Cell(1, "Timestamp", TimeText(r.timeHigh, r.timeLow));
    row_.Skip(1);
    row_.Cell(1, "col / row", PrintfText<120>(" cols %u  rows %u", r.columns, r.rows));
    DrawControlWordFields(row_, word_, r);
    row_.Skip(3);
    DescribeFrameCommand(row_, word_, in_.describe);
    row_.y += 15;
  }

  void LostDump(const IndexRecord& r) {
    FrameEntry entry;
    const FrameEntryStatus status = ReadFrameEntry(trace_, r.traceOffset, entry);
    // A shape past the largest frame still has its bytes read.
    if (status == FrameEntryStatus::kUnreadable || entry.bitCount > kFrameSlots || entry.bits.empty()) return;
    // The box takes the row position as it stands after the timestamp cell, so this has to run
    // before the caller starts a new row.
    LostFrameDumpBox box;
    box.x = row_.x;
    box.y = row_.y;
    box.lines = LostFrameDump(entry.bits.data(), entry.bitCount);
    box.digitStep = out_.sizes.slotWidth;
    box.linePitch = out_.sizes.dumpPitch;
    box.fontSize = out_.sizes.fontSize;
    out_.dumps.push_back(std::move(box));
  }

  void BitGrid(const IndexRecord& r) {
    FrameEntry entry;
    if (ReadFrameEntry(trace_, r.traceOffset, entry) != FrameEntryStatus::kRead) return;
    // Uses the definitions as they stand now. A clock or reset event loads no history itself, so
    // it is coloured by the configuration of the last frame painted before it.
    BuildSlotOwners(owners_, *in_.definitions, r, entry.rows, entry.columns, in_.shownLane, in_.selectedChannel);
    // A clock pause's stopping frame carries no port's slots.
    if (r.type == kIdxClockStop && IsInsertedStoppingFrame(r.controlBytes, r.captureFlags, entry.bits.data(),
                                                           static_cast<uint32_t>(entry.bits.size()))) {
      // Has to come before MarkControlWord, whose marks this fill would wipe out.
      std::fill(std::begin(owners_.entries), std::end(owners_.entries), kSlotFree);
    }
    // The control word is marked only when lane 0 is shown.
    if (in_.shownLane == 0)
      MarkControlWord(owners_, entry.rows, entry.columns, word_.ack != 0, word_.nak != 0, word_.errors);
    FrameGridInput g;
    g.bits = entry.bits.data();
    g.columns = entry.columns;
    g.rows = entry.rows;
    g.owners = &owners_;
    g.shownLane = in_.shownLane;
    g.selectedChannel = in_.selectedChannel;
    g.chosenChannels = in_.chosenChannels;
    g.codeColours = in_.codeColours;
    g.word = word_;
    g.leftMargin = in_.leftMargin;
    g.top = row_.y;
    g.sizes = out_.sizes;
    FrameGridScene scene = LayoutFrameGrid(g);
    row_.x = in_.leftMargin + 5;
    // Taken before the scene is moved into the output; the next row starts below the grid.
    row_.y = scene.endY;
    out_.grids.push_back(std::move(scene));
  }

  const FrameViewInput& in_;
  FrameViewOutput& out_;
  RowBuilder& row_;
  std::FILE* trace_;
  HistoryReader history_;
  // 0 not tried yet, 1 open, -1 failed. A failed open is not repeated during this paint.
  int historyOpen_ = 0;
  DecodedControlWord word_;  // the frame parsed last marks the grids of later events
  SlotOwnerMap owners_;
};

}  // namespace

// Returns early in three cases: with nothing decoded the scroll bar stays unset, with a file that
// cannot be opened the page refresh is still requested, and with an unusable list position it is
// not.
FrameViewOutput BuildFrameView(const FrameViewInput& in, const TextMeasurer& measure) {
  FrameViewOutput out;
  out.loadedHistory = in.loadedHistory;
  out.sizes = FrameViewSizesFor(in.listTextSize);
  out.viewListStart = in.listStart;
  if (!in.decoded) return out;
  out.scrollSet = true;
  out.scroll = {in.listStart, 1, in.recordCount, 10};

  RowBuilder row(out.screen, measure, in.width, in.listTextSize);
  row.leftMargin = in.leftMargin;
  row.x = in.leftMargin;
  row.y = 10;
  out.screen.background = Bgr(220, 220, 220);

  TraceInput sf(in.folder / "sf.idx");
  TraceInput trace(in.tracePath);
  TraceInput tot(in.folder / "totidx.bin");
  if (!sf || !trace || !tot) {
    out.refreshPage = true;
    return out;
  }
  uint8_t t[kTotIndexRecordSize];
  // The checks depend on their order: a negative start is refused before it becomes an offset, and
  // the entry must be read in full before its two words are used, the marker at byte 0 and the
  // sf.idx offset at byte 4.
  if (in.listStart < 0 ||
      fseeko(tot.get(), static_cast<off_t>(in.listStart) * static_cast<off_t>(kTotIndexRecordSize), SEEK_SET) != 0 ||
      std::fread(t, 1, sizeof t, tot.get()) != sizeof t || GetLe32(t) == kNotAFrame ||
      fseeko(sf.get(), static_cast<off_t>(GetLe32(t + 4)), SEEK_SET) != 0)
    return out;
  out.refreshPage = true;

  FramePainter painter(in, out, row, trace.get());
  uint8_t previousGpi = 0;
  bool firstGpi = true;
  uint8_t b[kIndexRecordSize];
  // The height is tested before each read, so the last record may run past the bottom edge, and no
  // further one is read.
  while (row.y <= in.height && std::fread(b, 1, sizeof b, sf.get()) == sizeof b) {
    const IndexRecord r = DecodeIndexRecord(b);
    ++out.recordsRead;
    // The first record gives the top time and each later one overwrites the end time, so with a
    // single record the end time stays 0.
    if (!out.haveTop) {
      out.haveTop = true;
      out.topMs = r.timeHigh;
      out.topNs = r.timeLow;
    } else {
      out.endMs = r.timeHigh;
      out.endNs = r.timeLow;
    }
    // These types still count as read and move the end time, but draw nothing and leave the
    // remembered GPI value alone.
    if (r.type == 3 || r.type == 10 || r.type == 16 || r.type == 18) continue;
    // The first record to get here always shows its GPI row, later ones only when the value
    // differs from that of the record painted before.
    if (in.showGpi && in.gpi != nullptr && (firstGpi || r.gpi != previousGpi)) {
      DrawGpiRow(row, *in.gpi, r.gpi, previousGpi, firstGpi);
      row.NewRow();
      firstGpi = false;
    }
    painter.Record(r);
    if (in.showGpi) previousGpi = r.gpi;
  }
  return out;
}

}  // namespace nelvo::views
