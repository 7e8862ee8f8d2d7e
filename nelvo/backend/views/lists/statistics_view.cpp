#include "nelvo/backend/views/lists/statistics_view.h"

#include <algorithm>
#include <cstdio>

namespace nelvo::views {
namespace {

std::string Fixed(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.0f", v);
  return b;
}

StatisticsCell StatisticsViewCell(int x, int y, int w, int h, std::string text) { return {x, y, w, h, std::move(text)}; }

StatisticsCell CountCell(int x, int y, int w, int h, double value) {
  StatisticsCell c{x, y, w, h, Fixed(value)};
  c.count = true;
  return c;
}

StatisticsCell Result(int x, int y, int w, int h, bool ok) {
  StatisticsCell c{x, y, w, h, ok ? "OK" : "NOK"};
  c.fill = ok ? Rgb{0, 140, 0} : Rgb{255, 0, 0};
  c.textColour = {255, 255, 255};
  return c;
}

}  // namespace

std::string ShortCount(double value, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*e", std::clamp(decimals, 0, 6), value);
  // "1.00e+09" reads "1.00e9".
  std::string text = b;
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

const std::array<const char*, 8>& GlobalCounterNames() {
  static const std::array<const char*, 8> names = {
      "FrameCounter",     "PingCounter",      "NewBoundaryCounter", "LostFrameCounter",
      "LostSSyncCounter", "LostDSyncCounter", "ParityErrorCounter", "NoValidOpcodeCounter"};
  return names;
}

const std::array<const char*, 5>& DeviceCounterNames() {
  static const std::array<const char*, 5> names = {"PACKCounter", "NACKCounter", "NORECounter",
                                                   "MessagesReadCounter", "MessagesWriteCounter"};
  return names;
}

StatisticsValues CurrentStatistics(const DecoderStatistics& s) {
  StatisticsValues v;
  v.global = {s.frameCount.load(),          s.pingCount.load(),          s.newBoundaryCount.load(),
              s.lostRecordCount.load(),     s.lostStaticSyncCount.load(), s.lostDynamicSyncCount.load(),
              s.parityErrorCount.load(),    s.invalidOpcodeCount.load()};
  const std::atomic<double>* tables[5] = {s.ackCount, s.nakCount, s.noReplyCount, s.readCount, s.writeCount};
  for (int j = 0; j < 5; ++j)
    for (int n = 0; n < 16; ++n) v.device[j][n] = tables[j][n].load();
  return v;
}

std::vector<StatisticsCell> LayoutStatisticsCompare(const StatisticsValues& current,
                                                    const StatisticsReference& reference, int mode, int width) {
  std::vector<StatisticsCell> out;
  if (mode == 2 || mode == 3) return out;
  // Device columns of 60, or narrower (not below 40) to fit the panel.
  int w = 60;
  if (width > 0) w = std::clamp((width - 200 - 1) / 16, 40, 60);
  out.push_back(StatisticsViewCell(10, 20, 150, 30, "Parameters"));
  out.push_back(StatisticsViewCell(160, 20, 150, 30, "Current"));
  out.push_back(StatisticsViewCell(310, 20, 150, 30, "Reference"));
  out.push_back(StatisticsViewCell(460, 20, 230, 30, "Criteria"));
  out.push_back(StatisticsViewCell(650, 20, 120, 30, "Result"));
  for (int k = 0; k < 8; ++k) {
    const int y = 50 + 22 * k;
    out.push_back(StatisticsViewCell(10, y, 150, 22, GlobalCounterNames()[k]));
    out.push_back(CountCell(160, y, 150, 22, current.global[k]));
    out.push_back(CountCell(310, y, 150, 22, reference.global[k]));
    out.push_back(StatisticsViewCell(460, y, 230, 22, ""));
    out.push_back(Result(650, y, 120, 22, current.global[k] == reference.global[k]));
  }
  for (int n = 0; n < 16; ++n) out.push_back(StatisticsViewCell(200 + w * n, 230, w, 16, std::to_string(n)));
  for (int j = 0; j < 5; ++j) {
    const int Y = 290 + 66 * j;
    out.push_back(StatisticsViewCell(10, Y - 42, 190, 20, DeviceCounterNames()[j]));
    out.push_back(StatisticsViewCell(10, Y - 22, 190, 20, ""));
    out.push_back(StatisticsViewCell(10, Y, 190, 20, "Result"));
    for (int n = 0; n < 16; ++n) {
      const int x = 200 + w * n;
      out.push_back(CountCell(x, Y - 42, w, 20, current.device[j][n]));
      out.push_back(CountCell(x, Y - 22, w, 22, reference.device[j][n]));
      out.push_back(Result(x, Y, w, 20, current.device[j][n] == reference.device[j][n]));
    }
  }
  return out;
}

std::vector<CriteriaPlace> CriteriaPlaces(int mode) {
  std::vector<CriteriaPlace> out;
  if (mode == 2 || mode == 3) return out;
  for (int k = 0; k < 8; ++k) out.push_back({k, 50 + 22 * k, 460, 510, 600});
  for (int j = 0; j < 5; ++j) out.push_back({8 + j, 268 + 66 * j, 10, 60, 150});
  return out;
}

CaptureSheet LayoutCaptureSheet(const CaptureSheetValues& v, int height) {
  CaptureSheet s;
  for (int x : {20, 220, 420}) s.lines.push_back({x, 20, x, height - 30});
  for (int y = 20; y <= 745; y += 25) s.lines.push_back({20, y, 420, y});
  s.texts.push_back({230, 30, "QTY"});
  const struct {
    int y;
    const char* label;
    std::optional<int> value;
  } rows[] = {
      {55, "Superframes", {}},
      {80, "Super Frame Sync loss", {}},
      {105, "Lost Frames", {}},
      {130, "Frame Sync Errors", {}},
      {180, "Messages", {}},
      {205, "Split Messages", {}},
      {230, "Arbitration Error Messages", {}},
      {280, "Boundary Configurations", v.boundaryConfigurations},
      {305, "GrabGlobalTime", v.grabGlobalTime},
      {330, "GrabSamples", v.grabSamples},
      {355, "GrabAvgTime", v.grabAvgTime},
      {380, "GrabMinTime", v.grabMinTime},
      {405, "GrabMaxTime", {}},
      {430, "GrabSampleSize Empty", v.grabEmpty},
      {455, "GrabSampleSize Full", v.grabFull},
      {480, "RAWWrGlobalTime", v.rawWrite[0]},
      {505, "RAWWrSamples", v.rawWrite[1]},
      {530, "RAWWrAvgTime", v.rawWrite[2]},
      {555, "RAWWrMinTime", v.rawWrite[3]},
      {580, "RAWWrMaxTime", v.rawWrite[4]},
      {605, "RAWWrSampleSize Empty", v.rawWrite[5]},
      {630, "RAWWrSampleSize >= 0x40000", v.rawWrite[6]},
      {655, "RAWWrSampleSize >= 0x80000", v.rawWrite[7]},
      {680, "RAWWrSampleSize >= 0xc0000", v.rawWrite[8]},
      {705, "RAWWrSampleSize >= 0x100000", v.rawWrite[9]},
  };
  for (const auto& r : rows) {
    s.texts.push_back({30, r.y, r.label});
    if (r.value) s.texts.push_back({230, r.y, std::to_string(*r.value) + " "});
  }
  return s;
}

}  // namespace nelvo::views
