#pragma once
// What the monitor panel asks of the top strip, which belongs to the frame's
// windows: its PxM page moves the strip's channel selectors aside while it is
// shown, and each paint puts the strip's time scroll on the list's time.

namespace nelvo::gui {

class MonitorStrip {
 public:
  virtual void ShowTraceButtons(bool show) = 0;
  virtual void UpdateTimeScroll() = 0;

 protected:
  ~MonitorStrip() = default;
};

}  // namespace nelvo::gui
