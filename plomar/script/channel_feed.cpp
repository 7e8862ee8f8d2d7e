/*
 * Translates between channel feed texts and their parts, and finds the loop ratio that lets a
 * waveform repeat exactly. ReadFeed takes the kind from ClassifyFeed and then cuts out path,
 * pattern, or frequency and amplitude; the ...Feed functions write the same forms back. GetNM and
 * FrequencySuggestions share one candidate search, the first stopping at an exact match and the
 * second collecting every near one. The remaining functions turn suggestions into text and back,
 * check a stored ratio and find the frame shape in a script.
 */
#include "plomar/script/channel_feed.h"

#include <cmath>

#include "platform/numbers.h"
#include "plomar/model/module1.h"

namespace plomar::feeds {

namespace {

std::string Upper(std::string_view text) { return platform::ToUpper(text); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string Trimmed(std::string_view text) { return std::string(platform::Trim(text)); }

// Removes the first occurrence of word, in any case.
std::string WithoutFirst(std::string_view text, std::string_view word) {
  // The position found in the upper-case copy is used on the original, so upper-casing must not
  // change the length.
  const size_t at = Upper(text).find(Upper(word));
  std::string out(text);
  if (at != std::string::npos) out.erase(at, word.size());
  return out;
}

}  // namespace

FeedKind ClassifyFeed(std::string_view text) {
  const std::string upper = Upper(platform::Trim(text));
  if (StartsWith(upper, "FILE:")) return FeedKind::File;
  // Has to come before the "FILE" test below, or "BRA: File=x.bin" would end as None.
  if (StartsWith(upper, "BRA:")) return FeedKind::Bra;
  // The letters of a path (a folder "Business") name no waveform.
  if (upper.find("FILE") != std::string::npos) return FeedKind::None;
  // Waveforms are tried before patterns, so a text with both keywords counts as a waveform.
  for (const char* k : {"SINE", "SQUARE", "TRIANGLE"})
    if (upper.find(k) != std::string::npos) return FeedKind::Waveform;
  for (const char* k : {"PRBS", "STATIC0", "STATIC1"})
    if (upper.find(k) != std::string::npos) return FeedKind::TestPattern;
  return FeedKind::None;
}

Feed ReadFeed(std::string_view text) {
  Feed f;
  f.Kind = ClassifyFeed(text);
  const std::string_view body = platform::Trim(text);
  const std::string upper = Upper(body);
  switch (f.Kind) {
    case FeedKind::None:
      break;
    case FeedKind::File:
      f.Path = Trimmed(body.substr(5));
      break;
    case FeedKind::Bra: {
      // "BRA: File=x.bin" has the key at 5 and the path from 10; without "File=" everything after
      // "BRA:" is the path.
      const size_t key = upper.find("FILE=");
      f.Path = Trimmed(key == std::string::npos ? body.substr(4) : body.substr(key + 5));
      break;
    }
    case FeedKind::TestPattern:
      // There is no early exit, so if several names occur, the last in the table wins.
      for (int i = 0; i < 3; ++i)
        if (upper.find(Upper(kPatternTexts[i])) != std::string::npos) f.Pattern = i;
      break;
    case FeedKind::Waveform: {
      for (int i = 0; i < 3; ++i)
        if (upper.find(Upper(kWaveformNames[i])) != std::string::npos) f.Waveform = i;
      const size_t colon = body.find(':');
      f.Name = Trimmed(body.substr(0, colon));
      if (colon == std::string_view::npos) break;
      const size_t semicolon = body.find(';', colon + 1);
      // In "Sine: 1.000000kHz; -10dBFs" the colon is at 4 and the semicolon at 17, which leaves
      // the 12 characters " 1.000000kHz".
      std::string number(body.substr(colon + 1, semicolon == std::string_view::npos ? std::string_view::npos
                                                                                    : semicolon - colon - 1));
      // "kHz" as written by the selector; a number with "Hz" alone is in Hz.
      double scale = 1000;
      // "KHZ" contains "HZ", so it must be tested first. A number without a unit keeps the scale
      // of 1000: "2" is read as 2000 Hz.
      if (Upper(number).find("KHZ") != std::string::npos) {
        number = WithoutFirst(number, "kHz");
      } else if (Upper(number).find("HZ") != std::string::npos) {
        number = WithoutFirst(number, "Hz");
        scale = 1;
      }
      double value = 0;
      // An unreadable number leaves HasFrequency false and the frequency 0, while the amplitude is
      // still read.
      if (ReadDecimal(number, value)) {
        f.HasFrequency = true;
        f.FrequencyHz = value * scale;
      }
      if (semicolon != std::string_view::npos) f.Amplitude = Trimmed(WithoutFirst(body.substr(semicolon + 1), "dBFs"));
      break;
    }
  }
  return f;
}

std::string FileFeed(std::string_view path) { return "File: " + std::string(path); }

std::string PatternFeed(int pattern) { return kPatternTexts[pattern >= 0 && pattern < 3 ? pattern : 0]; }

std::string WaveformFeed(int waveform, double hertz, std::string_view amplitude) {
  std::string level(amplitude);
  for (char& c : level)
    if (c == ',') c = '.';
  return std::string(kWaveformNames[waveform >= 0 && waveform < 3 ? waveform : 0]) + ": " + KiloHertzText(hertz) +
         "kHz; " + level + "dBFs";
}

std::string BraFeed(std::string_view path) { return "BRA: File=" + std::string(path); }

std::string KiloHertzText(double hertz) {
  std::string text = platform::FormatReal(hertz / 1000.0, 6);
  // A tiny negative value rounds to a signed zero; the sign is dropped.
  if (text == "-0.000000") text = "0.000000";
  return text;
}

bool ReadDecimal(std::string_view text, double& value) {
  double v = 0;
  // On failure value stays untouched, so callers can preset a default.
  if (!platform::ParseReal(text, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Collects an optional sign, digits and at most one separator, then parses that part: "12,5abc"
// gives 12.5 and "3.2.1" gives 3.2.
double LeadingNumber(std::string_view text) {
  text = platform::Trim(text);
  size_t end = 0;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  bool digits = false, separator = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
    } else {
      break;
    }
  }
  double value = 0;
  if (!digits || !ReadDecimal(text.substr(0, end), value)) return 0;
  return value;
}

std::string DecimalText(double value, const std::string& decimal) {
  std::string text = platform::FormatReal(value);
  const size_t dot = text.find('.');
  if (dot != std::string::npos) text.replace(dot, 1, decimal);
  return text;
}

// ---- Loop ratio

double SetFrameRate(const StreamCollection& set) {
  // 48 rows by 2 columns are 96 slots; at a bus frequency of 4800000 the rate is 2 x 4800000 / 96
  // = 100000.
  const double slots = static_cast<double>(Module1::GetRows(set.iFrameRows) * Module1::GetColumns(set.iFrameColumns));
  if (slots <= 0) return 0;
  return 2.0 * static_cast<double>(set.iBusFrequency) / slots;
}

double DefinitionFrameRate(std::string_view definition) {
  const StreamReference ref = ReadStreamReference(definition);
  // The set index is checked before Streams is accessed, and the pointer found there before it is
  // used, as a place in Streams may be empty.
  if (ref.Set < 0 || ref.Set > 3 || static_cast<size_t>(ref.Set) >= Module1::Streams.size()) return 0;
  const auto& set = Module1::Streams[static_cast<size_t>(ref.Set)];
  if (!set || ref.Stream >= set->iNumberOfStream) return 0;
  return SetFrameRate(*set);
}

namespace {

constexpr int64_t kMaxRatio = 65535;

// Loop lengths and their two M candidates, as GetNM and the suggestions try
// them; visit returns true to stop.
template <class Visit>
void ForEachCandidate(double fwf, double ffr, Visit visit) {
  const double quotient = std::floor(ffr / fwf);
  // Above 65540 even the shortest length tried, quotient - 5, exceeds 65535. Leaving here also
  // keeps huge quotients out of the integer cast.
  if (quotient > static_cast<double>(kMaxRatio + 5)) return;  // no loop length fits 16 bits
  // A waveform faster than the frame rate gives quotient 0. For fwf 2500 and ffr 1000 the base
  // becomes 1, lengths 1 to 6 are tried, and N=2 with M=5 matches.
  const int64_t base = quotient < 1 ? 1 : static_cast<int64_t>(quotient);
  const double ratio = fwf / ffr;
  for (int64_t n = base - 5 < 1 ? 1 : base - 5; n <= base + 5; ++n) {
    const auto m = static_cast<int64_t>(std::floor(static_cast<double>(n) * ratio));
    // m + 1 also catches a product that rounding left just below a whole number.
    for (int64_t candidate : {m, m + 1})
      if (candidate >= 1 && visit(n, candidate)) return;
  }
}

}  // namespace

uint32_t GetNM(double fwf, double ffr) {
  const double a = fwf == 0 ? 1000.0 : fwf;
  if (!std::isfinite(a) || !std::isfinite(ffr) || a <= 0 || ffr <= 0) return 0;
  uint32_t result = 0;
  ForEachCandidate(a, ffr, [&](int64_t n, int64_t m) {
    // The frame rate comes from a division, so an exact ratio may miss the
    // frequency by a rounding step; a true miss is off by far more.
    const double back = static_cast<double>(m) * ffr / static_cast<double>(n);
    if (std::fabs(back - a) > a * 1e-14) return false;
    // The first match ends the search even if it doesn't fit 16 bits; the result is then 0. For
    // fwf 1000 and ffr 48000, N=48 and M=1 give 65536 + 48 = 65584.
    if (n <= kMaxRatio && m <= kMaxRatio) result = static_cast<uint32_t>(m * 65536 + n);
    return true;
  });
  return result;
}

std::vector<Suggestion> FrequencySuggestions(double fwf, double ffr) {
  std::vector<Suggestion> out;
  const double a = fwf == 0 ? 1000.0 : fwf;
  if (!std::isfinite(a) || !std::isfinite(ffr) || a <= 0 || ffr <= 0) return out;
  ForEachCandidate(a, ffr, [&](int64_t n, int64_t m) {
    const double f = ffr * static_cast<double>(m) / static_cast<double>(n);
    // A log ratio of 0.14 allows roughly 13% below to 15% above. Equal frequencies are not merged:
    // for 1000 Hz at 2000 frames per second both N=2, M=1 and N=4, M=2 are listed.
    if (n <= kMaxRatio && m <= kMaxRatio && std::fabs(std::log(f / a)) < 0.14)
      out.push_back({f, static_cast<uint32_t>(n), static_cast<uint32_t>(m)});
    return false;
  });
  return out;
}

std::string SuggestionText(const Suggestion& s, const std::string& decimal) {
  // Four decimals: Finish keeps the ratio only within 0.01 Hz of it.
  std::string number = platform::FormatReal(s.Frequency, 4);
  while (number.back() == '0') number.pop_back();
  // "9600.0000" is now "9600.", so the bare point goes too. This must happen before the separator
  // is swapped, since the test looks for ".".
  if (number.back() == '.') number.pop_back();
  const size_t dot = number.find('.');
  if (dot != std::string::npos) number.replace(dot, 1, decimal);
  return number + " (N=" + std::to_string(s.N) + "; M=" + std::to_string(s.M) + ")";
}

bool ReadSuggestion(std::string_view item, std::string& frequency, uint32_t& n, uint32_t& m) {
  const size_t open = item.find('(');
  const size_t nAt = item.find("N=");
  const size_t mAt = item.find("M=");
  if (open == std::string_view::npos || nAt == std::string_view::npos || mAt == std::string_view::npos) return false;
  const auto nValue = platform::LeadingDecimal(item.substr(nAt + 2), platform::Overflow::kRefuse);
  const auto mValue = platform::LeadingDecimal(item.substr(mAt + 2), platform::Overflow::kRefuse);
  // The three outputs are written only after all checks have passed, so a refused item changes
  // none of them.
  if (!nValue || !mValue || *nValue < 0 || *mValue < 0 || *nValue > 0xFFFFFFFFll || *mValue > 0xFFFFFFFFll)
    return false;
  frequency = Trimmed(item.substr(0, open));
  n = static_cast<uint32_t>(*nValue);
  m = static_cast<uint32_t>(*mValue);
  return true;
}

int64_t LoopFrames(uint32_t n) {
  if (n == 0) return 0;
  // Dividing 15 by the common divisor first keeps the division exact: N=48 shares 3 with 15, so 48
  // x 5 = 240 frames.
  return static_cast<int64_t>(n) * (15 / Module1::PGCD(15, n));
}

bool LoopRatioFits(uint32_t n, uint32_t m, double ffr, double hertz) {
  // Floating-point division by n = 0 does not trap: m = 0 gives NaN, handled next, while a nonzero
  // m at a positive ffr gives infinity, which does not fit.
  const double back = static_cast<double>(m) * ffr / static_cast<double>(n);
  if (std::isnan(back)) return true;  // 0 / 0: no ratio stored, nothing to drop
  return !(std::fabs(back - hertz) > 0.01);
}

std::string BraCapacityText(std::string_view streamCode, int64_t minCapacity, bool& red) {
  red = minCapacity < 88;
  if (red) return std::string(streamCode) + " is not suitable for BRA transport.";
  // Whole bytes only: 88 to 95 bits all give 11.
  return std::to_string(minCapacity / 8) + " bytes in a BRA block will always work.";
}

int64_t GetFrameShape(const std::vector<MsgEvent>& scriptList, int64_t bootRows, int64_t bootCols) {
  if (scriptList.empty()) return 0;
  size_t start = 0;
  for (size_t i = 0; i < scriptList.size(); ++i)
    if (platform::EqualsNoCase(scriptList[i].Name, "PDM ENABLE")) {
      start = i;
      break;
    }
  // Walks from start down to 0 inclusive without wrapping the unsigned index. The first hit going
  // backwards is the last write, whichever device address it carries.
  for (size_t i = start + 1; i-- > 0;) {
    const MsgEvent& e = scriptList[i];
    if (!platform::EqualsNoCase(e.Name, "WRITE")) continue;
    const uint64_t reg = Module1::StringValue(e.ParameterValue[1]);
    if (reg == 0x60 || reg == 0x70) return static_cast<int64_t>(Module1::StringValue(e.ParameterValue[2]));
  }
  // Same encoding as the register value: row code 3 and column code 2 give 26.
  return bootRows * 8 + bootCols;
}

}  // namespace plomar::feeds
