/*
 * Turns each channel's collected bits and linear peak into slot values and pixel positions.
 * LayoutBitUsage first fills the slots, then on a wide canvas finds the scale's floor from their
 * levels, and last derives bars and grid from that floor. The order matters, since each stage
 * reads the one before.
 */
#include "plomar/trace/bit_usage.h"

#include <cmath>
#include <cstdio>

namespace plomar {

std::string PeakLevelText(double dB) {
  if (!std::isfinite(dB)) return "n/a";
  // Rounds before splitting so that a carry reaches the whole part: 0.9996 becomes 1000
  // thousandths and prints 1.000. A value such as -0.0004 rounds to 0 and loses its sign.
  const double rounded = std::round(std::fabs(dB) * 1000.0);
  const auto whole = static_cast<int64_t>(rounded / 1000.0);
  const auto thousandths = static_cast<int64_t>(rounded) - whole * 1000;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%s.%03lld", dB < 0 && rounded > 0 ? "-" : "",
                whole == 0 ? "" : std::to_string(whole).c_str(), static_cast<long long>(thousandths));
  return buffer;
}

BitUsageChart LayoutBitUsage(int64_t width, int64_t height, uint8_t enable, const std::vector<uint32_t>& usage,
                             const std::vector<double>& peak, int64_t channels) {
  BitUsageChart t;
  t.width = width;
  t.height = height;
  t.b = static_cast<int64_t>((520.0 - 30.0) / 32.0);
  t.c = static_cast<int64_t>((static_cast<double>(height) - 40.0) / 8.0);

  size_t k = 0;
  for (size_t i = 0; i < 8; ++i) {
    BitUsageSlot& slot = t.slots[i];
    slot.levelText = "n/a";
    if (((enable >> i) & 1U) == 0) continue;
    slot.enabled = true;
    // k counts enabled slots only: with enable 0x05, slots 0 and 2 take elements 0 and 1.
    slot.usage = k < usage.size() ? usage[k] : 0;
    const double p = k < peak.size() ? peak[k] : 0.0;
    ++k;
    if (p > 0 && std::isfinite(p)) {
      slot.level = 20.0 * std::log10(p);
      slot.levelText = PeakLevelText(*slot.level);
    }
  }

  if (width <= 668) return t;
  t.bars = true;
  t.x0 = 32 * t.b + 105;
  t.w = width - t.x0 - 10;
  t.h = height - 32 - 5;
  // The floor: the lowest finite level of the stream's channels, down to a
  // multiple of 10. A zero peak has no level and stays out of it.
  double lowest = 0.0;
  k = 0;
  for (size_t i = 0; i < 8 && static_cast<int64_t>(k) < channels; ++i) {
    if (!t.slots[i].enabled) continue;
    ++k;
    if (t.slots[i].level && *t.slots[i].level < lowest) lowest = *t.slots[i].level;
  }
  t.floor = static_cast<int64_t>(std::floor(lowest / 10.0) * 10.0);
  // No level below full scale: the scale has no span, so no bar and no grid.
  if (t.floor >= 0) {
    t.floor = 0;
    return t;
  }
  const double span = static_cast<double>(-t.floor);
  for (BitUsageSlot& slot : t.slots) {
    if (!slot.level) continue;
    slot.bar = static_cast<int64_t>(static_cast<double>(t.w) * (*slot.level - static_cast<double>(t.floor)) / span);
  }
  // Pixels per 10 dB. At width 895, w is 300; a floor of -30 gives d = 100, so step 5 and seven
  // lines from x 585 to 885. Each possible step divides 10, so the last line falls on 0.
  const auto d = static_cast<int64_t>(static_cast<double>(t.w) / (span / 10.0));
  t.step = d < 100 ? 10 : d < 200 ? 5 : d < 300 ? 2 : 1;
  for (int64_t v = t.floor; v <= 0; v += t.step) {
    t.gridX.push_back(static_cast<int64_t>(static_cast<double>(t.x0) +
                                           static_cast<double>(v - t.floor) * (static_cast<double>(t.w) / span)));
    t.gridValue.push_back(v);
  }
  return t;
}

}  // namespace plomar
