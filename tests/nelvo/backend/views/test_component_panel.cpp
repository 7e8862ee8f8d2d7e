// The device map and the ring of active ports, laid out from tables the
// tests fill: colours by list place, stream groups, link geometry, the ring
// and the list entries that name no port.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/views/component_panel.h"
#include "nelvo/backend/views/ports_panel.h"
#include "nelvo/backend/views/top_strip.h"
#include "platform/base.h"
#include "tests/support/temp_base.h"

namespace views = nelvo::views;
using views::Bgr;
using views::MapStep;

namespace {

constexpr int kUser = 180;

views::PortTransport Stream(uint32_t interval) {
  views::PortTransport t;
  t.active = true;
  t.interval = interval;
  t.offset = 2;
  t.hStart = 1;
  t.hStop = 15;
  t.wordLength = 16;
  t.groupCount = 1;
  t.lane = 0;
  return t;
}

// Devices 1 and 6 attached; the strip's list with the user data
// configuration first.
views::DataPanelTables TwoDevices(std::vector<int> ports) {
  views::DataPanelTables t;
  for (int d : {1, 6}) {
    t.devices[size_t(d)].present = true;
    t.devices[size_t(d)].manufacturerId = 0x1A2B;
    t.devices[size_t(d)].partId = 0x0304;
    t.devices[size_t(d)].uniqueId = 5;
  }
  t.activeList = {kUser};
  for (int p : ports) {
    t.activeList.push_back(p);
    t.ports[size_t(p)] = Stream(64);
  }
  return t;
}

bool HasLine(const views::MapPicture& m, uint32_t pen, int x0, int y0, int x1, int y1) {
  for (const MapStep* s : m.FindWithPen(MapStep::kLine, pen))
    if (s->penWidth == 4 && s->x == x0 && s->y == y0 && s->w == x1 && s->h == y1) return true;
  return false;
}

int CountTexts(const views::MapPicture& m, const std::string& text) {
  int n = 0;
  for (const MapStep* s : m.Find(MapStep::kText)) n += s->text == text;
  return n;
}

}  // namespace

TEST(DataPanelList, EntriesOfTheUserConfigurationAndAboveNameNoPort) {
  const std::vector<views::ListedPort> listed = views::ListedPorts({kUser, 17, 200, 255, 90, -1, 179});
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].code, 17);
  EXPECT_EQ(listed[0].position, 1);
  EXPECT_EQ(listed[1].code, 90);
  EXPECT_EQ(listed[1].position, 4);
  EXPECT_EQ(listed[2].code, 179);
  const auto colours = views::PortColours(listed);
  EXPECT_EQ(colours[17], Bgr(160, 160, 0));  // place 1: the second slot colour
  EXPECT_EQ(colours[90], Bgr(250, 170, 130));
  EXPECT_EQ(colours[179], Bgr(200, 200, 40));
  EXPECT_EQ(colours[0], 0u);
}

TEST(DataPanelList, ColoursFollowTheListPlaceRoundTheEightSlotColours) {
  const uint32_t expected[8] = {Bgr(0, 130, 255),   Bgr(160, 160, 0),   Bgr(50, 230, 100), Bgr(255, 120, 255),
                                Bgr(250, 170, 130), Bgr(130, 130, 200), Bgr(200, 200, 40), Bgr(100, 150, 40)};
  for (int place = 0; place < 20; ++place) EXPECT_EQ(views::ListColour(place), expected[place % 8]) << place;
}

TEST(DataPanelList, StreamGroupsHoldFifteenAndFurtherMatchesOverwriteTheLast) {
  struct Case {
    int ports;
    size_t size;
    int last;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{14, 14, 13}, Case{15, 15, 14}, Case{16, 15, 15}, Case{40, 15, 39}}) {
    std::vector<int> list;
    for (int i = 0; i < c.ports; ++i) list.push_back(15 + i);
    const views::DataPanelTables t = TwoDevices(list);
    const auto listed = views::ListedPorts(t.activeList);
    const auto groups = views::StreamGroups(listed, t.ports);
    ASSERT_EQ(groups.size(), size_t(c.ports));
    for (const auto& g : groups) {
      ASSERT_EQ(g.size(), c.size) << c.ports;
      EXPECT_EQ(g.back(), c.last) << c.ports;
      EXPECT_EQ(g.front(), 0);
    }
  }
}

TEST(DataPanelList, EachOfTheSevenParametersSplitsAStream) {
  using P = views::PortTransport;
  const std::vector<std::pair<const char*, void (*)(P&)>> changes = {
      {"interval", [](P& p) { p.interval++; }},   {"offset", [](P& p) { p.offset++; }},
      {"hstart", [](P& p) { p.hStart++; }},       {"hstop", [](P& p) { p.hStop--; }},
      {"word length", [](P& p) { p.wordLength++; }}, {"group count", [](P& p) { p.groupCount++; }},
      {"lane", [](P& p) { p.lane++; }},           {"inactive", [](P& p) { p.active = false; }},
  };
  for (const auto& [name, change] : changes) {
    views::DataPanelTables t = TwoDevices({16, 17, 18});
    change(t.ports[17]);
    const auto groups = views::StreamGroups(views::ListedPorts(t.activeList), t.ports);
    EXPECT_EQ(groups[0], (std::vector<int>{0, 2})) << name;
    EXPECT_EQ(groups[1], name == std::string("inactive") ? std::vector<int>{} : std::vector<int>{1}) << name;
  }
}

TEST(ComponentMap, WithNoTraceShowsTheMasterAndElevenUntouchedBoxes) {
  const views::MapPicture m = views::BuildComponentMap(views::DataPanelTables{});
  ASSERT_FALSE(m.steps.empty());
  const MapStep& separator = m.steps.front();
  EXPECT_EQ(separator.kind, MapStep::kLine);
  EXPECT_TRUE(separator.dotted);
  EXPECT_EQ(separator.penWidth, 4);
  EXPECT_EQ(separator.pen, Bgr(170, 170, 170));
  EXPECT_EQ(std::make_tuple(separator.x, separator.y, separator.w, separator.h), std::make_tuple(10, 165, 960, 165));
  EXPECT_EQ(CountTexts(m, "MASTER"), 1);
  EXPECT_EQ(CountTexts(m, "Not Touched"), 11);
  const auto boxes = m.Find(MapStep::kRoundRect);
  ASSERT_EQ(boxes.size(), 12u);
  // Row 0 above the separator, row 1 below it.
  for (int e = 0; e < 12; ++e) {
    EXPECT_EQ(boxes[size_t(e)]->x, (e % 6) * 160 + 10) << e;
    EXPECT_EQ(boxes[size_t(e)]->y, (e / 6) * 150 + 30) << e;
    EXPECT_EQ(boxes[size_t(e)]->radius, 10);
  }
  EXPECT_EQ(boxes[0]->brush, Bgr(200, 200, 80));
  EXPECT_EQ(boxes[1]->brush, Bgr(210, 210, 210));
  EXPECT_TRUE(m.Find(MapStep::kRect).empty());
  EXPECT_EQ(m.FindText("7")->x, 160 + 10 + 130);
  EXPECT_EQ(m.FindText("7")->y, 150 + 130);
  EXPECT_EQ(m.FindText("1")->y, 35);
}

TEST(ComponentMap, AttachedDeviceShowsIdentityAndAPortStripColouredByListPlace) {
  views::DataPanelTables t = TwoDevices({17, 90});
  t.devices[1].name = "Amp";
  t.ports[20].active = true;  // active, but the list does not hold it
  const views::MapPicture m = views::BuildComponentMap(t);
  EXPECT_EQ(CountTexts(m, "Not Touched"), 9);
  const MapStep* name = m.FindText("Amp");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::make_pair(name->x, name->y), std::make_pair(170 + 5, 100));
  EXPECT_TRUE(name->bold);
  EXPECT_EQ(CountTexts(m, "Unique id:"), 1);
  EXPECT_EQ(CountTexts(m, "Unique Id:"), 1);
  EXPECT_EQ(CountTexts(m, "1a2b"), 4);  // boxed ID and identity line, two devices
  EXPECT_EQ(CountTexts(m, "0304"), 2);
  EXPECT_EQ(CountTexts(m, "05"), 2);

  // Fifteen squares per attached device; colours by list place, white when
  // inactive, the fallback colour for an active port the list lacks.
  std::vector<const MapStep*> squares;
  for (const MapStep* s : m.Find(MapStep::kRect))
    if (s->w == 10 && s->h == 21) squares.push_back(s);
  ASSERT_EQ(squares.size(), 30u);
  auto square = [&](int x, int y) -> const MapStep* {
    for (const MapStep* s : squares)
      if (s->x == x && s->y == y) return s;
    return nullptr;
  };
  ASSERT_NE(square(190, 130), nullptr);
  EXPECT_EQ(square(190, 130)->brush, views::ListColour(1));
  EXPECT_EQ(square(190, 130)->pen, Bgr(200, 200, 200));
  EXPECT_EQ(square(220, 130)->brush, Bgr(150, 150, 255));
  EXPECT_EQ(square(180, 130)->brush, Bgr(255, 255, 255));
  EXPECT_EQ(square(10, 180)->brush, views::ListColour(2));
}

TEST(ComponentMap, LinksJoinThePortsOfOneStreamThroughTheGap) {
  const views::DataPanelTables t = TwoDevices({17, 90});
  const views::MapPicture m = views::BuildComponentMap(t);
  const uint32_t a = views::ListColour(1), b = views::ListColour(2);
  // Device 1 port 2 (row 0): bar, a stub to the gap, a line to device 6
  // port 0, whose first square (x 10) the line ends above.
  EXPECT_TRUE(HasLine(m, a, 193, 165, 193, 165));
  EXPECT_TRUE(HasLine(m, a, 195, 150, 195, 165));
  EXPECT_TRUE(HasLine(m, a, 193, 165, 13, 165));
  EXPECT_TRUE(HasLine(m, a, 15, 165, 15, 182));
  // Device 6 port 0 (row 1) back to device 1 port 2 and its own stub.
  EXPECT_TRUE(HasLine(m, b, 13, 165, 193, 165));
  EXPECT_TRUE(HasLine(m, b, 195, 165, 195, 150));
  EXPECT_TRUE(HasLine(m, b, 15, 180, 15, 165));
  int bars = 0;
  for (const MapStep* s : m.Find(MapStep::kRect))
    if (s->w == 4 && s->h == 17) {
      ++bars;
      EXPECT_TRUE((s->x == 193 && s->y == 150 && s->brush == a) || (s->x == 13 && s->y == 163 && s->brush == b));
    }
  EXPECT_EQ(bars, 2);
}

TEST(ComponentMap, ASelectedPortDrawsOnlyItsOwnLinks) {
  struct Case {
    int selected;
    int bars;
    size_t linesA, linesB;
  };
  for (const Case& c : {Case{256, 2, 4, 4}, Case{17, 1, 4, 0}, Case{90, 1, 0, 4}, Case{kUser, 0, 0, 0},
                        Case{33, 0, 0, 0}}) {
    views::DataPanelTables t = TwoDevices({17, 90});
    t.selectedPort = c.selected;
    const views::MapPicture m = views::BuildComponentMap(t);
    int bars = 0;
    for (const MapStep* s : m.Find(MapStep::kRect)) bars += s->w == 4 && s->h == 17;
    EXPECT_EQ(bars, c.bars) << c.selected;
    EXPECT_EQ(m.FindWithPen(MapStep::kLine, views::ListColour(1)).size(), c.linesA) << c.selected;
    EXPECT_EQ(m.FindWithPen(MapStep::kLine, views::ListColour(2)).size(), c.linesB) << c.selected;
  }
}

TEST(ComponentMap, PicturesAndLogosWhenTheirFilesAreThereElseTheBoxedId) {
  qvo::test::TempBase base;
  const std::string gif = (platform::Folder("libs") / "part.gif").string();
  const std::string png = (platform::Folder("libs") / "1a2b.png").string();
  std::ofstream(gif, std::ios::binary) << "GIF89a....";
  std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n....";
  views::DataPanelTables t = TwoDevices({});
  t.devices[1].picturePath = gif;
  t.devices[1].logoPath = png;
  t.devices[6].picturePath = png;  // not a GIF
  t.devices[6].logoPath = gif;     // not a PNG
  const views::MapPicture m = views::BuildComponentMap(t);
  const auto gifs = m.Find(MapStep::kGif);
  ASSERT_EQ(gifs.size(), 1u);
  EXPECT_EQ(std::make_tuple(gifs[0]->x, gifs[0]->y, gifs[0]->w, gifs[0]->h), std::make_tuple(175, 35, 60, 60));
  const auto pngs = m.Find(MapStep::kPng);
  ASSERT_EQ(pngs.size(), 1u);
  EXPECT_EQ(std::make_tuple(pngs[0]->x, pngs[0]->y, pngs[0]->w, pngs[0]->h), std::make_tuple(245, 35, 45, 30));
  EXPECT_EQ(CountTexts(m, "1a2b"), 3);  // device 6 boxes its ID
  EXPECT_EQ(views::PicturePath("part.gif"), gif);
  EXPECT_EQ(views::PicturePath(""), "");
}

TEST(PortsRing, RingPlacesFollowClockwiseFromTheTop) {
  EXPECT_TRUE(views::RingPositions(0).empty());
  EXPECT_EQ(views::RingPositions(1), (std::vector<views::RingPoint>{{320, 30}}));
  for (int n : {2, 4, 7, 32, 33, 180}) {
    const auto ring = views::RingPositions(n);
    ASSERT_EQ(ring.size(), size_t(n));
    EXPECT_EQ(ring[0], (views::RingPoint{320, 30}));
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      EXPECT_NEAR(ring[size_t(k)].x, 320 + 120 * std::sin(a), 1.5) << n << " " << k;
      EXPECT_NEAR(ring[size_t(k)].y, 150 - 120 * std::cos(a), 1.5) << n << " " << k;
    }
  }
}

TEST(PortsRing, OnePortStandsAtTheTopWithItsLabelToTheRight) {
  const views::FixedMeasurer measure;
  const views::MapPicture m = views::BuildPortsRing(TwoDevices({17}), measure);
  const MapStep* label = m.FindText("Device 1 port 2");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::make_pair(label->x, label->y), std::make_pair(360, 30));
  const auto circles = m.FindWithPen(MapStep::kEllipse, views::ListColour(1));
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(std::make_tuple(circles[0]->x, circles[0]->y, circles[0]->w), std::make_tuple(292, 2, 56));
  // Its own stream line and the highlighted (narrower) light disc.
  EXPECT_EQ(m.FindWithPen(MapStep::kLine, views::ListColour(1)).size(), 1u);
  const auto discs = m.FindWithPen(MapStep::kEllipse, Bgr(230, 230, 230));
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_EQ(discs[0]->w, 48);
}

TEST(PortsRing, AListStartingWithTheUserConfigurationDrawsNoNodeForIt) {
  // Before the fix the user configuration stood as "Device 12 port 0".
  for (int code : {kUser, 181, 255}) {
    views::DataPanelTables t = TwoDevices({17, 18});
    t.activeList[0] = code;
    const views::FixedMeasurer measure;
    const views::MapPicture ring = views::BuildPortsRing(t, measure);
    for (const MapStep* s : ring.Find(MapStep::kText)) EXPECT_EQ(s->text.rfind("Device 12", 0), std::string::npos);
    EXPECT_EQ(ring.Find(MapStep::kEllipse).size(), 4u);  // two circles, two discs
    for (const MapStep* s : ring.Find(MapStep::kLine)) EXPECT_TRUE(s->pen == views::ListColour(1) || s->pen == views::ListColour(2));
    const views::MapPicture map = views::BuildComponentMap(t);
    EXPECT_EQ(map.FindWithPen(MapStep::kLine, 0).size(), 0u);
    // The listed ports keep the colours of their places.
    EXPECT_EQ(ring.FindWithPen(MapStep::kEllipse, views::ListColour(1)).size(), 1u);
    EXPECT_EQ(ring.FindWithPen(MapStep::kEllipse, views::ListColour(2)).size(), 1u);
  }
}

TEST(PortsRing, LabelsStandRightOnTheRightHalfAndLeftOnTheLeft) {
  const views::FixedMeasurer measure;
  struct Case {
    int ports;
    int right;
  };
  for (const Case& c : {Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 3}}) {
    std::vector<int> list;
    for (int i = 0; i < c.ports; ++i) list.push_back(16 + i);
    const views::MapPicture m = views::BuildPortsRing(TwoDevices(list), measure);
    const auto ring = views::RingPositions(c.ports);
    for (int k = 0; k < c.ports; ++k) {
      const std::string text = "Device 1 port " + std::to_string(1 + k);
      const MapStep* label = m.FindText(text);
      ASSERT_NE(label, nullptr);
      if (k < c.right) EXPECT_EQ(label->x, ring[size_t(k)].x + 40) << c.ports << " " << k;
      else EXPECT_EQ(label->x, ring[size_t(k)].x - measure.Width(text, 8, false) - 40) << c.ports << " " << k;
    }
  }
}

TEST(PortsRing, ManyPortsEachGetARingPlaceAndTheirListColour) {
  std::vector<int> list;
  for (int i = 15; i < 15 + 60; ++i) list.push_back(i);
  views::DataPanelTables t = TwoDevices(list);
  for (int i = 0; i < 60; ++i) t.ports[size_t(15 + i)] = Stream(uint32_t(100 + i));  // 60 streams
  const views::FixedMeasurer measure;
  const views::MapPicture m = views::BuildPortsRing(t, measure);
  const auto ring = views::RingPositions(60);
  std::set<std::pair<int, int>> places;
  for (int k = 0; k < 60; ++k) {
    const uint32_t colour = views::ListColour(k + 1);
    bool found = false;
    for (const MapStep* s : m.FindWithPen(MapStep::kEllipse, colour))
      found |= s->x == ring[size_t(k)].x - 28 && s->y == ring[size_t(k)].y - 28;
    EXPECT_TRUE(found) << k;
    places.insert({ring[size_t(k)].x, ring[size_t(k)].y});
  }
  EXPECT_EQ(places.size(), 60u);
  EXPECT_EQ(m.Find(MapStep::kLine).size(), 60u);  // each stream its own line
}

TEST(PortsRing, LinesRunFromTheSelectedActivePortToItsStreamPartners) {
  struct Case {
    int selected;
    bool port18Active;
    size_t lines;
    int narrowDiscs;
  };
  // Ports 16, 17 and 18 carry one stream.
  for (const Case& c : {Case{256, true, 9, 3}, Case{17, true, 3, 1}, Case{18, false, 0, 0}, Case{256, false, 4, 2},
                        Case{kUser, true, 0, 0}}) {
    views::DataPanelTables t = TwoDevices({16, 17, 18});
    t.ports[18].active = c.port18Active;
    t.selectedPort = c.selected;
    const views::FixedMeasurer measure;
    const views::MapPicture m = views::BuildPortsRing(t, measure);
    EXPECT_EQ(m.Find(MapStep::kLine).size(), c.lines) << c.selected;
    int narrow = 0;
    for (const MapStep* s : m.FindWithPen(MapStep::kEllipse, Bgr(230, 230, 230))) narrow += s->w == 48;
    EXPECT_EQ(narrow, c.narrowDiscs) << c.selected;
    if (c.selected == 17) {
      const auto ring = views::RingPositions(3);
      for (const MapStep* s : m.Find(MapStep::kLine)) EXPECT_EQ(std::make_pair(s->w, s->h), std::make_pair(ring[1].x, ring[1].y));
    }
  }
}

TEST(PortsRing, MasterPortsStandAsSquaresOnTheGridWithOnlyTheirDiscOnTheRing) {
  const views::FixedMeasurer measure;
  views::DataPanelTables t = TwoDevices({3, 17});
  const views::MapPicture m = views::BuildPortsRing(t, measure);
  const auto squares = m.Find(MapStep::kRoundRect);
  ASSERT_EQ(squares.size(), 1u);
  EXPECT_EQ(std::make_tuple(squares[0]->x, squares[0]->y, squares[0]->w, squares[0]->radius),
            std::make_tuple(10, 30, 60, 10));
  EXPECT_EQ(m.FindText("MASTER")->x, 20);
  EXPECT_EQ(m.FindWithPen(MapStep::kEllipse, views::ListColour(1)).size(), 0u);
  EXPECT_EQ(m.FindWithPen(MapStep::kEllipse, views::ListColour(2)).size(), 1u);
  EXPECT_EQ(m.FindWithPen(MapStep::kEllipse, Bgr(230, 230, 230)).size(), 2u);
  EXPECT_EQ(m.FindText("Device 0 port 3"), nullptr);
}

TEST(PortsRing, NoListedPortDrawsNothing) {
  const views::FixedMeasurer measure;
  EXPECT_TRUE(views::BuildPortsRing(views::DataPanelTables{}, measure).steps.empty());
  EXPECT_TRUE(views::BuildPortsRing(TwoDevices({}), measure).steps.empty());
}

TEST(DataPanelTablesOfTheProgram, TakeTheDecodersDevicesTheDefinitionsAndTheStripsList) {
  qvo::test::TempBase base;
  nelvo::DeviceEntry saved = nelvo::g_busTables.devices[3];
  const nelvo::ChannelDefinition savedDef = nelvo::g_channelDefinitions[47];
  const views::ChannelSlots savedSlots = views::g_channelSlots;
  nelvo::DeviceEntry& e = nelvo::g_busTables.devices[3];
  e = nelvo::DeviceEntry{};
  e.present = 1;
  e.manufacturerId = 0x0102;
  std::strcpy(e.name, "Mic");
  std::strcpy(e.partLogoFile, "mic.gif");
  nelvo::ChannelDefinition& d = nelvo::g_channelDefinitions[47];
  d = nelvo::ChannelDefinition{};
  d.enable = 1;
  d.interval = 64;
  d.blockOffset = 3;
  d.sampleLength = 24;
  views::g_channelSlots.dataConfigCount = 2;
  views::g_channelSlots.dataConfigCode[0] = kUser;
  views::g_channelSlots.dataConfigCode[1] = 47;
  views::g_channelSlots.selectedChannel = 47;

  const views::DataPanelTables t = views::CurrentDataPanelTables();
  EXPECT_TRUE(t.devices[3].present);
  EXPECT_EQ(t.devices[3].name, "Mic");
  EXPECT_EQ(t.devices[3].picturePath, (platform::Folder("libs") / "mic.gif").string());
  EXPECT_TRUE(t.ports[47].active);
  EXPECT_EQ(t.ports[47].offset, 3u);
  EXPECT_EQ(t.ports[47].wordLength, 24u);
  EXPECT_EQ(t.activeList, (std::vector<int>{kUser, 47}));
  EXPECT_EQ(t.selectedPort, 47);

  nelvo::g_busTables.devices[3] = saved;
  nelvo::g_channelDefinitions[47] = savedDef;
  views::g_channelSlots = savedSlots;
}

// An identity label too wide in bold for the room before its value turns
// regular before it shrinks; one that fits stays as drawn.
TEST(ComponentMap, IdentityLabelsFitTheirRoomRegularBeforeSmaller) {
  struct BoldWide : views::TextMeasurer {
    // Six pixels a letter at 7 points, one more in bold; one less a point down.
    int Width(std::string_view text, int points, bool bold) const override {
      return int(text.size()) * (points - 1 + (bold ? 1 : 0));
    }
  } measure;
  const struct {
    int room;  // from the label to its value
    bool bold;
    int points;
  } cases[] = {{90, true, 7}, {62, false, 7}, {52, false, 6}, {12, false, 5}};
  for (const auto& c : cases) {
    views::MapPicture m;
    views::MapPainter p(m);
    p.Font(7, true);
    p.Text(100, 50, "Manufact.:");
    p.Text(100 + c.room, 50, "1234");
    views::FitMapTexts(m, measure);
    const MapStep* label = m.FindText("Manufact.:");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->bold, c.bold) << c.room;
    EXPECT_EQ(label->points, c.points) << c.room;
  }
}
