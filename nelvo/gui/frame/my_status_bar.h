#pragma once
// The main frame's status bar. Its 200 ms timer is the analyzer's heartbeat:
// the tick logic decides, the bar shows.
#include <wx/wx.h>

#include <array>

#include "nelvo/backend/app/canvas_status_tick.h"

// What the bar reaches beyond itself: the windows its tick asks to redraw or
// act, and the back end the tick reads. The main frame answers it.
class StatusBarHost : public nelvo::tick::TickWindow {
 public:
  // Null while there is no canvas: the tick then does nothing.
  virtual nelvo::tick::TickBackend* tick_backend() = 0;
};

class MyStatusBar : public wxStatusBar {
 public:
  // The host outlives the bar.
  MyStatusBar(wxWindow* parent, StatusBarHost& host);
  ~MyStatusBar() override;

  // One tick, as the timer runs it (tests call it directly).
  void OnTick();
  const nelvo::tick::StatusTick& tick() const { return tick_; }

  wxButton* hardware_indicator() const { return hardware_; }
  wxButton* bus_clock_display() const { return bus_clock_; }
  wxButton* record_display() const { return record_display_; }
  wxButton* generator_indicator() const { return generator_; }
  bool activity_hidden() const { return activity_hidden_; }
  wxTimer& timer() { return timer_; }

 private:
  void Apply(const nelvo::tick::StatusView& view);
  // Places fields 1 to 3 right of the shown indicators, field 1 as wide as
  // its note needs.
  void FitNoteField();
  // The width the bar lays its fields out in, from the fields' own
  // rectangles: the client width less what the toolkit keeps for itself
  // (the frame's size grip while it shows one).
  int FieldsWidth();
  void OnSize(wxSizeEvent& event);
  void OnToggleActivity(wxCommandEvent& event);
  void OnToggleBusInfo(wxCommandEvent& event);
  void OnRecordDisplay(wxCommandEvent& event);
  void OnTextSize(wxCommandEvent& event);

  StatusBarHost& host_;
  wxTimer timer_;
  nelvo::tick::StatusTick tick_;
  wxGauge* progress_;
  wxGauge* sub_progress_;
  wxButton* record_display_;
  wxButton* hardware_;
  wxButton* generator_;
  wxButton* bus_clock_;
  wxButton* clock_state_;
  std::array<wxButton*, 5> activity_{};
  std::array<wxButton*, 4> bus_info_{};
  std::array<wxButton*, 3> text_size_{};
  bool activity_hidden_ = true;
  bool bus_info_hidden_ = false;
  static constexpr int kNoteFieldWidth = 250;
  std::array<int, 4> widths_{-1, kNoteFieldWidth, 200, 300};
  nelvo::tick::Indicator shown_hardware_ = nelvo::tick::Indicator::kNone;
};
