#pragma once
// The strip's button groups and its channel label format, shared by the
// files that make up TopStrip.
#include <string>

#include "nelvo/backend/views/frame/top_strip.h"

namespace nelvo::views {

inline constexpr int kListKindIds[] = {kIdErrors,   kIdEnumeration, kIdInterrupt,   kIdBankSsp, kIdExploded,
                                       kIdDetailed, kIdSynthetic,   kIdApplication, kIdSearch};

inline constexpr int kConfigIds[] = {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdPlatform, kIdGpiConfig, kIdDebug};
inline constexpr int kStatisticsIds[] = {kIdStatistics, kIdStatisticsMode1, kIdStatisticsMode1 + 1,
                                         kIdStatisticsMode1 + 2};

// printf-style text with two numbers ("Dev %d Port %d").
std::string TopStripFormat(const char* format, int a, int b);

}  // namespace nelvo::views
