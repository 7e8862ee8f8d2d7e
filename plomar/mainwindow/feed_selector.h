#pragma once
// The Channel Feed Selector: one modeless window that sets the feed of one
// channel of a generator stream. It is bound to its channel when it opens;
// asked for another channel while open, it opens again on that one, so
// Finish always writes the channel whose feed it shows.
#include <cstdint>
#include <memory>
#include <string>

#include "plomar/ui/controls.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/radio_button.h"
#include "plomar/ui/window.h"

namespace plomar::mainwindow {

class FeedSelector : public ui::Window {
 public:
  FeedSelector();

  int64_t Stream() const { return stream_; }
  int64_t Channel() const { return channel_; }
  int64_t iMinCapacity() const { return min_capacity_; }
  const std::string& DecimalSeparator() const { return decimal_; }
  ui::RadioButton& RB_FeedSelection(int index) const { return *set_->Button(index); }

  // Reads the channel's feed into the controls (the window's opening).
  void OpenOn(int64_t stream, int64_t channel);
  // The handlers, as the controls call them.
  void RB_FeedSelection_Action(int index);
  void B_FileBrowse_Action();
  void B_RegFileBrowse_Action();
  // Fills the frequency field's menu with suggestions; true to show it.
  bool T_Frequency_ConstructContextualMenu(ui::MenuItem& base);
  bool T_Frequency_ContextualMenuAction(ui::MenuItem& hit);
  void B_Finish_Action();

 private:
  void CreateControls();
  void ResetControls();
  void ShowSuggestions(int x, int y);

  std::shared_ptr<ui::RadioSet> set_ = std::make_shared<ui::RadioSet>();
  int64_t stream_ = -1;
  int64_t channel_ = -1;
  int64_t min_capacity_ = 0;
  std::string decimal_;
};

// Shows the selector on a channel: made and opened when none is open, opened
// again on the channel when one shows another; brought to the front.
FeedSelector& ShowFeedSelector(int64_t stream, int64_t channel);
// The open selector, or null.
FeedSelector* FeedSelectorWindow();

}  // namespace plomar::mainwindow
