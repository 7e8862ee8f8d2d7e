#pragma once
// The right-hand panel's message filter page and inject page: their
// controls, built hidden on the panel, and their handlers.
#include <wx/wx.h>

#include <vector>

#include "nelvo/backend/views/frame/filter_page.h"

namespace nelvo::gui {

class FrameHost;

class FilterPage {
 public:
  // Builds the page on `panel`; the lists are `frame`'s.
  FilterPage(wxWindow* panel, FrameHost& frame);
  void Show(bool show);
  // A button, box or combo of the page changed.
  void OnApplyFilter(int id);
  // After a decode the lists show the whole new trace: mode Off, no device.
  void SwitchOff();
  const views::FilterState& state() const { return state_; }
  wxWindow* control(int id) const { return panel_->FindWindow(id); }

 private:
  views::FilterControls ReadControls() const;
  bool Ticked(int id) const;
  void Colour();

  wxWindow* panel_;
  FrameHost& frame_;
  std::vector<wxWindow*> controls_;
  views::FilterState state_;
};

class InjectPage {
 public:
  static constexpr int kIdInjectFile = 6081;
  static constexpr int kIdInject = 6082;
  static constexpr int kIdMsb = 6083;
  static constexpr int kIdLsb = 6084;

  // Builds the page on `panel`; `frame`'s commands inject.
  InjectPage(wxWindow* panel, FrameHost& frame);
  void Show(bool show);
  void OnInjectFile();
  void OnInject();

 private:
  wxWindow* panel_;
  FrameHost& frame_;
  std::vector<wxWindow*> controls_;
};

}  // namespace nelvo::gui
