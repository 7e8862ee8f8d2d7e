#pragma once
// "Preferences": when a running recording is stopped automatically. Every
// change takes effect at once.
#include <wx/propdlg.h>
#include <wx/spinctrl.h>
#include <wx/wx.h>

class MyPrefDlg : public wxPropertySheetDialog {
 public:
  explicit MyPrefDlg(wxWindow* parent);

  // Copies the page's values into the recording limits.
  void OnChange();

  wxCheckBox* time_check() const { return time_check_; }
  wxCheckBox* size_check() const { return size_check_; }
  wxSpinCtrl* secs() const { return secs_; }
  wxSpinCtrl* mins() const { return mins_; }
  wxSpinCtrl* size_mb() const { return size_mb_; }
  wxSpinCtrl* max_mb() const { return max_mb_; }

 private:
  wxPanel* CreateAnalyzerPage(wxWindow* parent);

  bool constructed_ = false;
  wxCheckBox* time_check_ = nullptr;
  wxCheckBox* size_check_ = nullptr;
  wxSpinCtrl* secs_ = nullptr;
  wxSpinCtrl* mins_ = nullptr;
  wxSpinCtrl* size_mb_ = nullptr;
  wxSpinCtrl* max_mb_ = nullptr;
};
