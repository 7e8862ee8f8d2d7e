#pragma once
// The right-hand panel as far as the main window, its status tick, the top
// strip and the canvas use it; its pages' controls come with its own window.
// The top strip is MyTopLabels.
#include <wx/wx.h>

#include <functional>

#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/views/canvas_strips.h"

class MyRightLabels : public wxPanel, public nelvo::gui::RecentFilesPanel {
 public:
  MyRightLabels(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  void RefreshPresetPage() override;

  // The panel is as high as the canvas beside it.
  void SetHeightSource(std::function<int()> height) { height_ = std::move(height); }
  // Switches to a page (1 presets, 2 data configuration, 3 filter, 4
  // inject); the page already shown stays as it is.
  void SetPanelMode(int page);
  // Gives the panel the width of a page, 0 the collapsed panel.
  void SetPanelWidth(int page);
  // The page last switched to, -1 before the first.
  int mode() const { return mode_; }

 private:
  std::function<int()> height_;
  int mode_ = -1;
};
