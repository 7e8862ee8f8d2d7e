/*
 * Builds a screen of one event list by filling in a MonitorListRows with options and callbacks and
 * handing it to BuildMonitorListScreen. The list and canvas entry points share one builder and
 * differ in a flag. For a frame, the callback first draws error cells if the row has errors, then
 * picks the description by list kind; Bank/SSP rows get their own cells from the record's device
 * masks and counters.
 */
#include "nelvo/backend/views/lists/event_lists.h"
#include "nelvo/backend/views/lists/printf_text.h"

#include <cstdio>

namespace nelvo::views {

namespace {

// A range test, so the event kinds must stay numbered together, with kListBankSsp first and
// kListErrors last.
bool EventKind(int kind) { return kind >= kListBankSsp && kind <= kListErrors; }

// Bank cell colours: a write shows which devices it addressed, a ping never.
int BankStyle(bool write, bool enumerated, bool addressed) {
  if (write && addressed) return enumerated ? 94 : 92;
  return enumerated ? 95 : 93;
}

SyntheticOutput BuildEventList(const SyntheticInput& in, const TextMeasurer& measure, bool canvas) {
  const int kind = in.settings.kind;
  MonitorListRows rows;
  rows.kind = kind;
  rows.skipLostAtTop = false;
  rows.allEventRows = false;
  rows.busFrequencyRows = false;
  rows.canvas = canvas;
  // The Bank/SSP list counts a page of its own taller rows.
  rows.pageRowsDivisor = kind == kListBankSsp && !canvas ? 30 : 70;
  if (!EventKind(kind) || (canvas && kind == kListErrors)) {
    SyntheticOutput out;
    out.listStart = out.viewListStart = in.listStart;
    out.previousListStart = in.previousListStart;
    // Both divisions round down: a height of 1000 gives 1000 / 70 = 14, then 14 * 70 / 100 = 9.
    // The list starts go back as they came.
    out.listPageRows = ((in.height / rows.pageRowsDivisor) * 70) / 100;
    return out;
  }
  const int textSize = in.listTextSize;
  const DescribeContext& describe = in.describe;
  rows.frameTail = [kind, canvas, textSize, &describe](RowBuilder& row, DecodedControlWord& cw, const IndexRecord& r) {
    const uint32_t merged = cw.errors | r.captureFlags;
    // Bit 0x8 alone draws no error cells: merged 0x8 is passed over, while 0xA draws them.
    if (row.rowError && (merged & ~0x8u) != 0) {
      row.Skip(1);
      // The canvas shows no parity cell, and ends a sync error row here.
      DrawFrameErrorCells(row, canvas ? merged & ~0x10u : merged);
      row.rowError = false;
      // The early return bypasses the descriptions below, which would otherwise end the row.
      if (canvas) {
        row.NewRow();
        return;
      }
    }
    row.Skip(1);
    // Each function called here ends the row itself, so nothing may follow the chain. On the
    // canvas the Interrupt test comes first and Errors was turned away earlier, which leaves only
    // Enumeration for the Synthetic description.
    if (kind == kListBankSsp)
      DrawBankCells(row, cw, r);
    else if (kind == kListInterrupt)
      DescribeApplicationCommand(row, cw, textSize, describe);
    else if (canvas)
      DescribeSyntheticCommand(row, cw, r, describe);
    else if (kind == kListEnumeration)
      DescribeEnumerationCommand(row, cw, r, describe);
    else
      DescribeErrorCommand(row, cw, r, describe);
  };
  if (kind == kListBankSsp && !canvas) {
    rows.otherRecord = [](RowBuilder& row, const IndexRecord& r, const std::string& time) {
      if (r.type != kIdxTrigger) return;
      row.MarkBand();
      row.RowHead(0, "TRIGGER", PrintfText<64>("   %u", r.columns));
      row.Skip(1);
      row.Cell(1, "Timestamp", time);
      row.NewRow();
    };
  }
  return BuildMonitorListScreen(in, measure, rows);
}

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
    row.NewRow();
    return;
  }
  // A fixed column, so the device cells line up whatever came before.
  row.x = row.leftMargin + 265;
  row.Cell(4, "Slaves", "Bank");
  for (int n = 0; n < 12; ++n) {
    // Bit n of each mask belongs to device n: an enumeratedMask of 0x6 marks devices 1 and 2.
    const bool enumerated = (r.enumeratedMask >> n) & 1, addressed = (r.accessDeviceMask >> n) & 1;
    row.Cell(BankStyle(write, enumerated, addressed), PrintfText<64>("%d", n), (r.bankMask >> n) & 1 ? "1" : "0");
  }
  row.Skip(1);
  row.Cell(4, "Slaves", "SSP");
  for (int n = 0; n < 12; ++n)
    row.WideCell((r.enumeratedMask >> n) & 1 ? 95 : 93, PrintfText<64>("%d", n), PrintfText<64>("%u", r.slotCounters[n]), 50);
  row.NewRow();
}

SyntheticOutput BuildEventListScreen(const SyntheticInput& in, const TextMeasurer& measure) {
  return BuildEventList(in, measure, false);
}

SyntheticOutput BuildCanvasEventList(const SyntheticInput& in, const TextMeasurer& measure) {
  return BuildEventList(in, measure, true);
}

}  // namespace nelvo::views
