#pragma once
// The trace parser window: it holds the captured-trace model, loads a .ktr
// capture on its task while its list timer fills the change-collapsed list,
// and shows the capture in a virtual full list and the filtered list, with
// the event search, the frames' context menu, the statistics page, the CSV
// exports, the analyzer options and its own menu bar. The pages and viewer
// windows that come later plug in through ParserHooks.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "plomar/trace/command_lists.h"
#include "plomar/trace/sample_extraction.h"
#include "plomar/trace/stream_view.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/lamp.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/menu_bar.h"
#include "plomar/ui/virtual_list_box.h"
#include "plomar/ui/window.h"

namespace plomar::viewers {

class KtrParser;

// What the parser asks of windows and pages that are built elsewhere. An
// unset hook does nothing.
struct ParserHooks {
  // Viewer windows: each closes its window, whose own close clears its flag.
  std::function<void(KtrParser&)> CloseDataStreamView;
  std::function<void(KtrParser&)> CloseGpiView;
  std::function<void(KtrParser&)> CloseVCDView;
  // Shows the GPI logic view starting at the frame.
  std::function<void(KtrParser&, int64_t frame)> ShowGpiView;
  std::function<void(KtrParser&)> ShowVCDLoad;
  std::function<void(KtrParser&)> ShowVCDView;
  std::function<void(KtrParser&)> StartSampleExtraction;
  // The pages refreshed after the analysis (ports, BRA choice, registers,
  // slaves, stream definition, lane list, the frame view of frame 0), and the
  // BRA page's reset when a load starts.
  std::function<void(KtrParser&)> RefreshPages;
  std::function<void(KtrParser&)> ClearBRAControls;
  // The BRA page's choice of data port 0 streams, after a stream was filed.
  std::function<void(KtrParser&)> RefreshDP0List;
  // The stream library editor on the set a stream was just filed into.
  std::function<void(KtrParser&, int64_t set)> ShowStreamLibrary;
  // The frame view and frame information of a frame; an open VCD viewer
  // follows it.
  std::function<void(KtrParser&, uint32_t frame)> ShowFrameView;
  // Moves an open VCD trace viewer to the frame selected in the lists.
  std::function<void(KtrParser&, uint32_t frame)> MoveVCDView;
  // The register list and BRA block writers: 0, -1 no file, -2 failure.
  std::function<int64_t(KtrParser&, const std::filesystem::path&)> FileSaveRegisters;
  std::function<int64_t(KtrParser&, const std::filesystem::path&)> FileSaveBRABlocks;
  // Pages built elsewhere wire their controls once the window has made them.
  std::function<void(KtrParser&)> Created;
};
ParserHooks& Hooks();

// Makes a hook run `mine` after whatever it already did.
template <class F, class G>
void ChainHook(std::function<F>& hook, G mine) {
  hook = [before = std::move(hook), mine = std::move(mine)](auto&&... args) {
    if (before) before(args...);
    mine(args...);
  };
}

// The lamps of the device status strip.
using Oval = ui::Lamp;

// A horizontal line between groups of controls.
class Separator : public ui::Canvas {
 public:
  Separator(ui::Window& owner, std::string name);
};

class KtrParser : public ui::Window {
 public:
  KtrParser();
  ~KtrParser() override;

  TraceModel& Model() { return model_; }
  ui::MenuBar& Menu() { return *menu_; }

  // ---- Controls ----
  ui::TabPanel& TabPanelCmd() { return *tab_cmd_; }
  ui::VirtualListBox& ListboxFull() { return *full_; }
  ui::VirtualListBox& ListboxFiltered() { return *filtered_; }
  ui::ScrollBar& ScrollBarFull() { return *scroll_full_; }
  ui::BevelButton& B_Filter() { return *filter_; }
  ui::TextField& T_Search() { return *search_; }
  ui::Label& L_Dev(int i) { return *l_dev_.at(static_cast<size_t>(i)); }
  Oval& O_Dev(int i) { return *o_dev_.at(static_cast<size_t>(i)); }
  ui::Label& L_ProgressImport() { return *progress_text_; }
  ui::ProgressBar& ProgressBarImport() { return *progress_import_; }
  ui::ProgressBar& ProgressBarRefresh() { return *progress_refresh_; }
  ui::TabPanel& TabPanelAnalyzer() { return *tab_analyzer_; }
  ui::Canvas& C_FramePicture() { return *frame_picture_; }
  ui::ScrollBar& ScrollFrame() { return *scroll_frame_; }
  ui::PopupMenu& PopupLaneSelect() { return *lane_select_; }
  ui::ListBox& ListboxSlaves() { return *slaves_; }
  ui::ListBox& ListboxDataPort() { return *data_port_; }
  ui::ListBox& ListboxDataBytes() { return *data_bytes_; }
  ui::ListBox& ListboxRegister() { return *registers_; }
  ui::ListBox& ListboxStats() { return *stats_; }
  ui::Task& TaskLoadKtr() { return *task_; }
  ui::Timer& Timer1() { return *timer1_; }
  ui::Task& TaskExtractSample() { return *extract_task_; }
  ui::Timer& Timer2() { return *timer2_; }

  // ---- Methods ----
  void InitFullList();
  void ShowFull();
  // Shows the collapsed list (iFilteredID) or the last search (iSearchResults).
  void ShowFiltered(bool searchResults);
  bool FilteredShowsSearch() const { return shows_search_; }
  // The frames of the filtered list's rows, in row order.
  const std::vector<uint32_t>& FilteredFrames() const;
  void RefreshFiltered();
  void RefreshStatistics();
  void ShowFrame(uint32_t frame);
  // Moves the full list so that the frame stands, selected, in its first row.
  // `fullPage`: a frame near the end stands lower, so the page holds as many
  // frames as it has rows (the page keys).
  void MoveFullListTo(uint32_t frame, bool fullPage = false);
  // Path of the analyzer's latest recording.
  static std::filesystem::path LastCapturePath();

  // ---- Menu commands ----
  bool FileOpenKTRCapture();
  bool FileOpenLastCapture();
  bool FileImportVCDtrace();
  bool FileSaveFilteredListasCSV();
  bool FileSaveFullListasCSV();
  bool FileExportCurrentRegisterList();
  bool FileExportCurrentBRABlocks();
  bool EditOptions();
  bool ToolsGPILogicAnalyzer();
  bool ToolsDataStreamViewer();
  bool ToolsVCDTraceViewer();
  void EnableMenuItems();

  // ---- Events ----
  void TabPanelCmd_Change();
  void Timer1_Action();
  // Runs the list timer until the frames of a load or import are listed.
  void StartListing();
  void TaskLoadKtr_UpdateUI(const ui::Dictionary& args);
  void B_Filter_Action();
  void Event_Resized();
  // Stops a running load or sample extraction and waits for it, so no
  // worker outlives the model.
  void StopLoad();
  // Loads target after closing viewers and any load in progress; the reader
  // makes it model_.TargetKtrFile once it takes the file.
  void LoadTarget(const std::filesystem::path& target);

  // ---- Sample extraction (sample_extraction_task.cpp) ----
  // Extracts the selected stream on TaskExtractSample; refused while one
  // runs or when the selection names no stream.
  void StartSampleExtraction();
  bool SampleExtractionRunning() const;
  void Timer2_Action();
  // The stream the last extraction was started on.
  StreamRef ExtractedStream() const { return extract_ref_; }

 private:
  void Layout();
  void CreateControls();
  // The analyzer pages' controls (ktr_parser_pages.cpp).
  void CreateAnalyzerPages();
  void CreateMenuBar();
  void WireLists();
  void StartLoad(const std::filesystem::path& target);
  void CloseViewers();
  // Frame number of a row of a command list; nullopt for a blank row or one
  // that names no frame of the capture.
  std::optional<uint32_t> RowFrame(ui::VirtualListBox& list, int64_t row) const;
  FrameRowTexts RowTexts(ui::VirtualListBox& list, int64_t row) const;
  bool Analysed() const { return model_.flgResultsPending == 0; }
  bool CellTextPaint(ui::Graphics& g, ui::VirtualListBox& list, int64_t row, int column);
  bool ConstructContextualMenu(ui::VirtualListBox& list, ui::MenuItem& base, int x, int y);
  bool ContextualMenuAction(ui::MenuItem& hit);
  bool ListboxFull_KeyDown(int key);
  bool ListboxFiltered_KeyDown(int key);
  bool ListboxFull_MouseWheel(int notches);
  bool SaveList(const std::string& proposed, const std::function<int64_t(const std::filesystem::path&)>& writer,
                const std::string& typeName);

  void TaskExtractSample_Run(ui::Task& task, StreamRef ref);
  // Kills a running extraction and waits for it; true when its timer ran.
  bool JoinSampleExtraction();

  TraceModel model_;
  std::unique_ptr<ui::MenuBar> menu_;
  std::unique_ptr<ui::Task> extract_task_;
  std::unique_ptr<ui::Timer> timer2_;
  std::unique_ptr<ExtractionProgress> extract_progress_;
  StreamRef extract_ref_;
  std::unique_ptr<ui::Task> task_;
  std::unique_ptr<ui::Timer> timer1_;
  int64_t load_generation_ = 0;
  int64_t full_rows_ = 0;
  bool shows_search_ = false;

  ui::TabPanel* tab_cmd_ = nullptr;
  ui::VirtualListBox* full_ = nullptr;
  ui::VirtualListBox* filtered_ = nullptr;
  ui::ScrollBar* scroll_full_ = nullptr;
  ui::BevelButton* filter_ = nullptr;
  ui::TextField* search_ = nullptr;
  std::array<ui::Label*, 12> l_dev_{};
  std::array<Oval*, 12> o_dev_{};
  ui::Label* progress_text_ = nullptr;
  ui::ProgressBar* progress_import_ = nullptr;
  ui::ProgressBar* progress_refresh_ = nullptr;
  ui::TabPanel* tab_analyzer_ = nullptr;
  ui::Canvas* frame_picture_ = nullptr;
  ui::ScrollBar* scroll_frame_ = nullptr;
  ui::PopupMenu* lane_select_ = nullptr;
  ui::ListBox* slaves_ = nullptr;
  ui::ListBox* data_port_ = nullptr;
  ui::ListBox* data_bytes_ = nullptr;
  ui::ListBox* registers_ = nullptr;
  ui::ListBox* stats_ = nullptr;
};

// The single trace parser window, made on first use.
KtrParser& KtrParserWindow();
bool KtrParserOpen();
// Closes the parser window when it is open (the main window's closing step).
void CloseKtrParser();

}  // namespace plomar::viewers
