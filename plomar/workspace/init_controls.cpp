#include "plomar/workspace/init_controls.h"

#include "platform/numbers.h"

namespace plomar::workspace {

namespace {

std::string WithSeparator(double value, const std::string& decimal) {
  std::string text = platform::FormatReal(value);
  const size_t dot = text.find('.');
  if (dot != std::string::npos) text.replace(dot, 1, decimal);
  return text;
}

}  // namespace

int64_t ListIndex(int64_t value, int64_t count) { return value >= 0 && value < count ? value : 0; }

int64_t BootRowsIndex(int64_t code) {
  if (code >= 0 && code <= 14) return code;
  if (code >= 16 && code <= 23) return code - 1;
  return 0;
}

int64_t BootRowsCode(int64_t index) {
  if (index >= 0 && index <= 14) return index;
  if (index >= 15 && index <= 22) return index + 1;
  return 0;
}

int64_t ClockGearIndex(int64_t gear) {
  switch (gear) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 8: return 4;
    case 16: return 5;
    default: return 0;
  }
}

int64_t TrackAddressIndex(int64_t address) {
  if (address >= 1 && address <= 13) return address - 1;
  if (address == 15) return 13;
  return 0;
}

int64_t TrackPortIndex(int64_t port) { return port >= 1 && port <= 15 ? port - 1 : 0; }

std::string LevelText(int64_t millivolts, const std::string& decimal) {
  return WithSeparator(static_cast<double>(millivolts) / 1000.0, decimal);
}

std::string FrequencyText(int64_t hertz, const std::string& decimal) {
  return WithSeparator(static_cast<double>(hertz) / 1000000.0, decimal);
}

}  // namespace plomar::workspace
