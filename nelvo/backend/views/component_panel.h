#pragma once
// The Component page of the monitor panel's notebook without a window: a map
// of the twelve bus devices (the master and eleven boxes in two rows of six)
// with each attached device's identity, picture and logo and a strip of its
// fifteen data ports, the active ones coloured by their place in the active
// port list, and lines between the ports whose transport parameters agree
// (the source and sinks of one stream). The page is laid out as drawing
// steps from a copy of the decoder's tables; the window only paints them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nelvo/backend/views/list_rows.h"

namespace nelvo::views {

inline constexpr int kMapDevices = 12;
inline constexpr int kMapPorts = 180;  // device x 15 + port; 180 and up name no port
inline constexpr int kAllPortsSelected = 256;
inline constexpr int kStreamGroupMax = 15;

// A port's transport parameters in its active bank. Ports with all seven
// equal carry one stream.
struct PortTransport {
  bool active = false;
  uint32_t interval = 0;
  uint32_t offset = 0;
  uint8_t hStart = 0;
  uint8_t hStop = 0;
  uint32_t wordLength = 0;
  uint8_t groupCount = 0;
  uint8_t lane = 0;
  bool SameStream(const PortTransport& o) const {
    return interval == o.interval && offset == o.offset && hStart == o.hStart && hStop == o.hStop &&
           wordLength == o.wordLength && groupCount == o.groupCount && lane == o.lane;
  }
  friend bool operator==(const PortTransport&, const PortTransport&) = default;
};

struct MapDevice {
  bool present = false;
  uint32_t manufacturerId = 0;
  uint32_t partId = 0;
  uint8_t uniqueId = 0;
  std::string name;
  std::string logoPath;     // PNG
  std::string picturePath;  // GIF
  friend bool operator==(const MapDevice&, const MapDevice&) = default;
};

// What both pages read.
struct DataPanelTables {
  std::array<MapDevice, kMapDevices> devices;
  std::array<PortTransport, kMapPorts> ports;
  // The active port list's first DataConfigCount entries: the strip puts the
  // user data configuration (180) first.
  std::vector<int> activeList;
  int selectedPort = kAllPortsSelected;  // 256: every port
  friend bool operator==(const DataPanelTables&, const DataPanelTables&) = default;
};

// The tables of the program: the decoder's devices and the channel
// definitions the history reader derived, the strip's list and selection.
DataPanelTables CurrentDataPanelTables();

// An entry of the active port list that names a port, with its place in the
// list (the place picks its colour).
struct ListedPort {
  int code = 0;
  int position = 0;
};
// The entries that name ports: codes of 180 and above (the user data
// configuration) have no device and no port and are left out.
std::vector<ListedPort> ListedPorts(const std::vector<int>& activeList);

// Colour (0x00BBGGRR) of a list place: the eight stream slot colours in turn.
uint32_t ListColour(int position);
// Colour per port code; 0 for ports the list does not hold.
std::array<uint32_t, kMapPorts> PortColours(const std::vector<ListedPort>& listed);

// For every listed port that is active, the listed ports (indexes into
// `listed`, in list order) that are active with equal transport parameters,
// itself included; after fifteen, each further match overwrites the
// fifteenth. Inactive ports get an empty group.
std::vector<std::vector<int>> StreamGroups(const std::vector<ListedPort>& listed,
                                           const std::array<PortTransport, kMapPorts>& ports);

// One drawing step. Colours are 0x00BBGGRR. Lines keep their end point in
// w, h; texts are drawn in `pen` without a box; pictures name their file in
// `text` and are scaled to w x h.
struct MapStep {
  enum Kind : uint8_t { kLine, kRect, kRoundRect, kEllipse, kText, kGif, kPng };
  Kind kind = kLine;
  int x = 0, y = 0, w = 0, h = 0;
  int radius = 0;
  uint32_t pen = 0;
  int penWidth = 1;
  bool dotted = false;
  uint32_t brush = 0;
  int points = 8;
  bool bold = false;
  std::string text;
};

struct MapPicture {
  std::vector<MapStep> steps;

  // Tests.
  const MapStep* FindText(std::string_view text) const;
  std::vector<const MapStep*> Find(MapStep::Kind kind) const;
  std::vector<const MapStep*> FindWithPen(MapStep::Kind kind, uint32_t pen) const;
};

// Drawing state as a paint context keeps it: each shape takes the current
// pen and brush, each text the current font and text colour.
class MapPainter {
 public:
  explicit MapPainter(MapPicture& out) : out_(out) {}
  void Pen(uint32_t colour, int width = 1, bool dotted = false) {
    pen_ = colour;
    width_ = width;
    dotted_ = dotted;
  }
  void Brush(uint32_t colour) { brush_ = colour; }
  void Font(int points, bool bold) {
    points_ = points;
    bold_ = bold;
  }
  void TextColour(uint32_t colour) { text_ = colour; }

  void Line(int x0, int y0, int x1, int y1) { Add(MapStep::kLine, x0, y0, x1, y1); }
  void Rect(int x, int y, int w, int h) { Add(MapStep::kRect, x, y, w, h); }
  void RoundRect(int x, int y, int w, int h, int radius) { Add(MapStep::kRoundRect, x, y, w, h).radius = radius; }
  void Ellipse(int x, int y, int w, int h) { Add(MapStep::kEllipse, x, y, w, h); }
  void Text(int x, int y, std::string text) {
    MapStep& s = Add(MapStep::kText, x, y, 0, 0);
    s.pen = text_;
    s.points = points_;
    s.bold = bold_;
    s.text = std::move(text);
  }
  void Picture(MapStep::Kind kind, const std::string& path, int x, int y, int w, int h) {
    Add(kind, x, y, w, h).text = path;
  }

 private:
  MapStep& Add(MapStep::Kind kind, int x, int y, int w, int h) {
    MapStep& s = out_.steps.emplace_back();
    s.kind = kind;
    s.x = x, s.y = y, s.w = w, s.h = h;
    s.pen = pen_;
    s.penWidth = width_;
    s.dotted = dotted_;
    s.brush = brush_;
    return s;
  }
  MapPicture& out_;
  uint32_t pen_ = 0, brush_ = 0xFFFFFF, text_ = 0;
  int width_ = 1, points_ = 8;
  bool dotted_ = false, bold_ = false;
};

// True when the file exists and starts like a PNG picture.
bool LooksLikePng(const std::string& path);
// Where a device's picture is: its path as written, or below the libs folder
// when it names no folder.
std::string PicturePath(std::string_view iconFile);

// The Component page.
MapPicture BuildComponentMap(const DataPanelTables& tables);

// A bold text that would run into the next text on its line (the identity
// labels before their values) turns regular, then takes a smaller font
// until it fits.
void FitMapTexts(MapPicture& picture, const TextMeasurer& measure);

}  // namespace nelvo::views
