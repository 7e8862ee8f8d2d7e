/*
 * Connects a script window's BRA controls to its BRAPageLogic in both directions.
 * InstallBRABlocksPage sets ScriptView's hooks; the open hook makes a page, stores it in the map
 * behind Pages() under the window's address and opens its logic, and the other event hooks look
 * the page up with Of and do nothing when there is none. User input goes from hook to page to
 * logic, and the logic answers through the BRAPageView methods, which write to the controls.
 * Controls set in code go through Quietly, so that their change events do not come back to the
 * logic as user input.
 */
#include "plomar/tools/bra_blocks_page.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/tools/bra_frame_pictures.h"
#include "plomar/ui/core/dialogs.h"

namespace plomar::tools {

namespace {

using generation::BRAField;
using generation::ScriptView;

// Owns the pages: erasing an entry destroys its page and with it the logic. The window's address
// serves as the key only, so it can still be erased while the window is being destroyed.
std::map<const ScriptView*, std::unique_ptr<BRABlocksPage>>& Pages() {
  static std::map<const ScriptView*, std::unique_ptr<BRABlocksPage>> pages;
  return pages;
}

// The field check boxes: the field, the window's flag and the value label.
struct FieldBox {
  const char* name;
  BRAField field;
  int64_t ScriptView::*flag;
  // Null for a field without a value label; HighlightLabel then sets just the flag. Flag and label
  // are pointers to members, so one constant table serves every window.
  ui::Label* ScriptView::*label;
};
constexpr FieldBox kFieldBoxes[] = {
    {"CB_HeaderType", BRAField::kHeaderType, &ScriptView::flgShowHeaderType, &ScriptView::L_HeaderType},
    {"CB_TargetDevice", BRAField::kTargetDevice, &ScriptView::flgShowTargetDevice, &ScriptView::L_TargetDevice},
    {"CB_BRAOpcode", BRAField::kOpcode, &ScriptView::flgShowBRAOpcode, &ScriptView::L_BRA_Opcode},
    {"CB_NbrOfByte", BRAField::kNbrOfBytes, &ScriptView::flgShowNbrOfBytes, &ScriptView::L_NbrOfBytes},
    {"CB_StartAddress", BRAField::kStartAddress, &ScriptView::flgShowStartAddress, &ScriptView::L_StartAddress},
    {"CB_HeaderCRC", BRAField::kHeaderCRC, &ScriptView::flgShowHeaderCRC, &ScriptView::L_HeaderCRC},
    {"CB_DataBytes", BRAField::kDataBytes, &ScriptView::flgShowDataBytes, nullptr},
    {"CB_DataCRC", BRAField::kDataCRC, &ScriptView::flgShowDataCRC, &ScriptView::L_DataCRC},
    {"CB_FooterResponse", BRAField::kFooterResponse, &ScriptView::flgShowFooter, nullptr},
};

ui::CheckBox* Box(ScriptView& w, const std::string& name) { return w.FindAs<ui::CheckBox>(name); }

}  // namespace

// The logic receives *this as its view, and it is the last member declared, so w_ and quiet_ are
// set before the logic can call back.
BRABlocksPage::BRABlocksPage(ScriptView& window, int endDelayMs)
    : w_(window), logic_(std::make_unique<generation::BRAPageLogic>(*this, endDelayMs)) {}

// The logic goes first: its build stops before the controls it reports to.
BRABlocksPage::~BRABlocksPage() { logic_.reset(); }

BRABlocksPage* BRABlocksPage::Of(const ScriptView& window) {
  // Looks up with find, since operator[] would leave an empty entry for a window without a page.
  const auto it = Pages().find(&window);
  return it == Pages().end() ? nullptr : it->second.get();
}

void BRABlocksPage::SetTransactions(const std::vector<std::string>& texts, int chosen) {
  // Clearing and refilling the list can raise change events; without Quietly, TransactionChanged
  // would pass a passing index to the logic. A negative chosen selects nothing after the fill.
  Quietly([&] {
    w_.PopBRATransaction->DeleteAllRows();
    w_.PopBRATransaction->AddRows(texts);
    if (chosen >= 0) w_.PopBRATransaction->SetListIndex(chosen);
  });
}

void BRABlocksPage::EnableBlockControls(bool enabled) {
  w_.GroupBoxBRAData->SetEnabled(enabled);
  w_.B_Regenerate->SetEnabled(enabled);
}

void BRABlocksPage::FocusDataList() { w_.ListboxData->SetFocus(); }

// Copies the logic's state into the window's own properties. The logic is the source and nothing
// is read back, so a value written to these properties elsewhere lasts only until the next Sync.
void BRABlocksPage::Sync() {
  w_.iBlockID = logic_->BlockID();
  w_.iSet = logic_->Choice().set;
  w_.iStream = logic_->Choice().stream;
  w_.YScroll = logic_->YScroll();
}

void BRABlocksPage::SetBlockScroll(int64_t maximum, int64_t value) {
  Sync();
  Quietly([&] {
    // The range goes in before the value, so that the value is set against the new limits. A
    // negative maximum becomes 0.
    w_.ScrollOverFrame->SetRange(0, static_cast<int>(std::max<int64_t>(maximum, 0)));
    w_.ScrollOverFrame->SetValue(static_cast<int>(value));
  });
}

void BRABlocksPage::SetBlockCounter(const std::string& text) {
  Sync();
  w_.L_BlockCounter->SetText(text);
}

void BRABlocksPage::ShowProgress(const generation::BRAProgress& p) {
  w_.ProgressBarBRA->SetMaximum(p.maximum);
  w_.ProgressBarBRA->SetValue(p.value);
  w_.ProgressBarBRA->SetVisible(p.visible);
  w_.L_BRAProgress->SetText(p.label);
  // A label left after the build (an unreadable file, what was not built)
  // stays in sight, and takes the hidden bar's room to be read whole.
  ui::Control& label = *w_.L_BRAProgress;
  const ui::Control& bar = *w_.ProgressBarBRA;
  // While the bar shows, the label ends 4 pixels before it; otherwise it reaches the bar's right
  // edge. With the label at 100 and a bar at 300 that is 200 wide, the widths are 196 and 400.
  const int width = (p.visible ? bar.Left() - 4 : bar.Left() + bar.Width()) - label.Left();
  if (width > 0 && width != label.Width()) label.SetBounds(label.Left(), label.Top(), width, label.Height());
  w_.L_BRAProgress->SetVisible(p.visible || !p.label.empty());
}

// Fills the page in stages. The data rows are cleared first, so they never outlast their block.
// When nothing is shown the labels keep their old texts; when the block is shown but not active,
// the labels are updated while the list stays empty and the footer and CRC controls keep their
// state.
void BRABlocksPage::ShowValues(const generation::BRAValueTexts& t) {
  w_.ListboxData->Rows().RemoveAllRows();
  if (!t.shown) return;
  w_.L_HeaderType->SetText(t.headerType);
  w_.L_TargetDevice->SetText(t.targetDevice);
  w_.L_BRA_Opcode->SetText(t.opcode);
  w_.L_NbrOfBytes->SetText(t.nbrOfBytes);
  w_.L_StartAddress->SetText(t.startAddress);
  w_.L_HeaderCRC->SetText(t.headerCRC);
  w_.L_DataCRC->SetText(t.dataCRC);
  if (!t.active) return;
  for (const auto& cells : t.dataRows) {
    const int row = w_.ListboxData->Rows().AddRow();
    for (size_t k = 0; k < cells.size(); ++k) w_.ListboxData->Rows().SetCell(row, static_cast<int>(k), cells[k]);
  }
  // The footer choice is open for reads and the corrupt data CRC box for writes, so exactly one of
  // the two is enabled for an active block.
  w_.PopFooterResponse->SetEnabled(!t.write);
  // A negative footerEntry leaves the user's choice as it is, and an unchanged one is not set
  // again.
  if (t.footerEntry >= 0 && t.footerEntry != w_.PopFooterResponse->ListIndex()) {
    Quietly([&] { w_.PopFooterResponse->SetListIndex(t.footerEntry); });
  }
  w_.CB_CorruptDataCRC->SetEnabled(t.write);
}

int BRABlocksPage::FooterEntry() const { return w_.PopFooterResponse->ListIndex(); }

void BRABlocksPage::HighlightLabel(BRAField field, bool on) {
  for (const FieldBox& b : kFieldBoxes) {
    if (b.field != field) continue;
    // The flag is set before the label is tested, so that fields without a label, such as
    // kDataBytes, are still recorded as highlighted.
    w_.*b.flag = on ? 1 : 0;
    if (b.label == nullptr) return;
    ui::Label* label = w_.*b.label;
    label->SetBold(on);
    label->SetTextColor(ui::Color::RGB(on ? generation::BRAFieldColour(field) : 0x000000));
  }
}

void BRABlocksPage::SetFrameScroll(int maximum, int value) {
  const generation::BRAGrid& grid = logic_->Grid();
  // HSize and the scrollable flag come from the grid, which Sync does not cover, so they are
  // copied here.
  w_.HSize = grid.columnWidth;
  w_.flgFrameScrollable = grid.scrollable ? 1 : 0;
  Sync();
  Quietly([&] {
    w_.ScrollFrame->SetVisible(true);
    w_.ScrollFrame->SetRange(0, std::max(maximum, 0));
    w_.ScrollFrame->SetSteps(1, generation::kBRARowPitch);
    // std::clamp needs its upper bound to be no less than its lower one, hence the inner max. A
    // maximum of -20 with a value of 15 gives the range 0 to 0 and the value 0.
    w_.ScrollFrame->SetValue(std::clamp(value, 0, std::max(maximum, 0)));
  });
}

// Redraws from the requested layer upwards and reuses the cached pictures below it. kAll draws all
// three, kValue just the digits, and any other request the channel and the digits. A layer that
// has not been drawn yet is drawn whatever was asked for.
void BRABlocksPage::DrawLayers(Layers layers) {
  const generation::BRAGrid& grid = logic_->Grid();
  if (layers == Layers::kAll || !w_.pFrameSlots) {
    w_.pFrameSlots = DrawBRAFrame(grid, Module1::iFrameRows, Module1::iFrameCols);
    ++counts_.grid;
  }
  if (layers != Layers::kValue || !w_.pChannel) {
    w_.pChannel = DrawBRAChannel(*w_.pFrameSlots, logic_->ChannelSlots(), logic_->StreamColour());
    ++counts_.channel;
  }
  const std::vector<generation::BRADigit> digits = logic_->ValueDigits();
  if (Module1::BRABlocks.empty()) {
    // Without blocks there are no digits to draw, so both pointers share the channel picture and
    // the value count stays put. Sharing does no harm, as the drawing functions work on copies.
    w_.pFrame = w_.pChannel;
  } else {
    w_.pFrame = DrawBRAValue(*w_.pChannel, digits, logic_->Highlights());
    ++counts_.value;
  }
  w_.C_FramePicture->SetBackdrop(w_.pFrame);
}

void BRABlocksPage::Repaint() {
  Sync();
  w_.C_FramePicture->Invalidate();
}

void BRABlocksPage::ShowMessage(const std::string& text) { ui::MsgBox(text); }

int BRABlocksPage::CanvasWidth() const { return w_.C_FramePicture->Width(); }
int BRABlocksPage::CanvasHeight() const { return w_.C_FramePicture->Height(); }

void BRABlocksPage::Paint(ui::Graphics& g) {
  // Scrolling moves the finished picture by YScroll, so the layers need no redrawing for it.
  if (w_.pFrame) g.DrawPicture(*w_.pFrame, 0, logic_->YScroll());
}

// Takes the box's state from the control and routes it by name. The two corrupt boxes are handled
// apart because they are not in kFieldBoxes; a name found nowhere has no effect.
void BRABlocksPage::CheckBox(const std::string& name) {
  ui::CheckBox* box = Box(w_, name);
  if (box == nullptr) return;
  const bool checked = box->Value();
  if (name == "CB_CorruptHeaderCRC") {
    logic_->CorruptHeaderCRC(checked);
    return;
  }
  if (name == "CB_CorruptDataCRC") {
    logic_->CorruptDataCRC(checked);
    return;
  }
  for (const FieldBox& b : kFieldBoxes) {
    if (name == b.name) logic_->Highlight(b.field, checked);
  }
}

void BRABlocksPage::FooterChanged() {
  if (!quiet_) logic_->ChooseFooter(w_.PopFooterResponse->ListIndex());
}

void BRABlocksPage::TransactionChanged() {
  if (quiet_) return;
  w_.strBRATransaction = w_.PopBRATransaction->Text();
  logic_->ChooseTransaction(w_.PopBRATransaction->ListIndex());
}

void InstallBRABlocksPage(int endDelayMs) {
  generation::ScriptViewBRAPage& hooks = ScriptView::bra_page;
  hooks.open = [endDelayMs](ScriptView& w) {
    auto page = std::make_unique<BRABlocksPage>(w, endDelayMs);
    BRABlocksPage* raw = page.get();
    // The page enters the map before its logic is opened, so that hooks fired while Open fills the
    // controls already find it through Of.
    Pages()[&w] = std::move(page);
    w.on_destroyed.push_back([key = &w] { Pages().erase(key); });
    std::vector<Content> contents;
    {
      // The lock covers just the copy. Open then works from this snapshot, without holding up
      // other users of the store.
      std::lock_guard<std::recursive_mutex> lock(Messages::StoreLock());
      contents = Messages::ChannelContent;
    }
    raw->Logic().Open(contents);
    const auto& entries = raw->Logic().Entries();
    const int chosen = raw->Logic().Chosen();
    // SetTransactions selects its row quietly, so TransactionChanged does not run for it and the
    // property has to be set here. It is empty when nothing is chosen.
    w.strBRATransaction = chosen >= 0 ? entries[static_cast<size_t>(chosen)].text : "";
  };
  hooks.resized = [](ScriptView& w) {
    if (BRABlocksPage* p = BRABlocksPage::Of(w)) p->Logic().Resized();
  };
  hooks.framePaint = [](ScriptView& w, ui::Graphics& g) {
    if (BRABlocksPage* p = BRABlocksPage::Of(w)) p->Paint(g);
  };
  hooks.frameWheel = [](ScriptView& w, int, int, int, int dy) {
    if (BRABlocksPage* p = BRABlocksPage::Of(w)) p->Logic().Wheel(dy);
    return false;
  };
  hooks.scrollFrameChanged = [](ScriptView& w) {
    BRABlocksPage* p = BRABlocksPage::Of(w);
    // Changes made by SetFrameScroll arrive here too; the Quiet test keeps them from being sent
    // back to the logic as scrolling.
    if (p != nullptr && !p->Quiet()) p->Logic().ScrollFrameTo(w.ScrollFrame->Value());
  };
  hooks.scrollOverFrameChanged = [](ScriptView& w) {
    BRABlocksPage* p = BRABlocksPage::Of(w);
    if (p != nullptr && !p->Quiet()) p->Logic().StepTo(w.ScrollOverFrame->Value());
  };
  hooks.checkBox = [](ScriptView& w, const std::string& name) {
    if (BRABlocksPage* p = BRABlocksPage::Of(w)) p->CheckBox(name);
  };
  hooks.footerResponseChanged = [](ScriptView& w) {
    if (BRABlocksPage* p = BRABlocksPage::Of(w)) p->FooterChanged();
  };
  hooks.transactionChanged = [](ScriptView& w) {
    if (BRABlocksPage* p = BRABlocksPage::Of(w)) p->TransactionChanged();
  };
  hooks.regenerate = [](ScriptView& w) {
    if (BRABlocksPage* p = BRABlocksPage::Of(w)) p->Logic().Regenerate();
  };
  // The page builds on a task of its own.
  hooks.taskRun = nullptr;
  hooks.taskUpdateUI = nullptr;
}

}  // namespace plomar::tools
