#include "plomar/tools/show_script_criterions.h"

#include <wx/image.h>
#include <wx/textctrl.h>

#include "plomar/model/module1.h"
#include "plomar/script/script_criteria.h"
#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/text_helpers.h"
#include "plomar/workspace/main_actions.h"

namespace plomar::tools {

namespace {

constexpr unsigned kShowScriptCriterionsLT = ui::kLockLeft | ui::kLockTop;
constexpr unsigned kShowScriptCriterionsAll = ui::kLockLeft | ui::kLockTop | ui::kLockRight | ui::kLockBottom;

// The value marker, read from the program's pictures on first use and kept
// for the rest of the run; a drawn stand-in when the file cannot be read.
const ui::Picture& ValueMarker() {
  static std::unique_ptr<ui::Picture> marker = [] {
    wxImage image;
    const auto file = Module1::ResourcesFolder() / "ListIcon2.png";
    if (!ui::LoadImageFile(image, file.string(), wxBITMAP_TYPE_PNG)) {
      auto drawn = std::make_unique<ui::Picture>(12, 12);
      ui::Graphics& g = drawn->GetGraphics();
      g.SetForeColor(ui::Color::RGB(0xECECEC));
      g.FillRect(0, 0, 12, 12);
      g.SetForeColor(ui::Color::RGB(0x787878));
      g.DrawRect(0, 0, 12, 12);
      g.SetForeColor(ui::Color::RGB(0x20408C));
      g.FillPolygon({2, 4, 10, 4, 6, 8});
      return drawn;
    }
    auto picture = std::make_unique<ui::Picture>(image.GetWidth(), image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        picture->SetPixel(x, y,
                          ui::Color::RGB(static_cast<uint32_t>(image.GetRed(x, y)) << 16 |
                                         static_cast<uint32_t>(image.GetGreen(x, y)) << 8 | image.GetBlue(x, y)));
    return picture;
  }();
  return *marker;
}

}  // namespace

ShowScriptCriterions& ShowScriptCriterions::Instance() {
  const bool made = !ui::SingleInstance<ShowScriptCriterions>::IsOpen();
  ShowScriptCriterions& w = ui::SingleInstance<ShowScriptCriterions>::Get();
  // Visible from its creation on; an open window stays where it is.
  if (made) {
    w.Show();
    w.FitBelowTabs();
  }
  return w;
}

ShowScriptCriterions* ShowScriptCriterions::IfOpen() { return ui::SingleInstance<ShowScriptCriterions>::Peek(); }

// Only the height changes.
ShowScriptCriterions::ShowScriptCriterions()
    : ui::Window("Show Test Criterions", kWidth, kHeight, {.min = {kWidth, 400}, .max = {kWidth, 32000}}) {
  BeginBuild();
  CreateControls();
  EndBuild();
  list_ = std::make_unique<CriteriaList>(criteria_->Rows(), static_cast<CriteriaServices&>(*this));
  BindHandlers();
  on_open = [this] { Event_Open(); };
  on_cancel_close = [] {
    Module1::flgShowCriterionOpen = 0;
    return false;
  };
  on_close = [] {
    Module1::flgShowCriterionOpen = 0;
    workspace::WithdrawOtherWindow(workspace::OtherWindow::ShowScriptCriterions);
  };
}

ShowScriptCriterions::~ShowScriptCriterions() {
  if (IfOpen() == nullptr || IfOpen() == this) Module1::flgShowCriterionOpen = 0;
}

void ShowScriptCriterions::FitBelowTabs() {
  // GTK's tab strip is taller than the one the places were laid out for: the
  // controls at the top of each tab move below it, the lists give up the
  // height they need.
  const int strip = tabs_->PageOriginY() + 2;
  if (const int shift = strip - only_->Top(); shift > 0) {
    only_->SetBounds(only_->Left(), only_->Top() + shift, only_->Width(), only_->Height());
    criteria_->SetBounds(criteria_->Left(), criteria_->Top() + shift, criteria_->Width(), criteria_->Height() - shift);
  }
  if (const int shift = strip - parameter_->Top(); shift > 0) {
    for (ui::Control* c : std::initializer_list<ui::Control*>{parameter_, operation_, value_, add_})
      c->SetBounds(c->Left(), c->Top() + shift, c->Width(), c->Height());
    script_->SetBounds(script_->Left(), script_->Top() + shift, script_->Width(), script_->Height() - shift);
  }
}

void ShowScriptCriterions::CreateControls() {
  tabs_ = &Add<ui::TabPanel>("TabPanel1", 0, 0, kWidth, kHeight,
                             std::vector<std::string>{"Command Test Criterions", "Script Test Criterions"});
  tabs_->SetLocks(kShowScriptCriterionsAll);
  BeginTab(*tabs_, 0);
  criteria_ = &Add<ui::ListBox>("ListboxCriterions", 20, 51, 628, 605, kCritColumns);
  criteria_->SetLocks(kShowScriptCriterionsAll);
  only_ = &Add<ui::CheckBox>("CB_ShowCriterions", 20, 26, 286, 20, "Only show commands with defined test criterions");
  EndTab();
  criteria_->SetColumnWidths(kCriteriaColumnWidths);
  criteria_->SetHasHeading(true);
  criteria_->SetHierarchical(true);
  criteria_->SetDragReorderRows(false);

  BeginTab(*tabs_, 1);
  parameter_ = &Add<ui::PopupMenu>("PopupScriptParameter", 20, 38, 158, 22);
  value_ = &Add<ui::TextField>("T_ScriptParameterValue", 233, 38, 48, 23);
  operation_ = &Add<ui::PopupMenu>("PopupScriptOperation", 182, 38, 48, 22);
  add_ = &Add<ui::BevelButton>("B_ScriptAdd", 293, 38, 80, 24, "Add");
  script_ = &Add<ui::ListBox>("ListboxScriptCriterion", 20, 72, 353, 584, 1);
  script_->SetLocks(ui::kLockLeft | ui::kLockTop | ui::kLockBottom);
  EndTab();
  for (ui::Control* c : std::initializer_list<ui::Control*>{parameter_, value_, operation_, add_, only_})
    c->SetLocks(kShowScriptCriterionsLT);
  parameter_->AddRows(ScriptParameterNames());
  parameter_->SetListIndex(0);
  for (int64_t code = 0; code <= 3; ++code) operation_->AddRow(Module1::GetOperationName(code));
  operation_->SetListIndex(0);
  value_->SetText("0x00");
  if (auto* text = dynamic_cast<wxTextCtrl*>(value_->Widget()))
    text->SetWindowStyleFlag(text->GetWindowStyleFlag() | wxTE_CENTRE);
  script_->SetHasHeading(false);
  script_->SetHierarchical(false);
  // Keyboard order of the second tab: parameter, value, operation, Add, list.
  value_->Widget()->MoveAfterInTabOrder(parameter_->Widget());
  operation_->Widget()->MoveAfterInTabOrder(value_->Widget());
  add_->Widget()->MoveAfterInTabOrder(operation_->Widget());
  script_->Widget()->MoveAfterInTabOrder(add_->Widget());
  // The list before the check box on the first tab.
  only_->Widget()->MoveAfterInTabOrder(criteria_->Widget());
}

void ShowScriptCriterions::BindHandlers() {
  ui::ListBox& l = *criteria_;
  l.ExpandRow = [this](int row) { list_->ExpandRow(row); };
  l.CellTextPaint = [this](ui::Graphics& g, int row, int column, int, int) { return PaintText(g, row, column); };
  l.CellBackgroundPaint = [this](ui::Graphics& g, int row, int) { return PaintBackground(g, row); };
  l.CellClick = [this](int row, int column, int, int) { return list_->CellClick(row, column); };
  l.MouseDown = [this](int x, int y) {
    // The secondary button opens the contextual menu, which offers the same
    // values; the markers answer the primary button only.
    if (criteria_->SecondaryPress()) return false;
    return list_->MouseDown(x, y);
  };
  l.ConstructContextualMenu = [this](ui::MenuItem& base, int x, int y) {
    return list_->ConstructContextualMenu(base, x, y);
  };
  l.ContextualMenuAction = [this](ui::MenuItem& hit) { return list_->ContextualMenuAction(&hit); };
  l.CellAction = [this](int row, int column) { list_->CellAction(row, column); };
  only_->Action = [this] { list_->ShowCriterionsOnly(only_->Value()); };
  add_->Action = [this] {
    std::string refused;
    if (!AddScriptCriterion(script_->Rows(), parameter_->ListIndex(), operation_->ListIndex(), value_->Text(),
                            [this] { SetScriptEdited(); }, &refused)) {
      ShowMessage(refused);
    }
  };
  script_->KeyDown = [this](int key) {
    return ScriptCriterionKeyDown(script_->Rows(), key, [this] { SetScriptEdited(); });
  };
}

void ShowScriptCriterions::Event_Open() {
  Module1::flgShowCriterionOpen = 1;
  const std::vector<std::string> headings = ui::Split(kCriteriaHeadings, "\t");
  for (size_t c = 0; c < headings.size(); ++c) criteria_->SetHeading(static_cast<int>(c), headings[c]);
  list_->RefreshCriterions();
  // The script's own criteria are shown from the start, not only after the
  // first "Add".
  RefreshScriptCriterions();
  workspace::RegisterOtherWindow(workspace::OtherWindow::ShowScriptCriterions, [] {
    if (ShowScriptCriterions* w = IfOpen()) w->Close();
  });
}

void ShowScriptCriterions::RefreshCriterions() {
  list_->RefreshCriterions();
  if (!ScriptCriterionsShown(script_->Rows())) RefreshScriptCriterions();
}

void ShowScriptCriterions::RefreshScriptCriterions() { plomar::RefreshScriptCriterions(script_->Rows()); }

bool ShowScriptCriterions::PaintText(ui::Graphics& g, int row, int column) {
  ui::RowModel& rows = criteria_->Rows();
  if (auto colour = list_->TextColour(row, column)) g.SetForeColor(ui::Color::RGB(*colour));
  if (list_->ShowsValueMarker(row, column)) {
    g.DrawPicture(ValueMarker(), kCritMarkerX, kCritMarkerY);
    // Only a change repaints, so painting settles.
    if (rows.CellAlignmentOffset(row, column) != kCritMarkerIndent)
      rows.SetCellAlignmentOffset(row, column, kCritMarkerIndent);
  }
  return false;
}

bool ShowScriptCriterions::PaintBackground(ui::Graphics& g, int row) {
  for (uint32_t colour : list_->Backgrounds(row)) {
    g.SetForeColor(ui::Color::RGB(colour));
    g.FillRect(0, 0, g.Width(), g.Height());
  }
  return false;
}

void ShowScriptCriterions::SpotErrors() {
  if (ScriptView* view = Messages::View()) view->SpotErrors();
}

void ShowScriptCriterions::SetScriptEdited() {
  if (ScriptView* view = Messages::View()) view->SetScriptEdited();
}

ListRows* ShowScriptCriterions::EventRows() {
  ScriptView* view = Messages::View();
  return view != nullptr ? &view->EventRows() : nullptr;
}

void ShowScriptCriterions::RedrawEventList() {
  if (redraw_event_list) redraw_event_list();
}

ui::MenuItem* ShowScriptCriterions::PopupMenu(ui::MenuItem& menu, int x, int y) {
  ui::MenuPresenter* presenter = ui::GetMenuPresenter();
  if (presenter == nullptr || criteria_->Body() == nullptr) return nullptr;
  // The body starts below the heading.
  return presenter->Popup(criteria_->Body(), menu, x, y - criteria_->Body()->GetPosition().y);
}

void ShowScriptCriterions::EndEdit() {
  if (criteria_->Editing()) criteria_->EndEdit(true);
}

void ShowScriptCriterions::ShowMessage(const std::string& text) {
  ui::GetDialogs().MessageBox(text, "", ui::MsgButtons::Ok, ui::MsgIcon::Caution);
}

}  // namespace plomar::tools
