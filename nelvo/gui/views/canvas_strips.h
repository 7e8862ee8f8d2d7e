#pragma once
// The windows beside the canvas as the canvas drives them, so the views need
// nothing of the frame's windows: the top strip shows the analyzer's mode,
// the capture view's page and the time position, the right-hand panel lists
// the recent files, the monitor panel's list views keep the start they hand
// back.
#include <cstdint>

namespace nelvo::gui {

class ModeStrip {
 public:
  virtual void ApplyMode() = 0;
  virtual void ShowViewPage5() = 0;
  // The strip page of a view (3, 5, 6, 8, 9 or 10); pages the strip does
  // not have show nothing.
  virtual void ShowViewPage(int /*page*/) {}
  // Marks the view button of the view shown.
  virtual void SetButtonColours(int /*view*/) {}
  // The strip's time scroll, after each drawing of the canvas.
  virtual void SetScrollPosition(int /*position*/, int /*thumb*/, int /*range*/, int /*page*/, bool /*refresh*/) {}

 protected:
  ~ModeStrip() = default;
};

// The list views hand back the start they saved when they last drew; a
// start the canvas gives the lists between two of their paints is the one
// they hand back until the next.
class ListViews {
 public:
  virtual void KeepListStart(int64_t start) = 0;

 protected:
  ~ListViews() = default;
};

class RecentFilesPanel {
 public:
  virtual void RefreshPresetPage() = 0;

 protected:
  ~RecentFilesPanel() = default;
};

}  // namespace nelvo::gui
