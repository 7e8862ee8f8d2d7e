#pragma once
// The "BRA Blocks" page of the finalized script window: its controls as the
// view of the headless page logic, and the three cached layers of the frame
// picture. One page object lives with each window and goes with it, its
// build stopped; the window's page events reach it through the hooks that
// InstallBRABlocksPage sets.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plomar/generation/bra_page_logic.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/ui/graphics.h"

namespace plomar::tools {

class BRABlocksPage : public generation::BRAPageView {
 public:
  explicit BRABlocksPage(generation::ScriptView& window, int endDelayMs = 1000);
  ~BRABlocksPage() override;

  // The page of an open window, or nullptr.
  static BRABlocksPage* Of(const generation::ScriptView& window);

  generation::BRAPageLogic& Logic() { return *logic_; }

  // How often each layer was drawn, for the window's tests.
  struct LayerCounts {
    int grid = 0, channel = 0, value = 0;
  };
  const LayerCounts& Counts() const { return counts_; }

  // ---- BRAPageView ----
  void SetTransactions(const std::vector<std::string>& texts, int chosen) override;
  void EnableBlockControls(bool enabled) override;
  void FocusDataList() override;
  void SetBlockScroll(int64_t maximum, int64_t value) override;
  void SetBlockCounter(const std::string& text) override;
  void ShowProgress(const generation::BRAProgress& progress) override;
  void ShowValues(const generation::BRAValueTexts& texts) override;
  int FooterEntry() const override;
  void HighlightLabel(generation::BRAField field, bool on) override;
  void SetFrameScroll(int maximum, int value) override;
  void DrawLayers(Layers layers) override;
  void Repaint() override;
  void ShowMessage(const std::string& text) override;
  int CanvasWidth() const override;
  int CanvasHeight() const override;

  // ---- Page events ----
  void Paint(ui::Graphics& g);
  void CheckBox(const std::string& name);
  void FooterChanged();
  void TransactionChanged();
  // True while the page sets a control itself.
  bool Quiet() const { return quiet_; }

 private:
  // The window's page properties from the logic's state.
  void Sync();
  // Sets a control in code without its handler reaching the logic.
  template <class F>
  void Quietly(F f) {
    const bool was = quiet_;
    quiet_ = true;
    f();
    quiet_ = was;
  }

  generation::ScriptView& w_;
  bool quiet_ = false;
  LayerCounts counts_;
  std::unique_ptr<generation::BRAPageLogic> logic_;
};

// Sets ScriptView's page hooks; the window's open then makes its page.
void InstallBRABlocksPage(int endDelayMs = 1000);

}  // namespace plomar::tools
