/*
 * Builds a small dialog with two read-only lists over the same signal names and reports the index
 * picked in each. The constructor makes only the buttons, so BuildChoices has to run after a VCD
 * header was read and before the dialog is shown. The two getters then read the lists through
 * Choice, and their indices refer to the signal list as it stood at that call.
 */
#include "nelvo/gui/dialogs/vcd_label_sel.h"

#include <algorithm>

#include "nelvo/backend/convert/vcd2sig.h"
#include "nelvo/gui/text/wx_text.h"

namespace nelvo {

wxIMPLEMENT_CLASS(MyVcdLabelSel, wxDialog);

wxBEGIN_EVENT_TABLE(MyVcdLabelSel, wxDialog)
  EVT_PAINT(MyVcdLabelSel::OnPaint)
wxEND_EVENT_TABLE()

MyVcdLabelSel::MyVcdLabelSel(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
                             long /*style*/)
    : wxDialog(parent, kId, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  SetClientSize(500, 120);
  auto* ok = new wxButton(this, wxID_OK, "OK", wxPoint(20, 80), wxSize(80, 22));
  new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(130, 80), wxSize(80, 22));
  ok->SetDefault();
}

void MyVcdLabelSel::BuildChoices() {
  const VcdSignalList& list = VcdSignals();
  count_ = std::min(list.count(), VcdSignalList::kMaxSignals);
  wxArrayString names;
  for (int i = 0; i < count_; ++i) names.Add(nelvo::gui::WxText(list.names[static_cast<size_t>(i)]));
  // A repeated call replaces the lists: deleting a child window also takes it out of the dialog,
  // and on the first call both pointers are null.
  delete data_;
  delete clock_;
  data_ = new wxComboBox(this, kIdDataChoice, wxEmptyString, wxPoint(150, 15), wxSize(330, -1), names,
                         wxCB_READONLY);
  clock_ = new wxComboBox(this, kIdClockChoice, wxEmptyString, wxPoint(150, 35), wxSize(330, -1), names,
                          wxCB_READONLY);
  if (list.default_data >= 0 && list.default_data < count_) data_->SetSelection(list.default_data);
  if (list.default_clock >= 0 && list.default_clock < count_) clock_->SetSelection(list.default_clock);
}

int MyVcdLabelSel::Choice(const wxComboBox* box) const {
  if (box == nullptr) return 0;
  const int selection = box->GetSelection();
  // With count_ at 3, selections 0 to 2 pass and wxNOT_FOUND (-1) becomes 0.
  return selection >= 0 && selection < count_ ? selection : 0;
}

int MyVcdLabelSel::GetDataChoice() const { return Choice(data_); }

int MyVcdLabelSel::GetClockChoice() const { return Choice(clock_); }

void MyVcdLabelSel::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC dc(this);
  dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  // Painted text, not controls: y 20 and 40 line up with the lists at y 15 and 35.
  dc.DrawText("ZiravOvor Data signal", 20, 20);
  dc.DrawText("ZiravOvor Clock signal", 20, 40);
}

}  // namespace nelvo
