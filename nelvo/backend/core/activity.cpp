#include "nelvo/backend/core/activity.h"

namespace nelvo {

std::atomic<int> ActivityState{0};
std::atomic<int> ProgressPercent{0};
std::atomic<int> ProgressDetail{0};
std::atomic<bool> AbortAll{false};

}  // namespace nelvo
