/*
 * Works out the stream on one data port by replaying a script's register writes and frame-shape
 * changes. GetStreamInfo feeds the matching events through Apply into one PortState, which holds
 * the port's common fields and two banks. A frame-control write picks a bank and, if that bank has
 * channels, lays the directive items over it and has the state turned into a Stream. Event order
 * matters, since each Stream reflects the writes made before it.
 */
#include <bit>

#include "plomar/model/module1.h"
#include "plomar/script/stream_library_upkeep.h"

namespace plomar::scriptfile {

namespace {

struct Bank {
  uint64_t mask = 0;
  int64_t count = 0;
  int64_t groupCode = 0;
  uint64_t intervalCode = 0;
  int64_t offset1 = 0;
  int64_t offset2 = 0;
  int64_t hStart = 0;
  int64_t hStop = 0;
  int64_t packing = 0;
  int64_t lane = 0;
};

struct PortState {
  int64_t flow = 0;
  int64_t dataMode = 0;
  int64_t invert = 0;
  int64_t wordLength = 0;
  Bank banks[2];
  uint64_t lastFrameCtrl = 0;
  uint32_t lastFrameCtrlEvent = 0;
};

void Apply(PortState& s, int bank, uint64_t key, uint64_t data, bool directive) {
  Bank& b = s.banks[bank];
  switch (key) {
    case 0x02:
      // Three fields share this value: 0x16 gives flow 2, data mode 1 and invert 1. They belong to
      // the port, so both banks see them.
      s.flow = static_cast<int64_t>(data & 3);
      s.dataMode = static_cast<int64_t>((data >> 2) & 3);
      s.invert = static_cast<int64_t>((data >> 4) & 1);
      break;
    case 0x03:
      // Directives give the register's word length too, so a PDM stream
      // (sample length 1) can come from a directive.
      s.wordLength = static_cast<int64_t>(data & 0x1F);
      break;
    case 0x20:
      if (directive) {
        // In a directive the value is a channel count and the mask is built from it: 3 gives mask
        // 7. A count of 64 is handled apart because shifting a 64-bit value by 64 is undefined.
        b.count = static_cast<int64_t>(std::min<uint64_t>(data, 64));
        b.mask = b.count >= 64 ? ~uint64_t{0} : (uint64_t{1} << b.count) - 1;
      } else {
        // In a register write the value is the channel mask itself, so 0x05 counts as 2 channels.
        // Only the low 8 bits are counted.
        b.mask = data;
        b.count = std::popcount(data & 0xFF);
      }
      break;
    case 0x21:
      b.groupCode = static_cast<int64_t>(data & 3);
      break;
    case 0x22:
      // The interval arrives in two halves, in either order, and each write keeps the other half:
      // 0xFF here and 1 under key 0x23 give 0x1FF, which becomes an interval of 512.
      b.intervalCode = (b.intervalCode & 0xFF00) | (data & 0xFF);
      break;
    case 0x23:
      b.intervalCode = ((data * 256) + (b.intervalCode & 0xFF)) & 0xFFFF;
      break;
    case 0x24:
      b.offset1 = static_cast<int64_t>(data);
      break;
    case 0x25:
      b.offset2 = static_cast<int64_t>(data);
      break;
    case 0x26:
      b.hStart = static_cast<int64_t>((data >> 4) & 0xF);
      b.hStop = static_cast<int64_t>(data & 0xF);
      break;
    case 0x27:
      b.packing = static_cast<int64_t>(data & 1);
      break;
    case 0x28:
      b.lane = static_cast<int64_t>(data & 7);
      break;
    default:
      break;
  }
}

// The "KEY=VALUE" items before the last ";".
std::vector<std::pair<uint64_t, uint64_t>> Items(const std::string& directive) {
  std::vector<std::pair<uint64_t, uint64_t>> items;
  size_t start = 0;
  for (;;) {
    const size_t end = directive.find(';', start);
    if (end == std::string::npos) break;
    const std::string item = directive.substr(start, end - start);
    const size_t eq = item.find('=');
    if (eq != std::string::npos) {
      // A second "=" ends the value, so "A=1=2;" yields the value text "1". An item without "=" is
      // dropped.
      const size_t next = item.find('=', eq + 1);
      items.emplace_back(Module1::StringValue(item.substr(0, eq)),
                         Module1::StringValue(item.substr(eq + 1, next == std::string::npos ? next : next - eq - 1)));
    }
    start = end + 1;
  }
  return items;
}

void StreamLibraryDirectivesFill(Stream& out, const PortState& s, int bank) {
  const Bank& b = s.banks[bank];
  out.iPortFlowMode = s.flow;
  out.iPortDataMode = static_cast<uint8_t>(s.dataMode);
  // Word length, interval and group code are held as one less than their meaning: a word length of
  // 15 is a sample length of 16.
  out.iSampleLength = s.wordLength + 1;
  out.iPortEnable = static_cast<int64_t>(b.mask);
  out.iNbrOfChannels = b.count;
  out.iSampleInterval = static_cast<int64_t>(b.intervalCode) + 1;
  out.iHStart = b.hStart;
  out.iHStop = b.hStop;
  out.iBlockGroupCount = b.groupCode + 1;
  out.iBlockPackingMode = b.packing;
  out.iDataLane = b.lane;
  out.fSampleRate = 0.0;
  if (b.packing == 0) {
    // With packing off the two offsets are the low and high part of one number: 4 and 1 give 260.
    // Otherwise they stay separate.
    out.iBlockOffset = b.offset2 * 256 + b.offset1;
    out.iSubBlockOffset = 0;
  } else {
    out.iBlockOffset = b.offset1;
    out.iSubBlockOffset = b.offset2;
  }
}

}  // namespace

Stream GetStreamInfo(const std::vector<MsgEvent>& events, int64_t slave, int64_t port, const std::string& directive) {
  PortState state;
  const auto items = Items(directive);
  std::vector<Stream> built;
  for (size_t i = 0; i < events.size(); ++i) {
    const MsgEvent& ev = events[i];
    uint64_t address = 0;
    uint64_t data = 0;
    if (ev.Name == "WRITE") {
      address = Module1::StringValue(ev.ParameterValue[1]);
      data = Module1::StringValue(ev.ParameterValue[2]);
    } else if (ev.Name == "SET FRAME SHAPE") {
      // A frame-shape change is rewritten as the frame-control write it stands for: bank 1 gives
      // 0x70, and row code 3 with column code 1 gives 25, which is split again below by data >> 3
      // and data & 7.
      address = 0x60 + 16 * Module1::StringValue(ev.ParameterValue[1]);
      data = 8 * Module1::StringValue(ev.ParameterValue[2]) + Module1::StringValue(ev.ParameterValue[3]);
    } else {
      continue;
    }
    const int64_t device = LineInteger(ev.ParameterValue[0]);
    // Device 15 addresses every slave, as field 15 below addresses every port.
    if (device != slave && device != 15) continue;
    if (address == 0x60 || address == 0x70) {
      state.lastFrameCtrl = data;
      state.lastFrameCtrlEvent = static_cast<uint32_t>(i);
      // The invert bit swaps the banks: with invert 1, a write to 0x60 selects bank 1.
      const int bank = static_cast<int>((address == 0x70 ? 1 : 0) ^ state.invert);
      if (state.banks[bank].count == 0) continue;
      for (const auto& [key, value] : items) Apply(state, bank, key, value, true);
      Stream s;
      StreamLibraryDirectivesFill(s, state, bank);
      s.iStartFrame = static_cast<uint32_t>(i);
      s.iFrameCols = static_cast<uint8_t>(data & 7);
      s.iFrameRows = static_cast<uint16_t>(data >> 3);
      s.Name = "Slave " + std::to_string(slave) + ", Port " + std::to_string(port);
      built.push_back(std::move(s));
    } else if (address >= 0x100 && address <= 0xFFE) {
      // The address holds port, bank and key: 0x234 is port 2, bank 1, key 0x24, as the mask 0x2F
      // takes out the bank bit.
      const int64_t field = static_cast<int64_t>((address >> 8) & 0xF);
      if (field != port && field != 15) continue;
      Apply(state, static_cast<int>((address >> 4) & 1), address & 0x2F, data, false);
    }
  }
  if (!built.empty()) {
    // Searches from the end for the last stream that compares greater than the one before it. A
    // single stream skips the loop.
    for (size_t n = built.size() - 1; n >= 1; --n) {
      if (built[n].Compare(built[n - 1]) > 0) return built[n];
    }
    return built.back();
  }
  Stream preset;
  if (items.empty()) return preset;
  // The preset always uses bank 0, on top of whatever the register writes left there.
  for (const auto& [key, value] : items) Apply(state, 0, key, value, true);
  StreamLibraryDirectivesFill(preset, state, 0);
  preset.Name = "Preset";
  preset.iStartFrame = state.lastFrameCtrlEvent;
  preset.iFrameCols = static_cast<uint8_t>(state.lastFrameCtrl & 7);
  preset.iFrameRows = static_cast<uint16_t>(state.lastFrameCtrl >> 3);
  return preset;
}

}  // namespace plomar::scriptfile
