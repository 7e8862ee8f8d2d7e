/*
 * Builds the export dialogs, keeps their controls consistent and runs the chosen export. An opener
 * creates a writer and a dialog, runs the modal loop and, after Export, calls the writer under a
 * busy notice. The message, statistics and data dialogs hand their values over through the shared
 * settings from CurrentExportSettings, so these must be stored before the writer runs; the raw
 * dialog passes its values as arguments instead. Decisions about enabling, paths and filters come
 * from the exportdlg functions, while the dialogs copy values between those and the controls.
 */
#include "nelvo/gui/dialogs/export_dialogs.h"

#include <wx/busyinfo.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>

#include <cstring>
#include <filesystem>

#include "nelvo/backend/export/export_settings.h"
#include "nelvo/backend/app/program_export.h"
#include "nelvo/gui/text/wx_text.h"
#include "platform/base.h"

namespace ex = nelvo::exportdlg;

namespace {

// The constructors ignore the size and style passed to them: this style applies to each dialog,
// and each sets its own client size.
constexpr long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxDIALOG_NO_PARENT;
// The message, data and raw dialogs share this id and reuse control ids with other meanings: 7702
// is a message type in one and the binary format in another. Each class has its own event table,
// so the ids don't clash.
constexpr wxWindowID kExportDialogId = 7700;
constexpr wxWindowID kStatsDialogId = 7800;

struct Caption {
  const char* text;
  int x, y;
};

// A wxPaintDC may only be created while a paint event is being handled, so this is to be called
// from OnPaint handlers alone.
void DrawCaptions(wxWindow* window, std::initializer_list<Caption> captions) {
  wxPaintDC dc(window);
  dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  dc.SetTextForeground(*wxBLACK);
  for (const Caption& c : captions) dc.DrawText(c.text, c.x, c.y);
}

// The fixed layout was made for 8-point controls; GTK's larger default font
// would clip the short labels ("From", "Write").
void UseLayoutFont(wxWindow* window) {
  window->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
}

std::string Narrow(const wxString& text) { return ex::StoredPath(text.utf8_string()); }

wxTextCtrl* PathField(wxWindow* parent, wxWindowID id, const std::string& path, int x, int y, int width) {
  // No length limit on the field: GTK empties an entry given more than its
  // limit. The settings keep at most 255 bytes; longer text is cut when
  // stored.
  return new wxTextCtrl(parent, id, nelvo::gui::WxText(path), wxPoint(x, y), wxSize(width, 22));
}

// A button with startsGroup opens a new radio group, and the buttons created after it belong to
// that group until the next such button. Creation order therefore decides which choices exclude
// each other.
wxRadioButton* Radio(wxWindow* parent, wxWindowID id, const char* label, int x, int y, int width = -1,
                     bool startsGroup = false) {
  auto* radio = new wxRadioButton(parent, id, label, wxPoint(x, y), wxSize(width, -1),
                                  startsGroup ? wxRB_GROUP : 0);
  // Each group starts with its first button on, so a choice exists even before settings are
  // applied.
  if (startsGroup) radio->SetValue(true);
  return radio;
}

wxTextCtrl* FrameField(wxWindow* parent, wxWindowID id, int x, int y, int width) {
  return new wxTextCtrl(parent, id, wxEmptyString, wxPoint(x, y), wxSize(width, 20));
}

// GTK's padding would hide the dots of a 22-pixel button.
void BrowseButton(wxWindow* parent, wxWindowID id, int x, int y) {
  // The parent window owns its child controls and deletes them, so no pointer needs to be kept
  // here.
  new wxButton(parent, id, "...", wxPoint(x, y), wxSize(22, 22), wxBU_EXACTFIT);
}

// The standard ids let wxDialog end the modal loop by itself, which is why the event tables have
// no entry for these buttons.
void ExportButtons(wxWindow* parent, int y) {
  new wxButton(parent, wxID_OK, "Export", wxPoint(10, y), wxSize(70, 22));
  new wxButton(parent, wxID_CANCEL, "Cancel", wxPoint(80, y), wxSize(70, 22));
}

// The save-mode file selector, or the test's stand-in. The field's folder,
// when it names one, is where the selector starts; else the base folder.
void Browse(const ExportFileSelector& selector, const wxString& message, wxTextCtrl* field,
            const wxString& filter) {
  // A field holding "/tmp/a.csv" opens the selector in "/tmp" with the name "a.csv"; a bare
  // "a.csv" keeps the base folder and the whole text as name.
  std::filesystem::path current(field->GetValue().utf8_string());
  wxString folder = nelvo::gui::WxText(platform::BaseFolder().string());
  wxString name = field->GetValue();
  if (current.has_parent_path()) {
    folder = nelvo::gui::WxText(current.parent_path().string());
    name = nelvo::gui::WxText(current.filename().string());
  }
  wxString chosen = selector ? selector(message, folder, name, filter)
                             : wxFileSelector(message, folder, name, wxEmptyString, filter,
                                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, nullptr);
  // An empty answer means the user cancelled, and the field keeps its text.
  if (!chosen.empty()) field->SetValue(chosen);
}

// An installed runner takes the place of ShowModal, and its return value is treated as the
// dialog's end code.
int RunModal(wxDialog& dialog) {
  const ExportModalRunner& runner = ExportDialogRunner();
  return runner ? runner(dialog) : dialog.ShowModal();
}

constexpr const char* kBusyText = "Exporting, please wait...";

}  // namespace

// ---------------------------------------------------------------- messages

wxBEGIN_EVENT_TABLE(ExportMsgDlg, wxDialog)
  EVT_PAINT(ExportMsgDlg::OnPaint)
  EVT_BUTTON(7707, ExportMsgDlg::OnBrowse)
  EVT_COMMAND_RANGE(7701, 7704, wxEVT_RADIOBUTTON, ExportMsgDlg::OnType)
  EVT_COMMAND_RANGE(7708, 7709, wxEVT_RADIOBUTTON, ExportMsgDlg::OnChoice)
  EVT_RADIOBUTTON(7712, ExportMsgDlg::OnChoice)
  EVT_RADIOBUTTON(7716, ExportMsgDlg::OnChoice)
wxEND_EVENT_TABLE()

namespace {
// Control id of each type choice, by kind.
constexpr wxWindowID kMsgTypeIds[ex::kMsgKinds] = {7702, 7701, 7703, 7704};
}  // namespace

ExportMsgDlg::ExportMsgDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize&, long)
    : wxDialog(parent, kExportDialogId, title, pos, wxDefaultSize, kDialogStyle) {
  SetClientSize(700, 310);
  UseLayoutFont(this);
  const nelvo::ExportSettings& s = nelvo::CurrentExportSettings();

  // Array positions follow the kind, not the control id: kind 0 has id 7702 and kind 1 has id
  // 7701. kMsgTypeIds must keep the same order, because OnType uses it to turn an id back into a
  // kind.
  types_[0] = Radio(this, 7702,
                    "W(rite)/R(ead)/P(ing), Device Address, Register Address, Data,Error,Timestamp "
                    "(ex: R,2,0x0010,0xA0)",
                    60, 10, -1, true);
  types_[1] = Radio(this, 7701, "Control Word (ex: 0x0123456789AB)", 60, 30);
  types_[2] = Radio(this, 7703, "HTML version of the synthetic view ", 60, 50);
  types_[3] = Radio(this, 7704, "HTML version of the application view ", 60, 70);
  // The hidden button remains a member of the group and of types_, so loops over the kinds still
  // find a valid control at index 3.
  types_[3]->Hide();

  frames_all_ = Radio(this, 7708, "All", 60, 120, 50, true);
  frames_from_ = Radio(this, 7709, "From", 120, 120, 50);
  first_frame_ = FrameField(this, 7710, 180, 118, 60);
  last_frame_ = FrameField(this, 7711, 280, 118, 60);
  devices_all_ = Radio(this, 7712, "All", 60, 150, 50, true);
  devices_selection_ = Radio(this, 7716, "Selection", 120, 150);
  for (int n = 0; n < 15; ++n) {
    // Boxes stand eight to a row, 40 pixels apart. Box 9 lands at x = 200 + 40 * 1 = 240, y = 150
    // + 20 = 170; the broadcast box takes the last place of the second row, at x = 480.
    device_boxes_[n] = new wxCheckBox(this, 7720 + n, wxString::Format("%d", n),
                                      wxPoint(200 + 40 * (n % 8), 150 + 20 * (n / 8)));
  }
  device_boxes_[15] = new wxCheckBox(this, 7735, "Broadcast", wxPoint(480, 170));
  ping_ = new wxCheckBox(this, 7717, "Ping", wxPoint(60, 200), wxSize(50, -1));
  write_ = new wxCheckBox(this, 7718, "Write", wxPoint(120, 200), wxSize(50, -1));
  read_ = new wxCheckBox(this, 7719, "Read", wxPoint(180, 200), wxSize(50, -1));
  path_ = PathField(this, 7706, s.path, 110, 240, 400);
  BrowseButton(this, 7707, 510, 240);
  ExportButtons(this, 280);
  filter_ = "MSG csv (.csv)|*.csv";

  // The stored settings are translated into control states only now, since the controls must exist
  // before they can be set.
  const ex::MsgControls c = ex::MsgOpening(s);
  (c.allFrames ? frames_all_ : frames_from_)->SetValue(true);
  (c.allDevices ? devices_all_ : devices_selection_)->SetValue(true);
  // Bit n of the mask stands for box n, with bit 15 for broadcast; StoreSettings packs the boxes
  // the same way.
  for (int n = 0; n < 16; ++n) device_boxes_[n]->SetValue((c.deviceBoxes >> n) & 1);
  ping_->SetValue(c.ping);
  write_->SetValue(c.write);
  read_->SetValue(c.read);
  // ChangeValue sets the text without sending a text event, unlike SetValue.
  first_frame_->ChangeValue(nelvo::gui::WxText(c.firstFrame));
  last_frame_->ChangeValue(nelvo::gui::WxText(c.lastFrame));
  // This comes last because it reads the radio buttons set above to decide which controls are
  // usable.
  UpdateControls();
}

ExportMsgDlg::~ExportMsgDlg() = default;

// Gives the kind of the button that is on, or -1 when none is.
int ExportMsgDlg::ChosenType() const {
  for (int kind = 0; kind < ex::kMsgKinds; ++kind) {
    if (types_[kind]->GetValue()) return kind;
  }
  return -1;
}

void ExportMsgDlg::EnableDeviceSelection(bool enable) {
  for (wxCheckBox* box : device_boxes_) box->Enable(enable);
  devices_all_->Enable(enable);
  devices_selection_->Enable(enable);
}

// Passes the settings and the current radio choices to MsgUpdate and applies its answer to the
// controls. It can be repeated at will, and runs at opening and after each change of a choice.
void ExportMsgDlg::UpdateControls() {
  const ex::MsgEnables e = ex::MsgUpdate(nelvo::CurrentExportSettings(), frames_all_->GetValue(),
                                         devices_all_->GetValue(), ChosenType());
  // A negative chooseType leaves the chosen button as it is.
  if (e.chooseType >= 0) types_[e.chooseType]->SetValue(true);
  // This switches the sixteen boxes together with the All and Selection buttons, so the boxes' own
  // state has to be applied afterwards. With deviceChoices true and deviceBoxes false, the two
  // buttons stay usable while the boxes are greyed.
  EnableDeviceSelection(e.deviceChoices);
  if (e.deviceChoices) {
    for (wxCheckBox* box : device_boxes_) box->Enable(e.deviceBoxes);
  }
  ping_->Enable(e.opcodes);
  write_->Enable(e.opcodes);
  read_->Enable(e.opcodes);
  first_frame_->Enable(e.frameFields);
  last_frame_->Enable(e.frameFields);
}

// Gathers the controls into one MsgControls and leaves it to MsgStore to write them into the
// shared settings. RunExport calls it after Export and before the writer starts.
void ExportMsgDlg::StoreSettings() {
  ex::MsgControls c;
  c.path = path_->GetValue().utf8_string();
  c.allDevices = devices_all_->GetValue();
  // Boxes 0 and 15 alone contribute 0x0001 and 0x8000, together 0x8001.
  for (int n = 0; n < 16; ++n) c.deviceBoxes |= device_boxes_[n]->GetValue() ? 1u << n : 0u;
  c.allFrames = frames_all_->GetValue();
  c.lastFrame = last_frame_->GetValue().utf8_string();
  c.firstFrame = first_frame_->GetValue().utf8_string();
  c.ping = ping_->GetValue();
  c.write = write_->GetValue();
  c.read = read_->GetValue();
  c.type = ChosenType();
  ex::MsgStore(c, nelvo::CurrentExportSettings());
}

void ExportMsgDlg::OnPaint(wxPaintEvent&) {
  DrawCaptions(this, {{"Type :", 10, 10},
                      {"Frames :", 10, 120},
                      {"to", 255, 120},
                      {"Devices :", 10, 150},
                      {"Opcode :", 10, 200},
                      {"Output filename :", 10, 242}});
}

void ExportMsgDlg::OnBrowse(wxCommandEvent&) { Browse(selector_, "Export filename", path_, filter_); }

void ExportMsgDlg::OnType(wxCommandEvent& event) {
  for (int kind = 0; kind < ex::kMsgKinds; ++kind) {
    if (event.GetId() != kMsgTypeIds[kind]) continue;
    // The kind is written at once, not only at Export, because UpdateControls passes the settings
    // to MsgUpdate. A button that is not on leaves the stored kind alone.
    if (types_[kind]->GetValue()) nelvo::CurrentExportSettings().kind = kind;
  }
  UpdateControls();
}

void ExportMsgDlg::OnChoice(wxCommandEvent&) { UpdateControls(); }

// -------------------------------------------------------------- statistics

wxBEGIN_EVENT_TABLE(ExportStatsDlg, wxDialog)
  EVT_PAINT(ExportStatsDlg::OnPaint)
  EVT_BUTTON(7804, ExportStatsDlg::OnBrowse)
wxEND_EVENT_TABLE()

ExportStatsDlg::ExportStatsDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize&, long)
    : wxDialog(parent, kStatsDialogId, title, pos, wxDefaultSize, kDialogStyle) {
  SetClientSize(700, 190);
  UseLayoutFont(this);
  // As the first of its group this button is on from the start, and StoreSettings doesn't read it:
  // only the path is stored.
  reference_ = Radio(this, 7801, "Generate Reference", 60, 10, -1, true);
  path_ = PathField(this, 7803, nelvo::CurrentExportSettings().path, 110, 120, 400);
  BrowseButton(this, 7804, 510, 120);
  ExportButtons(this, 160);
  filter_ = "REF csv (.csv)|*.csv";
}

ExportStatsDlg::~ExportStatsDlg() = default;

void ExportStatsDlg::StoreSettings() { ex::StatsStore(path_->GetValue().utf8_string(), nelvo::CurrentExportSettings()); }

void ExportStatsDlg::OnPaint(wxPaintEvent&) {
  DrawCaptions(this, {{"Type :", 10, 10}, {"Output filename :", 10, 122}});
}

void ExportStatsDlg::OnBrowse(wxCommandEvent&) { Browse(selector_, "Export filename", path_, filter_); }

// -------------------------------------------------------------------- data

wxBEGIN_EVENT_TABLE(ExportDataDlg, wxDialog)
  EVT_PAINT(ExportDataDlg::OnPaint)
  EVT_BUTTON(7713, ExportDataDlg::OnBrowse)
  EVT_COMMAND_RANGE(7701, 7706, wxEVT_RADIOBUTTON, ExportDataDlg::OnChange)
  EVT_RADIOBUTTON(7708, ExportDataDlg::OnChange)
  EVT_COMMAND_RANGE(7714, 7715, wxEVT_COMBOBOX, ExportDataDlg::OnChange)
wxEND_EVENT_TABLE()

ExportDataDlg::ExportDataDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize&, long)
    : wxDialog(parent, kExportDialogId, title, pos, wxDefaultSize, kDialogStyle) {
  SetClientSize(700, 310);
  UseLayoutFont(this);
  // Position in types_ is the kind minus 4, so ids 7702-7705 are kinds 4-7 and id 7701, the binary
  // output, is kind 8.
  types_[0] = Radio(this, 7702, "CSV output: frame, bit slot offset, channel, value(hex);", 60, 10, -1, true);
  types_[1] = Radio(this, 7703, "CSV output: frame, bit slot offset, channel, value(dec);", 60, 30);
  types_[2] = Radio(this, 7704, "CSV output: value(hex);", 60, 50);
  types_[3] = Radio(this, 7705, "CSV output: value(dec);", 60, 70);
  types_[4] = Radio(this, 7701, "Binary output: header + sample values", 60, 90);
  frames_all_ = Radio(this, 7706, "All", 60, 120, 50, true);
  frames_from_ = Radio(this, 7708, "From", 120, 120, 50);
  first_frame_ = FrameField(this, 7710, 180, 118, 60);
  last_frame_ = FrameField(this, 7711, 280, 118, 60);

  // Only the chosen position counts, so neither list takes typed text.
  port_list_ = ex::BuildPortList(ex::DecodedPortsWithSamples());
  wxArrayString ports;
  for (const std::string& label : port_list_.labels) ports.Add(nelvo::gui::WxText(label));
  ports_ = new wxComboBox(this, 7714, wxEmptyString, wxPoint(80, 150), wxSize(140, -1), ports, wxCB_READONLY);
  // Without ports there is no entry to select, and GetSelection then reports wxNOT_FOUND (-1) as
  // the port position.
  if (!ports.empty()) ports_->SetSelection(0);
  wxArrayString channels;
  for (const std::string& label : ex::ChannelLabels()) channels.Add(nelvo::gui::WxText(label));
  channels_ = new wxComboBox(this, 7715, wxEmptyString, wxPoint(80, 180), wxSize(140, -1), channels,
                             wxCB_READONLY);
  channels_->SetSelection(0);

  path_ = PathField(this, 7712, nelvo::CurrentExportSettings().path, 110, 240, 400);
  BrowseButton(this, 7713, 510, 240);
  ExportButtons(this, 280);
  filter_ = ex::kDataCsvFilter;
  // All frames is the opening choice, so the range fields start disabled until UpdateControls
  // finds From chosen.
  first_frame_->Disable();
  last_frame_->Disable();
}

ExportDataDlg::~ExportDataDlg() = default;

void ExportDataDlg::StoreSettings() {
  ex::DataControls c;
  c.path = path_->GetValue().utf8_string();
  c.kind = -1;
  // Kinds are tried from 4 to 8 and the search ends at the first button that is on; -1 remains if
  // none is.
  for (int k = 4; k <= 8; ++k) {
    if (type(k)->GetValue()) {
      c.kind = k;
      break;
    }
  }
  c.portPosition = ports_->GetSelection();
  c.channelPosition = channels_->GetSelection();
  c.allFrames = frames_all_->GetValue();
  c.lastFrame = last_frame_->GetValue().utf8_string();
  c.firstFrame = first_frame_->GetValue().utf8_string();
  const std::string filter = ex::DataStore(c, port_list_, nelvo::CurrentExportSettings());
  // An empty answer from DataStore keeps the present filter.
  if (!filter.empty()) filter_ = nelvo::gui::WxText(filter);
  // This must follow DataStore, since it takes the kind back from the settings and sets buttons,
  // filter and frame fields from it.
  UpdateControls();
  Refresh();
}

void ExportDataDlg::UpdateControls() {
  nelvo::ExportSettings& s = nelvo::CurrentExportSettings();
  // The frame choice is stored before the kind is checked, so it reaches the settings even when
  // the method returns early.
  s.allFrames = frames_all_->GetValue() ? 1 : 0;
  // The settings are shared with the message dialog, whose kinds run from 0 to 3. Such a kind has
  // no button here, and type() would index outside its array, so the controls are left alone.
  if (s.kind < 4 || s.kind > 8) return;
  type(s.kind)->SetValue(true);
  filter_ = s.kind == 8 ? ex::kDataBinFilter : ex::kDataCsvFilter;
  // The first and last frame count only for a range, so the fields are usable just while From is
  // chosen.
  first_frame_->Enable(s.allFrames == 0);
  last_frame_->Enable(s.allFrames == 0);
}

void ExportDataDlg::OnPaint(wxPaintEvent&) {
  DrawCaptions(this, {{"Type :", 10, 10},
                      {"Frames :", 10, 120},
                      {"to", 255, 120},
                      {"Stream", 10, 150},
                      {"Channel", 10, 180},
                      {"Output filename :", 10, 242}});
}

void ExportDataDlg::OnBrowse(wxCommandEvent&) { Browse(selector_, "Export filename", path_, filter_); }

// Every change of type, frame choice, port or channel stores all the controls, so the settings
// follow the dialog while it is open.
void ExportDataDlg::OnChange(wxCommandEvent&) { StoreSettings(); }

// --------------------------------------------------------------------- raw

wxBEGIN_EVENT_TABLE(ExportRawDlg, wxDialog)
  EVT_PAINT(ExportRawDlg::OnPaint)
  EVT_BUTTON(7710, ExportRawDlg::OnBrowse)
  EVT_RADIOBUTTON(7701, ExportRawDlg::OnFormat)
  EVT_RADIOBUTTON(7702, ExportRawDlg::OnFormat)
wxEND_EVENT_TABLE()

ExportRawDlg::ExportRawDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize&, long,
                           const std::string& tracePath)
    : wxDialog(parent, kExportDialogId, title, pos, wxDefaultSize, kDialogStyle) {
  SetClientSize(400, 220);
  UseLayoutFont(this);
  control_word_ = new wxCheckBox(this, 7703, "Include Control Word", wxPoint(70, 20));
  text_ = Radio(this, 7701, "Text", 70, 50, 120, true);
  binary_ = Radio(this, 7702, "Binary", 70, 70, 120);
  frames_all_ = Radio(this, 7704, "All", 70, 100, 50, true);
  frames_from_ = Radio(this, 7705, "From", 70, 120, 50);
  first_frame_ = FrameField(this, 7707, 120, 115, 50);
  last_frame_ = FrameField(this, 7708, 200, 115, 50);
  // The path starts from the current trace rather than from the shared export settings, which this
  // dialog neither reads nor writes.
  path_ = PathField(this, 7709, ex::RawInitialPath(tracePath), 10, 153, 350);
  BrowseButton(this, 7710, 360, 153);
  ExportButtons(this, 180);
  message_ = wxGetTranslation("Save ZiravOvor Raw Content");
  filter_ = ex::kRawTextFilter;
}

ExportRawDlg::~ExportRawDlg() = default;

// Besides setting the filter, it returns the value that RunExportRaw passes to the writer as the
// format.
int ExportRawDlg::UpdateFilter() {
  const bool binary = binary_->GetValue();
  filter_ = binary ? ex::kRawBinFilter : ex::kRawTextFilter;
  return binary ? 1 : 0;
}

int ExportRawDlg::GetFromFrame() const { return ex::ParseFrameNumber(first_frame_->GetValue().utf8_string()); }
int ExportRawDlg::GetToFrame() const { return ex::ParseFrameNumber(last_frame_->GetValue().utf8_string()); }
bool ExportRawDlg::IsAllFrames() const { return frames_all_->GetValue(); }
bool ExportRawDlg::IncludesControlWord() const { return control_word_->GetValue(); }

const char* ExportRawDlg::GetPath() {
  const std::string path = Narrow(path_->GetValue());
  // The copy includes the terminating zero, so the text from Narrow may be at most kMaxPathBytes
  // long. Copying into a member lets the returned pointer outlive the local string, until the next
  // call overwrites it or the dialog is destroyed.
  std::memcpy(path_buffer_, path.c_str(), path.size() + 1);
  return path_buffer_;
}

void ExportRawDlg::OnPaint(wxPaintEvent&) {
  DrawCaptions(this, {{"Format   :", 10, 50}, {"Frame id :", 10, 100}, {"to", 180, 120}});
}

void ExportRawDlg::OnBrowse(wxCommandEvent&) { Browse(selector_, message_, path_, filter_); }

void ExportRawDlg::OnFormat(wxCommandEvent& event) {
  const bool binary = event.GetId() == 7702;
  // Only the button that is now on may change the path and filter; an event from one that is off
  // is ignored.
  if (!(binary ? binary_ : text_)->GetValue()) return;
  // The path is adapted to the new format before the filter, so that a later Browse starts with a
  // name and a wildcard that belong together.
  path_->SetValue(nelvo::gui::WxText(ex::RawPathForFormat(path_->GetValue().utf8_string(), binary ? "bin" : "txt")));
  UpdateFilter();
}

// ------------------------------------------------------------------ openers

ExportModalRunner& ExportDialogRunner() {
  // The one static runner is returned by reference, so assigning to the result changes what
  // RunModal uses from then on. It starts empty.
  static ExportModalRunner runner;
  return runner;
}

namespace {

// One use of a File menu export: the writer and the dialog live for this
// call only; the writer runs under the busy notice after Export.
template <class Dialog>
std::optional<int> RunExport(wxWindow* parent, const char* title, int (nelvo::MyExport::*write)()) {
  nelvo::MyExport writer = nelvo::ProgramExport();
  Dialog dialog(parent, title, wxDefaultPosition, wxSize(350, 350), wxDEFAULT_DIALOG_STYLE);
  // Any end code but wxID_OK leaves without StoreSettings and without writing. Choices that the
  // message and data dialogs stored while open remain in the shared settings.
  if (RunModal(dialog) != wxID_OK) return std::nullopt;
  // The notice stays up until this object is destroyed at return, so it covers both the storing
  // and the writing.
  wxBusyInfo busy(kBusyText, parent);
  // The writer method takes no arguments, so the dialog's values have to be in the shared settings
  // before it is called.
  dialog.StoreSettings();
  return (writer.*write)();
}

}  // namespace

// The openers differ only in dialog class, title and writer method; RunExport does the rest. An
// empty result means cancelled, which keeps it distinct from any number the writer returns.
std::optional<int> RunExportMsg(wxWindow* parent) {
  return RunExport<ExportMsgDlg>(parent, "Exporting MSG", &nelvo::MyExport::Dispatch);
}

std::optional<int> RunExportData(wxWindow* parent) {
  return RunExport<ExportDataDlg>(parent, "Exporting Data", &nelvo::MyExport::ExportData);
}

std::optional<int> RunExportStats(wxWindow* parent) {
  return RunExport<ExportStatsDlg>(parent, "Exporting Statistics", &nelvo::MyExport::ExportStatistics);
}

// Doesn't use RunExport, because this dialog also needs the trace path and its writer method takes
// the choices as arguments.
std::optional<int> RunExportRaw(wxWindow* parent, const std::string& tracePath) {
  nelvo::MyExport writer = nelvo::ProgramExport();
  ExportRawDlg dialog(parent, "Exporting RAW", wxDefaultPosition, wxSize(350, 350), wxDEFAULT_DIALOG_STYLE,
                      tracePath);
  if (RunModal(dialog) != wxID_OK) return std::nullopt;
  wxBusyInfo busy(kBusyText, parent);
  // Called here for its return value, 1 for binary and 0 for text, taken from the button that is
  // on at Export.
  const int format = dialog.UpdateFilter();
  const int first = dialog.GetFromFrame();
  const int last = dialog.GetToFrame();
  const uint8_t all = dialog.IsAllFrames() ? 1 : 0;
  const uint8_t controlWord = dialog.IncludesControlWord() ? 1 : 0;
  // GetPath's buffer belongs to the dialog, which lives until this function returns, so the
  // pointer stays valid throughout the write.
  return writer.ExportRaw(format, static_cast<uint32_t>(first), static_cast<uint32_t>(last), all, controlWord,
                          dialog.GetPath());
}
