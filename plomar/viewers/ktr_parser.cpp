#include "plomar/viewers/ktr_parser.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/load_task.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/keys.h"
#include "plomar/viewers/vcd_load.h"
#include "plomar/viewers/vcd_view.h"

namespace plomar::viewers {

namespace {

using ui::kLockBottom;
using ui::kLockLeft;
using ui::kLockRight;
using ui::kLockTop;
constexpr unsigned kLockAllSides = kLockLeft | kLockTop | kLockRight | kLockBottom;
constexpr const char* kColumnWidths = "60,32,30,30,20,20,20,45,*";

std::string Tabbed(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\t" : "") + parts[i];
  return out;
}

}  // namespace

ParserHooks& Hooks() {
  static ParserHooks hooks;
  return hooks;
}

// ---- Separator ----

Separator::Separator(ui::Window& owner, std::string name) : ui::Canvas(owner, std::move(name)) {
  Paint = [](ui::Graphics& g) {
    g.SetForeColor(ui::Color::RGB(0xA0A0A0));
    g.DrawLine(0, g.Height() / 2, g.Width(), g.Height() / 2);
  };
}

// ---- The window ----

KtrParser::KtrParser() : ui::Window("ZiravOvor Bit Stream Parser", 1034, 803) {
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
  if (Hooks().Created) Hooks().Created(*this);
}

KtrParser::~KtrParser() {
  // The workers read and write the model: they end before the model goes.
  JoinSampleExtraction();
  StopLoad();
  if (timer1_) timer1_->SetMode(ui::Timer::Mode::Off);
}

void KtrParser::Layout() {
  SetMinimumSize(900, 640);
  SetMaximumSize(32000, 32000);
}

void KtrParser::CreateControls() {
  // Command list pane.
  tab_cmd_ = &Add<ui::TabPanel>("TabPanelCmd", 20, 99, 549, 684, std::vector<std::string>{"Filtered", "Full"});
  tab_cmd_->SetLocks(kLockAllSides);
  BeginTab(*tab_cmd_, 1);
  full_ = &Add<ui::VirtualListBox>("ListboxFull", 40, 137, 500, 626, 9);
  full_->SetLocks(kLockAllSides);
  scroll_full_ = &Add<ui::ScrollBar>("ScrollBarFull", 539, 137, 17, 626, true);
  scroll_full_->SetLocks(kLockTop | kLockRight | kLockBottom);
  EndTab();
  BeginTab(*tab_cmd_, 0);
  filtered_ = &Add<ui::VirtualListBox>("ListboxFiltered", 40, 137, 509, 626, 9);
  filtered_->SetLocks(kLockAllSides);
  EndTab();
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

  // Analyzer pages.
  tab_analyzer_ = &Add<ui::TabPanel>(
      "TabPanelAnalyzer", 584, 20, 430, 763,
      std::vector<std::string>{"Frame Content", "Slaves", "Data Streams", "BRA Blocks", "Registers", "Statistics"});
  tab_analyzer_->SetLocks(kLockTop | kLockRight | kLockBottom);
  BeginTab(*tab_analyzer_, 0);
  // The time past 10 s and the GPI's bits and hex are wider than their
  // rectangles in the control font; the condensed cut shows them whole.
  Add<ui::Label>("L_TimeStamp", 604, 55, 120, 20, "T = 0.000.000.000 ns").SetCondensed(true);
  Add<ui::Label>("L_GPIValue", 733, 55, 124, 20, "GPI = 0b0000000 (0x00)").SetCondensed(true);
  Add<ui::Label>("L_FrameShape", 870, 55, 101, 20, "Shape = 48 x 2");
  Add<ui::Label>("L_DynamicSync", 604, 76, 120, 20, "Dynamic Sync = 15");
  Add<ui::Label>("L_StaticSync", 733, 76, 124, 20, "Static Sync = 0xB1");
  Add<ui::Label>("L_PHYSync", 870, 76, 101, 20, "PHY Sync = 0");
  Add<ui::Label>("L_Parity", 604, 97, 120, 20, "Parity = 0");
  Add<ui::Label>("L_BusFreq", 733, 97, 125, 20, "Freq = 12.288 MHz");
  Add<ui::Label>("Label40", 869, 97, 32, 20, "Lane");
  lane_select_ = &Add<ui::PopupMenu>("PopupLaneSelect", 903, 97, 50, 20);
  lane_select_->AddRow("0");
  lane_select_->SetListIndex(0);
  Add<ui::Label>("L_BitSlot", 604, 117, 366, 20, "-").SetTextColor(ui::Color::RGB(0x0000FF));
  frame_picture_ = &Add<ui::Canvas>("C_FramePicture", 604, 137, 350, 627);
  frame_picture_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  scroll_frame_ = &Add<ui::ScrollBar>("ScrollFrame", 954, 137, 16, 626, true);
  scroll_frame_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  scroll_frame_->SetRange(0, 48);
  scroll_frame_->SetSteps(1, 48);
  EndTab();
  BeginTab(*tab_analyzer_, 1);
  Add<ui::Label>("Label39", 604, 58, 390, 20, "Enumerated Slaves");
  slaves_ = &Add<ui::ListBox>("ListboxSlaves", 604, 83, 390, 680, 2);
  slaves_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  slaves_->SetColumnWidths("120,*");
  slaves_->SetHierarchical(false);
  EndTab();
  // The Data Streams, BRA Blocks and Registers pages: their controls are in
  // place; what they show and their handlers come with those pages.
  const auto label = [this](const char* name, int x, int y, int w, int h, const char* text,
                            unsigned locks = kLockLeft | kLockTop) -> ui::Label& {
    ui::Label& l = Add<ui::Label>(name, x, y, w, h, text);
    l.SetLocks(locks);
    return l;
  };
  const auto popup = [this](const char* name, int x, int y, int w, int h, std::vector<std::string> items, int index,
                            unsigned locks = kLockLeft | kLockTop) -> ui::PopupMenu& {
    ui::PopupMenu& p = Add<ui::PopupMenu>(name, x, y, w, h);
    p.AddRows(items);
    if (index >= 0 && index < static_cast<int>(items.size())) p.SetListIndex(index);
    p.SetLocks(locks);
    return p;
  };
  const auto field = [this](const char* name, int x, int y, int w, int h, const char* text,
                            unsigned locks = kLockLeft | kLockTop) -> ui::TextField& {
    ui::TextField& t = Add<ui::TextField>(name, x, y, w, h);
    t.SetText(text);
    t.SetLocks(locks);
    return t;
  };
  const auto numbers = [](int first, int last) {
    std::vector<std::string> items;
    for (int i = first; i <= last; ++i) items.push_back(std::to_string(i));
    return items;
  };
  constexpr unsigned kLeftBottom = kLockLeft | kLockBottom;
  BeginTab(*tab_analyzer_, 2);
  label("Label10", 604, 58, 364, 20, "Detected Port Configurations");
  data_port_ = &Add<ui::ListBox>("ListboxDataPort", 604, 90, 390, 200, 8);
  data_port_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  data_port_->SetColumnWidths("30,28,24,30,28,28,24,*");
  data_port_->SetHasHeading(true);
  data_port_->SetHierarchical(false);
  Add<Separator>("Separator7", 604, 300, 390, 8).SetLocks(kLeftBottom);
  label("Label11", 604, 320, 70, 20, "Start Frame", kLeftBottom);
  label("Label12", 804, 321, 70, 20, "End Frame", kLeftBottom);
  field("T_StartFrame", 700, 319, 80, 22, "0", kLeftBottom);
  field("T_EndFrame", 886, 320, 80, 22, "0", kLeftBottom);
  label("Label13", 604, 352, 84, 20, "Device Address", kLeftBottom);
  label("Label14", 792, 353, 82, 20, "Port Number", kLeftBottom);
  popup("PopDevAddr", 700, 351, 80, 22, numbers(1, 11), 0, kLeftBottom);
  popup("PopPortNbr", 886, 351, 80, 22, numbers(0, 14), 1, kLeftBottom);
  Add<ui::GroupBox>("GroupBox1", 604, 384, 364, 346, "Data Stream Definition").SetLocks(kLeftBottom);
  Add<ui::BevelButton>("B_CreateNewStream", 604, 740, 181, 22, "Create New Stream Definition").SetLocks(kLeftBottom);
  label("L_StartShape", 604, 337, 84, 16, "-", kLeftBottom);
  // Inside the group: they move with it.
  label("Label15", 619, 407, 120, 20, "Block Packing Mode", kLeftBottom);
  popup("PopBlockPackingMode", 750, 406, 197, 22, {"Block-per-Port", "Block-per-Channel"}, 0, kLeftBottom);
  label("Label16", 698, 575, 40, 21, "HStart", kLeftBottom);
  popup("PopHStart", 751, 575, 67, 22, numbers(0, 15), 1, kLeftBottom);
  popup("PopHStop", 881, 575, 67, 22, numbers(0, 15), 1, kLeftBottom);
  label("Label17", 823, 576, 50, 20, "HStop", kLeftBottom);
  label("Label18", 619, 575, 74, 21, "Sub-Frame :", kLeftBottom);
  label("Label19", 619, 603, 120, 20, "Block Offset", kLeftBottom);
  field("T_BlockOffset", 751, 602, 67, 24, "0", kLeftBottom);
  label("Label20", 619, 631, 120, 20, "Sub-Block Offset", kLeftBottom).SetVisible(false);
  field("T_SubBlockOffset", 750, 630, 67, 24, "0", kLeftBottom).SetVisible(false);
  label("Label21", 619, 547, 120, 20, "Sample Interval", kLeftBottom);
  label("Label22", 619, 491, 120, 20, "Number of Channels", kLeftBottom);
  field("T_SampleInterval", 750, 546, 67, 24, "1", kLeftBottom);
  label("Label23", 823, 547, 50, 20, "BitSlots", kLeftBottom);
  label("Label24", 825, 603, 50, 20, "BitSlots", kLeftBottom);
  label("Label25", 825, 631, 50, 20, "BitSlots", kLeftBottom).SetVisible(false);
  label("Label26", 619, 463, 120, 20, "Port Flow Mode", kLeftBottom);
  popup("PopPortFlowMode", 751, 462, 197, 22, {"Isochronous", "Push", "Pull", "Asynchronous"}, 0, kLeftBottom);
  label("Label27", 619, 519, 120, 20, "Sample Length", kLeftBottom);
  label("Label28", 823, 519, 50, 20, "BitSlots", kLeftBottom);
  field("T_SampleSize", 750, 518, 67, 24, "1", kLeftBottom);
  popup("PopBlockGroupCount", 751, 434, 66, 22, numbers(1, 4), 0, kLeftBottom);
  label("Label29", 619, 435, 120, 20, "Block Group Count", kLeftBottom);
  popup("PopActiveChannels", 751, 490, 67, 22, numbers(1, 8), 0, kLeftBottom);
  field("T_Dum", 823, 490, 45, 24, "", kLeftBottom).SetVisible(false);
  const ui::Color red = ui::Color::RGB(0xEB0B16), blue = ui::Color::RGB(0x0000FF);
  for (auto [name, x, y, text, visible] :
       {std::tuple{"L_SR2", 619, 704, "BRA Block Size :", false},
        std::tuple{"L_SR1", 619, 680, "Sampling Rate :", true}, std::tuple{"L_SampleRate", 766, 680, "0 kHz", true},
        std::tuple{"L_BRACapacity", 766, 704, "14 to 15 bytes", false},
        std::tuple{"L_SR3", 619, 657, "Payload Data Rate :", true},
        std::tuple{"L_PayloadRate", 766, 657, "0 kHz", true}}) {
    ui::Label& l = label(name, x, y, x == 619 ? 143 : 190, 20, text, kLeftBottom);
    l.SetBold(true);
    l.SetTextColor(red);
    l.SetVisible(visible);
  }
  label("Label38", 881, 519, 76, 20, "span over", kLeftBottom).SetTextColor(blue);
  label("L_YFrames", 881, 539, 76, 20, "0 frames", kLeftBottom).SetTextColor(blue);
  label("L_XBlocks", 881, 499, 76, 20, "0 blocks", kLeftBottom).SetTextColor(blue);
  EndTab();

  BeginTab(*tab_analyzer_, 3);
  data_bytes_ = &Add<ui::ListBox>("ListboxDataBytes", 604, 337, 364, 376, 8);
  data_bytes_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  data_bytes_->SetHierarchical(false);
  label("L_HeaderType", 604, 200, 115, 20, "Header Type : n/a");
  label("L_TargetDevice", 731, 200, 106, 20, "Target Device : n/a");
  label("L_OpCode", 849, 200, 119, 20, "BRA Opcode : n/a");
  label("L_NbrOfBytes", 604, 223, 120, 20, "Number of bytes : n/a");
  label("L_StartAddress", 731, 223, 184, 20, "Start Address :n/a");
  label("L_HeaderCRC", 604, 246, 364, 20, "Header CRC : n/a");
  label("L_HeaderResponse", 604, 279, 364, 20, "Header Response : n/a");
  // Its entries name the slave's whole address and the stream: wider than
  // the other choices, it takes room from its caption on the left.
  popup("PopDeviceDP0", 705, 58, 263, 22, {}, -1);
  Add<Separator>("Separator1", 604, 187, 364, 16);
  Add<Separator>("Separator2", 604, 264, 364, 16);
  label("L_Data", 604, 313, 35, 20, "Data");
  label("L_DataCRC", 604, 719, 364, 20, "Data CRC : n/a", kLeftBottom);
  Add<Separator>("Separator3", 604, 738, 364, 16).SetLocks(kLeftBottom);
  label("L_FooterResponse", 604, 751, 364, 20, "Footer Response : n/a", kLeftBottom);
  Add<Separator>("Separator4", 604, 298, 364, 16);
  Add<Separator>("Separator5", 604, 84, 364, 16);
  label("Label6", 604, 59, 99, 20, "Slave Data Port 0");
  label("Label1", 604, 145, 40, 20, "Block :");
  ui::ScrollBar& blocks = Add<ui::ScrollBar>("ScrollBarBlockCnt", 759, 145, 210, 20, false);
  blocks.SetEnabled(false);
  label("L_BlockCnt", 651, 145, 96, 20, "0/1");
  label("L_FrameID", 758, 169, 211, 20, "-");
  label("Label33", 646, 112, 100, 20, "Show BRA blocks");
  popup("PopBRAStats", 758, 111, 210, 22, {"All", "Idle", "Write", "Read", "Bad Write", "Bad Read"}, 0)
      .SetEnabled(false);
  EndTab();

  BeginTab(*tab_analyzer_, 4);
  popup("PopDeviceAddress", 731, 58, 237, 22, {}, -1);
  Add<Separator>("Separator6", 604, 116, 364, 16);
  label("Label8", 604, 59, 115, 20, "Slave Address");
  registers_ = &Add<ui::ListBox>("ListboxRegister", 604, 243, 364, 520, 6);
  registers_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  registers_->SetColumnWidths("60,80,*,*,*,*");
  registers_->SetHasHeading(true);
  label("Label9", 604, 218, 364, 20, "Captured register values from Control Words and BRA blocks");
  Add<Separator>("Separator8", 604, 203, 364, 16);
  Add<ui::ScrollBar>("ScrollBarRegError", 767, 177, 201, 20, false).SetEnabled(false);
  Add<ui::Label>("L_RegError", 648, 177, 115, 20, "-", ui::Label::Align::kCentre).SetLocks(kLockLeft | kLockTop);
  label("Label34", 604, 144, 159, 20, "Find R/W mismatch between");
  popup("PopRegisterMismatch", 767, 143, 201, 22, {"None", "Control Word access", "BRA access", "All"}, 0)
      .SetEnabled(false);
  field("T_RegEnd", 793, 91, 50, 22, "");
  label("Label35", 604, 93, 186, 20, "Show register content up to frame");
  EndTab();
  BeginTab(*tab_analyzer_, 5);
  Add<ui::Label>("Label36", 604, 58, 75, 20, "Number of ...");
  stats_ = &Add<ui::ListBox>("ListboxStats", 604, 83, 390, 680, 2);
  stats_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  stats_->SetColumnWidths("170,*");
  stats_->SetHierarchical(false);
  EndTab();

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
    model_.YScroll = -scroll_frame_->Value();
    frame_picture_->Invalidate();
  };
  lane_select_->Change = [this] { model_.iSelectedDataLane = std::max(0, lane_select_->ListIndex()); };
  timer1_->SetMode(ui::Timer::Mode::Multiple);
}

void KtrParser::WireLists() {
  for (ui::VirtualListBox* list : {full_, filtered_}) {
    list->SetHasHeading(true);
    list->SetColumnWidths(kColumnWidths);
    list->SetRowHeight(18);
    list->SetBoldColumn(7, true);
    list->SortColumn = [](int) { return true; };
    list->CellTextPaint = [this, list](ui::Graphics& g, int64_t row, int column, int, int) {
      return CellTextPaint(g, *list, row, column);
    };
    list->ConstructContextualMenu = [this, list](ui::MenuItem& base, int x, int y) {
      return ConstructContextualMenu(*list, base, x, y);
    };
    list->ContextualMenuAction = [this](ui::MenuItem& hit) { return ContextualMenuAction(hit); };
  }
  filtered_->SetOwnScrollBar(true);
  filtered_->SetMultipleSelection(true);
  filtered_->SetAllowDragOut(true);

  // The full list shows a window of the frames from iFullFrameIndex on.
  full_->Rows().count = [this] { return full_rows_; };
  full_->Rows().texts = [this](int64_t row, std::vector<std::string>& cells) {
    const int64_t f = model_.iFullFrameIndex + row;
    if (f < 0 || f >= static_cast<int64_t>(model_.Frames.size())) return;
    FrameRowTexts texts;
    FrameRowCells(model_.Frames[static_cast<size_t>(f)], static_cast<uint32_t>(f), Analysed(), texts);
    cells.assign(texts.begin(), texts.end());
  };
  // The filtered list is the collapsed list or the last search: the rows are
  // those frame numbers and nothing else.
  filtered_->Rows().count = [this] { return static_cast<int64_t>(FilteredFrames().size()); };
  filtered_->Rows().texts = [this](int64_t row, std::vector<std::string>& cells) {
    const auto& frames = FilteredFrames();
    if (row < 0 || static_cast<size_t>(row) >= frames.size()) return;
    const uint32_t f = frames[static_cast<size_t>(row)];
    if (f >= model_.Frames.size()) {
      cells.assign({std::to_string(f)});
      return;
    }
    FrameRowTexts texts;
    FrameRowCells(model_.Frames[f], f, Analysed(), texts);
    cells.assign(texts.begin(), texts.end());
  };

  full_->CellClick = [this](int64_t row, int, int, int) {
    if (const auto f = RowFrame(*full_, row)) {
      model_.iFullSelected = *f;
      ShowFrame(*f);
    }
    return false;
  };
  full_->KeyDown = [this](int key) { return ListboxFull_KeyDown(key); };
  full_->MouseWheel = [this](int, int, int, int notches) { return ListboxFull_MouseWheel(notches); };
  filtered_->CellClick = [this](int64_t row, int, int, int) {
    if (const auto f = RowFrame(*filtered_, row)) {
      MoveFullListTo(*f);
      ShowFrame(*f);
    }
    return false;
  };
  filtered_->KeyDown = [this](int key) { return ListboxFiltered_KeyDown(key); };
  filtered_->DragRow = [this](ui::DragItem& item, int64_t row) {
    item.private_text = "FI:" + filtered_->Rows().Cell(row, 0) + "\r\n";
    return true;
  };
}

void KtrParser::CreateMenuBar() {
  auto root = std::make_unique<ui::MenuItem>();
  ui::MenuItem& file = root->Append("FileMenu", "&File");
  file.Append("FileOpenLastCapture", "Open Last Analyzer Capture", "Ctrl+L");
  file.Append("FileOpenKTRCapture", "Open KTR Capture File", "Ctrl+O");
  file.Append("UntitledSeparator1", "-");
  file.Append("FileImportVCDtrace", "Import VCD trace");
  file.Append("UntitledSeparator2", "-");
  file.Append("FileSaveFilteredListasCSV", "Save Filtered List as CSV");
  file.Append("FileSaveFullListasCSV", "Save Full List as CSV");
  file.Append("UntitledSeparator0", "-");
  file.Append("FileExportCurrentRegisterList", "Export Current Register List", "Ctrl+R");
  file.Append("FileExportCurrentBRABlocks", "Export Current BRA Blocks", "Ctrl+B");
  file.Append("UntitledSeparator", "-");
  file.Append("FileQuit", "E&xit");
  root->Append("EditMenu", "Edit").Append("EditOptions", "Analyzer Options");
  ui::MenuItem& tools = root->Append("ToolsMenu", "Tools");
  tools.Append("ToolsGPILogicAnalyzer", "GPI Logic Analyzer");
  tools.Append("ToolsDataStreamViewer", "Data Stream Viewer");
  tools.Append("ToolsVCDTraceViewer", "VCD Trace Viewer");
  menu_ = std::make_unique<ui::MenuBar>(*this, std::move(root));
  menu_->Bind("FileOpenKTRCapture", [this] { return FileOpenKTRCapture(); });
  menu_->Bind("FileOpenLastCapture", [this] { return FileOpenLastCapture(); });
  menu_->Bind("FileExportCurrentRegisterList", [this] { return FileExportCurrentRegisterList(); });
  menu_->Bind("FileQuit", [this] {
    Close();
    return true;
  });
  menu_->Bind("EditOptions", [this] { return EditOptions(); });
  menu_->Bind("FileSaveFilteredListasCSV", [this] { return FileSaveFilteredListasCSV(); });
  menu_->Bind("FileSaveFullListasCSV", [this] { return FileSaveFullListasCSV(); });
  menu_->Bind("ToolsGPILogicAnalyzer", [this] { return ToolsGPILogicAnalyzer(); });
  menu_->Bind("ToolsDataStreamViewer", [this] { return ToolsDataStreamViewer(); });
  menu_->Bind("FileExportCurrentBRABlocks", [this] { return FileExportCurrentBRABlocks(); });
  menu_->Bind("FileImportVCDtrace", [this] { return FileImportVCDtrace(); });
  menu_->Bind("ToolsVCDTraceViewer", [this] { return ToolsVCDTraceViewer(); });
  menu_->EnableMenuItems = [this] { EnableMenuItems(); };
  EnableMenuItems();
}

void KtrParser::EnableMenuItems() {
  menu_->SetEnabled("ToolsGPILogicAnalyzer", model_.flgFileDecoded == 1);
  menu_->SetEnabled("ToolsDataStreamViewer", data_port_->Rows().SelCount() > 0 && !SampleExtractionRunning());
  menu_->SetEnabled("ToolsVCDTraceViewer", model_.flgVCDLoaded == 1);
}

// ---- Command lists ----

const std::vector<uint32_t>& KtrParser::FilteredFrames() const {
  return shows_search_ ? model_.iSearchResults : model_.iFilteredID;
}

std::optional<uint32_t> KtrParser::RowFrame(ui::VirtualListBox& list, int64_t row) const {
  if (&list == filtered_) {
    const auto& frames = FilteredFrames();
    if (row < 0 || static_cast<size_t>(row) >= frames.size()) return std::nullopt;
    const uint32_t f = frames[static_cast<size_t>(row)];
    if (f >= model_.Frames.size()) return std::nullopt;
    return f;
  }
  if (row < 0 || row >= full_rows_) return std::nullopt;
  const int64_t f = model_.iFullFrameIndex + row;
  if (f < 0 || f >= static_cast<int64_t>(model_.Frames.size())) return std::nullopt;
  return static_cast<uint32_t>(f);
}

FrameRowTexts KtrParser::RowTexts(ui::VirtualListBox& list, int64_t row) const {
  FrameRowTexts texts;
  if (const auto f = RowFrame(list, row)) FrameRowCells(model_.Frames[*f], *f, Analysed(), texts);
  return texts;
}

void KtrParser::InitFullList() {
  const int height = full_->Widget() ? full_->Widget()->GetSize().GetHeight() : full_->Height();
  full_rows_ = FullListRowCount(height, full_->RowHeight());
  full_->Rows().ClearSelection();
  full_->RowsChanged();
}

void KtrParser::ShowFull() {
  ui::VirtualRows& rows = full_->Rows();
  rows.ClearSelection();
  const int64_t selected = model_.iFullSelected - model_.iFullFrameIndex;
  if (model_.iFullSelected >= 0 && selected >= 0 && selected < full_rows_ &&
      model_.iFullSelected < static_cast<int64_t>(model_.Frames.size())) {
    rows.SetListIndex(selected);
  }
  full_->Invalidate();
}

void KtrParser::ShowFiltered(bool searchResults) {
  shows_search_ = searchResults;
  filtered_->Rows().ClearSelection();
  filtered_->SetScrollPosition(0);
  filtered_->RowsChanged();
}

void KtrParser::RefreshFiltered() { filtered_->Invalidate(); }

bool KtrParser::CellTextPaint(ui::Graphics& g, ui::VirtualListBox& list, int64_t row, int column) {
  std::string name;
  if (column == 7) {
    if (const auto f = RowFrame(list, row); f && model_.Frames[*f].Command) {
      FrameRowTexts texts;
      FrameRowCells(model_.Frames[*f], *f, true, texts);
      name = texts[7];
    }
  }
  if (const auto color = CommandCellColor(column, name)) g.SetForeColor(ui::Color::RGB(*color));
  return false;
}

bool KtrParser::ListboxFull_MouseWheel(int notches) {
  const int64_t last = model_.Frames.LastIndex();
  const auto target = WheelTarget(model_.iFullFrameIndex, notches, last);
  if (!target) return false;
  model_.iFullFrameIndex = *target;
  // While a trace is still being listed the bar may not reach the frames
  // read so far: its range grows with them, so bar and wheel agree.
  if (scroll_full_->Maximum() < last) scroll_full_->SetRange(0, static_cast<int>(last));
  if (scroll_full_->Value() != *target) {
    scroll_full_->SetValue(static_cast<int>(*target));
  } else {
    ShowFull();
  }
  return false;
}

bool KtrParser::ListboxFull_KeyDown(int key) {
  ui::VirtualRows& rows = full_->Rows();
  if (key == ui::kKeyEscape) {
    model_.iFullSelected = -1;
    rows.ClearSelection();
    full_->Invalidate();
    return false;
  }
  const int64_t last = model_.Frames.LastIndex();
  if (key == ui::kKeyHome || key == ui::kKeyEnd || key == ui::kKeyPageUp || key == ui::kKeyPageDown) {
    // The rows are only the visible frames: these keys move through the
    // trace and show the frame they land on, instead of a highlight alone.
    if (last < 0) return true;
    const int64_t from = model_.iFullSelected >= 0 ? model_.iFullSelected : model_.iFullFrameIndex;
    const int64_t page = std::max<int64_t>(full_rows_, 1);
    int64_t frame = 0;
    if (key == ui::kKeyEnd) frame = last;
    if (key == ui::kKeyPageUp) frame = from - page;
    if (key == ui::kKeyPageDown) frame = from + page;
    frame = std::clamp<int64_t>(frame, 0, last);
    MoveFullListTo(static_cast<uint32_t>(frame));
    ShowFrame(static_cast<uint32_t>(frame));
    return true;
  }
  if (key != ui::kKeyUp && key != ui::kKeyDown) return false;
  model_.flgShowBitSlot = 0;
  int64_t target = rows.ListIndex() + (key == ui::kKeyUp ? -1 : 1);
  if (target < 0) {
    model_.iFullFrameIndex = std::max<int64_t>(0, model_.iFullFrameIndex - 1);
    scroll_full_->SetValue(static_cast<int>(model_.iFullFrameIndex));
    ShowFull();
    rows.SetListIndex(0);
    target = 0;
  } else if (target >= full_rows_) {
    model_.iFullFrameIndex = std::max<int64_t>(0, std::min(model_.iFullFrameIndex + 1, last));
    if (scroll_full_->Maximum() < last) scroll_full_->SetRange(0, static_cast<int>(last));
    scroll_full_->SetValue(static_cast<int>(model_.iFullFrameIndex));
    ShowFull();
    rows.SetListIndex(full_rows_ - 1);
    target = full_rows_ - 1;
  }
  if (const auto f = RowFrame(*full_, target)) {
    model_.iFullSelected = *f;
    ShowFrame(*f);
  }
  return false;
}

bool KtrParser::ListboxFiltered_KeyDown(int key) {
  ui::VirtualRows& rows = filtered_->Rows();
  if (key == ui::kKeyEscape) {
    rows.ClearSelection();
    filtered_->Invalidate();
    return false;
  }
  if (key != ui::kKeyUp && key != ui::kKeyDown) return false;
  const int64_t count = rows.RowCount();
  if (count == 0) return false;
  model_.flgShowBitSlot = 0;
  const int64_t target = std::clamp<int64_t>(rows.ListIndex() + (key == ui::kKeyUp ? -1 : 1), 0, count - 1);
  if (const auto f = RowFrame(*filtered_, target)) {
    MoveFullListTo(*f);
    ShowFrame(*f);
  }
  return false;
}

void KtrParser::MoveFullListTo(uint32_t frame) {
  if (scroll_full_->Maximum() < static_cast<int64_t>(frame)) scroll_full_->SetRange(0, static_cast<int>(frame));
  scroll_full_->SetValue(static_cast<int>(frame));
  model_.iFullSelected = frame;
  model_.iFullFrameIndex = frame;
  ShowFull();
  if (full_rows_ > 0) full_->Rows().SetListIndex(0);
}

void KtrParser::ShowFrame(uint32_t frame) {
  if (frame >= model_.Frames.size()) return;
  model_.iFrameID = frame;
  model_.flgShowBitSlot = 0;
  // The frame view also sets the device status strip from the PINGs shown.
  if (Hooks().ShowFrameView) Hooks().ShowFrameView(*this, frame);
  if (model_.flgShowVCD == 1 && Hooks().MoveVCDView) Hooks().MoveVCDView(*this, frame);
}

bool KtrParser::ConstructContextualMenu(ui::VirtualListBox& list, ui::MenuItem& base, int x, int y) {
  const int column = list.ColumnFromXY(x, y);
  const int64_t row = list.RowFromXY(x, y);
  std::vector<std::string> entries;
  if (column == 1) {
    entries = CommandListMenuEntries(model_, column, nullptr);
  } else if (Analysed() && row >= 0) {
    const FrameRowTexts texts = RowTexts(list, row);
    entries = CommandListMenuEntries(model_, column, &texts);
  }
  for (size_t i = 0; i < entries.size(); ++i) base.Append("Entry" + std::to_string(i), entries[i]);
  return true;
}

bool KtrParser::ContextualMenuAction(ui::MenuItem& hit) {
  std::string caption = hit.caption;
  for (char& c : caption) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (caption.find("show") != std::string::npos) {
    model_.flgShowGPI = 1;
    if (Hooks().ShowGpiView) Hooks().ShowGpiView(*this, model_.iFrameID);
  }
  return false;
}

void KtrParser::RefreshStatistics() {
  ui::RowModel& rows = stats_->Rows();
  rows.RemoveAllRows();
  if (!Analysed()) return;
  for (const StatRow& r : StatisticsRows(model_)) {
    const int row = rows.AddRow(r.label);
    if (r.kind == StatRowKind::Section) {
      rows.SetCellBold(row, 0, true);
      rows.SetCellAlignment(row, 0, ui::CellAlign::Left);
    } else if (r.kind == StatRowKind::Item) {
      rows.SetCellAlignment(row, 0, ui::CellAlign::Right);
      rows.SetCell(row, 1, r.value);
    }
  }
}

// ---- Search ----

void KtrParser::B_Filter_Action() {
  std::string text = search_->Text();
  const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
  if (blank) {
    ShowFiltered(false);
    return;
  }
  // The analysis results are incomplete until the load's views are updated.
  if (!Analysed()) return;
  SearchEvents(model_, text);
  ShowFiltered(true);
}

void KtrParser::TabPanelCmd_Change() {
  const bool filtered = tab_cmd_->Value() == 0;
  filter_->SetEnabled(filtered);
  search_->SetEnabled(filtered);
  if (filtered) {
    filtered_->SetFocus();
  } else {
    full_->SetFocus();
  }
}

// ---- Loading ----

void KtrParser::Timer1_Action() {
  const size_t before = model_.iFilteredID.size();
  const ListTick tick = ListTimerTick(model_);
  if (tick.examined) {
    progress_import_->SetMaximum(static_cast<int>(tick.importMaximum));
    progress_import_->SetValue(static_cast<int>(tick.importValue));
    progress_refresh_->SetMaximum(static_cast<int>(tick.refreshMaximum));
    progress_refresh_->SetValue(static_cast<int>(tick.refreshValue));
  }
  if (model_.iFilteredID.size() != before && !shows_search_) filtered_->RowsChanged();
  if (tick.finished) {
    const int64_t last = model_.Frames.LastIndex();
    scroll_full_->SetRange(0, static_cast<int>(std::max<int64_t>(last, 0)));
    scroll_full_->SetValue(0);
    model_.iFullFrameIndex = scroll_full_->Value();
    ShowFull();
  }
}

void KtrParser::TaskLoadKtr_UpdateUI(const ui::Dictionary& args) {
  for (const auto& [key, value] : args) {
    // Events of a load that was stopped are dropped.
    if (ui::AsInteger(value) != load_generation_) continue;
    if (key == "LoadKtr") {
      if (Hooks().ClearBRAControls) Hooks().ClearBRAControls(*this);
      progress_import_->SetMaximum(6);
      progress_import_->SetValue(0);
      progress_refresh_->SetMaximum(100);
      progress_refresh_->SetValue(0);
      progress_text_->SetText("Load KTR capture...");
      progress_import_->SetVisible(true);
      progress_refresh_->SetVisible(true);
      progress_text_->SetVisible(true);
      data_port_->Rows().RemoveAllRows();
      registers_->Rows().RemoveAllRows();
      stats_->Rows().RemoveAllRows();
      data_bytes_->Rows().RemoveAllRows();
      InitFullList();
    } else if (key == "Update") {
      model_.flgResultsPending = 0;
      // Error frames get their own rows once both the listing and the analysis are done.
      const size_t rowsBefore = model_.iFilteredID.size();
      AddErrorRows(model_);
      if (model_.iFilteredID.size() != rowsBefore && !shows_search_) filtered_->RowsChanged();
      progress_import_->SetValue(3);
      progress_text_->SetText("Update Controls...");
      if (Hooks().RefreshPages) Hooks().RefreshPages(*this);
      if (auto* devices = FindAs<ui::PopupMenu>("PopDeviceAddress"); devices && devices->ListCount() > 0) {
        devices->SetListIndex(0);
      }
      RefreshStatistics();
      lane_select_->DeleteAllRows();
      for (int64_t lane = 0; lane < model_.iNbrOfLanes; ++lane) lane_select_->AddRow(std::to_string(lane));
      RefreshFiltered();
      ShowFull();
    } else if (key == "Finished") {
      progress_import_->SetValue(6);
      progress_text_->SetText("Finished");
      if (lane_select_->ListCount() > 0) lane_select_->SetListIndex(0);
    } else if (key == "Hide") {
      progress_import_->SetVisible(false);
      progress_text_->SetVisible(false);
      progress_refresh_->SetVisible(false);
      progress_import_->SetValue(0);
      progress_text_->SetText("");
    }
  }
}

void KtrParser::StopLoad() {
  // An extraction reads the frames and streams that a load replaces.
  if (JoinSampleExtraction()) {
    progress_import_->SetVisible(false);
    progress_text_->SetVisible(false);
  }
  if (!task_ || task_->GetState() == ui::Thread::State::NotRunning) return;
  task_->Kill();
  task_->Join();
}

void KtrParser::StartLoad(const std::filesystem::path& target) {
  StopLoad();
  const int64_t generation = ++load_generation_;
  task_->OnRun = [this, target, generation](ui::Task& task) { RunLoadTask(model_, task, target, generation); };
  task_->Start();
}

void KtrParser::CloseViewers() {
  if (model_.flgShowDataStream != 0 && Hooks().CloseDataStreamView) Hooks().CloseDataStreamView(*this);
  if (model_.flgShowGPI != 0 && Hooks().CloseGpiView) Hooks().CloseGpiView(*this);
  if (model_.flgShowVCD != 0 && Hooks().CloseVCDView) Hooks().CloseVCDView(*this);
}

std::filesystem::path KtrParser::LastCapturePath() {
  return platform::NativePath("C:\\Qvo\\ZiravOvor\\tmp\\grabdata.ktr");
}

bool KtrParser::FileOpenKTRCapture() {
  const std::string chosen = ui::GetDialogs().OpenFile("Open KTR Capture File", {{"KTR capture", {"ktr"}}}, "");
  model_.TargetKtrFile = chosen;
  if (!chosen.empty()) LoadTarget();
  return true;
}

bool KtrParser::FileOpenLastCapture() {
  model_.TargetKtrFile = LastCapturePath();
  if (platform::Exists(model_.TargetKtrFile)) LoadTarget();
  return true;
}

void KtrParser::LoadTarget() {
  CloseViewers();
  // A load in progress is stopped and the new file loaded from its start,
  // so the rows and the frames they name stay together.
  StopLoad();
  model_.iFilteredID.clear();
  ShowFiltered(false);
  StartLoad(model_.TargetKtrFile);
}

bool KtrParser::FileImportVCDtrace() {
  if (Hooks().ShowVCDLoad) {
    Hooks().ShowVCDLoad(*this);
  } else {
    VCDLoadWindow();
  }
  Module1::flgVCDLoadOpen = 1;
  return true;
}

bool KtrParser::SaveList(const std::string& proposed,
                         const std::function<int64_t(const std::filesystem::path&)>& writer,
                         const std::string& typeName) {
  const std::string file = ui::GetDialogs().SaveFile("Save", {{typeName, {"csv", "txt"}}}, proposed, "");
  if (file.empty()) return true;
  if (writer(file) < 0) ui::MsgBox(std::string(kWriteFailureMessage));
  return true;
}

bool KtrParser::FileSaveFilteredListasCSV() {
  if (!Analysed()) return true;
  return SaveList(
      "FilteredCommandList.csv",
      [this](const std::filesystem::path& p) { return FileSaveFilteredList(model_, FilteredFrames(), true, p); },
      "Command List");
}

bool KtrParser::FileSaveFullListasCSV() {
  if (!Analysed()) return true;
  return SaveList(
      "FullCommandList.csv", [this](const std::filesystem::path& p) { return FileSaveFullList(model_, p); },
      "Command List");
}

bool KtrParser::FileExportCurrentRegisterList() {
  // The register list's writer comes with the Registers page.
  if (!Analysed() || !Hooks().FileSaveRegisters) return true;
  return SaveList(
      "RegisterList.csv", [this](const std::filesystem::path& p) { return Hooks().FileSaveRegisters(*this, p); },
      "Register List");
}

bool KtrParser::FileExportCurrentBRABlocks() {
  if (model_.iBraSlaveID == -1) return true;
  if (!Analysed() || !Hooks().FileSaveBRABlocks) return true;
  return SaveList(
      "BRA_Blocks.csv", [this](const std::filesystem::path& p) { return Hooks().FileSaveBRABlocks(*this, p); },
      "BRA Block Content");
}

bool KtrParser::EditOptions() {
  ParserOptions& options = ParserOptionsWindow();
  options.Show();
  return true;
}

bool KtrParser::ToolsGPILogicAnalyzer() {
  model_.flgShowGPI = 1;
  if (Hooks().ShowGpiView) Hooks().ShowGpiView(*this, 0);
  return true;
}

bool KtrParser::ToolsDataStreamViewer() {
  if (Hooks().StartSampleExtraction) Hooks().StartSampleExtraction(*this);
  return true;
}

bool KtrParser::ToolsVCDTraceViewer() {
  if (model_.flgVCDLoaded == 1 && Hooks().ShowVCDView) Hooks().ShowVCDView(*this);
  return true;
}

void KtrParser::Event_Resized() {
  // iFrameID may name a frame of an earlier, longer trace: the frame view
  // then shows frame 0.
  if (!model_.Frames.empty() && Hooks().ShowFrameView) {
    Hooks().ShowFrameView(*this, model_.iFrameID < model_.Frames.size() ? model_.iFrameID : 0);
  }
  // The picture is shown from its top, and the scroll bar says so too.
  scroll_frame_->SetValue(0);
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
  if (KtrParser* w = ui::SingleInstance<KtrParser>::Peek()) w->Close();
}

// ---- Analyzer options ----

ParserOptions::ParserOptions() : ui::Window("Analyzer Options", 600, 124) {
  SetMinimumSize(64, 64);
  BeginBuild();
  parity_ = &Add<ui::CheckBox>(
      "CB_ParityCheck", 27, 20, 553, 20,
      "Compute Parity based on captured bit values.  Parity is anyway verified by the hardware itself");
  dyn_sync_ = &Add<ui::CheckBox>("CB_DynSyncCheck", 27, 52, 553, 20,
                                 "Compute Dynamic Sync validity based on control word values.");
  extract_ = &Add<ui::CheckBox>("CB_ExtractCW", 27, 84, 553, 20, "Extract Control Word from frame content.");
  EndBuild();
  const auto flag = [](int64_t TraceModel::*member) -> int64_t* {
    KtrParser* parser = ui::SingleInstance<KtrParser>::Peek();
    return parser != nullptr ? &(parser->Model().*member) : nullptr;
  };
  const auto bind = [flag](ui::CheckBox* box, int64_t TraceModel::*member) {
    box->Action = [box, flag, member] {
      if (int64_t* f = flag(member)) *f = box->Value() ? 1 : 0;
    };
  };
  bind(parity_, &TraceModel::flgCheckParity);
  bind(dyn_sync_, &TraceModel::flgCheckDynSync);
  bind(extract_, &TraceModel::flgExtractCW);
  on_open = [this, flag] {
    BeginBuild();
    if (int64_t* f = flag(&TraceModel::flgCheckParity)) parity_->SetValue(*f == 1);
    if (int64_t* f = flag(&TraceModel::flgCheckDynSync)) dyn_sync_->SetValue(*f == 1);
    if (int64_t* f = flag(&TraceModel::flgExtractCW)) extract_->SetValue(*f == 1);
    EndBuild();
  };
}

ParserOptions& ParserOptionsWindow() { return ui::SingleInstance<ParserOptions>::Get(); }

bool ParserOptionsOpen() { return ui::SingleInstance<ParserOptions>::IsOpen(); }

}  // namespace plomar::viewers
