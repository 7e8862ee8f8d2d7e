#pragma once
// The analyzer's only top-level window: menus, title, status bar and the
// client area, and the capture and view commands the top strip calls.
#include <wx/weakref.h>
#include <wx/wx.h>

#include <memory>

#include "nelvo/backend/server/batch.h"
#include "nelvo/backend/server/command_executor.h"
#include "nelvo/backend/app/settings_update_check.h"
#include "nelvo/gui/frame/frame_commands.h"
#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/frame/menu_ids.h"
#include "nelvo/gui/views/my_canvas.h"

class MyStatusBar;
class MyScrolledWindow;
class MyTopLabels;
class MyRightLabels;
class MyMonitorPanel;
namespace nelvo::gui {
class FileMenu;
}

// Its panels and commands see it only as their FrameHost; its public
// members of the same names serve them too.
class MyFrame : public wxFrame, private nelvo::gui::FrameHost {
 public:
  MyFrame();
  ~MyFrame() override;

  void DoCreateStatusBar(int kind);
  void RefreshTopStrip();
  void RefreshViews();
  void ExecuteCommand();

  void StartRecording() override;
  void StartLiveView() override;
  void StopCapture() override;
  // PLAY: loads the generator file of the last compile and starts it.
  void PlayTraffic() override;
  void StopGenerator() override;
  // A file job has ended: the strip, the panels and the views follow it.
  void FinishFileJob(int job, int result);
  void ShowView(int view) override;
  // The title naming the file the frame works on.
  void ShowFileTitle(const std::string& file) override;

  MyStatusBar* status_bar() const { return custom_status_bar_; }
  MyScrolledWindow* client() const { return client_; }
  // The client area's windows, as it handed them over; the canvas is null
  // once it is gone.
  MyCanvas* canvas() const override { return canvas_.get(); }
  MyTopLabels* top_labels() const { return top_labels_; }
  MyRightLabels* right_labels() const { return right_labels_; }
  MyMonitorPanel* monitor_panel() const { return monitor_panel_; }
  nelvo::Batch& batch() { return batch_; }
  // The file, traffic and information commands.
  nelvo::gui::FileMenu& file_menu() { return *file_menu_; }
  // The command executor's operations; null without a board thread.
  nelvo::gui::FrameCommands* commands() const override { return commands_.get(); }

  // The title as the update check left it, for version `version`.
  void ApplyVersion(unsigned version);

 private:
  class TickHost;
  class FileJobWindows;

  // The rest of what the panels and commands use (FrameHost).
  nelvo::gui::FrameHost& host() { return *this; }
  wxWindow& window() override { return *this; }
  bool OpenTrace(const std::string& path, const std::string& title) override;
  bool OpenTraffic(const std::string& path) override;
  int ImportViewerFile(const std::string& path) override;
  void ShowImported(bool listKind4) override;
  void RepaintStrip() override;
  void RepaintMonitor() override;

  // View 5 with its strip page, after a capture started.
  void ShowCaptureView();
  void OnRunBatch(wxCommandEvent& event);
  void OnPreferences(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnReleaseNotes(wxCommandEvent& event);
  void OnBlankView(wxCommandEvent& event);
  void OnExportMsg(wxCommandEvent& event);
  void OnExportData(wxCommandEvent& event);
  void OnExportStats(wxCommandEvent& event);
  void OnExportRaw(wxCommandEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnDebugLine(wxCommandEvent& event);

  // Answers the status bar's tick; made before the bar.
  std::unique_ptr<TickHost> tick_host_;
  wxStatusBar* default_status_bar_ = nullptr;
  MyStatusBar* custom_status_bar_ = nullptr;
  int status_bar_kind_ = 0;
  MyScrolledWindow* client_ = nullptr;
  wxWeakRef<MyCanvas> canvas_;
  MyTopLabels* top_labels_ = nullptr;
  MyRightLabels* right_labels_ = nullptr;
  MyMonitorPanel* monitor_panel_ = nullptr;
  nelvo::Batch batch_;
  // The file thread's window calls, posted to this thread.
  std::unique_ptr<FileJobWindows> file_job_windows_;
  // Served once the canvas has its board thread.
  std::unique_ptr<nelvo::gui::FrameCommands> commands_;
  std::unique_ptr<nelvo::CommandExecutor> executor_;
  std::unique_ptr<nelvo::gui::FileMenu> file_menu_;
  nelvo::settings::UpdateCheck update_check_;
};
