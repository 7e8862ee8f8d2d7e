#pragma once
// The stream library editor's derived figures: bus clock text, frame rate,
// sampling and payload rates, frame span and BRA capacity, with their texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/stream.h"

namespace plomar::streameditor {

// Number text as the editor shows it: whole values as plain digits, others
// with up to 15 significant digits and `decimal` as the separator.
std::string NumberText(double value, std::string_view decimal);
// A real number from text in which `decimal` or `thousand` is the decimal
// mark; the leading number counts, no number reads as 0.
double ReadReal(std::string_view text, std::string_view decimal, std::string_view thousand);
// The toolkit's text-to-integer reading: the leading number, else 0.
int64_t ReadInteger(std::string_view text);

// MHz typed in the clock field to Hz, rounded to the nearest Hz so that a
// clock shown and read back keeps its value.
int64_t ClockHzFromText(std::string_view text, std::string_view decimal, std::string_view thousand);
std::string ClockText(int64_t hz, std::string_view decimal);

// kHz; 0 when the frame has no slots.
double FrameRate(int64_t busHz, int64_t rows, int64_t columns);
// Sampling rate from the clock and the stored interval; 0 for interval 0.
double SampleRateFromClock(int64_t busHz, int64_t groupCount, int64_t interval);

std::string SampleRateText(double sampleRate, std::string_view decimal);
// The payload rate with at most kPayloadRateDecimals decimals, fewer where
// the text would pass kPayloadRateChars characters, then " KHz (interval=",
// the interval and ")".
inline constexpr int kPayloadRateDecimals = 3;
inline constexpr size_t kPayloadRateChars = 25;
std::string PayloadRateText(double sampleRate, int64_t groupCount, int64_t interval, std::string_view decimal);
// "X DataBlocks span over Y frames" for a frame of `slots` bit slots.
std::string FrameSpanText(int64_t slots, int64_t interval);

// Slots the stream occupies in each frame of its pattern; result
// most x 65536 + least (0 when the stream has no pattern).
uint32_t DumCapacity(Stream& stream, int64_t rows, int64_t columns, std::vector<uint16_t>& perFrame);

struct BraTexts {
  std::string bandwidth;  // for L_SampleRate
  std::string blockSize;  // for L_BRACapacity
};
// From the per-frame counts, the capacity word and the frame rate (kHz).
BraTexts BraInfo(const std::vector<uint16_t>& perFrame, uint32_t capacity, double frameRate, std::string_view decimal);

}  // namespace plomar::streameditor
