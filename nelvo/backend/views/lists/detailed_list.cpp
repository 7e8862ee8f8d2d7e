#include "nelvo/backend/views/lists/detailed_list.h"

#include <cstdio>

namespace nelvo::views {

SyntheticOutput BuildDetailedScreen(const SyntheticInput& in, const TextMeasurer& measure) {
  MonitorListRows rows;
  rows.kind = kListDetailed;
  rows.skipLostAtTop = false;
  rows.frameTail = [&in](RowBuilder& row, DecodedControlWord& cw, const IndexRecord& r) {
    // The shape fields: a live record keeps the unit's packed shape word and
    // its flags where a decoded one repeats the shape.
    char shape[64];
    std::snprintf(shape, sizeof shape, "%u rows x %u cols", static_cast<unsigned>(r.shapeRows),
                  static_cast<unsigned>(r.shapeColumns));
    row.Skip(1);
    row.Cell(12, "Frame shape", shape);
    row.Skip(2);
    // Leaves the record's flags OR-ed into cw for the description.
    DrawControlWordFields(row, cw, r);
    row.Skip(3);
    if (row.rowError) row.ErrorBand();
    DescribeDetailedCommand(row, cw, in.describe);
  };
  rows.otherRecord = [](RowBuilder& row, const IndexRecord& r, const std::string& time) {
    if (r.type != kIdxLostFrame) return;
    row.ErrorBand();
    row.Tag(51, "FRAME", "Lost");
    row.Skip(1);
    row.Cell(1, "Timestamp", time);
    row.Skip(1);
    row.NewRow();
  };
  return BuildMonitorListScreen(in, measure, rows);
}

}  // namespace nelvo::views
