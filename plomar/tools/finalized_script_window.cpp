/*
 * Shows the last finalized script in three tabs: its operations as an expandable list, its XML
 * text and its BRA blocks. Instance builds the one window and runs its opening, which loads the
 * script into rows_; the list then asks rows_ for texts, colours and fold state each time it
 * paints. Expanding or collapsing changes rows_, moves the selection to match and tells the list
 * that its rows changed. Saving, sending and the work of the BRA tab are handed to the hooks in
 * actions and bra_page, and an unset hook simply does nothing.
 */
#include "plomar/tools/finalized_script_window.h"

#include <algorithm>
#include <filesystem>

#include <wx/frame.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "platform/files.h"
#include "plomar/generation/script_view_menu.h"
#include "plomar/model/module1.h"
#include "plomar/ui/keys.h"
#include "plomar/workspace/main_actions.h"

namespace plomar::generation {

namespace {

using ui::kLockBottom;
using ui::kLockLeft;
using ui::kLockRight;
using ui::kLockTop;
// Locks tie a control's edges to those of its surroundings. Locked on two opposite edges it
// stretches with them; with kLB it keeps its size and follows the bottom.
constexpr unsigned kLT = kLockLeft | kLockTop;
constexpr unsigned kLB = kLockLeft | kLockBottom;
constexpr unsigned kLTB = kLockLeft | kLockTop | kLockBottom;
constexpr unsigned kAll = kLockLeft | kLockTop | kLockRight | kLockBottom;

// Width of the disclosure triangle at the left of an operation row.
constexpr int kTriangle = 14;

// A horizontal line.
class Separator : public ui::Control {
 public:
  Separator(ui::Window& owner, std::string name) : Control(owner, std::move(name)) {
    Attach(new wxStaticLine(ParentWidget(), wxID_ANY));
  }
};

}  // namespace

namespace {
// The open window. A closed frame is destroyed only when the toolkit is idle,
// so the window stops being the open one at its close, and a new one can
// open at once.
ScriptView* open_window = nullptr;
}  // namespace

// Resizable, with close and minimize only.
ScriptView::ScriptView()
    : ui::Window(
          "Finalize Script", kWidth, kHeight,
          {.style = wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX, .min = {kWidth, kMinHeight}, .max = {32000, 32000}}),
      rows_(nullptr) {
  // The menu bar first, then the content at its size below it.
  menu_ = std::make_unique<ui::MenuBar>(*this, CopyMenuTree(MenuBar2()));
  SetContentSize(kWidth, kHeight);
  BeginBuild();
  CreateControls();
  EndBuild();
  BindHandlers();
  // AddMenuHandlers.
  menu_->Bind("FileSaveXMLScript", [this] { return FileSaveXMLScript(); });
  menu_->Bind("FileSandXMLtoTrafficGenerator", [this] { return FileSandXMLtoTrafficGenerator(); });
  menu_->Bind("FileSaveAsScriptFile", [this] { return FileSaveAsScriptFile(); });
  menu_->Bind("FileQuitXml", [this] { return FileQuitXml(); });
  // The File items' shortcuts are taken before any control sees the key: a
  // list that reads keys itself would otherwise swallow them.
  if (wxFrame* f = Frame()) {
    // The handler holds only a weak pointer, so a key that arrives after the object is gone is not
    // passed to it. Skip lets each key that is no File shortcut go on to the focused control.
    f->Bind(wxEVT_CHAR_HOOK, [this, alive = std::weak_ptr<bool>(alive_)](wxKeyEvent& e) {
      if (!alive.lock() || !FileShortcut(e)) e.Skip();
    });
  }
  on_open = [this] {
    Event_Open();
    Show();
  };
  on_resized = [this] { Event_Resized(); };
  on_cancel_close = [this] { return Event_CancelClose(); };
  on_close = [this] {
    // Compared first, because a newer window may already be the open one when this one closes.
    if (open_window == this) open_window = nullptr;
    workspace::WithdrawOtherWindow(workspace::OtherWindow::ScriptView);
  };
}

ScriptView::~ScriptView() { *alive_ = false; }


ScriptView& ScriptView::Instance() {
  if (open_window == nullptr) {
    auto* w = new ScriptView();
    // Set before RunOpen, so that a hook which asks for the window during the opening gets this
    // one instead of building a second.
    open_window = w;
    w->on_destroyed.push_back([w] {
      // The pointer is normally cleared at the close already; this covers a frame that is
      // destroyed without one.
      if (open_window == w) open_window = nullptr;
      // The object may still be on the stack of its own close; the
      // program's end frees it too when it closes with the program.
      ui::DeleteLater([w] { delete w; });
    });
    w->RunOpen();
  }
  return *open_window;
}

ScriptView* ScriptView::IfOpen() { return open_window; }

ScriptView& ScriptView::Reopen() {
  // Event_CancelClose never refuses, and the close clears open_window, so Instance below builds a
  // fresh window that reads the latest script.
  if (ScriptView* open = IfOpen()) open->Close();
  return Instance();
}

// Builds the controls tab by tab; those added between BeginTab and EndTab belong to that page. It
// has to run before BindHandlers, which uses the pointers and the task made here without checking
// them.
void ScriptView::CreateControls() {
  TabPanel1 = &Add<ui::TabPanel>("TabPanel1", 20, 14, 926, 732,
                                 std::vector<std::string>{"Finalized Script", "XML content", "BRA Blocks"});
  TabPanel1->SetLocks(kAll);

  BeginTab(*TabPanel1, 0);
  ScriptListbox = &Add<ui::VirtualListBox>("ScriptListbox", 32, 65, 902, 635, ScriptRows::kColumns);
  ScriptListbox->SetLocks(kAll);
  // The fixed columns take 64 + 36 + 218 = 318 pixels and the last one the rest. Column 0 must
  // have room for the triangle as well as the index.
  ScriptListbox->SetColumnWidths("64,36,218,*");
  ScriptListbox->SetHasHeading(false);
  ScriptListbox->SetOwnScrollBar(true);
  B_SaveScriptFile = &Add<ui::BevelButton>("B_SaveScriptFile", 32, 712, 140, 24, "Save As Script File");
  B_SaveScriptFile->SetLocks(kLB);
  // Without the focus, a click on the button leaves the arrow keys with the list, where they
  // expand and collapse rows.
  B_SaveScriptFile->SetAcceptFocus(false);
  L_Warning = &Add<ui::Label>("L_Warning", 184, 712, 750, 20, "-");
  EndTab();

  BeginTab(*TabPanel1, 1);
  B_SaveXML = &Add<ui::BevelButton>("B_SaveXML", 32, 712, 140, 24, "Save XML Script");
  B_SaveXML->SetLocks(kLB);
  B_SaveXML->SetAcceptFocus(false);
  XMLTextArea = &Add<ui::TextArea>("XMLTextArea", 32, 65, 902, 635);
  XMLTextArea->SetLocks(kAll);
  XMLTextArea->SetReadOnly(true);
  B_SendXML = &Add<ui::BevelButton>("B_SendXML", 184, 712, 140, 24, "Send XML to TG");
  B_SendXML->SetLocks(kLB);
  B_SendXML->SetAcceptFocus(false);
  L_XMLWarning = &Add<ui::Label>("L_XMLWarning", 336, 712, 598, 20, "-");
  EndTab();

  BeginTab(*TabPanel1, 2);
  C_FramePicture = &Add<ui::Canvas>("C_FramePicture", 21, 37, 350, 707);
  C_FramePicture->SetLocks(kLTB);
  // Starts where the canvas ends, at 21 + 350 = 371, and both are locked alike, so they stay side
  // by side at any window height.
  ScrollFrame = &Add<ui::ScrollBar>("ScrollFrame", 371, 38, 16, 706, true);
  ScrollFrame->SetLocks(kLTB);
  ScrollFrame->SetRange(0, 48);
  ScrollFrame->SetSteps(1, 48);
  ScrollFrame->SetLiveScroll(true);
  // The group boxes come before what they hold, so they are drawn beneath it.
  GroupBoxBRAData = &Add<ui::GroupBox>("GroupBoxBRAData", 399, 126, 531, 575, "BRA Block Content");
  GroupBoxBRAData->SetLocks(kLTB);
  GroupBox2 = &Add<ui::GroupBox>("GroupBox2", 399, 52, 531, 62, "BRA Transaction to Edit / Visualize");
  B_Regenerate = &Add<ui::BevelButton>("B_Regenerate", 790, 713, 140, 22, "Regenerate BRA file");
  B_Regenerate->SetLocks(kLB);
  L_BRAProgress = &Add<ui::Label>("L_BRAProgress", 399, 713, 151, 20, "-");
  L_BRAProgress->SetLocks(kLB);
  L_BRAProgress->SetVisible(false);
  ProgressBarBRA = &Add<ui::ProgressBar>("ProgressBarBRA", 554, 714, 224, 20);
  ProgressBarBRA->SetLocks(kLB);
  ProgressBarBRA->SetMaximum(100);
  ProgressBarBRA->SetValue(50);
  ProgressBarBRA->SetVisible(false);

  Label2 = &Add<ui::Label>("Label2", 410, 77, 70, 20, "Transaction");
  PopBRATransaction = &Add<ui::PopupMenu>("PopBRATransaction", 483, 76, 435, 22);

  // Each check box is at least as wide as GTK needs for its box and caption.
  // Inside GroupBoxBRAData, which keeps its width and follows the page's
  // bottom: a lock to its bottom is a lock to the page's, one to its right
  // edge keeps the control in place.
  CB_HeaderType = &Add<ui::CheckBox>("CB_HeaderType", 419, 152, 96, 20, "Header Type :");
  L_HeaderType = &Add<ui::Label>("L_HeaderType", 519, 152, 70, 20, "Active");
  CB_TargetDevice = &Add<ui::CheckBox>("CB_TargetDevice", 596, 152, 102, 20, "Target Device :");
  L_TargetDevice = &Add<ui::Label>("L_TargetDevice", 704, 152, 22, 20, "15");
  CB_BRAOpcode = &Add<ui::CheckBox>("CB_BRAOpcode", 749, 152, 97, 20, "BRA Opcode :");
  L_BRA_Opcode = &Add<ui::Label>("L_BRA_Opcode", 849, 152, 41, 20, "Write");
  CB_NbrOfByte = &Add<ui::CheckBox>("CB_NbrOfByte", 419, 174, 120, 20, "Number of bytes :");
  L_NbrOfBytes = &Add<ui::Label>("L_NbrOfBytes", 543, 174, 41, 20, "470");
  CB_StartAddress = &Add<ui::CheckBox>("CB_StartAddress", 596, 174, 102, 20, "Start Address :");
  L_StartAddress = &Add<ui::Label>("L_StartAddress", 702, 174, 70, 20, "0xFFFFFFFF");
  CB_HeaderCRC = &Add<ui::CheckBox>("CB_HeaderCRC", 419, 196, 96, 20, "Header CRC :");
  L_HeaderCRC = &Add<ui::Label>("L_HeaderCRC", 519, 196, 65, 20, "0xFF");
  CB_CorruptHeaderCRC = &Add<ui::CheckBox>("CB_CorruptHeaderCRC", 595, 196, 137, 20, "Corrupt Header CRC");
  Separator1 = &Add<Separator>("Separator1", 419, 218, 471, 10);
  CB_DataBytes = &Add<ui::CheckBox>("CB_DataBytes", 419, 228, 102, 20, "Data Bytes");
  ListboxData = &Add<ui::ListBox>("ListboxData", 419, 253, 471, 360, 10);
  ListboxData->SetLocks(kLTB);
  ListboxData->SetHierarchical(false);
  ListboxData->SetHasHeading(false);
  CB_DataCRC = &Add<ui::CheckBox>("CB_DataCRC", 419, 625, 84, 20, "Data CRC :");
  CB_DataCRC->SetLocks(kLB);
  L_DataCRC = &Add<ui::Label>("L_DataCRC", 507, 625, 72, 20, "0xFF");
  L_DataCRC->SetLocks(kLB);
  CB_CorruptDataCRC = &Add<ui::CheckBox>("CB_CorruptDataCRC", 591, 625, 137, 20, "Corrupt Data CRC");
  CB_CorruptDataCRC->SetLocks(kLB);
  Separator2 = &Add<Separator>("Separator2", 419, 648, 471, 10);
  Separator2->SetLocks(kLB);
  CB_FooterResponse = &Add<ui::CheckBox>("CB_FooterResponse", 419, 663, 114, 20, "Footer Response");
  CB_FooterResponse->SetLocks(kLB);
  PopFooterResponse = &Add<ui::PopupMenu>("PopFooterResponse", 537, 662, 88, 22);
  PopFooterResponse->SetLocks(kLB);
  // The order fixes the list indexes, from 0 for None to 3 for ACK+NAK; code that works with the
  // index depends on it.
  PopFooterResponse->AddRows({"None", "ACK", "NAK", "ACK+NAK"});
  PopFooterResponse->SetListIndex(0);
  PopFooterResponse->SetEnabled(false);
  L_BlockCounter = &Add<ui::Label>("L_BlockCounter", 790, 662, 100, 20, "1/1");
  L_BlockCounter->SetLocks(kLB);
  // Right alignment makes a longer counter grow to the left. Its right edge, 790 + 100 = 890, is
  // that of the data list, 419 + 471.
  if (auto* text = dynamic_cast<wxStaticText*>(L_BlockCounter->Widget())) {
    text->SetWindowStyleFlag(text->GetWindowStyleFlag() | wxALIGN_RIGHT);
  }
  ScrollOverFrame = &Add<ui::ScrollBar>("ScrollOverFrame", 902, 152, 16, 529, true);
  ScrollOverFrame->SetLocks(kLTB);  // right-locked inside a box that never widens
  // Holds the single position 0 until Event_Open knows the number of blocks.
  ScrollOverFrame->SetRange(0, 0);
  ScrollOverFrame->SetSteps(1, 48);
  ScrollOverFrame->SetLiveScroll(true);
  EndTab();
  TabPanel1->SetValue(0);

  TaskBuildBRABlocks = std::make_unique<ui::Task>();
  TaskBuildBRABlocks->SetPriority(5);
}

// Connects the controls to rows_ and to the hooks. The lambdas read rows_ and the hooks when they
// are called and keep no copies, so ShowScript can replace the script, and a hook can be set
// later, without binding again.
void ScriptView::BindHandlers() {
  ui::VirtualRows& list = ScriptListbox->Rows();
  list.count = [this] { return rows_.RowCount(); };
  list.texts = [this](int64_t row, std::vector<std::string>& cells) { RowTexts(row, cells); };
  ScriptListbox->CellTextPaint = [this](ui::Graphics& g, int64_t row, int column, int x, int y) {
    // The list box has no background hook of its own: the cell is filled
    // here unless the row shows the selection.
    if (!ScriptListbox->Rows().Selected(row)) ScriptListbox_CellBackgroundPaint(g, row, column);
    ScriptListbox_CellTextPaint(g, row, column, x, y);
    g.SetBold(rows_.Bold(row, column));
    // False leaves the drawing of the text to the list, with the size, colour and weight set
    // above. Only column 0 of an operation row is drawn here in full.
    if (column != 0 || !rows_.IsFolder(row)) return false;
    // Column 0 of an operation row: the disclosure triangle, then the index.
    const bool open = rows_.Expanded(row);
    // The triangle is centred on the row's height. In a row 20 high mid is 10: the open one runs
    // (3,7), (11,7), (7,13) and points down, the closed one (4,6), (10,10), (4,14) and points
    // right.
    const int mid = g.Height() / 2;
    // Kept because the triangle's colour replaces it; the index is drawn in it again afterwards,
    // or in white on a selected row.
    const ui::Color text = g.ForeColor();
    const bool selected = ScriptListbox->Rows().Selected(row);
    g.SetForeColor(selected ? ui::Color{0xFF, 0xFF, 0xFF} : ui::Color{0x60, 0x60, 0x60});
    if (open) {
      g.FillPolygon({3, mid - 3, 11, mid - 3, 7, mid + 3});
    } else {
      g.FillPolygon({4, mid - 4, 10, mid, 4, mid + 4});
    }
    g.SetForeColor(selected ? ui::Color{0xFF, 0xFF, 0xFF} : text);
    // Starts at 14, clear of the triangle, whose rightmost point is at 11. True tells the list
    // that the cell is already drawn.
    g.DrawString(rows_.Cell(row, 0), kTriangle, y);
    return true;
  };
  ScriptListbox->CellClick = [this](int64_t row, int column, int x, int) {
    // Only the triangle's 14 pixels toggle a row. Any other click returns false and stays with the
    // list, for instance to select the row.
    if (column != 0 || x >= kTriangle || !rows_.IsFolder(row)) return false;
    if (rows_.Expanded(row)) {
      ScriptListbox_CollapseRow(row);
    } else {
      ScriptListbox_ExpandRow(row);
    }
    return true;
  };
  ScriptListbox->KeyDown = [this](int key) {
    const int64_t row = ScriptListbox->Rows().ListIndex();
    // The index is negative when no row is selected. Detail rows cannot be folded, so their keys
    // are left to the list too.
    if (row < 0 || !rows_.IsFolder(row)) return false;
    if (key == ui::kKeyRight && !rows_.Expanded(row)) {
      ScriptListbox_ExpandRow(row);
      return true;
    }
    if (key == ui::kKeyLeft && rows_.Expanded(row)) {
      ScriptListbox_CollapseRow(row);
      return true;
    }
    return false;
  };

  B_SaveScriptFile->Action = [this] {
    if (actions.saveScriptFile) actions.saveScriptFile(*this);
  };
  B_SaveXML->Action = [this] {
    if (actions.saveXml) actions.saveXml(*this);
  };
  B_SendXML->Action = [this] {
    if (actions.sendXml) actions.sendXml(*this);
  };

  // The BRA page: each event goes to the page's hook when one is bound.
  C_FramePicture->Paint = [this](ui::Graphics& g) {
    if (bra_page.framePaint) bra_page.framePaint(*this, g);
  };
  C_FramePicture->MouseWheel = [this](int x, int y, int dx, int dy) {
    // With no hook bound the result is false, so the wheel event counts as unhandled.
    return bra_page.frameWheel && bra_page.frameWheel(*this, x, y, dx, dy);
  };
  ScrollFrame->ValueChanged = [this] {
    if (bra_page.scrollFrameChanged) bra_page.scrollFrameChanged(*this);
  };
  ScrollOverFrame->ValueChanged = [this] {
    if (bra_page.scrollOverFrameChanged) bra_page.scrollOverFrameChanged(*this);
  };
  for (ui::CheckBox* box : {CB_CorruptHeaderCRC, CB_CorruptDataCRC, CB_HeaderType, CB_StartAddress, CB_HeaderCRC,
                            CB_NbrOfByte, CB_BRAOpcode, CB_TargetDevice, CB_DataBytes, CB_DataCRC, CB_FooterResponse}) {
    // The name is captured by value because the loop variable is gone when a box is clicked; it
    // tells the shared hook which box it was.
    box->Action = [this, name = box->Name()] {
      if (bra_page.checkBox) bra_page.checkBox(*this, name);
    };
  }
  PopFooterResponse->Change = [this] {
    if (bra_page.footerResponseChanged) bra_page.footerResponseChanged(*this);
  };
  PopBRATransaction->Change = [this] {
    if (bra_page.transactionChanged) bra_page.transactionChanged(*this);
  };
  B_Regenerate->Action = [this] {
    if (bra_page.regenerate) bra_page.regenerate(*this);
  };
  // The task may outlive the window: it reaches it only while it is open.
  std::weak_ptr<bool> alive = alive_;
  TaskBuildBRABlocks->OnRun = [this, alive](ui::Task& task) {
    if (alive.lock() && bra_page.taskRun) bra_page.taskRun(*this, task);
  };
  TaskBuildBRABlocks->OnUpdateUI = [this, alive](const ui::Dictionary& args) {
    if (alive.lock() && bra_page.taskUpdateUI) bra_page.taskUpdateUI(*this, args);
  };
}

void ScriptView::RowTexts(int64_t row, std::vector<std::string>& cells) const { rows_.Texts(row, cells); }

// Fills a new window from the last finalized script. The order counts: ShowScript loads rows_,
// ShowXml reads the script from it, and the page's own open hook runs last, when the controls
// already hold their first values.
void ScriptView::Event_Open() {
  if (main_props) main_props->flgScriptViewOpen = 1;
  // The registered function looks the window up when it runs and holds no pointer, so it does
  // nothing if the window has closed. on_close withdraws the entry.
  workspace::RegisterOtherWindow(workspace::OtherWindow::ScriptView, [] {
    if (ScriptView* open = IfOpen()) open->Close();
  });
  SetIcon();
  iBlockID = 0;
  GroupBoxBRAData->SetEnabled(false);
  B_Regenerate->SetEnabled(false);
  cHeaderType = 0x007FFF;
  cTargetDevice = 0xC000FF;
  cOpCode = 0x007FFF;
  cNbrOfBytes = 0xC000FF;
  cStartAddress = 0x007FFF;
  cHeaderCRC = 0xC000FF;
  cDataBytes = 0x000000;
  cDataCRC = 0xC000FF;
  cFooterResponse = 0x007FFF;
  ShowScript();
  ShowXml();
  // Stays 1 while the code below sets the controls and runs the open hook, so handlers called
  // meanwhile can tell the opening from a user's change. A return added in between would leave it
  // raised.
  flgRefreshControls = 1;
  // The opening's choice of a transaction starts no task, so the blocks
  // counted here are those the page shows.
  const auto blocks = static_cast<int64_t>(Module1::BRABlocks.size());
  // Blocks count from 0 on the bar and from 1 in the label: with 12 blocks the bar runs from 0 to
  // 11 and the counter starts at "Block 1 / 12".
  ScrollOverFrame->SetRange(0, static_cast<int>(blocks - 1));
  ScrollOverFrame->SetValue(0);
  L_BlockCounter->SetText("Block " + std::to_string(iBlockID + 1) + " / " + std::to_string(blocks));
  if (bra_page.open) bra_page.open(*this);
  flgRefreshControls = 0;
}

void ScriptView::Event_Resized() {
  if (bra_page.resized) bra_page.resized(*this);
}

bool ScriptView::Event_CancelClose() {
  // The flag is cleared here, as the close is asked for, and the false below lets every close go
  // ahead.
  if (main_props) main_props->flgScriptViewOpen = 0;
  return false;
}

void ScriptView::SetIcon() {
  // A missing icon leaves the platform's own, without a message.
  const std::filesystem::path folder = Module1::ResourcesFolder();
  if (folder.empty()) return;
  const std::filesystem::path icon = folder / "Plomar.ico";
  if (platform::Exists(icon)) SetIconFile(icon.string());
}

void ScriptView::ShowScript() {
  // Cleared before the rows are replaced, since an index into the old script could point at an
  // unrelated row, or past the end, of the new one.
  ScriptListbox->Rows().ClearSelection();
  rows_ = ScriptRows(LastFinalizedScript());
  // Told after the replacement, so that the list asks for the new row count.
  ScriptListbox->RowsChanged();
  const SizeLine line = BuildSizeLine(CountScriptSize(rows_.Script().operations));
  L_Warning->SetTextColor(ui::Color::RGB(line.colour));
  L_Warning->SetText(line.text);
}

void ScriptView::ShowXml() {
  // Takes the XML from the script that ShowScript stored, so both tabs show the same one;
  // ShowScript must have run first.
  const XmlPage page = BuildXmlPage(rows_.Script().xml);
  L_XMLWarning->SetText(page.warning);
  XMLTextArea->SetText(page.text);
}

void ScriptView::ScriptListbox_ExpandRow(int64_t row) {
  const int64_t before = rows_.RowCount();
  if (!rows_.Expand(row)) return;
  const int64_t added = rows_.RowCount() - before;
  ui::VirtualRows& list = ScriptListbox->Rows();
  const int64_t selected = list.ListIndex();
  // Rows below the expanded one move down, and the selection goes with them. If row 3 gains 4
  // rows, a selection on 5 moves to 9, while one on 3 or above stays.
  if (selected > row) list.SetListIndex(selected + added);
  ScriptListbox->RowsChanged();
}

void ScriptView::ScriptListbox_CollapseRow(int64_t row) {
  const int64_t before = rows_.RowCount();
  if (!rows_.Collapse(row)) return;
  const int64_t removed = before - rows_.RowCount();
  ui::VirtualRows& list = ScriptListbox->Rows();
  const int64_t selected = list.ListIndex();
  // If row 3 loses its 4 rows, 4 to 7, a selection on 9 lies beyond 3 + 4 and moves to 5. One on 6
  // was on a row that vanishes, so it goes to row 3 itself.
  if (selected > row + removed) {
    list.SetListIndex(selected - removed);
  } else if (selected > row) {
    list.SetListIndex(row);
  }
  ScriptListbox->RowsChanged();
}

bool ScriptView::ScriptListbox_CellBackgroundPaint(ui::Graphics& g, int64_t row, int) {
  uint32_t colour = 0;
  // A row without a colour of its own is left unfilled and keeps the list's background.
  if (!rows_.Background(row, colour)) return false;
  g.SetForeColor(ui::Color::RGB(colour));
  g.FillRect(0, 0, g.Width(), g.Height());
  return false;
}

bool ScriptView::ScriptListbox_CellTextPaint(ui::Graphics& g, int64_t row, int column, int, int) {
  g.SetTextSize(kRowTextSize);
  uint32_t colour = 0;
  // Cells without a colour of their own are drawn in black. It is set on every call, so that no
  // colour carries over from a cell painted before.
  if (!rows_.TextColour(row, column, colour)) colour = 0;
  g.SetForeColor(ui::Color::RGB(colour));
  return false;
}

bool ScriptView::FileShortcut(const wxKeyEvent& e) {
  // Alt is ruled out because AltGr on some keyboard layouts arrives as Ctrl+Alt and must still
  // type its character.
  if (!e.ControlDown() || e.AltDown()) return false;
  const int code = e.GetKeyCode();
  if (code < 'A' || code > 'Z') return false;
  // Builds the text as the menu items spell it: S with Control and Shift held gives
  // "Ctrl+Shift+S". The comparison below is exact, so an item's shortcut must use this order and a
  // capital letter.
  const std::string shortcut = std::string(e.ShiftDown() ? "Ctrl+Shift+" : "Ctrl+") + static_cast<char>(code);
  ui::MenuItem* file = menu_->Find("FileMenu");
  if (file == nullptr) return false;
  for (const auto& item : file->children) {
    if (!item->IsSeparator() && item->shortcut == shortcut) {
      // Dispatching by name takes the way of the bound menu handlers, so key and menu item do the
      // same. The true that follows keeps the key from the focused control.
      menu_->Dispatch(item->name);
      return true;
    }
  }
  return false;
}

// Without a hook the item returns true, so it counts as handled although nothing is saved; the two
// handlers below work the same way.
bool ScriptView::FileSaveXMLScript() { return actions.menuSaveXml ? actions.menuSaveXml(*this) : true; }

bool ScriptView::FileSandXMLtoTrafficGenerator() {
  return actions.menuSendXml ? actions.menuSendXml(*this) : true;
}

bool ScriptView::FileSaveAsScriptFile() {
  return actions.menuSaveScriptFile ? actions.menuSaveScriptFile(*this) : true;
}

bool ScriptView::FileQuitXml() {
  // The window's own close, as its close box: the program keeps running.
  Close();
  return true;
}

}  // namespace plomar::generation
