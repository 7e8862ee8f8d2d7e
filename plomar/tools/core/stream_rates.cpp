#include "plomar/tools/core/stream_rates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/text_helpers.h"

namespace plomar::streameditor {

std::string NumberText(double value, std::string_view decimal) {
  if (!std::isfinite(value)) return "0";
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<int64_t>(value));
  }
  // 15 significant digits, never in exponent form, so the text reads back.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::clamp(14 - magnitude, 0, 30);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text(buffer);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (!decimal.empty() && decimal != ".") text = ui::ReplaceAll(text, ".", decimal);
  return text;
}

double ReadReal(std::string_view text, std::string_view decimal, std::string_view thousand) {
  std::string t(text);
  const std::string mark = decimal.empty() ? std::string(".") : std::string(decimal);
  if (!thousand.empty()) t = ui::ReplaceAll(t, thousand, mark);
  if (mark != ".") t = ui::ReplaceAll(t, mark, ".");
  size_t i = t.find_first_not_of(" \t");
  if (i == std::string::npos) return 0.0;
  if (t[i] == '+') ++i;
  double value = 0.0;
  const auto result = std::from_chars(t.data() + i, t.data() + t.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc()) return 0.0;
  return value;
}

int64_t ReadInteger(std::string_view text) { return static_cast<int64_t>(Module1::LeadingDecimal(text)); }

int64_t ClockHzFromText(std::string_view text, std::string_view decimal, std::string_view thousand) {
  const double hz = std::round(ReadReal(text, decimal, thousand) * 1e6);
  // A typed clock beyond what the set can hold stops at the bound.
  constexpr double kLimit = 9.0e18;
  if (!(hz < kLimit)) return hz > 0 ? static_cast<int64_t>(kLimit) : 0;
  if (hz < -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(hz);
}

std::string ClockText(int64_t hz, std::string_view decimal) {
  return NumberText(static_cast<double>(hz) / 1000000.0, decimal);
}

double FrameRate(int64_t busHz, int64_t rows, int64_t columns) {
  const int64_t slots = rows * columns;
  if (slots == 0) return 0.0;
  return (0.002 * static_cast<double>(busHz)) / static_cast<double>(slots);
}

double SampleRateFromClock(int64_t busHz, int64_t groupCount, int64_t interval) {
  if (interval == 0) return 0.0;
  return 0.002 * static_cast<double>(busHz) * static_cast<double>(groupCount) / static_cast<double>(interval);
}

std::string SampleRateText(double sampleRate, std::string_view decimal) {
  return NumberText(sampleRate, decimal) + " KHz";
}

std::string PayloadRateText(double sampleRate, int64_t groupCount, int64_t interval, std::string_view decimal) {
  const double payload = groupCount == 0 ? 0.0 : sampleRate / static_cast<double>(groupCount);
  const std::string tail = " KHz (interval=" + std::to_string(interval) + ")";
  if (!std::isfinite(payload) || std::fabs(payload) >= 1e15) return NumberText(payload, decimal) + tail;
  // Only shown, never read back: a few decimals, fewer when the whole text
  // would outgrow its label.
  std::string text = platform::ShownReal(payload, kPayloadRateDecimals,
                                         tail.size() < kPayloadRateChars ? kPayloadRateChars - tail.size() : 0);
  if (!decimal.empty() && decimal != ".") text = ui::ReplaceAll(text, ".", decimal);
  return text + tail;
}

std::string FrameSpanText(int64_t slots, int64_t interval) {
  const int64_t g = Module1::PGCD(slots, interval);
  const int64_t blocks = g == 0 ? 0 : slots / g;
  const int64_t frames = g == 0 ? 0 : interval / g;
  return std::to_string(blocks) + " DataBlocks span over " + std::to_string(frames) + " frames";
}

uint32_t DumCapacity(Stream& stream, int64_t rows, int64_t columns, std::vector<uint16_t>& perFrame) {
  return Module1::StreamCapacity(stream, rows, columns, perFrame);
}

BraTexts BraInfo(const std::vector<uint16_t>& perFrame, uint32_t capacity, double frameRate, std::string_view decimal) {
  BraTexts texts;
  int64_t bytes = 0;
  for (const uint16_t count : perFrame) bytes += count / 8;
  const double average = perFrame.empty() ? 0.0 : static_cast<double>(bytes) / static_cast<double>(perFrame.size());
  const double net = average - 10.0;
  texts.bandwidth = net < 1.0 ? "Not usable for BRA !!!" : NumberText(frameRate * net, decimal) + " kBps";
  const auto lo = static_cast<uint16_t>((capacity & 0xFFFF) / 8);
  const auto hi = static_cast<uint16_t>((capacity >> 16) / 8);
  if (lo != hi) {
    texts.blockSize = std::to_string(lo) + " to " + std::to_string(hi) + " bytes";
  } else {
    texts.blockSize = std::to_string(hi) + " bytes (" + std::to_string(static_cast<int64_t>(hi) - 10) + " Data bytes)";
  }
  return texts;
}

}  // namespace plomar::streameditor
