#pragma once
// What the main window does when it closes and when an Open Recent item is
// chosen, written against what it needs of the window so that it runs
// without a display. Questions go through plomar::ui::GetDialogs().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plomar/workspace/workspace_files.h"

namespace plomar::workspace {

class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;
  virtual int64_t ScriptEdited() const = 0;  // flgScriptWasEdited
  virtual std::optional<std::filesystem::path> FileToSave() const = 0;
  virtual void SetFileToSave(const std::optional<std::filesystem::path>& file) = 0;
  virtual std::string MainWindowTitle() const = 0;
  virtual void SetTitle(const std::string& title) = 0;

  // The window's script procedures; 0 on success.
  virtual int64_t FileSave(const std::filesystem::path* file) = 0;
  virtual int64_t FileLoad(const std::filesystem::path& file) = 0;  // replaces the script
  virtual int64_t LoadStreamLibrary(const std::filesystem::path& file) = 0;
  virtual int64_t ImportRegisterConfiguration(const std::filesystem::path& file) = 0;
  // The submenu shows these captions now.
  virtual void OpenRecentChanged(const std::vector<std::string>& captions) = 0;

  // Closing: the window's settings that go to the workspace files.
  virtual AutomatorOptions Automator() const = 0;
  virtual SupportFiles Support() const = 0;
  // Ends every running task at its next Yield() and joins it.
  virtual void EndTasks() = 0;
  // Closes the program's other windows in their order.
  virtual void CloseOtherWindows() = 0;
};

inline constexpr const char* kSaveBeforeClosing = "Do you want save your script before closing?";
inline constexpr const char* kSaveBeforeLoading = "Do you want save your script before loading a new one?";

// The save question of an edited script. True to go on: unedited, No, or
// Yes with the script saved. False when the save dialog was cancelled, the
// file is no writable regular file (the File menu's "unavailable for write"
// box; a device or a pipe is never replaced) or the save failed, so the
// caller neither closes nor loads over the script.
bool SaveBeforeLeaving(MainWindowHost& host, const std::string& question, bool name_in_title);

// The close handler. True when the window may close; the workspace files are
// written, tasks ended and the other windows closed before it returns true.
bool CloseMainWindow(MainWindowHost& host);

// The program's other windows that close with the main window, in the order
// they close.
enum class OtherWindow {
  About,
  SearchPanel,
  SupportFiles,
  ScriptView,
  FrameView,
  KtrParser,
  DataFileGenerator,
  EditBlockList,
  ShowScriptCriterions,
  VCDLoad,
  Automator,
};

// A window registers its close while it is open (a later registration
// replaces an earlier one) and withdraws it when it has closed.
void RegisterOtherWindow(OtherWindow which, std::function<void()> close);
void WithdrawOtherWindow(OtherWindow which);
// Closes the registered windows in their order; the block list, test
// criteria and VCD import windows only while their Module1 flag is 1. A
// window that was never opened is not made just to be closed. Returns the
// windows it closed.
std::vector<OtherWindow> CloseRegisteredWindows();

// An Open Recent item's action by its caption.
void OpenRecentItemAction(MainWindowHost& host, const std::string& caption);

}  // namespace plomar::workspace
