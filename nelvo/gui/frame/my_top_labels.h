#pragma once
// The control strip across the top of the client area. Its states and
// handlers are the headless TopStrip's; this window makes one control per
// entry, passes the controls' events to the handlers, copies the states back
// and paints the header, the symbols and the overview bar.
#include <wx/wx.h>

#include <map>
#include <string>

#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/monitor/monitor_strip.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/canvas_strips.h"

class MyRightLabels;

class MyTopLabels : public wxWindow,
                    public nelvo::gui::ModeStrip,
                    public nelvo::gui::MonitorStrip,
                    private nelvo::views::TopStripHost {
 public:
  // The buttons run `frame`'s commands.
  MyTopLabels(wxWindow* parent, nelvo::gui::FrameHost& frame, wxWindowID id, const wxPoint& pos,
              const wxSize& size);

  void SetMonitorPanel(MyMonitorPanel* monitor) { monitor_ = monitor; }
  void SetRightPanel(MyRightLabels* right) { right_ = right; }

  // Modes and view pages.
  void ApplyMode() override;
  void ShowViewPage3() { Page(3); }
  void ShowViewPage5() override { Page(5); }
  void ShowViewPage8() { Page(8); }
  void ShowViewPage9() { Page(9); }
  void ShowViewPage10() { Page(10); }
  void ShowViewPage(int page) override { Page(page); }
  void ShowTraceButtons(bool show) override;
  void SetCheckAndEnable(bool enable);
  void SetButtonColours(int view) override;
  void SetScrollPosition(int position, int thumb, int range, int page, bool refresh) override;
  void UpdateTimeScroll() override;

  // Capture and traffic. A start refused while the other kind of capture
  // runs answers false.
  bool StartFullRecording();
  bool StartMessageRecording();
  void StopRecording();
  // The stop commands: true when a running capture was stopped.
  bool StopRunningCapture();
  void SetInfoText(const wxString& text);
  void DisableHardwareButtons();
  void OnHardwareConnected();
  void ShowClockRestart(bool stopped);
  void UpdateRecIndicator();

  // Data channels, after each decode.
  void UpdateDataConfig();
  // A file job's start (false) and end (true): the controls but CLEAR wait.
  void EnableControls(bool enable);

  nelvo::views::TopStrip& model() { return model_; }
  // The control made for an id.
  wxWindow* control(int id) const;
  wxString rec_label() const;
  wxString info_text() const;

 private:
  void Page(int page);
  // Copies the states the handlers changed to the controls.
  void Sync();
  void CreateControls();
  void BindEvents();
  void Handle(void (nelvo::views::TopStrip::*handler)());
  void OnButton(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void PaintOverviewBar(wxDC& dc, int span);
  void PlaceTimeRow(int span);
  void RefreshAround();

  // TopStripHost.
  bool BoardIsOpen() override;
  void SetAnalyzerMode(int mode) override;
  void SetCanvasView(int view) override;
  void ShowMonitor(bool show) override;
  void SelectPortItem() override;
  void SelectStatisticsItem() override;
  void SelectRegisterItem() override;
  void SelectDeviceItem() override;
  void SelectListItem() override;
  void SelectMonitorItem(int code) override;
  int SelectItemCode(int code) override;
  void SetStatisticsMode(int mode) override;
  void RepaintMonitor() override;
  void SetMonitorPort(int device, int port) override;
  void ReloadListKind() override;
  void ReadListIndex(uint32_t frame) override;
  void ClearCaptureOffsets() override;
  void ResetCounters() override;
  void ClearTempFiles() override;
  void StartRecording() override;
  void StartLiveView() override;
  void StopCapture() override;
  void AbortFileJobs() override;
  void OpenScript() override;
  void Play() override;
  void RestartClock() override;
  void StopGenerator() override;
  void Search(const std::string& text) override;
  void SetRightPanelMode(int page) override;
  void SetRightPanelWidth(int page) override;
  void ClearDataName() override;

  nelvo::gui::FrameHost& frame_;
  MyMonitorPanel* monitor_ = nullptr;
  MyRightLabels* right_ = nullptr;
  nelvo::views::TopStrip model_;
  std::map<int, wxWindow*> controls_;
  std::map<int, nelvo::views::ControlState> synced_;
  bool jobRunning_ = false;
  bool placePending_ = false;
  bool lastListShown_ = false, lastPageShown_ = false, lastChannelPageShown_ = true;
};
