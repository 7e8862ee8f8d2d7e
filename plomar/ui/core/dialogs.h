#pragma once
// Message boxes and file dialogs behind an interface: windows ask through
// GetDialogs(); the GUI installs the wx implementation, tests install
// ScriptedDialogs and script the answers without a display.
#include <deque>
#include <string>
#include <vector>

namespace plomar::ui {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Note, Caution, Stop, Question };
enum class MsgResult { Ok, Cancel, Yes, No };

// A file type: a name shown to the user and its extensions without dots
// ("Script", {"plm"}).
struct FileType {
  std::string name;
  std::vector<std::string> extensions;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MsgResult MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                               MsgIcon icon) = 0;
  // Full path of the chosen file or folder; empty when cancelled.
  virtual std::string OpenFile(const std::string& title, const std::vector<FileType>& types,
                               const std::string& initial_folder) = 0;
  virtual std::string SaveFile(const std::string& title, const std::vector<FileType>& types,
                               const std::string& proposed_name, const std::string& initial_folder) = 0;
  virtual std::string SelectFolder(const std::string& title, const std::string& initial_folder) = 0;
};

// Not owned; nullptr restores the built-in default, which answers Cancel (or
// No) and an empty path, so headless code never blocks.
void SetDialogs(Dialogs* dialogs);
Dialogs& GetDialogs();

// A shorthand for the plain message box with one OK button.
void MsgBox(const std::string& text, const std::string& caption = "");

// Test double: records every request and gives the queued answers in order;
// with no answer queued it gives Cancel (or No) and an empty path.
class ScriptedDialogs : public Dialogs {
 public:
  struct Request {
    std::string kind;  // "message", "open", "save", "folder"
    std::string text;  // message text or title
    std::string caption;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    std::vector<FileType> types;
    std::string proposed_name;
  };

  void QueueResult(MsgResult r) { results_.push_back(r); }
  void QueuePath(std::string path) { paths_.push_back(std::move(path)); }
  const std::vector<Request>& requests() const { return requests_; }

  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;
  std::string OpenFile(const std::string& title, const std::vector<FileType>& types,
                       const std::string& initial_folder) override;
  std::string SaveFile(const std::string& title, const std::vector<FileType>& types,
                       const std::string& proposed_name, const std::string& initial_folder) override;
  std::string SelectFolder(const std::string& title, const std::string& initial_folder) override;

 private:
  std::string NextPath();
  std::deque<MsgResult> results_;
  std::deque<std::string> paths_;
  std::vector<Request> requests_;
};

}  // namespace plomar::ui
