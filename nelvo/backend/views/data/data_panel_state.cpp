/*
 * Works out plot size, levels, offsets and span from plain numbers, then turns a channel's samples
 * into scope points. SetClientSize has to come before Layout and SetSpanPosition, which both use
 * the plot size it leaves. ScopeTrace combines that state with the shared sample table.
 */
#include "nelvo/backend/views/data/data_panel_state.h"

#include <algorithm>
#include <cmath>

namespace nelvo {

DataPanelSource& SharedDataPanelSource() {
  static DataPanelSource source;
  return source;
}

bool DataPanelState::SetClientSize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // Whole 20-pixel steps remain after the margins: a width of 500 gives 415 / 20 * 20 = 400.
  plotWidth = std::max(0, (width - 85) / 20 * 20);
  plotHeight = std::max(0, (height - 45) / 16 * 16);
  return true;
}

void DataPanelState::Layout(uint32_t mask) {
  // Too low a plot is replaced by 272 before the offsets are derived, giving 17, 51, 85 and so on.
  if (plotHeight < 112) plotHeight = 272;
  channels.Reset(mask);
  for (int i = 0; i < 8; ++i) {
    offset[i] = i * plotHeight / 8 + plotHeight / 16;
    level[i] = kInitialLevel;
  }
}

uint32_t DataPanelState::SetSpanPosition(int position) {
  span = int64_t{1} << std::clamp(position, 0, 30);
  // With a 400-pixel plot, position 8 asks for 400 samples and position 10 for 100.
  return static_cast<uint32_t>(int64_t{plotWidth} * 256 / span);
}

bool DataPanelState::SetLevel(int value) {
  if (linkAll) {
    for (int i = 0; i < 8; ++i) {
      if (channels.present[i] && channels.shown[i]) level[i] = value;
    }
    return true;
  }
  if (channels.selected < 0 || channels.selected >= 8) return false;
  level[channels.selected] = value;
  return true;
}

bool DataPanelState::SetOffset(int value) {
  if (channels.selected < 0 || channels.selected >= 8) return false;
  offset[channels.selected] = value;
  return true;
}

int DataPanelState::selectedLevel() const {
  return channels.selected >= 0 && channels.selected < 8 ? level[channels.selected] : 0;
}
int DataPanelState::selectedOffset() const {
  return channels.selected >= 0 && channels.selected < 8 ? offset[channels.selected] : 0;
}

double DataPanelState::GainDbfs() const {
  const double g = 256.0 / std::ldexp(1.0, selectedLevel());
  // Level 11 gives 256 / 2048 = 0.125, about -18 dB.
  return g == 0 ? -144 : 20 * std::log10(g);
}

std::vector<PlotPoint> ScopeTrace(const DataPanelState& state, const ChannelSamples& samples, int channel) {
  std::vector<PlotPoint> points;
  if (channel < 0 || channel >= 8 || state.span <= 0) return points;
  const uint64_t n = uint64_t(std::max(state.plotWidth, 0)) * 256 / uint64_t(state.span);
  const uint64_t count = std::min<uint64_t>(n, samples.count(channel));
  // At level 11 a fraction of 1.0 spans one eighth of the plot height, the distance between two
  // default offsets.
  const double scale = double(state.plotHeight) * 256.0 / std::ldexp(1.0, state.level[channel]);
  points.reserve(count);
  for (uint64_t idx = 0; idx < count; ++idx) {
    const int v = static_cast<int>(samples.real(channel, uint32_t(idx)) * scale);
    const int x = kPlotLeft + static_cast<int>(idx * uint64_t(state.span) / 256);
    points.push_back({x, kPlotTop + state.offset[channel] - v});
  }
  return points;
}

}  // namespace nelvo
