#pragma once
// One screen of the Application list: a frame per row with the command's
// meaning in fixed columns and the message library's texts; lost frames at
// the top are skipped in the direction of the last scroll.
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

SyntheticOutput BuildApplicationScreen(const SyntheticInput& in, const TextMeasurer& measure);

}  // namespace nelvo::views
