#include "nelvo/backend/views/lists/list_rows.h"

#include <algorithm>
#include <cstdio>

namespace nelvo::views {

namespace {
const CellStyle kStyles[kCellStyleCount] = {
    {"ts", 0xFF0000, 0xFFFFFF, 0xFF0000, 0xFFFFFF},  // 0
    {"Housekeeping", 0x64643C, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 1
    {"SubFrameMode", 0xFF3C3C, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 2
    {"FrameType", 0xFF5050, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 3
    {"Beacon", 0xFF6464, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 4
    {"ClockGear", 0xFF7878, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 5
    {"Clock Freq", 0xFF8C8C, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 6
    {"MSG", 0x78A064, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 7
    {"Arbitration", 0x00AA00, 0xFFFFFF, 0x00AA00, 0xFFFFFF},  // 8
    {"HostCheck", 0x62F062, 0x000000, 0x62F062, 0x000000},  // 9
    {"PriorityCode", 0x147808, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 10
    {"ArbitrationType", 0x3CA03C, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 11
    {"ArbitrationCheck", 0x41AA41, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 12
    {"LogicalAddress", 0x40A040, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 13
    {"ComponentAddress", 0x44B444, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 14
    {"Header", 0x44B444, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 15
    {"HeaderStart", 0x66FFFF, 0x000000, 0x66FFFF, 0x000000},  // 16
    {"HeaderEscape", 0x338080, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 17
    {"RemainingLen", 0x287800, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 18
    {"MessageClass", 0x338080, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 19
    {"DstType", 0x288C00, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 20
    {"MessageCode", 0x338080, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 21
    {"HeaderIntegrity", 0x338080, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 22
    {"LogicalAddress", 0x338080, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 23
    {"ComponentAddress", 0x338080, 0xFFFFFF, 0x801480, 0xFFFFFF},  // 24
    {"Payload", 0x338080, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 25
    {"Mic", 0xFFFF66, 0x000000, 0xFFFF66, 0x000000},  // 26
    {"Mic", 0xC86410, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 27
    {"ACK", 0x0000FF, 0xFFFFFF, 0x0000FF, 0xFFFFFF},  // 28
    {"NAK", 0xFFFFFF, 0x009600, 0xFFFFFF, 0x000000},  // 29
    {"Frame Err", 0x0000FF, 0xFFFFFF, 0x0000FF, 0xFFFFFF},  // 30
    {"DURATION", 0x4040FF, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 31
    {"Sequence", 0x404040, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 32
    {"SRC ID", 0x40FF80, 0x000000, 0xFFFFFF, 0x000000},  // 33
    {"DECODED MESSAGE", 0xFF8040, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 34
    {"Data", 0x32FF00, 0x000000, 0x32FF00, 0x000000},  // 35
    {"Check", 0x466410, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 36
    {"Check", 0x646410, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 37
    {"Check", 0x4664DC, 0xFFFFFF, 0x466410, 0x000000},  // 38
    {"Check", 0x466410, 0xFFFFFF, 0x466410, 0x000000},  // 39
    {"FRAME", 0x466410, 0xFFFFFF, 0x466410, 0x000000},  // 40
    {"GUIDE", 0xAA5050, 0xFFFFFF, 0xAA5050, 0xFFFFFF},  // 41
    {"ENT", 0x146E6E, 0xFFFFFF, 0x146E6E, 0xFFFFFF},  // 42
    {"Val", 0x1E6E6E, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 43
    {"int", 0x28736E, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 44
    {"FE1", 0x32736E, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 45
    {"FE1warning", 0xFF5050, 0xFFFFFF, 0xFFFFFF, 0xFF5050},  // 46
    {"Phasing", 0xFFFFFF, 0xFF5050, 0xFFFFFF, 0xFF5050},  // 47
    {"Phasingcontent", 0x14A014, 0xFFFFFF, 0x14A014, 0xFFFFFF},  // 48
    {"MSG#", 0x14A014, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 49
    {"lostframe", 0x50AA00, 0xFFFFFF, 0x50AA00, 0x000000},  // 50
    {"MSGRawData", 0x00C8C8, 0x000000, 0x00C8C8, 0x000000},  // 51
    {"No Response", 0x323232, 0xFFFFFF, 0x323232, 0xFFFFFF},  // 52
    {"Error", 0xDCDCDC, 0x3C3C3C, 0xDCDCDC, 0x3C3C3C},  // 53
    {"MICdetail", 0x0000FF, 0xFFFFFF, 0x0000FF, 0xFFFFFF},  // 54
    {"Reconf_detect", 0xC8DCFF, 0xFFFFFF, 0x0000FF, 0xFFFFFF},  // 55
    {"Reconf_boundary", 0xFF6464, 0xFFFFFF, 0x558040, 0xFFFFFF},  // 56
    {"User Text Message", 0x558040, 0xFFFFFF, 0x558040, 0xFFFFFF},  // 57
    {"MSG_RAW1", 0x000000, 0x00FFFF, 0x00FFFF, 0x000000},  // 58
    {"MSG_RAW2", 0x00C600, 0xFFFFFF, 0x00C600, 0xFFFFFF},  // 59
    {"MSG_RAW_SEL", 0x008700, 0xFFFFFF, 0x008700, 0xFFFFFF},  // 60
    {"IE Core", 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000},  // 61
    {"IE Dev Class", 0xB4B4B4, 0x000000, 0xFFFFFF, 0x000000},  // 62
    {"IE User", 0xB4B4B4, 0x000000, 0xFFFFFF, 0x000000},  // 63
    {"IE Resv", 0xB4B4B4, 0x000000, 0xFFFFFF, 0x000000},  // 64
    {"Slave SCP", 0x2828A4, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 65
    {"Slave DP", 0x320A64, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 66
    {"Master CP", 0x0A6464, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 67
    {"Master DP", 0x006464, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 68
    {"USer Space", 0x826464, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 69
    {"Enumeration", 0x6E826E, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 70
    {"Slave stat 0", 0x00DCDC, 0x000000, 0x00DCDC, 0x000000},  // 71
    {"Slave stat 1", 0x82DCDC, 0x000000, 0xFFFFFF, 0x000000},  // 72
    {"Slave stat 2", 0x82DCDC, 0x000000, 0x00E600, 0x000000},  // 73
    {"Slave stat 3", 0x82DCDC, 0x000000, 0x006464, 0xFFFFFF},  // 74
    {"Ping Req", 0x82DCDC, 0x000000, 0x0000FA, 0xFFFFFF},  // 75
    {"N/ACK", 0x00FAFA, 0x000000, 0x0000FA, 0xFFFFFF},  // 76
    {"Ping", 0xFFFFFF, 0x009600, 0x0000FF, 0xFFFFFF},  // 77
    {"Read", 0xFA9696, 0x000000, 0xFA9696, 0x000000},  // 78
    {"Write", 0x8C8C64, 0x000000, 0x8C8C64, 0x000000},  // 79
    {"Datatype 0", 0x64AA64, 0x000000, 0x64AA64, 0x000000},  // 80
    {"Datatype 1", 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000},  // 81
    {"Datatype 2", 0xF078F0, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 82
    {"Datatype 3", 0x14F0F0, 0x000000, 0xFFFFFF, 0x000000},  // 83
    {"Datatype reserved", 0xDCDCDC, 0x000000, 0xFFFFFF, 0x000000},  // 84
    {"Data port", 0x0000FF, 0xFFFFFF, 0x0000FF, 0xFFFFFF},  // 85
    {"Control Port", 0x00DC14, 0x000000, 0x00DC14, 0x000000},  // 86
    {"exploded_idle", 0xFF6464, 0xFFFFFF, 0xFF6464, 0xFFFFFF},  // 87
    {"exploded_ssync", 0xBEBEBE, 0x000000, 0xBEBEBE, 0x000000},  // 88
    {"exploded_dsync", 0xBEBEBE, 0x000000, 0xBEBEBE, 0x000000},  // 89
    {"SSP", 0xBEBEBE, 0x000000, 0xBEBEBE, 0x000000},  // 90
    {"bank_na_changed", 0xFF00C8, 0xFFFFFF, 0xFF00C8, 0xFFFFFF},  // 91
    {"bank_na_unchanged", 0xB4B4B4, 0xFFFFFF, 0x00FFC8, 0x000000},  // 92
    {"bank_changed", 0xB4B4B4, 0xFFFFFF, 0xFFFFFF, 0x000000},  // 93
    {"bank_unchanged", 0xB4B4B4, 0x000000, 0x00FFC8, 0x000000},  // 94
    {"Script tags", 0xB4B4B4, 0x000000, 0xFFFFFF, 0x000000},  // 95
    {"Script loops", 0x64643C, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // 96
    {"Data stream script", 0x0AB4B4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // 97
    {"", 0x64640A, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // 98
};
}  // namespace

const CellStyle& CellStyleTable(int style) {
  return style >= 0 && style < kCellStyleCount ? kStyles[style] : kStyles[0];
}

TextMetrics MetricsForSize(int size) {
  switch (size) {
    case 1: return {7, 13, 1};
    case 2: return {7, 11, 0};
    case 3: return {6, 10, 0};
    default: return {8, 15, 2};
  }
}

int BannerPoints(int size) {
  switch (size) {
    case 1: return 20;
    case 2: return 15;
    case 3: return 14;
    default: return 25;
  }
}

std::vector<std::string> Screen::Texts() const {
  std::vector<std::string> out;
  for (const Item& i : items)
    if (i.shape != Shape::kBand && i.shape != Shape::kLogo) out.push_back(i.label + "|" + i.value);
  return out;
}

const Item* Screen::FindLabel(std::string_view label) const {
  for (const Item& i : items)
    if (i.label == label && i.shape != Shape::kLogo) return &i;
  return nullptr;
}

int Screen::CountShape(Shape s) const {
  return static_cast<int>(std::count_if(items.begin(), items.end(), [s](const Item& i) { return i.shape == s; }));
}

RowBuilder::RowBuilder(Screen& out, const TextMeasurer& measure, int width, int listTextSize, bool bandsOnly)
    : out_(out), measure_(measure), width_(width), textSize_(listTextSize), m_(MetricsForSize(listTextSize)),
      bandsOnly_(bandsOnly) {}

void RowBuilder::NewRow() {
  x = 5;
  y += (bandsOnly_ ? 33 : m_.rowPitch()) + extra;
  extra = 0;
}

Item& RowBuilder::Add(Shape s, int w, int h) {
  Item& i = out_.items.emplace_back();
  i.shape = s;
  i.x = x;
  i.y = y;
  i.w = w;
  i.h = h;
  i.points = m_.fontSize;
  return i;
}

void RowBuilder::Band(uint32_t colour) {
  Item& i = Add(Shape::kBand, width_, bandsOnly_ ? 34 : 2 * m_.lineHeight + 4);
  i.x = 0;
  i.y = y - 2;
  i.colours[0] = colour;
}

void RowBuilder::TwoBox(uint32_t lf, uint32_t lt, uint32_t vf, uint32_t vt, int style, std::string_view label,
                        std::string_view value, int minimumWidth) {
  if (bandsOnly_) return;
  const int w = std::max(std::max(measure_.Width(label, m_.fontSize, false), measure_.Width(value, m_.fontSize, false)) + 10,
                         minimumWidth);
  if (x > width_ - w - 20) {
    y += m_.rowPitch() + extra;
    extra = 0;
    x = 47;
    if (rowError) ErrorBand();
  }
  Item& i = Add(Shape::kCell, w, 2 * m_.lineHeight + 1);
  i.colours[0] = lf;
  i.colours[1] = lt;
  i.colours[2] = vf;
  i.colours[3] = vt;
  i.style = style;
  i.label = label;
  i.value = value;
  x += w - 1;
}

void RowBuilder::Cell(int style, std::string_view label, std::string_view value) {
  const CellStyle& s = CellStyleTable(style);
  TwoBox(s.labelFill, s.labelText, s.valueFill, s.valueText, style, label, value, 0);
}

void RowBuilder::WideCell(int style, std::string_view label, std::string_view value, int minimumWidth) {
  const CellStyle& s = CellStyleTable(style);
  TwoBox(s.labelFill, s.labelText, s.valueFill, s.valueText, style, label, value, minimumWidth);
}

void RowBuilder::ColourCell(uint32_t labelText, uint32_t labelFill, uint32_t valueText, uint32_t valueFill,
                            std::string_view label, std::string_view value) {
  TwoBox(labelFill, labelText, valueFill, valueText, -1, label, value, 0);
}

namespace {
void StyleColours(Item& i, int style) {
  const CellStyle& s = CellStyleTable(style);
  i.style = style;
  i.colours[0] = s.labelFill;
  i.colours[1] = s.labelText;
  i.colours[2] = s.valueFill;
  i.colours[3] = s.valueText;
}
}  // namespace

void RowBuilder::RowHead(int style, std::string_view label, std::string_view value) {
  if (bandsOnly_) return;
  const int w = std::max(measure_.Width(label, m_.fontSize, false), measure_.Width(value, m_.fontSize, false)) + 10;
  Item& i = Add(Shape::kRowHead, w, 2 * m_.lineHeight);
  StyleColours(i, style);
  i.label = label;
  i.value = value;
  x += w - 1;
}

void RowBuilder::Tag(int style, std::string_view label, std::string_view value) {
  if (bandsOnly_) return;
  const int w = std::max(measure_.Width(label, m_.fontSize, false), measure_.Width(value, m_.fontSize, false)) + 10;
  Item& i = Add(Shape::kTag, w, 2 * m_.lineHeight + 1);
  StyleColours(i, style);
  i.label = label;
  i.value = value;
  x += w - 1;
}

void RowBuilder::Pill(int style, std::string_view widthText, std::string_view text) {
  if (bandsOnly_) return;
  const int pts = m_.fontSize - 1;
  const int w = std::max(measure_.Width(widthText, pts, true), measure_.Width(text, pts, true));
  Item& i = Add(Shape::kPill, w + 20, 2 * m_.lineHeight);
  StyleColours(i, style);
  i.points = pts;
  i.bold = true;
  i.label = text;
  x += w + 20;
}

void RowBuilder::PillPair(int style, std::string_view top, std::string_view bottom) {
  if (bandsOnly_) return;
  const int pts = m_.fontSize - 1;
  const int w = std::max(measure_.Width(top, pts, true), measure_.Width(bottom, pts, true));
  Item& i = Add(Shape::kPillPair, w + 20, 2 * m_.lineHeight);
  StyleColours(i, style);
  i.points = pts;
  i.bold = true;
  i.label = top;
  i.value = bottom;
  x += w + 20;
}

void RowBuilder::Badge(int style, std::string_view text) {
  if (bandsOnly_) return;
  Item& i = Add(Shape::kBadge, 2 * m_.lineHeight + 2, 2 * m_.lineHeight + 2);
  StyleColours(i, style);
  i.bold = true;
  i.label = text;
  x += 2 * m_.lineHeight;
}

void RowBuilder::Badge2(int style, std::string_view top, std::string_view bottom) {
  if (bandsOnly_) return;
  Item& i = Add(Shape::kBadge2, 2 * m_.lineHeight + 2, 2 * m_.lineHeight + 2);
  StyleColours(i, style);
  i.points = m_.fontSize - 1;
  i.bold = true;
  i.label = top;
  i.value = bottom;
  x += 2 * m_.lineHeight;
}

void RowBuilder::BusResetBanner() {
  if (bandsOnly_) {
    Item& i = Add(Shape::kBanner, 0, 0);
    i.x = x + 30;
    i.y = y - 3;
    i.points = 25;
    i.colours[0] = Bgr(80, 80, 80);
    i.colours[2] = Bgr(255, 255, 100);
    i.label = "BUS RESET";
    return;
  }
  Item& i = Add(Shape::kBanner, 0, 0);
  i.x = x + 30;
  i.y = y - 3;
  i.points = BannerPoints(textSize_);
  i.colours[0] = Bgr(80, 80, 80);
  i.colours[2] = Bgr(255, 255, 100);
  i.label = "BUS RESET";
}

void RowBuilder::ClockBanner(int recordType) {
  if (bandsOnly_) return;
  Item& i = Add(Shape::kBanner, 0, 0);
  i.x = x + 30;
  i.y = y - 3;
  i.points = BannerPoints(textSize_);
  i.colours[0] = Bgr(80, 80, 80);
  i.colours[2] = Bgr(255, 255, 100);
  i.label = recordType == 34 ? "BUS CLOCK STOP EVENT" : "BUS CLOCK RESTART";
}

void RowBuilder::Logo(std::string_view path) {
  if (bandsOnly_) return;
  Item& i = Add(Shape::kLogo, 2 * m_.lineHeight, 2 * m_.lineHeight);
  i.label = path;
  x += 2 * m_.lineHeight;
}

std::string TimeText(uint32_t ms, uint32_t ns) {
  char b[64];
  std::snprintf(b, sizeof b, "%u.%03u.%03u.%03u ns", ms / 1000, ms % 1000, ns / 1000, ns % 1000);
  return b;
}

std::string MhzText(uint32_t kHz) {
  char b[32];
  std::snprintf(b, sizeof b, "%u.%03u MHz", kHz / 1000, kHz % 1000);
  return b;
}

}  // namespace nelvo::views
