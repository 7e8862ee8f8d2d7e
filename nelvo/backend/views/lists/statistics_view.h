#pragma once
// The two statistics views as plain data: the decoder's counters against
// their references with a result per counter (monitor panel), and the ruled
// sheet of capture timing counters (canvas).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/frame/top_strip.h"

namespace nelvo::views {

// Reference values of the comparison: eight whole-bus counters and five
// per-device tables. Nothing writes them, so they stay 0.
struct StatisticsReference {
  std::array<double, 8> global{};
  std::array<std::array<double, 16>, 5> device{};
};

// The current values, in the rows' order.
struct StatisticsValues {
  std::array<double, 8> global{};
  std::array<std::array<double, 16>, 5> device{};
};
StatisticsValues CurrentStatistics(const DecoderStatistics& s);

// Names of the eight whole-bus rows and the five per-device blocks.
const std::array<const char*, 8>& GlobalCounterNames();
const std::array<const char*, 5>& DeviceCounterNames();

struct StatisticsCell {
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  Rgb fill{240, 240, 240};
  Rgb textColour{20, 20, 85};
  // A current or reference value: a cell too narrow for it shows it in a
  // narrower face or in its short form (ShortCount).
  bool count = false;
  // As painted: the text drawn when it differs from `text`, and whether the
  // narrower face drew it.
  std::string shown;
  bool condensed = false;
};

// A count in its short form, with `decimals` digits after the point:
// 1000000000 reads "1.00e9" (2), "1.0e9" (1) or "1e9" (0). Its exponent
// marks it as shortened.
std::string ShortCount(double value, int decimals);

// Display modes 1-3; modes 2 and 3 draw nothing. In a panel of `width`
// (0: any) the sixteen device columns narrow to end inside it.
std::vector<StatisticsCell> LayoutStatisticsCompare(const StatisticsValues& current,
                                                    const StatisticsReference& reference, int mode, int width = 0);

// Where the criteria controls of rows 0-12 stand (first text field, choice,
// second text field); none in modes 2 and 3. Rows 13 and 14 never show.
struct CriteriaPlace {
  int row = 0;
  int y = 0;
  int firstX = 0, choiceX = 0, secondX = 0;
};
std::vector<CriteriaPlace> CriteriaPlaces(int mode);

// The canvas sheet's values: boundary configurations, grab global time,
// samples, average and minimum time, sample size empty and full, then the
// ten raw-write counters.
struct CaptureSheetValues {
  int boundaryConfigurations = 0;
  int grabGlobalTime = 0, grabSamples = 0, grabAvgTime = 0, grabMinTime = 0;
  int grabEmpty = 0, grabFull = 0;
  std::array<int, 10> rawWrite{};
};

struct SheetText {
  int x = 0, y = 0;
  std::string text;
};
struct SheetLine {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct CaptureSheet {
  std::vector<SheetLine> lines;
  std::vector<SheetText> texts;  // labels and values, on (200,240,180)
};
CaptureSheet LayoutCaptureSheet(const CaptureSheetValues& v, int height);

}  // namespace nelvo::views
