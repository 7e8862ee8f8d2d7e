// The XML line buffer and the tone loop ratio.
#include "plomar/generation/xml_text.h"

#include <cmath>
#include <new>
#include <stdexcept>

namespace plomar::generation {

bool XmlLines::WriteText(std::string_view s) {
  if (s.empty()) {
    lines_.clear();
    return true;
  }
  try {
    if (lines_.size() >= limit_) throw std::length_error("XML line buffer full");
    lines_.emplace_back(s);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

uint32_t GetXmlNM(double frequency, double frameRate) {
  constexpr int64_t kMax = 65535;
  const double a = frequency == 0 ? 1000.0 : frequency;
  const double b = frameRate;
  if (!std::isfinite(a) || !std::isfinite(b) || a <= 0 || b <= 0) return 0;
  const double quotient = std::floor(b / a);
  if (quotient > static_cast<double>(kMax + 5)) return 0;  // no loop length fits 16 bits
  const int64_t d = quotient < 1 ? 1 : static_cast<int64_t>(quotient);
  const double r = a / b;
  // The frame rate comes from a division, so an exact ratio may miss the
  // frequency by a rounding step; a true miss is off by far more.
  const auto matches = [&](int64_t m, int64_t i) {
    if (m < 1) return false;
    const double back = static_cast<double>(m) * b / static_cast<double>(i);
    return std::fabs(back - a) <= a * 1e-14;
  };
  for (int64_t i = d - 5 < 1 ? 1 : d - 5; i <= d + 5; ++i) {
    const auto c1 = static_cast<int64_t>(std::floor(static_cast<double>(i) * r));
    int64_t m = 0;
    if (matches(c1, i)) {
      m = c1;
    } else if (matches(c1 + 1, i)) {
      m = c1 + 1;
    } else {
      continue;
    }
    if (i > kMax || m > kMax) return 0;
    return static_cast<uint32_t>(m * 65536 + i);
  }
  return 0;
}

}  // namespace plomar::generation
