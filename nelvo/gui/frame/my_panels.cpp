#include "nelvo/gui/frame/my_panels.h"

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/views/right_panel.h"
#include "nelvo/gui/frame/my_frame.h"

MyRightLabels::MyRightLabels(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size) {
  // Collapsed until the strip opens a page.
  SetMinSize(wxSize(*nelvo::views::RightPanelWidthFor(nelvo::views::kPanelClosed), size.y));
}

void MyRightLabels::RefreshPresetPage() { Refresh(); }

void MyRightLabels::SetPanelMode(int page) {
  if (page == mode_) return;
  mode_ = page;
  Refresh();
}

void MyRightLabels::SetPanelWidth(int page) {
  if (const auto width = nelvo::views::RightPanelWidthFor(page)) {
    const wxSize size(*width, height_ ? height_() : GetSize().y);
    SetMinSize(size);
    SetMaxSize(size);
  }
  if (wxWindow* client = GetParent()) {
    client->Layout();
    client->Refresh();
  }
}
