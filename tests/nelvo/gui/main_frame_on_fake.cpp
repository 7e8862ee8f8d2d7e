/*
 * Opens the real main frame on a fake back end and closes it again; the back-end factory is
 * process-wide, so each opening needs its matching close.
 */
#include "tests/nelvo/gui/main_frame_on_fake.h"

#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace nelvo::gui_test {

MyFrame* ShowMainFrameOnFake(const wxSize& client) {
  EnsureWx();
  canvas::SetBackendFactory(&MakeFake);
  // This state is global, so a filter or list kind chosen by an earlier test would otherwise carry
  // over.
  views::g_listState = views::ListState{};
  MyApp::InitDefaults();
  MyFrame* frame = MyApp::ShowMainFrame();
  if (client != wxDefaultSize) frame->SetClientSize(client);
  frame->status_bar()->timer().Stop();
  Redraw(frame);
  return frame;
}

void CloseMainFrameOnFake(MyFrame* frame) {
  // wxWidgets puts off deleting a top-level window until idle time; Pump gives it that chance, so
  // frame must not be used afterwards.
  frame->Destroy();
  Pump();
  canvas::SetBackendFactory(nullptr);
}

bool ShowSyntheticListOnLastPage(MyFrame* frame) {
  MyMonitorPanel* panel = frame->monitor_panel();
  frame->top_labels()->ShowViewPage5();
  Redraw(panel);
  frame->canvas()->ReloadView();
  Redraw(panel);
  return panel->shown();
}

}  // namespace nelvo::gui_test
