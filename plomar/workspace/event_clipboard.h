#pragma once
// Cut, Copy and Paste of whole operations in the event list. The operations
// travel as deep copies in Messages::CopyList, which belongs to these
// commands alone; the system clipboard carries only a marker of the type
// "rows" that says a Copy or Cut was made, so a text copied since (here or
// in another program) makes Paste a no-op.
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/ui/core/row_model.h"

namespace plomar::workspace {

class EventListEditor;
struct MainProperties;

inline constexpr const char* kEventRowsType = "rows";

// The system clipboard and the keyboard focus as the commands see them.
class EventClipboardServices {
 public:
  virtual ~EventClipboardServices() = default;
  virtual bool ListHasFocus() const = 0;
  // Replaces the clipboard's content by the marker of the type "rows".
  virtual void PutRowsMarker(const std::string& content) = 0;
  virtual bool HasRowsMarker() const = 0;
};

class EventClipboard {
 public:
  EventClipboard(ui::RowModel& rows, MainProperties& props, EventListEditor& editor, EventClipboardServices& services)
      : rows_(rows), props_(props), editor_(editor), services_(services) {}

  // The handlers of EditCopyEvent, EditCutEvent and EditPasteEvent: false
  // (and nothing changed) while the focus is not in the event list.
  bool Copy();
  bool Cut();
  bool Paste();

 private:
  // Deep copies of the selected operations, in list order; a child row
  // selected with or without its operation adds nothing.
  std::vector<int64_t> SelectedOperations() const;
  void Collect(const std::vector<int64_t>& indices);

  ui::RowModel& rows_;
  MainProperties& props_;
  EventListEditor& editor_;
  EventClipboardServices& services_;
};

}  // namespace plomar::workspace
