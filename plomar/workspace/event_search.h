#pragma once
// The event list search: finds the operations whose texts hold every typed
// word, keeps the hit list and the current hit, and moves the event list's
// selection, scroll position and search mark from hit to hit. The search
// window binds its controls to this class; everything here runs headless over
// the script store and the event list's rows.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plomar/ui/core/row_model.h"

namespace plomar::workspace {

// Column-0 cell tag of the event-list row of the current hit; the event
// list's painters draw that row as the current hit.
inline constexpr std::string_view kSearchMark = "s";

class EventSearch {
 public:
  // `events` is the main window's event list, `hits` the search window's
  // three-column hit list.
  EventSearch(ui::RowModel& events, ui::RowModel& hits);

  // Sets the event list's first visible row; the window connects it.
  std::function<void(int row)> scroll_events;

  void SearchEvent(const std::string& text);

  // Navigation. Each step is taken only towards an existing hit.
  void NextHit();
  void PreviousHit();
  // A click (any column) or double click on a hit-list row; rows outside the
  // list are ignored.
  void ClickHit(int row);
  // Key code of the hit list: 30 up, 31 down. The list moves its own
  // selection, so this leaves the hit-list selection alone. Always false.
  bool KeyDown(int key);

  // Removes the search mark from every event-list row, and nothing else.
  void ClearMarks();

  int64_t iSearchIndex = 0;
  int64_t iNumberOfFoundItems = 0;
  bool next_enabled = false;
  bool previous_enabled = false;
  std::string title = "Search in Event list";

  // Header and "evnum:text" lines, CR LF after each.
  std::string ResultText(int major, int minor, int release) const;

 private:
  int EventRowOfHit(int64_t hit) const;
  void Step(int64_t k, bool move_list_selection);
  void Mark(int row);
  void Unmark(int row);

  ui::RowModel& events_;
  ui::RowModel& hits_;
};

// Writes the hit list text under a temporary name and then over `file`:
// 0 when written, -3 without a file, else the failure's (non-zero) code, and
// an existing file stays whole. A target that is no writable regular file
// (a device, a pipe, a read-only file) is never replaced: EACCES. A failure
// shows "File Access Error : " and the code unless a remote command runs.
int64_t SaveSearchContent(const std::optional<std::filesystem::path>& file, std::string_view text,
                          bool remote_command_running);
// The contextual item "Save content in text file": asks for the file
// ("Search.txt" proposed) and saves; the result of the save, -3 on cancel.
int64_t SaveSearchContentAction(const EventSearch& search, int major, int minor, int release,
                                bool remote_command_running);

}  // namespace plomar::workspace
