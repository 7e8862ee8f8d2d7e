// The strip's data-channel slots: the choices offered from the ports seen,
// the slot buttons and highlights, their colours and the overview.
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/frame/top_strip_groups.h"

namespace nelvo::views {

// Rebuilds every choice list and slot from the ports seen. Entry 0 is the user configuration, and
// seen codes follow in ascending order. With portSeen set at 17 and 32, entry 1 is "Dev 1 Port 2",
// entry 2 is "Dev 2 Port 2", and the count is 3.
void TopStrip::UpdateDataConfig(const std::array<uint8_t, 180>& portSeen) {
  ChannelSlots& slots = g_channelSlots;
  highlightMask_ = 0;
  host_.ClearDataName();
  for (int k = 0; k < kSlots; ++k) {
    control(kIdChannelChoice0 + k).items.clear();
    Paint(kIdHighlight0 + k, kNeutralColour);
    Paint(kIdChannel0 + k, kNeutralColour);
    slots.slotSelected[k] = -1;
    slots.slotHighlightCodeMonitor[k] = -1;
    slots.slotChannel[k] = -1;
    control(kIdChannel0 + k).label.clear();
    control(kIdChannel0 + k).tooltip.clear();
  }
  currentChannel_ = 512;
  slots.dataConfigCount = 0;
  // Adds entry n to all eight choice lists, but only entries 0-7 also get a slot button. Later
  // channels can be reached through a choice box alone.
  auto offer = [&](int n, int code, const std::string& label, const std::string& tooltip) {
    for (int k = 0; k < kSlots; ++k) control(kIdChannelChoice0 + k).items.push_back(label);
    if (n < kSlots) {
      slots.slotChannel[n] = code;
      ControlState& button = control(kIdChannel0 + n);
      button.label = label;
      button.tooltip = tooltip;
      button.colour = kNeutralColour;
      button.enabled = true;
      Paint(kIdHighlight0 + n, kNeutralColour);
      Enable(kIdHighlight0 + n, true);
    }
    choiceCode_[n] = code;
    // The table holds bytes, and 1000 would be cut to 232, so the user configuration is stored as
    // 180. choiceCode_ keeps the 1000.
    slots.dataConfigCode[n] = static_cast<uint8_t>(code == kUserChoiceCode ? kUserChannel : code);
    slots.dataConfigCount = n + 1;
  };
  offer(0, kUserChoiceCode, "Data Cfg", "Manual Data Cfg");
  for (int i = 0; i < 180; ++i) {
    // The choice lists hold 256 entries: a larger count cannot happen with
    // 180 codes, but the bound keeps the tables safe.
    if (portSeen[i] == 0 || slots.dataConfigCount >= 256) continue;
    offer(slots.dataConfigCount, i, TopStripFormat("Dev %d Port %d", i / 15, i % 15),
          TopStripFormat("Device %d Port %d", i / 15, i % 15));
  }
  for (int k = 0; k < kSlots; ++k) {
    ControlState& choice = control(kIdChannelChoice0 + k);
    // Slot k starts on entry k. With three entries, slots 0-2 select 0, 1 and 2, and the rest get
    // -1 for no selection.
    choice.selection = k < static_cast<int>(choice.items.size()) ? k : -1;
  }
  // Needs the slotChannel values filled in by offer above.
  UpdateChannelColours();
  slots.selectedChannel = kOverviewChannel;
  Paint(kIdOverview, kOverviewOnColour);
}

// Resets all port codes to their defaults, then lets the slots override them. Code 17 has the
// colour of slot 1 by default and takes that of slot 3 when shown there. If two slots hold the
// same code, the higher slot wins.
void TopStrip::UpdateChannelColours() {
  ChannelSlots& slots = g_channelSlots;
  for (int i = 0; i < 180; ++i) slots.channelColour[i] = PackedColour(SlotColour(i));
  for (int k = 0; k < kSlots; ++k) {
    const int code = slots.slotChannel[k];
    // Leaves out empty slots (-1) and the user configuration, whether stored as 180 or 1000.
    if (code >= 0 && code < 180) slots.channelColour[code] = PackedColour(SlotColour(k));
  }
}

// Puts a list entry into a slot and selects it, which ends the overview. An invalid slot or entry
// is ignored, and the same channel may sit in several slots.
void TopStrip::ChooseChannel(int slot, int entry) {
  if (slot < 0 || slot >= kSlots) return;
  ChannelSlots& slots = g_channelSlots;
  ControlState& choice = control(kIdChannelChoice0 + slot);
  if (entry < 0 || entry >= static_cast<int>(choice.items.size()) || entry >= slots.dataConfigCount) return;
  choice.selection = entry;
  const std::string text = choice.items[entry];
  Paint(kIdOverview, kNeutralColour);
  const int code = choiceCode_[entry] == kUserChoiceCode ? kUserChannel : choiceCode_[entry];
  slots.selectedChannel = code;
  slots.slotChannel[slot] = code;
  ControlState& button = control(kIdChannel0 + slot);
  button.label = text;
  button.tooltip = text;
  for (int k = 0; k < kSlots; ++k) {
    Paint(kIdChannel0 + k, kNeutralColour);
    slots.slotSelected[k] = -1;
  }
  Paint(kIdChannel0 + slot, SlotColour(slot));
  slots.slotSelected[slot] = code;
  // The button's colour serves as the flag here: if the highlight is lit, the monitor panel's code
  // follows the slot to its new channel.
  if (control(kIdHighlight0 + slot).colour != kNeutralColour) {
    Paint(kIdHighlight0 + slot, SlotColour(slot));
    slots.slotHighlightCodeMonitor[slot] = code;
  }
  UpdateChannelColours();
}

void TopStrip::SelectChannel(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  ChannelSlots& slots = g_channelSlots;
  Paint(kIdOverview, kNeutralColour);
  // The overview lights every usable highlight, so leaving it restores the colours from the mask.
  // This test must come before selectedChannel is overwritten below.
  if (slots.selectedChannel == kOverviewChannel) {
    for (int i = 0; i < UsableSlots(); ++i) {
      Paint(kIdHighlight0 + i, (highlightMask_ & (1u << i)) != 0 ? SlotColour(i) : kNeutralColour);
    }
  }
  // Bit 8 is the one ShowOverview sets; bits 0-7 belong to the slots.
  highlightMask_ &= ~(1u << 8);
  for (int k = 0; k < kSlots; ++k) {
    Paint(kIdChannel0 + k, kNeutralColour);
    slots.slotSelected[k] = -1;
  }
  Paint(kIdChannel0 + slot, SlotColour(slot));
  int code = slots.slotChannel[slot];
  // The user data configuration is no port: its code is 1000 before a choice
  // and 180 after one, and neither may reach the monitor panel as a device.
  if (code == kUserChoiceCode || code == kUserChannel) {
    code = kUserChannel;
  } else if (code >= 0) {
    // Codes are 15 * device + port, so 47 goes out as device 3, port 2. An empty slot (-1) makes
    // no call.
    host_.SetMonitorPort(code / 15, code % 15);
  }
  slots.selectedChannel = code;
  currentChannel_ = code;
  // The bound includes 180, the last index of the 181-entry table, and keeps out -1.
  if (code >= 0 && code <= kUserChannel) slots.channelColour[code] = PackedColour(SlotColour(slot));
  slots.slotSelected[slot] = code;
}

void TopStrip::ToggleHighlight(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  ChannelSlots& slots = g_channelSlots;
  // In the overview all usable highlights are lit anyway, so a press there is ignored.
  if (slots.selectedChannel == kOverviewChannel) return;
  if (highlightOn_[slot]) {
    highlightOn_[slot] = false;
    slots.slotHighlightCode[slot] = slots.slotHighlightCodeMonitor[slot] = -1;
    Paint(kIdHighlight0 + slot, kNeutralColour);
    highlightMask_ &= ~(1u << slot);
  } else {
    highlightOn_[slot] = true;
    int code = slots.slotChannel[slot];
    if (code == kUserChoiceCode) code = kUserChannel;
    // Both copies get the same code, so the canvas and the monitor panel highlight the same
    // channel.
    slots.slotHighlightCode[slot] = slots.slotHighlightCodeMonitor[slot] = code;
    highlightMask_ |= 1u << slot;
    Paint(kIdHighlight0 + slot, SlotColour(slot));
    currentChannel_ = code;
  }
}

// Lights the highlights by colour only. highlightOn_ and mask bits 0-7 stay as they are, which
// lets SelectChannel bring back the user's own highlights afterwards.
void TopStrip::ShowOverview() {
  g_channelSlots.selectedChannel = kOverviewChannel;
  Paint(kIdOverview, kOverviewOnColour);
  for (int i = 0; i < UsableSlots(); ++i) {
    Paint(kIdChannel0 + i, kNeutralColour);
    Paint(kIdHighlight0 + i, SlotColour(i));
  }
  highlightMask_ |= 1u << 8;
}

}  // namespace nelvo::views
