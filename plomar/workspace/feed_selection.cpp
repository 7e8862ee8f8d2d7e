#include "plomar/workspace/feed_selection.h"

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/workspace/stream_list.h"

namespace plomar::workspace {

namespace {

using namespace plomar::feeds;

// Slot of a channel's entries in its content, or -1.
int64_t Slot(int64_t channel) {
  const int64_t k = channel + 2;
  return channel >= 0 && k < Content::kParameterSlots ? k : -1;
}

std::string ReplaceAll(std::string text, char from, const std::string& to) {
  std::string out;
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

// The field with the user's separator: the other one of "." and "," replaced.
std::string UserSeparators(const std::string& text, const std::string& decimal) {
  if (decimal == ",") return ReplaceAll(text, '.', ",");
  if (decimal == ".") return ReplaceAll(text, ',', ".");
  return text;
}

// The stream code as the title shows it: the set letter and every digit of
// the index ("A12"), or the first two characters ("No" for "None").
std::string StreamCode(const std::string& definition) {
  const StreamReference ref = ReadStreamReference(definition);
  if (ref.HasIndex) return definition.substr(0, ref.Length);
  return definition.substr(0, 2);
}

}  // namespace

FeedControls FeedControlsFor(int choice) {
  FeedControls c;
  if (choice < 0 || choice > 3) return c;
  c.Known = true;
  c.File = choice == kFromFile;
  c.TestMode = choice == kTestMode;
  c.Waveform = choice == kWaveform;
  c.Bra = choice == kBraFile;
  return c;
}

std::string FramesText(uint32_t n) {
  const int64_t frames = LoopFrames(n);
  return frames == 0 ? std::string("-") : std::to_string(frames);
}

FeedSelectorView OpenFeedSelector(Content& c, int64_t channel, const std::string& decimal) {
  FeedSelectorView v;
  v.Title = "Stream " + StreamCode(c.ParameterValue[0]) + " feed selector";
  const int64_t k = Slot(channel);
  if (k < 0) return v;
  const Feed f = ReadFeed(c.ParameterValue[static_cast<size_t>(k)]);
  switch (f.Kind) {
    case FeedKind::None:
      break;
    case FeedKind::File:
      v.Choice = kFromFile;
      v.FileName = f.Path;
      break;
    case FeedKind::TestPattern:
      v.Choice = kTestMode;
      v.TestMode = f.Pattern;
      break;
    case FeedKind::Waveform: {
      v.Choice = kWaveform;
      v.Waveform = f.Waveform;
      v.Amplitude = UserSeparators(f.Amplitude, decimal);
      const double hz = f.HasFrequency ? f.FrequencyHz : 0;
      v.Frequency = DecimalText(hz, decimal);
      c.Frequency[static_cast<size_t>(k)] = hz;
      const uint32_t packed = GetNM(hz, DefinitionFrameRate(c.ParameterValue[0]));
      c.N[static_cast<size_t>(k)] = PackedN(packed);
      c.M[static_cast<size_t>(k)] = PackedM(packed);
      v.NText = "N=" + std::to_string(c.N[static_cast<size_t>(k)]);
      v.MText = "M=" + std::to_string(c.M[static_cast<size_t>(k)]);
      v.FramesText = FramesText(c.N[static_cast<size_t>(k)]);
      break;
    }
    case FeedKind::Bra: {
      v.Choice = kBraFile;
      v.RegFileName = f.Path;
      int64_t set = 0, index = 0;
      if (DefinitionStream(c.ParameterValue[0], set, index) == nullptr) break;
      v.MinCapacity = Module1::GetStreamCapacity(set, index) & 0xFFFF;
      v.BraInfo = BraCapacityText(StreamCode(c.ParameterValue[0]), v.MinCapacity, v.BraInfoRed);
      break;
    }
  }
  return v;
}

double FieldFrequency(const std::string& text) { return LeadingNumber(text); }

std::vector<std::string> SuggestionItems(const Content& c, const std::string& frequencyField,
                                         const std::string& decimal) {
  std::vector<std::string> items;
  for (const Suggestion& s :
       FrequencySuggestions(FieldFrequency(frequencyField), DefinitionFrameRate(c.ParameterValue[0])))
    items.push_back(SuggestionText(s, decimal));
  return items;
}

bool ApplySuggestion(Content& c, int64_t channel, const std::string& item, SuggestionResult& out) {
  std::string frequency;
  uint32_t n = 0, m = 0;
  const int64_t k = Slot(channel);
  if (k < 0 || !ReadSuggestion(item, frequency, n, m)) return false;
  c.N[static_cast<size_t>(k)] = n;
  c.M[static_cast<size_t>(k)] = m;
  out.Frequency = frequency;
  out.NText = "N=" + std::to_string(n);
  out.MText = "M=" + std::to_string(m);
  out.FramesText = FramesText(n);
  return true;
}

FinishResult FinishFeed(Content& c, int64_t channel, const FeedSelectorInput& in, const std::string& decimal) {
  FinishResult r;
  r.Frequency = in.Frequency;
  r.Amplitude = in.Amplitude;
  const int64_t k = Slot(channel);
  if (k < 0) return r;
  const auto slot = static_cast<size_t>(k);
  switch (in.Choice) {
    case kFromFile:
      r.Text = FileFeed(in.FileName);
      break;
    case kTestMode:
      r.Text = PatternFeed(in.TestMode);
      break;
    case kBraFile:
      r.Text = BraFeed(in.RegFileName);
      c.flgFileIsGenerated = 0;
      break;
    default: {
      r.Frequency = UserSeparators(in.Frequency, decimal);
      r.Amplitude = UserSeparators(in.Amplitude, decimal);
      const double f = FieldFrequency(r.Frequency);
      r.Text = WaveformFeed(in.Waveform, f, r.Amplitude);
      if (!LoopRatioFits(c.N[slot], c.M[slot], DefinitionFrameRate(c.ParameterValue[0]), f)) {
        c.N[slot] = 0;
        c.M[slot] = 0;
      }
      c.Frequency[slot] = f;
      break;
    }
  }
  c.ParameterValue[slot] = r.Text;
  r.Written = true;
  return r;
}

}  // namespace plomar::workspace
