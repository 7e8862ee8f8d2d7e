#pragma once
// The "GPI Logic Analyzer" window of the trace parser: the seven GPI inputs,
// the GPI byte and the register signals over the captured frames, two
// cursors with read-outs, panning, scrolling and zoom, the signal list and
// the pattern search. Its data and drawing come from plomar/trace.
#include <cstdint>
#include <memory>

#include "plomar/trace/gpi_logic.h"
#include "plomar/trace/gpi_view_model.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/window.h"

namespace plomar::viewers {

class GpiView : public ui::Window {
 public:
  GpiView();
  ~GpiView() override;

  // ---- Controls ----
  ui::Canvas& C_LogicAnalyzer() { return *canvas_; }
  ui::TabPanel& TabPanel1() { return *tabs_; }
  ui::ListBox& ListboxSignal() { return *list_; }
  ui::BevelButton& B_Search() { return *search_; }
  ui::CheckBox& CB_Transition() { return *transition_; }
  ui::Label& L_SearchID() { return *search_id_; }
  ui::BevelButton& B_SearchNext() { return *next_; }
  ui::BevelButton& B_SearchPrev() { return *prev_; }
  ui::Label& Label1() { return *label1_; }
  ui::Label& Label11() { return *label11_; }
  ui::TextField& T_GPISearchValue() { return *search_value_; }
  ui::ProgressBar& ProgressBarSearch() { return *progress_; }
  ui::Canvas& CanvasCursor() { return *legend_; }
  ui::Label& L_Cursor1() { return *cursor1_; }
  ui::Label& L_Cursor2() { return *cursor2_; }
  ui::Label& L_DF() { return *df_; }
  ui::Label& L_DT() { return *dt_; }
  ui::ScrollBar& ScrollBarGPI() { return *scroll_; }
  ui::BevelButton& B_ZoomIn() { return *zoom_in_; }
  ui::BevelButton& B_ZoomOut() { return *zoom_out_; }
  ui::Label& Label9() { return *label9_; }
  ui::Timer& Timer1() { return *timer1_; }
  gpi::PatternSearch& ThreadSearch() { return search_worker_; }

  // ---- State ----
  std::shared_ptr<const gpi::LogicMatrix> LogicTraces() const { return matrix_; }
  double fZoom = 1.0;
  int64_t iStartFrame = 0;
  int64_t iNbrOfTraces = 7;
  int8_t iSlaveID = -1;
  int64_t iEndFrame = 0;
  int64_t iSelectedRow = 0;
  int64_t iSelectedCol = 0;
  int64_t iSearchFrameID = 0;
  int64_t flgTraceMove = 0;
  int64_t iXinit = 0;
  int64_t iCursor1Pos = -1;
  int64_t iCursor2Pos = -1;
  int64_t iValReg = -1;
  std::shared_ptr<ui::Picture> pGPIGrid() const { return grid_; }
  std::shared_ptr<ui::Picture> pGPITraces() const { return traces_; }
  // Trace pictures drawn so far (a test counts redraws by it).
  int64_t TraceDrawings() const { return trace_drawings_; }

  // ---- Handlers ----
  bool C_LogicAnalyzer_MouseDown(int x, int y);
  void C_LogicAnalyzer_MouseDrag(int x, int y);
  void C_LogicAnalyzer_MouseUp(int x, int y);
  bool CanvasCursor_MouseDown(int x, int y);
  void ScrollBarGPI_ValueChanged();
  void B_ZoomIn_Action();
  void B_ZoomOut_Action();
  bool ListboxSignal_MouseDown(int x, int y);
  bool ListboxSignal_CellClick(int row, int column, int x, int y);
  void ListboxSignal_CellAction(int row, int column);
  bool ListboxSignal_KeyDown(int key);
  bool ListboxSignal_DragReorderRows(int newPosition, int parentRow);
  bool ListboxSignal_ConstructContextualMenu(ui::MenuItem& base, int x, int y);
  bool ListboxSignal_ContextualMenuAction(ui::MenuItem& hit);
  void B_Search_Action();
  void CB_Transition_Action();
  void B_SearchNext_Action();
  void B_SearchPrev_Action();
  void T_GPISearchValue_TextChange();
  void Timer1_Action();
  void Event_Open();
  void Event_Resized();
  bool Event_CancelClose();

  // ---- Methods ----
  void BuildTraces();
  void PopulateSignalList();
  void RefreshCursorInfo();
  void DrawCursorCanvas();
  // Grid, traces and backdrop; traces and backdrop over the kept grid.
  void FullRedraw();
  void TraceRedraw();
  // Puts the frame at the left edge through the scroll bar.
  void ShowFrame(int64_t frame);

 private:
  void CreateControls();
  std::shared_ptr<ui::Picture> DrawLogicGrid();
  std::shared_ptr<ui::Picture> DrawLogicTraces(const ui::Picture& grid);
  gpi::ViewPosition Position() const;
  wxSize CanvasSize() const;
  int64_t LastFrame() const;
  void ShowSearchHit();
  void RebuildAndRedraw();

  std::shared_ptr<const gpi::LogicMatrix> matrix_ = std::make_shared<gpi::LogicMatrix>(2, 2);
  std::shared_ptr<ui::Picture> grid_;
  std::shared_ptr<ui::Picture> traces_;
  bool opened_ = false;
  int64_t trace_drawings_ = 0;
  gpi::PatternSearch search_worker_;

  ui::Canvas* canvas_ = nullptr;
  ui::TabPanel* tabs_ = nullptr;
  ui::ListBox* list_ = nullptr;
  ui::BevelButton* search_ = nullptr;
  ui::CheckBox* transition_ = nullptr;
  ui::Label* search_id_ = nullptr;
  ui::BevelButton* next_ = nullptr;
  ui::BevelButton* prev_ = nullptr;
  ui::Label* label1_ = nullptr;
  ui::Label* label11_ = nullptr;
  ui::TextField* search_value_ = nullptr;
  ui::ProgressBar* progress_ = nullptr;
  ui::Canvas* legend_ = nullptr;
  ui::Label* cursor1_ = nullptr;
  ui::Label* cursor2_ = nullptr;
  ui::Canvas* separator_ = nullptr;
  ui::Label* df_ = nullptr;
  ui::Label* dt_ = nullptr;
  ui::ScrollBar* scroll_ = nullptr;
  ui::BevelButton* zoom_in_ = nullptr;
  ui::BevelButton* zoom_out_ = nullptr;
  ui::Label* label9_ = nullptr;
  std::unique_ptr<ui::Timer> timer1_;
};

// The single view, made (and opened) on first use, and shown.
GpiView& GpiViewWindow();
bool GpiViewOpen();
// Sets the trace parser's hooks that show and close the view.
void InstallGpiViewHooks();

}  // namespace plomar::viewers
