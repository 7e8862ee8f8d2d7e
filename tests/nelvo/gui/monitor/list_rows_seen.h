#pragma once
// What the monitor panel's list showed in its last paint: the frame numbers
// of its frame rows, and whether a frame's row lies whole above the data
// notebook.
#include <cstdint>
#include <string>
#include <vector>

#include "nelvo/backend/views/lists/list_rows.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"

namespace nelvo::gui_test {

inline bool IsFrameHead(const nelvo::views::Item& i) {
  return i.shape == nelvo::views::Shape::kRowHead && i.label.find("Frame") != std::string::npos;
}

inline std::vector<uint32_t> FrameHeads(const MyMonitorPanel& panel) {
  std::vector<uint32_t> out;
  for (const nelvo::views::Item& i : panel.last_screen().items)
    if (IsFrameHead(i)) out.push_back(static_cast<uint32_t>(std::stoul(i.value)));
  return out;
}

inline bool FrameInSight(const MyMonitorPanel& panel, uint32_t frame) {
  const int bottom = panel.data_notebook()->GetPosition().y;
  for (const nelvo::views::Item& i : panel.last_screen().items)
    if (IsFrameHead(i) && std::stoul(i.value) == frame) return i.y >= 0 && i.y + i.h <= bottom;
  return false;
}

}  // namespace nelvo::gui_test
