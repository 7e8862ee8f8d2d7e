#pragma once
// The main window's file, traffic, help and information commands: file
// dialogs, imports, saves, profiles, preset files and the dumps. The back
// end does the work; these handlers ask the user and show the result.
#include <wx/wx.h>

#include <optional>
#include <string>

class MyFrame;

namespace nelvo::gui {

// How the commands ask the user. The program shows dialogs; a test answers.
class UserPrompts {
 public:
  struct FileRequest {
    std::string title;
    std::string folder;
    std::string name;
    std::string wildcard;
    bool save = false;
  };
  virtual ~UserPrompts() = default;
  // The chosen path; empty when cancelled.
  virtual std::string ChooseFile(wxWindow* parent, const FileRequest& request);
  // True for Yes.
  virtual bool Confirm(wxWindow* parent, const std::string& message, const std::string& caption);
  virtual void Tell(wxWindow* parent, const std::string& message, const std::string& caption);
  // Runs a dialog's modal loop; its end code.
  virtual int ShowModal(wxDialog& dialog) { return dialog.ShowModal(); }
};
// The prompts in use; null restores the dialogs.
void SetUserPrompts(UserPrompts* prompts);
UserPrompts& Prompts();

// What the analyzer shows when a trace or traffic cannot be taken now.
inline constexpr const char* kBusyMessage = "The analyzer is busy with a file; try again when it has finished.";

// After an export: a writer that failed names the file it could not write.
void ReportExport(wxWindow* parent, std::optional<int> result);

enum FileMenuId {
  kIdConfigIO = 1065,
  kIdOpenTrafficAlt = 1062,
  kIdDumpIndex = 1073,
  kIdDumpSfsmc = 1075,
  kIdDumpSmc = 1076,
  kIdDumpSmcOnly = 1077,
  kIdDumpHistoryIndex = 1079,
  kIdDumpHistory = 1105,
  kIdDumpDataProfile = 1093,
  kIdImportSignalData = 1080,
  kIdOpenGrabData = 1104,
  kIdSaveDataProfile = 1071,
  kIdOpenDataProfile = 1070,
  kIdOpenXmlPresets = 1097,
  kIdOpenTracePresets = 1098,
  kIdOpenTgPresets = 1099,
  kIdOpenDataPresets = 1100,
  kIdCreatePresetFile = 1101,
  kIdReadSettings = 1067,
  kIdWriteSettings = 1068,
  kIdHelp = 1083,
  kIdManual1 = 1094,
  kIdManual2 = 1095,
  kIdListErrors = 1090,
};

class FileMenu {
 public:
  explicit FileMenu(MyFrame& frame);
  // Binds the commands' ids on the frame.
  void Bind();

  // Queues a trace for opening, titled with `title`; false (the user told)
  // while a file job runs.
  bool OpenTrace(const std::string& path, const std::string& title);
  // Queues the compile of a traffic XML; false (the user told) when busy.
  bool OpenTraffic(const std::string& path);
  // Reads a viewer file and opens the trace it holds; 1 done, 0 failed.
  int ImportViewerFile(const std::string& path);

  void OnOpenTrace(wxCommandEvent& event);
  void OnSaveTrace(wxCommandEvent& event);
  void OnWriteVsf(wxCommandEvent& event);
  void OnReadVsf(wxCommandEvent& event);
  void OnImportLa(wxCommandEvent& event);
  void OnImportVcd(wxCommandEvent& event);
  void OnOpenTraffic(wxCommandEvent& event);
  void OnOpenGrabData(wxCommandEvent& event);
  void OnSaveDataProfile(wxCommandEvent& event);
  void OnOpenDataProfile(wxCommandEvent& event);
  void OnOpenPresetFile(wxCommandEvent& event);
  void OnCreatePresetFile(wxCommandEvent& event);
  void OnReadSettings(wxCommandEvent& event);
  void OnWriteSettings(wxCommandEvent& event);
  void OnConfigIO(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnOpenManual(wxCommandEvent& event);
  void OnListErrors(wxCommandEvent& event);
  void OnDump(wxCommandEvent& event);

 private:
  std::string Choose(const UserPrompts::FileRequest& request);
  void Tell(const std::string& message, const std::string& caption);
  // Remembers the folder of a chosen trace-folder file in the settings.
  void KeepTraceFolder(const std::string& path);
  // The strip, the canvas and the frame after an import.
  void ShowImported(bool listKind4);
  // The path a save dialog asked for, with its extension, once the user
  // agreed to overwrite an existing file; empty when not confirmed.
  std::string SaveTarget(const std::string& title, const std::string& wildcard, const std::string& extension);

  MyFrame& frame_;
};

}  // namespace nelvo::gui
