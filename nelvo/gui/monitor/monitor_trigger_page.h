#pragma once
// The monitor panel's trigger page: the controls of the unit's two triggers
// (made hidden by the panel) read into their setups, composed into the
// trigger registers and handed to the board thread, and the two logic
// diagrams drawn under the controls.
#include <wx/wx.h>

#include "nelvo/backend/views/monitor/hardware_pages.h"
#include "nelvo/gui/monitor/monitor_page_host.h"


namespace nelvo::gui {

class TriggerPage {
 public:
  explicit TriggerPage(MonitorPageHost& panel);
  TriggerPage(const TriggerPage&) = delete;
  TriggerPage& operator=(const TriggerPage&) = delete;

  void Draw(wxDC& dc);
  const views::TriggerSetup& setup(int trigger) const { return setups_[trigger]; }
  uint32_t trigger1_out_count() const { return outCount_; }

 private:
  void OnControl(wxCommandEvent& event);
  // Reads the fields, combo boxes and flags that every change takes along
  // and stores the ten register values.
  void Compose();
  // Has the board thread write the registers; waits for it only while a
  // unit is open.
  void SendToUnit();
  void ColourDeviceButtons();

  MonitorPageHost& panel_;
  views::TriggerSetup setups_[2];
  uint32_t outCount_ = 0;
};

}  // namespace nelvo::gui
