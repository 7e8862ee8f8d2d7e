#pragma once
// The Ports page of the monitor panel's notebook without a window: the ports
// of the active port list on a ring of coloured circles (centre (320, 150),
// radius 120, the first at the top and the others clockwise), each labelled
// with its device and port and holding its device's picture, with lines
// between the ports that carry one stream; the master's ports stand as
// squares on a grid instead. Sized to the ports the list holds, however many.
#include <vector>

#include "nelvo/backend/views/data/component_panel.h"
#include "nelvo/backend/views/lists/list_rows.h"

namespace nelvo::views {

struct RingPoint {
  int x = 0, y = 0;
  friend bool operator==(const RingPoint&, const RingPoint&) = default;
};
// Places of n ports on the ring.
std::vector<RingPoint> RingPositions(int n);

// The Ports page; label widths come from the measurer.
MapPicture BuildPortsRing(const DataPanelTables& tables, const TextMeasurer& measure);

}  // namespace nelvo::views
