/*
 * Keeps a list of devices, the list boxes that show it and the port page in step while the user
 * selects, edits, loads and saves. The iCurrent indexes, -1 for none, name the selection, and the
 * Current lookups turn them into checked pointers. Row numbers in the lists equal positions in the
 * vectors, so rows and elements must change together. Choosing a port type in the view leads back
 * into PopPortType_Change, which works on the current port; that index must be set before the
 * popup is.
 */
#include "plomar/devices/core/device_editor_logic.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/numbers.h"
#include "plomar/model/device_file.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"

namespace plomar::devices {

namespace {

constexpr const char* kLoadIcon = "Load Icon";
constexpr const char* kDeleteIcon = "Delete Icon";

std::string IdCell(uint8_t value) { return "0x" + Module1::CHex(value); }
std::string HexAddressCell(uint32_t value) { return "0x" + Module1::CHex16(value); }

// DevID_1 is the high byte and DevID_2 the low one: 0x01 and 0x02 give 258. The other ID bytes
// play no part in the manufacturer lookup.
uint16_t ManufacturerOf(const Device& d) { return static_cast<uint16_t>(d.SCP_DevID_1 * 256 + d.SCP_DevID_2); }

bool IsFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  // An empty path is turned away before Resolve sees it. With the error code given, is_directory
  // reports a failure as false instead of throwing.
  return !folder.empty() && std::filesystem::is_directory(platform::Resolve(folder), ec);
}

// The full path of a file the user dropped or chose.
std::string FullPath(const std::string& file) {
  std::error_code ec;
  // Normalizing works on the text alone: "/a/b/../c.png" becomes "/a/c.png", links are not
  // followed and the file need not exist. When absolute fails, the name is kept as it came.
  const std::filesystem::path full = std::filesystem::absolute(file, ec);
  return ec ? file : full.lexically_normal().string();
}

// The reader keeps the editor's indexes on what it appends.
class ReaderCursor : public DeviceReaderHooks {
 public:
  explicit ReaderCursor(DeviceEditorLogic& logic) : logic_(logic) {}
  // Stores a position and not an address, because a growing vector may move its elements. After a
  // complete read or a read error, LoadDeviceXML replaces these indexes through RefreshListBoxes;
  // after other results they stay where the last callback put them.
  void DeviceAdded(size_t device) override { logic_.iCurrentDevice = static_cast<int64_t>(device); }
  void PortAdded(size_t port) override { logic_.iCurrentPort = static_cast<int64_t>(port); }
  void RangeAdded(size_t range) override { logic_.iCurrentRange = static_cast<int64_t>(range); }
  void RegisterAdded(size_t reg) override { logic_.iCurrentRegister = static_cast<int64_t>(reg); }
  void BitFieldAdded(size_t field) override { logic_.iCurrentBitField = static_cast<int64_t>(field); }

 private:
  DeviceEditorLogic& logic_;
};

}  // namespace

const std::array<ListSetup, 6>& ListSetups() {
  // The column count, the tab-separated headings and the comma-separated widths of an entry must
  // agree: ListboxPort has 3 of each. Lists with a blank first heading are filled from column 1,
  // while ListboxPortReg carries text from column 0.
  static const std::array<ListSetup, 6> setups = {{
      {"ListboxDevice", 8, " \tDevice Name\tDevID0\tDevID1\tDevID2\tDevID3\tDevID4\tDevID5", "20,150,*,*,*,*,*,*"},
      {"ListboxPort", 3, " \tPort Nbr\tPort Name or Function", "20,60,*"},
      {"ListboxPortReg", 4, "Register Name\tParameters\tImpl\tPreset Value", "120,150,40,*"},
      {"ListboxRange", 4, " \tStart Addr\tEnd Addr\tRange Name", "20,80,80,*"},
      {"ListboxRegister", 4, " \tAddress\tR/W\tRegister Name", "20,80,36,*"},
      {"ListboxBitField", 4, " \tStart\tStop\tField Name", "20,40,40,*"},
  }};
  return setups;
}

const PortRegDefault& PortTypeDefault(int64_t type, int reg) {
  // Rows: the nine registers; columns: Full, Reduced, Simplified.
  static constexpr PortRegDefault kTable[kPortRegisterCount][3] = {
      {{1, 0x00}, {1, 0x00}, {1, 0x00}},  // DPn_ChannelEn
      {{1, 0x00}, {1, 0x00}, {1, 0x00}},  // DPn_BlockCtrl2
      {{1, 0x00}, {1, 0x00}, {1, 0x00}},  // DPn_SampleCtrl1
      {{1, 0x00}, {0, 0x00}, {0, 0x00}},  // DPn_SampleCtrl2
      {{1, 0x00}, {1, 0x00}, {1, 0x00}},  // DPn_OffsetCtrl1
      {{1, 0x00}, {1, 0x00}, {0, 0x00}},  // DPn_OffsetCtrl2
      {{1, 0x00}, {0, 0x0F}, {0, 0x0F}},  // DPn_HCtrl
      {{1, 0x00}, {1, 0x00}, {0, 0x00}},  // DPn_BlockCtrl3
      {{1, 0x00}, {0, 0x00}, {0, 0x00}},  // DPn_LaneCtrl
  };
  // A type or register out of range falls back to column or row 0, so the index stays inside the
  // table. Type 1 with register 6 gives impl 0 and preset 0x0F. The reference points into a static
  // table and stays valid.
  const int t = type >= 0 && type <= 2 ? static_cast<int>(type) : 0;
  const int r = reg >= 0 && reg < kPortRegisterCount ? reg : 0;
  return kTable[r][t];
}

const std::array<const char*, kPortRegisterCount>& PortRegNames() {
  // The order is shared with PortRegParameters, the rows of PortTypeDefault and the port's own
  // register arrays. One index k reads them all, so a reordering has to be made in each.
  static const std::array<const char*, kPortRegisterCount> names = {
      "DPn_ChannelEn",   "DPn_BlockCtrl2", "DPn_SampleCtrl1", "DPn_SampleCtrl2", "DPn_OffsetCtrl1",
      "DPn_OffsetCtrl2", "DPn_HCtrl",      "DPn_BlockCtrl3",  "DPn_LaneCtrl"};
  return names;
}

const std::array<const char*, kPortRegisterCount>& PortRegParameters() {
  static const std::array<const char*, kPortRegisterCount> texts = {
      "Enable Channel x", "BlockGroupControl", "SamplingIntervalLow", "SamplingIntervalHigh", "Offset1",
      "Offset2",          "HStart, HStop",     "BlockPackingMode",    "LaneControl"};
  return texts;
}

DeviceEditorLogic::DeviceEditorLogic(DeviceEditorLists lists, DeviceEditorView& view, std::vector<Device>& devices)
    : lists_(lists), view_(view), devices_(devices) {}

// ---- Opening and the manufacturer table

void DeviceEditorLogic::Open(std::string_view manufacturer_table) {
  // The order matters: RefreshListBoxes looks up manufacturer names in the table loaded here, and
  // showing a port writes into the register rows that SetPortRegList adds. Those rows are added
  // without clearing the list, so a second call would add them again.
  LoadManID(manufacturer_table);
  SetPortRegList();
  RefreshListBoxes();
}

void DeviceEditorLogic::LoadManID(std::string_view text) {
  Module1::AppendManufacturers(text, ManufacturerID, ManufacturerName);
}

std::string DeviceEditorLogic::GetManufacturerName(uint16_t id) const {
  return Module1::ManufacturerNameOf(ManufacturerID, ManufacturerName, id);
}

void DeviceEditorLogic::SetPortRegList() {
  ui::RowModel& rows = lists_.portReg;
  for (int k = 0; k < kPortRegisterCount; ++k) {
    const int row = rows.AddRow(PortRegNames()[static_cast<size_t>(k)]);
    rows.SetCell(row, 1, PortRegParameters()[static_cast<size_t>(k)]);
    rows.SetCellType(row, 2, ui::CellType::CheckBox);
    // Row 6 is DPn_HCtrl, the one register with a nonzero preset in the PortTypeDefault table.
    rows.SetCell(row, 3, k == 6 ? "0x0F" : "0");
  }
}

// ---- Lookups

Device* DeviceEditorLogic::CurrentDevice() {
  // Compared as signed numbers, so -1 is caught before the cast. The pointer returned goes into
  // the vector and must not be kept across an add, a removal or a load.
  if (iCurrentDevice < 0 || iCurrentDevice >= static_cast<int64_t>(devices_.size())) return nullptr;
  return &devices_[static_cast<size_t>(iCurrentDevice)];
}

namespace {
// Takes a null vector as well, which lets the lookups below pass on "no current device" as "no
// element" without a branch of their own.
template <class T>
T* Element(std::vector<T>* items, int64_t index) {
  if (items == nullptr || index < 0 || index >= static_cast<int64_t>(items->size())) return nullptr;
  return &(*items)[static_cast<size_t>(index)];
}
}  // namespace

DataPort* DeviceEditorLogic::CurrentPort() {
  Device* d = CurrentDevice();
  return Element(d != nullptr ? &d->Ports : nullptr, iCurrentPort);
}

RegisterRange* DeviceEditorLogic::CurrentRange() {
  Device* d = CurrentDevice();
  return Element(d != nullptr ? &d->Ranges : nullptr, iCurrentRange);
}

Register* DeviceEditorLogic::CurrentRegister() {
  Device* d = CurrentDevice();
  return Element(d != nullptr ? &d->Registers : nullptr, iCurrentRegister);
}

std::filesystem::path DeviceEditorLogic::IconDialogFolder() const {
  const std::filesystem::path libs = platform::Folder("libs");
  return IsFolder(libs) ? libs : view_.DocumentsFolder();
}

std::string TextRefusedMessage(const std::string& problem) {
  return "A device file cannot carry " + problem + ": the text was not changed.";
}

void DeviceEditorLogic::Message(const std::string& text) const {
  // The text is dropped while a remote command runs, so an outcome such a command needs must also
  // travel in a return value, as LoadDeviceXML and SaveDeviceXML do.
  if (!view_.RemoteCommandRunning()) ui::MsgBox(text);
}

// ---- Pieces of the refresh and the selection

void DeviceEditorLogic::ResetIndexes() {
  iCurrentDevice = iCurrentPort = iCurrentRange = iCurrentRegister = iCurrentBitField = -1;
}

// Empties the element rows and their indexes together, as an index left behind would point into a
// list that no longer shows it. The device rows and iCurrentDevice are left to the caller.
void DeviceEditorLogic::ClearElementLists() {
  lists_.reg.RemoveAllRows();
  lists_.port.RemoveAllRows();
  lists_.range.RemoveAllRows();
  lists_.bitField.RemoveAllRows();
  iCurrentPort = iCurrentRange = iCurrentRegister = iCurrentBitField = -1;
}

void DeviceEditorLogic::ShowManufacturer(const Device& device) {
  if (device.Manufacturer.empty()) {
    view_.SetManufacturerLabel("", false);
  } else {
    view_.SetManufacturerLabel("Manufacturer: " + device.Manufacturer, true);
  }
}

void DeviceEditorLogic::ShowIcon(Well well, const std::string& logo) {
  // The stored path may differ in letter case from the one on disk, so the view gets the resolved
  // spelling. An empty path clears the well.
  if (!logo.empty() && platform::Exists(logo)) {
    view_.ShowPicture(well, platform::Resolve(logo).string());
  } else {
    view_.ShowPicture(well, "");
  }
}

// Adds rows without clearing, so the caller empties the list first; otherwise row numbers would no
// longer match positions in Ports. FillRanges, FillRegisters and FillBitFields work the same way.
void DeviceEditorLogic::FillPorts(const Device& device) {
  for (const DataPort& port : device.Ports) {
    const int row = lists_.port.AddRow("");
    lists_.port.SetCell(row, 1, std::to_string(port.ID));
    lists_.port.SetCell(row, 2, port.Name);
  }
}

void DeviceEditorLogic::FillRanges(const Device& device) {
  for (const RegisterRange& range : device.Ranges) {
    const int row = lists_.range.AddRow("");
    lists_.range.SetCell(row, 1, HexAddressCell(range.StartAddress));
    lists_.range.SetCell(row, 2, HexAddressCell(range.EndAddress));
    lists_.range.SetCell(row, 3, range.Name);
  }
}

void DeviceEditorLogic::FillRegisters(const Device& device) {
  for (const Register& reg : device.Registers) {
    const int row = lists_.reg.AddRow("");
    lists_.reg.SetCell(row, 1, HexAddressCell(reg.Address));
    lists_.reg.SetCell(row, 2, reg.RW);
    lists_.reg.SetCell(row, 3, reg.Name);
  }
}

void DeviceEditorLogic::FillBitFields(const Register& reg) {
  for (size_t j = 0; j < reg.BitFieldName.size(); ++j) {
    const int row = lists_.bitField.AddRow("");
    // The names decide how many rows there are. With three names and two start bits, the third row
    // shows start 0 instead of reading past the end.
    const unsigned start = j < reg.BitFieldStartBit.size() ? reg.BitFieldStartBit[j] : 0;
    const unsigned stop = j < reg.BitFieldStopBit.size() ? reg.BitFieldStopBit[j] : 0;
    lists_.bitField.SetCell(row, 1, std::to_string(start));
    lists_.bitField.SetCell(row, 2, std::to_string(stop));
    lists_.bitField.SetCell(row, 3, reg.BitFieldName[j]);
  }
}

void DeviceEditorLogic::SetElementButtons(bool enabled) {
  for (const char* name : kElementButtons) view_.SetEnabled(name, enabled);
}

void DeviceEditorLogic::SetPortControls(bool enabled) {
  view_.SetEnabled("PopPortType", enabled);
  view_.SetEnabled("B_Reset", enabled);
  view_.SetEnabled("ListboxPortReg", enabled);
  view_.SetEnabled("L_PortType", enabled);
}

// ---- List refresh

void DeviceEditorLogic::EmptyViews() {
  // Clears what is shown and the indexes; the devices themselves stay, which lets RefreshListBoxes
  // rebuild from them.
  lists_.device.RemoveAllRows();
  lists_.port.RemoveAllRows();
  lists_.range.RemoveAllRows();
  lists_.reg.RemoveAllRows();
  lists_.bitField.RemoveAllRows();
  view_.ShowPicture(Well::Device, "");
  view_.ShowPicture(Well::Port, "");
  view_.ShowPicture(Well::Range, "");
  ResetIndexes();
}

// Rebuilds the lists from the devices and selects the first device and its first port, range and
// register. An earlier selection is not restored. With no devices the views stay empty and the
// indexes stay at -1.
void DeviceEditorLogic::RefreshListBoxes() {
  EmptyViews();
  if (devices_.empty()) return;

  for (size_t i = 0; i < devices_.size(); ++i) {
    Device& d = devices_[i];
    const int row = lists_.device.AddRow("");
    lists_.device.SetCell(row, 1, d.Name);
    const uint8_t bytes[] = {d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2,
                             d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5};
    // The six ID bytes go into columns 2 to 7, the layout ListboxDevice_CellAction reads back.
    for (int k = 0; k < 6; ++k) lists_.device.SetCell(row, 2 + k, IdCell(bytes[k]));
    // The name is derived from the ID bytes on each refresh, so a changed manufacturer table or ID
    // shows up here.
    d.Manufacturer = GetManufacturerName(ManufacturerOf(d));
  }
  lists_.device.SetListIndex(0);
  iCurrentDevice = 0;
  const Device& first = devices_.front();
  ShowManufacturer(first);
  ShowIcon(Well::Device, first.Logo);

  if (!first.Ports.empty()) {
    FillPorts(first);
    lists_.port.SetListIndex(0);
    iCurrentPort = 0;
    ShowIcon(Well::Port, first.Ports.front().Logo);
    // Comes after iCurrentPort is set, because ShowPortType and the popup's handler find the port
    // through that index.
    ShowPortType();
  }
  // The popup's handler may not touch the device list: take the device again.
  const Device* shown = CurrentDevice();
  if (shown == nullptr) return;
  if (!shown->Ranges.empty()) {
    FillRanges(*shown);
    lists_.range.SetListIndex(0);
    iCurrentRange = 0;
    ShowIcon(Well::Range, shown->Ranges.front().Logo);
  }
  if (!shown->Registers.empty()) {
    FillRegisters(*shown);
    lists_.reg.SetListIndex(0);
    iCurrentRegister = 0;
    FillBitFields(shown->Registers.front());
  }
}

// ---- Device selection

bool DeviceEditorLogic::ListboxDevice_CellClick(int64_t row, int64_t column) {
  // A press below the last row or on the heading names no device.
  if (row < 0 || row >= static_cast<int64_t>(devices_.size())) return false;
  // Column 0 is the blank one and stays uneditable.
  if (column >= 1) lists_.device.SetCellType(static_cast<int>(row), static_cast<int>(column), ui::CellType::Editable);
  iCurrentDevice = row;
  // The old indexes counted within the device shown before. Left alone, a port index of 3 would
  // pick port 3 of the new device and send edits there.
  iCurrentPort = iCurrentRange = iCurrentRegister = iCurrentBitField = -1;
  SetElementButtons(true);
  SetPortControls(false);
  const Device& d = devices_[static_cast<size_t>(row)];
  ShowManufacturer(d);
  ShowIcon(Well::Device, d.Logo);
  lists_.port.RemoveAllRows();
  FillPorts(d);
  SetPortControls(false);
  view_.ShowPicture(Well::Port, "");
  lists_.range.RemoveAllRows();
  FillRanges(d);
  view_.ShowPicture(Well::Range, "");
  lists_.reg.RemoveAllRows();
  FillRegisters(d);
  lists_.bitField.RemoveAllRows();
  return false;
}

// ---- Device list editing

void DeviceEditorLogic::ListboxDevice_CellAction(int64_t row, int64_t column) {
  // The edit belongs to the row that was edited, whichever device is current
  // by the time it ends.
  if (row < 0 || row >= static_cast<int64_t>(devices_.size())) return;
  Device& d = devices_[static_cast<size_t>(row)];
  const int r = static_cast<int>(row);
  const std::string text = lists_.device.Cell(r, static_cast<int>(column));
  // Column 1 is the name, which is checked before it is stored. Columns 2 to 7 are the ID bytes:
  // column 2 maps to entry 0 and column 7 to entry 5, and a value over 255 keeps its low eight
  // bits, so 0x1FF stores 0xFF.
  if (column == 1) {
    const std::string problem = DeviceTextProblem(text);
    if (problem.empty()) {
      d.Name = text;
    } else {
      // The description file could not carry it: keep the stored name.
      lists_.device.SetCell(r, 1, d.Name);
      platform::GetBeeper().Beep(800, 100);
      Message(TextRefusedMessage(problem));
    }
  } else if (column >= 2 && column <= 7) {
    uint8_t* bytes[] = {&d.SCP_DevID_0, &d.SCP_DevID_1, &d.SCP_DevID_2,
                        &d.SCP_DevID_3, &d.SCP_DevID_4, &d.SCP_DevID_5};
    *bytes[column - 2] = static_cast<uint8_t>(Module1::StringValue(text) & 0xFF);
  }
  // Columns 3 and 4 form the manufacturer number, so the name is looked up again. The label
  // changes only if the edited row is the current device.
  d.Manufacturer = GetManufacturerName(ManufacturerOf(d));
  if (row == iCurrentDevice) ShowManufacturer(d);
}

bool DeviceEditorLogic::ListboxDevice_KeyDown(int key) {
  // 127 is the ASCII delete code.
  if (key == 127) RemoveSelectedDevice(false);
  return false;
}

void DeviceEditorLogic::B_RemoveDevice_Action() { RemoveSelectedDevice(true); }

// Goes by the row selected in the list, not by iCurrentDevice. The button and the key differ in
// one point: the button also clears the device picture once the list is empty.
void DeviceEditorLogic::RemoveSelectedDevice(bool by_button) {
  bool removed = false;
  const int selected = lists_.device.ListIndex();
  if (selected >= 0 && selected < static_cast<int>(devices_.size())) {
    // The vector entry and the row go together, which keeps later rows matched to their devices.
    // The element lists are cleared below even when nothing was selected.
    devices_.erase(devices_.begin() + selected);
    lists_.device.RemoveRow(selected);
    lists_.device.ClearSelection();
    removed = true;
  }
  ClearElementLists();
  // Later devices have moved down by one, so the old index could name a different device.
  if (removed) iCurrentDevice = -1;
  if (devices_.empty()) {
    if (by_button) view_.ShowPicture(Well::Device, "");
    SetElementButtons(false);
  }
}

void DeviceEditorLogic::B_AddDevice_Action() {
  const size_t n = devices_.size();
  // Numbered by the count before the add: with two devices in the list, the new one is Device_2
  // and its index is 2.
  Device device("Device_" + std::to_string(n));
  device.SCP_DevID_0 = 0x10;
  devices_.push_back(std::move(device));
  // Taken after push_back, which may move the elements; the local `device` has been moved from and
  // no longer holds the name.
  const Device& d = devices_.back();
  const int row = lists_.device.AddRow("");
  lists_.device.SetCell(row, 1, d.Name);
  const uint8_t bytes[] = {d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5};
  for (int k = 0; k < 6; ++k) lists_.device.SetCell(row, 2 + k, IdCell(bytes[k]));
  iCurrentDevice = static_cast<int64_t>(n);
  ClearElementLists();
  SetElementButtons(true);
  SetPortControls(false);
}

void DeviceEditorLogic::ReportReadResult(int64_t result) const {
  switch (result) {
    case -1:
      Message(kRevisionNotSupported);
      break;
    case kDeviceFileInvalidFormat:
    case kDeviceFileNotFound:
      Message(DeviceFileErrorMessage(result));
      break;
    // A read error lands here without a message because LoadDeviceXML has already shown one; a
    // case for it would report it twice.
    default:
      break;
  }
}

void DeviceEditorLogic::ListboxDevice_DropObject(const std::vector<std::string>& files) {
  if (files.empty()) return;
  // Only the first file counts, and only its own name is tested, so a folder with .xml in its name
  // does not qualify. Upper-casing makes "unit.xml" match.
  const std::string name = std::filesystem::path(files.front()).filename().string();
  if (platform::ToUpper(name).find(".XML") == std::string::npos) return;
  ReportReadResult(LoadDeviceXML(files.front()));
}

// ---- Device icon

void DeviceEditorLogic::ImageWellDevLogo_DropObject(const std::vector<std::string>& files) {
  IconDrop(Well::Device, files);
}

bool DeviceEditorLogic::ImageWellDevLogo_ConstructContextualMenu(ui::MenuItem& base) {
  return IconMenu(Well::Device, base);
}

bool DeviceEditorLogic::ImageWellDevLogo_ContextualMenuAction(const ui::MenuItem& hit) {
  return IconMenuAction(Well::Device, hit);
}

// The string belongs to the device, port or range itself, so writing through the pointer changes
// the model. Null means that nothing of that kind is current.
std::string* DeviceEditorLogic::CurrentLogo(Well well) {
  switch (well) {
    case Well::Device: {
      Device* d = CurrentDevice();
      return d != nullptr ? &d->Logo : nullptr;
    }
    case Well::Port: {
      DataPort* p = CurrentPort();
      return p != nullptr ? &p->Logo : nullptr;
    }
    case Well::Range: {
      RegisterRange* r = CurrentRange();
      return r != nullptr ? &r->Logo : nullptr;
    }
  }
  return nullptr;
}

namespace {
// The first selected row that names an element, else the last element;
// -1 without elements.
int64_t DropRow(const ui::RowModel& rows, size_t count) {
  if (count == 0) return -1;
  // Bounded by both the rows and the elements, so a selected row without an element behind it is
  // not returned.
  const int limit = std::min(rows.RowCount(), static_cast<int>(count));
  for (int row = 0; row < limit; ++row) {
    if (rows.Selected(row)) return row;
  }
  return static_cast<int64_t>(count) - 1;
}
}  // namespace

// Follows the selection in the rows, unlike CurrentLogo, which follows the indexes. A drop can
// therefore reach an element without any being current: with four ports and none selected, it goes
// to the last one, row 3. Ports and ranges still need a current device.
std::string* DeviceEditorLogic::DropTargetLogo(Well well) {
  if (well == Well::Device) {
    const int64_t row = DropRow(lists_.device, devices_.size());
    return row < 0 ? nullptr : &devices_[static_cast<size_t>(row)].Logo;
  }
  Device* d = CurrentDevice();
  if (d == nullptr) return nullptr;
  if (well == Well::Port) {
    const int64_t row = DropRow(lists_.port, d->Ports.size());
    return row < 0 ? nullptr : &d->Ports[static_cast<size_t>(row)].Logo;
  }
  const int64_t row = DropRow(lists_.range, d->Ranges.size());
  return row < 0 ? nullptr : &d->Ranges[static_cast<size_t>(row)].Logo;
}

void DeviceEditorLogic::IconDrop(Well well, const std::vector<std::string>& files) {
  if (files.empty()) return;
  std::string* logo = DropTargetLogo(well);
  if (logo == nullptr) return;
  const std::string file = FullPath(files.front());
  view_.ShowPicture(well, file);
  *logo = file;
}

bool DeviceEditorLogic::IconMenu(Well well, ui::MenuItem& base) {
  // With no element to change, the menu gets no icon entries. IconMenuAction recognizes the
  // entries by the same caption constants.
  if (CurrentLogo(well) == nullptr) return true;
  base.Append(kLoadIcon, kLoadIcon);
  base.Append(kDeleteIcon, kDeleteIcon);
  return true;
}

bool DeviceEditorLogic::IconMenuAction(Well well, const ui::MenuItem& hit) {
  if (hit.caption == kLoadIcon) {
    const std::string chosen = ui::GetDialogs().OpenFile(
        kIconDialogTitle, {{"image", {"png", "gif", "jpg", "bmp"}}}, IconDialogFolder().string());
    if (chosen.empty()) return false;
    // Looked up after the dialog has closed. A pointer taken before it opened could dangle if the
    // devices changed in the meantime.
    std::string* logo = CurrentLogo(well);
    if (logo == nullptr) return false;
    const std::string file = FullPath(chosen);
    view_.ShowPicture(well, file);
    *logo = file;
  } else if (hit.caption == kDeleteIcon) {
    view_.ShowPicture(well, "");
    // Forgets the path; the image file on disk is not touched.
    if (std::string* logo = CurrentLogo(well)) logo->clear();
  }
  return false;
}

// ---- Port type

void DeviceEditorLogic::PopPortType_Change() {
  ui::RowModel& rows = lists_.portReg;
  DataPort* port = CurrentPort();
  if (port == nullptr) {
    // With no current port there is nothing to store, so the rows are reset to unchecked and 0x00.
    for (int k = 0; k < kPortRegisterCount; ++k) {
      rows.SetCellCheck(k, 2, false);
      rows.SetCell(k, 3, "0x00");
    }
    return;
  }
  const int64_t type = view_.PortTypeRow();
  port->Type = type;
  // A type of no row (read from a file) applies no defaults, but the rows
  // still show this port's own values.
  for (int k = 0; k < kPortRegisterCount && type >= 0 && type <= 2; ++k) {
    // A nonzero flag protects that register's values from the type's defaults. Switching an
    // unedited port to type 1 sets register 3 to impl 0, preset 0x00 and register 6 to impl 0,
    // preset 0x0F; if register 6 is flagged, its old values stay.
    if (port->PortRegEdited[static_cast<size_t>(k)] != 0) continue;
    const PortRegDefault& def = PortTypeDefault(type, k);
    port->PortRegImpl[static_cast<size_t>(k)] = def.impl;
    port->PortRegPreset[static_cast<size_t>(k)] = def.preset;
  }
  ShowPortValues(*port);
}

void DeviceEditorLogic::ShowPortValues(const DataPort& port) {
  view_.SetPortTypeLabel("Port " + std::to_string(port.ID) + " type");
  ui::RowModel& rows = lists_.portReg;
  for (int k = 0; k < kPortRegisterCount; ++k) {
    // Only the value 1 ticks the box; any other value read for impl shows as unticked.
    rows.SetCellCheck(k, 2, port.PortRegImpl[static_cast<size_t>(k)] == 1);
    rows.SetCell(k, 3, IdCell(port.PortRegPreset[static_cast<size_t>(k)]));
  }
}

namespace {
// The popup's row for a type; a type of no row (read from a file) has none.
int64_t PortTypeRowOf(int64_t type) { return type >= 0 && type < static_cast<int64_t>(kPortTypes.size()) ? type : -1; }
}  // namespace

void DeviceEditorLogic::ShowNewPort() {
  const DataPort* port = CurrentPort();
  if (port == nullptr) return;
  // Edits go to the current port, so the page shows that one and not the
  // port shown before; its values stay as they are until it is selected, a
  // type is chosen or Reset is pressed.
  lists_.port.SetListIndex(static_cast<int>(iCurrentPort));
  // SetPortTypeRow would run PopPortType_Change, which writes the type's defaults into the port.
  // This call leaves the port's values as they are.
  view_.ShowPortTypeRow(PortTypeRowOf(port->Type));
  ShowPortValues(*port);
  ShowIcon(Well::Port, port->Logo);
}

void DeviceEditorLogic::ShowPortType() {
  DataPort* port = CurrentPort();
  if (port == nullptr) return;
  // Saved first because the handler stores the popup's row as the type. A port read with type 7
  // shows row -1, is given type -1 by the handler and gets its 7 back below.
  const int64_t type = port->Type;
  // Runs PopPortType_Change, which applies the port's type to it; the popup
  // has no row for another type: it shows none, and the type is kept as read.
  view_.SetPortTypeRow(PortTypeRowOf(type));
  // The port is looked up again instead of reusing the earlier pointer, which may not have
  // survived the handler.
  if (DataPort* shown = CurrentPort()) shown->Type = type;
}

// ---- File menu

bool DeviceEditorLogic::FileNewDeviceLibrary() {
  NewLibrary();
  return true;
}

void DeviceEditorLogic::NewLibrary() {
  // Runs before the popup is set below: with no port current, PopPortType_Change resets the
  // register rows and writes no type into a port.
  EmptyViews();
  // The same list object stays: others hold on to it.
  while (!devices_.empty()) devices_.pop_back();
  view_.SetPortTypeRow(0);
  // Nothing is current, so nothing of a port or element can be edited.
  SetPortControls(false);
  SetElementButtons(false);
}

int64_t DeviceEditorLogic::LoadDeviceXML(const std::filesystem::path& file) {
  ReaderCursor cursor(*this);
  // The reader appends, so a loaded file joins the devices already listed. The refresh then
  // selects the first device of the whole list, which need not be a new one.
  const int64_t result = ReadDeviceDescription(file, devices_, &cursor);
  // Results other than these two are returned without a refresh or a message; ReportReadResult,
  // called by the import and drop handlers, puts them into words.
  if (result == kDeviceFileDone) {
    RefreshListBoxes();
    SetElementButtons(true);
  } else if (result == kDeviceFileReadError) {
    // What was read before the failure stays: the lists show it.
    RefreshListBoxes();
    if (!devices_.empty()) SetElementButtons(true);
    Message(DeviceFileErrorMessage(result));
  }
  return result;
}

int64_t DeviceEditorLogic::SaveDeviceXML(const std::filesystem::path& folder) {
  // Devices with the same manufacturer and part ID share one file name: the
  // last one the file can carry is written, and one message names what was
  // merged and what was refused.
  std::map<std::string, std::vector<size_t>> by_name;
  // Remembers the order in which the file names first appear, since the map sorts its keys. An
  // empty group marks a name not met before.
  std::vector<std::string> names;
  for (size_t i = 0; i < devices_.size(); ++i) {
    const std::string name = DeviceFileName(devices_[i]);
    auto& group = by_name[name];
    if (group.empty()) names.push_back(name);
    group.push_back(i);
  }
  std::vector<Device> written;
  std::vector<DeviceTextRefusal> refused;
  std::string shared;
  for (const std::string& name : names) {
    const auto& group = by_name[name];
    const Device* kept = nullptr;
    std::vector<DeviceTextRefusal> group_refused;
    // Walks from the last device back, so the first one that passes is the last the file can
    // carry. With A and B allowed and C refused, C is reported, B is kept and A is passed over;
    // the message reads "A, B, C (B was exported)".
    for (auto k = group.rbegin(); k != group.rend(); ++k) {
      const Device& d = devices_[*k];
      if (kept == nullptr && DeviceTextsAllowed(d)) {
        kept = &d;
        continue;
      }
      if (!DeviceTextsAllowed(d)) {
        // Kept in the order of the list.
        std::vector<DeviceTextRefusal> own = DeviceTextRefusals(d);
        // Put in front because the walk runs backwards; appending would report the refusals in
        // reverse.
        group_refused.insert(group_refused.begin(), own.begin(), own.end());
      }
    }
    refused.insert(refused.end(), group_refused.begin(), group_refused.end());
    if (kept != nullptr) written.push_back(*kept);
    // A name used by one device has nothing merged to report.
    if (group.size() < 2) continue;
    shared += "\n" + name + ":";
    for (size_t k = 0; k < group.size(); ++k) shared += (k == 0 ? " " : ", ") + devices_[group[k]].Name;
    shared += kept != nullptr ? " (" + kept->Name + " was exported)" : std::string(" (none was exported)");
  }
  const int64_t result = SaveDeviceDescriptions(written, folder, TodayStamp(), &refused);
  std::string text;
  if (!shared.empty()) {
    text = "These devices have the same manufacturer and part ID and share one file; of each, the last one a file "
           "can carry was exported:" +
           shared;
  }
  if (!refused.empty()) {
    if (!text.empty()) text += "\n\n";
    text += "A device file cannot carry these texts; their devices were not exported:\n" +
            DeviceTextRefusalText(refused);
  }
  if (!text.empty()) Message(text);
  // kDeviceFileBadText gets no message of its own, as the refused texts are listed above; the
  // caller still receives it as the result.
  if (result != kDeviceFileDone && result != kDeviceFileBadText) Message(DeviceFileErrorMessage(result));
  return result;
}

bool DeviceEditorLogic::FileImportDevice() {
  const std::string chosen = ui::GetDialogs().OpenFile("", {{"Device Descriptor", {"xml"}}}, "");
  // A cancelled dialog counts as handled and changes nothing.
  if (chosen.empty()) return true;
  ReportReadResult(LoadDeviceXML(chosen));
  return true;
}

bool DeviceEditorLogic::FileExportDevice() {
  try {
    std::filesystem::path target = platform::Folder("libs");
    if (!IsFolder(target)) {
      const std::string chosen = ui::GetDialogs().SelectFolder(kExportFolderTitle, view_.DocumentsFolder().string());
      if (chosen.empty()) return true;
      target = chosen;
    }
    // Checks the chosen folder as well: one that cannot be found ends the export without writing.
    if (!IsFolder(target)) return true;
    // The result is not used here because SaveDeviceXML has already shown its messages. The
    // devices are loaded again below whether or not the save succeeded.
    SaveDeviceXML(target);
    Module1::LoadDevices(view_.RemoteCommandRunning());
    return true;
  } catch (const std::exception&) {
    // Reached when a call above throws, for example a filesystem error. This is the one way the
    // method returns false.
    Message(kUnavailableForWrite);
    return false;
  }
}

}  // namespace plomar::devices
