#include "plomar/viewers/register_page.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/keys.h"
#include "plomar/ui/list_box.h"
#include "plomar/viewers/bra_page.h"

namespace plomar::viewers {

namespace {

// The page of the one parser window; expires with the window's controls,
// whose handlers hold it.
struct RegisterPageRegistry {
  KtrParser* parser = nullptr;
  std::weak_ptr<RegisterPage> page;
};
RegisterPageRegistry& TheRegisterPageRegistry() {
  static RegisterPageRegistry registry;
  return registry;
}

}  // namespace

RegisterPage* RegisterPageOf(KtrParser& parser) {
  RegisterPageRegistry& r = TheRegisterPageRegistry();
  if (r.parser != &parser) return nullptr;
  return r.page.lock().get();
}

void InstallRegisterPage() {
  ParserHooks& hooks = Hooks();
  ChainHook(hooks.Created, [](KtrParser& p) {
    auto page = std::make_shared<RegisterPage>(p);
    TheRegisterPageRegistry() = {&p, page};
    page->Wire();
  });
  // The parser chooses the first device once its pages are refreshed.
  ChainHook(hooks.RefreshPages, [](KtrParser& p) {
    if (RegisterPage* page = RegisterPageOf(p)) page->RefreshSlaveList();
  });
  hooks.FileSaveRegisters = [](KtrParser& p, const std::filesystem::path& file) -> int64_t {
    RegisterPage* page = RegisterPageOf(p);
    if (file.empty()) return -1;
    return page != nullptr ? page->FileSaveRegisters(file) : -2;
  };
}

RegisterPage::RegisterPage(KtrParser& parser) : parser_(parser) {}

void RegisterPage::Wire() {
  const std::shared_ptr<RegisterPage> self = shared_from_this();
  Popup("PopDeviceAddress").Change = [self] { self->PopDeviceAddress_Change(); };
  Popup("PopRegisterMismatch").Change = [self] { self->PopRegisterMismatch_Change(); };
  Field().TextChange = [self] { self->T_RegEnd_TextChange(); };
  Field().KeyDown = [self](int key) { return self->T_RegEnd_KeyDown(key); };
  ui::ScrollBar& bar = Bar();
  bar.SetLiveScroll(false);
  bar.SetRange(0, 100);
  bar.SetSteps(1, 20);
  bar.ValueChanged = [self] { self->ScrollBarRegError_ValueChanged(); };
  ui::ListBox& list = parser_.ListboxRegister();
  // Flat rows: the "#" column needs no room for a disclosure triangle.
  list.SetHierarchical(false);
  list.HeaderPressed = [self](int column) { return self->ListboxRegister_SortColumn(column); };
  list.ConstructContextualMenu = [self](ui::MenuItem& base, int x, int y) {
    return self->ListboxRegister_ConstructContextualMenu(base, x, y);
  };
  list.ContextualMenuAction = [self](ui::MenuItem& hit) { return self->ListboxRegister_ContextualMenuAction(hit); };
}

bool RegisterPage::LoadRunning() const { return parser_.Model().flgResultsPending == 1; }

Device* RegisterPage::Chosen() {
  const int8_t d = M().iRegSlaveID;
  if (d < 0 || static_cast<size_t>(d) >= M().CapturedDevices.size()) return nullptr;
  return &M().CapturedDevices[static_cast<size_t>(d)];
}

// ---- Device choice and list ----

void RegisterPage::RefreshSlaveList() {
  ui::PopupMenu& devices = Popup("PopDeviceAddress");
  // Until a device of the new capture is chosen, none is: the bound field and
  // the mismatch controls touch no device of it, and show no search.
  M().iRegSlaveID = -1;
  Popup("PopRegisterMismatch").SetListIndex(0);
  ShowMismatches(MismatchView{});
  try {
    devices.DeleteAllRows();
    for (const std::string& row : RegisterDeviceRows(M())) devices.AddRow(row);
  } catch (const std::exception&) {
    ui::MsgBox("Error in RefreshSlaveList");
  }
}

void RegisterPage::RefreshRegisterList() {
  ui::ListBox& list = parser_.ListboxRegister();
  ui::RowModel& rows = list.Rows();
  list.Freeze();
  rows.RemoveAllRows();
  const Device* d = Chosen();
  if (d == nullptr) {
    list.Thaw();
    ui::MsgBox("Error in RefreshRegisterList");
    return;
  }
  for (size_t i = 0; i < d->CapturedRegisters.size(); ++i) {
    const RegisterRowTexts texts = RegisterRow(d->CapturedRegisters[i], i, d->iRegEndFrame);
    const int row = rows.AddRow(texts[0]);
    for (int c = 1; c < kRegisterColumns; ++c) rows.SetCell(row, c, texts[static_cast<size_t>(c)]);
  }
  list.Thaw();
}

void RegisterPage::PopDeviceAddress_Change() {
  if (LoadRunning()) return;
  M().iRegSlaveID = DeviceOfRow(M(), Popup("PopDeviceAddress").Text());
  Device* d = Chosen();
  if (d == nullptr) return;
  if (d->iRegEndFrame == 0) d->iRegEndFrame = static_cast<uint32_t>(std::max<int64_t>(0, M().Frames.LastIndex()));
  Field().SetText(std::to_string(d->iRegEndFrame));
  ui::PopupMenu& mismatch = Popup("PopRegisterMismatch");
  mismatch.SetEnabled(true);
  RefreshRegisterList();
  // The mismatch choice, bar and label show this device's own search, so
  // the bar never stands past its list.
  const int64_t search = std::clamp<int64_t>(d->iRegSearch, 0, 3);
  mismatch.SetListIndex(static_cast<int>(search));
}

void RegisterPage::T_RegEnd_TextChange() {
  if (Device* d = Chosen()) d->iRegEndFrame = TypedBound(Field().Text());
}

bool RegisterPage::T_RegEnd_KeyDown(int key) {
  if (key != ui::kKeyReturn || LoadRunning()) return false;
  Device* d = Chosen();
  if (d == nullptr) return false;
  const CommittedBound c = CommitBound(Field().Text(), M().Frames.LastIndex());
  if (c.rewritten) Field().SetText(c.text);
  d->iRegEndFrame = c.bound;
  d->flgRegCWDone = 0;
  d->flgRegBRADone = 0;
  d->flgRegAllDone = 0;
  RefreshRegisterList();
  // The remembered search is made again for the new bound.
  ShowMismatches(RememberedMismatches(*d));
  return false;
}

// ---- Mismatches ----

void RegisterPage::PopRegisterMismatch_Change() {
  Device* d = Chosen();
  if (d == nullptr || LoadRunning()) return;
  ShowMismatches(SearchMismatches(*d, std::max(0, Popup("PopRegisterMismatch").ListIndex())));
}

void RegisterPage::ShowMismatches(const MismatchView& view) {
  ui::ScrollBar& bar = Bar();
  setting_bar_ = true;
  bar.SetValue(0);
  if (view.enabled) bar.SetRange(0, static_cast<int>(view.maximum));
  setting_bar_ = false;
  bar.SetEnabled(view.enabled);
  Label().SetText(view.label);
  if (view.enabled) ScrollBarRegError_ValueChanged();
}

void RegisterPage::ScrollBarRegError_ValueChanged() {
  if (setting_bar_ || LoadRunning()) return;
  const Device* d = Chosen();
  if (d == nullptr) return;
  const auto step = StepMismatch(*d, Bar().Value());
  if (!step) return;
  Label().SetText(step->label);
  ui::ListBox& list = parser_.ListboxRegister();
  ui::RowModel& rows = list.Rows();
  // The "#" cell names the register whatever the row order.
  for (int r = 0; r < rows.RowCount(); ++r) {
    if (Module1::LeadingDecimal(rows.CellRef(r, 0)) == step->reg) {
      rows.SetListIndex(r);
      list.SetScrollPosition(r);
      return;
    }
  }
}

bool RegisterPage::ListboxRegister_SortColumn(int column) { return column >= 2; }

// ---- Access history ----

bool RegisterPage::ListboxRegister_ConstructContextualMenu(ui::MenuItem& base, int x, int y) {
  if (LoadRunning()) return true;
  ui::ListBox& list = parser_.ListboxRegister();
  const int row = list.RowFromXY(x, y);
  const auto history = HistoryOfColumn(list.ColumnFromXY(x, y));
  if (row < 0 || !history) return true;
  // The device shown in the choice, the register by the address its row shows.
  const int8_t s = DeviceOfRow(M(), Popup("PopDeviceAddress").Text());
  if (s < 0) return true;
  const auto address = static_cast<uint32_t>(Module1::StringValue(list.Rows().Cell(row, 1)));
  const int64_t g = M().GetRegisterID(s, address);
  if (g < 0) return true;
  const Device& d = M().CapturedDevices[static_cast<size_t>(s)];
  const HistoryMenu menu =
      AccessHistoryMenu(M(), d.CapturedRegisters[static_cast<size_t>(g)], *history, d.iRegEndFrame);
  for (size_t i = 0; i < menu.items.size(); ++i) {
    ui::MenuItem& item = base.Append("Access" + std::to_string(i), menu.items[i]);
    if (static_cast<int64_t>(i) == menu.inert) item.enabled = false;
  }
  return true;
}

bool RegisterPage::ListboxRegister_ContextualMenuAction(ui::MenuItem& hit) {
  if (LoadRunning()) return false;
  const auto target = ParseAccessItem(hit.caption);
  // The count item, the separator, the inert item and a frame the capture
  // lacks move nothing.
  if (!target || target->frame >= M().Frames.size()) return false;
  if (target->bra) {
    MoveToBlock(target->stream, target->block);
  } else {
    MoveToFrame(target->frame);
  }
  return false;
}

void RegisterPage::MoveToFrame(uint32_t frame) {
  M().iFrameID = frame;
  parser_.MoveFullListTo(frame);
  parser_.ShowFrame(frame);
  const std::vector<uint32_t>& frames = parser_.FilteredFrames();
  const auto at = std::find(frames.begin(), frames.end(), frame);
  if (at == frames.end()) return;
  const int64_t row = at - frames.begin();
  ui::VirtualListBox& filtered = parser_.ListboxFiltered();
  filtered.Rows().SetListIndex(row);
  filtered.SetScrollPosition(row);
  filtered.Invalidate();
}

bool RegisterPage::MoveToBlock(int64_t stream, int64_t block) {
  const auto device = DeviceNumberOfRow(Popup("PopDeviceAddress").Text());
  if (!device) return false;
  ui::PopupMenu& streams = Popup("PopDeviceDP0");
  std::vector<std::string> entries;
  for (int i = 0; i < streams.ListCount(); ++i) entries.push_back(streams.List(i));
  // A stream the BRA page does not offer: its page keeps what it shows.
  const int64_t entry = FindStreamEntry(entries, *device, stream);
  if (entry < 0) return false;
  streams.SetListIndex(static_cast<int>(entry));
  Popup("PopBRAStats").SetListIndex(0);
  ui::ScrollBar& blocks = *parser_.FindAs<ui::ScrollBar>("ScrollBarBlockCnt");
  const int value = static_cast<int>(std::clamp<int64_t>(block - 1, 0, blocks.Maximum()));
  if (blocks.Value() != value) {
    blocks.SetValue(value);
  } else if (BraPage* page = BraPageOf(parser_)) {
    // The bar stands there already: the block is shown and followed all the same.
    page->ScrollBarBlockCnt_ValueChanged();
  }
  return true;
}

// ---- Export ----

int64_t RegisterPage::FileSaveRegisters(const std::filesystem::path& file) {
  if (file.empty()) return -1;
  if (LoadRunning()) return -2;
  return plomar::FileSaveRegisters(M(), M().iRegSlaveID, file);
}

}  // namespace plomar::viewers
