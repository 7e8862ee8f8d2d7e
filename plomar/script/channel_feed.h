#pragma once
// The feed text of one channel of a generator stream ("File: ...", "PRBS",
// "Sine: 1.000000kHz; -10dBFs", "BRA: File=..."), the loop ratio of a
// waveform feed and the frame shape the PDM port plays in. The feed
// selector, the XML generator and finalization all read feeds through here,
// so a feed means the same thing to each of them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"

namespace plomar::feeds {

enum class FeedKind { None, File, TestPattern, Waveform, Bra };

// The waveform and test pattern choices, in the order the selector lists them.
inline constexpr const char* kWaveformNames[3] = {"Sine", "Square", "Triangle"};
inline constexpr const char* kPatternTexts[3] = {"PRBS", "Static0", "Static1"};

struct Feed {
  FeedKind Kind = FeedKind::None;
  std::string Path;       // File and Bra: trimmed
  int Pattern = 0;        // TestPattern: 0 PRBS, 1 Static0, 2 Static1
  int Waveform = 0;       // Waveform: 0 Sine, 1 Square, 2 Triangle
  std::string Name;       // Waveform: the text before the first colon, trimmed
  bool HasFrequency = false;
  double FrequencyHz = 0;  // Waveform: as read ("1kHz" is 1000)
  std::string Amplitude;   // Waveform: the text between ";" and "dBFs", trimmed
};

// The kind by the text's leading keyword, "File:" or "BRA:" (blanks trimmed,
// any case), so a path never decides the kind; otherwise a text without
// "FILE" names a waveform or a test pattern by its keyword anywhere.
FeedKind ClassifyFeed(std::string_view text);
// Everything a feed text says. Numbers are read with "." or ",".
Feed ReadFeed(std::string_view text);

// The forms the selector writes. Numbers always carry "." (they go into
// files); the amplitude's "," becomes "." and the paths stay as given.
std::string FileFeed(std::string_view path);
std::string PatternFeed(int pattern);  // 0-2; anything else gives PRBS
std::string WaveformFeed(int waveform, double hertz, std::string_view amplitude);
std::string BraFeed(std::string_view path);
// hertz / 1000 with six decimals and ".", no grouping ("1.500500").
std::string KiloHertzText(double hertz);

// A number typed by the user or found in a text: "." and "," both serve as
// the decimal separator; blanks around it are allowed. False on anything else.
bool ReadDecimal(std::string_view text, double& value);
// The number a text starts with ("." or ","), as the toolkit's reader takes
// typed text: 0 when it starts with none.
double LeadingNumber(std::string_view text);
// A number shown to the user: the shortest text that reads back, with the
// given decimal separator.
std::string DecimalText(double value, const std::string& decimal);

// ---- Loop ratio of a waveform feed: Fwf = Ffr x M / N.

// Frame rate of a stream set: two bit slots per bus clock over the frame's
// rows x columns; 0 for a set without slots.
double SetFrameRate(const StreamCollection& set);
// Frame rate of the stream a definition ("A12 - Mic") names in
// Module1::Streams: the full index counts. 0 when it names none.
double DefinitionFrameRate(std::string_view definition);

// The loop of N frames holding M whole periods of fwf at ffr frames per
// second, packed M x 65536 + N. Loop lengths from max(1, D - 5) to D + 5
// are tried, D = floor(ffr / fwf) (at least 1), M = floor(N x fwf / ffr) and
// one more; the first exact match counts. fwf 0 counts as 1000 Hz. 0 when
// none matches, when N or M would exceed 65535, or for a negative or
// non-finite input.
uint32_t GetNM(double fwf, double ffr);
inline uint32_t PackedN(uint32_t packed) { return packed & 0xFFFF; }
inline uint32_t PackedM(uint32_t packed) { return packed >> 16; }

struct Suggestion {
  double Frequency = 0;  // Hz
  uint32_t N = 0;
  uint32_t M = 0;
};
// Frequencies near fwf (within a log ratio of 0.14) that loop exactly: the
// same N and M candidates as GetNM, in that order. fwf 0 counts as 1000 Hz;
// a negative fwf or ffr 0 gives none.
std::vector<Suggestion> FrequencySuggestions(double fwf, double ffr);
// "9600 (N=5; M=1)", the frequency with the given decimal separator.
std::string SuggestionText(const Suggestion& s, const std::string& decimal);
// Reads an item back: the text before "(" (trimmed), N and M. False when
// the item holds no "N=" and "M=".
bool ReadSuggestion(std::string_view item, std::string& frequency, uint32_t& n, uint32_t& m);
// Frames of the hardware loops for N: the least common multiple of N and 15;
// 0 when N is 0 (no loop ratio).
int64_t LoopFrames(uint32_t n);
// Whether a stored N and M still give the frequency: m x ffr / n within
// 0.01 Hz of hertz. 0 / 0 counts as matching.
bool LoopRatioFits(uint32_t n, uint32_t m, double ffr, double hertz);

// ---- BRA transport.
// What the selector says about a stream whose smallest frame holds
// minCapacity of its bits: red when below 88.
std::string BraCapacityText(std::string_view streamCode, int64_t minCapacity, bool& red);

// ---- Frame shape of the PDM port.
// The frame control value (row code x 8 + column code) last written to
// register 0x60 or 0x70 at or before the first "PDM Enable" of the flattened
// script; the boot shape when none was; 0 for an empty script.
int64_t GetFrameShape(const std::vector<MsgEvent>& scriptList, int64_t bootRows, int64_t bootCols);

}  // namespace plomar::feeds
