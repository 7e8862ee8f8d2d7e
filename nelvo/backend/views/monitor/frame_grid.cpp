#include "nelvo/backend/views/monitor/frame_grid.h"

#include <algorithm>
#include <cstdio>

#include "nelvo/backend/core/trace_file.h"

namespace nelvo::views {
namespace {

constexpr Rgb kFrameGridBlack{0, 0, 0};
constexpr Rgb kFrameGridWhite{255, 255, 255};
constexpr Rgb kGrey235{235, 235, 235};
constexpr Rgb kGrey220{220, 220, 220};
constexpr Rgb kErrorRed{255, 0, 0};
constexpr Rgb kStrayBit{220, 0, 0};
constexpr Rgb kFlowOn{0, 0, 176};
constexpr Rgb kFlowOff{144, 144, 144};

std::string FrameGridFormat(const char* format, long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

void AddNames(FrameGridScene& scene, const FrameGridInput& in) {
  const int L = in.leftMargin;
  const int p = in.sizes.slotPitch;
  auto name = [&](int x, int row, int extra, std::string text) {
    scene.names.push_back({x, in.top + row * p + extra, std::move(text), kFrameGridBlack, kGrey220});
  };
  const int x = L + 25;
  const DecodedControlWord& w = in.word;
  name(x, 0, 0, "PREQ");
  name(x, 2, 0, "Opcode");
  if (w.opCode == kOpPing) name(x, 3, 0, "(ping)");
  if (w.opCode == kOpRead) name(x, 3, 0, "(read)");
  if (w.opCode == kOpWrite) name(x, 3, 0, "(write)");
  name(x, 27, p / 2, "Stat Sync");
  name(x, 32, 0, "Phy Sync");
  name(x, 42, p / 2, "Dyn Sync");
  name(x, 45, 0, "Parity");
  name(x, 46, 0, "NAK");
  name(x, 47, 0, "ACK");
  if (w.opCode == kOpPing) {
    name(x, 5, 0, "SSP");
    name(x, 6, 0, "BREQ");
    name(x, 7, 0, "BREL");
    for (int s = 11; s >= 0; --s) {
      const int row = s >= 4 ? 30 - 2 * s : 39 - 2 * s;
      name(L + 10, row, 0, FrameGridFormat("Slave Stat %d", s));
      name(L + 10, row + 1, 0, FrameGridFormat("(%d)", w.slaveStatus[s]));
    }
  } else if (w.opCode == kOpRead || w.opCode == kOpWrite) {
    name(x, 5, 0, "Dev. addr.");
    name(x, 6, 0, FrameGridFormat("(%d)", w.deviceAddress));
    name(x, 15, 0, "Reg. addr.");
    name(x, 16, 0, FrameGridFormat("(0x%04x)", static_cast<long>(w.registerAddress)));
    name(x, 36, 0, "Data");
    name(x, 37, 0, FrameGridFormat("(0x%02x)", w.data));
  }
}

bool Chosen(const FrameGridInput& in, int code) {
  return std::find(in.chosenChannels.begin(), in.chosenChannels.end(), code) != in.chosenChannels.end();
}

GridText Slot(const FrameGridInput& in, int row, int column, int x, int y) {
  const int slot = row * in.columns + column;
  const int v = in.owners->entries[slot];
  const uint8_t byte = in.bits[slot];
  GridText t{x, y, FrameGridFormat("%d", byte), kFrameGridBlack, kGrey235};
  if (column == 0 && row < 48 && in.shownLane == 0) {
    if (v == kSlotErrorMark) {
      t.fill = kErrorRed;
      t.text_colour = kFrameGridWhite;
    } else if (v == kSlotAckMark) {
      t.fill = kFrameGridWhite;
    } else {
      const int shade = ControlWordRowShade(row);
      t.fill = {shade, shade, shade};
    }
    return t;
  }
  if (v == kSlotFree || v == kSlotAckMark || v == kSlotErrorMark) {
    t.text_colour = kFrameGridWhite;
    if (in.selectedChannel == kNoSelectedChannel && (byte & 0xF) != 0) t.fill = kStrayBit;
    return t;
  }
  const int code = v & 0xFFF;
  if (in.selectedChannel == kNoSelectedChannel || Chosen(in, code)) {
    t.fill = in.codeColours != nullptr && code < kChannelDefinitionCount ? in.codeColours[code] : kGrey235;
  }
  if (v & (kSlotFlowFirstBit | kSlotFlowSecondBit)) {
    t.text.assign(1, (v & kSlotFlowFirstBit) ? 'R' : 'T');
    if (byte == 1) {
      t.text_colour = kFrameGridWhite;
      t.fill = kFlowOn;
    } else {
      t.text_colour = kFlowOff;
      t.fill = kGrey235;
    }
  }
  return t;
}

}  // namespace

FrameViewSizes FrameViewSizesFor(int listTextSize) {
  switch (listTextSize) {
    case 1: return {7, 13, 7, 11, 14};
    case 2: return {7, 11, 6, 10, 12};
    case 3: return {6, 10, 5, 8, 10};
    default: return {8, 15, 8, 12, 16};
  }
}

int ControlWordRowShade(int row) {
  const bool light = (row >= 1 && row <= 3) || (row >= 24 && row <= 31) || (row >= 33 && row <= 40) ||
                     row == 45 || row == 47;
  return light ? 210 : 180;
}

FrameGridScene LayoutFrameGrid(const FrameGridInput& in) {
  FrameGridScene scene;
  const int cols = in.columns;
  const int rows = in.rows;
  const int L = in.leftMargin;
  const int p = in.sizes.slotPitch;
  const int sw = in.sizes.slotWidth;
  const int y0 = in.top;
  scene.endY = y0 + std::min(rows, 48) * p + 27;
  if (cols <= 0 || rows <= 0 || cols * rows > 4096 || in.bits == nullptr || in.owners == nullptr) return scene;
  if (in.shownLane == 0) {
    if (rows > 47) {
      scene.haveRect = true;
      scene.rect = {L + 93, y0 - 1, sw + 1, 48 * p + 5};
    }
    AddNames(scene, in);
  }
  scene.slots.reserve(static_cast<size_t>(rows) * cols);
  const int blockStep = cols * sw + 40;
  auto numbers = [&](int row, int xr, int y, bool above) {
    scene.numbers.push_back({xr - (above ? 10 : 5), y, FrameGridFormat("%d", row * cols), kFrameGridBlack, kGrey220});
    const std::string last = FrameGridFormat("%d", (row + 1) * cols - 1);
    const int n = static_cast<int>(last.size());
    scene.numbers.push_back({xr + (cols - n + 1) * sw + 10, y, last, kFrameGridBlack, kGrey220});
  };
  for (int r = 0; r < rows; ++r) {
    const int b = r / 48;
    const int line = r - 48 * b;
    const int xr = L + 95 + b * blockStep;
    const int y = y0 + line * p;
    if (line == 0) {
      numbers(r, xr, y - 15, true);
      if (b > 0) scene.lines.push_back({xr - blockStep + cols * sw, y0 + 48 * p, xr - 5, y0});
    }
    for (int c = 0; c < cols; ++c) scene.slots.push_back(Slot(in, r, c, xr + c * sw, y));
    if (line == 47 || r == rows - 1) numbers(r, xr, y + p + 4, false);
  }
  return scene;
}

FrameEntryStatus ReadFrameEntry(std::FILE* trace, uint64_t offset, FrameEntry& entry) {
  entry = FrameEntry{};
  uint8_t head[kTraceHeadSize];
  if (trace == nullptr || fseeko(trace, static_cast<off_t>(offset), SEEK_SET) != 0 ||
      std::fread(head, 1, sizeof head, trace) != sizeof head) {
    return FrameEntryStatus::kUnreadable;
  }
  const TraceRecordHead h = DecodeTraceHead(head);
  entry.columns = h.columns;
  entry.rows = static_cast<int>(std::min<uint32_t>(h.rows, 1u << 20));
  entry.bitCount = h.payloadLength;
  if (entry.bitCount == 0) return FrameEntryStatus::kUnreadable;
  if (entry.bitCount > kFrameSlots) return FrameEntryStatus::kTooLarge;
  entry.bits.resize(entry.bitCount);
  if (std::fread(entry.bits.data(), 1, entry.bitCount, trace) != entry.bitCount) return FrameEntryStatus::kUnreadable;
  if (uint64_t{h.rows} * h.columns > kFrameSlots) return FrameEntryStatus::kTooLarge;
  // The grid reads rows x columns slots: a shorter block reads as zeros.
  entry.bits.resize(kFrameSlots, 0);
  return FrameEntryStatus::kRead;
}

std::array<std::string, 2> LostFrameDump(const uint8_t* bytes, uint32_t count) {
  std::array<std::string, 2> lines;
  if (count > 4096 || bytes == nullptr) return lines;
  static const char kHex[] = "0123456789ABCDEF";
  const uint32_t digits = std::min<uint32_t>(2 * count, 200);
  for (uint32_t i = 0; i < digits; ++i) {
    const uint8_t byte = bytes[i / 2];
    lines[i / 100].push_back(kHex[(i % 2 == 0) ? byte >> 4 : byte & 15]);
  }
  return lines;
}

}  // namespace nelvo::views
