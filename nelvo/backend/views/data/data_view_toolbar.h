#pragma once
// State of the data view's toolbar and of the data panels' channel buttons:
// which channels are present and shown, the selected channel, the gains,
// zoom and row switches. The windows copy it into their controls.
#include <array>
#include <cstdint>
#include <string>

namespace nelvo {

inline constexpr int kNoChannel = 10;

enum class ChannelButtonLook : uint8_t {
  kStreamColour,  // shown: the channel's stream colour
  kOff,           // hidden by its own click (220,220,220)
  kGreyed,        // greyed by "All" or "None" (230,230,230)
};

// The channel buttons of the data view and of the spectrum and scope panels.
struct ChannelButtons {
  std::array<bool, 8> present{};
  std::array<bool, 8> shown{};
  std::array<bool, 8> visible{};  // the button itself is shown
  std::array<ChannelButtonLook, 8> look{};
  int selected = kNoChannel;

  // Channels from a mask (bit i = channel i): present ones shown and
  // visible, the first selected (kNoChannel when none).
  void Reset(uint32_t mask);
  // A click on the selected shown channel hides it and selects the lowest
  // channel still shown; a click on another present channel shows and
  // selects it. False when nothing changed.
  bool Click(int channel);
  // "All": every present channel shown; absent ones' buttons hidden.
  void ShowAll();
  // "None": nothing shown, nothing selected; buttons stay visible.
  void ShowNone();
  int shownCount() const;
};

// The port register choices of the data view's register row.
inline constexpr int kPortRegisterChoiceCount = 33;
extern const char* const kPortRegisterChoices[kPortRegisterChoiceCount];
// Index of a choice text, 0 ("None") when it is none of them.
int PortRegisterChoiceIndex(const std::string& text);

// Toggle rows of the data view.
enum DataViewRow { kRowSsp, kRowBank, kRowConfig, kRowFrameShape, kRowRegister, kRowGpi, kDataViewRows };

struct DataViewToolbar {
  ChannelButtons channels;
  std::array<bool, kDataViewRows> rows{};
  std::array<int64_t, 8> gain{1, 1, 1, 1, 1, 1, 1, 1};  // 1 << gain slider position
  int64_t zoom = 1;                                     // bit slots per pixel
  bool linkAll = false;
  int registerIndex = 0;

  static constexpr int kMaxZoomPosition = 15;
  static constexpr int kMaxGainPosition = 13;

  void SetZoomPosition(int position);
  // False when no channel gain changed (no channel selected, link off).
  bool SetGainPosition(int position);
  // The slider position that shows a channel's gain; 0 for kNoChannel.
  int GainPosition(int channel) const;
  void ToggleRow(DataViewRow row) { rows[row] = !rows[row]; }
  void ChooseRegister(const std::string& text);
  // A new trace or data channel: zoom and gains 1, and unless the analyzer
  // is busy recording, buttons from the mask.
  void ShowActiveStreams(uint32_t mask, bool busy = false);
};

}  // namespace nelvo
