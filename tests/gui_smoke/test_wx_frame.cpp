/*
 * Starts the toolkit by hand inside one test, shows a frame with a button, and shuts the toolkit
 * down again before the test returns.
 */
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "tests/support/wx_drawn.h"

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
  EXPECT_TRUE(qvo::test::Drawn(frame)) << "the frame never showed on the screen";
  EXPECT_TRUE(frame->IsShownOnScreen());
  EXPECT_EQ(button->GetLabel(), "OK");
  // Destroy only queues the frame for deletion, so events must run before the list of top-level
  // windows empties.
  frame->Destroy();
  EXPECT_TRUE(qvo::test::PumpEventsUntil([] { return wxTopLevelWindows.IsEmpty(); })) << "the frame stayed";

  wxTheApp->OnExit();
  wxEntryCleanup();
}
