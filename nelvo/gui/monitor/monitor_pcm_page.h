#pragma once
// The monitor panel's PxM monitor page: plays one decoded data-port stream
// as PCM on the unit's connector. Its controls (made hidden by the panel)
// pick the stream, by a stream button that copies the port's parameters or
// by tracking a port, and the clock reference; the page computes the output
// registers and hands them to the board thread.
#include <wx/wx.h>

#include <array>

#include "nelvo/backend/views/monitor/hardware_pages.h"
#include "nelvo/gui/monitor/monitor_page_host.h"


namespace nelvo::gui {

class PcmPage {
 public:
  static constexpr int kStreamButtons = 16;
  static constexpr int kFirstStreamButton = 8814;
  static constexpr int kMonitorButton = 9177;

  explicit PcmPage(MonitorPageHost& panel);
  PcmPage(const PcmPage&) = delete;
  PcmPage& operator=(const PcmPage&) = delete;

  // Part of entering the page: one button per active data port, the first
  // sixteen in code order.
  void FillStreamButtons();
  void Draw(wxDC& dc);

  bool monitor_on() const { return monitorOn_; }
  const views::PcmPortParams& port_params() const { return params_; }
  // The data-channel code of stream button i (0 when it shows none).
  int stream_code(int i) const { return codes_[i]; }
  // The field the last apply refused (its background is marked).
  views::PcmField bad_field() const { return badField_; }

 private:
  void OnControl(wxCommandEvent& event);
  void OnMonitor(wxCommandEvent& event);
  void ApplyPcmClock();
  void CopyPickedPort();
  void ShowPortFields();
  void ReadPortFields();
  void MarkField(views::PcmField field);

  MonitorPageHost& panel_;
  views::PcmPortParams params_;
  std::array<int, kStreamButtons> codes_{};
  int pressed_ = -1;          // the stream button pressed last
  bool copyPending_ = false;  // its port is still to be copied
  bool monitorOn_ = false;
  views::PcmField badField_ = views::PcmField::kNone;
};

}  // namespace nelvo::gui
