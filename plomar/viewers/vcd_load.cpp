/*
 * Lets the user pick a VCD file, assign its wires to a clock and eight data lanes, and import the
 * result into the open trace parser. Browsing reads the file's header, proposes a wire for each
 * lane and fills the pop-ups; importing hands that header and the chosen lanes to a worker. The
 * worker decodes into a separate capture, so the parser's model is not its target while it runs. A
 * repeating timer polls the stage number the worker publishes, updates the progress display and,
 * once the worker has ended, moves the capture into the parser. Closing the window stops the timer
 * first and then the worker.
 */
#include "plomar/viewers/vcd_load.h"

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/workspace/main_actions.h"

namespace plomar::viewers {

namespace {
// The three tables run in parallel, and pops_, lane_rows_ and chosen_ use the same index: 0 is the
// clock and i is data lane i - 1, so index 3 is data lane 2.
constexpr int kPopTops[9] = {61, 93, 133, 165, 197, 229, 261, 293, 325};
constexpr const char* kPopNames[9] = {"PopClockTrace", "PopDataTrace",  "PopData1Trace",
                                      "PopData2Trace", "PopData3Trace", "PopData4Trace",
                                      "PopData5Trace", "PopData6Trace", "PopData7Trace"};
constexpr const char* kLabelNames[9] = {"Label1", "Label2", "Label6",  "Label7", "Label8",
                                        "Label9", "Label10", "Label11", "Label12"};

// Can be null, so callers test the result before using it.
KtrParser* ParserForLoad() { return ui::SingleInstance<KtrParser>::Peek(); }
}  // namespace

// Fixed size, with a close box only.
VCDLoad::VCDLoad()
    : ui::Window("Import VCD Trace", 493, 456,
                 {.style = wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
                  .min = {493, 456},
                  .max = {493, 456}}) {
  BeginBuild();
  for (size_t i = 0; i < 9; ++i) {
    pops_[i] = &Add<ui::PopupMenu>(kPopNames[i], 154, kPopTops[i], 319, 24);
    const std::string text = i == 0 ? "Select the Clock trace" : "Select the Data " + std::to_string(i - 1) + " trace";
    Add<ui::Label>(kLabelNames[i], 20, kPopTops[i] - 1, 130, 24, text);
  }
  Add<ui::Label>("Label3", 20, 20, 130, 24, "Select a VCD file");
  browse_ = &Add<ui::BevelButton>("B_BrowseVCD", 154, 21, 80, 24, "Browse");
  // Wider than laid out: the text reaches the button at the control font.
  Add<ui::Label>("Label4", 20, 404, 140, 24, "Load the selected traces");
  import_ = &Add<ui::BevelButton>("B_LoadTraces", 162, 401, 80, 36, "Import");
  extra_ = &Add<ui::CheckBox>("CB_DrawExtraTraces", 20, 365, 288, 20, "Display the other traces");
  file_name_ = &Add<ui::Label>("L_VCDFileName", 246, 21, 227, 24);
  progress_ = &Add<ui::ProgressBar>("ProgressBarVCD", 264, 426, 209, 10);
  progress_text_ = &Add<ui::Label>("L_VCDProgress", 264, 400, 209, 24);
  Add<Separator>("Separator1", 20, 117, 453, 15);
  Add<Separator>("Separator2", 20, 44, 453, 15);
  Add<Separator>("Separator3", 20, 350, 453, 15);
  Add<Separator>("Separator4", 20, 386, 453, 15);
  for (size_t i = 0; i < 9; ++i) {
    // Until a header is read the wire list is empty. Lanes from index 2 up may stay unassigned and
    // start on "None", whose value is the wire count, here 0; the clock and data 0 have no such
    // row and start at -1.
    lane_rows_[i].Reset(std::make_shared<const std::vector<std::string>>(), i >= 2);
    chosen_[i] = i >= 2 ? 0 : -1;
    ShowLaneRows(i);
  }
  progress_->SetMaximum(100);
  progress_->SetValue(0);
  progress_->SetVisible(false);
  progress_text_->SetVisible(false);
  browse_->SetAcceptFocus(false);
  import_->SetAcceptFocus(false);
  EndBuild();

  browse_->Action = [this] { B_BrowseVCD_Action(); };
  import_->Action = [this] { B_LoadTraces_Action(); };
  for (size_t i = 0; i < 9; ++i) pops_[i]->Change = [this, i] { LaneChange(i); };
  worker_ = std::make_unique<ui::Task>();
  timer_ = std::make_unique<ui::Timer>();
  // Ticks run for the window's whole life; they return at once until an import has created
  // import_state_.
  timer_->SetPeriod(50);
  timer_->Action = [this] { TimerProgress_Action(); };
  timer_->SetMode(ui::Timer::Mode::Multiple);

  on_open = [this] {
    Module1::flgVCDLoadOpen = 1;
    // Closed with the main window while it is open.
    workspace::RegisterOtherWindow(workspace::OtherWindow::VCDLoad, [] { CloseVCDLoad(); });
    BeginBuild();
    extra_->SetValue(Module1::flgDrawExtraTraces != 0);
    EndBuild();
    UpdateButtons();
  };
  on_cancel_close = [this] {
    Module1::flgVCDLoadOpen = 0;
    // The window outlives its close until it is deleted: no tick may complete
    // the import meanwhile.
    closed_ = true;
    timer_->SetMode(ui::Timer::Mode::Off);
    // The parser keeps the capture it had; the import's own is dropped.
    StopWorker();
    return false;
  };
}

// The worker's closure holds raw pointers into import_state_ and capture_, so it must have ended
// before those members are destroyed.
VCDLoad::~VCDLoad() {
  if (timer_) timer_->SetMode(ui::Timer::Mode::Off);
  StopWorker();
}

bool VCDLoad::Running() const { return worker_ && worker_->GetState() != ui::Thread::State::NotRunning; }

// Returns once the thread has ended; after that the import state and the capture have no other
// user.
void VCDLoad::StopWorker() {
  if (!Running()) return;
  worker_->Kill();
  worker_->Join();
}

void VCDLoad::UpdateButtons() {
  const bool running = Running();
  browse_->SetEnabled(!running);
  import_->SetEnabled(!running && header_read_ && LaneWire(0) >= 0 && LaneWire(1) >= 0);
}

// Maps the selected row to an index into header_.wires. A negative result means no wire is
// selected, while "None" gives the wire count, so callers that need a real wire must check both
// ends of the range.
int64_t VCDLoad::LaneWire(size_t i) const { return lane_rows_[i].WireOfRow(pops_[i]->ListIndex()); }

void VCDLoad::LaneChange(size_t i) {
  // A row can stand for another page of wires instead of a wire. Opening it refills the pop-up and
  // keeps the earlier choice only if the new page contains it.
  if (lane_rows_[i].Open(pops_[i]->ListIndex())) {
    ShowLaneRows(i);
  } else {
    chosen_[i] = LaneWire(i);
  }
  // Import depends on the clock and data 0 alone, so changes to the other lanes leave the buttons
  // as they are.
  if (i < 2) UpdateButtons();
}

// Rebuilds the pop-up from the current page and leaves chosen_ in step with the row shown.
void VCDLoad::ShowLaneRows(size_t i) {
  ui::PopupMenu& pop = *pops_[i];
  VcdLaneRows& rows = lane_rows_[i];
  int row = rows.RowOfWire(chosen_[i]);
  // A data lane whose wire is not on the page shows "None", which Import
  // then reads; the clock and data 0 show no row and Import waits.
  if (row < 0) {
    // With 5 wires the valid indexes are 0 to 4 and "None" is stored as 5, which the range check
    // in the import then leaves out.
    chosen_[i] = i >= 2 ? static_cast<int64_t>(rows.WireCount()) : -1;
    row = rows.RowOfWire(chosen_[i]);
  }
  BeginBuild();
  pop.DeleteAllRows();
  pop.AddRows(rows.Shown());
  pop.SetListIndex(row);
  EndBuild();
}

void VCDLoad::B_BrowseVCD_Action() {
  if (Running()) return;
  const std::string chosen = ui::GetDialogs().OpenFile("Select a VCD file", {{"VCD Traces", {"vcd"}}}, "");
  if (KtrParser* parser = ParserForLoad()) parser->Model().VCDTargetFile = chosen;
  if (chosen.empty()) return;
  for (ui::PopupMenu* pop : pops_) pop->DeleteAllRows();
  file_name_->SetText(std::filesystem::path(chosen).filename().string());
  // Cleared before the read, so a header that can't be read leaves Import disabled.
  header_read_ = false;
  if (ReadVcdHeader(chosen, header_) != kVcdOk) {
    for (size_t i = 0; i < 9; ++i) {
      lane_rows_[i].Reset(std::make_shared<const std::vector<std::string>>(), i >= 2);
      chosen_[i] = i >= 2 ? 0 : -1;
      ShowLaneRows(i);
    }
    UpdateButtons();
    ui::MsgBox("File not found");
    return;
  }
  header_read_ = true;
  // Both lists are refilled in the order of header_.wires, so one wire index fits the three of
  // them.
  Module1::strVcdID.clear();
  Module1::strVcdName.clear();
  std::vector<std::string> names;
  for (const VcdWire& w : header_.wires) {
    Module1::strVcdID.push_back(w.id);
    Module1::strVcdName.push_back(w.name);
    names.push_back(w.name);
  }
  // A file without a time scale understood never keeps an earlier file's.
  Module1::fVCDTimeScale = header_.timeScaleNs;
  // Must come before names is moved into the list that the nine pop-ups share.
  const VcdLanes proposal = ProposeVcdLanes(names);
  // Each pop-up opens on the page of its proposed wire.
  const auto shared = std::make_shared<const std::vector<std::string>>(std::move(names));
  for (size_t i = 0; i < 9; ++i) {
    chosen_[i] = i == 0 ? proposal.clock : proposal.data[i - 1];
    lane_rows_[i].Reset(shared, i >= 2);
    // The page has to be turned before the rows are shown; otherwise a proposed wire on a later
    // page would be dropped as not on the page.
    lane_rows_[i].ShowWire(chosen_[i]);
    ShowLaneRows(i);
  }
  UpdateButtons();
}

void VCDLoad::B_LoadTraces_Action() {
  // The button's conditions are tested again here, so the import can't start twice or without a
  // clock and data 0.
  if (closed_ || Running() || !header_read_ || LaneWire(0) < 0 || LaneWire(1) < 0) return;
  KtrParser* parser = ParserForLoad();
  if (parser == nullptr) return;
  TraceModel& model = parser->Model();
  progress_text_->SetVisible(true);
  progress_->SetVisible(true);
  // The file is checked before anything of the parser is touched.
  if (model.VCDTargetFile.empty() || !platform::Exists(model.VCDTargetFile)) {
    import_state_.reset();
    current_stage_ = VcdImport::kFileError;
    progress_text_->SetTextColor(ui::Color::RGB(0xFF0000));
    progress_text_->SetText(VcdImport::StageText(VcdImport::kFileError));
    progress_->SetValue(0);
    return;
  }

  VcdLanes lanes;
  lanes.clock = LaneWire(0);
  for (size_t lane = 0; lane < 8; ++lane) lanes.data[lane] = LaneWire(lane + 1);
  Module1::iVCDClockID = lanes.clock;
  for (size_t lane = 0; lane < 8; ++lane) Module1::iVCDDataID[lane] = lanes.data[lane];
  const size_t n = header_.wires.size();
  ui::PopupMenu& laneSelect = parser->PopupLaneSelect();
  laneSelect.DeleteAllRows();
  for (size_t lane = 0; lane < 8; ++lane) {
    // The parser offers just the lanes that have a wire. With 5 wires and lanes {3, 4, 5, 5, 5, 5,
    // 5, 5} the rows are "0" and "1".
    if (lanes.data[lane] >= 0 && static_cast<size_t>(lanes.data[lane]) < n) laneSelect.AddRow(std::to_string(lane));
  }
  Module1::flgDrawExtraTraces = extra_->Value() ? 1 : 0;

  // The parser's load, viewers and lists make way for the import.
  parser->StopLoad();
  if (model.flgShowDataStream != 0 && Hooks().CloseDataStreamView) Hooks().CloseDataStreamView(*parser);
  if (model.flgShowGPI != 0 && Hooks().CloseGpiView) Hooks().CloseGpiView(*parser);
  if (model.flgShowVCD != 0 && Hooks().CloseVCDView) Hooks().CloseVCDView(*parser);
  parser->ListboxDataPort().Rows().RemoveAllRows();
  parser->ListboxRegister().Rows().RemoveAllRows();
  parser->ListboxStats().Rows().RemoveAllRows();
  parser->ListboxDataBytes().Rows().RemoveAllRows();
  parser->InitFullList();
  if (Hooks().ClearBRAControls) Hooks().ClearBRAControls(*parser);
  model.iFilteredID.clear();
  parser->ShowFiltered(false);

  import_state_ = std::make_unique<VcdImport>();
  import_state_->Header = header_;
  import_state_->Lanes = lanes;
  import_state_->File = model.VCDTargetFile;
  capture_ = std::make_unique<TraceModel>();
  capture_->Open();
  // The check and extraction settings are copied from the parser's model, so the worker finds them
  // in its own capture.
  capture_->flgCheckParity = model.flgCheckParity;
  capture_->flgCheckDynSync = model.flgCheckDynSync;
  capture_->flgExtractCW = model.flgExtractCW;
  // Reset so that a stage equal to the one where the previous import stopped still counts as
  // fresh.
  current_stage_ = 0;
  VcdImport* import = import_state_.get();
  TraceModel* capture = capture_.get();
  worker_->OnRun = [import, capture](ui::Task& task) {
    // Clears both Worker pointers on any way out of the run, exceptions included, as the task is
    // theirs only for its duration.
    struct WorkerScope {
      VcdImport& i;
      TraceModel& c;
      ~WorkerScope() { i.Worker = nullptr, c.Worker = nullptr; }
    } scope{*import, *capture};
    import->Worker = &task;
    capture->Worker = &task;
    import->Run(*capture);
  };
  worker_->Start();
  UpdateButtons();
}

void VCDLoad::TimerProgress_Action() {
  if (closed_ || !import_state_) return;
  const int64_t stage = import_state_->iTask.load(std::memory_order_acquire);
  const bool fresh = stage != current_stage_;
  if (fresh && stage >= VcdImport::kReading && stage <= VcdImport::kConfiguringSsp) {
    progress_text_->SetTextColor(ui::Color::RGB(0x000000));
    progress_text_->SetText(VcdImport::StageText(stage));
    // Later stages keep the maximum set by the last of these.
    if (stage <= VcdImport::kSyncing) {
      progress_->SetMaximum(static_cast<int>(std::min<int64_t>(import_state_->iProgressMax, INT32_MAX)));
    }
    current_stage_ = stage;
  }
  if (stage < VcdImport::kFileError) {
    const int64_t max = progress_->Maximum();
    const int64_t value = import_state_->iProgress;
    // A count beyond the maximum wraps round: with a maximum of 200, 450 shows as 50. With a
    // maximum of 0 the value is only capped to fit an int.
    progress_->SetValue(static_cast<int>(max > 0 ? value % max : std::min<int64_t>(value, INT32_MAX)));
  }
  if (fresh && (stage == VcdImport::kFileError || stage == VcdImport::kNoSync || stage == VcdImport::kTimeRange)) {
    // current_stage_ is left unchanged here, so the next tick finds the stage still fresh and
    // tries again. The capture is taken only after the worker has stopped writing to it.
    if (Running()) return;  // the worker is still unwinding
    progress_text_->SetTextColor(ui::Color::RGB(0xFF0000));
    progress_text_->SetText(VcdImport::StageText(stage));
    progress_->SetValue(0);
    current_stage_ = stage;
    // As a failed import leaves it: the parser holds no frame of an earlier one.
    if (KtrParser* parser = ParserForLoad()) {
      parser->Model().TakeCapture(*capture_);
      parser->StartListing();
      parser->InitFullList();
      parser->ShowFull();
      parser->ShowFiltered(false);
    }
    UpdateButtons();
    return;
  }
  if (fresh && stage == VcdImport::kDone) {
    if (Running()) return;
    // Set before completing, so a further tick does not see the stage as fresh and complete the
    // import again.
    current_stage_ = stage;
    if (KtrParser* parser = ParserForLoad()) Complete(*parser);
    Close();
  }
}

// Runs after the worker has ended. The capture goes into the model first, because the lists,
// statistics and frame display refreshed below are to show the new trace.
void VCDLoad::Complete(KtrParser& parser) {
  progress_text_->SetTextColor(ui::Color::RGB(0x000000));
  progress_text_->SetText("");
  import_state_->iProgress = 0;
  TraceModel& model = parser.Model();
  model.TakeCapture(*capture_);
  parser.StartListing();
  // The model gets either 1 or 8 lanes: one data lane gives 1, and two or more, such as 4, give 8.
  model.iNbrOfLanes = import_state_->iNbrOfDataLanes >= 2 ? 8 : 1;
  model.flgResultsPending = 0;
  Module1::iVCDMaxTime = static_cast<int64_t>(import_state_->Slots.maxTime);
  if (Hooks().RefreshPages) Hooks().RefreshPages(parser);
  parser.RefreshStatistics();
  if (parser.PopupLaneSelect().ListCount() > 0) parser.PopupLaneSelect().SetListIndex(0);
  // An import can finish without frames, and then there is no frame 0 to show.
  if (!model.Frames.empty()) parser.ShowFrame(0);
  if (auto* devices = parser.FindAs<ui::PopupMenu>("PopDeviceAddress"); devices && devices->ListCount() > 0) {
    devices->SetListIndex(0);
  }
  parser.InitFullList();
  parser.ShowFiltered(false);
  parser.RefreshFiltered();
  parser.ShowFull();
  // Shown in the parser's window because this one closes right after the import.
  if (!import_state_->Header.timeScaleFound) {
    parser.L_ProgressImport().SetText(VcdImport::kNoTimeScaleText);
    parser.L_ProgressImport().SetVisible(true);
  }
  parser.EnableMenuItems();
  if (Hooks().ShowVCDView) Hooks().ShowVCDView(parser);
}

// Creates the window on first use; one that is already visible is returned as it is.
VCDLoad& VCDLoadWindow() {
  VCDLoad& w = ui::SingleInstance<VCDLoad>::Get();
  if (!w.IsVisible()) w.Show();
  return w;
}

bool VCDLoadOpen() { return ui::SingleInstance<VCDLoad>::IsOpen(); }

void CloseVCDLoad() {
  // Peek rather than Get, so that closing does not create a window just to close it.
  if (VCDLoad* w = ui::SingleInstance<VCDLoad>::Peek()) w->Close();
}

}  // namespace plomar::viewers
