#include "nelvo/gui/frame/my_scrolled_window.h"

#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"

MyScrolledWindow::MyScrolledWindow(wxWindow* parent, nelvo::gui::FrameHost& frame, wxWindowID id,
                                   const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxSUNKEN_BORDER, "test canvas") {
  top_ = new MyTopLabels(this, frame, wxID_ANY, wxDefaultPosition, wxSize(20, 500));
  right_ = new MyRightLabels(this, frame, wxID_ANY, wxDefaultPosition, wxSize(20, 20));
  monitor_ = new MyMonitorPanel(this, wxID_ANY, wxDefaultPosition, wxSize(2, 2));
  canvas_ = new MyCanvas(this, top_, right_, wxID_ANY, wxDefaultPosition, wxSize(5000, 500));
  monitor_->Attach(canvas_, [this] { return top_->GetClientSize().x - right_->GetClientSize().x; });
  top_->SetMonitorPanel(monitor_);
  monitor_->SetStrip(top_);
  // The room of the row the panel stands in, from its top to the bottom,
  // less the canvas's border: as high as the canvas's inside where it
  // shows, and the same where the monitor panel hides it (a hidden canvas
  // keeps its old height).
  right_->SetHeightSource([this] {
    if (!canvas_) return 0;
    const int border = canvas_->GetSize().y - canvas_->GetClientSize().y;
    const int room = GetClientSize().y - row_->GetPosition().y - border;
    return room > 0 ? room : canvas_->GetClientSize().y;
  });
  // Shrunk until a strip page gives it its width.
  monitor_->SetShown(false);
  SetCursor(wxCursor(wxCURSOR_ARROW));

  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* top_row = new wxBoxSizer(wxHORIZONTAL);
  top_row->Add(20, 40);
  top_row->Add(top_, 1, wxEXPAND);
  main->Add(top_row, 0, wxEXPAND);
  row_ = new wxBoxSizer(wxHORIZONTAL);
  row_->Add(right_, 0);
  row_->Add(monitor_, 0, wxEXPAND);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(canvas_, 1, wxEXPAND);
  row_->Add(column, 1, wxEXPAND);
  main->Add(row_, 1, wxEXPAND);
  SetSizer(main);

  Bind(wxEVT_PAINT, &MyScrolledWindow::OnPaint, this);
  Bind(wxEVT_SIZE, &MyScrolledWindow::OnSize, this);
  Bind(wxEVT_MOUSEWHEEL, &MyScrolledWindow::OnMouseWheel, this);
  top_->SetRightPanel(right_);
}

int MyScrolledWindow::WheelSteps(int rotation, int delta) {
  if (delta == 0) return 0;
  int q = rotation / delta;
  return (q == 1 || q == -1) ? -q : -(q / 2);
}

void MyScrolledWindow::OnPaint(wxPaintEvent&) { wxPaintDC dc(this); }

void MyScrolledWindow::OnSize(wxSizeEvent&) {
  Layout();
  // The panel's width follows the strip's, known only after this layout;
  // the right-hand page may scroll in the row's new height.
  const bool monitor = monitor_->ApplyShownSize();
  const bool right = right_->RefitPage();
  if (monitor || right) Layout();
  Refresh(true);
}

void MyScrolledWindow::OnMouseWheel(wxMouseEvent& event) {
  if (!canvas_) return;
  wxClientDC dc(this);
  canvas_->mouse_position = event.GetLogicalPosition(dc);
  int steps = WheelSteps(event.GetWheelRotation(), event.GetWheelDelta());
  canvas_->last_wheel_direction = 0;
  if (event.ShiftDown() || event.MiddleIsDown()) {
    if (steps > 0) canvas_->ZoomIn();
    if (steps < 0) canvas_->ZoomOut();
  } else if (steps > 0) {
    canvas_->list_start += steps;
    // Notches past the end of the panel's list stop at its last page; the
    // frame view goes on past its last frame.
    if (monitor_->shown()) monitor_->ClampListStart();
    canvas_->ScrollForward(1);
    canvas_->last_wheel_direction = 1;
  } else if (steps < 0) {
    canvas_->ScrollBack(1);
    canvas_->list_start = std::max<int64_t>(0, canvas_->list_start + steps);
    canvas_->last_wheel_direction = -1;
  }
  Refresh(true);
}
