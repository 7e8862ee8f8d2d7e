#include "plomar/generation/bra_page_logic.h"

#include <algorithm>
#include <cctype>

#include "plomar/model/module1.h"

namespace plomar::generation {

BRAPageLogic::BRAPageLogic(BRAPageView& view, int endDelayMs) : view_(view), runner_(endDelayMs) {
  runner_.onKey = [this](const std::string& key, BRABuildJob& job) { OnBuildKey(key, job); };
  runner_.onBusy = [this] { view_.ShowMessage("Another generation is running: the BRA blocks were not built."); };
}

BRAPageLogic::~BRAPageLogic() = default;

void BRAPageLogic::Open(const std::vector<Content>& contents) {
  blockID_ = 0;
  unread_.reset();
  view_.EnableBlockControls(false);
  refreshing_ = true;
  entries_ = BRATransactionEntries(contents);
  std::vector<std::string> texts;
  for (const BRATransactionEntry& e : entries_) texts.push_back(e.text);
  const int last = static_cast<int>(entries_.size()) - 1;
  view_.SetTransactions(texts, last);
  ChooseTransaction(last);
  Module1::BRASlotMap map;
  if (SelectStream(chosen_ >= 0 ? entries_[static_cast<size_t>(chosen_)].stream : "", choice_, map) ==
      BRASelection::kSelected) {
    InstallSlotMap(map);
  }
  grid_ = BRAGridGeometry(view_.CanvasWidth(), view_.CanvasHeight(), Module1::iFrameRows);
  view_.SetFrameScroll(grid_.scrollMaximum, -yScroll_);
  SetBlockRange();
  view_.DrawLayers(BRAPageView::Layers::kAll);
  ShowBlockValues();
  refreshing_ = false;
  if (!Module1::BRABlocks.empty()) view_.EnableBlockControls(true);
}

void BRAPageLogic::Resized() {
  // The toolkit reports sizes that did not change; the grid stays then.
  const BRAGrid grid = BRAGridGeometry(view_.CanvasWidth(), view_.CanvasHeight(), Module1::iFrameRows);
  if (grid.width == grid_.width && grid.scrollMaximum == grid_.scrollMaximum && grid.height == grid_.height) return;
  grid_ = grid;
  yScroll_ = 0;
  view_.SetFrameScroll(grid_.scrollMaximum, 0);
  view_.DrawLayers(BRAPageView::Layers::kAll);
}

void BRAPageLogic::ChooseTransaction(int index) {
  chosen_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
  if (chosen_ < 0) {
    view_.EnableBlockControls(false);
    return;
  }
  view_.EnableBlockControls(true);
  view_.FocusDataList();
  if (!refreshing_) runner_.Choose(entries_[static_cast<size_t>(chosen_)]);
}

namespace {

// What a build kept out, as the page says it; empty when it kept every packet
// and made a block. Read before its blocks are swapped in.
std::string BuildShortfall(const BRABuildJob& job) {
  if (!job.built || job.readFailed) return {};
  if (job.buildResult > 0) return std::to_string(job.buildResult) + " packet(s) could not be built";
  if (job.buildResult < 0 || job.blocks.empty()) return "No block built";
  return {};
}

}  // namespace

void BRAPageLogic::OnBuildKey(const std::string& key, BRABuildJob& job) {
  if (key == "BuildBlocks") shortfall_ = BuildShortfall(job);
  BRAProgress progress;
  if (BRAProgressFor(key, progress)) {
    // A file that could not be read says so, also once the build is over.
    if (job.readFailed && (key == "BuildBlocks" || key == "EndProcess")) progress.label = kBRAFileNotRead;
    else if (!shortfall_.empty() && (key == "BuildBlocks" || key == "EndProcess")) {
      // The bar makes way for the longer text; the build is over anyway.
      progress.label = shortfall_;
      progress.visible = false;
    }
    view_.ShowProgress(progress);
  }
  if (key == "DrawFrame") {
    ApplyBRASelection(job, choice_);
    pending_ = true;
    blockID_ = 0;
    grid_ = BRAGridGeometry(view_.CanvasWidth(), view_.CanvasHeight(), Module1::iFrameRows);
    view_.SetFrameScroll(grid_.scrollMaximum, -yScroll_);
    SetBlockRange();
    view_.DrawLayers(BRAPageView::Layers::kAll);
  } else if (key == "BuildBlocks") {
    ApplyBRABlocks(job);
    if (job.readFailed) {
      unread_ = job.entry;
    } else {
      unread_.reset();
    }
    if (!shortfall_.empty()) {
      unbuilt_ = job.entry;
    } else {
      unbuilt_.reset();
    }
    pending_ = false;
    // The list is new: the scroll bar and the counter follow it.
    blockID_ = 0;
    SetBlockRange();
    view_.DrawLayers(BRAPageView::Layers::kChannelAndValue);
    ShowBlockValues();
  }
}

void BRAPageLogic::SetBlockRange() {
  const auto count = static_cast<int64_t>(Module1::BRABlocks.size());
  if (!HasBlock(Module1::BRABlocks, blockID_)) blockID_ = 0;
  view_.SetBlockScroll(count - 1, blockID_);
  view_.SetBlockCounter(BlockCounterText(blockID_, Module1::BRABlocks.size()));
}

void BRAPageLogic::ShowBlockValues() {
  const int current = view_.FooterEntry();
  const BRAValueTexts texts = RefreshBRAValue(Module1::BRABlocks, blockID_, current);
  view_.ShowValues(texts);
  if (texts.footerEntry >= 0 && texts.footerEntry != current &&
      generation::SetFooterResponse(Module1::BRABlocks, blockID_, texts.footerEntry)) {
    view_.DrawLayers(BRAPageView::Layers::kValue);
  }
}

void BRAPageLogic::StepTo(int64_t value) {
  const auto count = static_cast<int64_t>(Module1::BRABlocks.size());
  blockID_ = std::clamp<int64_t>(value, 0, std::max<int64_t>(count - 1, 0));
  view_.SetBlockCounter(BlockCounterText(blockID_, Module1::BRABlocks.size()));
  view_.DrawLayers(BRAPageView::Layers::kChannelAndValue);
  ShowBlockValues();
}

void BRAPageLogic::Wheel(int delta) {
  if (!grid_.scrollable) return;
  yScroll_ = WheelScroll(yScroll_, delta, grid_.height, view_.CanvasHeight());
  view_.SetFrameScroll(grid_.scrollMaximum, -yScroll_);
  view_.Repaint();
}

void BRAPageLogic::ScrollFrameTo(int value) {
  yScroll_ = -value;
  view_.Repaint();
}

void BRAPageLogic::CorruptHeaderCRC(bool checked) {
  if (!generation::CorruptHeaderCRC(Module1::BRABlocks, blockID_, checked)) return;
  view_.DrawLayers(BRAPageView::Layers::kValue);
  ShowBlockValues();
}

void BRAPageLogic::CorruptDataCRC(bool checked) {
  if (!generation::CorruptDataCRC(Module1::BRABlocks, blockID_, checked)) return;
  view_.DrawLayers(BRAPageView::Layers::kValue);
  ShowBlockValues();
}

void BRAPageLogic::ChooseFooter(int entry) {
  if (!generation::SetFooterResponse(Module1::BRABlocks, blockID_, entry)) return;
  view_.DrawLayers(BRAPageView::Layers::kValue);
}

void BRAPageLogic::Highlight(BRAField field, bool on) {
  highlights_.on[static_cast<size_t>(field)] = on;
  view_.HighlightLabel(field, on);
  view_.DrawLayers(BRAPageView::Layers::kValue);
}

void BRAPageLogic::Regenerate() {
  if (chosen_ < 0) return;
  const BRATransactionEntry& entry = entries_[static_cast<size_t>(chosen_)];
  // No packets came from the file: nothing of another stream is written.
  if (unread_ && *unread_ == entry) {
    view_.ShowMessage("The transaction file " + entry.path + " could not be read: the BRA file was not written.");
    return;
  }
  // A build that left packets out or made no block would write a partial or
  // empty image over the one finalization wrote.
  const bool unbuilt = unbuilt_ && *unbuilt_ == entry;
  if (unbuilt || Module1::BRABlocks.empty()) {
    std::string why = unbuilt ? shortfall_ : std::string("No block built");
    why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    view_.ShowMessage("The BRA file " + Module1::BRAFileName(entry.path, entry.stream) + " was not written: " + why +
                      ".");
    return;
  }
  const BRARegenerate r = RegenerateBRAFile(entry, choice_);
  if (!r.message.empty()) view_.ShowMessage(r.message);
}

Color BRAPageLogic::StreamColour() const {
  const Stream* s = nullptr;
  if (choice_.set >= 0 && static_cast<size_t>(choice_.set) < Module1::Streams.size() &&
      Module1::Streams[static_cast<size_t>(choice_.set)]) {
    const StreamCollection& set = *Module1::Streams[static_cast<size_t>(choice_.set)];
    if (choice_.stream >= 0 && static_cast<size_t>(choice_.stream) < set.DataStream.size()) {
      s = &set.DataStream[static_cast<size_t>(choice_.stream)];
    }
  }
  return s != nullptr ? s->SlotColor : kBRAFreeCell;
}

std::vector<BRASlot> BRAPageLogic::ChannelSlots() const {
  if (choice_.set < 0 || choice_.stream < 0) return {};
  return StreamSlots(CurrentSlotMapView(), blockID_);
}

std::vector<BRADigit> BRAPageLogic::ValueDigits() const {
  if (choice_.set < 0 || choice_.stream < 0 || pending_ || !HasBlock(Module1::BRABlocks, blockID_)) return {};
  return BlockDigits(CurrentSlotMapView(), Module1::BRABlocks[static_cast<size_t>(blockID_)], blockID_);
}

}  // namespace plomar::generation
