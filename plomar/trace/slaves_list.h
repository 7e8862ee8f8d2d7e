#pragma once
// The trace parser's "Slaves" page without its window: the manufacturer table
// that names the makers of enumerated devices, and the rows of the list of
// enumerated slaves with their decoded device IDs and group members.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/row_model.h"

namespace plomar {

// Appends the table's entries to the model's manufacturer lists (a second
// load appends them again; lookups still find the first).
void LoadManID(TraceModel& model, std::string_view text);
// The program's table, "ManID.csv" among its resources.
void LoadManID(TraceModel& model);
// The name of the first entry with the ID; empty when the table lacks it.
std::string GetManufacturerName(const TraceModel& model, uint16_t id);

// One row of the list of enumerated slaves: a label, a value and their look.
struct SlaveRow {
  std::string Label;
  std::string Value;
  bool LabelBold = false;
  bool ValueBold = false;
  ui::CellAlign LabelAlign = ui::CellAlign::Default;
  // A thin solid line under both cells.
  bool Underlined = false;

  bool operator==(const SlaveRow&) const = default;
};

// The rows for the model's captured devices: a block per device numbered 1
// to 11, in number order, then the members of group 1 and of group 2 in
// enumeration order, each group closed by an empty row. Rows go to `out` as
// they are made, so a failure part way leaves the rows made before it.
// Device names come from Module1::LibDevices: call it under the program lock.
void AppendSlaveRows(const TraceModel& model, std::vector<SlaveRow>& out);

}  // namespace plomar
