#pragma once
// A canvas alone in a frame, on a fake back end, with a base folder of its
// own.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/views/my_canvas.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "platform/base.h"
#include "tests/support/temp_base.h"

namespace nelvo::gui_test {

class LoneCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWx();
    canvas::SetBackendFactory(&MakeFake);
    SetDefaultNames();
    frame_ = new wxFrame(nullptr, wxID_ANY, "canvas", wxPoint(0, 0), wxSize(700, 850));
    canvas_ = new MyCanvas(frame_, nullptr, nullptr, wxID_ANY, wxPoint(0, 0), wxSize(600, 800));
    frame_->Show();
    EXPECT_TRUE(PumpUntil([this] { return canvas_->IsShownOnScreen(); }));
  }
  void TearDown() override {
    frame_->Destroy();
    Pump();
    canvas::SetBackendFactory(nullptr);
  }

  qvo::test::TempBase base_;
  wxFrame* frame_ = nullptr;
  MyCanvas* canvas_ = nullptr;
};

// The lone canvas with the lists' shared state and the decoder's counts
// fresh for the test, and put back after it.
class ListCanvas : public LoneCanvas {
 protected:
  void SetUp() override {
    saved_ = views::g_listState;
    views::g_listState = views::ListState{};
    g_indexCounts.Reset();
    LoneCanvas::SetUp();
  }
  void TearDown() override {
    LoneCanvas::TearDown();
    canvas::AnalyzerMode = 0;
    g_indexCounts.Reset();
    views::g_listState = saved_;
  }
  std::filesystem::path Tmp() const { return platform::Folder("tmp"); }

  views::ListState saved_;
};

}  // namespace nelvo::gui_test
