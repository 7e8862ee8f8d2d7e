/*
 * Turns the model's captured devices into label and value rows with their look already set, so a
 * list only has to draw them. AppendSlaveRows drives the work: it looks up each slave number,
 * passes a found device to AppendDeviceBlock, and then runs AppendGroupBlock over the whole device
 * list once per group. Maker names are looked up in two lists kept in the model, so LoadManID has
 * to run before the rows are made if names are to appear.
 */
#include "plomar/trace/slaves_list.h"

#include "plomar/model/module1.h"

namespace plomar {

namespace {

using Module1::CHex;

// Byte 0 comes first, so the digits open with the version and unique ID that AppendDeviceBlock
// also shows split up.
std::string DeviceIdDigits(const Device& d) {
  return CHex(d.SCP_DevID_0) + CHex(d.SCP_DevID_1) + CHex(d.SCP_DevID_2) + CHex(d.SCP_DevID_3) +
         CHex(d.SCP_DevID_4) + CHex(d.SCP_DevID_5);
}

SlaveRow Field(std::string label, std::string value) {
  SlaveRow row;
  row.Label = std::move(label);
  row.Value = std::move(value);
  row.LabelAlign = ui::CellAlign::Right;
  return row;
}

// The caller passes the upper four bits of SCP_DevID_0, so 0x21 gives version 2 here and unique ID
// 1 in its own row. Values other than 1 and 2 appear as the bare number.
std::string VersionText(uint8_t version) {
  std::string text = std::to_string(version);
  if (version == 1) text += " (ZiravOvor v1.0)";
  if (version == 2) text += " (ZiravOvor v1.1)";
  return text;
}

std::string ClassText(uint8_t deviceClass) {
  const char* kind = deviceClass == 0 ? " (no device class defined)"
                     : deviceClass < 0x80 ? " (Reserved)"
                                          : " (Extended device class)";
  return "0x" + CHex(deviceClass) + kind;
}

void AppendDeviceBlock(const TraceModel& model, uint8_t number, const Device& d, std::vector<SlaveRow>& out) {
  SlaveRow heading;
  heading.Label = "Slave " + std::to_string(number);
  heading.Value = "Ea=0x" + DeviceIdDigits(d);
  heading.LabelBold = heading.ValueBold = true;
  heading.LabelAlign = ui::CellAlign::Left;
  heading.Underlined = true;
  out.push_back(std::move(heading));

  // Byte 1 is the high half: 0x01 and 0x02 give 258, the key of the table lookup.
  const uint16_t maker = static_cast<uint16_t>(d.SCP_DevID_1 * 256 + d.SCP_DevID_2);
  const std::string makerName = GetManufacturerName(model, maker);
  // The backslashes keep two question marks and the bracket from being read as a trigraph.
  out.push_back(Field("Manufacturer ID", "0x" + CHex(d.SCP_DevID_1) + CHex(d.SCP_DevID_2) +
                                             (makerName.empty() ? " (?\?\?)" : " (" + makerName + ")")));
  const std::string partName = model.GetDeviceName(d);
  out.push_back(Field("Part ID", "0x" + CHex(d.SCP_DevID_3) + CHex(d.SCP_DevID_4) +
                                     (partName.empty() ? "" : " (" + partName + ")")));
  out.push_back(Field("Unique ID", "0x" + CHex(d.SCP_DevID_0 & 0x0F)));
  out.push_back(Field("Version", VersionText(static_cast<uint8_t>(d.SCP_DevID_0 >> 4))));
  out.push_back(Field("Class", ClassText(d.SCP_DevID_5)));
  // The analyzer keeps both group bits, so 3 can occur: it is shown as it is.
  out.push_back(Field("Group", d.Group == 0 ? "None" : std::to_string(d.Group)));
  out.emplace_back();
}

// The heading waits for the first member, so a group without members adds only the closing empty
// row. A device whose Group is 3 matches neither call.
void AppendGroupBlock(const TraceModel& model, uint8_t group, std::vector<SlaveRow>& out) {
  bool first = true;
  for (const Device& d : model.CapturedDevices) {
    if (d.Group != group) continue;
    if (first) {
      SlaveRow heading;
      heading.Label = "Group " + std::to_string(group) + " Slaves";
      heading.LabelBold = true;
      heading.LabelAlign = ui::CellAlign::Left;
      heading.Underlined = true;
      out.push_back(std::move(heading));
      first = false;
    }
    out.push_back(Field("Slave " + std::to_string(d.Address), "(Ea=0x" + DeviceIdDigits(d) + ")"));
  }
  out.emplace_back();
}

}  // namespace

void LoadManID(TraceModel& model, std::string_view text) {
  Module1::AppendManufacturers(text, model.ManufacturerID, model.ManufacturerName);
}

void LoadManID(TraceModel& model) { LoadManID(model, Module1::ManID()); }

std::string GetManufacturerName(const TraceModel& model, uint16_t id) {
  return Module1::ManufacturerNameOf(model.ManufacturerID, model.ManufacturerName, id);
}

void AppendSlaveRows(const TraceModel& model, std::vector<SlaveRow>& out) {
  for (uint8_t number = 1; number <= 11; ++number) {
    const int8_t index = model.GetSlaveID(number);
    // A negative index means that no captured device has this number, and the number leaves no gap
    // in the list.
    if (index < 0) continue;
    AppendDeviceBlock(model, number, model.CapturedDevices[static_cast<size_t>(index)], out);
  }
  AppendGroupBlock(model, 1, out);
  AppendGroupBlock(model, 2, out);
}

}  // namespace plomar
