/*
 * Draws the ports ring in two passes over the active port list, with the same index k into the
 * listed ports, ring places and stream groups. The first pass puts down labels, coloured discs and
 * the lines of highlighted ports; the second lays pale discs and pictures on top. Reversing the
 * passes would leave lines running across the pictures. An empty list gives an empty picture.
 */
#include "nelvo/backend/views/data/ports_panel.h"

#include <cmath>
#include <cstdio>

#include "nelvo/backend/views/lists/command_description.h"

namespace nelvo::views {

namespace {

constexpr int kRingX = 320, kRingY = 150, kRingRadius = 120;

bool Highlighted(const DataPanelTables& t, int code) {
  return t.ports[size_t(code)].active && (t.selectedPort == kAllPortsSelected || t.selectedPort == code);
}

}  // namespace

// Coordinates are truncated to whole pixels: with n = 4 the second place is (440, 149), as the
// step falls just short of a quarter turn.
std::vector<RingPoint> RingPositions(int n) {
  std::vector<RingPoint> out;
  if (n <= 0) return out;
  const float step = 6.2831f / float(n);
  out.reserve(size_t(n));
  for (int k = 0; k < n; ++k) {
    const float angle = float(k) * step;
    out.push_back({int(std::sin(angle) * kRingRadius + kRingX), int(kRingY - std::cos(angle) * kRingRadius)});
  }
  return out;
}

MapPicture BuildPortsRing(const DataPanelTables& tables, const TextMeasurer& measure) {
  MapPicture out;
  MapPainter p(out);
  const std::vector<ListedPort> listed = ListedPorts(tables.activeList);
  const int n = int(listed.size());
  if (n == 0) return out;
  const std::array<uint32_t, kMapPorts> colours = PortColours(listed);
  const std::vector<RingPoint> ring = RingPositions(n);
  const std::vector<std::vector<int>> groups = StreamGroups(listed, tables.ports);

  for (int k = 0; k < n; ++k) {
    // A code is device * 15 + port, so 32 is device 2, port 2.
    const int b = listed[size_t(k)].code, d = b / 15;
    const uint32_t colour = colours[size_t(b)];
    const RingPoint at = ring[size_t(k)];
    if (d == 0) {
      // The grid place comes from k, the position in the whole list, so k = 9 lands at (90, 150)
      // whatever came before it.
      const int gx = (k % 8) * 80 + 10, gy = (k / 8) * 120 + 30;
      p.Pen(Bgr(200, 200, 80));
      p.Brush(Bgr(200, 200, 80));
      p.TextColour(Bgr(120, 120, 120));
      p.Font(10, true);
      p.RoundRect(gx, gy, 60, 60, 10);
      p.Text(gx + 10, gy + 20, "MASTER");
      continue;
    }
    p.Pen(Bgr(32, 32, 32));
    p.Brush(Bgr(210, 210, 210));
    p.TextColour(Bgr(20, 20, 85));
    p.Font(8, false);
    char label[48];
    std::snprintf(label, sizeof label, "Device %d port %d", d, b % 15);
    const int w = measure.Width(label, 8, false);
    // The right half of the ring labels to the right, the left half to the left.
    p.Text(k < (n + 1) / 2 ? at.x + 40 : at.x - w - 40, at.y, label);
    p.Pen(colour);
    p.Brush(colour);
    p.Ellipse(at.x - 28, at.y - 28, 56, 56);
    if (!Highlighted(tables, b)) continue;
    p.Pen(colour, 4);
    for (int r : groups[size_t(k)]) p.Line(ring[size_t(r)].x, ring[size_t(r)].y, at.x, at.y);
  }
  for (int k = 0; k < n; ++k) {
    const int a = listed[size_t(k)].code;
    const RingPoint at = ring[size_t(k)];
    p.Pen(Bgr(230, 230, 230));
    p.Brush(Bgr(230, 230, 230));
    // Over the coloured disc of radius 28 this leaves a rim of 4 for a highlighted port and 2 for
    // the others.
    const int r = Highlighted(tables, a) ? 24 : 26;
    p.Ellipse(at.x - r, at.y - r, 2 * r, 2 * r);
    const std::string& picture = tables.devices[size_t(a / 15)].picturePath;
    if (LooksLikeGif(picture)) p.Picture(MapStep::kGif, picture, at.x - 15, at.y - 15, 30, 30);
  }
  return out;
}

}  // namespace nelvo::views
