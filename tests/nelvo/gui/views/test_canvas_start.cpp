/*
 * Checks what a new canvas sets up and how it changes the state it shares with the rest of the
 * program: settings, the published view, the analyzer mode and the files in the temp folder. The
 * fixture prepares a fake back end and a bare frame, but each test calls Make itself, so it can
 * first plant global state for the constructor to meet. LastFake then gives the back end whose
 * counters and flags the tests read.
 */
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>

#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/session/temp_files.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/files.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace fs = std::filesystem;
using nelvo::gui_test::LastFake;

namespace {

// A canvas alone in a frame, on a fake back end.
class CanvasStart : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
    nelvo::SetDefaultNames();
    frame_ = new wxFrame(nullptr, wxID_ANY, "canvas");
  }
  void TearDown() override {
    // Destroy on a frame only queues the deletion; pumping carries it out, along with the child
    // canvas, while the fake factory is still set.
    frame_->Destroy();
    nelvo::gui_test::Pump();
    nelvo::canvas::SetBackendFactory(nullptr);
  }
  MyCanvas* Make() {
    return new MyCanvas(frame_, nullptr, nullptr, wxID_ANY, wxDefaultPosition, wxSize(5000, 500));
  }

  qvo::test::TempBase base_;
  wxFrame* frame_ = nullptr;
};

}  // namespace

// Levels left by an earlier canvas go back to their defaults when no
// settings file is there, and no configuration is sent for them.
TEST_F(CanvasStart, MissingSettingsFileLeavesTheDefaults) {
  nelvo::settings::Settings& stored = nelvo::settings::Program();
  // All three values differ from the defaults expected below, so the test fails if the constructor
  // leaves them alone.
  stored.sb_level_code = 33;
  stored.generator_level_code = 18;
  stored.bus_hold = 1;
  ASSERT_FALSE(fs::exists(base_ / "vmt.ini"));
  MyCanvas* canvas = Make();
  EXPECT_EQ(stored.sb_level_code, 12);
  EXPECT_EQ(stored.generator_level_code, 33);
  EXPECT_EQ(stored.bus_hold, 0);
  EXPECT_EQ(LastFake()->config_requests, 0);
  EXPECT_EQ(LastFake()->threads_running, 1);
  EXPECT_EQ(canvas->GetView(), 1);
  EXPECT_EQ(nelvo::CanvasView.load(), 1);
}

TEST_F(CanvasStart, ViewIsPublishedToTheBoardThread) {
  MyCanvas* canvas = Make();
  canvas->SetView(9);
  EXPECT_EQ(nelvo::CanvasView.load(), 9);
  canvas->SetView(5);
  EXPECT_EQ(canvas->GetView(), 5);
  EXPECT_EQ(nelvo::CanvasView.load(), 5);
}

TEST_F(CanvasStart, ActiveStreamsFollowTheDecodedTrace) {
  MyCanvas* canvas = Make();
  canvas->CollectActiveStreams();
  EXPECT_TRUE(canvas->active_streams().empty());
  // A stream's number is the first index times 15 plus the second: 0*15+3 = 3, 11*15+14 = 179,
  // 1*15+2 = 17. The flags are set out of order to show that the result comes back ascending.
  nelvo::g_busTables.portSeen[0][3] = 1;
  nelvo::g_busTables.portSeen[11][14] = 1;
  nelvo::g_busTables.portSeen[1][2] = 1;
  canvas->CollectActiveStreams();
  EXPECT_EQ(canvas->active_streams(), (std::vector<int>{3, 17, 179}));
  // Clearing the temp files also clears the port flags, and the next collection starts from an
  // empty list instead of adding to the old one.
  canvas->ClearTempFiles();
  canvas->CollectActiveStreams();
  EXPECT_TRUE(canvas->active_streams().empty());
}

TEST_F(CanvasStart, LiveDisplayEntersOnceAndLeavesByRecording) {
  MyCanvas* canvas = Make();
  nelvo::gui_test::FakeBackend* fake = LastFake();
  canvas->BeginLiveDisplay();
  EXPECT_TRUE(canvas->live_display_active());
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 10);
  EXPECT_EQ(canvas->GetView(), 5);

  // A second entry changes nothing.
  canvas->SetView(3);
  // The first entry chose view 5, so staying on view 3 shows that this call returned without
  // switching again.
  canvas->BeginLiveDisplay();
  EXPECT_EQ(canvas->GetView(), 3);

  // The old index file and the list start of 40 are planted so that their removal and reset on
  // leaving can be seen.
  ASSERT_TRUE(platform::AtomicWrite(base_ / "tmp" / "sf.idx", "old"));
  canvas->list_start = 40;
  canvas->EndLiveDisplay();
  EXPECT_FALSE(canvas->live_display_active());
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 9);
  EXPECT_FALSE(fs::exists(base_ / "tmp" / "sf.idx"));
  EXPECT_EQ(canvas->list_start, 0);
  EXPECT_TRUE(fake->recording);
  EXPECT_EQ(canvas->GetView(), 5);
}
