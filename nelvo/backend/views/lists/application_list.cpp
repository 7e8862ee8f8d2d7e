/*
 * Builds the Application list by giving the shared monitor list builder its settings and a
 * callback that finishes frame rows.
 */
#include "nelvo/backend/views/lists/application_list.h"

namespace nelvo::views {

SyntheticOutput BuildApplicationScreen(const SyntheticInput& in, const TextMeasurer& measure) {
  MonitorListRows rows;
  rows.kind = kListApplication;
  rows.pageRowsDivisor = 30;
  rows.modeSixPage = 5;
  rows.frameTail = [&in](RowBuilder& row, DecodedControlWord& cw, const IndexRecord& r) {
    cw.errors |= r.captureFlags;
    row.Skip(1);
    // Bit 0x8 alone draws no error cells: errors of 0x8 are passed over, 0x9 is drawn.
    if (row.rowError && (cw.errors & ~0x8u) != 0) DrawFrameErrorCells(row, cw.errors);
    DescribeApplicationCommand(row, cw, in.listTextSize, in.describe);
  };
  return BuildMonitorListScreen(in, measure, rows);
}

}  // namespace nelvo::views
