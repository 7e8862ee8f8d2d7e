#pragma once
// The preset page's dialogs: the editor of one play button, and the
// creation of an empty preset-button file.
#include <wx/wx.h>

#include <string>
#include <vector>

// A preset button's label. Its ids are the toolkit's stock ids, whose
// buttons show a stock text for an empty label: an empty label is kept as
// one blank.
void SetPresetLabel(wxButton* button, const wxString& label);
wxString PresetLabel(const wxButton* button);

// A caption a dialog paints beside its field, in DialogCaptionFont().
struct DialogCaption {
  const char* text;
  wxPoint at;
};
wxFont DialogCaptionFont();

class TGPlayDlg : public wxDialog {
 public:
  static constexpr int kIdLabel = 6002;
  static constexpr int kIdFile = 6003;
  static constexpr int kIdColour = 6004;
  static constexpr int kIdBrowse = 6001;
  static constexpr int kIdDelete = 6005;
  static constexpr int kIdAddLast = 6006;

  TGPlayDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size);
  // The button being edited (changed while the dialog is open), its file
  // and the number of its preset set.
  void SetData(wxButton* button, const std::string& path, int set);
  std::string GetFileName() const { return file_->GetValue().utf8_string(); }

  wxTextCtrl* label_field() const { return label_; }
  wxTextCtrl* file_field() const { return file_; }
  static std::vector<DialogCaption> captions();

 private:
  void OnLabel(wxCommandEvent& event);
  void OnColour(wxCommandEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnAddLast(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);

  int set_ = -1;
  wxButton* swatch_;
  wxButton* button_ = nullptr;
  wxTextCtrl* label_;
  wxTextCtrl* file_;
  wxColour colour_ = *wxWHITE;
};

class CreatePresetFileDlg : public wxDialog {
 public:
  static constexpr int kIdPages = 6038;
  static constexpr int kIdFile = 6037;
  static constexpr int kIdBrowse = 6036;
  static constexpr int kIdCreate = 6042;

  CreatePresetFileDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size);

  wxTextCtrl* pages_field() const { return pages_; }
  wxTextCtrl* file_field() const { return file_; }
  static std::vector<DialogCaption> captions();

 private:
  void OnBrowse(wxCommandEvent& event);
  void OnCreate(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);

  wxTextCtrl* pages_;
  wxTextCtrl* file_;
};
