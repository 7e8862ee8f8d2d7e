#pragma once
// The windows beside the canvas as the canvas drives them, so the views need
// nothing of the frame's windows: the top strip shows the analyzer's mode and
// the capture view's page, the right-hand panel lists the recent files.

namespace nelvo::gui {

class ModeStrip {
 public:
  virtual void ApplyMode() = 0;
  virtual void ShowViewPage5() = 0;
  // Marks the view button of the view shown.
  virtual void SetButtonColours(int /*view*/) {}

 protected:
  ~ModeStrip() = default;
};

class RecentFilesPanel {
 public:
  virtual void RefreshPresetPage() = 0;

 protected:
  ~RecentFilesPanel() = default;
};

}  // namespace nelvo::gui
