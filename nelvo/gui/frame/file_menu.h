#pragma once
// The main window's file, traffic, help and information commands: file
// dialogs, imports, saves, profiles, preset files and the dumps. The back
// end does the work; these handlers ask the user and show the result.
#include <wx/wx.h>

#include <string>

#include "nelvo/gui/frame/menu_ids.h"
#include "nelvo/gui/frame/user_prompts.h"

class MyRightLabels;
class MyTopLabels;

namespace nelvo {
struct ImportOutcome;
}

namespace nelvo::gui {

class FrameHost;

class FileMenu {
 public:
  // The commands run on `frame`; an import shows in the strip, a chosen
  // preset file in the right-hand panel.
  FileMenu(FrameHost& frame, MyTopLabels* strip, MyRightLabels* right);
  // Binds the commands' ids on the frame.
  void Bind();

  // Queues a trace for opening, titled with `title`; false (the user told)
  // while a file job or a capture runs.
  bool OpenTrace(const std::string& path, const std::string& title);
  // Queues the compile of a traffic XML; false (the user told) when busy.
  bool OpenTraffic(const std::string& path);
  // Reads a viewer file and opens the trace it holds; 1 done, 0 failed.
  int ImportViewerFile(const std::string& path);
  // The title of a menu import that was decoded; otherwise the converter's
  // reason, if it made no trace, in a box captioned with `path`.
  void ShowImport(const ImportOutcome& imported, const std::string& path);
  // The strip, the canvas and the frame after an import; with `listKind4`
  // as a click on the Synthetic button.
  void ShowImported(bool listKind4);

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
  // While a recording or a live view runs its lists are not replaced: the
  // user is told so (`caption` on the box) and true is returned.
  bool TellCaptureRuns(const std::string& caption);
  // Remembers the folder of a chosen trace-folder file in the settings.
  void KeepTraceFolder(const std::string& path);
  // The path a save dialog asked for, with its extension, once the user
  // agreed to overwrite an existing file; empty when not confirmed.
  std::string SaveTarget(const std::string& title, const std::string& wildcard, const std::string& extension);

  FrameHost& frame_;
  MyTopLabels* strip_;
  MyRightLabels* right_;
};

}  // namespace nelvo::gui
