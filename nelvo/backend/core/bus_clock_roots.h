#pragma once
// The standard root frequencies a bus clock is divided from. A measured
// clock below the limit that lies within 2 % of a root divided by a whole
// number is taken as that quotient: the status bar shows it in Hz, the
// index records store it in kHz.
#include <array>
#include <cstdint>

namespace nelvo {

inline constexpr std::array<uint32_t, 11> kBusClockRoots{24'576'000, 22'579'200, 19'200'000, 15'360'000,
                                                         16'384'000, 16'400'000, 20'000'000, 24'000'000,
                                                         25'000'000, 26'000'000, 27'000'000};
// Measured clocks from here up are kept as measured.
inline constexpr uint32_t kBusClockSnapLimit = 15'000'000;

}  // namespace nelvo
