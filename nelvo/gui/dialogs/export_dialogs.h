#pragma once
// The export dialogs of the File menu: messages, data, statistics and the
// raw export. Each is modal, places its controls at fixed positions and
// draws its captions itself; Export ends the modal loop with wxID_OK, after
// which the opener stores the controls into the export settings.
#include <wx/combobox.h>
#include <wx/wx.h>

#include <functional>
#include <optional>
#include <string>

#include "nelvo/backend/export/export_dialog_model.h"

// Asks for an output file: message, initial folder, initial name, wildcard.
// Answers the chosen path, empty when the user cancelled.
using ExportFileSelector =
    std::function<wxString(const wxString& message, const wxString& folder, const wxString& name,
                           const wxString& filter)>;

class ExportMsgDlg : public wxDialog {
 public:
  ExportMsgDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~ExportMsgDlg() override;

  void StoreSettings();
  void UpdateControls();
  void EnableDeviceSelection(bool enable);

  // The test's stand-in for the file selector.
  void set_file_selector(ExportFileSelector selector) { selector_ = std::move(selector); }
  wxRadioButton* type(int kind) const { return types_[kind]; }
  wxRadioButton* frames_all() const { return frames_all_; }
  wxRadioButton* frames_from() const { return frames_from_; }
  wxRadioButton* devices_all() const { return devices_all_; }
  wxRadioButton* devices_selection() const { return devices_selection_; }
  wxCheckBox* device_box(int n) const { return device_boxes_[n]; }
  wxCheckBox* ping() const { return ping_; }
  wxCheckBox* write() const { return write_; }
  wxCheckBox* read() const { return read_; }
  wxTextCtrl* first_frame() const { return first_frame_; }
  wxTextCtrl* last_frame() const { return last_frame_; }
  wxTextCtrl* path() const { return path_; }
  const wxString& filter() const { return filter_; }

 private:
  int ChosenType() const;
  void OnPaint(wxPaintEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnType(wxCommandEvent& event);
  void OnChoice(wxCommandEvent& event);

  // Indexed by kind: control words 1, messages 0, synthetic HTML 2,
  // application HTML 3.
  wxRadioButton* types_[nelvo::exportdlg::kMsgKinds] = {};
  wxRadioButton* frames_all_ = nullptr;
  wxRadioButton* frames_from_ = nullptr;
  wxRadioButton* devices_all_ = nullptr;
  wxRadioButton* devices_selection_ = nullptr;
  wxCheckBox* device_boxes_[16] = {};
  wxCheckBox* ping_ = nullptr;
  wxCheckBox* write_ = nullptr;
  wxCheckBox* read_ = nullptr;
  wxTextCtrl* first_frame_ = nullptr;
  wxTextCtrl* last_frame_ = nullptr;
  wxTextCtrl* path_ = nullptr;
  wxString filter_;
  ExportFileSelector selector_;

  wxDECLARE_EVENT_TABLE();
};

class ExportStatsDlg : public wxDialog {
 public:
  ExportStatsDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~ExportStatsDlg() override;

  void StoreSettings();

  void set_file_selector(ExportFileSelector selector) { selector_ = std::move(selector); }
  wxRadioButton* reference() const { return reference_; }
  wxTextCtrl* path() const { return path_; }
  const wxString& filter() const { return filter_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnBrowse(wxCommandEvent& event);

  wxRadioButton* reference_ = nullptr;
  wxTextCtrl* path_ = nullptr;
  wxString filter_;
  ExportFileSelector selector_;

  wxDECLARE_EVENT_TABLE();
};

class ExportDataDlg : public wxDialog {
 public:
  ExportDataDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~ExportDataDlg() override;

  // Copies every control into the export settings; runs at every change of
  // a choice or list, and once more after Export.
  void StoreSettings();
  void UpdateControls();

  void set_file_selector(ExportFileSelector selector) { selector_ = std::move(selector); }
  // Indexed by kind - 4: the CSV layouts 4-7, then binary (8).
  wxRadioButton* type(int kind) const { return types_[kind - 4]; }
  wxRadioButton* frames_all() const { return frames_all_; }
  wxRadioButton* frames_from() const { return frames_from_; }
  wxTextCtrl* first_frame() const { return first_frame_; }
  wxTextCtrl* last_frame() const { return last_frame_; }
  wxComboBox* ports() const { return ports_; }
  wxComboBox* channels() const { return channels_; }
  wxTextCtrl* path() const { return path_; }
  const wxString& filter() const { return filter_; }
  const nelvo::exportdlg::PortList& port_list() const { return port_list_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnChange(wxCommandEvent& event);

  wxRadioButton* types_[5] = {};
  wxRadioButton* frames_all_ = nullptr;
  wxRadioButton* frames_from_ = nullptr;
  wxTextCtrl* first_frame_ = nullptr;
  wxTextCtrl* last_frame_ = nullptr;
  wxTextCtrl* path_ = nullptr;
  wxString filter_;
  wxComboBox* channels_ = nullptr;
  wxComboBox* ports_ = nullptr;
  nelvo::exportdlg::PortList port_list_;
  ExportFileSelector selector_;

  wxDECLARE_EVENT_TABLE();
};

class ExportRawDlg : public wxDialog {
 public:
  // `tracePath`: the current trace, from which the path field starts.
  ExportRawDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
               const std::string& tracePath = {});
  ~ExportRawDlg() override;

  // Sets the filter for the chosen format: 1 for binary, 0 for text.
  int UpdateFilter();
  int GetFromFrame() const;
  int GetToFrame() const;
  bool IsAllFrames() const;
  bool IncludesControlWord() const;
  // The path field, at most 255 bytes; valid until the next call.
  const char* GetPath();

  void set_file_selector(ExportFileSelector selector) { selector_ = std::move(selector); }
  wxRadioButton* text() const { return text_; }
  wxRadioButton* binary() const { return binary_; }
  wxRadioButton* frames_all() const { return frames_all_; }
  wxRadioButton* frames_from() const { return frames_from_; }
  wxCheckBox* control_word() const { return control_word_; }
  wxTextCtrl* first_frame() const { return first_frame_; }
  wxTextCtrl* last_frame() const { return last_frame_; }
  wxTextCtrl* path() const { return path_; }
  const wxString& filter() const { return filter_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnFormat(wxCommandEvent& event);

  wxRadioButton* text_ = nullptr;
  wxRadioButton* binary_ = nullptr;
  wxRadioButton* frames_all_ = nullptr;
  wxRadioButton* frames_from_ = nullptr;
  wxCheckBox* control_word_ = nullptr;
  wxTextCtrl* first_frame_ = nullptr;
  wxTextCtrl* last_frame_ = nullptr;
  wxTextCtrl* path_ = nullptr;
  wxString message_;
  wxString filter_;
  char path_buffer_[nelvo::exportdlg::kMaxPathBytes + 1] = {};
  ExportFileSelector selector_;

  wxDECLARE_EVENT_TABLE();
};

// Runs a dialog's modal loop and answers its end code. Empty: ShowModal.
using ExportModalRunner = std::function<int(wxDialog&)>;
// The runner the frame's export handlers use; tests replace it so that no
// modal loop waits for a user.
ExportModalRunner& ExportDialogRunner();

// The frame's export commands: open the dialog; on Export store its values
// and run the writer under a busy notice. Answer the writer's result, or
// nothing when the dialog was cancelled.
std::optional<int> RunExportMsg(wxWindow* parent);
std::optional<int> RunExportData(wxWindow* parent);
std::optional<int> RunExportStats(wxWindow* parent);
std::optional<int> RunExportRaw(wxWindow* parent, const std::string& tracePath);
