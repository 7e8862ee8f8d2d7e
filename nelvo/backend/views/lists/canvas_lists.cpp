/*
 * Walks a trace list's index file from the list start and lays out one screen of bands and
 * banners. BuildCanvasListScreen picks the file, sets the scroll range, then reads records until
 * the rows pass the bottom edge or the records end. FrameRows handles frame records and
 * CanvasStatusRows gap records, both advancing the same RowBuilder, whose y ends the loop. Frames
 * are still decoded, since their errors decide the bands and which path ends the row.
 */
#include "nelvo/backend/views/lists/canvas_lists.h"

#include "nelvo/backend/core/control_word.h"

namespace nelvo::views {

namespace {

// A frame row of each kind; every kind ends its rows itself.
void FrameRows(RowBuilder& row, int kind, const IndexRecord& r, const DescribeContext& describe) {
  DecodedControlWord cw;
  ControlWord::Parse(cw, r.controlBytes);
  const uint32_t errors = cw.errors | r.captureFlags;
  row.rowError = errors != 0;
  if (row.rowError) row.ErrorBand();
  switch (kind) {
    case kListDetailed:
      DrawControlWordFields(row, cw, r);
      row.Skip(3);
      if (row.rowError) row.ErrorBand();
      DescribeDetailedCommand(row, cw, describe);
      break;
    case kListApplication:
      // An error other than a missing acknowledge takes the description's
      // place.
      if (row.rowError && (errors & ~0x8u) != 0) row.NewRow();
      else DescribeApplicationCommand(row, cw, 0, describe);
      break;
    default:
      if (row.rowError && (errors & ~0x8u) != 0) {
        row.NewRow();
        break;
      }
      DrawControlWordFields(row, cw, r);
      row.Skip(3);
      DescribeSyntheticCommand(row, cw, r, describe);
      break;
  }
  // Cleared so that the flag does not carry over to the rows of the following records.
  row.rowError = false;
}

}  // namespace

void CanvasStatusRows(RowBuilder& row, const IndexRecord& r) {
  row.NewRow();
  if (r.columns != 0) row.ErrorBand();
  row.NewRow();
  row.NewRow();
}

CanvasListOutput BuildCanvasListScreen(const CanvasListInput& in) {
  CanvasListOutput out;
  const int kind = in.settings.kind;
  const ListFile file = MonitorListFile(in.settings, in.counts);
  // Integer division drops the remainder twice: height 1000 gives 14, then 980, then 9 rows.
  out.listPageRows = ((in.height / 70) * 70) / 100;
  // Filled before the early returns, so an unreadable file or another kind still reports the
  // file's count.
  out.scroll = {0, in.height / 200, file.count, in.height / 200};
  if (kind != kListDetailed && kind != kListSynthetic && kind != kListApplication) return out;
  const FixedMeasurer measure;
  RowBuilder row(out.screen, measure, in.width, 0, true);
  IndexFileReader reader;
  if (file.name.empty() || in.listStart < 0 || !reader.Open(file.path(in.settings))) return out;
  IndexRecord r;
  // A record that adds no row, such as a lost frame outside Detailed, costs a read but no space on
  // the screen.
  for (uint64_t n = static_cast<uint64_t>(in.listStart); row.y <= in.height && reader.Read(n, r); ++n) {
    ++out.recordsRead;
    if (!out.haveTop) {
      out.haveTop = true;
      out.topMs = r.timeHigh;
      out.topNs = r.timeLow;
      out.scroll.position = in.listStart;
      out.scrollPositionSet = true;
    } else {
      // Overwritten by each record after the first, so the last one read stays; with a single
      // record the end time remains 0.
      out.endMs = r.timeHigh;
      out.endNs = r.timeLow;
    }
    switch (r.type) {
      case kIdxFrame:
        if (out.firstFrame == -1) out.firstFrame = r.frameNumber;
        FrameRows(row, kind, r, in.describe);
        break;
      case kIdxBoot:
      case kIdxPause:
        row.NewRow();
        break;
      case kIdxReset:
        row.Band(Bgr(255, 255, 100));
        row.x = 12;
        row.BusResetBanner();
        row.NewRow();
        break;
      case kIdxLostFrame:
        if (kind != kListDetailed) break;
        row.ErrorBand();
        row.NewRow();
        break;
      case kIdxTrigger:
        if (kind == kListApplication) break;
        row.MarkBand();
        row.NewRow();
        break;
      case kIdxGap:
        CanvasStatusRows(row, r);
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace nelvo::views
