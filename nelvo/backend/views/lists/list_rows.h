#pragma once
// The rows of the trace lists as plain data: cells (style, label, value,
// place), bands and banners in drawing order. The builders lay a screen out
// here and the panel only paints it; text widths come from a measurer the
// window supplies (tests use a fixed one).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo::views {

struct CellStyle {
  const char* name;
  // 0x00BBGGRR colours.
  uint32_t labelFill, labelText, valueFill, valueText;
};
inline constexpr int kCellStyleCount = 99;
// Style by number; a number outside the table gives entry 0.
const CellStyle& CellStyleTable(int style);

inline constexpr uint32_t Bgr(int r, int g, int b) {
  return uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16);
}

// Font and row metrics of one text size (0-3; other values as 0).
struct TextMetrics {
  int fontSize;
  int lineHeight;
  int textOffset;
  int rowPitch() const { return 2 * lineHeight + lineHeight / 4; }
};
TextMetrics MetricsForSize(int listTextSize);
// Points of the "BUS RESET" and clock banners.
int BannerPoints(int listTextSize);

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int Width(std::string_view text, int points, bool bold) const = 0;
};

// Counts characters at a fixed width per point size: enough for layout
// tests and for headless benchmarks.
class FixedMeasurer : public TextMeasurer {
 public:
  int Width(std::string_view text, int points, bool /*bold*/) const override {
    return static_cast<int>(text.size()) * (points * 3 / 4 + 1);
  }
};

enum class Shape : uint8_t {
  kBand,      // x 0 .. width, colour in colours[0]
  kCell,      // label box over value box
  kRowHead,   // rounded rectangle, two texts
  kTag,       // rounded rectangle with a value box inside
  kPill,      // rounded rectangle, one bold text
  kPillPair,  // two stacked rounded rectangles
  kBadge,     // circle, one text
  kBadge2,    // circle, two texts
  kBanner,    // large text, no box
  kLogo,      // a part logo picture (label holds its path)
};

struct Item {
  Shape shape = Shape::kCell;
  int x = 0, y = 0, w = 0, h = 0;
  int points = 8;
  bool bold = false;
  // label fill, label text, value fill, value text (0x00BBGGRR).
  uint32_t colours[4] = {};
  int style = -1;  // the style the colours came from, -1 for given colours
  std::string label, value;
};

struct Screen {
  uint32_t background = Bgr(220, 220, 220);
  std::vector<Item> items;

  // Texts of cells in order, "label|value" (tests and benchmarks).
  std::vector<std::string> Texts() const;
  const Item* FindLabel(std::string_view label) const;
  int CountShape(Shape s) const;
};

// Row position and the cell primitives of the monitor lists. With bandsOnly
// (the canvas twins) cells add nothing and do not move x, the row pitch is
// 33 and bands are 34 high.
class RowBuilder {
 public:
  RowBuilder(Screen& out, const TextMeasurer& measure, int width, int listTextSize, bool bandsOnly = false);

  void NewRow();
  void Skip(int n) { x += 7 * n; }
  void ErrorBand() { Band(Bgr(255, 100, 100)); }
  void MarkBand() { Band(Bgr(255, 255, 100)); }
  void Band(uint32_t colour);

  void Cell(int style, std::string_view label, std::string_view value);
  void WideCell(int style, std::string_view label, std::string_view value, int minimumWidth);
  void ColourCell(uint32_t labelText, uint32_t labelFill, uint32_t valueText, uint32_t valueFill,
                  std::string_view label, std::string_view value);
  void RowHead(int style, std::string_view label, std::string_view value);
  void Tag(int style, std::string_view label, std::string_view value);
  void Pill(int style, std::string_view widthText, std::string_view text);
  void PillPair(int style, std::string_view top, std::string_view bottom);
  void Badge(int style, std::string_view text);
  void Badge2(int style, std::string_view top, std::string_view bottom);
  void BusResetBanner();
  void ClockBanner(int recordType);
  // A square picture 2 x line height wide; moves x by its width.
  void Logo(std::string_view path);

  const TextMetrics& metrics() const { return m_; }
  int width() const { return width_; }
  bool bandsOnly() const { return bandsOnly_; }

  int x = 5;
  int y = 10;
  int extra = 0;
  bool rowError = false;
  int leftMargin = 5;

 private:
  void TwoBox(uint32_t lf, uint32_t lt, uint32_t vf, uint32_t vt, int style, std::string_view label,
              std::string_view value, int minimumWidth);
  Item& Add(Shape s, int w, int h);
  Screen& out_;
  const TextMeasurer& measure_;
  int width_;
  int textSize_;
  TextMetrics m_;
  bool bandsOnly_;
};

// "%d.%03d.%03d.%03d ns" of a record time.
std::string TimeText(uint32_t ms, uint32_t ns);
// "%d.%03d MHz" of a clock in kHz.
std::string MhzText(uint32_t kHz);

}  // namespace nelvo::views
