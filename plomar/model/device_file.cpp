/*
 * Writes device descriptions as XML text and reads them back with a line scanner instead of an XML
 * parser. The scanner finds tags and keys by plain search in an upper-cased copy of each line, so
 * the writer puts each element on its own line and SaveDeviceDescriptions first refuses texts that
 * would mislead that search. ReadDeviceDescription checks the file and its marker line, then feeds
 * a Scanner that remembers the current device, port and register between lines. LoadDevices runs
 * this over a folder in name order to refill the shared library.
 */
#include "plomar/model/device_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <limits>
#include <memory>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/services.h"
#include "platform/text.h"
#include "plomar/model/module1.h"

namespace plomar {

namespace {

// The position in this table is the index into PortRegImpl, PortRegPreset and PortRegEdited.
// Writer and reader both use it, so a renamed entry is no longer recognised in files written
// before.
constexpr std::array<const char*, kPortRegisterCount> kPortRegNames = {
    "DPn_ChannelEn",   "DPn_BlockCtrl2",  "DPn_SampleCtrl1", "DPn_SampleCtrl2", "DPn_OffsetCtrl1",
    "DPn_OffsetCtrl2", "DPn_HCtrl",       "DPn_BlockCtrl3",  "DPn_LaneCtrl"};

std::string Byte(uint8_t value) { return Module1::CHex(value); }
std::string Address(uint32_t value) { return "0x" + Module1::CHex16(value); }

// Nothing is escaped here: a quote inside the value would end the attribute early when read back.
// Texts have to pass DeviceTextProblem first.
std::string Attr(std::string_view name, std::string_view value) {
  std::string out = " ";
  out += name;
  out += "=\"";
  out += value;
  out += '"';
  return out;
}

}  // namespace

// Gives the first obstacle found, worded for a message, or the empty text when there is none. The
// checks mirror how Value and Scanner read a line, so a key or tag added to the reader belongs in
// the lists below too.
std::string DeviceTextProblem(std::string_view text) {
  if (text.find('"') != std::string_view::npos) return "a double quote";
  if (text.find('\x94') != std::string_view::npos) return "the byte 0x94, read as a double quote";
  if (text.find_first_of("\r\n") != std::string_view::npos) return "a line break";
  const std::string upper = platform::ToUpper(text);
  // The reader takes the first key of a line wherever it stands, so a text
  // holding one would hand its line's later value to the wrong attribute.
  static constexpr std::string_view kKeys[] = {"ID=", "NAME=", "TYPE=", "ICONFILE=", "IMPLEMENTED=", "PRESETVALUE=",
                                               "ADDRESS=", "ATTRIBUTE=", "STARTBIT=", "STOPBIT="};
  // Short keys cover the longer ones that end in them: ID= also catches DeviceID=, and ADDRESS=
  // catches StartAddress=. A name such as "Grid=1" is refused, because its upper-cased form holds
  // ID= at position 2.
  for (std::string_view key : kKeys) {
    const size_t at = upper.find(key);
    if (at != std::string::npos) return "the key text \"" + std::string(text.substr(at, key.size())) + "\"";
  }
  // An element's tag makes the readers take the line for that element.
  static constexpr std::string_view kTags[] = {"<DEVICE", "</DEVICE", "<PORT", "</PORT", "<RANGE",
                                               "<REGISTER", "</REGISTER", "<BITFIELD"};
  // The tags are listed without their closing part, so "<PORT" also catches "<PORTREG".
  for (std::string_view tag : kTags) {
    const size_t at = upper.find(tag);
    if (at != std::string::npos) return "the tag text \"" + std::string(text.substr(at, tag.size())) + "\"";
  }
  return {};
}

bool DeviceTextAllowed(std::string_view text) { return DeviceTextProblem(text).empty(); }

// Checks the texts that DeviceDescriptionText writes out, with at most one entry per field. A text
// newly added to the writer needs a check here as well, or it would reach the file unchecked.
std::vector<DeviceTextRefusal> DeviceTextRefusals(const Device& device) {
  std::vector<DeviceTextRefusal> out;
  auto check = [&](const std::string& text, const std::string& field) {
    std::string problem = DeviceTextProblem(text);
    if (!problem.empty()) out.push_back({device.Name, field, std::move(problem)});
  };
  check(device.Name, "Name");
  check(device.Logo, "Icon");
  check(device.Manufacturer, "Manufacturer");
  for (const DataPort& port : device.Ports) {
    check(port.Name, "Port " + std::to_string(port.ID) + " Name");
    check(port.Logo, "Port " + std::to_string(port.ID) + " Icon");
  }
  for (const RegisterRange& range : device.Ranges) {
    check(range.Name, "Range " + Address(range.StartAddress) + " Name");
    check(range.Logo, "Range " + Address(range.StartAddress) + " Icon");
  }
  for (const Register& reg : device.Registers) {
    check(reg.Name, "Register " + Address(reg.Address) + " Name");
    check(reg.RW, "Register " + Address(reg.Address) + " Attribute");
    for (size_t k = 0; k < reg.BitFieldName.size(); ++k) {
      // Bit fields are counted from 1 in the message, so index 0 is reported as Bit Field 1.
      check(reg.BitFieldName[k], "Register " + Address(reg.Address) + " Bit Field " + std::to_string(k + 1));
    }
  }
  return out;
}

bool DeviceTextsAllowed(const Device& device) { return DeviceTextRefusals(device).empty(); }

// One line per refusal with no line break at the end; an empty list gives the empty text.
std::string DeviceTextRefusalText(const std::vector<DeviceTextRefusal>& refused) {
  std::string out;
  for (const DeviceTextRefusal& r : refused) {
    if (!out.empty()) out += "\n";
    out += "Device \"" + r.device + "\", " + r.field + ": " + r.problem;
  }
  return out;
}

// Built from the same four ID bytes that SameProduct compares, so devices of one product share one
// file name. Both the prefix and the extension are what LoadDevices looks for.
std::string DeviceFileName(const Device& device) {
  return "Dev_" + Byte(device.SCP_DevID_1) + Byte(device.SCP_DevID_2) + "_" + Byte(device.SCP_DevID_3) +
         Byte(device.SCP_DevID_4) + ".xml";
}

DeviceFileStamp TodayStamp() {
  DeviceFileStamp stamp;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) {
    // tm_mon counts from 0 and tm_year from 1900: 0 and 125 become month 1 of 2025. If the
    // conversion fails, the stamp keeps its default values.
    stamp.day = local.tm_mday;
    stamp.month = local.tm_mon + 1;
    stamp.year = local.tm_year + 1900;
  }
  return stamp;
}

// Builds the whole file in memory. The layout matters to the reader: the marker has to be the
// first line, a tag name is followed by a space, and PortReg lines stand between their Port line
// and its closing tag.
std::string DeviceDescriptionText(const Device& device, const DeviceFileStamp& stamp) {
  platform::TextWriter out;
  out.Line(kDeviceFileMarker);
  out.Line("<!-- Creation date : " + std::to_string(stamp.day) + "-" + std::to_string(stamp.month) + "-" +
           std::to_string(stamp.year) + " -->");
  out.Line("<!-- Creator : Plomar " + std::to_string(stamp.major) + "." + std::to_string(stamp.minor) + "." +
           std::to_string(stamp.third) + " -->");
  out.Line("");
  // The manufacturer goes into a comment ahead of the Device line, where the scanner skips it, so
  // it does not come back when the file is read.
  out.Line("<!-- Manufacturer : " + device.Manufacturer + " -->");
  // Six bytes in the order 0 to 5 after the prefix, the positions IdByte reads them from.
  const std::string id = "0x" + Byte(device.SCP_DevID_0) + Byte(device.SCP_DevID_1) + Byte(device.SCP_DevID_2) +
                         Byte(device.SCP_DevID_3) + Byte(device.SCP_DevID_4) + Byte(device.SCP_DevID_5);
  out.Line("<Device" + Attr("Name", device.Name) + Attr("DeviceID", id) + Attr("IconFile", device.Logo) + ">");
  for (const DataPort& port : device.Ports) {
    out.Line("    <Port" + Attr("ID", std::to_string(port.ID)) + Attr("Type", std::to_string(port.Type)) +
             Attr("Name", port.Name) + Attr("IconFile", port.Logo) + " >");
    for (int k = 0; k < kPortRegisterCount; ++k) {
      out.Line("        <PortReg" + Attr("Name", kPortRegNames[k]) +
               Attr("Implemented", std::to_string(port.PortRegImpl[k])) +
               Attr("PresetValue", "0x" + Byte(port.PortRegPreset[k])) + " />");
    }
    out.Line("    </Port>");
  }
  for (const RegisterRange& range : device.Ranges) {
    out.Line("    <Range" + Attr("StartAddress", Address(range.StartAddress)) +
             Attr("EndAddress", Address(range.EndAddress)) + Attr("Name", range.Name) + Attr("IconFile", range.Logo) +
             " />");
  }
  for (const Register& reg : device.Registers) {
    out.Line("    <Register" + Attr("Address", Address(reg.Address)) + Attr("Attribute", reg.RW) +
             Attr("Name", reg.Name) + " >");
    for (size_t k = 0; k < reg.BitFieldName.size(); ++k) {
      // The three bit field lists may differ in length on a device built elsewhere; a missing
      // start or stop bit is written as 0.
      const unsigned start = k < reg.BitFieldStartBit.size() ? reg.BitFieldStartBit[k] : 0;
      const unsigned stop = k < reg.BitFieldStopBit.size() ? reg.BitFieldStopBit[k] : 0;
      out.Line("        <BitField" + Attr("Name", reg.BitFieldName[k]) + Attr("StartBit", std::to_string(start)) +
               Attr("StopBit", std::to_string(stop)) + " />");
    }
    out.Line("    </Register>");
  }
  out.Line("</Device>");
  return out.str();
}

// Saves device by device. A write error stops the run at once, leaves the files already written in
// place, and is returned even if texts were refused before it. Refusals are appended to the
// caller's list, which may be null and is not cleared first.
int64_t SaveDeviceDescriptions(const std::vector<Device>& devices, const std::filesystem::path& folder,
                               const DeviceFileStamp& stamp, std::vector<DeviceTextRefusal>* refused) {
  bool any_refused = false;
  for (const Device& device : devices) {
    std::vector<DeviceTextRefusal> own = DeviceTextRefusals(device);
    if (!own.empty()) {
      // Only this device stays out: the others are still exported.
      any_refused = true;
      if (refused != nullptr) refused->insert(refused->end(), own.begin(), own.end());
      continue;
    }
    const std::filesystem::path target = platform::Resolve(folder / DeviceFileName(device));
    // A device or a pipe at the name is a file that cannot be created: it
    // stays, and so do the devices after it.
    if (!platform::CanWriteFile(target) || !platform::AtomicWrite(target, DeviceDescriptionText(device, stamp)))
      return kDeviceFileWriteError;
  }
  // Refused texts are reported after the loop, so this result means that the remaining devices
  // were saved.
  return any_refused ? kDeviceFileBadText : kDeviceFileDone;
}

std::string DeviceFileErrorMessage(int64_t result) {
  switch (result) {
    case kDeviceFileInvalidFormat:
      return "Invalid File Format";
    case kDeviceFileNotFound:
      return "File not found";
    // Every other code lands here with its number, success included, so the result has to be
    // tested before a message is asked for.
    default:
      return "File Access Error : " + std::to_string(result);
  }
}

// ---- Reader ----

namespace {

// One line as read and its upper-cased copy (same length: ASCII only changes).
struct ScanLine {
  // Tags and keys are searched in upper, values are cut from raw. That works because both have the
  // same length, so a position in one is valid in the other; upper has to be renewed whenever raw
  // changes.
  std::string raw;
  std::string upper;
  bool Holds(std::string_view text) const { return upper.find(text) != std::string::npos; }
};

// The text between the first two double quotes after the key. A missing
// opening quote gives the empty text, a missing closing one the rest of the
// line.
bool Value(const ScanLine& line, std::string_view key, std::string& value) {
  // The first occurrence counts, even as the tail of a longer key. False means that the key is
  // missing, and value is then left untouched; an empty value still returns true.
  const size_t at = line.upper.find(key);
  if (at == std::string::npos) return false;
  const size_t open = line.raw.find('"', at + 1);
  if (open == std::string::npos) {
    value.clear();
    return true;
  }
  const size_t close = line.raw.find('"', open + 1);
  value = line.raw.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  return true;
}

// Leading decimal integer (optional sign), or "&h" hexadecimal; 0 for no
// number. False for a decimal beyond what a signed 64-bit value holds either
// way (magnitude above 2^63 - 1): such a line is refused, not wrapped.
bool Integer(std::string_view text, int64_t& out) {
  // Parsing stops at the first character that does not fit: "-12 mm" gives -12, "&h1F" gives 31,
  // and "0x10" gives 0 because the x ends the decimal digits.
  text = platform::Trim(text);
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H')) {
    uint64_t v = 0;
    for (size_t i = 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
      const char c = text[i];
      // There is no range check on this path: beyond 16 digits the leading ones are shifted out.
      v = v * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10));
    }
    out = static_cast<int64_t>(v);
    return true;
  }
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    // Tested before multiplying, so v itself cannot overflow. With v at 922337203685477580 a digit
    // 7 is still taken and gives 2^63 - 1, while a digit 8 is refused.
    if (v > (kMax - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

// Byte k (0-5) of a DeviceID value: the hexadecimal pair after the "0x".
uint8_t IdByte(const std::string& value, size_t k) {
  // Two characters of prefix, then two per byte. For "0x102030", byte 2 starts at position 6 and
  // gives 0x30 = 48; byte 3 would start at 8, past the end, and gives 0. The prefix itself is not
  // checked.
  const size_t at = 2 + 2 * k;
  if (at >= value.size()) return 0;
  uint32_t v = 0;
  for (size_t i = at; i < at + 2 && i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (!std::isxdigit(c)) break;
    v = v * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return static_cast<uint8_t>(v);
}

// The closing tag of a port, not any text holding "/PORT" (a path such as
// C:/Ports/x.png must not close the port).
bool ClosesPort(const ScanLine& line) {
  size_t at = 0;
  while ((at = line.upper.find("</PORT", at)) != std::string::npos) {
    // Just blanks may stand between the name and the bracket: "</PORT >" closes the port,
    // "</PORTREG>" does not.
    size_t i = at + 6;
    while (i < line.upper.size() && (line.upper[i] == ' ' || line.upper[i] == '\t')) ++i;
    if (i < line.upper.size() && line.upper[i] == '>') return true;
    at += 6;
  }
  return false;
}

// Holds the reading position between lines as indices rather than references, because the device,
// port and register vectors grow while scanning. Hooks are called once the new element is filled
// in, with its index in its own list.
class Scanner {
 public:
  Scanner(std::vector<Device>& devices, DeviceReaderHooks* hooks) : devices_(devices), hooks_(hooks) {}

  // False when the line refers to a port or register that does not exist, or
  // holds a number no integer can take.
  bool Take(const ScanLine& line) {
    std::string v;
    // The tests in this method are not exclusive, so one line can open several elements, taken in
    // the order of the code. Value finds the first key on the line, so elements that share a line
    // also share the values of equal keys.
    if (line.Holds("<DEVICE")) {
      devices_.emplace_back(std::string());
      device_ = devices_.size() - 1;
      // Port and register belong to the previous device; without this reset, a bit field ahead of
      // the first register would be looked up with a stale index.
      port_ = kNone;
      register_ = kNone;
      Device& d = devices_.back();
      d.Name = Value(line, "NAME=", v) ? v : std::string();
      const bool has_id = Value(line, "DEVICEID=", v);
      uint8_t* bytes[] = {&d.SCP_DevID_0, &d.SCP_DevID_1, &d.SCP_DevID_2,
                          &d.SCP_DevID_3, &d.SCP_DevID_4, &d.SCP_DevID_5};
      for (size_t k = 0; k < 6; ++k) *bytes[k] = has_id ? IdByte(v, k) : 0;
      d.Logo = Value(line, "ICONFILE=", v) ? v : std::string();
      if (hooks_ != nullptr) hooks_->DeviceAdded(device_);
    }
    if (device_ == kNone) {
      // Lines before the first Device line belong to no device.
      if (ClosesPort(line)) in_port_ = false;
      return true;
    }
    Device& d = devices_[device_];
    // The space after the name keeps "<PORTREG" lines from opening a port.
    if (line.Holds("<PORT ")) {
      in_port_ = true;
      d.Ports.emplace_back();
      port_ = d.Ports.size() - 1;
      DataPort& p = d.Ports.back();
      p.ID = 0;
      // An ID that is absent stays 0, while one too large for Integer fails the whole file. The
      // port appended above then stays in the list and its hook is not called.
      if (Value(line, "ID=", v) && !Integer(v, p.ID)) return false;
      p.Name = Value(line, "NAME=", v) ? v : std::string();
      p.Logo = Value(line, "ICONFILE=", v) ? v : std::string();
      p.Type = 0;
      if (Value(line, "TYPE=", v) && !Integer(v, p.Type)) return false;
      if (hooks_ != nullptr) hooks_->PortAdded(port_);
    }
    // Checked after the opening tag, so a port opened and closed on one line ends closed.
    if (ClosesPort(line)) in_port_ = false;
    if (in_port_ && line.Holds("<PORTREG ")) {
      int k = -1;
      for (int i = 0; i < kPortRegisterCount; ++i) {
        if (line.Holds(platform::ToUpper(kPortRegNames[i]))) k = i;
      }
      // A register name that is not in the table is passed over without an error.
      if (k >= 0) {
        if (port_ == kNone || port_ >= d.Ports.size()) return false;
        DataPort& p = d.Ports[port_];
        // Ends as 1 when at least one of the two attributes is present, which tells a value given
        // as 0 from one that is missing.
        p.PortRegEdited[k] = 0;
        if (Value(line, "IMPLEMENTED=", v)) {
          p.PortRegImpl[k] = static_cast<uint8_t>(Module1::StringValue(v));
          p.PortRegEdited[k] = 1;
        } else {
          p.PortRegImpl[k] = 0;
        }
        if (Value(line, "PRESETVALUE=", v)) {
          p.PortRegPreset[k] = static_cast<uint8_t>(Module1::StringValue(v));
          p.PortRegEdited[k] = 1;
        } else {
          p.PortRegPreset[k] = 0;
        }
      }
    }
    if (line.Holds("<RANGE ")) {
      d.Ranges.emplace_back();
      RegisterRange& r = d.Ranges.back();
      // A range without addresses covers 0x2000 to 0xFFFF.
      r.StartAddress = Value(line, "STARTADDRESS=", v) ? static_cast<uint32_t>(Module1::StringValue(v)) : 0x2000;
      r.EndAddress = Value(line, "ENDADDRESS=", v) ? static_cast<uint32_t>(Module1::StringValue(v)) : 0xFFFF;
      r.Name = Value(line, "NAME=", v) ? v : std::string();
      r.Logo = Value(line, "ICONFILE=", v) ? v : std::string();
      if (hooks_ != nullptr) hooks_->RangeAdded(d.Ranges.size() - 1);
    }
    if (line.Holds("<REGISTER ")) {
      d.Registers.emplace_back();
      register_ = d.Registers.size() - 1;
      Register& r = d.Registers.back();
      r.Address = Value(line, "ADDRESS=", v) ? static_cast<uint32_t>(Module1::StringValue(v)) : 0;
      r.RW = Value(line, "ATTRIBUTE=", v) ? v : std::string("RW");
      r.Name = Value(line, "NAME=", v) ? v : std::string();
      if (hooks_ != nullptr) hooks_->RegisterAdded(register_);
    }
    if (line.Holds("<BITFIELD ")) {
      // A bit field goes to the latest register of the current device; if there is none yet, the
      // file is refused.
      if (register_ == kNone || register_ >= d.Registers.size()) return false;
      Register& r = d.Registers[register_];
      const size_t field = r.BitFieldName.size();
      int64_t start = 0;
      int64_t stop = 0;
      // Both numbers are parsed before anything is stored, so a refused line leaves the three bit
      // field lists equally long.
      if (Value(line, "STARTBIT=", v) && !Integer(v, start)) return false;
      if (Value(line, "STOPBIT=", v) && !Integer(v, stop)) return false;
      // The low 8 bits are kept: a start bit of 256 is stored as 0.
      r.BitFieldStartBit.push_back(static_cast<uint8_t>(start));
      r.BitFieldStopBit.push_back(static_cast<uint8_t>(stop));
      r.BitFieldName.push_back(Value(line, "NAME=", v) ? v : std::string());
      if (hooks_ != nullptr) hooks_->BitFieldAdded(field);
    }
    return true;
  }

 private:
  // The largest size_t stands for no element yet, since 0 is a valid index.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<Device>& devices_;
  DeviceReaderHooks* hooks_;
  size_t device_ = kNone;
  size_t port_ = kNone;
  size_t register_ = kNone;
  bool in_port_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

// Appends the devices of one file to the list. A failure while scanning does not undo anything:
// devices taken up to the bad line stay in the list, so a caller that wants all or nothing should
// pass a list of its own.
int64_t ReadDeviceDescription(const std::filesystem::path& file, std::vector<Device>& devices,
                              DeviceReaderHooks* hooks) {
  if (file.empty() || !platform::Exists(file)) return kDeviceFileNotFound;
  std::error_code ec;
  if (std::filesystem::is_directory(platform::Resolve(file), ec)) return kDeviceFileNotFound;
  // A pipe blocks the open and a device never ends: only regular files are
  // read, checked before the open and again on what was opened.
  if (!platform::IsRegularFile(file)) return kDeviceFileInvalidFormat;
  std::unique_ptr<std::FILE, FileCloser> stream(platform::OpenRegular(file, "rb"));
  // What was swapped for something else since the look is refused as that.
  if (!stream) return platform::IsRegularFile(file) ? kDeviceFileReadError : kDeviceFileInvalidFormat;
  platform::LineReader reader(stream.get());
  ScanLine line;
  // No first line means either a failed read or an empty file; ferror tells them apart, and an
  // empty file counts as a wrong format.
  if (!reader.Next(line.raw)) return std::ferror(stream.get()) ? kDeviceFileReadError : kDeviceFileInvalidFormat;
  // The marker may stand anywhere in the first line and in any letter case, so bytes ahead of it
  // do no harm.
  if (platform::ToUpper(line.raw).find(platform::ToUpper(kDeviceFileMarker)) == std::string::npos) {
    return kDeviceFileInvalidFormat;
  }
  Scanner scanner(devices, hooks);
  while (reader.Next(line.raw)) {
    line.upper = platform::ToUpper(line.raw);
    if (!scanner.Take(line)) return kDeviceFileReadError;
  }
  // Next returns false at the end of the file and on a read error alike. Without this test, a file
  // cut off by an error would pass as complete.
  if (std::ferror(stream.get())) return kDeviceFileReadError;
  // Reached on full success alone, so a hook can treat this call as the sign that the file was
  // read to its end.
  if (hooks != nullptr) hooks->Finished();
  return kDeviceFileDone;
}

namespace Module1 {

int64_t LoadDeviceLib(const std::filesystem::path& file) { return ReadDeviceDescription(file, LibDevices); }

// Replaces the library with the files of the folder. The result is 0 in every case, also when the
// folder is missing or a file fails; failures show up as messages alone, and quiet turns those
// off.
int64_t LoadDevices(bool quiet) {
  LibDevices.clear();
  const std::filesystem::path folder = platform::Resolve(platform::Folder("libs"));
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return 0;
  std::vector<std::filesystem::path> files;
  // An error while listing ends the loop, and the files found up to then are still loaded.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) continue;
    const std::string name = platform::ToUpper(it->path().filename().string());
    // Either mark is enough and may stand anywhere in the name, so "dev_1.xml.bak" is picked up
    // too. Files of another kind are sorted out later by their first line.
    if (name.find(".XML") != std::string::npos || name.find("DEV_") != std::string::npos) files.push_back(it->path());
  }
  // Name order, so the library does not depend on the file system's order.
  std::sort(files.begin(), files.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
    // FindLibraryDevice returns the first match, so this order decides which of two files for one
    // product is used. Names equal but for their case are ordered by their raw bytes, which puts
    // "DEV_A.XML" ahead of "dev_a.xml".
    const std::string na = a.filename().string();
    const std::string nb = b.filename().string();
    const std::string ua = platform::ToUpper(na);
    const std::string ub = platform::ToUpper(nb);
    return ua != ub ? ua < ub : na < nb;
  });
  for (const auto& file : files) {
    // What is there but is no regular file (a pipe, a device) is passed over
    // and said, as a file that cannot be read.
    const bool readable = platform::IsRegularFile(file) || !platform::Exists(file);
    const int64_t result = readable ? LoadDeviceLib(file) : kDeviceFileReadError;
    // Read at start-up, unasked: the message names the file.
    if (result == kDeviceFileReadError && !quiet) {
      platform::GetMessageSink().Message("File Access Error : " + file.filename().string() + " could not be read",
                                         "Plomar");
    }
  }
  return 0;
}

}  // namespace Module1

}  // namespace plomar
