#pragma once
// The dialog in which the user picks which VCD signal is the bus data line
// and which the clock, from the signals of the last VCD header read.
#include <wx/wx.h>

namespace nelvo {

class MyVcdLabelSel : public wxDialog {
 public:
  static constexpr int kId = 3720;
  static constexpr int kIdDataChoice = 3721;
  static constexpr int kIdClockChoice = 3722;

  // The style argument is taken for the caller's sake; the dialog is always
  // the default dialog with a resizable border.
  MyVcdLabelSel(wxWindow* parent, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

  // Lists the signals (at most 500) in the two choices and selects the
  // defaults.
  void BuildChoices();
  // The selected list index, or 0 when none or not a valid index.
  int GetDataChoice() const;
  int GetClockChoice() const;

 private:
  int Choice(const wxComboBox* box) const;
  void OnPaint(wxPaintEvent& event);

  wxComboBox* data_ = nullptr;
  wxComboBox* clock_ = nullptr;
  int count_ = 0;

  wxDECLARE_CLASS(MyVcdLabelSel);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace nelvo
