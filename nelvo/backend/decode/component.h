#pragma once
// Device description store: when enumeration numbers a device, its
// description file (libs\Dev_<manufacturer>_<part>.xml) is read for the
// device's name and pictures, its data ports with the preset values of their
// bank registers, its named register ranges and its registers with bit
// fields. The file is scanned line by line, not parsed as XML.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "nelvo/backend/decode/bus_state.h"

namespace nelvo {

inline constexpr int kDescribedPorts = 16;
inline constexpr int kPortRegisterCount = 9;
inline constexpr int kRangesPerDevice = 32;
inline constexpr int kRegistersPerDevice = 256;
inline constexpr int kMaxRegisterCount = 255;
inline constexpr uint8_t kPortNotDescribed = 0xFF;

// Bank registers of a port description, c = 1..9 at index c - 1.
inline constexpr const char* kPortRegisterNames[kPortRegisterCount] = {
    "dpn_channelen",   "dpn_blockctrl2",  "dpn_samplectrl1", "dpn_samplectrl2", "dpn_offsetctrl1",
    "dpn_offsetctrl2", "dpn_hctrl",       "dpn_blockctrl3",  "dpn_lanectrl"};

struct PortDescription {
  uint8_t preset[kPortRegisterCount] = {};
  uint8_t implemented[kPortRegisterCount] = {};
  uint8_t type = kPortNotDescribed;
  char name[128] = {};
  char iconFile[128] = {};
};

struct RegisterRange {
  int8_t state = -1;  // -1 empty, 0 defined
  char name[80] = {};
  char iconFile[130] = {};
  uint32_t startAddress = 0;
  uint32_t endAddress = 0;
};

struct BitFieldSlot {
  char label[40] = {};
  uint8_t width = 0;
  uint32_t kind = 0;  // 4 described, 0 none
};

struct RegisterDescription {
  uint8_t defined = 0;
  uint32_t address = 0;
  char label[40] = {};
  BitFieldSlot bits[8];
};

struct ComponentTables {
  PortDescription ports[kBusDevices][kDescribedPorts];
  RegisterRange ranges[kBusDevices][kRangesPerDevice];
  RegisterDescription registers[kBusDevices][kRegistersPerDevice];
  ComponentTables();
};
extern ComponentTables g_componentTables;

class Component {
 public:
  explicit Component(ComponentTables& tables = g_componentTables, BusTables& bus = g_busTables)
      : tables_(tables), bus_(bus) {}
  virtual ~Component() = default;

  // Forgets every device's registers and ranges.
  void ClearDevices();
  // Loads the description of device n (0..11) from the libs folder of the
  // base folder, or from the given folder. A missing file leaves the device
  // undescribed. The folder is listed, and each file read, once until the
  // next ClearDevices: a decode enumerates parts again and again.
  void Load(int device, const std::filesystem::path& folder = {});

  static int HexDigit(char c);
  // Decimal, or hexadecimal after "0x"/"0X"; a..f count as digits in both.
  static uint32_t ParseValue(std::string_view text);
  // Finds attribute (such as "name=") followed by '"' in the lower-case line
  // and copies the value from the line as read up to the next '"' into
  // dest (cut to fit, always terminated). 1, or -1 when absent.
  static int GetTextAttr(std::string_view lower, std::string_view line, std::string_view attribute, char* dest,
                         size_t destSize);

  ComponentTables& tables() { return tables_; }
  int currentDevice() const { return currentDevice_; }
  uint32_t registerCount(int device) const { return registerCount_[device]; }
  // File name of a device's description (lower-case hex digits).
  static std::string FileName(uint32_t manufacturerId, uint32_t partId);

 private:
  void ResetRanges(int device);
  void TakeElement(const std::string& lower, const std::string& line);

  ComponentTables& tables_;
  BusTables& bus_;
  int currentDevice_ = -1;
  int rangeIndex_ = 0;
  uint32_t registerCount_[kBusDevices] = {};
  int startBit_ = 0;
  int currentPort_ = -1;  // -1: no port yet, or one above 15 being skipped
  // What the folder of the loads since ClearDevices holds: the folder as
  // given, its file names in lower case, and the texts read, by those names.
  bool listed_ = false;
  std::filesystem::path listedFolder_;
  std::set<std::string> fileNames_;
  std::map<std::string, std::optional<std::string>> texts_;
};

}  // namespace nelvo
