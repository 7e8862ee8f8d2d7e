#pragma once
// The monitor panel beside the canvas: shows one item at a time (the trace
// lists, the views and the settings pages), chosen by item code from the top
// strip. Its controls are all made once, hidden; an item's enter action shows
// those it needs. The lists are laid out by the headless builders and only
// painted here.
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/wx.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "nelvo/backend/views/lists/exploded_list.h"
#include "nelvo/backend/views/lists/statistics_view.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "nelvo/backend/views/monitor/gpi_states.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/monitor/register_views.h"
#include "nelvo/gui/monitor/monitor_page_host.h"
#include "nelvo/gui/monitor/monitor_strip.h"
#include "nelvo/gui/monitor/screen_painter.h"
#include "nelvo/gui/views/canvas_strips.h"

class MyCanvas;
namespace nelvo {
class BoardThread;
namespace views {
struct FrameViewOutput;
}
}  // namespace nelvo
namespace nelvo::gui {
class PortDetailView;
}
class MyDataMemoryPanel;
class MyDataComponentPanel;
class MyDataPortsPanel;
namespace nelvo::gui {
class TriggerPage;
class PcmPage;
}  // namespace nelvo::gui

// Its pages (the port detail view, the trigger and PxM monitor pages) see it
// only as their MonitorPageHost; its public getters of the same names serve
// them too.
class MyMonitorPanel : public wxWindow,
                       private nelvo::views::ItemActions,
                       private nelvo::gui::MonitorPageHost,
                       private nelvo::gui::ListViews {
 public:
  MyMonitorPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  ~MyMonitorPanel() override;

  // The canvas whose list start the lists use, and the width the panel
  // takes when shown (the strip's width less the right-hand panel's).
  void Attach(MyCanvas* canvas, std::function<int()> shownWidth);
  void SetStrip(nelvo::gui::MonitorStrip* strip) { strip_ = strip; }
  MyCanvas* canvas() const { return canvas_; }
  nelvo::gui::MonitorStrip* strip() const { return strip_; }

  void SetShown(bool show);
  // Takes the width its source gives now; true when that changed it (the
  // parent then needs a layout).
  bool ApplyShownSize();
  bool shown() const { return shown_; }

  int SelectItem(int code);
  int SelectPlainItem();
  int SelectExtendedItem();
  int SelectPortDetailView();
  int SelectListView();
  int SelectFrameView();
  int SelectStatisticsView();
  int SelectScriptView();
  void RefreshItem();
  // Writes the unit configuration into the hardware page's controls.
  void RefreshHardwareControls();
  // The device and port the port pages show; numbers past the bus's
  // devices or a device's ports are ignored.
  void SetPortValues(int device, int port);
  // The device of the page pickers alone; their port stays.
  void SetPortValue(int device);
  int selected_device() const { return selectedDevice_; }
  int selected_port() const { return selectedPort_; }
  int current_item() const { return items_.current(); }
  int paints() const { return paints_; }

  // Lists. The list start is the canvas's; a panel without a canvas keeps
  // its own.
  int64_t ListStart() const;
  void SetListStart(int64_t v);
  void ReloadListKind();
  // Moves a start that would draw no row (past the end of the shown list's
  // file, or on the records without rows that end it) to its last page, one
  // that ends on the list's last row in sight; nothing while the panel shows
  // another item. The paint measures its texts with its own device context.
  void ClampListStart();
  void ClampListStart(wxDC& dc);
  // "Go to frame".
  void ReadListIndex(uint32_t frame);
  void FindStartByFrameTime();

  // Draws the current item (the paint handler's work).
  void Draw(wxDC& dc);
  void DrawList(wxDC& dc);
  // The frame view, the generator script view and the statistics comparison
  // (frame_view_draw.cpp, script_view_draw.cpp, statistics_view_draw.cpp).
  void DrawFrameView(wxDC& dc);
  void DrawScriptView(wxDC& dc);
  void DrawStatistics(wxDC& dc);
  void DrawRegisterView(wxDC& dc);
  // The strip's statistics-mode buttons: modes 2 and 3 show nothing.
  void SetStatisticsMode(int mode);
  void SetStatisticsMode1() { SetStatisticsMode(1); }
  void SetStatisticsMode2() { SetStatisticsMode(2); }
  void SetStatisticsMode3() { SetStatisticsMode(3); }
  int statistics_mode() const { return statisticsMode_; }
  // What the last paints of these views laid out.
  const nelvo::views::FrameViewOutput* last_frame_view() const { return lastFrameView_.get(); }
  const std::vector<wxRect>& last_script_bars() const { return lastScriptBars_; }
  const std::vector<nelvo::views::StatisticsCell>& last_statistics() const { return lastStatistics_; }

  // For the windows around it and for tests.
  wxScrollBar* scroll_bar() const { return scrollBar_; }
  wxNotebook* data_notebook() const { return dataNotebook_; }
  wxNotebook* overview_notebook() const { return overviewNotebook_; }
  bool notebook_collapsed() const { return notebookCollapsed_; }
  int list_area_height() const { return listAreaHeight_; }
  const nelvo::views::Screen& last_screen() const { return lastScreen_; }
  // The Exploded list's bit-field diagram as last painted.
  const nelvo::views::BitDiagram& last_bit_diagram() const { return lastBitDiagram_; }
  // What the register list or map painted last.
  const nelvo::views::RegisterScreen& last_register_screen() const { return lastRegisterScreen_; }
  // Why the list shown last has no rows, when the user could not tell;
  // drawn at this place of the list area.
  const std::string& list_notice() const { return listNotice_; }
  static constexpr int kListNoticeX = 30, kListNoticeY = 60;
  // Every control made with a window id, in creation order.
  const std::vector<wxWindow*>& controls(int id) const;
  // Ids whose controls are shown now.
  std::vector<int> ShownControlIds() const;
  MyDataMemoryPanel* memory_panel() const { return memoryPanel_; }
  MyDataComponentPanel* component_panel() const { return componentPanel_; }
  MyDataPortsPanel* ports_panel() const { return portsPanel_; }
  wxGrid* info_grid() const { return infoGrid_; }
  nelvo::gui::PortDetailView* port_detail() const { return portDetail_.get(); }
  // A GPI column's state table to and from a GPI state file.
  bool SaveGpiStates(int column, const std::filesystem::path& path);
  bool LoadGpiStates(int column, const std::filesystem::path& path);
  const nelvo::views::GpiTables& gpi_tables() const { return gpiTables_; }

 private:
  void Leave(int row) override;
  void Enter(int row) override;
  // The rest of what the pages use (MonitorPageHost).
  nelvo::gui::MonitorPageHost& host() { return *this; }
  wxWindow& window() override { return *this; }
  void PickDevice(int device) override { selectedDevice_ = device; }
  void PickPort(int port) override { selectedPort_ = port; }
  void RestartViewLists() override { scriptListStart_ = viewListStart_ = 0; }
  // The list views' start until they draw again: what that paint would save.
  void KeepListStart(int64_t start) override { viewListStart_ = start; }
  void KeepScrollThumb(int thumb) override { scrollThumb_ = thumb; }

  void CreateControls();
  // The unit settings pages (monitor_hardware_pages.cpp).
  void BindHardwarePages();
  nelvo::BoardThread* BoardThreadOrNull() const;
  void DrawHardwarePage(wxDC& dc);
  void ApplyHardwareSettings();
  void OnHardwareControl(wxCommandEvent& event);
  // The GPI page (monitor_gpi_page.cpp).
  void BindGpiPage();
  void RebuildGpiTables();
  void FillGpiTables();
  void GpiChanged();
  void OnGpiEnable(wxCommandEvent& event);
  void OnGpiColour(wxCommandEvent& event);
  void OnGpiName(wxCommandEvent& event);
  void OnGpiWires(wxCommandEvent& event);
  void OnGpiCellChanged(wxGridEvent& event);
  void OnGpiLoad(wxCommandEvent& event);
  void OnGpiSave(wxCommandEvent& event);
  void OnGpiClear(wxCommandEvent& event);
  void CreateNotebooks();
  template <typename T>
  T* Keep(int id, T* control) {
    control->Hide();
    byId_[id].push_back(control);
    return control;
  }
  void ShowIds(std::initializer_list<int> ids, bool show, bool enable);
  // The device and port rows of the register views.
  void HighlightPortControls();
  void EnablePortControls();
  void DisablePortControls();
  void ShowOverviewGrid();
  void ShowRange(int first, int last, bool show, bool enable);

  void OnPaint(wxPaintEvent& event);
  void OnScroll(wxScrollEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnOverviewPageChanged(wxBookCtrlEvent& event);
  void LayoutNotebook() override;
  void RefreshVisiblePage() override;
  void SyncAndRepaint() override;
  // Sets the scroll bar to the list start (the position of the list, frame
  // and port-detail views), keeping its thumb and page.
  void ShowListStartOnBar();
  void LeaveListItem();
  // The Synthetic list's paint; the Detailed, Application and Exploded lists
  // paint the same way from their own screen builders.
  using ListBuilder = std::function<nelvo::views::SyntheticOutput(const nelvo::views::SyntheticInput&,
                                                                  const nelvo::views::TextMeasurer&)>;
  void DrawSyntheticList(wxDC& dc, bool searchList, ListBuilder build = nelvo::views::BuildSyntheticScreen);
  // What the list builders lay the shown list out from.
  nelvo::views::SyntheticInput ListInput() const;
  void DrawMessageListKinds(wxDC& dc);  // Detailed, Application, Exploded, Search, event lists
  void DrawExplodedList(wxDC& dc);
  void DrawSearchList(wxDC& dc);
  void DrawListNotice(wxDC& dc);
  void EnterStatisticsItem();

  MyCanvas* canvas_ = nullptr;
  nelvo::gui::MonitorStrip* strip_ = nullptr;
  int64_t ownListStart_ = 0;
  std::function<int()> shownWidth_;
  nelvo::views::MonitorItems items_;
  bool shown_ = false;
  wxScrollBar* scrollBar_ = nullptr;
  int scrollThumb_ = 0;
  int paints_ = 0;
  wxGrid* infoGrid_ = nullptr;
  wxNotebook* overviewNotebook_ = nullptr;
  wxNotebook* dataNotebook_ = nullptr;
  MyDataMemoryPanel* memoryPanel_ = nullptr;
  MyDataComponentPanel* componentPanel_ = nullptr;
  MyDataPortsPanel* portsPanel_ = nullptr;
  bool notebookCollapsed_ = true;
  int notebookPage_ = 0, overviewPage_ = 0;
  int notebookWidth_ = 0, notebookExpandedHeight_ = 350, notebookExpandedTop_ = 0, listAreaHeight_ = 350;
  int64_t viewListStart_ = 0, previousListStart_ = 0, scriptListStart_ = 0;
  nelvo::views::BitDiagram lastBitDiagram_;
  bool scriptListActive_ = true;
  int registerListTop_ = 0, memoryMapTop_ = 0;
  int selectedDevice_ = 0, selectedPort_ = 0;
  std::map<int, std::vector<wxWindow*>> byId_;
  nelvo::views::Screen lastScreen_;
  nelvo::views::RegisterScreen lastRegisterScreen_;
  std::string listNotice_;
  std::shared_ptr<nelvo::views::FrameViewOutput> lastFrameView_;
  std::vector<wxRect> lastScriptBars_;
  std::vector<nelvo::views::StatisticsCell> lastStatistics_;
  int statisticsMode_ = 1;
  nelvo::gui::LogoCache logos_;
  nelvo::gui::TextWidthCache widths_;
  nelvo::views::GpiColumns gpi_;
  nelvo::views::GpiTables gpiTables_;
  std::unique_ptr<nelvo::gui::TriggerPage> triggerPage_;
  std::unique_ptr<nelvo::gui::PcmPage> pcmPage_;
  std::unique_ptr<nelvo::gui::PortDetailView> portDetail_;
};
