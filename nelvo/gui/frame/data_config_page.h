#pragma once
// The right-hand panel's data-configuration page: one user-defined data
// port layout and a frame range, read into the program's user entry, and
// "Apply", which has the file thread extract that layout from the current
// trace.
#include <wx/wx.h>

#include <string>
#include <vector>

#include "nelvo/backend/views/frame/data_config_page.h"

namespace nelvo::gui {

class FrameHost;

class DataConfigPage {
 public:
  static constexpr int kIdGroupCount = 6028;
  static constexpr int kIdPacking = 6029;
  static constexpr int kIdFlow = 6030;
  static constexpr int kIdHStart = 6031;
  static constexpr int kIdHStop = 6032;
  static constexpr int kIdInterval = 6033;
  static constexpr int kIdSampleLength = 6034;
  static constexpr int kIdBlockOffset = 6035;
  static constexpr int kIdSubBlockOffset = 6036;
  static constexpr int kIdApply = 6038;
  static constexpr int kIdEnable = 6039;
  static constexpr int kIdChannel1 = 6040;  // channels 1 to 8: 6040 to 6047
  static constexpr int kIdBeginFrame = 6079;
  static constexpr int kIdEndFrame = 6080;

  // Builds the page hidden on `panel`, filled from the program's user entry;
  // `frame`'s commands extract.
  DataConfigPage(wxWindow* panel, FrameHost& frame);
  void Show(bool show);
  // A combo, box or text field of the page changed: the whole page is read
  // into the user entry and the frame range.
  void OnPortSetup();
  // Queues the extraction; the panel stays disabled until the job ends.
  void OnApplyDataConfig();
  // Sets the controls from the user entry and the frame range.
  void LoadPortSettings(bool refresh);
  // The extraction "Apply" queued has ended: the page says when it stored
  // no sample.
  void ApplyFinished();
  std::string notice() const { return notice_ != nullptr ? notice_->GetLabel().utf8_string() : std::string(); }

  const views::UserDataFrames& frames() const { return frames_; }
  wxWindow* control(int id) const { return panel_->FindWindow(id); }

 private:
  views::DataConfigControls ReadControls() const;
  void RefreshWindows();

  wxWindow* panel_;
  FrameHost& frame_;
  std::vector<wxWindow*> controls_;
  wxStaticText* notice_ = nullptr;
  views::UserDataFrames frames_;
};

}  // namespace nelvo::gui
