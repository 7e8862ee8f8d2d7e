/*
 * Turns dialog control values into export settings and back, without touching a window. An opening
 * function fills the controls from the settings, the update function applies the two "all"
 * switches at once and answers what to enable, and the store functions write the remaining fields
 * when the export is confirmed. The data export also needs the port list that was shown, because
 * its table translates a list position into the port id. Frame numbers and paths pass through
 * ParseFrameNumber and StoredPath, so the settings hold bounded values whatever was typed.
 */
#include "nelvo/backend/export/export_dialog_model.h"

#include <cstdio>
#include <limits>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"

namespace nelvo::exportdlg {

// "  +12x" gives 12, "-5" gives -5 and "99999999999" gives 2147483647. No input is rejected.
int32_t ParseFrameNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // The limit is one above the largest int32_t, so that -2147483648 can still be reached through
  // the negative branch; the positive branch lowers it by one.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;  // keeps going past the digits without overflowing
  }
  if (negative) return static_cast<int32_t>(-value);
  return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(value);
}

std::string StoredPath(std::string_view text) {
  if (text.size() <= kMaxPathBytes) return std::string(text);
  // text[end] is the first byte to be dropped. If it is a continuation byte, the cut lies inside a
  // character and moves back to that character's lead byte, which is dropped too.
  size_t end = kMaxPathBytes;
  // Never leave half a character behind: back up over continuation bytes.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

MsgControls MsgOpening(const ExportSettings& s) {
  MsgControls c;
  // Settings are shared with the data export, so the kind may be 4 to 8 here; such a kind opens
  // the dialog on type 0.
  c.type = s.kind >= 0 && s.kind < kMsgKinds ? s.kind : 0;
  c.allFrames = s.allFrames == 1;
  c.allDevices = s.allDevices == 1;
  c.deviceBoxes = s.deviceMask & 0xFFFF;
  c.ping = (s.messageTypes & 1) != 0;
  c.write = (s.messageTypes & 2) != 0;
  c.read = (s.messageTypes & 4) != 0;
  c.firstFrame = std::to_string(s.firstFrame);
  c.lastFrame = std::to_string(s.lastFrame);
  c.path = s.path;
  return c;
}

MsgEnables MsgUpdate(ExportSettings& s, bool allFrames, bool allDevices, int shownType) {
  s.allFrames = allFrames ? 1 : 0;
  s.allDevices = allDevices ? 1 : 0;
  MsgEnables e;
  const bool known = s.kind >= 0 && s.kind < kMsgKinds;
  // For a foreign kind the enables follow the type on screen, and chooseType stays -1 so that the
  // choice is left alone.
  int kind = known ? s.kind : shownType;
  if (kind < 0 || kind >= kMsgKinds) kind = 0;
  e.chooseType = known ? kind : -1;
  if (kind == 1) {
    // Control words have no device or opcode filter.
    e.opcodes = false;
    e.deviceChoices = false;
    e.deviceBoxes = false;
  } else {
    e.deviceBoxes = !allDevices;
  }
  e.frameFields = !allFrames;
  return e;
}

void MsgStore(const MsgControls& c, ExportSettings& s) {
  s.path = StoredPath(c.path);
  s.allDevices = c.allDevices ? 1 : 0;
  // Bits above the 16 device boxes are dropped.
  s.deviceMask = c.deviceBoxes & 0xFFFF;
  s.allFrames = c.allFrames ? 1 : 0;
  s.lastFrame = ParseFrameNumber(c.lastFrame);
  s.firstFrame = ParseFrameNumber(c.firstFrame);
  s.messageTypes = (c.ping ? 1u : 0u) + (c.write ? 2u : 0u) + (c.read ? 4u : 0u);
  // With no type chosen the earlier kind stays in the settings.
  if (c.type >= 0 && c.type < kMsgKinds) s.kind = c.type;
}

void StatsStore(std::string_view pathField, ExportSettings& s) { s.path = StoredPath(pathField); }

PortList BuildPortList(std::span<const uint8_t, kDataPortIds> active) {
  PortList list;
  for (int id = 0; id < kDataPortIds; ++id) {
    if (active[id] == 0) continue;
    char label[32];
    std::snprintf(label, sizeof label, "Dev %d Port %d", id / 15, id % 15);
    // The label count before the append is the new entry's position, so the table has to be
    // written first. Active ids 3 and 17 give table[0] = 3 and table[1] = 17, the second labelled
    // "Dev 1 Port 2".
    list.table[list.labels.size()] = static_cast<uint8_t>(id);
    list.labels.emplace_back(label);
  }
  return list;
}

std::array<uint8_t, kDataPortIds> DecodedPortActivity() {
  std::array<uint8_t, kDataPortIds> active{};
  for (int d = 0; d < kBusDevices; ++d) {
    // The flat index has to match the device x 15 + port ids used by the port list and the export.
    for (int p = 0; p < kDevicePorts; ++p) active[d * kDevicePorts + p] = g_busTables.portSeen[d][p];
  }
  return active;
}

std::array<uint8_t, kDataPortIds> DecodedPortsWithSamples() {
  std::array<uint8_t, kDataPortIds> ports = DecodedPortActivity();
  for (int id = 0; id < kDataPortIds; ++id) {
    // Relaxed order is enough, since only the count itself is looked at.
    if (ChannelSampleCount[id].load(std::memory_order_relaxed) <= 0) ports[id] = 0;
  }
  return ports;
}

std::vector<std::string> ChannelLabels() { return {"all", "1", "2", "3", "4", "5", "6", "7", "8"}; }

std::string DataStore(const DataControls& c, const PortList& ports, ExportSettings& s) {
  s.path = StoredPath(c.path);
  if (c.kind >= 4 && c.kind <= 8) s.kind = c.kind;
  // A position outside 0 to 255, such as -1 for no choice, becomes 255. The list has at most 180
  // entries, so table[255] is 0 and the data port falls back to id 0.
  auto position = [](int p) { return p < 0 || p > 255 ? kNoPosition : static_cast<uint8_t>(p); };
  s.dataPort = ports.table[position(c.portPosition)];
  s.channel = position(c.channelPosition);
  s.allFrames = c.allFrames ? 1 : 0;
  s.lastFrame = ParseFrameNumber(c.lastFrame);
  s.firstFrame = ParseFrameNumber(c.firstFrame);
  // The filter follows the stored kind, so with no type chosen it is that of the earlier kind.
  if (s.kind == 8) return kDataBinFilter;
  if (s.kind >= 4 && s.kind <= 7) return kDataCsvFilter;
  return {};
}

// "run1.vmt" becomes "run1raw.txt". A path without ".vmt", or of four characters or fewer, is
// returned unchanged.
std::string RawInitialPath(std::string_view tracePath) {
  std::string path(tracePath);
  if (path.size() > 4) {
    size_t at = path.find(".vmt");
    if (at != std::string::npos) path = path.substr(0, at) + "raw.txt";
  }
  return path;
}

// The extension comes without its dot, and the path is taken to end in three extension characters:
// "run1raw.txt" with "bin" gives "run1raw.bin".
std::string RawPathForFormat(std::string_view path, std::string_view ext) {
  // Shorter than the extension: the whole text is replaced.
  if (path.size() < 3) return std::string(ext);
  return std::string(path.substr(0, path.size() - 3)).append(ext);
}

}  // namespace nelvo::exportdlg
