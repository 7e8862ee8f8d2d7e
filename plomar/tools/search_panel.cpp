#include "plomar/tools/search_panel.h"

#include <wx/frame.h>
#include <wx/utils.h>

#include "plomar/model/module1.h"
#include "plomar/tools/about.h"

namespace plomar::tools {

namespace {

ui::ListBox* g_events = nullptr;

constexpr const char* kSaveItem = "Save content in text file";

}  // namespace

void SearchPanel::SetEventList(ui::ListBox* events) { g_events = events; }

SearchPanel& SearchPanel::Instance() { return ui::SingleInstance<SearchPanel>::Get(); }
SearchPanel* SearchPanel::IfOpen() { return ui::SingleInstance<SearchPanel>::Peek(); }

// Close and minimise; the user cannot resize it: the height changes only
// through the toggle.
SearchPanel::SearchPanel()
    : ui::Window("Search in Event list", kWidth, kOpenHeight,
                 {.style = wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX),
                  .min = {kWidth, kFoldedHeight},
                  .max = {kWidth, kOpenHeight}}) {
  BeginBuild();
  field_ = &Add<ui::TextField>("T_Search", 51, 14, 595, 24);
  search_ = &Add<ui::BevelButton>("B_Search", 648, 14, 24, 24);
  next_ = &Add<ui::BevelButton>("B_Next", 696, 14, 24, 24);
  previous_ = &Add<ui::BevelButton>("B_Previous", 672, 14, 24, 24);
  triangle_ = &Add<ui::BevelButton>("DisclosureTriangle1", 20, 14, 26, 24);
  list_ = &Add<ui::ListBox>("SearchListbox", 20, 60, 700, 418, 3);
  EndBuild();
  const auto resources = Module1::ResourcesFolder();
  search_->SetIcon((resources / "Magnifier.tif").string());
  next_->SetIcon((resources / "SearchNext.tif").string());
  previous_->SetIcon((resources / "SearchPrevious.tif").string());
  for (ui::BevelButton* b : {search_, next_, previous_, triangle_}) b->SetAcceptFocus(false);
  next_->SetEnabled(false);
  previous_->SetEnabled(false);
  list_->SetColumnWidths("60,20,*");
  list_->SetHasHeading(false);

  ui::RowModel& events = g_events != nullptr ? g_events->Rows() : spare_events_;
  search_model_ = std::make_unique<workspace::EventSearch>(events, list_->Rows());
  search_model_->scroll_events = [](int row) {
    if (g_events != nullptr) g_events->SetScrollPosition(row);
  };

  field_->KeyDown = [this](int key) {
    if (key == 13) SearchEvent(field_->Text());
    return false;
  };
  search_->Action = [this] {
    search_->SetEnabled(false);
    SearchEvent(field_->Text());
    search_->SetEnabled(true);
  };
  next_->Action = [this] {
    search_model_->NextHit();
    Sync();
  };
  previous_->Action = [this] {
    search_model_->PreviousHit();
    Sync();
  };
  triangle_->Action = [this] { SetTriangleOpen(!open_); };
  list_->CellClick = [this](int row, int, int, int) {
    search_model_->ClickHit(row);
    Sync();
    return false;
  };
  list_->DoubleClick = [this] {
    const wxPoint at = list_->Body()->ScreenToClient(wxGetMousePosition());
    search_model_->ClickHit(list_->RowFromXY(at.x, at.y));
    Sync();
  };
  list_->KeyDown = [this](int key) {
    search_model_->KeyDown(key);
    Sync();
    return false;
  };
  list_->ConstructContextualMenu = [this](ui::MenuItem& base, int, int) {
    if (search_model_->iNumberOfFoundItems >= 1) base.Append("SaveSearchContent", kSaveItem);
    return true;
  };
  list_->ContextualMenuAction = [this](ui::MenuItem& hit) {
    if (hit.caption == kSaveItem) {
      const workspace::Version v = InstalledVersion();
      workspace::SaveSearchContentAction(*search_model_, static_cast<int>(v.major), static_cast<int>(v.minor), static_cast<int>(v.bug),
                                         RemoteCommandRunning && RemoteCommandRunning());
    }
    return true;
  };
  on_close = [this] {
    search_model_->ClearMarks();
    if (g_events != nullptr) g_events->Invalidate();
  };
  SetTriangleOpen(false);
}

void SearchPanel::SetTriangleOpen(bool open) {
  open_ = open;
  // The toolkit has no disclosure triangle: a picture button stands in.
  triangle_->SetIcon((Module1::ResourcesFolder() / (open ? "DisclosureOpen.png" : "DisclosureClosed.png")).string());
  SetContentSize(kWidth, open ? kOpenHeight : kFoldedHeight);
  list_->SetVisible(open);
}

void SearchPanel::SearchEvent(const std::string& text) {
  search_model_->SearchEvent(text);
  Sync();
}

void SearchPanel::Sync() {
  SetTitle(search_model_->title);
  next_->SetEnabled(search_model_->next_enabled);
  previous_->SetEnabled(search_model_->previous_enabled);
  list_->Invalidate();
  if (g_events != nullptr) g_events->Invalidate();
}

}  // namespace plomar::tools
