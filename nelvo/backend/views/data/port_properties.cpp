/*
 * Turns one data port's register image into the four-column grid of the properties page, with a
 * text and a shade for the cells. BuildPortProperties fixes the used bank, tints that bank's
 * column, then fills the rows from top to bottom, with small lambdas writing the two bank columns
 * and greying cells that do not apply. A later shade replaces an earlier one, so the order of
 * steps matters. In the banked rows the Comment column interprets the used bank only.
 */
#include "nelvo/backend/views/data/port_properties.h"

#include <cstdarg>
#include <cstdio>

#include "nelvo/backend/core/number_parse.h"

namespace nelvo {

namespace {

// Text beyond 127 characters is cut by vsnprintf, which still ends the buffer with a zero.
std::string PortPropertiesFormat(const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// These are row indexes into the grid's cells, so the order here is the order on the page. The
// tinting treats everything from kPacking down as banked. kLane, at 15, fills the last of the
// kPortPropertyRows rows, so a new row needs that constant raised too.
enum Row {
  kUsedBank,
  kDataMode,
  kFlowMode,
  kPayloadType,
  kWordLength,
  kPacking,
  kGrouping,
  kInterval,
  kOffset,
  kHStart,
  kHStop,
  kSampleRate,
  kChannelEnable,
  kChannelPrepare,
  kChannelReady,
  kLane,
};

constexpr const char* kChannelOrder = "Chan 8 --> Chan 1";

}  // namespace

PortPropertyGrid DashPortProperties() {
  PortPropertyGrid g;
  for (auto& row : g.cells) {
    for (PropertyCell& c : row) c.text = "-";
  }
  return g;
}

PortPropertyGrid BuildPortProperties(const RegisterImage& image, int port, const PortBanks& banks,
                                     uint32_t wordLength) {
  PortPropertyGrid g;
  const uint8_t* r = image.bytes;
  // Anything but 1 counts as bank 0, which keeps u usable as a column and register offset.
  const int u = banks.used == 1 ? 1 : 0;
  auto cell = [&](int row, int col) -> PropertyCell& { return g.cells[row][col]; };
  auto grey = [&](int row, std::initializer_list<int> cols) {
    for (int c : cols) cell(row, c).shade = CellShade::kGrey;
  };
  auto perBank = [&](int row, auto text) {
    for (int b = 0; b < 2; ++b) cell(row, 1 + b).text = text(b);
  };
  const uint8_t portCtrl = r[4];
  const bool port0 = port == 0;

  cell(kUsedBank, 0).text = PortPropertiesFormat("%d", banks.used);
  cell(kUsedBank, 3).text =
      PortPropertiesFormat("Indicated Bank (%d) ^ Inverted Bank (%d) = Used Bank (%d)", banks.indicated, banks.inverted, banks.used);
  grey(kUsedBank, {1, 2});
  // Runs before the rows are filled because the sample rate, prepare and ready rows later turn the
  // used bank's green cell grey.
  for (int row = kPacking; row < kPortPropertyRows; ++row) cell(row, 1 + u).shade = CellShade::kGreen;

  static const char* const kDataModes[] = {"Normal operation", "PRBS test", "Static 0 pattern", "Static 1 pattern"};
  // Bits 3-2 pick the data mode: 0x09 gives 2, Static 0 pattern, and its low two bits give flow
  // mode 1, TX controlled. The mask keeps the index inside the four names.
  const int dataMode = (portCtrl >> 2) & 3;
  cell(kDataMode, 0).text = PortPropertiesFormat("%d", dataMode);
  cell(kDataMode, 3).text = kDataModes[dataMode];
  grey(kDataMode, {1, 2});

  static const char* const kFlowModes[] = {"Isochronous", "TX controlled", "RX controlled", "Full Asynchronous"};
  static const char* const kPayloads[] = {"Bulk Register Access", "Implementation-defined", "Reserved", "Reserved"};
  constexpr const char* kNotOnPort0 = "Not available on data port 0";
  if (port0) {
    cell(kFlowMode, 0).text = "";
    cell(kFlowMode, 3).text = kNotOnPort0;
    grey(kFlowMode, {0, 1, 2});
    cell(kPayloadType, 0).text = PortPropertiesFormat("%d", portCtrl >> 6);
    cell(kPayloadType, 3).text = kPayloads[portCtrl >> 6];
    grey(kPayloadType, {1, 2});
  } else {
    cell(kFlowMode, 0).text = PortPropertiesFormat("%d", portCtrl & 3);
    cell(kFlowMode, 3).text = kFlowModes[portCtrl & 3];
    grey(kFlowMode, {1, 2});
    cell(kPayloadType, 0).text = "";
    cell(kPayloadType, 3).text = "Only available on data port 0";
    grey(kPayloadType, {0, 1, 2});
  }

  cell(kWordLength, 0).text = PortPropertiesFormat("%d bit(s)", wordLength);
  cell(kWordLength, 3).text = "";
  grey(kWordLength, {1, 2});

  // Banked registers sit in adjacent pairs, so bank b is read at the bank 0 offset plus b.
  auto packing = [&](int b) { return r[22 + b] & 1; };
  if (port0) {
    for (int row : {kPacking, kGrouping}) {
      cell(row, 1).text = "";
      cell(row, 2).text = "";
      cell(row, 3).text = kNotOnPort0;
    }
  } else {
    perBank(kPacking, [&](int b) { return PortPropertiesFormat("%d", packing(b)); });
    cell(kPacking, 3).text = packing(u) == 1 ? "Block per Channel" : "Block per Port";
    perBank(kGrouping, [&](int b) { return PortPropertiesFormat("%d", (r[10 + b] & 3) + 1); });
    cell(kGrouping, 3).text = packing(u) == 1 ? std::string("Used BlockGroupCount = 1")
                                              : PortPropertiesFormat("Used BlockGroupCount = %d", (r[10 + u] & 3) + 1);
  }
  grey(kPacking, {0});
  grey(kGrouping, {0});

  perBank(kInterval, [&](int b) {
    // The interval is stored minus one, high byte at 14 or 15 and low byte at 12 or 13: bytes 0x00
    // and 0x3f give 64 (0x0040).
    const int v = (r[14 + b] << 8) + r[12 + b] + 1;
    return PortPropertiesFormat("%d (0x%04x)", v, v);
  });
  cell(kInterval, 3).text = "";
  grey(kInterval, {0});

  perBank(kOffset, [&](int b) {
    // The bank's own packing bit decides the reading. With 0x05 at offset 16 and 0x01 at 18, bank
    // 0 shows 0x05 / 0x01 when the bit is set and 0x0105 when it is clear.
    return packing(b) == 1 ? PortPropertiesFormat("0x%02x / 0x%02x", r[16 + b], r[18 + b])
                           : PortPropertiesFormat("0x%04x", (r[18 + b] << 8) + r[16 + b]);
  });
  if (packing(u) == 1) {
    cell(kOffset, 3).text =
        PortPropertiesFormat("Offset = %d (0x%02x) Sub Offset = %d (0x%02x)", r[16 + u], r[16 + u], r[18 + u], r[18 + u]);
  } else {
    const int v = (r[18 + u] << 8) + r[16 + u];
    cell(kOffset, 3).text = PortPropertiesFormat("Offset = %d (0x%04x)", v, v);
  }
  grey(kOffset, {0});

  perBank(kHStart, [&](int b) { return PortPropertiesFormat("%d", r[20 + b] >> 4); });
  cell(kHStart, 3).text = "";
  grey(kHStart, {0});
  perBank(kHStop, [&](int b) { return PortPropertiesFormat("%d", r[20 + b] & 15); });
  // Start is the high nibble and stop the low one, both inclusive: 0x17 gives 7 - 1 + 1 = 7,
  // whereas 0x71 gives -5 and takes the message instead of a number.
  const int length = (r[20 + u] & 15) - (r[20 + u] >> 4) + 1;
  if (length <= 0) {
    cell(kHStop, 3).text = "Length is negative !!";
    grey(kHStop, {0, 3});
  } else {
    cell(kHStop, 3).text = PortPropertiesFormat("%d", length);
    grey(kHStop, {0});
  }

  for (int c = 0; c < 3; ++c) cell(kSampleRate, c).text = "-";
  cell(kSampleRate, 3).text = "Info not available";
  grey(kSampleRate, {0, 1, 2});

  perBank(kChannelEnable, [&](int b) { return FormatBitString(r[8 + b], 8); });
  cell(kChannelEnable, 3).text = kChannelOrder;
  grey(kChannelEnable, {0});
  // One register serves both banks here, so the value goes in the Common column.
  cell(kChannelPrepare, 0).text = FormatBitString(r[7], 8);
  cell(kChannelPrepare, 3).text = kChannelOrder;
  grey(kChannelPrepare, {1, 2});
  cell(kChannelReady, 0).text = FormatBitString(r[6], 8);
  cell(kChannelReady, 3).text = kChannelOrder;
  grey(kChannelReady, {1, 2});

  // The lane is the 3-bit Lane Control field.
  perBank(kLane, [&](int b) { return PortPropertiesFormat("%d", r[24 + b] & 7); });
  cell(kLane, 3).text = "";
  grey(kLane, {0});
  return g;
}

}  // namespace nelvo
