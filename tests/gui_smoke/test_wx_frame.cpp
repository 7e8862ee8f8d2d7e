#include <gtest/gtest.h>
#include <wx/wx.h>

// The display and toolkit work: a frame opens, paints and closes.
TEST(GuiSmoke, FrameOpensAndCloses) {
  int argc = 1;
  char name[] = "test_gui_smoke";
  char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp());
  ASSERT_TRUE(wxEntryStart(argc, argv));
  ASSERT_TRUE(wxTheApp->CallOnInit());

  auto* frame = new wxFrame(nullptr, wxID_ANY, "Smoke", wxDefaultPosition, wxSize(320, 200));
  auto* button = new wxButton(frame, wxID_ANY, "OK");
  frame->Show();
  wxTheApp->Yield(true);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(button->GetLabel(), "OK");
  frame->Destroy();
  wxTheApp->Yield(true);

  wxTheApp->OnExit();
  wxEntryCleanup();
}
