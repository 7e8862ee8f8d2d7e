#include "plomar/tools/core/frame_picture.h"

#include <algorithm>

namespace plomar::streameditor {

namespace {

constexpr Color kControlColumn = MakeColor(0, 223, 0);
constexpr Color kControlColumnDark = MakeColor(0, 191, 0);
constexpr Color kFree = MakeColor(200, 200, 200);
constexpr Color kLightBand = MakeColor(216, 216, 216);
constexpr Color kLightBandWindow = MakeColor(216, 216, 248);
constexpr Color kDarkBand = MakeColor(184, 184, 184);
constexpr Color kDarkBandWindow = MakeColor(184, 184, 216);
constexpr Color kOutline = MakeColor(16, 16, 255);
constexpr Color kConflict = MakeColor(255, 0, 0);
constexpr Color kBlack = 0;

void Fill(FramePicture& p, int x, int y, int w, int h, Color c) {
  p.steps.push_back({PictureStep::Kind::kFill, x, y, w, h, c, 1, {}});
}
void Line(FramePicture& p, int x, int y, int x2, int y2, Color c, int pen) {
  p.steps.push_back({PictureStep::Kind::kLine, x, y, x2, y2, c, pen, {}});
}

}  // namespace

VerticalScroll FrameScroll(int64_t rows, int canvasHeight) {
  VerticalScroll s;
  if (rows == 48) return s;
  s.visible = true;
  s.maximum = std::max(PictureHeight(rows) - canvasHeight, 0);
  return s;
}

Color MarkColor(Color slot) {
  auto part = [&](int shift) { return static_cast<uint32_t>(static_cast<double>((slot >> shift) & 0xFF) / 1.4); };
  return MakeColor(part(16), part(8), part(0));
}

void DrawFrame(FramePicture& picture, int canvasWidth, int64_t rows, int64_t columns, int64_t frame, int64_t mode,
               const Stream& underEdit) {
  picture.width = std::max(canvasWidth, 1);
  picture.height = PictureHeight(std::max<int64_t>(rows, 0));
  picture.columnWidth = ColumnWidth(canvasWidth);
  picture.steps.clear();
  const int w = picture.columnWidth;
  const int64_t interval = underEdit.iSampleInterval < 0 ? -underEdit.iSampleInterval : underEdit.iSampleInterval;
  const int64_t start = underEdit.iHStart;
  const int64_t stop = underEdit.iHStop < 0 ? -underEdit.iHStop : underEdit.iHStop;
  const int64_t slots = rows * columns;
  int64_t step = 0;
  if (interval != 0 && slots > 0) step = (interval * (slots / interval + 1)) % slots;
  const int64_t phase = frame * step;
  if (mode == 1) {
    picture.steps.push_back({PictureStep::Kind::kOutline, static_cast<int>(start * w + 18), 8,
                             static_cast<int>((stop - start + 1) * w + 2), PictureHeight(rows) - 18, kOutline, 2, {}});
  }
  int64_t t = 0;
  bool band = false;
  for (int64_t i = 0; i < rows; ++i) {
    const int y = static_cast<int>(10 + 13 * i);
    if (i % 5 == 0) {
      const int mark_y = static_cast<int>(13 * i + 15);
      const int right = static_cast<int>(columns * w);
      Line(picture, 5, mark_y, 15, mark_y, kBlack, 1);
      Line(picture, right + 22, mark_y, right + 32, mark_y, kBlack, 1);
      picture.steps.push_back(
          {PictureStep::Kind::kText, right + 39, static_cast<int>(13 * i + 20), 0, 0, kBlack, 1, std::to_string(i)});
    }
    for (int64_t j = 0; j < columns; ++j, ++t) {
      if (interval == 0 || (t - phase) % interval == 0) band = !band;
      Color color = kFree;
      if (j == 0 && i < 48) {
        color = (i >= 24 && i <= 32) || (i >= 41 && i <= 44) ? kControlColumnDark : kControlColumn;
      } else if (mode == 1) {
        const bool window = start <= j && j <= stop;
        color = band ? (window ? kDarkBandWindow : kDarkBand) : (window ? kLightBandWindow : kLightBand);
      }
      Fill(picture, static_cast<int>(20 + j * w), y, w - 2, 11, color);
    }
  }
}

void DrawSlots(FramePicture& picture, const SlotMap& map, const StreamCollection& set, const Stream& underEdit) {
  const int w = picture.columnWidth;
  const auto streams = static_cast<int32_t>(set.DataStream.size());
  for (int64_t i = 0; i < map.rows; ++i) {
    for (int64_t j = 0; j < map.columns; ++j) {
      const auto index = static_cast<size_t>(i * map.columns + j);
      const uint32_t e = index < map.bits.size() ? map.bits[index] : 0;
      if (e == 0) continue;
      const int32_t holder = index < map.holder.size() ? map.holder[index] : kNoHolder;
      Color color = kFree;
      if (holder == kUnderEdit) {
        color = underEdit.SlotColor;
      } else if (holder >= 0 && holder < streams) {
        color = set.DataStream[static_cast<size_t>(holder)].SlotColor;
      }
      const int x0 = static_cast<int>(20 + j * w);
      const int y0 = static_cast<int>(10 + 13 * i);
      const int x1 = static_cast<int>(16 + (j + 1) * w);
      Fill(picture, x0, y0, w - 2, 11, color);
      const Color mark = MarkColor(color);
      if (EntryFirst(e)) {
        Line(picture, x0, y0, x0 + 3, y0, mark, 2);
        Line(picture, x0, y0, x0, y0 + 9, mark, 2);
        Line(picture, x0, y0 + 9, x0 + 3, y0 + 9, mark, 2);
      }
      if (EntryLast(e)) {
        Line(picture, x1 - 3, y0, x1, y0, mark, 2);
        Line(picture, x1, y0, x1, y0 + 9, mark, 2);
        Line(picture, x1 - 3, y0 + 9, x1, y0 + 9, mark, 2);
      }
      if (EntryConflict(e)) {
        Line(picture, x0 + 1, y0 + 1, x1, y0 + 9, kConflict, 1);
        Line(picture, x0 + 1, y0 + 9, x1, y0 + 1, kConflict, 1);
      }
    }
  }
}

}  // namespace plomar::streameditor
