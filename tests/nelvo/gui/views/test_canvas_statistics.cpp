#include <gtest/gtest.h>
#include <wx/wx.h>

#include <string>

#include "nelvo/backend/app/debug_dump.h"
#include "nelvo/backend/app/default_names.h"
#include "nelvo/gui/views/my_canvas.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/views/canvas_fixture.h"

namespace {

class CanvasStatistics : public nelvo::gui_test::LoneCanvas {
 protected:
  // The pixels of a row's value box (x 230 on), as text.
  static std::string Box(const wxImage& img, int y) {
    std::string out;
    for (int py = y; py < y + 12; ++py)
      for (int px = 230; px < 250; ++px) out += img.GetRed(px, py) < 128 ? '#' : '.';
    return out;
  }
  static bool HasSheetFill(const wxImage& img, int y) {
    for (int py = y; py < y + 12; ++py)
      for (int px = 230; px < 250; ++px)
        if (img.GetRed(px, py) == 200 && img.GetGreen(px, py) == 240 && img.GetBlue(px, py) == 180) return true;
    return false;
  }
};

TEST_F(CanvasStatistics, ViewFourShowsTheCaptureTimingAfterARecordingStart) {
  nelvo::ResetRecordingCounters();
  canvas_->SetView(4);
  // Before anything was captured the canvas shows only its background.
  EXPECT_FALSE(HasSheetFill(nelvo::gui_test::Screenshot(canvas_), 330));
  nelvo::canvas::AnalyzerMode = 6;
  const wxImage img = nelvo::gui_test::Screenshot(canvas_);
  nelvo::canvas::AnalyzerMode = 0;
  ASSERT_TRUE(img.IsOk());
  // The ruling: black lines at x 20 and y 20.
  EXPECT_EQ(img.GetRed(20, 300), 0);
  EXPECT_EQ(img.GetRed(100, 20), 0);
  // Rows with a value carry it on the sheet's green; rows without stay empty.
  EXPECT_TRUE(HasSheetFill(img, 330));   // GrabSamples
  EXPECT_TRUE(HasSheetFill(img, 355));   // GrabAvgTime
  EXPECT_FALSE(HasSheetFill(img, 405));  // GrabMaxTime
  EXPECT_FALSE(HasSheetFill(img, 55));   // Superframes
  // "1 " beside GrabSamples, "0 " beside the others.
  EXPECT_NE(Box(img, 330), Box(img, 355));
  EXPECT_EQ(Box(img, 355), Box(img, 380));
  EXPECT_EQ(Box(img, 305), Box(img, 380));
}

TEST_F(CanvasStatistics, OtherViewsDoNotDrawTheSheet) {
  canvas_->SetView(1);
  const wxImage img = nelvo::gui_test::Screenshot(canvas_);
  EXPECT_FALSE(HasSheetFill(img, 330));
}

}  // namespace
