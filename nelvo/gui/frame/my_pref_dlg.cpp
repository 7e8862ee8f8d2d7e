/*
 * Builds a one-page property sheet for the recording limits, fills its controls from the shared
 * settings and writes them back on each edit. The constructor makes the page, lays the dialog out
 * and marks itself constructed at the very end. From then on a check box or spin event leads to
 * OnChange, which copies the whole page whichever control was touched, so no edit waits for OK.
 */
#include "nelvo/gui/frame/my_pref_dlg.h"

#include <wx/bookctrl.h>

#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/gui/frame/control_style.h"

MyPrefDlg::MyPrefDlg(wxWindow* parent) {
  Create(parent, wxID_ANY, "Preferences", wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // The order matters: the window must exist before it takes buttons, and the book must hold its
  // page before LayoutDialog measures the contents.
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  wxPanel* page = CreateAnalyzerPage(GetBookCtrl());
  GetBookCtrl()->AddPage(page, "Analyzer", false);
  LayoutDialog(wxBOTH);
  // The book's tabs take more than the toolkit foretold: once shown, the
  // dialog grows by what the page lacks of the height its rows need.
  Bind(wxEVT_SHOW, [this, page](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) return;
    CallAfter([this, page] {
      // Measured in a deferred call, when the page has its real size. A page 160 high that needs
      // 180 makes the dialog 20 higher; a page with room to spare changes nothing.
      const int missing = page->GetBestSize().y - page->GetSize().y;
      if (missing > 0) SetSize(GetSize() + wxSize(0, missing));
    });
  });

  // Events are caught by id range: 101 and 102 are the check boxes, 103 to 106 the spin controls.
  // A new control needs an id inside a bound range, or its edits are not copied.
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnChange(); }, 101, 102);
  Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { OnChange(); }, 103, 106);
  constructed_ = true;
}

wxPanel* MyPrefDlg::CreateAnalyzerPage(wxWindow* parent) {
  const auto& limits = nelvo::settings::Limits();
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* item = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxStaticBoxSizer(new wxStaticBox(panel, wxID_ANY, "Automatic STOP RECORDING settings:"),
                                   wxVERTICAL);
  const int flags = wxALL | wxALIGN_CENTER_VERTICAL;
  auto spin = [&](wxWindowID id, int width, int min, int max, int value) {
    auto* s = new wxSpinCtrl(panel, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1),
                             wxSP_ARROW_KEYS, min, max, value);
    nelvo::gui::GrowToToolkitMinimum(s);
    return s;
  };

  auto* row1 = new wxBoxSizer(wxHORIZONTAL);
  time_check_ = new wxCheckBox(panel, 101, "after time");
  time_check_->SetValue(limits.time_limit_on);
  // One number of seconds is split over two fields: 150 shows as 2 mins 30 secs. The fields reach
  // 59 and 59, that is 3599 seconds.
  mins_ = spin(104, 50, 0, 59, limits.time_limit_seconds / 60);
  secs_ = spin(103, 50, 0, 59, limits.time_limit_seconds % 60);
  row1->Add(time_check_, 0, flags, 5);
  row1->Add(mins_, 0, flags, 5);
  row1->Add(new wxStaticText(panel, wxID_ANY, "mins"), 0, flags, 5);
  row1->Add(secs_, 0, flags, 5);
  row1->Add(new wxStaticText(panel, wxID_ANY, "secs"), 0, flags, 5);

  auto* row2 = new wxBoxSizer(wxHORIZONTAL);
  size_check_ = new wxCheckBox(panel, 102, "when file size reaches");
  size_check_->SetValue(limits.size_limit_on);
  size_mb_ = spin(105, 80, 1, 9999, limits.size_limit_mb);
  row2->Add(size_check_, 0, flags, 5);
  row2->Add(size_mb_, 0, flags, 5);
  row2->Add(new wxStaticText(panel, wxID_ANY, "MByte"), 0, flags, 5);

  auto* row3 = new wxBoxSizer(wxHORIZONTAL);
  max_mb_ = spin(106, 80, 500, 2000, static_cast<int>(limits.max_recording_bytes / 1'000'000));
  row3->Add(new wxStaticText(panel, wxID_ANY, "Max Recording size"), 0, flags, 5);
  row3->Add(max_mb_, 0, flags, 5);
  row3->Add(new wxStaticText(panel, wxID_ANY, "MByte"), 0, flags, 5);

  box->Add(row1, 0, wxEXPAND);
  box->Add(row2, 0, wxEXPAND);
  box->Add(row3, 0, wxEXPAND);
  item->Add(box, 0, wxEXPAND | wxALL, 5);
  top->Add(item, 1, wxEXPAND | wxALL, 5);
  top->AddSpacer(5);
  panel->SetSizerAndFit(top);
  return panel;
}

void MyPrefDlg::OnChange() {
  // An event sent while the page is still being built would read control pointers that are not yet
  // set.
  if (!constructed_) return;
  auto& limits = nelvo::settings::Limits();
  limits.time_limit_on = time_check_->GetValue();
  limits.time_limit_seconds = mins_->GetValue() * 60 + secs_->GetValue();
  limits.size_limit_on = size_check_->GetValue();
  limits.size_limit_mb = size_mb_->GetValue();
  // The largest choice, 2000, gives 2,000,000,000 bytes, which fits 32 bits.
  limits.max_recording_bytes = static_cast<uint32_t>(max_mb_->GetValue()) * 1'000'000u;
}
