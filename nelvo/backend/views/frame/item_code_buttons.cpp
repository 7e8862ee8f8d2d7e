// The strip's buttons of the monitor panel's plain item codes. Of the six
// groups only group 4 has labels ("Registers" with "System map", "Total
// map" and "Overview", the grid of every device's ports), so only its
// button, its first three sub-item buttons and the three time-reference
// buttons are made.
#include "nelvo/backend/views/frame/top_strip.h"

namespace nelvo::views {

namespace {

constexpr int kRegisterItemGroup = 4;
constexpr int kIdRegisters = kIdItemGroup1 + kRegisterItemGroup - 1;
constexpr int kMadeSubItems = 3;
// Group 4's row of the label table; every other group's labels are empty.
// The third is labelled so that it stays enabled: unlabelled, it was
// disabled after the first click in the group.
constexpr const char* kRegisterSubLabels[kMadeSubItems] = {"System map", "Total map", "Overview"};
constexpr const char* kTimeLabels[3] = {"History", "At Cursor", "Last Position"};

}  // namespace

std::vector<StripControl> ItemCodeControls() {
  using K = ControlKind;
  // One row along the strip's foot, after the statistics buttons: the
  // channel row the PxM page shows (y 120 to 180, from x 330) stays clear.
  std::vector<StripControl> c = {{kIdRegisters, K::kButton, "Registers", 300, 180, 90, 20}};
  for (int k = 0; k < kMadeSubItems; ++k)
    c.push_back({kIdItemSub0 + k, K::kButton, kRegisterSubLabels[k], 390 + 90 * k, 180, 90, 20});
  for (int t = 0; t < 3; ++t) c.push_back({kIdItemTime0 + t, K::kButton, kTimeLabels[t], 660 + 90 * t, 180, 90, 20});
  return c;
}

void TopStrip::RelabelItemCodeButtons() {
  const int group = (itemCode_ >> 8) & 0xFF;
  const int sub = itemCode_ & 0xFF;
  Paint(kIdRegisters, group == kRegisterItemGroup ? kSelectedColour : kWhiteColour);
  for (int k = 0; k < kMadeSubItems; ++k) {
    ControlState& button = control(kIdItemSub0 + k);
    button.label = group == kRegisterItemGroup ? kRegisterSubLabels[k] : "";
    button.enabled = !button.label.empty();
    button.colour = k == sub ? kSelectedColour : kWhiteColour;
  }
}

void TopStrip::ShowItemCodeButtons(bool show) {
  Show(kIdRegisters, show, show);
  // Shown, every sub-item button is enabled, labelled or not, until the
  // next click relabels them.
  for (int k = 0; k < kMadeSubItems; ++k) Show(kIdItemSub0 + k, show, show);
  for (int t = 0; t < 3; ++t) Show(kIdItemTime0 + t, show, show);
}

void TopStrip::PressItemCodeButton(int id) {
  int code = itemCode_;
  if (id >= kIdItemGroup1 && id < kIdItemGroup1 + 6) {
    code = (code & ~0xFF00) | (id - kIdItemGroup1 + 1) << 8;
  } else if (id >= kIdItemSub0 && id < kIdItemSub0 + 6) {
    code = (code & ~0xFF) | (id - kIdItemSub0);
  } else if (id >= kIdItemTime0 && id < kIdItemTime0 + 3) {
    code = (code & 0xFFFF) | (id - kIdItemTime0) << 16;
  } else {
    return;
  }
  itemCode_ = host_.SelectItemCode(code);
  RelabelItemCodeButtons();
}

}  // namespace nelvo::views
