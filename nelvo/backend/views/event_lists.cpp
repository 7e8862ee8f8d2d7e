/*
 * Builds one screen of an event list by reading index records from the list's file until the
 * height is filled or the records run out. The builder's constructor picks how commands are
 * described; Build sets the paging values, opens the file and hands the records to Record, which
 * sends frames on to MessageRow. Both public entry points share this path and differ in the canvas
 * flag, which leaves out the error list, GPI rows and trigger rows.
 */
#include "nelvo/backend/views/event_lists.h"

#include <cstdio>

namespace nelvo::views {

namespace {

std::string Fmt(const char* f, auto... a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a...);
  return b;
}

// A range test, so it depends on the event list kinds being numbered together between these two.
bool EventKind(int kind) { return kind >= kListBankSsp && kind <= kListErrors; }

// Bank cell colours: a write shows which devices it addressed, a ping never.
int BankStyle(bool write, bool enumerated, bool addressed) {
  if (write && addressed) return enumerated ? 94 : 92;
  return enumerated ? 95 : 93;
}

// The canvas's Application builder draws nothing; what it leaves is one row
// per message, and for a read or write the message library names with flag 3
// one more (flag 1: the message row alone).
void CanvasApplicationRows(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord&,
                           const DescribeContext& ctx) {
  if (cw.opCode == kOpRead || cw.opCode == kOpWrite) {
    if (DrawMessageCell(row, cw, ctx) == 1) return;
  }
  row.NewRow();
}

// Good for one Build call, since Build moves the output out. It keeps a reference to the input,
// which must outlive it.
class EventListBuilder {
 public:
  EventListBuilder(const SyntheticInput& in, const TextMeasurer& measure, const CommandDescriber& interrupt,
                   bool canvas)
      : in_(in), canvas_(canvas), row_(out_.screen, measure, in.width, in.listTextSize, canvas) {
    const int kind = in.settings.kind;
    // Left empty because MessageRow sends this kind to DrawBankCells. For other kinds the canvas
    // picks its own describers and ignores the one passed in.
    if (kind == kListBankSsp) describe_ = nullptr;
    else if (canvas) describe_ = kind == kListInterrupt ? CommandDescriber(CanvasApplicationRows)
                                                        : CommandDescriber(DescribeSyntheticCommand);
    else if (kind == kListEnumeration) describe_ = DescribeEnumerationCommand;
    else if (kind == kListErrors) describe_ = DescribeErrorCommand;
    else describe_ = interrupt;
  }

  SyntheticOutput Build() {
    const int kind = in_.settings.kind;
    out_.listStart = in_.listStart;
    out_.previousListStart = in_.previousListStart;
    out_.viewListStart = in_.listStart;
    // The Bank/SSP list counts a page of its own taller rows.
    const int divisor = kind == kListBankSsp && !canvas_ ? 30 : 70;
    // Height 700 gives 7 rows with divisor 70, and 23 * 70 / 100 = 16 with divisor 30.
    out_.listPageRows = ((in_.height / divisor) * 70) / 100;
    if (!EventKind(kind) || (canvas_ && kind == kListErrors)) return std::move(out_);
    const ListFile file = MonitorListFile(in_.settings, in_.counts);
    // Queued before the file is opened, so the output carries the scroll update even when opening
    // fails.
    out_.scrollUpdates.push_back({in_.listStart, in_.height / 200, file.count, 10});

    IndexRecordFile reader;
    if (!reader.Open(file.path(in_.settings))) return std::move(out_);
    // A failed seek ends only the canvas list; the other goes on to the read loop.
    if (!reader.SeekRecord(in_.listStart) && canvas_) return std::move(out_);

    uint8_t previousGpi = 0;
    bool firstGpi = true;
    ScreenTracker tracker{in_.shownHistoryIndex};
    const bool gpiRows = in_.showGpi && in_.gpi != nullptr && !canvas_;
    IndexRecord r;
    while (row_.y <= in_.height) {
      if (!reader.Read(r)) break;
      ++out_.recordsRead;
      // A GPI row precedes the first record and any record whose value differs from the one
      // before.
      if (gpiRows && (firstGpi || r.gpi != previousGpi)) {
        DrawGpiRow(row_, *in_.gpi, r.gpi, previousGpi, firstGpi);
        row_.NewRow();
        firstGpi = false;
      }
      tracker.Take(out_, r, !canvas_);
      Record(r);
      if (in_.showGpi) previousGpi = r.gpi;
    }
    return std::move(out_);
  }

 private:
  void Record(const IndexRecord& r) {
    const std::string time = TimeText(r.timeHigh, r.timeLow);
    auto eventRow = [&](const char* label, const char* value) {
      row_.RowHead(0, label, value);
      row_.Skip(1);
      row_.Cell(1, "Timestamp", time);
    };
    switch (r.type) {
      case kIdxFrame:
        MessageRow(r, time);
        break;
      case kIdxReset:
        row_.Band(Bgr(255, 255, 100));
        eventRow("RESET", "----");
        row_.BusResetBanner();
        row_.NewRow();
        break;
      case kIdxPause:
        eventRow("PAUSE", "----");
        row_.NewRow();
        break;
      case kIdxTrigger:
        if (canvas_ || in_.settings.kind != kListBankSsp) break;
        row_.MarkBand();
        eventRow("TRIGGER", Fmt("   %u", r.columns).c_str());
        row_.NewRow();
        break;
      // Other record types draw no row of their own, though they still count in recordsRead.
      default:
        break;
    }
  }

  void MessageRow(const IndexRecord& r, const std::string& time) {
    // -1 means no frame seen yet, so the first one read sticks while lastFrame moves along.
    if (out_.firstFrame == -1) out_.firstFrame = r.frameNumber;
    if (!canvas_) out_.lastFrame = r.frameNumber;
    DecodedControlWord cw;
    // Of the bits returned, 0x8 alone lets a canvas row continue, while 0x9 ends it.
    const uint32_t merged = DrawFrameHead(row_, r, cw, time, canvas_);
    // The canvas ends a row with sync errors after their cells.
    if (canvas_ && (merged & ~0x8u) != 0) {
      row_.NewRow();
      return;
    }
    row_.Skip(1);
    if (in_.settings.kind == kListBankSsp) DrawBankCells(row_, cw, r);
    else if (describe_) describe_(row_, cw, r, in_.describe);
    else row_.NewRow();
    row_.rowError = false;
  }

  const SyntheticInput& in_;
  bool canvas_;
  // Must stay declared before row_, which is constructed from out_.screen.
  SyntheticOutput out_;
  RowBuilder row_;
  CommandDescriber describe_;
};

}  // namespace

void DrawBankCells(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& r) {
  const bool write = cw.opCode == kOpWrite;
  if (write) {
    if (cw.registerAddress == 0x60 || cw.registerAddress == 0x70) {
      row.Tag(71, "BANK SWITCH", cw.registerAddress == 0x60 ? "--> 0" : "--> 1");
      row.Skip(1);
    }
  } else if (cw.opCode == kOpPing) {
    row.Tag(78, "Ping ", "");
    row.Skip(1);
    if (cw.ssp) {
      row.Badge(91, "SSP");
      row.Skip(1);
    }
  } else {
    // Commands other than writes and pings end the row without device cells.
    row.NewRow();
    return;
  }
  // A fixed column, so the device cells line up whatever came before.
  row.x = row.leftMargin + 265;
  row.Cell(4, "Slaves", "Bank");
  for (int n = 0; n < 12; ++n) {
    // Bit n stands for device n. For a write with enumeratedMask 0x006 and accessDeviceMask 0x002,
    // device 1 gets style 94, device 2 gets 95 and the rest get 93.
    const bool enumerated = (r.enumeratedMask >> n) & 1, addressed = (r.accessDeviceMask >> n) & 1;
    row.Cell(BankStyle(write, enumerated, addressed), Fmt("%d", n), (r.bankMask >> n) & 1 ? "1" : "0");
  }
  row.Skip(1);
  row.Cell(4, "Slaves", "SSP");
  for (int n = 0; n < 12; ++n)
    row.WideCell((r.enumeratedMask >> n) & 1 ? 95 : 93, Fmt("%d", n), Fmt("%u", r.slotCounters[n]), 50);
  row.NewRow();
}

SyntheticOutput BuildEventListScreen(const SyntheticInput& in, const TextMeasurer& measure,
                                     const CommandDescriber& interruptDescriber) {
  return EventListBuilder(in, measure, interruptDescriber, false).Build();
}

// The empty describer is not called, as the constructor chooses the canvas's own.
SyntheticOutput BuildCanvasEventList(const SyntheticInput& in, const TextMeasurer& measure) {
  return EventListBuilder(in, measure, {}, true).Build();
}

}  // namespace nelvo::views
