#pragma once
// A canvas alone in a frame, on a fake back end, with a base folder of its
// own.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "nelvo/backend/app/default_names.h"
#include "nelvo/gui/views/my_canvas.h"
#include "tests/nelvo/gui/gui_fixture.h"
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
    Pump();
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

}  // namespace nelvo::gui_test
