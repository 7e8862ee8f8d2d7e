#pragma once
// What the Traffic Initialization page's controls show for the stored
// settings. A value no entry stands for (a hand-edited script) shows the
// first entry instead of indexing past the list.
#include <cstdint>
#include <string>

namespace plomar::workspace {

// Position of value in a list of count entries 0..count-1; 0 outside it.
int64_t ListIndex(int64_t value, int64_t count);
// PopBootRows: codes 0-14 at their own place, 16-23 one place earlier.
int64_t BootRowsIndex(int64_t code);
// The code of a PopBootRows entry ("16 - 192 rows" is 16).
int64_t BootRowsCode(int64_t index);
// PopClockGear: /1 /2 /3 /4 /8 /16.
int64_t ClockGearIndex(int64_t gear);
// ComboTrackAddress: "1" to "13", then "15".
int64_t TrackAddressIndex(int64_t address);
// ComboTrackPort: "1" to "15".
int64_t TrackPortIndex(int64_t port);

// mV as volts, Hz as MHz, shortest text, with the user's decimal separator.
std::string LevelText(int64_t millivolts, const std::string& decimal);
std::string FrequencyText(int64_t hertz, const std::string& decimal);

}  // namespace plomar::workspace
