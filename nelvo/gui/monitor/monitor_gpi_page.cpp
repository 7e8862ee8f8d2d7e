// The GPI configuration page of the monitor panel: seven columns that group
// GPI lines into named buses with state names, kept in GPI state files.
#include <algorithm>

#include <wx/colordlg.h>
#include <wx/filedlg.h>

#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/views/monitor/gpi_states.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/text/wx_text.h"

namespace views = nelvo::views;

namespace {

template <typename T>
T* FirstOnGpiPage(const std::vector<wxWindow*>& list) {
  return list.empty() ? nullptr : dynamic_cast<T*>(list.front());
}

// The column of a control id, -1 outside the seven columns.
int Column(int id, int first) {
  const int k = id - first;
  return k >= 0 && k < views::kGpiColumns ? k : -1;
}

const char* const kGpiFileTypes = "Gpi states files (.csv)|*.csv";

}  // namespace

void MyMonitorPanel::BindGpiPage() {
  for (int k = 0; k < views::kGpiColumns; ++k) {
    gpiTables_.column(k).colour = gpi_.colours[k];
    Bind(wxEVT_CHECKBOX, &MyMonitorPanel::OnGpiEnable, this, 8831 + k);
    Bind(wxEVT_BUTTON, &MyMonitorPanel::OnGpiColour, this, 8839 + k);
    Bind(wxEVT_TEXT, &MyMonitorPanel::OnGpiName, this, 8847 + k);
    Bind(wxEVT_COMBOBOX, &MyMonitorPanel::OnGpiWires, this, 8855 + k);
    Bind(wxEVT_GRID_CELL_CHANGED, &MyMonitorPanel::OnGpiCellChanged, this, 8863 + k);
    Bind(wxEVT_BUTTON, &MyMonitorPanel::OnGpiLoad, this, 8871 + k);
    Bind(wxEVT_BUTTON, &MyMonitorPanel::OnGpiSave, this, 8879 + k);
    Bind(wxEVT_BUTTON, &MyMonitorPanel::OnGpiClear, this, 8887 + k);
  }
  gpi_.stateName = [this](int column, int state) {
    if (column < 0 || column >= views::kGpiColumns || state < 0 || state >= views::kGpiStates)
      return std::to_string(state);
    return gpiTables_.column(column).stateNames[state];
  };
}

void MyMonitorPanel::RebuildGpiTables() {
  gpiTables_.Rebuild();
  for (int k = 0; k < views::kGpiColumns; ++k) {
    const views::GpiColumn& c = gpiTables_.column(k);
    if (auto* grid = FirstOnGpiPage<wxGrid>(controls(8863 + k)); grid != nullptr && grid->GetNumberRows() != c.stateCount) {
      if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
      if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
      grid->AppendCols(2);
      grid->AppendRows(c.stateCount);
      grid->SetSize(125, c.stateCount <= 16 ? 16 * c.stateCount : 384);
      grid->SetDefaultRowSize(16, true);
      grid->SetRowLabelSize(0);
      grid->SetColLabelSize(0);
      grid->SetColSize(0, 30);
      grid->SetColSize(1, 95);
    }
    ShowIds({8831 + k}, true, false);
    for (wxWindow* w : controls(8831 + k)) w->Enable(!c.covered);
    const bool active = c.enabled && !c.covered;
    for (int id : {8839 + k, 8847 + k, 8855 + k, 8871 + k, 8879 + k, 8887 + k, 8863 + k}) {
      for (wxWindow* w : controls(id)) {
        w->Show();
        w->Enable(active);
      }
    }
    if (active) {
      if (auto* grid = FirstOnGpiPage<wxGrid>(controls(8863 + k))) {
        for (int i = 0; i < c.stateCount; ++i) {
          grid->SetCellValue(i, 0, wxString::Format("0x%02x", i));
          grid->SetCellValue(i, 1, nelvo::gui::WxText(c.stateNames[i]));
        }
      }
    }
  }
  gpiTables_.FillColumns(gpi_);
}

void MyMonitorPanel::FillGpiTables() {
  for (int k = 0; k < views::kGpiColumns; ++k) {
    const views::GpiColumn& c = gpiTables_.column(k);
    auto* grid = FirstOnGpiPage<wxGrid>(controls(8863 + k));
    if (grid == nullptr) continue;
    for (int i = 0; i < c.stateCount && i < grid->GetNumberRows(); ++i) {
      grid->SetCellValue(i, 0, wxString::Format("%d", i));
      grid->SetCellValue(i, 1, nelvo::gui::WxText(c.stateNames[i]));
    }
    if (c.wires == 0 && grid->GetNumberRows() >= 2) {
      grid->SetCellValue(0, 1, "Off");
      grid->SetCellValue(1, 1, "On");
    }
  }
}

void MyMonitorPanel::GpiChanged() {
  RebuildGpiTables();
  Refresh();
}

void MyMonitorPanel::OnGpiEnable(wxCommandEvent& event) {
  const int k = Column(event.GetId(), 8831);
  if (k < 0) return;
  auto* box = FirstOnGpiPage<wxCheckBox>(controls(8831 + k));
  gpiTables_.column(k).enabled = box != nullptr && box->GetValue();
  GpiChanged();
}

void MyMonitorPanel::OnGpiWires(wxCommandEvent& event) {
  const int k = Column(event.GetId(), 8855);
  if (k < 0) return;
  auto* combo = FirstOnGpiPage<wxComboBox>(controls(8855 + k));
  if (combo == nullptr || combo->GetSelection() < 0 || combo->GetSelection() == gpiTables_.column(k).wires) return;
  gpiTables_.SetWireCount(k, combo->GetSelection() + 1);
  GpiChanged();
}

void MyMonitorPanel::OnGpiName(wxCommandEvent& event) {
  const int k = Column(event.GetId(), 8847);
  if (k < 0) return;
  if (auto* text = FirstOnGpiPage<wxTextCtrl>(controls(8847 + k))) {
    gpiTables_.SetName(k, text->GetValue().utf8_string());
    // The field shows what the column took (no ';', no line end).
    const wxString kept = nelvo::gui::WxText(gpiTables_.column(k).name);
    if (text->GetValue() != kept) {
      const long at = text->GetInsertionPoint();
      text->ChangeValue(kept);
      text->SetInsertionPoint(std::min<long>(at, static_cast<long>(kept.length())));
    }
  }
  gpi_.names[k] = gpiTables_.column(k).name;
}

void MyMonitorPanel::OnGpiCellChanged(wxGridEvent& event) {
  const int k = Column(event.GetId(), 8863);
  if (k < 0) return;
  auto* grid = FirstOnGpiPage<wxGrid>(controls(8863 + k));
  if (grid == nullptr) return;
  const int count = gpiTables_.column(k).stateCount;
  for (int i = 0; i < count && i < grid->GetNumberRows(); ++i) {
    gpiTables_.SetStateName(k, i, grid->GetCellValue(i, 1).utf8_string());
    const wxString kept = nelvo::gui::WxText(gpiTables_.column(k).stateNames[i]);
    if (grid->GetCellValue(i, 1) != kept) grid->SetCellValue(i, 1, kept);
  }
}

void MyMonitorPanel::OnGpiClear(wxCommandEvent& event) {
  const int k = Column(event.GetId(), 8887);
  if (k < 0) return;
  gpiTables_.ClearStateNames(k);
  GpiChanged();
}

void MyMonitorPanel::OnGpiColour(wxCommandEvent& event) {
  const int k = Column(event.GetId(), 8839);
  if (k < 0) return;
  wxColourData data;
  data.SetColour(wxColour(255, 255, 0));
  wxColourDialog dialog(this, &data);
  if (dialog.ShowModal() == wxID_OK) {
    const wxColour c = dialog.GetColourData().GetColour();
    gpiTables_.column(k).colour = views::Bgr(c.Red(), c.Green(), c.Blue());
    for (wxWindow* w : controls(8839 + k)) w->SetBackgroundColour(c);
  }
  GpiChanged();
}

void MyMonitorPanel::OnGpiSave(wxCommandEvent& event) {
  const int k = Column(event.GetId(), 8879);
  if (k < 0) return;
  wxFileDialog dialog(this, "Save Gpi states", nelvo::gui::WxText(nelvo::settings::Program().vmt_path), "",
                      kGpiFileTypes, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() == wxID_OK) SaveGpiStates(k, dialog.GetPath().utf8_string());
  GpiChanged();
}

void MyMonitorPanel::OnGpiLoad(wxCommandEvent& event) {
  const int k = Column(event.GetId(), 8871);
  if (k < 0) return;
  wxFileDialog dialog(this, "Load Gpi states into table", nelvo::gui::WxText(nelvo::settings::Program().vmt_path), "",
                      kGpiFileTypes, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() == wxID_OK) LoadGpiStates(k, dialog.GetPath().utf8_string());
  GpiChanged();
}

bool MyMonitorPanel::SaveGpiStates(int k, const std::filesystem::path& path) {
  if (k < 0 || k >= views::kGpiColumns) return false;
  return views::SaveGpiStateFile(path, gpiTables_.column(k));
}

bool MyMonitorPanel::LoadGpiStates(int k, const std::filesystem::path& path) {
  if (k < 0 || k >= views::kGpiColumns) return false;
  if (!views::LoadGpiStateFile(path, k, gpiTables_)) return false;
  const views::GpiColumn& c = gpiTables_.column(k);
  if (auto* text = FirstOnGpiPage<wxTextCtrl>(controls(8847 + k))) text->ChangeValue(nelvo::gui::WxText(c.name));
  if (auto* combo = FirstOnGpiPage<wxComboBox>(controls(8855 + k))) combo->SetSelection(c.wires);
  gpi_.names[k] = c.name;
  GpiChanged();
  return true;
}
