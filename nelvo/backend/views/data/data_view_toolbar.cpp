/*
 * Keeps the state behind the data view's toolbar as plain values, with no window calls. Reset
 * builds the eight channel buttons from a mask, and Click, ShowAll and ShowNone then change which
 * are shown and selected. The selected channel decides which gain SetGainPosition writes, unless
 * all channels are linked. Zoom and gains are powers of two whose exponents are the slider
 * positions.
 */
#include "nelvo/backend/views/data/data_view_toolbar.h"

#include <algorithm>
#include <bit>

namespace nelvo {

// The position in this table is what registerIndex stores, and entry 0 must stay "None": unknown
// texts fall back to 0 and ChooseRegister switches the row off for it.
const char* const kPortRegisterChoices[kPortRegisterChoiceCount] = {
    "None",
    "IntStat",
    "IntClear",
    "IntLastAccessed",
    "IntMask",
    "PortCtrl",
    "BlockCtrl1",
    "Prepare_Status",
    "Prepare_Ctrl",
    "ChannelEn",
    "BlockCtrl2",
    "SampleCtrl1",
    "SampleCtrl2",
    "OffsetCtrl1",
    "OffsetCtrl2",
    "HCtrl",
    "BlockCtrl3",
    "LaneCtrl",
    "Inverted Bank",
    "Port Data Mode",
    "Port Flow Mode",
    "BPT Payload Type",
    "Word Length",
    "Block Packing Mode",
    "Block Grouping Control",
    "Sampling Interval",
    "Offset",
    "HStart",
    "HStop",
    "HWidth",
    "Channel Enable",
    "Channel Prepare",
    "Channel Ready",
};

int PortRegisterChoiceIndex(const std::string& text) {
  for (int i = 0; i < kPortRegisterChoiceCount; ++i) {
    if (text == kPortRegisterChoices[i]) return i;
  }
  return 0;
}

// Mask 0x06 shows channels 1 and 2 and selects 1, the lowest bit set.
void ChannelButtons::Reset(uint32_t mask) {
  selected = kNoChannel;
  for (int i = 0; i < 8; ++i) {
    const bool on = ((mask >> i) & 1) != 0;
    present[i] = shown[i] = visible[i] = on;
    look[i] = ChannelButtonLook::kStreamColour;
    if (on && selected == kNoChannel) selected = i;
  }
}

bool ChannelButtons::Click(int c) {
  if (c < 0 || c >= 8) return false;
  // With 0, 2 and 3 shown and 2 selected, a click on 2 hides it and selects 0. Hiding the last one
  // leaves kNoChannel.
  if (c == selected && shown[c]) {
    if (!present[c]) return false;
    look[c] = ChannelButtonLook::kOff;
    shown[c] = false;
    selected = kNoChannel;
    for (int i = 0; i < 8; ++i) {
      if (present[i] && shown[i]) {
        selected = i;
        break;
      }
    }
    return true;
  }
  if (!present[c]) return false;
  look[c] = ChannelButtonLook::kStreamColour;
  shown[c] = true;
  selected = c;
  return true;
}

// The selection is not touched, so after ShowNone it stays kNoChannel until a click.
void ChannelButtons::ShowAll() {
  for (int i = 0; i < 8; ++i) {
    shown[i] = present[i] || shown[i];
    visible[i] = present[i];
    look[i] = present[i] ? ChannelButtonLook::kStreamColour : ChannelButtonLook::kGreyed;
  }
}

void ChannelButtons::ShowNone() {
  selected = kNoChannel;
  shown.fill(false);
  look.fill(ChannelButtonLook::kGreyed);
}

int ChannelButtons::shownCount() const { return static_cast<int>(std::count(shown.begin(), shown.end(), true)); }

void DataViewToolbar::SetZoomPosition(int position) { zoom = int64_t{1} << std::clamp(position, 0, kMaxZoomPosition); }

bool DataViewToolbar::SetGainPosition(int position) {
  const int64_t g = int64_t{1} << std::clamp(position, 0, kMaxGainPosition);
  if (linkAll) {
    gain.fill(g);
    return true;
  }
  // kNoChannel is 10, outside the gain array, so this test must precede the index.
  if (channels.selected < 0 || channels.selected >= 8) return false;
  gain[channels.selected] = g;
  return true;
}

int DataViewToolbar::GainPosition(int channel) const {
  if (channel < 0 || channel >= 8) return 0;
  // Gains are single-bit values, so the trailing zeros give the position back: gain 8 is position
  // 3.
  return std::countr_zero(static_cast<uint64_t>(gain[channel]));
}

void DataViewToolbar::ChooseRegister(const std::string& text) {
  registerIndex = PortRegisterChoiceIndex(text);
  rows[kRowRegister] = registerIndex != 0;
}

void DataViewToolbar::ShowActiveStreams(uint32_t mask, bool busy) {
  zoom = 1;
  gain.fill(1);
  // While busy, zoom and gains are already back to 1 but the buttons keep their state.
  if (busy) return;
  channels.Reset(mask);
}

}  // namespace nelvo
