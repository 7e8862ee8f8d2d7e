#pragma once
// The port-detail item's data view without a window: the traces of the
// chosen data channel over the frames of the list (with the SSP, bank,
// configuration, frame-shape, port-register, GPI and handshake rows), or one
// timeline bar per active data channel. The builders read the index and
// data-channel files and lay the view out as drawing steps that the panel
// paints; they read only the frames inside the view's width, and where more
// than one sample falls on a pixel column they draw its minimum and maximum.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/views/data/data_samples.h"
#include "nelvo/backend/views/data/data_view_toolbar.h"
#include "nelvo/backend/views/monitor/gpi_states.h"
#include "nelvo/backend/views/lists/list_rows.h"

namespace nelvo::views {

// One drawing step. Colours are 0x00BBGGRR.
struct DrawStep {
  enum Kind : uint8_t { kLine, kDotted, kRect, kEllipse, kRoundRect, kText };
  Kind kind = kLine;
  int x = 0, y = 0;
  int w = 0, h = 0;  // lines: the end point
  uint32_t colour = 0;
  uint32_t back = 0;  // text: the box behind it, when hasBack
  bool hasBack = false;
  int points = 8;
  bool alignRight = false;  // text: x is its right end
  std::string text;
};

struct Drawing {
  std::vector<DrawStep> steps;

  void Line(int x0, int y0, int x1, int y1, uint32_t colour, bool dotted = false);
  void Rect(int x, int y, int w, int h, uint32_t colour);
  void Ellipse(int x, int y, int w, int h, uint32_t colour);
  void Text(int x, int y, std::string text, int points, uint32_t colour);
  void BoxedText(int x, int y, std::string text, int points, uint32_t colour, uint32_t back);

  // Tests and benchmarks.
  const DrawStep* FindText(const std::string& text) const;
  int Count(DrawStep::Kind kind, uint32_t colour) const;
};

// Kept by the panel between paints.
struct DataViewState {
  int dataViewChannel = -1;
  int dataViewHeight = 0;
  std::array<uint32_t, 8> frameShapeKeys{};
  std::array<uint32_t, 8> shapeColours{};
  uint32_t rxColour = 0, txColour = 0;
  // The frame-shape table and row colours of a new trace.
  void ResetColours();
};

inline constexpr int kOverviewCode = 256;
inline constexpr int kUserDataCode = 180;

struct DataViewInput {
  std::filesystem::path folder;  // the tmp folder
  uint64_t listStart = 0;
  uint64_t messageCount = 0;  // scroll range
  int width = 0, height = 0;
  int listAreaHeight = 350;
  int channel = kOverviewCode;  // the strip's chosen data channel
  bool userConfigEnabled = false;
  // The user data configuration's definition (code 180).
  ChannelDefinition userDefinition;
  uint32_t channelMask = 0;  // channels the chosen data channel carried
  bool flowControlled = false;
  DataViewToolbar* toolbar = nullptr;  // layout marks its channels
  const GpiTables* gpi = nullptr;
  // The strip's active channels (timeline).
  std::vector<int> activeChannels;
  // Where the samples read are copied, and how many per channel.
  ChannelSamples* samples = nullptr;
  uint32_t requestedSamples = 0;
  // Stream colour of channel 0-7.
  std::array<uint32_t, 8> channelColours{};
};

struct DataViewOutput {
  Drawing drawing;
  bool relaid = false;        // channel buttons laid out again
  bool notEnabled = false;    // the user data configuration is off
  bool rowsShown = false;     // toolbar rows and buttons belong on screen
  std::array<int, 8> baselines{};
  int rowHeight = 0;
  int badgeBase = 340;  // B: baseline of the first shown channel
  // Scroll bar: position, thumb, range, page.
  int64_t scrollPosition = 0;
  int scrollThumb = 0;
  uint64_t scrollRange = 0;
  int scrollPage = 0;
  // The frames drawn (list globals), -1 when none.
  int64_t firstFrame = -1, lastFrame = -1;
  uint32_t firstMs = 0, firstNs = 0, lastMs = 0, lastNs = 0;
  // The history record of the first frame drawn, which the pages show.
  int64_t firstHistory = -1;
  uint32_t sampleCount = 0;  // largest per-channel count copied
  int framesRead = 0;
};

// History snapshots read into definitions of their own, so that the views
// leave the program-wide ones alone. The pages read the snapshot of the
// first frame a view drew.
class ShownHistory {
 public:
  bool Open(const std::filesystem::path& folder) { return reader_.Open(folder); }
  // Loads snapshot n unless it is the one loaded last; n < 0 loads nothing.
  void Load(int64_t n);
  bool loaded() const { return loaded_; }
  const ChannelDefinition& def(int code) const { return defs_[size_t(code)]; }
  // A port's image; zeros when nothing is loaded.
  const RegisterImage& image(int device, int port) const;
  // The history position of a port's image in the loaded snapshot.
  uint32_t imageWord(int device, int port) const;

 private:
  std::array<ChannelDefinition, kChannelDefinitionCount> defs_{};
  HistoryReader reader_{defs_.data()};
  bool loaded_ = false;
  int64_t last_ = -1;
};

// The channel traces (a code 0-180) or, for kOverviewCode, the timeline.
DataViewOutput BuildDataView(const DataViewInput& in, DataViewState& state, const TextMeasurer& measure);
DataViewOutput BuildStreamTimeline(const DataViewInput& in, DataViewState& state);

// The port-register row's value of choice `index` for a port image and its
// definition, formatted as the row writes it.
std::string PortRegisterRowText(int index, const RegisterImage& image, const ChannelDefinition& def);

}  // namespace nelvo::views
