#pragma once
// The register list (the 256 offsets of one data port of a device) and the
// register map (a device's whole 64 K register space, sixteen a row) as
// boxes and value texts, read from the decoder's register images.
#include <cstdint>
#include <string>
#include <vector>

#include "nelvo/backend/decode/message_library.h"
#include "nelvo/backend/views/frame/top_strip.h"

namespace nelvo::views {

inline constexpr Rgb kRegisterHeaderFill{210, 210, 210};
inline constexpr Rgb kRegisterText{20, 20, 85};
inline constexpr Rgb kRegisterEvenRow{255, 255, 255};
inline constexpr Rgb kRegisterOddRow{235, 235, 255};
inline constexpr Rgb kRegisterReadColour{10, 120, 10};
inline constexpr Rgb kRegisterWriteColour{10, 10, 180};
inline constexpr Rgb kRegisterCellBorder{200, 200, 200};

// A filled box with up to two lines of text at (x + 10, y) and (x + 10,
// y + 12). Border 0: the fill colour, 1: kRegisterCellBorder.
struct RegisterBox {
  int x = 0, y = 0, width = 0, height = 0;
  Rgb fill;
  std::string text, second;
  int border = 0;
  int fontOffset = 0;  // font of 8 + fontOffset points
  int textInset = 10;  // the texts' distance from the left edge
};

// A read or written value drawn over the boxes.
struct RegisterValueText {
  int x = 0, y = 0;
  std::string text;
  Rgb colour;
  Rgb background;
  double pointSize = 8;
  bool bold = false;
  // The width it may take before the next value or its box's edge (0: any);
  // the painter shrinks a text wider than that.
  int room = 0;
  bool condensed = false;  // in the font's condensed face
};

struct RegisterScrollBar {
  int x = 0, y = 0, width = 0, height = 0;
  int position = 0, thumb = 0, range = 0, page = 0;
};

struct RegisterScreen {
  std::vector<RegisterBox> boxes;  // in drawing order
  std::vector<RegisterValueText> values;
  RegisterScrollBar scroll;
  int rows = 0;       // rows the height holds (the scroll bar's measure)
  int firstDrawn = 0;  // rows [firstDrawn, firstDrawn + drawnRows) were built
  int drawnRows = 0;
};

// The decoder's record of one register: flags bit 0 last access a read,
// bit 1 written, bit 2 read. Devices past the images, addresses past 16 bits
// and missing images read as never accessed.
struct RegisterAccess {
  uint8_t flags = 0, written = 0, read = 0;
};
RegisterAccess RegisterAccessAt(const RegisterImageView& images, int device, uint32_t address);

// Rows that a view of the given height holds.
int RegisterListRowCount(int height);
int RegisterMapRowCount(int height);

// Rows of either view are built only where they meet [visibleTop,
// visibleBottom) in panel coordinates; the scroll bar keeps the full height.
struct RegisterViewRequest {
  RegisterImageView images;
  int device = 0;
  int port = 0;
  uint32_t top = 0;  // first offset (list) or first address (map)
  int height = 3000;
  int visibleTop = 0;
  int visibleBottom = 1 << 30;
  // The panel's width (0: any): the map's sixteen columns narrow to end,
  // with the scroll bar after them, inside it.
  int width = 0;
};

RegisterScreen BuildRegisterList(const RegisterViewRequest& request);
RegisterScreen BuildRegisterMap(const RegisterViewRequest& request);

// Single pieces, for callers that draw one row.
void AppendRegisterListHeader(RegisterScreen& screen);
void AppendRegisterListRow(RegisterScreen& screen, const RegisterImageView& images, int device, int port, int x,
                           int y, uint32_t offset);
// The map's columns are `column` wide (kRegisterMapColumn as designed);
// narrower ones draw their values in the condensed face.
inline constexpr int kRegisterMapColumn = 70;
void AppendRegisterMapHeader(RegisterScreen& screen, int column = kRegisterMapColumn);
void AppendRegisterMapRow(RegisterScreen& screen, const RegisterImageView& images, int device, int x, int y,
                          uint32_t address, int column = kRegisterMapColumn);

}  // namespace nelvo::views
