#pragma once
// What the device library editor does, without its window: the current
// indexes, the manufacturer table, the list refresh, device selection and
// device list editing, the device icon, the port-type defaults and the File
// commands. The lists are the toolkit's row models; everything else the
// window shows goes through DeviceEditorView. Row i of a list always shows
// element i of its array, and every handler checks an index against its
// array before it uses it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/device.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/row_model.h"

namespace plomar::devices {

// The three icon wells.
enum class Well { Device, Port, Range };

// The parts of the window that are not lists.
class DeviceEditorView {
 public:
  virtual ~DeviceEditorView() = default;
  virtual void SetManufacturerLabel(const std::string& caption, bool visible) = 0;
  virtual void SetPortTypeLabel(const std::string& caption) = 0;
  // Shows the picture of the file, or none when it cannot be read as one;
  // an empty path empties the well.
  virtual void ShowPicture(Well well, const std::string& file) = 0;
  // Sets the port-type popup's row; the window runs PopPortType_Change for
  // every setting, also to the row already shown.
  virtual void SetPortTypeRow(int64_t row) = 0;
  // Sets the popup's row without running PopPortType_Change: the port is
  // shown as it is, no type applied to it.
  virtual void ShowPortTypeRow(int64_t row) = 0;
  virtual int64_t PortTypeRow() const = 0;
  virtual void SetEnabled(const std::string& control, bool enabled) = 0;
  // While a command of the program's command file runs, no message box.
  virtual bool RemoteCommandRunning() const = 0;
  // The user's Documents folder, where dialogs start without a library.
  virtual std::filesystem::path DocumentsFolder() const = 0;
};

// The six lists of the window.
struct DeviceEditorLists {
  ui::RowModel& device;
  ui::RowModel& port;
  ui::RowModel& portReg;
  ui::RowModel& range;
  ui::RowModel& reg;
  ui::RowModel& bitField;
};

// Column headings (one text, separated by tabs) and widths of each list.
struct ListSetup {
  const char* name;
  int columns;
  const char* headings;
  const char* widths;
};
const std::array<ListSetup, 6>& ListSetups();

// The port-type popup's rows and the defaults each type gives the nine port
// registers (implemented flag, preset value).
inline constexpr std::array<const char*, 3> kPortTypes = {"Full", "Reduced", "Simplified"};
struct PortRegDefault {
  uint8_t impl;
  uint8_t preset;
};
const PortRegDefault& PortTypeDefault(int64_t type, int reg);

// Names and parameter texts of the nine port registers.
const std::array<const char*, kPortRegisterCount>& PortRegNames();
const std::array<const char*, kPortRegisterCount>& PortRegParameters();

// Messages of the window.
inline constexpr const char* kRevisionNotSupported = "File Format revision not supported.";
inline constexpr const char* kUnavailableForWrite =
    "The file is unavailble for write transactions.  Check if it is not Read-Only or locked by another "
    "application.";
// What a typed text that the device file cannot carry is told with.
std::string TextRefusedMessage(const std::string& problem);
// The export's folder dialog has only a title: its prompt ("Select a
// location for the device XML files") has no line there to show it.
inline constexpr const char* kExportFolderTitle = "Save Device XML files";
inline constexpr const char* kIconDialogTitle = "Load Icon File";

// The buttons that add and remove ports, ranges and registers.
inline constexpr std::array<const char*, 6> kElementButtons = {"B_AddPort",  "B_RemovePort",    "B_AddRange",
                                                               "B_RemoveRange", "B_AddRegister", "B_RemoveRegister"};

class DeviceEditorLogic {
 public:
  DeviceEditorLogic(DeviceEditorLists lists, DeviceEditorView& view, std::vector<Device>& devices);

  // Current indexes: -1 for none.
  int64_t iCurrentDevice = -1;
  int64_t iCurrentPort = -1;
  int64_t iCurrentRegister = -1;
  int64_t iCurrentBitField = -1;
  std::vector<uint16_t> ManufacturerID;
  std::vector<std::string> ManufacturerName;
  int64_t iCurrentRange = -1;

  // The opening sequence after the headings: manufacturer table, the nine
  // port-register rows, the first fill of the lists.
  void Open(std::string_view manufacturer_table);
  // Appends the rows of a manufacturer table; text after the last line end
  // is not read.
  void LoadManID(std::string_view text);
  // The name of the first row with this ID, "" when none.
  std::string GetManufacturerName(uint16_t id) const;
  void SetPortRegList();

  // Rebuilds every list and icon from the devices; the first device becomes
  // current.
  void RefreshListBoxes();

  // Device list.
  bool ListboxDevice_CellClick(int64_t row, int64_t column);
  // The edit of cell (row, column) ended; the text is in the row model.
  void ListboxDevice_CellAction(int64_t row, int64_t column);
  bool ListboxDevice_KeyDown(int key);
  void ListboxDevice_DropObject(const std::vector<std::string>& files);
  void B_AddDevice_Action();
  void B_RemoveDevice_Action();

  // Device icon.
  void ImageWellDevLogo_DropObject(const std::vector<std::string>& files);
  bool ImageWellDevLogo_ConstructContextualMenu(ui::MenuItem& base);
  bool ImageWellDevLogo_ContextualMenuAction(const ui::MenuItem& hit);

  // Port type.
  void PopPortType_Change();
  // The current port's type in the popup (no row for a type outside it),
  // its label and its register rows.
  void ShowPortType();
  void B_Reset_Action();

  // Ports and their registers.
  void B_AddPort_Action();
  void B_RemovePort_Action();
  bool ListboxPort_CellClick(int64_t row, int64_t column);
  void ListboxPort_CellAction(int64_t row, int64_t column);
  bool ListboxPort_KeyDown(int key);
  bool ListboxPortReg_CellClick(int64_t row, int64_t column);
  void ListboxPortReg_CellAction(int64_t row, int64_t column);

  // Register ranges.
  void B_AddRange_Action();
  void B_RemoveRange_Action();
  bool ListboxRange_CellClick(int64_t row, int64_t column);
  void ListboxRange_CellAction(int64_t row, int64_t column);
  bool ListboxRange_KeyDown(int key);

  // Registers and their bit fields.
  void B_AddRegister_Action();
  void B_RemoveRegister_Action();
  bool ListboxRegister_CellClick(int64_t row, int64_t column);
  void ListboxRegister_CellAction(int64_t row, int64_t column);
  bool ListboxRegister_KeyDown(int key);
  void B_AddBitField_Action();
  void B_RemoveBitField_Action();
  bool ListboxBitField_CellClick(int64_t row, int64_t column);
  void ListboxBitField_CellAction(int64_t row, int64_t column);
  bool ListboxBitField_KeyDown(int key);

  // Port and range icons (the device icon's handlers above serve Well::Device).
  void IconDrop(Well well, const std::vector<std::string>& files);
  bool IconMenu(Well well, ui::MenuItem& base);
  bool IconMenuAction(Well well, const ui::MenuItem& hit);

  // File menu.
  bool FileNewDeviceLibrary();
  bool FileImportDevice();
  bool FileExportDevice();
  void NewLibrary();
  // Reads one description file into the devices and refreshes the lists.
  // 0, -2 (nothing added), -4 (no such file) or -5 (read failed part-way:
  // what was read stays, the message is shown here).
  int64_t LoadDeviceXML(const std::filesystem::path& file);
  // Writes one file per file name into folder (the later device of two that
  // share one); the devices that share a name are named in one message.
  // 0 or the writer's error code.
  int64_t SaveDeviceXML(const std::filesystem::path& folder);

  // The element an index names, or nullptr when it names none.
  Device* CurrentDevice();
  DataPort* CurrentPort();
  RegisterRange* CurrentRange();
  Register* CurrentRegister();

  // The library folder when it exists, else the Documents folder.
  std::filesystem::path IconDialogFolder() const;

 private:
  void Message(const std::string& text) const;
  void ClearElementLists();
  // Empties the five lists and three wells; nothing is current.
  void EmptyViews();
  void ResetIndexes();
  void ShowManufacturer(const Device& device);
  void ShowIcon(Well well, const std::string& logo);
  void FillPorts(const Device& device);
  void FillRanges(const Device& device);
  void FillRegisters(const Device& device);
  void FillBitFields(const Register& reg);
  void SetElementButtons(bool enabled);
  void SetPortControls(bool enabled);
  // The label and the nine register rows from the port's own values.
  void ShowPortValues(const DataPort& port);
  // The port just made current, as it is: its row selected, its type in the
  // popup, its label, register rows and icon; no type defaults applied.
  void ShowNewPort();
  void RemoveSelectedDevice(bool by_button);
  void ReportReadResult(int64_t result) const;
  // The text of an edited cell when the description file can carry it;
  // otherwise the cell shows the stored text again and nothing is stored.
  bool TypedText(ui::RowModel& list, int64_t row, int64_t column, const std::string& stored, std::string& text);
  void RemovePort(bool by_button);
  void RemoveRange(bool by_button);
  void RemoveRegister();
  void RemoveBitField();
  // The Logo an icon well shows: of the current element, or of the drop
  // target (first selected row, else the last element).
  std::string* CurrentLogo(Well well);
  std::string* DropTargetLogo(Well well);

  DeviceEditorLists lists_;
  DeviceEditorView& view_;
  std::vector<Device>& devices_;
};

}  // namespace plomar::devices
