#include "nelvo/gui/frame/preset_dialogs.h"

#include <wx/colordlg.h>

#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/views/frame/preset_file.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "nelvo/gui/text/wx_text.h"
#include "platform/base.h"

namespace {

constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

void PaintCaptions(wxDialog& dialog, const std::vector<DialogCaption>& captions) {
  wxPaintDC dc(&dialog);
  dc.SetFont(DialogCaptionFont());
  dc.SetPen(*wxBLACK_PEN);
  for (const DialogCaption& c : captions) dc.DrawText(c.text, c.at);
}

}  // namespace

wxFont DialogCaptionFont() { return wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL); }

void SetPresetLabel(wxButton* button, const wxString& label) { button->SetLabel(label.empty() ? " " : label); }

wxString PresetLabel(const wxButton* button) {
  const wxString label = button->GetLabel();
  return label == " " ? wxString() : label;
}

TGPlayDlg::TGPlayDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, 6000, title, pos, size, kStyle) {
  label_ = new wxTextCtrl(this, kIdLabel, "Label", wxPoint(90, 10), wxSize(160, 16));
  swatch_ = new wxButton(this, kIdColour, " ", wxPoint(270, 8), wxSize(20, 20));
  swatch_->SetBackgroundColour(wxColour(200, 200, 100));
  file_ = new wxTextCtrl(this, kIdFile, "Filename", wxPoint(90, 35), wxSize(175, 16));
  new wxButton(this, kIdBrowse, "..", wxPoint(270, 33), wxSize(20, 20));
  auto* ok = new wxButton(this, wxID_OK, "OK", wxPoint(310, 8), wxSize(50, 20));
  ok->SetDefault();
  new wxButton(this, kIdDelete, "Delete preset", wxPoint(10, 58), wxSize(150, 20));
  new wxButton(this, kIdAddLast, "Add last loaded file", wxPoint(10, 83), wxSize(150, 20));
  Bind(wxEVT_TEXT, &TGPlayDlg::OnLabel, this, kIdLabel);
  Bind(wxEVT_BUTTON, &TGPlayDlg::OnColour, this, kIdColour);
  Bind(wxEVT_BUTTON, &TGPlayDlg::OnBrowse, this, kIdBrowse);
  Bind(wxEVT_BUTTON, &TGPlayDlg::OnDelete, this, kIdDelete);
  Bind(wxEVT_BUTTON, &TGPlayDlg::OnAddLast, this, kIdAddLast);
  Bind(wxEVT_PAINT, &TGPlayDlg::OnPaint, this);
}

void TGPlayDlg::SetData(wxButton* button, const std::string& path, int set) {
  set_ = set;
  button_ = nullptr;  // the label field's change below must not echo back
  colour_ = button->GetBackgroundColour();
  label_->SetValue(PresetLabel(button));
  file_->SetValue(nelvo::gui::WxText(path));
  button_ = button;
}

void TGPlayDlg::OnLabel(wxCommandEvent&) {
  if (button_ != nullptr) SetPresetLabel(button_, label_->GetValue());
  Refresh();
}

void TGPlayDlg::OnColour(wxCommandEvent&) {
  wxColourData data;
  data.SetColour(colour_);
  wxColourDialog dialog(this, &data);
  if (nelvo::gui::Prompts().ShowModal(dialog) != wxID_OK) return;
  const wxColour chosen = dialog.GetColourData().GetColour();
  swatch_->SetBackgroundColour(chosen);
  if (button_ != nullptr) button_->SetBackgroundColour(chosen);
}

void TGPlayDlg::OnBrowse(wxCommandEvent&) {
  const char* wildcard = nullptr;
  switch (set_) {
    case nelvo::views::kSetTg:
      wildcard = "TG bin file (.tg) | *.tg";
      break;
    case nelvo::views::kSetXml:
      wildcard = "XML script file (.xml)|*.xml";
      break;
    case nelvo::views::kSetTrace:
      wildcard = "VMT file (.vmt)|*.vmt";
      break;
    default:
      return;
  }
  const std::string path =
      nelvo::gui::Prompts().ChooseFile(this, {"Create Preset file", platform::BaseFolder().string(), "", wildcard});
  if (path.empty()) return;
  file_->SetValue(nelvo::gui::WxText(path));
  Refresh();
}

void TGPlayDlg::OnDelete(wxCommandEvent&) {
  colour_ = *wxWHITE;
  if (button_ != nullptr) button_->SetBackgroundColour(*wxWHITE);
  label_->SetValue("");
  file_->SetValue("");
}

void TGPlayDlg::OnAddLast(wxCommandEvent&) {
  const auto& recent = nelvo::settings::Program().recent_files;
  if (recent.empty()) return;
  const auto link = nelvo::views::LinkForLastFile(recent.front(), set_);
  if (!link) return;
  file_->SetValue(nelvo::gui::WxText(link->path));
  if (button_ != nullptr) button_->SetToolTip(nelvo::gui::WxText(link->path));
  label_->SetValue(nelvo::gui::WxText(link->label));
}

std::vector<DialogCaption> TGPlayDlg::captions() { return {{"Label", {10, 10}}, {"Filename", {10, 35}}}; }

void TGPlayDlg::OnPaint(wxPaintEvent&) { PaintCaptions(*this, captions()); }

CreatePresetFileDlg::CreatePresetFileDlg(wxWindow* parent, const wxString& title, const wxPoint& pos,
                                         const wxSize& size)
    : wxDialog(parent, 6035, title, pos, size, kStyle) {
  new wxRadioButton(this, 6039, "XML scripts", wxPoint(10, 10), wxDefaultSize, wxRB_GROUP);
  new wxRadioButton(this, 6040, "TG bin files", wxPoint(10, 35));
  new wxRadioButton(this, 6041, "VMT files", wxPoint(10, 60));
  pages_ = new wxTextCtrl(this, kIdPages, "1", wxPoint(60, 90), wxSize(40, 16));
  file_ = new wxTextCtrl(this, kIdFile, "Filename", wxPoint(60, 115), wxSize(175, 16));
  new wxButton(this, kIdBrowse, "..", wxPoint(250, 113), wxSize(20, 20));
  auto* ok = new wxButton(this, wxID_OK, "OK", wxPoint(220, 10), wxSize(50, 20));
  ok->SetDefault();
  new wxButton(this, kIdCreate, "Create", wxPoint(220, 35), wxSize(50, 20));
  Bind(wxEVT_BUTTON, &CreatePresetFileDlg::OnBrowse, this, kIdBrowse);
  Bind(wxEVT_BUTTON, &CreatePresetFileDlg::OnCreate, this, kIdCreate);
  Bind(wxEVT_PAINT, &CreatePresetFileDlg::OnPaint, this);
}

void CreatePresetFileDlg::OnBrowse(wxCommandEvent&) {
  const std::string path = nelvo::gui::Prompts().ChooseFile(
      this, {"Create Preset file", platform::BaseFolder().string(), "",
             "XML Preset file (.xmp)|*.xmp | TG Preset file (.tgp)|*.tgp  | VMT Preset file (.vmp)|*.vmp", true});
  if (!path.empty()) file_->SetValue(nelvo::gui::WxText(path));
}

void CreatePresetFileDlg::OnCreate(wxCommandEvent&) {
  nelvo::views::CreatePresetFile(file_->GetValue().utf8_string(), pages_->GetValue().utf8_string());
}

std::vector<DialogCaption> CreatePresetFileDlg::captions() { return {{"Banks", {10, 90}}, {"Filename", {10, 117}}}; }

void CreatePresetFileDlg::OnPaint(wxPaintEvent&) { PaintCaptions(*this, captions()); }
