/*
 * Lays out two register tables as lists of boxes and value texts in panel coordinates. Each Build
 * function appends the header, works out how many rows the height holds, builds only the rows that
 * meet the visible band, and derives the scroll bar from the full row count. The row functions
 * take their values from RegisterAccessAt, so a register without recorded accesses shows its boxes
 * but no values.
 */
#include "nelvo/backend/views/monitor/register_views.h"

#include <algorithm>
#include <cstdio>

#include "nelvo/backend/views/monitor/register_catalogue.h"

namespace nelvo::views {

namespace {

constexpr int kListRowPitch = 31;
constexpr int kMapRowPitch = 21;
constexpr int kRowsTop = 130;

std::string RegisterText(const char* format, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

Rgb KindFill(uint32_t kind, Rgb rowFill) {
  switch (kind) {
    case 1: return {240, 120, 240};
    case 2: return {240, 240, 20};
    case 3: return {220, 220, 220};
    default: return rowFill;
  }
}

// The initializer follows the member order of RegisterBox, with the closing 10 as textInset;
// reordering that struct would silently shift values here.
void Box(RegisterScreen& s, int x, int y, int w, int h, Rgb fill, std::string text = {}, std::string second = {},
         int border = 0, int fontOffset = 0) {
  s.boxes.push_back({x, y, w, h, fill, std::move(text), std::move(second), border, fontOffset, 10});
}

// First and count of the rows of the given pitch that meet the visible band.
void VisibleRows(const RegisterViewRequest& r, int rows, int pitch, int& first, int& count) {
  // The first row rounds down and the end rounds up, so partly visible rows are built too. With
  // pitch 31 and a band of 200 to 300, first is 70 / 31 = 2 and end is 200 / 31 = 6, giving rows 2
  // to 5.
  first = r.visibleTop <= kRowsTop ? 0 : std::min(rows, (r.visibleTop - kRowsTop) / pitch);
  const int end = r.visibleBottom <= kRowsTop ? 0 : std::min(rows, (r.visibleBottom - kRowsTop + pitch - 1) / pitch);
  count = std::max(0, end - first);
}

}  // namespace

RegisterAccess RegisterAccessAt(const RegisterImageView& images, int device, uint32_t address) {
  if (device < 0 || device >= 16 || address > 0xFFFF || !images.accessFlags) return {};
  // The images hold 65536 bytes per device, one after the other, so device 2 starts at index
  // 131072. The bounds test above keeps the index within 16 devices.
  const size_t i = size_t(device) * 65536 + address;
  RegisterAccess a;
  a.flags = images.accessFlags[i];
  if (images.writeImage) a.written = images.writeImage[i];
  if (images.readImage) a.read = images.readImage[i];
  return a;
}

// Gives at least 1 however small the height, so the scroll bar's page of rows - 1 cannot go
// negative. A height of 3000 gives 94.
int RegisterListRowCount(int height) {
  int i = 0;
  while (height - 200 - 30 * (i + 1) > 0) ++i;
  return i + 1;
}

// As for the list, but with 21 per row: a height of 3000 gives 134, and the minimum is again 1.
int RegisterMapRowCount(int height) {
  int i = 0;
  while (height - 21 * (i + 1) - 200 > 0) ++i;
  return i + 1;
}

void AppendRegisterListHeader(RegisterScreen& s) {
  Box(s, 30, 100, 80, 30, kRegisterHeaderFill, "Address");
  Box(s, 110, 100, 180, 30, kRegisterHeaderFill, "Name");
  // The bit columns run from bit 7 on the left to bit 0. Their positions must match those in
  // AppendRegisterListRow, which is called with x = 30: hex at x + 260 = 290, bit 7 at x + 340 =
  // 370.
  for (int j = 0; j < 9; ++j)
    Box(s, 290 + 80 * j, 100, 80, 30, kRegisterHeaderFill, j == 0 ? "Hex" : RegisterText("bit %d", 8 - j), "Rd     Wr");
}

void AppendRegisterListRow(RegisterScreen& s, const RegisterImageView& images, int device, int port, int x, int y,
                           uint32_t offset) {
  // The offset stays within the port's page so that no row shows another
  // port's registers.
  const uint32_t r = offset & 0xFF;
  const RegisterRegion region = RegionOfRegister(uint32_t(port), r);
  const RegisterDescription& d = *region.description;
  const Rgb rowFill = (r & 1) ? kRegisterOddRow : kRegisterEvenRow;
  const uint32_t address = uint32_t(port) * 256 + r;

  Box(s, x, y, 80, 30, rowFill, RegisterText("0x%04x", address));
  Box(s, x + 80, y, 180, 30, rowFill, d.name, region.label);
  Box(s, x + 260, y, 80, 30, rowFill);

  // Indexed by bit number, not by column. Bits that no field covers keep the row colour.
  Rgb bitFill[8];
  for (Rgb& c : bitFill) c = rowFill;
  for (int k = 0; k < 8; ++k) {
    const BitFieldDescription& f = d.fields[k];
    const int w = f.width;
    // Width 0 marks a slot where no field starts; k is the lowest bit of a field.
    if (w == 0) continue;
    const Rgb fill = KindFill(f.kind, rowFill);
    // Bit 7 is leftmost, so the box starts at the field's highest bit. For k = 4 and w = 3 the
    // factor is 8 - 4 - 3 = 1, and the box spans the columns of bits 6, 5 and 4.
    Box(s, x + 340 + 80 * (8 - k - w), y + 15, 80 * w, 15, fill, f.name);
    for (int b = k; b < k + w && b < 8; ++b) bitFill[b] = fill;
  }
  for (int c = 0; c < 8; ++c) Box(s, x + 340 + 80 * c, y, 80, 15, bitFill[7 - c]);

  const RegisterAccess a = RegisterAccessAt(images, device, address);
  // The more recent of the two accesses is drawn bold.
  const bool lastRead = a.flags & 1;
  for (int c = 0; c < 8; ++c) {
    const int bit = 7 - c;
    const Rgb bg = bitFill[bit];
    // The read value starts 10 into the 80-wide cell and the written one 50 into it. The widths 38
    // and 29 end the texts 2 before the written value and 1 before the cell's edge.
    if (a.flags & 4) {
      s.values.push_back(
          {x + 350 + 80 * c, y, RegisterText("%d", (a.read >> bit) & 1), kRegisterReadColour, bg, 8, lastRead, 38});
      if (c == 0)
        s.values.push_back({x + 270, y, RegisterText("0x%02X", a.read), kRegisterReadColour, bg, 8, lastRead, 38});
    }
    if (a.flags & 2) {
      s.values.push_back(
          {x + 390 + 80 * c, y, RegisterText("%d", (a.written >> bit) & 1), kRegisterWriteColour, bg, 8, !lastRead, 29});
      if (c == 0)
        s.values.push_back(
            {x + 310, y, RegisterText("0x%02X", a.written), kRegisterWriteColour, bg, 8, !lastRead, 29});
    }
  }
}

void AppendRegisterMapHeader(RegisterScreen& s, int column) {
  Box(s, 30, 100, 80, 30, kRegisterHeaderFill, "Address");
  for (int k = 0; k < 16; ++k)
    Box(s, 110 + column * k, 100, column, 30, kRegisterHeaderFill, RegisterText("0x%1x", k), "Rd     Wr");
}

void AppendRegisterMapRow(RegisterScreen& s, const RegisterImageView& images, int device, int x, int y,
                          uint32_t address, int column) {
  const Rgb rowFill = (address & 0x10) ? kRegisterOddRow : kRegisterEvenRow;
  // The mask aligns the row to 16 addresses and wraps it at 64 K, so rows past 0xFFF0 continue at
  // 0x0000.
  const uint32_t base = address & 0xFFF0;
  Box(s, x, y, 80, 20, rowFill, RegisterText("0x%04X", base), {}, 1, 2);
  for (int i = 0; i < 16; ++i) Box(s, x + 80 + column * i, y, column, 20, rowFill, {}, {}, 1);
  // The written value starts halfway across its cell.
  const bool condensed = column < kRegisterMapColumn;
  for (int i = 0; i < 16; ++i) {
    const RegisterAccess a = RegisterAccessAt(images, device, base + i);
    const bool lastRead = a.flags & 1;
    // With a column of 70 the read value has 35 - 2 - 2 = 31 of room and the written one 70 - 35 -
    // 1 = 34.
    const int cell = x + 80 + column * i, readX = cell + 2, writeX = cell + column / 2;
    if (a.flags & 4)
      s.values.push_back({readX, y + 2, RegisterText("0x%02X", a.read), kRegisterReadColour, rowFill, 10, lastRead,
                          writeX - readX - 2, condensed});
    if (a.flags & 2)
      s.values.push_back({writeX, y + 2, RegisterText("0x%02X", a.written), kRegisterWriteColour, rowFill, 10,
                          !lastRead, cell + column - writeX - 1, condensed});
  }
}

RegisterScreen BuildRegisterList(const RegisterViewRequest& r) {
  RegisterScreen s;
  AppendRegisterListHeader(s);
  s.rows = RegisterListRowCount(r.height);
  VisibleRows(r, s.rows, kListRowPitch, s.firstDrawn, s.drawnRows);
  // Here i counts from the top of the full view, so a row keeps its place and offset whichever
  // band is visible.
  for (int i = s.firstDrawn; i < s.firstDrawn + s.drawnRows; ++i)
    AppendRegisterListRow(s, r.images, r.device, r.port, 30, kRowsTop + kListRowPitch * i, r.top + uint32_t(i));
  s.scroll = {1010, kRowsTop, 20, kListRowPitch * s.rows, int(r.top & 0xFF), s.rows, 256, s.rows - 1};
  return s;
}

RegisterScreen BuildRegisterMap(const RegisterViewRequest& r) {
  RegisterScreen s;
  // Sixteen columns and the scroll bar inside the panel: a column is as
  // wide as designed or narrower, never below a third of that.
  int column = kRegisterMapColumn;
  // The 110 covers the left margin and address column, the 20 the scroll bar. A width of 1000
  // gives 870 / 16 = 54, hence condensed values; from 1250 on the column stays at 70, and it never
  // drops below 23.
  if (r.width > 0) column = std::clamp((r.width - 110 - 20) / 16, kRegisterMapColumn / 3, kRegisterMapColumn);
  AppendRegisterMapHeader(s, column);
  s.rows = RegisterMapRowCount(r.height);
  VisibleRows(r, s.rows, kMapRowPitch, s.firstDrawn, s.drawnRows);
  for (int i = s.firstDrawn; i < s.firstDrawn + s.drawnRows; ++i)
    AppendRegisterMapRow(s, r.images, r.device, 30, kRowsTop + kMapRowPitch * i, r.top + 16u * uint32_t(i), column);
  // The scroll bar counts addresses, not rows: 134 rows make a thumb of 2144 and a page of 2128,
  // one row less.
  s.scroll = {110 + 16 * column, kRowsTop, 20, kMapRowPitch * s.rows, int(r.top & 0xFFFF), 16 * s.rows, 0x10000,
              16 * s.rows - 16};
  return s;
}

}  // namespace nelvo::views
