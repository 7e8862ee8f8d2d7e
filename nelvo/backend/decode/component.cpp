/*
 * Loads the XML description of an enumerated device into the component tables and the device's bus
 * entry. Load finds the file by manufacturer and part ID, splits its text into lines, joins
 * elements that span several lines and passes each result to TakeElement, which searches it for
 * known element and attribute names instead of parsing XML properly. Nested elements are tied
 * together by state kept between calls: the current device, port, range, register count and start
 * bit. The folder listing and the file texts are cached until ClearDevices or a change of folder.
 */
#include "nelvo/backend/decode/component.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

ComponentTables g_componentTables;

ComponentTables::ComponentTables() = default;

namespace {

// One less than the text buffer in TakeElement, so a value taken from a line fits there with its
// terminator.
constexpr size_t kLineChars = 511;

// Copies text into a fixed field, cut to fit and terminated.
void CopyField(char* dest, size_t size, std::string_view text) {
  // Size must be at least 1, as the terminator takes one byte and size - 1 would wrap at 0.
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

template <size_t N>
void CopyField(char (&dest)[N], std::string_view text) {
  CopyField(dest, N, text);
}

// Lines end at LF or CR; empty lines are dropped; a line longer than 511
// characters arrives in pieces. The byte 0x94 reads as a double quote.
std::vector<std::string> SplitDescriptionLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      if (!line.empty()) lines.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      line.clear();
      continue;
    }
    // The cast is needed where char is signed: there the byte would compare as a negative number.
    line.push_back(static_cast<unsigned char>(c) == 0x94 ? '"' : c);
    if (line.size() == kLineChars) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// An element continues while it has no '>' or its last '>' stands right
// before a quote (inside a value).
bool ElementOpen(const std::string& line) {
  // The text <port id="1" is still open, and so is one whose last mark is the > in name="a>". With
  // name="a>b"> the last mark closes the element.
  const size_t gt = line.rfind('>');
  return gt == std::string::npos || (gt + 1 < line.size() && line[gt + 1] == '"');
}

// Changes ASCII letters only, byte for byte, so the result has the same length as the input.
// GetTextAttr relies on this to use one string's positions in the other.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Number after attribute and its opening quote; false (value untouched) when
// the attribute is absent.
bool UIntAttr(const std::string& lower, std::string_view attribute, uint32_t& value) {
  // The attribute is passed with its equals sign, so "id=" is searched as id=" and the number
  // starts right after that quote.
  const size_t at = lower.find(std::string(attribute) + '"');
  if (at == std::string::npos) return false;
  value = Component::ParseValue(std::string_view(lower).substr(at + attribute.size() + 1));
  return true;
}

// The order must match the Element enum, whose values index this table. "portreg" stands before
// "port" because a search for <port would also hit <portreg.
constexpr const char* kElements[] = {"device", "portreg", "port", "range", "register", "bitfield"};
enum Element { kDevice, kPortReg, kPort, kRange, kRegister, kBitField, kNone };

}  // namespace

// A character that is no hex digit counts as 0, so a bad digit in a device ID does not shift the
// others.
int Component::HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Stops at the first character that is no digit, normally the closing quote: 0x46" gives 70. Text
// without digits gives 0, and larger numbers wrap at 32 bits.
uint32_t Component::ParseValue(std::string_view text) {
  uint32_t base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint32_t value = 0;
  for (char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) break;
    value = value * base + static_cast<uint32_t>(HexDigit(c));
  }
  return value;
}

int Component::GetTextAttr(std::string_view lower, std::string_view line, std::string_view attribute, char* dest,
                           size_t destSize) {
  const std::string key = std::string(attribute) + '"';
  const size_t at = lower.find(key);
  // The name is found in the lowercase copy and the value cut from the original, which keeps its
  // case. Unequal lengths would make the positions meaningless. On -1 dest is untouched, so
  // callers keep their earlier value.
  if (at == std::string_view::npos || lower.size() != line.size()) return -1;
  const size_t start = at + key.size();
  size_t end = line.find('"', start);
  // Without a closing quote the value runs to the end of the line. An empty value still returns 1
  // and empties dest.
  if (end == std::string_view::npos) end = line.size();
  if (dest != nullptr && destSize > 0) CopyField(dest, destSize, line.substr(start, end - start));
  return 1;
}

std::string Component::FileName(uint32_t manufacturerId, uint32_t partId) {
  char name[40];
  // The masks hold each ID to four digits: 0x0102 and 0x0A0B give Dev_0102_0a0b.xml.
  std::snprintf(name, sizeof name, "Dev_%04x_%04x.xml", manufacturerId & 0xFFFF, partId & 0xFFFF);
  return name;
}

// Leaves each range with a numbered name, which stays until a range element supplies its own.
void Component::ResetRanges(int device) {
  for (int r = 0; r < kRangesPerDevice; ++r) {
    RegisterRange& range = tables_.ranges[device][r];
    range = RegisterRange{};
    std::snprintf(range.name, sizeof range.name, "dev %d range %d", device, r);
  }
}

// The only place here that sets the register counts back to 0; Load keeps them. Port descriptions
// are not touched, as Load resets those of its own device.
void Component::ClearDevices() {
  currentDevice_ = -1;
  listed_ = false;
  fileNames_.clear();
  texts_.clear();
  for (int d = 0; d < kBusDevices; ++d) {
    for (auto& reg : tables_.registers[d]) reg = RegisterDescription{};
    ResetRanges(d);
    registerCount_[d] = 0;
  }
}

void Component::Load(int device, const std::filesystem::path& folder) {
  if (device < 0 || device >= kBusDevices) return;
  currentDevice_ = device;
  ResetRanges(device);
  rangeIndex_ = 0;
  startBit_ = 0;
  currentPort_ = -1;
  // Only this device's ports: the other devices keep theirs.
  for (auto& port : tables_.ports[device]) port = PortDescription{};

  const DeviceEntry& entry = bus_.devices[device];
  // The folder is listed once and the listing reused, so a file added later is found only after
  // ClearDevices or a change of folder. The texts go too, since their key is the file name without
  // the folder.
  if (!listed_ || folder != listedFolder_) {
    listed_ = true;
    listedFolder_ = folder;
    fileNames_.clear();
    texts_.clear();
    const std::filesystem::path dir = platform::Resolve(folder.empty() ? platform::Folder("libs") : folder);
    std::error_code ec;
    // With the error code a missing or unreadable folder throws nothing: the loop ends, and the
    // list keeps the names gathered so far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      fileNames_.insert(Lower(it->path().filename().string()));
    }
  }
  // Names are matched without regard to case, as the file system layer does.
  const std::string name = Lower(FileName(entry.manufacturerId, entry.partId));
  // A device without a file ends here with its ports and ranges already reset, so nothing of an
  // earlier device stays in them.
  if (!fileNames_.count(name)) return;
  auto known = texts_.find(name);
  if (known == texts_.end()) {
    const std::filesystem::path dir = folder.empty() ? platform::Folder("libs") : folder;
    // A read that yields no text is remembered as well and is not tried again for the next device
    // of the same kind.
    known = texts_.emplace(name, platform::ReadFile(dir / FileName(entry.manufacturerId, entry.partId))).first;
  }
  const std::optional<std::string>& text = known->second;
  if (!text) return;

  const std::vector<std::string> lines = SplitDescriptionLines(*text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (line.find('<') != std::string::npos) {
      // Joins a split element, so <port id="1" followed by name="x"> is taken as one. Advancing i
      // keeps the joined lines from being handled again. The loop also ends at 511 characters or
      // at the last line.
      while (ElementOpen(line) && line.size() < kLineChars && i + 1 < lines.size()) {
        line += lines[++i];
        if (line.size() > kLineChars) line.resize(kLineChars);
      }
    }
    TakeElement(Lower(line), line);
  }
}

void Component::TakeElement(const std::string& lower, const std::string& line) {
  const int n = currentDevice_;
  Element element = kNone;
  bool closing = false;
  // At most one element is taken from a line, the first match in table order rather than in text
  // order.
  for (int e = 0; e < kNone && element == kNone; ++e) {
    if (lower.find(std::string("<") + kElements[e]) != std::string::npos) {
      element = static_cast<Element>(e);
    } else if (lower.find(std::string("</") + kElements[e]) != std::string::npos) {
      element = static_cast<Element>(e);
      closing = true;
    }
  }
  if (element == kNone) return;

  DeviceEntry& dev = bus_.devices[n];
  char text[512];
  uint32_t value = 0;
  if (closing) {
    // The count moves on at the closing tag, so the bitfields between the two tags go to the
    // register that was opened. Other closing tags change nothing.
    if (element == kRegister && registerCount_[n] < kMaxRegisterCount) ++registerCount_[n];
    return;
  }
  switch (element) {
    case kDevice: {
      GetTextAttr(lower, line, "name=", dev.name, sizeof dev.name);
      GetTextAttr(lower, line, "iconfile=", dev.partLogoFile, sizeof dev.partLogoFile);
      if (GetTextAttr(lower, line, "deviceid=", text, sizeof text) == 1) {
        std::string_view id(text);
        if (id.size() >= 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X')) id.remove_prefix(2);
        int d[12] = {};
        // Twelve hex digits, read from the left: 210102030405 gives version 2, unique ID 1,
        // manufacturer 0x0102, part 0x0304 and class 0x05. Digits missing at the end count as 0.
        // These values replace the IDs read from the bus.
        for (size_t k = 0; k < 12 && k < id.size(); ++k) d[k] = HexDigit(id[k]);
        dev.version = static_cast<uint8_t>(d[0]);
        dev.uniqueId = static_cast<uint8_t>(d[1]);
        dev.manufacturerId = static_cast<uint32_t>(d[2] << 12 | d[3] << 8 | d[4] << 4 | d[5]);
        dev.partId = static_cast<uint32_t>(d[6] << 12 | d[7] << 8 | d[8] << 4 | d[9]);
        dev.deviceClass = static_cast<uint8_t>(d[10] << 4 | d[11]);
        char logo[64];
        // The logo belongs to the manufacturer, so it uses the ID just parsed; without a deviceid
        // attribute logoPath keeps its value.
        std::snprintf(logo, sizeof logo, "c:\\qvo\\ziravovor\\libs\\%04x.png", dev.manufacturerId);
        CopyField(dev.logoPath, platform::NativePath(logo).string());
      }
      platform::DebugLog("Device " + std::to_string(n) + " Name [" + dev.name + "]\n ");
      break;
    }
    case kPort: {
      value = 0;
      UIntAttr(lower, "id=", value);
      if (value >= kDescribedPorts) {
        // With -1 the portreg elements that follow are dropped instead of landing in the previous
        // port.
        currentPort_ = -1;
        break;
      }
      currentPort_ = static_cast<int>(value);
      PortDescription& port = tables_.ports[n][currentPort_];
      uint32_t type = 0;
      UIntAttr(lower, "type=", type);
      port.type = static_cast<uint8_t>(type);
      GetTextAttr(lower, line, "name=", port.name, sizeof port.name);
      // An absent attribute leaves the field as it was, so it is emptied first.
      port.iconFile[0] = '\0';
      GetTextAttr(lower, line, "iconfile=", port.iconFile, sizeof port.iconFile);
      char log[400];
      std::snprintf(log, sizeof log, "g_Device_UserPorts[%d][%d] name [%s]type %d IconFile [%s]\n", n, currentPort_,
                    port.name, port.type, port.iconFile);
      platform::DebugLog(log);
      break;
    }
    case kPortReg: {
      if (currentPort_ < 0) break;
      uint32_t implemented = 0, preset = 0;
      UIntAttr(lower, "implemented=", implemented);
      UIntAttr(lower, "presetvalue=", preset);
      // The lowercase copy is passed twice so that the value itself comes back in lowercase for
      // the comparison with kPortRegisterNames.
      if (GetTextAttr(lower, lower, "name=", text, sizeof text) != 1) break;
      const std::string_view name(text);
      for (int c = 0; c < kPortRegisterCount; ++c) {
        // Compares only the beginning, so a name with a suffix still matches. If one table name
        // begins another, the earlier entry wins.
        if (name.substr(0, std::strlen(kPortRegisterNames[c])) == kPortRegisterNames[c]) {
          PortDescription& port = tables_.ports[n][currentPort_];
          port.preset[c] = static_cast<uint8_t>(preset);
          port.implemented[c] = static_cast<uint8_t>(implemented);
          break;
        }
      }
      break;
    }
    case kRange: {
      RegisterRange& range = tables_.ranges[n][rangeIndex_];
      GetTextAttr(lower, line, "name=", range.name, sizeof range.name);
      GetTextAttr(lower, line, "iconfile=", range.iconFile, sizeof range.iconFile);
      if (UIntAttr(lower, "startaddress=", range.startAddress)) {
        char log[100];
        std::snprintf(log, sizeof log, "RANGE == Device %d - range %d BeginAddress 0x%X\n", n, rangeIndex_,
                      range.startAddress);
        platform::DebugLog(log);
      }
      if (UIntAttr(lower, "endaddress=", range.endAddress)) {
        range.state = 0;
        // The end address completes a range; one without it is overwritten by the next range
        // element. At the last index the position stays, and further ranges replace that entry.
        if (rangeIndex_ < kRangesPerDevice - 1) ++rangeIndex_;
      }
      break;
    }
    case kRegister: {
      RegisterDescription& reg = tables_.registers[n][registerCount_[n]];
      GetTextAttr(lower, line, "name=", reg.label, sizeof reg.label);
      if (UIntAttr(lower, "address=", reg.address)) {
        // Only an address defines the register. Its bit slots are emptied and the start bit
        // returns to 0, so bitfields begin without leftovers.
        for (auto& slot : reg.bits) slot = BitFieldSlot{};
        reg.defined = 1;
        startBit_ = 0;
      }
      break;
    }
    case kBitField: {
      RegisterDescription& reg = tables_.registers[n][registerCount_[n]];
      uint32_t start = 0, stop = 0;
      // The start bit is also the slot index, hence the limit of 7. When it is absent or too
      // large, the previous start bit still applies.
      if (UIntAttr(lower, "startbit=", start) && start <= 7) startBit_ = static_cast<int>(start);
      BitFieldSlot& slot = reg.bits[startBit_];
      if (UIntAttr(lower, "stopbit=", stop)) {
        // Computed in signed 64 bits so that a stop bit below the start gives a negative width,
        // which is rejected, instead of wrapping. Start 4 and stop 6 give 3; start 0 and stop 9
        // give 10, which is not stored.
        const int64_t width = int64_t{stop} - startBit_ + 1;
        if (width >= 0 && width <= 8) slot.width = static_cast<uint8_t>(width);
      }
      if (GetTextAttr(lower, line, "name=", slot.label, sizeof slot.label) == 1) slot.kind = 4;
      break;
    }
    default:
      break;
  }
}

}  // namespace nelvo
