#pragma once
// The event list search window: a search field, three picture buttons, a
// toggle that folds the hit list away, and the hit list. The search and the
// hit navigation are workspace::EventSearch's; this window binds them.
#include <functional>
#include <memory>
#include <string>

#include "plomar/ui/controls.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/window.h"
#include "plomar/workspace/event_search.h"

namespace plomar::tools {

class SearchPanel : public ui::Window {
 public:
  static constexpr int kWidth = 740;
  static constexpr int kOpenHeight = 498;
  static constexpr int kFoldedHeight = 58;

  // The main window's event list; set before the first Instance().
  static void SetEventList(ui::ListBox* events);
  // True while a command of the program's own command file runs (no
  // message boxes then); set by the main window.
  static inline std::function<bool()> RemoteCommandRunning;
  SearchPanel();
  static SearchPanel& Instance();
  static SearchPanel* IfOpen();

  ui::TextField& T_Search() const { return *field_; }
  ui::BevelButton& B_Search() const { return *search_; }
  ui::BevelButton& B_Next() const { return *next_; }
  ui::BevelButton& B_Previous() const { return *previous_; }
  ui::BevelButton& DisclosureTriangle1() const { return *triangle_; }
  ui::ListBox& SearchListbox() const { return *list_; }
  workspace::EventSearch& Search() { return *search_model_; }

  bool TriangleOpen() const { return open_; }
  // Opens or folds the hit list (the window's height follows).
  void SetTriangleOpen(bool open);
  void SearchEvent(const std::string& text);

 private:
  void Sync();

  ui::TextField* field_ = nullptr;
  ui::BevelButton* search_ = nullptr;
  ui::BevelButton* next_ = nullptr;
  ui::BevelButton* previous_ = nullptr;
  ui::BevelButton* triangle_ = nullptr;
  ui::ListBox* list_ = nullptr;
  ui::RowModel spare_events_;
  std::unique_ptr<workspace::EventSearch> search_model_;
  bool open_ = false;
};

}  // namespace plomar::tools
