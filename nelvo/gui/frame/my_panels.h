#pragma once
// The right-hand panel as far as the main window, its status tick and the
// canvas use it; its controls come with its own window. The top strip is
// MyTopLabels.
#include <wx/wx.h>

#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/views/canvas_strips.h"

class MyRightLabels : public wxPanel, public nelvo::gui::RecentFilesPanel {
 public:
  MyRightLabels(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  void RefreshPresetPage() override;
};

