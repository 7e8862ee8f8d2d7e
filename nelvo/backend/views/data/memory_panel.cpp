/*
 * Lays out a device's register memory as boxes and values, either raw with 16 addresses to a row
 * or decoded with one register and its bit fields to a row. MemoryPanelState holds the device, the
 * address range and a separate first address for each view. Choosing a device or range goes
 * through Apply, which moves the current view to the range's start; Scroll then moves it within
 * the range. BuildMemoryScreen reads that state and emits only the rows that meet the request's
 * visible band.
 */
#include "nelvo/backend/views/data/memory_panel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "nelvo/backend/views/monitor/register_catalogue.h"

namespace nelvo::views {

namespace {

constexpr int kRawTop = 55, kRawPitch = 16, kRawHeight = 15;
constexpr int kDecodedTop = 56, kDecodedPitch = 26;

// The format must take exactly one int-sized argument; text beyond 47 characters is cut.
std::string MemoryText(const char* format, unsigned value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void Cell(RegisterScreen& s, int x, int y, int w, int h, Rgb fill, std::string text = {}, std::string second = {},
          int border = 0, int fontOffset = 0) {
  s.boxes.push_back({x, y, w, h, fill, std::move(text), std::move(second), border, fontOffset, 6});
}

// The read and written value of one register under the panel's rules: each
// only when seen, the one of the last access bold, in `points` (of the
// condensed face when asked).
// The read value takes the room up to the written one, that one the room
// up to its cell's right edge `end`.
struct ValueFont {
  double points = 8;
  bool condensed = false;
  int gap = 2;  // kept free before the written value
};
void Values(RegisterScreen& s, const RegisterAccess& a, Rgb fill, int readX, int writeX, int end, int y,
            const char* format, int shift = 0, unsigned mask = 0xFF, ValueFont font = {}) {
  // Bit 0 of flags marks the last access as a read, bit 1 a written value and bit 2 a read value.
  // Flags 5 gives the read value alone in bold; flags 6 gives both, with the written one bold.
  const bool lastRead = (a.flags & 1) != 0;
  if (a.flags & 4)
    s.values.push_back({readX, y, MemoryText(format, (a.read >> shift) & mask), kRegisterReadColour, fill,
                        font.points, lastRead, writeX - readX - font.gap, font.condensed});
  if (a.flags & 2)
    s.values.push_back({writeX, y, MemoryText(format, (a.written >> shift) & mask), kRegisterWriteColour, fill,
                        font.points, !lastRead, end - writeX - 1, font.condensed});
}

// Two values of "0x%02X" share a RAW cell of 50 pixels, 23 and 24 of them
// each: the normal face ellipsised the bold one even at 6 points, the
// condensed face holds "0xDD" bold whole at 6.5.
constexpr ValueFont kRawValueFont{6.5, true, 0};

Rgb FieldColour(uint32_t kind, bool dark, Rgb rowFill) {
  static constexpr Rgb light[] = {{250, 130, 250}, {240, 240, 20}, {220, 220, 220}, {90, 255, 90}};
  static constexpr Rgb darker[] = {{240, 120, 240}, {230, 230, 20}, {210, 210, 210}, {80, 245, 80}};
  // Kinds 1 to 4 index the tables from 0; anything else keeps the row's own colour.
  if (kind < 1 || kind > 4) return rowFill;
  return dark ? darker[kind - 1] : light[kind - 1];
}

// Counts rows until the range's end or the panel's height is reached, and never fewer than one. In
// a long range a height of 100 gives 5 rows, as 100 - 80 - 30 is the first result not above zero.
int RawRowCount(const MemoryPanelState& st, int h) {
  int rows = 0;
  for (;;) {
    ++rows;
    if (st.range().end <= st.first_raw() + uint32_t(kRawPitch * rows)) break;
    if (h - kRawPitch * rows - 30 <= 0) break;
  }
  return rows;
}

// Only the height limits this count: 100 gives 3 rows, since 100 - 78 - 30 is below zero.
int DecodedRowCount(int h) {
  int rows = 0;
  do ++rows;
  while (h - kDecodedPitch * rows - 30 > 0);
  return rows;
}

// Rows of the given pitch from top that meet the visible band.
void Visible(const MemoryScreenRequest& r, int rows, int top, int pitch, int height, int& first, int& end) {
  // The result is half-open, first to end - 1. A row that only touches the band's edge is left
  // out: raw row 0 spans 55 to 70, so visibleTop 70 skips it.
  first = 0;
  while (first < rows && top + pitch * first + height <= r.visibleTop) ++first;
  end = first;
  while (end < rows && top + pitch * end < r.visibleBottom) ++end;
}

void RawHeader(RegisterScreen& s) {
  Cell(s, 10, 30, 70, 25, kRegisterHeaderFill, "Address");
  for (unsigned i = 0; i < 16; ++i) Cell(s, 80 + 50 * int(i), 30, 50, 25, kRegisterHeaderFill, MemoryText("0x%1X", i), "Rd  Wr");
}

void RawRow(RegisterScreen& s, const MemoryScreenRequest& r, int device, int x, int y, uint32_t a) {
  const Rgb fill = (a & 0x10) ? kRegisterOddRow : kRegisterEvenRow;
  // Masking aligns the row to 16 and keeps 16 address bits, so a first address of 0x0128 is shown
  // as row 0x0120.
  const uint32_t base = a & 0xFFF0;
  Cell(s, x, y, 70, kRawHeight, fill, MemoryText("0x%04X", base), {}, 1);
  for (int i = 0; i < 16; ++i) Cell(s, x + 70 + 50 * i, y, 50, kRawHeight, fill, {}, {}, 1);
  for (int i = 0; i < 16; ++i)
    Values(s, RegisterAccessAt(r.images, device, base + uint32_t(i)), fill, x + 72 + 50 * i, x + 95 + 50 * i,
           x + 120 + 50 * i, y + 2, "0x%02X", 0, 0xFF, kRawValueFont);
}

void DecodedHeader(RegisterScreen& s) {
  Cell(s, 10, 30, 60, 25, kRegisterHeaderFill, "Address");
  Cell(s, 70, 30, 160, 25, kRegisterHeaderFill, "Name");
  // Column 0 is the whole byte; columns 1 to 8 run from bit 7 down to bit 0, the order the rows
  // use.
  for (int i = 0; i < 9; ++i)
    Cell(s, 230 + 75 * i, 30, 75, 25, kRegisterHeaderFill, i == 0 ? "Hex" : MemoryText("bit %d", unsigned(8 - i)),
         "Rd     Wr");
}

void DecodedRow(RegisterScreen& s, const MemoryScreenRequest& r, int device, int x, int y, uint32_t address) {
  static const ComponentTables kNoDescriptions;
  // DescribeRegister takes the tables by reference, so a null store is replaced by empty ones.
  const RegisterLookup d = DescribeRegister(r.store ? *r.store : kNoDescriptions, device, address);
  const Rgb fill = (address & 1) ? kRegisterOddRow : kRegisterEvenRow;
  Cell(s, x, y, 60, 26, fill, MemoryText("0x%04x", address));
  Cell(s, x + 60, y, 160, 26, fill, d.name, d.group);
  Cell(s, x + 220, y, 75, 26, fill);
  // Past 16 bits the images hold nothing of this device: no values.
  const RegisterAccess a = RegisterAccessAt(r.images, device, address);
  Values(s, a, fill, x + 230, x + 265, x + 295, y, "0x%02X");

  // A field of the kind of the one just before it takes the darker colour,
  // so neighbouring fields of one kind stay apart.
  Rgb bitFill[8];
  std::fill(std::begin(bitFill), std::end(bitFill), fill);
  uint32_t previous = 0;
  for (int i = 0; i < 8; ++i) {
    const BitFieldDescription& f = d.slots[i];
    const int n = f.width;
    if (n == 0) continue;
    bool dark = false;
    if (f.kind >= 1 && f.kind <= 4) {
      // Clearing previous after a dark field makes colours alternate: three neighbouring fields of
      // kind 2 come out light, dark, light.
      dark = previous == f.kind;
      previous = dark ? 0 : f.kind;
    }
    const Rgb c = FieldColour(f.kind, dark, fill);
    // The slot index is the field's lowest bit, while columns start at bit 7. A field at bit 4 of
    // width 3 starts 8 - 4 - 3 = 1 column in and covers bits 6 to 4.
    Cell(s, x + 295 + 75 * (8 - i - n), y + 13, 75 * n, 13, c, f.name, {}, 0, -1);
    // The bound on b keeps a field reaching past bit 7 from writing beyond bitFill.
    for (int b = i; b < i + n && b < 8; ++b) bitFill[b] = c;
  }
  for (int c = 0; c < 8; ++c) {
    const int bit = 7 - c;
    Cell(s, x + 295 + 75 * c, y, 75, 13, bitFill[bit]);
    // Shift and mask cut one bit out of both bytes, so a read value of 0x80 shows 1 in the
    // leftmost column and 0 in the others.
    Values(s, a, bitFill[bit], x + 305 + 75 * c, x + 345 + 75 * c, x + 370 + 75 * c, y, "%d", bit, 1);
  }
}

// A description's range may end before it starts or span all 32 bits.
int Span(const MemoryRange& range, int extra) {
  // The subtraction is done in 64 bits so it cannot wrap before the clamp. For 0x100 to 0x1FF it
  // gives 255, or 256 with extra 1, which counts both ends.
  const int64_t span = int64_t(range.end) - int64_t(range.start) + extra;
  return int(std::clamp<int64_t>(span, 0, INT32_MAX));
}

}  // namespace

const std::vector<MemoryRange>& BuiltInMemoryRanges() {
  // Built on the first call and shared by later ones. Data port 3 covers 0x300 to 0x3FF.
  static const std::vector<MemoryRange> ranges = [] {
    std::vector<MemoryRange> v = {{"General map", 0x0000, 0xFFFF}, {"Control - Data 0 port", 0x0000, 0x00FF}};
    for (unsigned n = 1; n <= 14; ++n) v.push_back({MemoryText("Data port %d", n), 0x100 * n, 0x100 * n + 0xFF});
    return v;
  }();
  return ranges;
}

std::vector<MemoryRange> MemoryRangeItems(const ComponentTables& store, int device) {
  std::vector<MemoryRange> items;
  if (device >= 0 && device < kBusDevices) {
    for (const RegisterRange& e : store.ranges[device]) {
      // A state of -1 ends the device's list; entries after it are not read.
      if (e.state == -1) break;
      // The length is bounded because a name may fill its array with no terminator.
      items.push_back({std::string(e.name, strnlen(e.name, sizeof e.name)), e.startAddress, e.endAddress});
    }
  }
  // Built-in ranges follow the device's own, so the same item number can mean different ranges on
  // different devices.
  const std::vector<MemoryRange>& builtIn = BuiltInMemoryRanges();
  items.insert(items.end(), builtIn.begin(), builtIn.end());
  return items;
}

MemoryPanelState::MemoryPanelState() : items_(BuiltInMemoryRanges()) {}

void MemoryPanelState::Refill(const ComponentTables& store) { items_ = MemoryRangeItems(store, device_); }

void MemoryPanelState::Apply(const ComponentTables& store) {
  // The list must be rebuilt first, because the remembered item is an index into the current
  // device's list.
  Refill(store);
  const int item = remembered_[device_];
  // An item the list no longer holds keeps the range in force.
  if (item >= 0 && size_t(item) < items_.size()) range_ = items_[size_t(item)];
  // Only the view in force moves to the range's start; the other keeps its first address.
  if (view_ == kMemoryRaw) firstRaw_ = range_.start;
  else firstDecoded_ = range_.start;
}

void MemoryPanelState::ChooseDevice(int device, const ComponentTables& store) {
  if (device < 0 || device >= kBusDevices) return;
  device_ = device;
  Apply(store);
}

void MemoryPanelState::ChooseRange(int item, int view, const ComponentTables& store) {
  // Item and view are stored before Apply, which reads both. The item is kept per device, so
  // returning to a device brings its choice back.
  remembered_[device_] = item;
  view_ = view;
  Apply(store);
}

bool MemoryPanelState::Scroll(int thumb) {
  // A reference, so the write below lands in the current view's own address. The thumb is an
  // offset in addresses: 0x20 in a range from 0x100 gives 0x120.
  uint32_t& first = view_ == kMemoryRaw ? firstRaw_ : firstDecoded_;
  const uint32_t wanted = range_.start + uint32_t(thumb);
  if (wanted == first) return false;
  first = wanted;
  return true;
}

std::vector<std::string> MemoryDeviceNames(const BusTables& bus) {
  std::vector<std::string> names;
  for (int d = 0; d < kBusDevices; ++d) {
    const DeviceEntry& e = bus.devices[d];
    char text[160];
    // An absent or unnamed device still gets an entry, such as "3. Device 3", so list positions
    // match device numbers.
    if (e.present != 0 && e.name[0] != '\0')
      std::snprintf(text, sizeof text, "%d. %.*s", d, int(strnlen(e.name, sizeof e.name)), e.name);
    else
      std::snprintf(text, sizeof text, "%d. Device %d", d, d);
    names.push_back(text);
  }
  return names;
}

std::string MemoryRangeCaption(const MemoryRange& range) {
  char text[64];
  std::snprintf(text, sizeof text, "Address range [0x%04X - 0x%04X]", range.start, range.end);
  return text;
}

RegisterScreen BuildMemoryScreen(const MemoryPanelState& st, const MemoryScreenRequest& r) {
  RegisterScreen s;
  // The caption is added for any view; a view that is neither raw nor decoded yields nothing else.
  s.values.push_back({730, 5, MemoryRangeCaption(st.range()), kMemoryCaptionColour, kRegisterEvenRow, 10, false});
  const MemoryRange& range = st.range();
  if (st.view() == kMemoryRaw) {
    RawHeader(s);
    s.rows = RawRowCount(st, r.height);
    int end = 0;
    Visible(r, s.rows, kRawTop, kRawPitch, kRawHeight, s.firstDrawn, end);
    s.drawnRows = end - s.firstDrawn;
    for (int i = s.firstDrawn; i < end; ++i)
      RawRow(s, r, st.device(), 10, kRawTop + kRawPitch * i, st.first_raw() + uint32_t(kRawPitch * i));
    // The offset from the range's start is in addresses, the unit Scroll adds back, and is cut to
    // 16 bits.
    s.scroll = {880,
                55,
                20,
                16 * s.rows,
                int((st.first_raw() - range.start) & 0xFFFF),
                16 * s.rows - 8,
                Span(range, 0),
                16 * s.rows - 16};
  } else if (st.view() == kMemoryDecoded) {
    DecodedHeader(s);
    s.rows = DecodedRowCount(r.height);
    int end = 0;
    Visible(r, s.rows, kDecodedTop, kDecodedPitch, kDecodedPitch, s.firstDrawn, end);
    s.drawnRows = end - s.firstDrawn;
    for (int i = s.firstDrawn; i < end; ++i)
      DecodedRow(s, r, st.device(), 10, kDecodedTop + kDecodedPitch * i, st.first_decoded() + uint32_t(i));
    // A decoded row holds one address, so the row count itself serves here where the raw view uses
    // 16 per row.
    s.scroll = {905,
                55,
                20,
                27 * s.rows,
                int((st.first_decoded() - range.start) & 0xFFFF),
                s.rows,
                Span(range, 1),
                s.rows};
  }
  return s;
}

}  // namespace nelvo::views
