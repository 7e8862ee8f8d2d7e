#pragma once
// What the spectrum and scope panels keep and work out without a window:
// the plot size, the channel buttons, per-channel levels and offsets, the
// span and the sample request, and the scope's trace points. The samples
// they read are the program's one table that the data view fills.
#include <array>
#include <cstdint>
#include <vector>

#include "nelvo/backend/views/data/data_samples.h"
#include "nelvo/backend/views/data/data_view_toolbar.h"

namespace nelvo {

// The samples the data view copied at its last paint, the number per
// channel the panels ask for, and the channels of the chosen data channel.
struct DataPanelSource {
  ChannelSamples samples;
  uint32_t requestCount = 0;
  uint32_t channelMask = 0;
};
DataPanelSource& SharedDataPanelSource();

inline constexpr int kPlotLeft = 80;
inline constexpr int kPlotTop = 35;
inline constexpr int kInitialLevel = 11;

struct DataPanelState {
  int plotWidth = 0;
  int plotHeight = 0;
  ChannelButtons channels;
  std::array<int, 8> level{};
  std::array<int, 8> offset{};
  int64_t span = 256;  // 2^(span slider position); 256 is one sample per pixel
  bool linkAll = false;

  // Plot size from the client size; false when either side is 0.
  bool SetClientSize(int width, int height);
  // Channels from the mask, offsets spread over the plot, levels 11.
  void Layout(uint32_t mask);
  // Span 2^position; gives the samples per channel the plot can show.
  uint32_t SetSpanPosition(int position);
  // The level slider: every shown channel while linked, else the selected.
  bool SetLevel(int value);
  bool SetOffset(int value);
  int selectedLevel() const;
  int selectedOffset() const;
  // Scope gain label: 256 / 2^level in dB relative to full scale.
  double GainDbfs() const;
  // Samples per 40-pixel division.
  double SamplesPerDivision() const { return 10240.0 / double(span); }
};

struct PlotPoint {
  int x, y;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};
// The scope trace of a channel: one point per sample while its x is inside
// the plot's sample range and the channel has samples.
std::vector<PlotPoint> ScopeTrace(const DataPanelState& state, const ChannelSamples& samples, int channel);

// Spectrum plot: the y of a level (dB) on a plot of height h.
inline int SpectrumY(int32_t level, int h) { return kPlotTop - level * h / 200; }

}  // namespace nelvo
