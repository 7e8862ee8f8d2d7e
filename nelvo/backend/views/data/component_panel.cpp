#include "nelvo/backend/views/data/component_panel.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/views/lists/command_description.h"
#include "nelvo/backend/views/lists/list_rows.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo::views {

namespace {

std::string PanelText(const char* format, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

constexpr uint32_t kInk = Bgr(20, 20, 85);
constexpr uint32_t kNoColour = Bgr(150, 150, 255);

struct ComponentLayout {
  const DataPanelTables& tables;
  std::array<uint32_t, kMapPorts> colours{};
  // Related ports of each port code, as port codes.
  std::array<std::vector<int>, kMapPorts> related;
};

void DrawLinks(MapPainter& p, const ComponentLayout& m, int port, int xp, int row, int g) {
  const uint32_t colour = m.colours[size_t(port)];
  if (row == 0) p.Rect(xp + 3, g + 150, 4, 17);
  else p.Rect(xp + 3, g + 13, 4, 17);
  for (int t : m.related[size_t(port)]) {
    p.Pen(colour, 4);
    const bool toRow1 = t >= 90;
    if (toRow1) t -= 90;
    const int X = (t / 15 + t) * 10;
    const int y = row == 0 ? g + 165 : g + 15;
    p.Line(xp + 3, y, X + 13, y);
    if (!toRow1) {
      if (row == 0) p.Line(X + 15, 150, X + 15, 165);
      else p.Line(X + 15, g + 15, X + 15, g);
    } else {
      if (row == 0) p.Line(X + 15, 165, X + 15, 182);
      else p.Line(X + 15, g + 30, X + 15, g + 15);
    }
  }
}

void DrawDeviceBox(MapPainter& p, const ComponentLayout& m, int e, int row, int column) {
  const int x = column * 160 + 10, g = row * 150;
  const MapDevice& dev = m.tables.devices[size_t(e)];
  const bool top = row == 0;
  auto Address = [&] {
    p.Pen(Bgr(32, 32, 32));
    p.Font(10, true);
    if (top) p.Text(x + 135, 35, std::to_string(e));
    else p.Text(x + 130, g + 130, std::to_string(e));
  };
  if (e == 0) {
    const uint32_t c = Bgr(200, 200, 80);
    p.Pen(c);
    p.Brush(c);
    p.TextColour(Bgr(120, 120, 120));
    p.Font(16, true);
    p.RoundRect(x, g + 30, 150, 120, 10);
    p.Text(x + 20, g + 50, "MASTER");
    return;
  }
  if (!dev.present) {
    const uint32_t c = Bgr(210, 210, 210);
    p.Pen(c);
    p.Brush(c);
    p.TextColour(kInk);
    p.RoundRect(x, g + 30, 150, 120, 10);
    Address();
    p.Font(8, false);
    p.Text(x + 30, g + 80, "Not Touched");
    return;
  }
  p.Pen(Bgr(255, 255, 255));
  p.Brush(Bgr(255, 255, 255));
  p.TextColour(kInk);
  p.RoundRect(x, g + 30, 150, 120, 10);
  p.Brush(Bgr(210, 210, 210));
  Address();

  p.Pen(Bgr(200, 200, 200));
  p.Font(6, false);
  for (int port = 0; port < 15; ++port) {
    const int xp = x + 10 * port, i = e * 15 + port;
    const uint32_t colour = m.colours[size_t(i)];
    if (m.tables.ports[size_t(i)].active) {
      p.Pen(colour);
      p.Brush(colour);
      const int selected = m.tables.selectedPort;
      if (selected == kAllPortsSelected || selected == i) DrawLinks(p, m, i, xp, row, g);
      p.Pen(Bgr(200, 200, 200));
      p.Brush(colour != 0 ? colour : kNoColour);
    } else {
      p.Brush(Bgr(255, 255, 255));
    }
    if (top) {
      p.Rect(xp, g + 130, 10, 21);
      p.Text(xp, g + 118, std::to_string(port));
    } else {
      p.Rect(xp, g + 30, 10, 21);
      p.Text(xp, g + 55, std::to_string(port));
    }
  }

  if (LooksLikeGif(dev.picturePath)) p.Picture(MapStep::kGif, dev.picturePath, x + 5, top ? g + 35 : g + 85, 60, 60);
  if (!dev.name.empty()) {
    p.Pen(Bgr(0, 0, 0));
    p.Font(8, true);
    p.TextColour(kInk);
    p.Text(x + 5, top ? g + 100 : g + 65, dev.name);
  }
  if (LooksLikePng(dev.logoPath)) {
    p.Picture(MapStep::kPng, dev.logoPath, x + 75, top ? g + 35 : g + 110, 45, 30);
  } else {
    p.Pen(Bgr(180, 180, 180));
    p.Brush(Bgr(255, 255, 255));
    p.Font(9, true);
    p.TextColour(kInk);
    p.RoundRect(x + 75, top ? g + 35 : g + 115, 50, 30, 5);
    p.Text(x + 80, top ? g + 42 : g + 123, PanelText("%04x", dev.manufacturerId));
  }

  p.Font(7, true);
  const int y0 = top ? g + 65 : g + 85;
  p.Text(x + 75, y0, "Manufact.:");
  p.Text(x + 75, y0 + 10, "Product  :");
  p.Text(x + 75, y0 + 20, top ? "Unique id:" : "Unique Id:");
  p.Text(x + 125, y0, PanelText("%04x", dev.manufacturerId));
  p.Text(x + 125, y0 + 10, PanelText("%04x", dev.partId));
  p.Text(x + 125, y0 + 20, PanelText("%02x", dev.uniqueId));
}

}  // namespace

void FitMapTexts(MapPicture& picture, const TextMeasurer& measure) {
  for (MapStep& s : picture.steps) {
    if (s.kind != MapStep::kText) continue;
    int room = -1;
    for (const MapStep& next : picture.steps) {
      if (next.kind != MapStep::kText || &next == &s || next.x <= s.x || std::abs(next.y - s.y) > 3) continue;
      if (room < 0 || next.x - s.x - 2 < room) room = next.x - s.x - 2;
    }
    // The regular weight first: a bold label shrunk to fit is too small to read.
    if (room > 0 && s.bold && measure.Width(s.text, s.points, true) > room) s.bold = false;
    while (room > 0 && s.points > 5 && measure.Width(s.text, s.points, s.bold) > room) --s.points;
  }
}

DataPanelTables CurrentDataPanelTables() {
  DataPanelTables t;
  for (int d = 0; d < kMapDevices; ++d) {
    const DeviceEntry& e = g_busTables.devices[d];
    MapDevice& m = t.devices[size_t(d)];
    m.present = e.present != 0;
    m.manufacturerId = e.manufacturerId;
    m.partId = e.partId;
    m.uniqueId = e.uniqueId;
    m.name.assign(e.name, strnlen(e.name, sizeof e.name));
    m.logoPath.assign(e.logoPath, strnlen(e.logoPath, sizeof e.logoPath));
    m.picturePath = PicturePath(std::string_view(e.partLogoFile, strnlen(e.partLogoFile, sizeof e.partLogoFile)));
  }
  {
    std::lock_guard<std::mutex> lock(ChannelDefinitionsMutex);
    for (int i = 0; i < kMapPorts; ++i) {
      const ChannelDefinition& d = g_channelDefinitions[i];
      PortTransport& p = t.ports[size_t(i)];
      p.active = d.enable != 0;
      p.interval = d.interval;
      p.offset = d.blockOffset;
      p.hStart = d.hStart;
      p.hStop = d.hStop;
      p.wordLength = d.sampleLength;
      p.groupCount = d.groupCount;
      p.lane = d.lane;
    }
  }
  const ChannelSlots& slots = g_channelSlots;
  const int count = std::clamp(slots.dataConfigCount, 0, int(slots.dataConfigCode.size()));
  t.activeList.assign(slots.dataConfigCode.begin(), slots.dataConfigCode.begin() + count);
  t.selectedPort = slots.selectedChannel;
  return t;
}

std::vector<ListedPort> ListedPorts(const std::vector<int>& activeList) {
  std::vector<ListedPort> out;
  for (size_t i = 0; i < activeList.size(); ++i)
    if (activeList[i] >= 0 && activeList[i] < kMapPorts) out.push_back({activeList[i], int(i)});
  return out;
}

uint32_t ListColour(int position) { return PackedColour(SlotColour(position % kSlots)); }

std::array<uint32_t, kMapPorts> PortColours(const std::vector<ListedPort>& listed) {
  std::array<uint32_t, kMapPorts> out{};
  for (const ListedPort& l : listed) out[size_t(l.code)] = ListColour(l.position);
  return out;
}

std::vector<std::vector<int>> StreamGroups(const std::vector<ListedPort>& listed,
                                           const std::array<PortTransport, kMapPorts>& ports) {
  std::vector<std::vector<int>> groups(listed.size());
  for (size_t a = 0; a < listed.size(); ++a) {
    const PortTransport& pa = ports[size_t(listed[a].code)];
    if (!pa.active) continue;
    std::vector<int>& g = groups[a];
    for (size_t b = 0; b < listed.size(); ++b) {
      const PortTransport& pb = ports[size_t(listed[b].code)];
      if (!pb.active || !pb.SameStream(pa)) continue;
      if (g.size() < size_t(kStreamGroupMax)) g.push_back(int(b));
      else g.back() = int(b);
    }
  }
  return groups;
}

const MapStep* MapPicture::FindText(std::string_view text) const {
  for (const MapStep& s : steps)
    if (s.kind == MapStep::kText && s.text == text) return &s;
  return nullptr;
}

std::vector<const MapStep*> MapPicture::Find(MapStep::Kind kind) const {
  std::vector<const MapStep*> out;
  for (const MapStep& s : steps)
    if (s.kind == kind) out.push_back(&s);
  return out;
}

std::vector<const MapStep*> MapPicture::FindWithPen(MapStep::Kind kind, uint32_t pen) const {
  std::vector<const MapStep*> out;
  for (const MapStep& s : steps)
    if (s.kind == kind && s.pen == pen) out.push_back(&s);
  return out;
}

bool LooksLikePng(const std::string& path) {
  if (path.empty()) return false;
  std::FILE* f = platform::OpenRegular(path, "rb");
  if (f == nullptr) return false;
  unsigned char head[8] = {};
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool ok = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, kSignature, 8) == 0;
  std::fclose(f);
  return ok;
}

std::string PicturePath(std::string_view iconFile) {
  if (iconFile.empty()) return {};
  const std::filesystem::path path = platform::NativePath(iconFile);
  if (path.has_parent_path()) return path.string();
  return (platform::Folder("libs") / path).string();
}

MapPicture BuildComponentMap(const DataPanelTables& tables) {
  MapPicture out;
  MapPainter p(out);
  p.Pen(Bgr(170, 170, 170), 4, true);
  p.Brush(Bgr(170, 170, 170));
  p.Line(10, 165, 960, 165);

  ComponentLayout m{tables, {}, {}};
  const std::vector<ListedPort> listed = ListedPorts(tables.activeList);
  m.colours = PortColours(listed);
  const std::vector<std::vector<int>> groups = StreamGroups(listed, tables.ports);
  for (size_t a = 0; a < listed.size(); ++a) {
    if (!tables.ports[size_t(listed[a].code)].active) continue;
    std::vector<int>& related = m.related[size_t(listed[a].code)];
    related.clear();
    for (int b : groups[a]) related.push_back(listed[size_t(b)].code);
  }
  for (int e = 0; e < kMapDevices; ++e) DrawDeviceBox(p, m, e, e / 6, e % 6);
  return out;
}

}  // namespace nelvo::views
