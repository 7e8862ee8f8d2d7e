#pragma once
// The main window's File and Edit menu commands, the event list's drops and
// drag reordering, and the window commands of the Tools menu that are not
// bound elsewhere: the headless commands of plomar/workspace given the
// window's readers, writers, menu bar, clipboard and list.
#include <memory>
#include <string>

#include "plomar/workspace/event_clipboard.h"
#include "plomar/workspace/file_commands.h"
#include "plomar/workspace/frame_drop.h"

namespace plomar::mainwindow {

class Window1;

// The date a saved script file is stamped with.
scriptfile::Date LocalToday();

class FileEditMenus : public workspace::FileMenuServices, public workspace::EventClipboardServices {
 public:
  explicit FileEditMenus(Window1& window);
  ~FileEditMenus() override;

  // Binds the menu bodies, the list's drop and drag handlers; before the
  // window routes its handlers.
  void Bind();

  workspace::FileMenuCommands& Files() { return files_; }
  workspace::EventClipboard& Clipboard() { return *clipboard_; }

  // Where a frame drop takes its frames; by default the trace parser window
  // while it is open. Tests set a fake.
  static inline const workspace::CapturedFrameSource* frame_source_override = nullptr;
  // The list's drop: the first file, then the in-program text.
  void DropObject(const std::vector<std::string>& files, const std::string& text);

  // FileMenuServices
  int64_t FileLoad(const std::filesystem::path& file, bool append) override;
  int64_t FileSave(const std::filesystem::path* file) override;
  int64_t FileExportCSVList(const std::filesystem::path* file) override;
  int64_t LoadStreamLibrary(const std::filesystem::path& file) override;
  int64_t SaveStreamLibrary(const std::filesystem::path* file) override;
  void SetOpenRecent(const std::filesystem::path& file, int64_t kind) override;
  void SetTitle(const std::string& title) override;
  void SetMenuItemEnabled(const std::string& item, bool enabled) override;
  scriptfile::Date Today() const override;

  // EventClipboardServices
  bool ListHasFocus() const override;
  void PutRowsMarker(const std::string& content) override;
  bool HasRowsMarker() const override;

 private:
  Window1& window_;
  workspace::FileMenuCommands files_;
  std::unique_ptr<workspace::EventClipboard> clipboard_;
};

// The trace parser's filtered list and frames as a frame drop reads them;
// null while the parser window is not open.
const workspace::CapturedFrameSource* OpenParserFrames();

}  // namespace plomar::mainwindow
