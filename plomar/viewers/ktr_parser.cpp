/*
 * Builds the trace parser window and joins its parts: the constructor makes the controls and menu
 * bar, opens the model, sets the open, resize and close handlers and ends with the Created hook.
 * The state shared between handlers lives in model_: the scroll bar handlers store their position
 * there and then redraw from it. Pages and viewers built elsewhere are reached through the one
 * ParserHooks object, whose members may be empty and are tested before a call. Workers use the
 * model too, so closing or destroying the window stops them first.
 */
#include "plomar/viewers/ktr_parser.h"

#include <algorithm>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/ui/keys.h"
#include "plomar/viewers/parser_options.h"
#include "plomar/viewers/vcd_view.h"

namespace plomar::viewers {

namespace {

using ui::kLockBottom;
using ui::kLockLeft;
using ui::kLockRight;
using ui::kLockTop;
constexpr unsigned kLockAllSides = kLockLeft | kLockTop | kLockRight | kLockBottom;

// Puts a tab between parts only: {"A", "B"} gives "A\tB", and an empty vector gives an empty
// string.
std::string Tabbed(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\t" : "") + parts[i];
  return out;
}

}  // namespace

// The object is made on the first call, so hooks can be installed before a parser window exists.
ParserHooks& Hooks() {
  static ParserHooks hooks;
  return hooks;
}

// ---- Separator ----

Separator::Separator(ui::Window& owner, std::string name) : ui::Canvas(owner, std::move(name)) {
  // The size is read at each paint, so the line stays at mid-height and full width after a resize.
  Paint = [](ui::Graphics& g) {
    g.SetForeColor(ui::Color::RGB(0xA0A0A0));
    g.DrawLine(0, g.Height() / 2, g.Width(), g.Height() / 2);
  };
}

// ---- The window ----

KtrParser::KtrParser()
    : ui::Window("ZiravOvor Bit Stream Parser", 1034, 803, {.min = {900, 640}, .max = {32000, 32000}}) {
  Layout();
  BeginBuild();
  CreateControls();
  EndBuild();
  CreateMenuBar();
  // The menu bar takes its height from the frame: the content keeps its size.
  SetContentSize(1034, 803);
  model_.Open();
  InstallVCDViewHooks();
  on_open = [this] {
    // The icon (kept as it is when the file is missing), headings, tables
    // and the full list's rows; the manufacturer table comes with the
    // Slaves page.
    const std::filesystem::path icon = Module1::ResourcesFolder() / "Plomar.ico";
    // With an empty resources folder the path would be a bare "Plomar.ico", looked up in the
    // working directory; the first test prevents that.
    if (!Module1::ResourcesFolder().empty() && platform::Exists(icon)) SetIconFile(icon.string());
    full_->SetHeadings(Tabbed({"Frame ID", "GPI", "Err", "SSP", "R", "N", "A", "CMD", "Parameters"}));
    filtered_->SetHeadings(Tabbed({"Frame ID", "GPI", "Err", "SSP", "R", "N", "A", "CMD", "Parameters"}));
    const char* port_heads[] = {" ", "En", " ", "Slv", "DP", "DL", "#", "Description"};
    for (int c = 0; c < 8; ++c) data_port_->SetHeading(c, port_heads[c]);
    const char* reg_heads[] = {"#", "Address", "CW Wr", "CW Rd", "BRA Wr", "BRA Rd"};
    for (int c = 0; c < 6; ++c) registers_->SetHeading(c, reg_heads[c]);
    model_.Open();
    InitFullList();
  };
  on_resized = [this] { Event_Resized(); };
  on_cancel_close = [this] {
    StopLoad();
    CloseViewers();
    if (ParserOptionsOpen()) ParserOptionsWindow().Close();
    return false;
  };
  // Runs last, because the hook wires controls that must already exist; one set later misses this
  // window.
  if (Hooks().Created) Hooks().Created(*this);
}

KtrParser::~KtrParser() {
  // The workers read and write the model: they end before the model goes.
  JoinSampleExtraction();
  StopLoad();
  if (timer1_) timer1_->SetMode(ui::Timer::Mode::Off);
}

void KtrParser::Layout() {
  // The limits the window was made with, measured below its menu bar.
  ApplySizeLimits();
}

void KtrParser::CreateControls() {
  // Command list pane.
  tab_cmd_ = &Add<ui::TabPanel>("TabPanelCmd", 20, 99, 549, 684, std::vector<std::string>{"Filtered", "Full"});
  tab_cmd_->SetLocks(kLockAllSides);
  // Page numbers follow the tab titles: 0 is Filtered, 1 is Full.
  BeginTab(*tab_cmd_, 1);
  full_ = &Add<ui::VirtualListBox>("ListboxFull", 40, 137, 500, 626, 9);
  full_->SetLocks(kLockAllSides);
  // The list ends at 40 + 500 = 540 and the bar starts at 539, so their borders overlap by one
  // pixel.
  scroll_full_ = &Add<ui::ScrollBar>("ScrollBarFull", 539, 137, 17, 626, true);
  scroll_full_->SetLocks(kLockTop | kLockRight | kLockBottom);
  EndTab();
  BeginTab(*tab_cmd_, 0);
  filtered_ = &Add<ui::VirtualListBox>("ListboxFiltered", 40, 137, 509, 626, 9);
  filtered_->SetLocks(kLockAllSides);
  EndTab();
  // The index must be signed, or i >= 0 would never fail. Lamp 11 starts at 26 + 330 = 356 and is
  // centred at 362, as is its label below (350 + 24 / 2).
  for (int i = 11; i >= 0; --i) {
    o_dev_[static_cast<size_t>(i)] = &Add<Oval>("O_Dev" + std::to_string(i), 26 + 30 * i, 44, 12, 12);
  }
  filter_ = &Add<ui::BevelButton>("B_Filter", 20, 68, 60, 22, "Filter");
  search_ = &Add<ui::TextField>("T_Search", 80, 69, 489, 22);
  search_->SetLocks(kLockLeft | kLockTop | kLockRight);
  for (int i = 11; i >= 0; --i) {
    l_dev_[static_cast<size_t>(i)] =
        &Add<ui::Label>("L_Dev" + std::to_string(i), 20 + 30 * i, 20, 24, 20, std::to_string(i));
  }
  progress_import_ = &Add<ui::ProgressBar>("ProgressBarImport", 379, 41, 190, 10);
  progress_text_ = &Add<ui::Label>("L_ProgressImport", 380, 20, 189, 20, "-");
  progress_refresh_ = &Add<ui::ProgressBar>("ProgressBarRefresh", 379, 51, 190, 10);
  for (ui::Control* c : {static_cast<ui::Control*>(progress_import_), static_cast<ui::Control*>(progress_text_),
                         static_cast<ui::Control*>(progress_refresh_)}) {
    c->SetLocks(kLockLeft | kLockTop | kLockRight);
    c->SetVisible(false);
  }
  progress_import_->SetMaximum(45);
  progress_refresh_->SetMaximum(45);

  // Must come before the wiring below, which dereferences scroll_frame_, frame_picture_ and
  // lane_select_; they are null until the pages are made.
  CreateAnalyzerPages();

  // Load task and list timer.
  task_ = std::make_unique<ui::Task>();
  task_->SetPriority(8);
  timer1_ = std::make_unique<ui::Timer>();
  timer1_->SetPeriod(25);
  timer1_->Action = [this] { Timer1_Action(); };
  extract_task_ = std::make_unique<ui::Task>();
  extract_progress_ = std::make_unique<ExtractionProgress>();
  timer2_ = std::make_unique<ui::Timer>();
  timer2_->SetPeriod(50);
  timer2_->Action = [this] { Timer2_Action(); };
  task_->OnUpdateUI = [this](const ui::Dictionary& args) { TaskLoadKtr_UpdateUI(args); };

  WireLists();
  tab_cmd_->Change = [this] { TabPanelCmd_Change(); };
  filter_->Action = [this] { B_Filter_Action(); };
  search_->KeyDown = [this](int key) {
    if (key == ui::kKeyReturn) B_Filter_Action();
    return false;
  };
  scroll_full_->ValueChanged = [this] {
    model_.iFullFrameIndex = scroll_full_->Value();
    ShowFull();
  };
  scroll_frame_->ValueChanged = [this] {
    // The offset is the negated bar value: a bar at 40 gives a YScroll of -40.
    model_.YScroll = -scroll_frame_->Value();
    frame_picture_->Invalidate();
  };
  // A negative index, as with no selection, becomes lane 0.
  lane_select_->Change = [this] { model_.iSelectedDataLane = std::max(0, lane_select_->ListIndex()); };
  // Started only once the controls and handlers are in place; timer2_ is not started here.
  timer1_->SetMode(ui::Timer::Mode::Multiple);
}

void KtrParser::Event_Resized() {
  // iFrameID may name a frame of an earlier, longer trace: the frame view
  // then shows frame 0.
  if (!model_.Frames.empty() && Hooks().ShowFrameView) {
    Hooks().ShowFrameView(*this, model_.iFrameID < model_.Frames.size() ? model_.iFrameID : 0);
  }
  // The picture is shown from its top, and the scroll bar says so too.
  scroll_frame_->SetValue(0);
  // Set directly too, so the reset does not depend on the bar's ValueChanged handler running.
  model_.YScroll = 0;
  frame_picture_->Invalidate();
  InitFullList();
  ShowFull();
}

// ---- Accessors ----

KtrParser& KtrParserWindow() {
  KtrParser& w = ui::SingleInstance<KtrParser>::Get();
  if (!w.IsVisible()) w.Show();
  return w;
}

bool KtrParserOpen() { return ui::SingleInstance<KtrParser>::IsOpen(); }

void CloseKtrParser() {
  // Peek does not make the window, so closing a parser that was never opened does nothing.
  if (KtrParser* w = ui::SingleInstance<KtrParser>::Peek()) w->Close();
}

}  // namespace plomar::viewers
