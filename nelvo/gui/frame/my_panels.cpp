#include "nelvo/gui/frame/my_panels.h"

#include <algorithm>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/views/frame/right_panel.h"
#include "nelvo/gui/frame/preset_dialogs.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"

namespace {

namespace v = nelvo::views;

const wxColour kSelected(200, 200, 100);
constexpr int kNoFileToRead = -4;
const char* const kSetLabels[] = {"History", "TG", "XML", "KTR", "Data Cfg", "Platform"};
// The set each set button selects, in button order.
constexpr int kSetOfButton[] = {v::kSetHistory, v::kSetTg, v::kSetXml, v::kSetTrace, v::kSetData, v::kSetPlatform};

int ButtonOfSet(int set) {
  for (int i = 0; i < v::kPresetSets; ++i) {
    if (kSetOfButton[i] == set) return MyRightLabels::kIdHistory + i;
  }
  return -1;
}

std::string SetFile(int set) {
  const auto& s = nelvo::settings::Program();
  switch (set) {
    case v::kSetTg:
      return s.tg_play_file;
    case v::kSetXml:
      return s.xml_play_file;
    case v::kSetTrace:
      return s.vmt_preset_file;
    case v::kSetData:
      return s.data_preset_file;
    default:
      return {};
  }
}

}  // namespace

MyRightLabels::MyRightLabels(wxWindow* parent, nelvo::gui::FrameHost& frame, wxWindowID id, const wxPoint& pos,
                             const wxSize& size)
    : wxPanel(parent, id, pos, size), frame_(frame) {
  // Collapsed until the strip opens a page.
  SetMinSize(wxSize(*v::RightPanelWidthFor(v::kPanelClosed), size.y));
  for (int i = 0; i < v::kPresetSets; ++i) {
    auto* set = new wxButton(this, kIdHistory + i, kSetLabels[i], wxPoint(10, 10 + 20 * i), wxSize(90, 20));
    set->SetBackgroundColour(i == 0 ? kSelected : *wxWHITE);
    set->Hide();
  }
  new wxButton(this, kIdPrevPage, "<-", wxPoint(10, 130), wxSize(25, 20));
  new wxButton(this, kIdNextPage, "->", wxPoint(75, 130), wxSize(25, 20));
  auto* edit = new wxButton(this, kIdEdit, "Edit", wxPoint(10, 200), wxSize(90, 20));
  edit->SetBackgroundColour(*wxWHITE);
  control(kIdPrevPage)->Hide();
  control(kIdNextPage)->Hide();
  edit->Hide();
  for (int k = 0; k < v::kPresetButtons; ++k) {
    presets_[static_cast<size_t>(k)] =
        new wxButton(this, kIdPreset0 + k, "label", wxPoint(10, 150 + 20 * k), wxSize(90, 20));
    presets_[static_cast<size_t>(k)]->SetToolTip("tooltip");
    presets_[static_cast<size_t>(k)]->Hide();
  }
  data_config_ = std::make_unique<nelvo::gui::DataConfigPage>(this, frame_);
  filter_ = std::make_unique<nelvo::gui::FilterPage>(this, frame_);
  inject_ = std::make_unique<nelvo::gui::InjectPage>(this, frame_);
  // Shown only beside a page taller than the panel's room.
  bar_ = new wxScrollBar(this, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxSB_VERTICAL);
  bar_->Hide();
  for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                           wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                           wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    bar_->Bind(type, [this](wxScrollEvent& event) {
      ScrollPageTo(bar_->GetThumbPosition());
      event.Skip();
    });
  }
  Bind(wxEVT_MOUSEWHEEL, &MyRightLabels::OnWheel, this);
  Bind(wxEVT_BUTTON, &MyRightLabels::OnButton, this);
  Bind(wxEVT_PAINT, &MyRightLabels::OnPaint, this);
  Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent&) {});
  LoadPresetSet(0, v::kSetHistory);
  // The page shows once the strip opens it.
  ClearPresetButtons();
}

void MyRightLabels::RefreshPresetPage() {
  if (mode_ == v::kPanelPresets) LoadPresetSet(set_page_[static_cast<size_t>(current_set_)], current_set_);
  Refresh();
}

void MyRightLabels::ClearPresetButtons() {
  for (int k = 0; k < v::kPresetButtons; ++k) {
    wxButton* b = presets_[static_cast<size_t>(k)];
    SetPresetLabel(b, "");
    b->Hide();
    b->SetToolTip("no link");
    slots_[static_cast<size_t>(k)] = v::PresetSlot{};
  }
}

void MyRightLabels::ShowPresetControls(bool show) {
  for (int i = 0; i < v::kPresetSets; ++i) {
    wxButton* set = control(kIdHistory + i);
    set->Show(show);
    set->Enable(show && i == 0);
  }
  for (int id : {kIdPrevPage, kIdNextPage, kIdEdit}) {
    control(id)->Show(show);
    control(id)->Enable(show);
  }
}

void MyRightLabels::MarkSetButton(int set) {
  if (set < 0 || set >= v::kPresetSets) return;
  for (int i = 0; i < v::kPresetSets; ++i) control(kIdHistory + i)->SetBackgroundColour(*wxWHITE);
  control(ButtonOfSet(set))->SetBackgroundColour(kSelected);
}

void MyRightLabels::SetPanelMode(int page) {
  if (page == mode_) return;
  // Every page's controls back at their own places.
  ScrollPageTo(0);
  ClearPresetButtons();
  // The other pages' controls come with their own pages.
  ShowPresetControls(page == v::kPanelPresets);
  data_config_->Show(page == v::kPanelDataConfig);
  filter_->Show(page == v::kPanelFilter);
  inject_->Show(page == v::kPanelInject);
  mode_ = page;
  if (page == v::kPanelPresets) {
    set_page_[static_cast<size_t>(current_set_)] = 0;
    set_pages_[static_cast<size_t>(current_set_)] = 1;
    LoadPresetSet(0, current_set_);
  }
  MarkSetButton(current_set_);
  FitPage();
  Refresh();
}

void MyRightLabels::SetPanelWidth(int page) {
  if (page >= v::kPanelPresets && page <= v::kPanelInject) layout_height_ = 0;
  if (page == v::kPanelPresets && mode_ == v::kPanelPresets) {
    LoadPresetSet(set_page_[static_cast<size_t>(current_set_)], current_set_);
  }
  if (v::RightPanelWidthFor(page)) {
    width_page_ = page;
    FitPage();
  }
  if (wxWindow* client = GetParent()) {
    client->Layout();
    client->Refresh();
  }
}

void MyRightLabels::ShowSlot(int k, const v::PresetSlot& slot) {
  wxButton* b = presets_[static_cast<size_t>(k)];
  slots_[static_cast<size_t>(k)] = slot;
  SetPresetLabel(b, nelvo::gui::WxText(slot.label));
  if (slot.shown) b->Show();
  b->Enable(slot.enabled);
  if (!slot.path.empty()) b->SetToolTip(nelvo::gui::WxText(slot.path));
  b->SetBackgroundColour(wxColour(slot.colour.red, slot.colour.green, slot.colour.blue));
}

void MyRightLabels::LoadPresetSet(int page, int set) {
  layout_height_ = 0;
  ClearPresetButtons();
  wxButton* edit = control(kIdEdit);
  if (set == v::kSetHistory) {
    const auto& recent = nelvo::settings::Program().recent_files;
    const v::PresetPage history = v::HistoryPage(recent);
    for (int k = 0; k < v::kPresetButtons; ++k) {
      if (history.slots[static_cast<size_t>(k)].linked) ShowSlot(k, history.slots[static_cast<size_t>(k)]);
    }
    buttons_per_page_ = slots_per_page_ = 0;
    edit->SetLabel("Clear");
    edit->Show(!recent.empty() && mode_ == v::kPanelPresets);
    return;
  }
  edit->SetLabel("Edit");
  edit->Show(mode_ == v::kPanelPresets);
  const std::string file = SetFile(set);
  if (file.size() <= 3) return;
  v::PresetPage loaded;
  const bool read = v::ReadPresetPage(file, page, loaded);
  // A file without a usable header is an empty set: nothing to show, edit
  // or write back.
  buttons_per_page_ = loaded.buttons();
  slots_per_page_ = loaded.slotsPerPage;
  if (!read) return;
  for (int k = 0; k < v::kPresetButtons; ++k) ShowSlot(k, loaded.slots[static_cast<size_t>(k)]);
  set_pages_[static_cast<size_t>(set)] = loaded.filePages;
}

void MyRightLabels::ReloadSet(int set) {
  current_set_ = set;
  set_page_[static_cast<size_t>(set)] = 0;
  set_pages_[static_cast<size_t>(set)] = 0;
  MarkSetButton(set);
  LoadPresetSet(0, set);
  Refresh();
}

void MyRightLabels::OnSelectSet(int set) {
  current_set_ = set;
  MarkSetButton(set);
  set_page_[static_cast<size_t>(set)] = 0;
  set_pages_[static_cast<size_t>(set)] = 1;
  LoadPresetSet(0, set);
  Refresh();
}

void MyRightLabels::OnPrevPage() {
  int& page = set_page_[static_cast<size_t>(current_set_)];
  if (page > 0) --page;
  LoadPresetSet(page, current_set_);
  Refresh();
}

void MyRightLabels::OnNextPage() {
  int& page = set_page_[static_cast<size_t>(current_set_)];
  if (page + 1 < set_pages_[static_cast<size_t>(current_set_)]) ++page;
  LoadPresetSet(page, current_set_);
  Refresh();
}

wxString MyRightLabels::PageText() const {
  return wxString::Format("%d/%d", set_page_[static_cast<size_t>(current_set_)] + 1,
                          set_pages_[static_cast<size_t>(current_set_)]);
}

void MyRightLabels::OnEditOrClear() {
  layout_height_ = 0;
  if (current_set_ == v::kSetHistory) {
    nelvo::settings::Program().recent_files.clear();
    LoadPresetSet(0, v::kSetHistory);
    Refresh();
    if (MyCanvas* canvas = frame_.canvas()) canvas->WriteSettings();
    return;
  }
  edit_mode_ = !edit_mode_;
  control(kIdEdit)->SetBackgroundColour(edit_mode_ ? kSelected : *wxWHITE);
  for (int k = 0; k < buttons_per_page_; ++k) {
    wxButton* b = presets_[static_cast<size_t>(k)];
    if (edit_mode_) {
      b->Show();
      b->Enable();
    } else if (!slots_[static_cast<size_t>(k)].linked) {
      b->Hide();
      b->Disable();
    }
  }
  for (int i = 0; i < v::kPresetSets; ++i) control(kIdHistory + i)->Enable(!edit_mode_);
  control(kIdPrevPage)->Enable(!edit_mode_);
  control(kIdNextPage)->Enable(!edit_mode_);
  Refresh();
}

void MyRightLabels::OnPresetButton(int id) {
  const int n = id - kIdPreset0;
  if (n < 0 || n >= v::kPresetButtons) return;
  if (edit_mode_) {
    selected_slot_ = n;
    ConfigurePreset();
    return;
  }
  const v::PresetSlot& slot = slots_[static_cast<size_t>(n)];
  if (!slot.linked || slot.path.size() < 5) return;
  nelvo::ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return;
  const std::string path = slot.path;
  v::PresetFileKind kind = v::PresetFileKind::kNone;
  switch (current_set_) {
    case v::kSetTg:
      kind = v::PresetFileKind::kGenerator;
      break;
    case v::kSetXml:
      kind = v::PresetFileKind::kTraffic;
      break;
    case v::kSetTrace:
      kind = v::PresetFileKind::kTrace;
      break;
    case v::kSetHistory:
      kind = v::HistoryKindOf(path);
      break;
    default:
      break;
  }
  switch (kind) {
    case v::PresetFileKind::kGenerator:
      if (commands->LoadTrafficFile(path) == kNoFileToRead) nelvo::SetRefusalNote("no file " + path);
      break;
    case v::PresetFileKind::kTraffic:
      frame_.OpenTraffic(path);
      break;
    case v::PresetFileKind::kTrace:
      frame_.OpenTrace(path, path);
      break;
    case v::PresetFileKind::kViewerFile:
      frame_.ImportViewerFile(path);
      break;
    case v::PresetFileKind::kNone:
      break;
  }
}

void MyRightLabels::ConfigurePreset() {
  const int n = selected_slot_;
  if (n < 0 || n >= v::kPresetButtons) return;
  wxButton* button = presets_[static_cast<size_t>(n)];
  TGPlayDlg dialog(nullptr, "Preset Configuration", wxDefaultPosition, wxSize(400, 150));
  dialog.SetData(button, slots_[static_cast<size_t>(n)].path, current_set_);
  if (nelvo::gui::Prompts().ShowModal(dialog) != wxID_OK) return;
  v::PresetSlot& slot = slots_[static_cast<size_t>(n)];
  slot.path = dialog.GetFileName();
  slot.linked = !slot.path.empty() && slot.path.size() <= v::kPresetLineMax;
  button->SetToolTip(nelvo::gui::WxText(slot.path));
  WritePresetTemp();
}

void MyRightLabels::WritePresetTemp() {
  const std::string file = SetFile(current_set_);
  if (file.empty() || current_set_ == v::kSetHistory) return;
  std::array<v::PresetSlot, v::kPresetButtons> slots = slots_;
  for (int k = 0; k < v::kPresetButtons; ++k) {
    const wxButton* b = presets_[static_cast<size_t>(k)];
    v::PresetSlot& s = slots[static_cast<size_t>(k)];
    s.label = PresetLabel(b).utf8_string();
    const wxColour c = b->GetBackgroundColour();
    s.colour = {c.Red(), c.Green(), c.Blue()};
  }
  v::WritePresetPage(file, platform::Folder("tmp") / "preset.tmp", set_page_[static_cast<size_t>(current_set_)],
                     slots_per_page_, set_pages_[static_cast<size_t>(current_set_)], slots);
}

void MyRightLabels::LayoutButtons() {
  const int height = height_ ? height_() : GetClientSize().y;
  if (height == layout_height_) return;
  layout_height_ = height;
  if (mode_ != v::kPanelPresets) return;
  for (int k = 0; k < v::kPresetButtons; ++k) {
    wxButton* b = presets_[static_cast<size_t>(k)];
    if (200 + 20 * k >= height) {
      b->Hide();
    } else if ((edit_mode_ && k < buttons_per_page_) || slots_[static_cast<size_t>(k)].linked) {
      b->Show();
    }
  }
}

int MyRightLabels::PageBottom() const {
  int bottom = 0;
  for (const wxWindow* child : GetChildren()) {
    if (child == bar_ || !child->IsShown()) continue;
    bottom = std::max(bottom, child->GetRect().GetBottom() + 1 + scrolled_);
  }
  return bottom;
}

void MyRightLabels::FitPage() {
  const auto width = v::RightPanelWidthFor(width_page_);
  if (!width) return;
  const int room = height_ ? height_() : GetSize().y;
  fit_room_ = room;
  // The preset page fits its buttons to the room itself. A few pixels of
  // margin below the lowest control.
  const int bottom = width_page_ != v::kPanelClosed && mode_ != v::kPanelPresets ? PageBottom() + 4 : 0;
  wxSize size(*width, room);
  if (bottom > room) {
    // The bar stands right of the page, which keeps its width and places.
    const int bar = bar_->GetBestSize().x;
    size.x += bar;
    bar_->SetSize(*width, 0, bar, room);
    bar_->SetScrollbar(std::min(scrolled_, bottom - room), room, bottom, room);
    bar_->Show();
    ScrollPageTo(bar_->GetThumbPosition());
  } else {
    bar_->Hide();
    ScrollPageTo(0);
  }
  SetMinSize(size);
  SetMaxSize(size);
}

bool MyRightLabels::RefitPage() {
  // Only a page that may scroll: the collapsed panel and the preset page
  // keep the height they were opened at.
  if (width_page_ == v::kPanelClosed || mode_ == v::kPanelPresets) return false;
  const int room = height_ ? height_() : GetSize().y;
  if (room == fit_room_ || room <= 0) return false;
  const wxSize before = GetMinSize();
  FitPage();
  return GetMinSize() != before;
}

void MyRightLabels::ScrollPageTo(int y) {
  if (!bar_->IsShown()) y = 0;
  y = std::clamp(y, 0, std::max(0, bar_->GetRange() - bar_->GetThumbSize()));
  if (y == scrolled_) return;
  const int by = scrolled_ - y;
  for (wxWindow* child : GetChildren()) {
    if (child != bar_) child->Move(child->GetPosition() + wxPoint(0, by));
  }
  scrolled_ = y;
  if (bar_->IsShown() && bar_->GetThumbPosition() != y) bar_->SetThumbPosition(y);
  Refresh();
}

// Over a page that scrolls the wheel scrolls it; otherwise the client
// window's wheel handling moves the views, as over the canvas.
void MyRightLabels::OnWheel(wxMouseEvent& event) {
  if (!bar_->IsShown() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() == 0) {
    event.Skip();
    return;
  }
  wheel_rotation_ += event.GetWheelRotation();
  const int lines = wheel_rotation_ / event.GetWheelDelta();
  wheel_rotation_ -= lines * event.GetWheelDelta();
  ScrollPageTo(scrolled_ - lines * event.GetLinesPerAction() * 10);
}

void MyRightLabels::OnButton(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id >= kIdPreset0 && id < kIdPreset0 + v::kPresetButtons) {
    OnPresetButton(id);
  } else if (id >= kIdHistory && id <= kIdHistory + 3) {
    OnSelectSet(kSetOfButton[id - kIdHistory]);
  } else if (id == kIdPrevPage) {
    OnPrevPage();
  } else if (id == kIdNextPage) {
    OnNextPage();
  } else if (id == kIdEdit) {
    OnEditOrClear();
  } else if (id == nelvo::gui::DataConfigPage::kIdApply) {
    data_config_->OnApplyDataConfig();
  } else if (id >= v::kIdFilterDevice0 && id <= v::kIdFilterOff) {
    filter_->OnApplyFilter(id);
  } else if (id == nelvo::gui::InjectPage::kIdInjectFile) {
    inject_->OnInjectFile();
  } else if (id == nelvo::gui::InjectPage::kIdInject) {
    inject_->OnInject();
  } else {
    event.Skip();
  }
}

void MyRightLabels::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  LayoutButtons();
  if (mode_ == v::kPanelFilter) {
    dc.SetPen(wxPen(wxColour(170, 170, 170)));
    dc.SetBrush(wxBrush(wxColour(170, 170, 170)));
    for (int y : {60, 418, 490}) dc.DrawRectangle(10, y - scrolled_, 90, 2);
  }
  if (mode_ != v::kPanelPresets) return;
  dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawText(PageText(), 45, 133);
  const int height = height_ ? height_() : GetClientSize().y;
  control(kIdEdit)->Move(10, height - 30);
}
