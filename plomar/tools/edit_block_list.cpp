/*
 * Puts the entries of one script operation into a text area and writes the edited lines back when
 * the window closes. Open points the single window at an operation and keeps a copy of it as the
 * target; Commit looks that target up again in the event list, under the store lock, before it
 * stores anything. Both share Module1::flgShowBlockOpen: Open sets it to 1 and Commit returns at
 * once when it is 0, so one opening is stored at most once. Dropped files only extend the text and
 * reach the script through the same commit.
 */
#include "plomar/tools/edit_block_list.h"

#include <wx/dnd.h>
#include <wx/textctrl.h>

#include <mutex>

#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"

namespace plomar::tools {

namespace {

class TextDrop : public wxFileDropTarget {
 public:
  explicit TextDrop(EditBlockList& editor) : editor_(editor) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> files;
    for (const wxString& n : names) files.push_back(n.utf8_string());
    ui::ProgramLockGuard hold;
    editor_.DropFiles(files);
    return true;
  }

 private:
  EditBlockList& editor_;
};

}  // namespace

// Resizable, with a close box only.
EditBlockList::EditBlockList()
    : ui::Window("Block Definition List", kWidth, kHeight,
                 {.style = wxDEFAULT_FRAME_STYLE & ~(wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
                  .min = {64, 64},
                  .max = {32000, 32000}}) {
  BeginBuild();
  text_ = &Add<ui::TextArea>("TextAreaList", 0, 0, kWidth, kHeight);
  EndBuild();
  text_->Widget()->SetDropTarget(new TextDrop(*this));
  // Every close stores the text; it is never refused.
  on_cancel_close = [this] {
    Commit();
    return false;
  };
}

EditBlockList* EditBlockList::IfOpen() { return ui::SingleInstance<EditBlockList>::Peek(); }

EditBlockList& EditBlockList::Open(int64_t event, int64_t row) {
  EditBlockList* open = IfOpen();
  // The same index with an uncommitted edit only shows the window again. Going on would reload the
  // stored entries over what was typed.
  if (open != nullptr && open->target_.index == event && Module1::flgShowBlockOpen == 1) {
    open->Show();
    return *open;
  }
  // The open window moves to the new operation: its text is stored into its
  // own operation first, so it never reaches the new one.
  if (open != nullptr) open->Commit();
  Module1::iBlockEventID = event;
  Module1::iBlockRow = row;
  EditBlockList& editor = open != nullptr ? *open : ui::SingleInstance<EditBlockList>::Get();
  // Shown (not modal) and on top, whether new or already open.
  editor.Show();
  editor.target_.index = event;
  editor.row_ = row;
  {
    std::lock_guard lock(Messages::StoreLock());
    if (event >= 0 && event < static_cast<int64_t>(Messages::EventList.size())) {
      // A copy, not a reference: Commit searches for the operation later, when the list may have
      // changed.
      editor.target_.opened.CopyFrom(Messages::EventList[static_cast<size_t>(event)]);
    }
  }
  Module1::flgShowBlockOpen = 1;
  editor.RefreshTextArea();
  return editor;
}

void EditBlockList::RefreshTextArea() {
  text_->SetText(BlockListText(target_.opened.strBlockData, "\n"));
}

int EditBlockList::FileBlockLoad(const std::string& file) {
  std::vector<std::string> lines;
  const int result = FileBlockLines(file, lines);
  if (result == 0 && !lines.empty()) text_->AppendText(BlockListText(lines, "\n"));
  return result;
}

void EditBlockList::DropFiles(const std::vector<std::string>& files) {
  if (files.empty()) return;
  if (FileBlockLoad(files.front()) == -4 && !(remote_command_running && remote_command_running()) && show_message) {
    show_message("File not found");
  }
}

void EditBlockList::Commit() {
  if (Module1::flgShowBlockOpen == 0) return;
  // Cleared before the store and the message box, so a close that arrives meanwhile finds nothing
  // left to commit.
  Module1::flgShowBlockOpen = 0;
  int64_t index = -1;
  bool changed = false;
  {
    std::lock_guard lock(Messages::StoreLock());
    index = FindEditedBlock(Messages::EventList, target_);
    if (index >= 0) {
      MsgEvent& e = Messages::EventList[static_cast<size_t>(index)];
      std::vector<std::string> entries = BlockEntriesOfText(text_->Text());
      // Compared before the next call, which moves the entries away.
      changed = entries != e.strBlockData;
      CommitBlockList(e, std::move(entries));
    }
  }
  if (index < 0) {
    if (show_message && !(remote_command_running && remote_command_running())) {
      show_message("The Block Begin this list was opened on is no longer in the script: the list was not stored.");
    }
    return;
  }
  // Called after the lock's scope has ended. The remembered row holds only while the operation
  // keeps its index: opened at 12 and found at 14, it is reported as 14 with row -1.
  if (committed) committed(index, index == target_.index ? row_ : -1, changed);
}

}  // namespace plomar::tools
