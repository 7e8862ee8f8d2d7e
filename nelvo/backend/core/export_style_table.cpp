/*
 * Builds the shared style table at compile time and hands out references to its entries, which
 * stay valid for the whole run. Entries that Build does not assign keep an empty name and zero
 * colours.
 */
#include "nelvo/backend/core/export_style_table.h"

#include <array>
#include <cstddef>

namespace nelvo {

namespace {

// The styles the exports use; the views fill in the others.
constexpr std::array<StyleEntry, kStyleCount> Build() {
  std::array<StyleEntry, kStyleCount> t{};
  // Blue is the high byte: 0x00FF0000 is pure blue, and HtmlColour turns it into 0x0000FF.
  t[0] = {"sf", 0x00FF0000, 0x00FFFFFF, 0x00FF0000, 0x00FFFFFF};
  t[1] = {"ts", 0x0064643C, 0x00FFFFFF, 0x00FFFFFF, 0x00000000};
  t[4] = {"FrameType", 0x00FF6464, 0x00FFFFFF, 0x00FFFFFF, 0x00000000};
  t[29] = {"ACK", 0x00FFFFFF, 0x00009600, 0x00FFFFFF, 0x00000000};
  t[30] = {"NAK", 0x000000FF, 0x00FFFFFF, 0x000000FF, 0x00FFFFFF};
  t[41] = {"FRAME", 0x00AA5050, 0x00FFFFFF, 0x00AA5050, 0x00FFFFFF};
  t[50] = {"MSG#", 0x0050AA00, 0x00FFFFFF, 0x0050AA00, 0x00000000};
  t[53] = {"No Response", 0x00DCDCDC, 0x003C3C3C, 0x00DCDCDC, 0x003C3C3C};
  t[54] = {"Error", 0x000000FF, 0x00FFFFFF, 0x000000FF, 0x00FFFFFF};
  t[71] = {"Enumeration", 0x0000DCDC, 0x00000000, 0x0000DCDC, 0x00000000};
  // The four slave status styles share their first colour pair, and the second pair tells the
  // states apart.
  t[72] = {"Slave stat 0", 0x0082DCDC, 0x00000000, 0x00FFFFFF, 0x00000000};
  t[73] = {"Slave stat 1", 0x0082DCDC, 0x00000000, 0x0000E600, 0x00000000};
  t[74] = {"Slave stat 2", 0x0082DCDC, 0x00000000, 0x00006464, 0x00FFFFFF};
  t[75] = {"Slave stat 3", 0x0082DCDC, 0x00000000, 0x000000FA, 0x00FFFFFF};
  t[76] = {"Ping Req", 0x0000FAFA, 0x00000000, 0x000000FA, 0x00FFFFFF};
  // Combines two styles: the first pair equals that of ACK, the second that of NAK.
  t[77] = {"N/ACK", 0x00FFFFFF, 0x00009600, 0x000000FF, 0x00FFFFFF};
  t[78] = {"Ping", 0x00FA9696, 0x00000000, 0x00FA9696, 0x00000000};
  t[79] = {"Read", 0x008C8C64, 0x00000000, 0x008C8C64, 0x00000000};
  t[80] = {"Write", 0x0064AA64, 0x00000000, 0x0064AA64, 0x00000000};
  t[86] = {"Data port", 0x0000DC14, 0x00000000, 0x0000DC14, 0x00000000};
  t[91] = {"SSP", 0x00FF00C8, 0x00FFFFFF, 0x00FF00C8, 0x00FFFFFF};
  return t;
}

constexpr std::array<StyleEntry, kStyleCount> kStyles = Build();

}  // namespace

const StyleEntry& StyleTable(int index) {
  // The range is tested on the signed value before the cast, so -1 and 92 both give entry 0, "sf".
  return kStyles[index >= 0 && index < kStyleCount ? static_cast<std::size_t>(index) : 0];
}

}  // namespace nelvo
