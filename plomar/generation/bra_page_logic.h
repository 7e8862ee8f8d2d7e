#pragma once
// The "BRA Blocks" page's handlers over a small view: the page state (the
// transaction chosen, the stream shown, the block shown, the highlights and
// the frame's scroll offset), what each control and each build step changes,
// and which of the three cached picture layers must be drawn again. The
// window implements the view with its controls and pictures.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plomar/generation/bra_page_model.h"
#include "plomar/generation/bra_build_task.h"
#include "plomar/generation/bra_frame_layout.h"
#include "plomar/model/color.h"
#include "plomar/model/stream_collection.h"

namespace plomar::generation {

class BRAPageView {
 public:
  virtual ~BRAPageView() = default;
  virtual void SetTransactions(const std::vector<std::string>& texts, int chosen) = 0;
  // GroupBoxBRAData and B_Regenerate.
  virtual void EnableBlockControls(bool enabled) = 0;
  virtual void FocusDataList() = 0;
  // ScrollOverFrame's range and value, set without raising its handler.
  virtual void SetBlockScroll(int64_t maximum, int64_t value) = 0;
  virtual void SetBlockCounter(const std::string& text) = 0;
  virtual void ShowProgress(const BRAProgress& progress) = 0;
  virtual void ShowValues(const BRAValueTexts& texts) = 0;
  // The entry the footer pop-up shows; Choose sets it without raising the
  // pop-up's handler.
  virtual int FooterEntry() const = 0;
  // A field's value label bold in its colour, or plain black.
  virtual void HighlightLabel(BRAField field, bool on) = 0;
  // ScrollFrame: visible, with this maximum and a page step of one row.
  virtual void SetFrameScroll(int maximum, int value) = 0;
  // The layers: the grid (and the two above it), the stream's slots (and the
  // digits above them), or the digits alone; then the canvas repaints.
  enum class Layers { kAll, kChannelAndValue, kValue };
  virtual void DrawLayers(Layers layers) = 0;
  // The canvas repaints from the cached picture at the new offset.
  virtual void Repaint() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // The canvas's size now.
  virtual int CanvasWidth() const = 0;
  virtual int CanvasHeight() const = 0;
};

class BRAPageLogic {
 public:
  explicit BRAPageLogic(BRAPageView& view, int endDelayMs = 1000);
  ~BRAPageLogic();
  BRAPageLogic(const BRAPageLogic&) = delete;
  BRAPageLogic& operator=(const BRAPageLogic&) = delete;

  // ---- Window events ----
  // Fills the list from the script's contents, chooses the last entry
  // without a build, and shows the blocks in memory from block 0.
  void Open(const std::vector<Content>& contents);
  // The canvas changed size: the grid anew, the frame back at its top.
  void Resized();

  // ---- Controls ----
  void ChooseTransaction(int index);
  void StepTo(int64_t value);  // ScrollOverFrame
  void Wheel(int delta);       // the vertical wheel delta, as the toolkit gives it
  void ScrollFrameTo(int value);
  void CorruptHeaderCRC(bool checked);
  void CorruptDataCRC(bool checked);
  void ChooseFooter(int entry);
  void Highlight(BRAField field, bool on);
  void Regenerate();

  // ---- What the view draws ----
  const BRAStreamChoice& Choice() const { return choice_; }
  int64_t BlockID() const { return blockID_; }
  int YScroll() const { return yScroll_; }
  const BRAGrid& Grid() const { return grid_; }
  const BRAHighlights& Highlights() const { return highlights_; }
  // The chosen stream's colour; its slots and the block's digits for the
  // block shown (none while no stream is chosen or no block is shown).
  Color StreamColour() const;
  std::vector<BRASlot> ChannelSlots() const;
  std::vector<BRADigit> ValueDigits() const;
  const std::vector<BRATransactionEntry>& Entries() const { return entries_; }
  int Chosen() const { return chosen_; }
  bool Building() const { return runner_.Running(); }

 private:
  void OnBuildKey(const std::string& key, BRABuildJob& job);
  // The block scroll bar's range and value and the counter from the list now.
  void SetBlockRange();
  // The group box for the block shown; the footer entry it chooses is stored
  // in the block as the pop-up's handler would.
  void ShowBlockValues();

  BRAPageView& view_;
  std::vector<BRATransactionEntry> entries_;
  int chosen_ = -1;
  bool refreshing_ = false;
  // From a build's "DrawFrame" to its "BuildBlocks": the blocks in memory
  // belong to another stream and are not drawn.
  bool pending_ = false;
  BRAStreamChoice choice_;
  int64_t blockID_ = -1;
  int yScroll_ = 0;
  BRAGrid grid_;
  BRAHighlights highlights_;
  BRABuildRunner runner_;
  // The entry whose last build found its file unreadable: Regenerate refuses.
  std::optional<BRATransactionEntry> unread_;
  // The entry whose last build left packets out or made no block, and what
  // the page says of it: Regenerate refuses that one too.
  std::optional<BRATransactionEntry> unbuilt_;
  std::string shortfall_;
};

}  // namespace plomar::generation
