#pragma once
// The "Data Streams" page of the trace parser: the stream list with its
// colour swatches, "En" boxes, keys and row menu, and the stream definition
// panel whose fields edit the working definition and whose button files it.
// The figures and the filing come from plomar/trace/stream_definition; this
// class only moves them between the controls and the model. It plugs into
// the parser through its hooks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plomar/trace/stream_definition.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/list_box.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

class StreamsPage : public std::enable_shared_from_this<StreamsPage> {
 public:
  explicit StreamsPage(KtrParser& parser);

  // Binds the page's controls to this page.
  void Wire();

  // ---- Operations ----
  // Refills the list from the model; no row selected afterwards.
  void RefreshPortList();
  // Shows the stream of a row in the panel and copies it into the working
  // definition; nothing while the list is empty.
  void RefreshStreamDef(int row);
  // After a load or an import: create mode, the list refilled, row 0 shown.
  void RefreshPages();
  PanelMode Mode() const { return state_.Mode(); }

  // ---- List events ----
  bool ListboxDataPort_CellClick(int row, int column);
  bool ListboxDataPort_CellBackgroundPaint(ui::Graphics& g, int row, int column);
  bool ListboxDataPort_KeyDown(int key);
  void ListboxDataPort_CellAction(int row, int column);
  bool ListboxDataPort_MouseDown(int x, int y);
  bool ListboxDataPort_ConstructContextualMenu(ui::MenuItem& base, int x, int y);
  bool ListboxDataPort_ContextualMenuAction(ui::MenuItem& hit);

  // ---- Panel events ----
  void T_StartFrame_TextChange();
  void PopDevAddr_Change();
  void PopPortNbr_Change();
  void PopBlockPackingMode_Change();
  void PopBlockGroupCount_Change();
  void PopPortFlowMode_Change();
  void PopActiveChannels_Change();
  void T_SampleSize_TextChange();
  void T_SampleInterval_TextChange();
  void PopHStart_Change();
  void PopHStop_Change();
  void T_BlockOffset_TextChange();
  void B_CreateNewStream_Action();

  KtrParser& Parser() { return parser_; }

 private:
  TraceModel& M() { return parser_.Model(); }
  Stream& Working();
  ui::ListBox& List() { return parser_.ListboxDataPort(); }
  ui::Label& Label(const char* name) { return *parser_.FindAs<ui::Label>(name); }
  ui::TextField& Field(const char* name) { return *parser_.FindAs<ui::TextField>(name); }
  ui::PopupMenu& Popup(const char* name) { return *parser_.FindAs<ui::PopupMenu>(name); }
  ui::Control& Control(const char* name) { return *parser_.Find(name); }
  // The stream a row's cells name, nullopt when they name none.
  std::optional<StreamRef> RowStream(int row) const;
  // From the worker taking a new trace until its "Update" refills the list,
  // the rows are the last trace's while the model is already the new one's:
  // no row is looked up in it then.
  bool RowsOutdated() const;
  StreamRow RowAt(int row) const;
  // Caption of the button and the two choices, from the mode.
  void ShowMode();
  // A click on a row: its stream selected, the mode from its mark, the panel.
  void ClickRow(int row);
  // The model is being replaced: nothing may file into or delete from it.
  bool LoadRunning();
  // The two views of the rate lines.
  void ShowBraView(bool bra);
  void ShowBraFigures(Stream& stream);
  void RateRefresh();
  void BraRefresh();
  void RedrawFrame();
  void AddSelectedToLibrary();
  // "Error in ListBoxDataPort_CellBackGroundPaint" once per fill, after the
  // paint that met the row.
  void ReportSwatchFailure();

  KtrParser& parser_;
  StreamsPageState state_;
  bool swatch_failure_reported_ = false;
};

// Wires the page into every trace parser window made from now on (the
// parser's Created and RefreshPages hooks, after whatever they already did).
void InstallStreamsPage();
// The page of an open parser window; nullptr when it has none.
StreamsPage* StreamsPageOf(KtrParser& parser);

}  // namespace plomar::viewers
