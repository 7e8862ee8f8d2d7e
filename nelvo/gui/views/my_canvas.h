#pragma once
// The central panel: owns the worker threads of the back end, reads the
// settings file, clears the temporary trace files and keeps the view state.
#include <wx/wx.h>

#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/views/canvas_navigation.h"
#include "nelvo/gui/views/canvas_strips.h"

class MyCanvas : public wxPanel {
 public:
  MyCanvas(wxWindow* parent, nelvo::gui::ModeStrip* top, nelvo::gui::RecentFilesPanel* right,
           wxWindowID id, const wxPoint& pos, const wxSize& size);
  ~MyCanvas() override;

  nelvo::canvas::Backend& backend() { return *backend_; }

  int GetView() const { return current_view_; }
  void SetView(int view);
  // View 4's sheet of capture timing counters.
  void DrawStatistics(wxDC& dc);
  // Views 7 and 8: the generator script view's twin (bands and text lines).
  void DrawScriptView(wxDC& dc);
  int script_bands() const { return script_bands_; }
  int script_texts() const { return script_texts_; }
  void ResetCounters();
  void ClearDeviceFlags() {}
  // Takes the active data channels of the decoded trace, before a view
  // change shows them.
  void CollectActiveStreams() { active_streams_ = nelvo::canvas::ActiveStreams(); }
  const std::vector<int>& active_streams() const { return active_streams_; }
  void RestoreView() { Refresh(); }
  void ReloadView() { Refresh(); }
  // A lower step shows less time per pixel: zooming in lowers it.
  void ZoomIn() {
    zoom_step_ = nelvo::views::ZoomInStep(zoom_step_);
    Refresh();
  }
  void ZoomOut() {
    zoom_step_ = nelvo::views::ZoomOutStep(zoom_step_);
    Refresh();
  }
  void ScrollForward(int) { Refresh(); }
  void ScrollBack(int) { Refresh(); }
  // Fills the search list; the lists' search comes with the list views,
  // which find the text kept here.
  void Search(const std::string& text) {
    search_text_ = text;
    Refresh();
  }
  const std::string& search_text() const { return search_text_; }

  // The live display of generator play: shows the capture view; leaving it
  // throws the displayed capture away and starts recording.
  void BeginLiveDisplay();
  void EndLiveDisplay();
  bool live_display_active() const { return live_display_active_; }

  // Settings file and recent list.
  void ReadSettings();
  void WriteSettings();
  void AddRecentFile(const std::string& path);
  // Temporary trace and generator script files.
  void ClearTempFiles();
  void ClearScriptFiles();
  // Data profiles: the compiler's stream table saved to or loaded from a file.
  void SaveDeviceTable(const std::string& path);
  void LoadDeviceTable(const std::string& path);

  int64_t list_start = 0;  // record number; x 136 passes 32 bits
  // What the view drawn last asks of the scroll bar (the script views set
  // them; the canvas's scrolling applies them).
  int64_t ScrollPosition = 0;
  int ScrollThumb = 0;
  int64_t ScrollRange = 0;
  int ScrollPage = 0;
  wxPoint mouse_position;
  int last_wheel_direction = 0;
  int zoom_step() const { return zoom_step_; }

 private:
  void ShowLiveView();
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);

  wxWindow* parent_window_;
  nelvo::gui::ModeStrip* top_labels_;
  nelvo::gui::RecentFilesPanel* right_labels_;
  std::unique_ptr<nelvo::canvas::Backend> backend_;
  wxScrollBar* scroll_bar_ = nullptr;
  int current_view_ = 1;
  int previous_view_ = 1;
  int zoom_step_ = 10;
  std::vector<int> active_streams_;
  bool live_display_active_ = false;
  std::string search_text_;
  int script_bands_ = 0, script_texts_ = 0;
};
