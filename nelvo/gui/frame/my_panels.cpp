#include "nelvo/gui/frame/my_panels.h"

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/gui/frame/my_frame.h"

MyRightLabels::MyRightLabels(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size) {}

void MyRightLabels::RefreshPresetPage() { Refresh(); }
