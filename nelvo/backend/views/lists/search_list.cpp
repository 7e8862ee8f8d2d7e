/*
 * Lays out the records of the search result file, from listStart down to the screen height, for
 * either the list or its canvas twin. BuildSearchScreen sets the scroll values, then reads record
 * by record, keeps the first and last times and picks a row layout by record type. Message records
 * go to MessageRow, which handles the two modes differently.
 */
#include "nelvo/backend/views/lists/search_list.h"

#include <string>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/lists/canvas_lists.h"
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

namespace {

void MessageRow(RowBuilder& row, const IndexRecord& record, const std::string& time, const DescribeContext& d) {
  DecodedControlWord cw;
  ControlWord::Parse(cw, record.controlBytes);
  row.rowError = false;
  const std::string head = std::to_string(record.frameNumber);
  if (row.bandsOnly()) {
    // The canvas: the band follows the decoded word alone, and every message
    // takes two rows, fields then description.
    if (cw.errors != 0) row.ErrorBand();
    row.RowHead(0, "Frame", head);
    row.Skip(1);
    row.Cell(1, "Timestamp", time);
    row.Skip(1);
    DrawControlWordFields(row, cw, record);
    row.Skip(3);
    DescribeSyntheticCommand(row, cw, record, d);
    return;
  }
  // A recovered frame gets the "[Frame]" head and no error band, and its errors do not replace the
  // command description.
  const bool frameOnly = (record.captureFlags & kCaptureRecovered) != 0;
  uint32_t merged = cw.errors;
  if (!frameOnly) {
    merged |= record.captureFlags;
    if (merged != 0) {
      row.rowError = true;
      row.ErrorBand();
    }
  }
  row.RowHead(0, frameOnly ? "[Frame]" : "Frame", head);
  row.Skip(1);
  row.Cell(1, "Timestamp", time);
  // Bit 0x8 alone keeps the band but still shows the command: 0x8 goes on to the description,
  // while 0x9 shows error cells and raw fields instead.
  if (row.rowError && (merged & ~0x8u) != 0) {
    row.Skip(1);
    DrawFrameErrorCells(row, merged);
    row.rowError = false;
    row.Skip(1);
    DrawControlWordFields(row, cw, record);
    return;
  }
  DescribeSyntheticCommand(row, cw, record, d);
  row.rowError = false;
}

}  // namespace

SearchListOutput BuildSearchScreen(const SearchListInput& in, const TextMeasurer& measure) {
  SearchListOutput out;
  out.screen.background = Bgr(200, 200, 190);
  // Whole steps of 70 are counted first: a height of 750 gives 700, then 7 rows.
  out.listPageRows = ((in.height / 70) * 70) / 100;
  out.viewListStart = in.listStart;
  if (in.canvas) {
    out.scroll = {0, in.height / 200, in.searchCount, in.height / 200};
    out.scrollPositionSet = false;
  } else {
    out.scroll = {in.listStart, in.height / 200, in.searchCount, 10};
  }
  RowBuilder row(out.screen, measure, in.width, in.listTextSize, in.canvas);

  IndexRecordFile reader;
  if (!reader.Open(in.folder / kSearchFileName)) return out;
  // A failed seek ends only the canvas; the list goes on to read from wherever the reader stands.
  if (!reader.SeekRecord(in.listStart) && in.canvas) return out;

  IndexRecord r;
  // Ignored record types do not move y, so a run of them is read through until a drawn row passes
  // the height or the file ends.
  while (row.y <= in.height) {
    if (!reader.Read(r)) break;
    ++out.recordsRead;
    if (!out.haveTop) {
      out.haveTop = true;
      out.topMs = r.timeHigh;
      out.topNs = r.timeLow;
      if (in.canvas) {
        out.scroll.position = in.listStart;
        out.scrollPositionSet = true;
      }
    } else {
      out.endMs = r.timeHigh;
      out.endNs = r.timeLow;
    }
    const std::string time = TimeText(r.timeHigh, r.timeLow);
    // Leaves the row open, so RESET can add its banner before NewRow.
    auto eventRow = [&](const char* label) {
      row.RowHead(0, label, "----");
      row.Skip(1);
      row.Cell(1, "Timestamp", time);
    };
    switch (r.type) {
      case kIdxFrame:
        MessageRow(row, r, time, in.describe);
        break;
      case kIdxBoot:
        eventRow("BOOT");
        row.NewRow();
        break;
      case kIdxReset:
        // The band comes before the head so that it is painted underneath.
        row.Band(Bgr(255, 255, 100));
        eventRow("RESET");
        row.BusResetBanner();
        row.NewRow();
        break;
      case kIdxPause:
        eventRow("PAUSE");
        row.NewRow();
        break;
      case kIdxLostFrame:
        row.ErrorBand();
        row.Tag(51, "FRAME", "Lost");
        row.Skip(1);
        row.Cell(1, "Timestamp", time);
        row.Skip(1);
        row.NewRow();
        break;
      case kIdxGap:
        // Status records show on the canvas only.
        if (in.canvas) CanvasStatusRows(row, r);
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace nelvo::views
