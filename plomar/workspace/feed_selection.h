#pragma once
// The Channel Feed Selector's logic: what its controls show for a channel's
// feed, what its choices enable, the frequency suggestions, and Finish.
// Fields show numbers with the user's decimal separator and take either;
// the feed text always carries ".".
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/model/stream_collection.h"
#include "plomar/script/channel_feed.h"

namespace plomar::workspace {

// Feed choices: the index of the radio button.
enum FeedChoice : int { kFromFile = 0, kTestMode = 1, kWaveform = 2, kBraFile = 3 };

// What the controls show; the defaults are the window's initial state.
struct FeedSelectorView {
  std::string Title = "Channel Feed Selector";
  int Choice = kWaveform;
  std::string FileName;
  int TestMode = 0;
  int Waveform = 0;
  std::string Frequency = "1000";
  std::string Amplitude = "-10";
  std::string NText = "N=1";
  std::string MText = "M=1";
  std::string FramesText = "15";
  std::string RegFileName;
  std::string BraInfo = "-";
  bool BraInfoRed = false;
  int64_t MinCapacity = 0;
};

// Which control groups a choice enables: file, test pattern, waveform
// fields and BRA file with its line; false for all outside 0-3 (nothing
// changes then).
struct FeedControls {
  bool Known = false;
  bool File = false;
  bool TestMode = false;
  bool Waveform = false;
  bool Bra = false;
};
FeedControls FeedControlsFor(int choice);

// "N=5", "M=1" and the frames of the hardware loops ("-" when N is 0).
std::string FramesText(uint32_t n);

// Opening on channel `channel` (counted from 0) of content c: the controls
// for its feed. A waveform feed also stores its frequency and its loop
// ratio (0 and 0 when none fits) into c. A channel outside the content's
// slots shows the initial state.
FeedSelectorView OpenFeedSelector(Content& c, int64_t channel, const std::string& decimal);

// The frequency field as a number: 0 for an empty or non-numeric text.
double FieldFrequency(const std::string& text);
// The suggestions offered for a frequency field (empty or 0 counts as
// 1000 Hz) at the frame rate of c's stream.
std::vector<std::string> SuggestionItems(const Content& c, const std::string& frequencyField,
                                         const std::string& decimal);
// A chosen suggestion: its frequency goes into the field and its N and M
// into the channel. False (nothing changed) for an item that holds no ratio.
struct SuggestionResult {
  std::string Frequency;
  std::string NText, MText, FramesText;
};
bool ApplySuggestion(Content& c, int64_t channel, const std::string& item, SuggestionResult& out);

// What Finish reads from the controls.
struct FeedSelectorInput {
  int Choice = kWaveform;
  std::string FileName;
  int TestMode = 0;
  int Waveform = 0;
  std::string Frequency;
  std::string Amplitude;
  std::string RegFileName;
};
struct FinishResult {
  bool Written = false;  // false: the channel has no slot in the content
  std::string Text;
  std::string Frequency;  // the fields afterwards, with the user's separator
  std::string Amplitude;
};
// Writes the channel's feed text into c, with a waveform's frequency (its
// loop ratio kept only while it still gives that frequency within 0.01 Hz),
// and clears a BRA stream's generated flag.
FinishResult FinishFeed(Content& c, int64_t channel, const FeedSelectorInput& in, const std::string& decimal);

}  // namespace plomar::workspace
