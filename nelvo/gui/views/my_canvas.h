#pragma once
// The central panel: owns the worker threads of the back end, reads the
// settings file, clears the temporary trace files and keeps the view state.
#include <wx/wx.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/views/lists/canvas_navigation.h"
#include "nelvo/backend/views/lists/index_jobs.h"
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
  // View 1: the list of the current kind; on the canvas only its bands and
  // row spacing show (my_canvas_lists.cpp).
  void DrawCanvasList(wxDC& dc);
  int list_bands() const { return list_bands_; }
  int script_texts() const { return script_texts_; }
  void ResetCounters();
  void ClearDeviceFlags() {}
  // Takes the active data channels of the decoded trace, before a view
  // change shows them.
  void CollectActiveStreams() { active_streams_ = nelvo::canvas::ActiveStreams(); }
  const std::vector<int>& active_streams() const { return active_streams_; }
  // Selects the previous view again (its start search and colours) and
  // keeps the current one.
  void RestoreView();
  // After a load: searches the current view's start again and opens the
  // list on its last page, which the list views then hand back.
  void ReloadView();
  // The monitor panel's list views; null while there is none.
  void SetListViews(nelvo::gui::ListViews* views) { list_views_ = views; }
  // A lower step shows less time per pixel: zooming in lowers it.
  void ZoomIn();
  void ZoomOut();
  // A key as the canvas acts on it (the key table of the views).
  void OnKey(int key_code);
  // A key of that table, pressed without Alt: the windows that hand their
  // keys to the canvas keep it from the toolkit; any other key goes on to
  // the menu bar's access keys, the shortcuts and focus navigation.
  static bool IsNavigationKey(const wxKeyEvent& event);
  // After a load, import or conversion: the next paint of a view with a
  // strip page shows that page once (the mode change may have hidden it).
  void MarkViewPagePending() { view_page_pending_ = true; }
  bool view_page_pending() const { return view_page_pending_; }
  int previous_view() const { return previous_view_; }
  int start_searches() const { return start_searches_; }
  int paints() const { return paints_; }
  wxScrollBar* scroll_bar() const { return scroll_bar_; }
  void ScrollForward(int) { Refresh(); }
  void ScrollBack(int) { Refresh(); }
  // The filter and search files are built on a worker thread; the lists
  // take them, and `shown` runs, once it ends. A newer call supersedes a
  // running one. FilterOff drops a running build and shows the whole trace.
  void BuildFilter(const nelvo::views::FilterSettings& settings, std::function<void()> shown);
  void FilterOff();
  void Search(const std::string& text, std::function<void()> shown = {});
  // After a decode: the filter is off and the old trace's search is gone.
  void ForgetIndexJobs();
  const std::string& search_text() const { return search_text_; }
  bool index_jobs_busy() const { return index_jobs_ != nullptr && index_jobs_->Busy(); }

  // The live display of generator play: shows the capture view; leaving it
  // throws the displayed capture away and starts recording.
  void BeginLiveDisplay();
  void EndLiveDisplay();
  bool live_display_active() const { return live_display_active_; }

  // Settings file and recent list.
  void ReadSettings();
  // False, and the status note says so, when the file could not be saved.
  bool WriteSettings();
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
  // Keys, scroll bar and start searches (my_canvas_navigation.cpp).
  void BindNavigation();
  void OnKeyDown(wxKeyEvent& event);
  void OnScroll(wxScrollEvent& event);
  void SearchViewStart(const nelvo::views::ViewStart& start);
  // View 1's Bank/SSP, Enumeration and Interrupt lists
  // (my_canvas_event_lists.cpp; the canvas has no Errors list): draws the
  // list of the kind, false for the kinds it does not draw.
  bool DrawEventList(wxDC& dc, int kind);
  // After each paint: the canvas scroll bar and the strip's time position.
  void PlaceScrollBars();
  void ShowPendingStripPage();

  wxWindow* parent_window_;
  nelvo::gui::ModeStrip* top_labels_;
  nelvo::gui::RecentFilesPanel* right_labels_;
  nelvo::gui::ListViews* list_views_ = nullptr;
  std::unique_ptr<nelvo::canvas::Backend> backend_;
  wxScrollBar* scroll_bar_ = nullptr;
  int current_view_ = 1;
  int previous_view_ = 1;
  int zoom_step_ = 10;
  std::vector<int> active_streams_;
  bool live_display_active_ = false;
  bool view_page_pending_ = true;
  std::string search_text_;
  std::unique_ptr<nelvo::views::IndexJobs> index_jobs_;  // made at the first use
  int script_bands_ = 0, script_texts_ = 0;
  int start_searches_ = 0;
  int list_bands_ = 0;
  int paints_ = 0;
};
