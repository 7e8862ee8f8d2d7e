// The device editor's handlers for the current device's ports, port
// registers, ranges, registers and bit fields. An edit is stored in the row
// that was edited; an add or remove leaves no index on an element that
// moved or is gone (-1 when nothing is current) and empties the lists that
// hang on it.
#include "platform/services.h"
#include "plomar/devices/core/device_editor_logic.h"
#include "plomar/model/device_file.h"
#include "plomar/model/module1.h"

namespace plomar::devices {

namespace {

// The KeyDown handlers below compare the key with this code, act on it alone and return false for
// it just as for other keys.
constexpr int kDeleteKey = 127;

// Address cells of new ranges and registers get their text here; after an edit the CellAction
// handlers turn the cell back into a number with Module1::StringValue.
std::string ElementAddressCell(uint32_t value) { return "0x" + Module1::CHex16(value); }

// Gives a pointer into the vector, or null for an index outside it: with three items, -1 and 3
// both give null. The pointer holds only until the vector grows or shrinks, so callers fetch it
// anew in each handler.
template <class T>
T* At(std::vector<T>& items, int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(items.size()) ? &items[static_cast<size_t>(index)] : nullptr;
}

// The first selected row that names an element, or -1.
int SelectedElement(const ui::RowModel& rows, size_t count) {
  // The count comes from the edited vector, not from the list, so a row that stands for no element
  // gives -1 and nothing is erased past the end.
  const int row = rows.ListIndex();
  return row >= 0 && row < static_cast<int>(count) ? row : -1;
}

// Columns left of first_column keep their cell type. Ports, ranges, registers and bit fields pass
// 1; port registers pass 3, which leaves the check box in column 2 as it is.
void OpenEditor(ui::RowModel& rows, int64_t row, int64_t column, int64_t first_column) {
  if (column >= first_column) rows.SetCellType(static_cast<int>(row), static_cast<int>(column), ui::CellType::Editable);
}

}  // namespace

// Returns true when the cell's text may be stored; the caller then does the storing. On false the
// cell shows the stored text again, but text still holds the refused input and must not be used.
bool DeviceEditorLogic::TypedText(ui::RowModel& list, int64_t row, int64_t column, const std::string& stored,
                                  std::string& text) {
  text = list.Cell(static_cast<int>(row), static_cast<int>(column));
  const std::string problem = DeviceTextProblem(text);
  if (problem.empty()) return true;
  // The description file could not carry it: keep the stored text.
  list.SetCell(static_cast<int>(row), static_cast<int>(column), stored);
  platform::GetBeeper().Beep(800, 100);
  Message(TextRefusedMessage(problem));
  return false;
}

// ---- Port type

void DeviceEditorLogic::B_Reset_Action() {
  DataPort* port = CurrentPort();
  if (port == nullptr) return;
  // The marks set by ListboxPortReg_CellAction go before the type is applied again, so that pass
  // finds no register marked as edited.
  port->PortRegEdited.fill(0);
  // Setting the popup to the port's row applies the type again.
  ShowPortType();
}

// ---- Ports

void DeviceEditorLogic::B_AddPort_Action() {
  Device* d = CurrentDevice();
  if (d == nullptr) return;
  // The size before the push is the index of the new port: with two ports n is 2, so the new one
  // gets ID 3 and iCurrentPort becomes 2. The ID is a starting value that can be edited in column
  // 1.
  const size_t n = d->Ports.size();
  DataPort port;
  port.ID = static_cast<int64_t>(n) + 1;
  port.Name = "Port Function";
  d->Ports.push_back(port);
  iCurrentPort = static_cast<int64_t>(n);
  // List rows and d->Ports keep the same order, because the click, edit and remove handlers use
  // the row number directly as the vector index.
  const int row = lists_.port.AddRow("");
  lists_.port.SetCell(row, 1, std::to_string(port.ID));
  lists_.port.SetCell(row, 2, port.Name);
  SetPortControls(true);
  ShowNewPort();
}

// Shared by the minus button and the delete key; by_button only decides whether the port's picture
// is cleared as well.
void DeviceEditorLogic::RemovePort(bool by_button) {
  Device* d = CurrentDevice();
  if (d == nullptr) return;
  const int row = SelectedElement(lists_.port, d->Ports.size());
  if (row >= 0) {
    // The port and its row go together. Later ports move down by one in both: after row 1 of four
    // is removed, the former port 2 is index 1 and row 1.
    d->Ports.erase(d->Ports.begin() + row);
    lists_.port.RemoveRow(row);
    // Without this a second delete could take the port that has just moved into the freed row.
    lists_.port.ClearSelection();
  }
  // After a removal no port is current, so nothing may stand for the one
  // that went until a row is clicked: the same state as an empty list.
  if (row >= 0 || d->Ports.empty()) {
    iCurrentPort = -1;
    if (by_button) view_.ShowPicture(Well::Port, "");
    SetPortControls(false);
  }
}

void DeviceEditorLogic::B_RemovePort_Action() { RemovePort(true); }

bool DeviceEditorLogic::ListboxPort_KeyDown(int key) {
  if (key == kDeleteKey) RemovePort(false);
  return false;
}

bool DeviceEditorLogic::ListboxPort_CellClick(int64_t row, int64_t column) {
  Device* d = CurrentDevice();
  DataPort* port = d != nullptr ? At(d->Ports, row) : nullptr;
  if (port == nullptr) return false;
  OpenEditor(lists_.port, row, column, 1);
  // ShowPortType takes no row, so the clicked port has to be current before it is called. A click
  // on a row without a port returns earlier and keeps the current one.
  iCurrentPort = row;
  ShowPortType();
  SetPortControls(true);
  ShowIcon(Well::Port, port->Logo);
  return false;
}

// The edit goes to the port of the given row, not to the current port, since an edit may end after
// another port became current.
void DeviceEditorLogic::ListboxPort_CellAction(int64_t row, int64_t column) {
  Device* d = CurrentDevice();
  DataPort* port = d != nullptr ? At(d->Ports, row) : nullptr;
  if (port == nullptr) return;
  if (column == 1) {
    port->ID = static_cast<int64_t>(Module1::StringValue(lists_.port.Cell(static_cast<int>(row), 1)));
    // The label names the current port, so a new ID of another row leaves it alone.
    if (row == iCurrentPort) view_.SetPortTypeLabel("Port " + std::to_string(port->ID) + " type");
  } else if (column == 2) {
    std::string text;
    if (TypedText(lists_.port, row, column, port->Name, text)) port->Name = text;
  }
}

// ---- Port registers

bool DeviceEditorLogic::ListboxPortReg_CellClick(int64_t row, int64_t column) {
  if (row >= 0 && row < kPortRegisterCount) OpenEditor(lists_.portReg, row, column, 3);
  return false;
}

// Check box and preset belong to the current port. The other columns return before the end, so
// only a change in column 2 or 3 marks the register as edited.
void DeviceEditorLogic::ListboxPortReg_CellAction(int64_t row, int64_t column) {
  DataPort* port = CurrentPort();
  if (port == nullptr || row < 0 || row >= kPortRegisterCount) return;
  const auto k = static_cast<size_t>(row);
  if (column == 2) {
    port->PortRegImpl[k] = lists_.portReg.CellCheck(static_cast<int>(row), 2) ? 1 : 0;
  } else if (column == 3) {
    // The low eight bits are kept: 261 is stored as 5.
    port->PortRegPreset[k] =
        static_cast<uint8_t>(Module1::StringValue(lists_.portReg.Cell(static_cast<int>(row), 3)) & 0xFF);
  } else {
    return;
  }
  port->PortRegEdited[k] = 1;
}

// ---- Ranges

void DeviceEditorLogic::B_AddRange_Action() {
  Device* d = CurrentDevice();
  if (d == nullptr) return;
  // The row filled below repeats these start values; a change to one must be made in the other, or
  // the list shows what the range does not hold.
  d->Ranges.push_back({0x2000, 0xFFFF, "Range Name", ""});
  iCurrentRange = static_cast<int64_t>(d->Ranges.size()) - 1;
  const int row = lists_.range.AddRow("");
  lists_.range.SetCell(row, 1, ElementAddressCell(0x2000));
  lists_.range.SetCell(row, 2, ElementAddressCell(0xFFFF));
  lists_.range.SetCell(row, 3, "Range Name");
}

// With no row selected and ranges left, nothing changes and the current range stays current. An
// empty list always ends with index -1, even when this call removed nothing.
void DeviceEditorLogic::RemoveRange(bool by_button) {
  Device* d = CurrentDevice();
  if (d == nullptr) return;
  const int row = SelectedElement(lists_.range, d->Ranges.size());
  if (row >= 0) {
    d->Ranges.erase(d->Ranges.begin() + row);
    lists_.range.RemoveRow(row);
    lists_.range.ClearSelection();
    iCurrentRange = -1;
  }
  if (d->Ranges.empty()) {
    iCurrentRange = -1;
    if (by_button) view_.ShowPicture(Well::Range, "");
  }
}

void DeviceEditorLogic::B_RemoveRange_Action() { RemoveRange(true); }

bool DeviceEditorLogic::ListboxRange_KeyDown(int key) {
  if (key == kDeleteKey) RemoveRange(false);
  return false;
}

bool DeviceEditorLogic::ListboxRange_CellClick(int64_t row, int64_t column) {
  Device* d = CurrentDevice();
  RegisterRange* range = d != nullptr ? At(d->Ranges, row) : nullptr;
  if (range == nullptr) return false;
  OpenEditor(lists_.range, row, column, 1);
  iCurrentRange = row;
  ShowIcon(Well::Range, range->Logo);
  return false;
}

// Addresses are converted and stored at once, while the name first passes TypedText, which may put
// the old name back into the cell.
void DeviceEditorLogic::ListboxRange_CellAction(int64_t row, int64_t column) {
  Device* d = CurrentDevice();
  RegisterRange* range = d != nullptr ? At(d->Ranges, row) : nullptr;
  if (range == nullptr) return;
  const std::string text = lists_.range.Cell(static_cast<int>(row), static_cast<int>(column));
  if (column == 1) {
    range->StartAddress = static_cast<uint32_t>(Module1::StringValue(text));
  } else if (column == 2) {
    range->EndAddress = static_cast<uint32_t>(Module1::StringValue(text));
  } else if (column == 3) {
    std::string name;
    if (TypedText(lists_.range, row, column, range->Name, name)) range->Name = name;
  }
}

// ---- Registers

void DeviceEditorLogic::B_AddRegister_Action() {
  Device* d = CurrentDevice();
  if (d == nullptr) return;
  Register reg;
  reg.Address = 0;
  reg.Name = "Register";
  reg.RW = "RW";
  d->Registers.push_back(reg);
  iCurrentRegister = static_cast<int64_t>(d->Registers.size()) - 1;
  const int row = lists_.reg.AddRow("");
  lists_.reg.SetCell(row, 1, ElementAddressCell(0));
  lists_.reg.SetCell(row, 2, "RW");
  lists_.reg.SetCell(row, 3, "Register");
  // The new register has no bit fields: none of another one stays reachable.
  lists_.bitField.RemoveAllRows();
  iCurrentBitField = -1;
  // The bit field buttons act on the current register, and from here on there is one.
  view_.SetEnabled("B_AddBitField", true);
  view_.SetEnabled("B_RemoveBitField", true);
}

void DeviceEditorLogic::RemoveRegister() {
  Device* d = CurrentDevice();
  if (d == nullptr) return;
  const int row = SelectedElement(lists_.reg, d->Registers.size());
  if (row >= 0) {
    d->Registers.erase(d->Registers.begin() + row);
    lists_.reg.RemoveRow(row);
    lists_.reg.ClearSelection();
    iCurrentRegister = -1;
  }
  lists_.bitField.RemoveAllRows();
  iCurrentBitField = -1;
  // A removal above has set the index to -1, so the buttons go off even when other registers
  // remain. Clicking or adding a register turns them on again.
  if (d->Registers.empty() || iCurrentRegister < 0) {
    iCurrentRegister = -1;
    view_.SetEnabled("B_AddBitField", false);
    view_.SetEnabled("B_RemoveBitField", false);
  }
}

void DeviceEditorLogic::B_RemoveRegister_Action() { RemoveRegister(); }

bool DeviceEditorLogic::ListboxRegister_KeyDown(int key) {
  if (key == kDeleteKey) RemoveRegister();
  return false;
}

bool DeviceEditorLogic::ListboxRegister_CellClick(int64_t row, int64_t column) {
  Device* d = CurrentDevice();
  Register* reg = d != nullptr ? At(d->Registers, row) : nullptr;
  if (reg == nullptr) return false;
  OpenEditor(lists_.reg, row, column, 1);
  iCurrentRegister = row;
  // The former register's rows go before the new ones are filled in, so that a row number in this
  // list is an index into the arrays of the clicked register.
  lists_.bitField.RemoveAllRows();
  iCurrentBitField = -1;
  FillBitFields(*reg);
  view_.SetEnabled("B_AddBitField", true);
  view_.SetEnabled("B_RemoveBitField", true);
  return false;
}

void DeviceEditorLogic::ListboxRegister_CellAction(int64_t row, int64_t column) {
  Device* d = CurrentDevice();
  Register* reg = d != nullptr ? At(d->Registers, row) : nullptr;
  if (reg == nullptr) return;
  std::string text;
  if (column == 1) {
    reg->Address = static_cast<uint32_t>(Module1::StringValue(lists_.reg.Cell(static_cast<int>(row), 1)));
  } else if (column == 2) {
    // The access text passes the same check as the name; a refused entry leaves reg->RW unchanged.
    if (TypedText(lists_.reg, row, column, reg->RW, text)) reg->RW = text;
  } else if (column == 3) {
    if (TypedText(lists_.reg, row, column, reg->Name, text)) reg->Name = text;
  }
}

// ---- Bit fields of the current register

void DeviceEditorLogic::B_AddBitField_Action() {
  Register* reg = CurrentRegister();
  if (reg == nullptr) return;
  // Entries of the three arrays stay in step even if an earlier read left
  // them uneven.
  const size_t n = reg->BitFieldName.size();
  // The number of names decides the length: with three names and two start bits, the third start
  // bit becomes 0 and the new field gets index 3 in all three arrays.
  reg->BitFieldStartBit.resize(n);
  reg->BitFieldStopBit.resize(n);
  reg->BitFieldName.push_back("Bit Field");
  reg->BitFieldStartBit.push_back(0);
  reg->BitFieldStopBit.push_back(0);
  iCurrentBitField = static_cast<int64_t>(n);
  const int row = lists_.bitField.AddRow("");
  lists_.bitField.SetCell(row, 1, "0");
  lists_.bitField.SetCell(row, 2, "0");
  lists_.bitField.SetCell(row, 3, "Bit Field");
}

void DeviceEditorLogic::RemoveBitField() {
  Register* reg = CurrentRegister();
  if (reg == nullptr) return;
  const size_t count = reg->BitFieldName.size();
  const int row = SelectedElement(lists_.bitField, count);
  if (row >= 0) {
    reg->BitFieldName.erase(reg->BitFieldName.begin() + row);
    // The bit arrays may be shorter than the names, and erasing past their end would be undefined.
    // With three names and two start bits, removing row 2 erases the name and leaves the start
    // bits as they are.
    if (static_cast<size_t>(row) < reg->BitFieldStartBit.size())
      reg->BitFieldStartBit.erase(reg->BitFieldStartBit.begin() + row);
    if (static_cast<size_t>(row) < reg->BitFieldStopBit.size())
      reg->BitFieldStopBit.erase(reg->BitFieldStopBit.begin() + row);
    lists_.bitField.RemoveRow(row);
    lists_.bitField.ClearSelection();
    iCurrentBitField = -1;
  }
  if (reg->BitFieldName.empty()) iCurrentBitField = -1;
}

void DeviceEditorLogic::B_RemoveBitField_Action() { RemoveBitField(); }

bool DeviceEditorLogic::ListboxBitField_KeyDown(int key) {
  if (key == kDeleteKey) RemoveBitField();
  return false;
}

bool DeviceEditorLogic::ListboxBitField_CellClick(int64_t row, int64_t column) {
  Register* reg = CurrentRegister();
  if (reg == nullptr || row < 0 || row >= static_cast<int64_t>(reg->BitFieldName.size())) return false;
  OpenEditor(lists_.bitField, row, column, 1);
  iCurrentBitField = row;
  return false;
}

void DeviceEditorLogic::ListboxBitField_CellAction(int64_t row, int64_t column) {
  Register* reg = CurrentRegister();
  if (reg == nullptr || row < 0 || row >= static_cast<int64_t>(reg->BitFieldName.size())) return;
  const auto j = static_cast<size_t>(row);
  // Both arrays are brought to the length of the names before they are indexed with j, which has
  // been checked against the names only.
  reg->BitFieldStartBit.resize(reg->BitFieldName.size());
  reg->BitFieldStopBit.resize(reg->BitFieldName.size());
  const std::string text = lists_.bitField.Cell(static_cast<int>(row), static_cast<int>(column));
  if (column == 1) {
    // Start and stop bit are stored as bytes, so higher bits of the typed number are dropped: 300
    // becomes 44.
    reg->BitFieldStartBit[j] = static_cast<uint8_t>(Module1::StringValue(text) & 0xFF);
  } else if (column == 2) {
    reg->BitFieldStopBit[j] = static_cast<uint8_t>(Module1::StringValue(text) & 0xFF);
  } else if (column == 3) {
    std::string name;
    if (TypedText(lists_.bitField, row, column, reg->BitFieldName[j], name)) reg->BitFieldName[j] = name;
  }
}

}  // namespace plomar::devices
