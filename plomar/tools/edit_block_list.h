#pragma once
// "Block Definition List": a Block Begin's entries edited as plain text, one
// per line, stored into the operation when the window closes. Files dropped
// on the text add their "%" lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plomar/tools/core/block_list_text.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/window.h"

namespace plomar::tools {

class EditBlockList : public ui::Window {
 public:
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 400;

  EditBlockList();
  // Opens the editor on the Block Begin at `event` of the script (row `row`
  // of the event list). An editor open on another operation commits first.
  static EditBlockList& Open(int64_t event, int64_t row);
  static EditBlockList* IfOpen();

  // Fills the text from the edited operation's entries.
  void RefreshTextArea();
  // Appends the "%" lines of a file: 0, or -4 ("File not found" unless a
  // remote command runs).
  int FileBlockLoad(const std::string& file);
  // The first of the dropped files, as a drop onto the text delivers it.
  void DropFiles(const std::vector<std::string>& files);

  ui::TextArea& TextAreaList() const { return *text_; }

  // Set by the main window: its event list shows a committed operation
  // again (script index, its row or -1 when it moved, whether the entries
  // changed); a message box; whether a remote command runs.
  static inline std::function<void(int64_t event, int64_t row, bool changed)> committed;
  static inline std::function<void(const std::string& text)> show_message;
  static inline std::function<bool()> remote_command_running;

 private:
  void Commit();

  BlockEditTarget target_;
  int64_t row_ = -1;
  ui::TextArea* text_ = nullptr;
};

}  // namespace plomar::tools
