#include "plomar/viewers/bra_page.h"

#include <exception>
#include <string>
#include <vector>

#include "plomar/trace/bra_blocks.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/list_box.h"

namespace plomar::viewers {

namespace {

// The page of the one parser window; expires with the window's controls,
// whose handlers hold it.
struct BraPageRegistry {
  KtrParser* parser = nullptr;
  std::weak_ptr<BraPage> page;
};
BraPageRegistry& TheBraPageRegistry() {
  static BraPageRegistry registry;
  return registry;
}

void WithPage(KtrParser& p, void (BraPage::*method)()) {
  if (BraPage* page = BraPageOf(p)) (page->*method)();
}

}  // namespace

BraPage* BraPageOf(KtrParser& parser) {
  BraPageRegistry& r = TheBraPageRegistry();
  if (r.parser != &parser) return nullptr;
  return r.page.lock().get();
}

void InstallBraPage() {
  ParserHooks& hooks = Hooks();
  ChainHook(hooks.Created, [](KtrParser& p) {
    auto page = std::make_shared<BraPage>(p);
    TheBraPageRegistry() = {&p, page};
    page->Wire();
  });
  // After the Data Streams page's list, as the analysis refreshes its pages.
  ChainHook(hooks.RefreshPages, [](KtrParser& p) { WithPage(p, &BraPage::RefreshPages); });
  ChainHook(hooks.RefreshDP0List, [](KtrParser& p) { WithPage(p, &BraPage::RefreshDP0List); });
  ChainHook(hooks.ClearBRAControls, [](KtrParser& p) { WithPage(p, &BraPage::ClearBRAControls); });
  hooks.FileSaveBRABlocks = [](KtrParser& p, const std::filesystem::path& file) -> int64_t {
    BraPage* page = BraPageOf(p);
    return page != nullptr ? page->FileSaveBRABlocks(file) : -2;
  };
}

BraPage::BraPage(KtrParser& parser) : parser_(parser) {}

void BraPage::Wire() {
  const std::shared_ptr<BraPage> self = shared_from_this();
  Popup("PopDeviceDP0").Change = [self] { self->PopDeviceDP0_Change(); };
  Popup("PopBRAStats").Change = [self] { self->PopBRAStats_Change(); };
  ui::ScrollBar& blocks = Blocks();
  blocks.SetLiveScroll(false);
  blocks.ValueChanged = [self] { self->ScrollBarBlockCnt_ValueChanged(); };
}

bool BraPage::LoadRunning() const { return parser_.Model().flgResultsPending == 1; }

// ---- Stream choice and reset ----

void BraPage::RefreshDP0List() {
  try {
    dp0_rows_.Reset(DP0StreamRows(M()));
    ShowDP0Rows();
  } catch (const std::exception&) {
    ui::MsgBox("Error in RefreshDP0List");
  }
}

void BraPage::ShowDP0Rows() {
  ui::PopupMenu& streams = Popup("PopDeviceDP0");
  streams.DeleteAllRows();
  streams.AddRows(dp0_rows_.Shown());
}

void BraPage::RefreshPages() {
  // A stream chosen while an import ran names a stream of the capture it
  // replaced.
  if (M().iBraSlaveID >= 0) ClearBRAControls();
  RefreshDP0List();
}

void BraPage::ShowNoBlock() {
  Label("L_FrameID").SetText("");
  Label("L_BlockCnt").SetText("0/1");
  ShowFields(BRANotDecodedTexts());
}

void BraPage::ShowFields(const BRABlockTexts& t) {
  Label("L_TargetDevice").SetText(t.TargetDevice);
  Label("L_OpCode").SetText(t.OpCode);
  Label("L_NbrOfBytes").SetText(t.NbrOfBytes);
  Label("L_StartAddress").SetText(t.StartAddress);
  Label("L_HeaderCRC").SetText(t.HeaderCRC);
  Label("L_HeaderResponse").SetText(t.HeaderResponse);
  Label("L_DataCRC").SetText(t.DataCRC);
  Label("L_FooterResponse").SetText(t.FooterResponse);
  ui::RowModel& rows = parser_.ListboxDataBytes().Rows();
  rows.RemoveAllRows();
  for (const auto& cells : t.DataRows) {
    const int row = rows.AddRow(cells[0]);
    for (int c = 1; c < 8; ++c) rows.SetCell(row, c, cells[static_cast<size_t>(c)]);
  }
}

void BraPage::ClearBRAControls() {
  try {
    // The indexes would name a stream of the next capture that nobody chose;
    // forgotten first, the scroll bar's rewind below shows no block.
    M().iBraSlaveID = M().iBraPortID = M().iBraStreamID = -1;
    ui::PopupMenu& classes = Popup("PopBRAStats");
    classes.DeleteAllRows();
    classes.SetEnabled(false);
    Blocks().SetValue(0);
    Blocks().SetEnabled(false);
    ShowNoBlock();
    // The header type of a block of the old capture would be the only
    // detail left of it.
    Label("L_HeaderType").SetText("Header Type : n/a");
  } catch (const std::exception&) {
    ui::MsgBox("Error in ClearBraControls");
  }
}

void BraPage::PopDeviceDP0_Change() {
  if (LoadRunning()) return;
  const std::string row = Popup("PopDeviceDP0").Text();
  // A range of streams: its rows take the pop-up's place, none chosen.
  if (dp0_rows_.Open(row)) {
    ShowDP0Rows();
    return;
  }
  // A row of no stream of this trace (an earlier trace's, or none chosen)
  // is ignored.
  const auto choice = ResolveDP0Row(M(), row);
  if (!choice) return;
  CutBRAStream(M(), choice->slave, choice->port, choice->stream);
  RefreshBRAStats(choice->slave, choice->port, choice->stream);
  M().CapturedDevices[static_cast<size_t>(choice->slave)].ExtractBRARegisters();
  // The Registers page lists the accesses just found for its device.
  if (ui::PopupMenu* devices = parser_.FindAs<ui::PopupMenu>("PopDeviceAddress");
      devices != nullptr && devices->ListIndex() >= 0) {
    devices->SetListIndex(devices->ListIndex());
  }
  Popup("PopBRAStats").SetEnabled(true);
  Blocks().SetEnabled(true);
  M().iBraSlaveID = choice->slave;
  M().iBraPortID = choice->port;
  M().iBraStreamID = choice->stream;
  Popup("PopBRAStats").SetListIndex(0);
}

// ---- Class choice and stepping ----

void BraPage::RefreshBRAStats(int64_t slave, int64_t port, int64_t stream) {
  ui::PopupMenu& classes = Popup("PopBRAStats");
  classes.DeleteAllRows();
  const Stream* s = FindBRAStream(M(), slave, port, stream);
  if (s == nullptr) return;
  classes.AddRows(BRAStatsRows(*s));
}

void BraPage::PopBRAStats_Change() {
  if (LoadRunning()) return;
  const int64_t code = BRAClassOfRow(Popup("PopBRAStats").Text());
  if (code < 0) return;
  const Stream* s = FindBRAStream(M(), M().iBraSlaveID, M().iBraPortID, M().iBraStreamID);
  if (s == nullptr) return;
  M().iBraShow = static_cast<uint8_t>(code);
  ui::ScrollBar& blocks = Blocks();
  blocks.SetValue(0);
  const size_t count = BRAClassSize(*s, code);
  if (count == 0) {
    // A stream without blocks: nothing to step through or show.
    blocks.SetEnabled(false);
    ShowNoBlock();
    Label("L_HeaderType").SetText("Header Type : n/a");
    return;
  }
  blocks.SetEnabled(true);
  blocks.SetRange(0, static_cast<int>(count - 1));
  Label("L_BlockCnt").SetText("1/" + std::to_string(count));
  const int64_t block = BRAClassBlock(*s, code, 0);
  if (block >= 0) ShowBRABlock(s->BRABlocks[static_cast<size_t>(block)], static_cast<uint32_t>(block));
}

void BraPage::ScrollBarBlockCnt_ValueChanged() {
  if (LoadRunning() || M().iBraSlaveID < 0) return;
  const Stream* s = FindBRAStream(M(), M().iBraSlaveID, M().iBraPortID, M().iBraStreamID);
  if (s == nullptr) return;
  const int64_t position = Blocks().Value();
  const int64_t block = BRAClassBlock(*s, M().iBraShow, position);
  if (block < 0) return;
  Label("L_BlockCnt").SetText(std::to_string(position + 1) + "/" + std::to_string(BRAClassSize(*s, M().iBraShow)));
  const BRABlockView b = s->BRABlocks[static_cast<size_t>(block)];
  ShowBRABlock(b, static_cast<uint32_t>(block));
  // The command list and the frame view follow to the block's frame; a frame
  // the capture lacks moves neither.
  const auto frame = static_cast<uint32_t>(b.Frame);
  if (frame >= M().Frames.size()) return;
  parser_.MoveFullListTo(frame);
  parser_.ShowFrame(frame);
}

void BraPage::ShowBRABlock(const BRABlockView& block, uint32_t index) {
  const BRABlockTexts t = DescribeBRABlock(block, index);
  Label("L_FrameID").SetText(t.FrameID);
  Label("L_HeaderType").SetText(t.HeaderType);
  ShowFields(t);
}

// ---- Export ----

int64_t BraPage::FileSaveBRABlocks(const std::filesystem::path& file) {
  if (file.empty()) return -1;
  if (LoadRunning()) return -2;
  return plomar::FileSaveBRABlocks(M(), M().iBraSlaveID, M().iBraPortID, M().iBraStreamID, file);
}

}  // namespace plomar::viewers
