#pragma once
// One screen of the Detailed list: every record of the frame index, a frame
// as two rows (head, time, frame shape and control-word fields, then the
// decoded command indented), lost frames as red rows.
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

// Uses the Synthetic list's input and output; the list start is never moved
// and the previous list start is left as it came.
SyntheticOutput BuildDetailedScreen(const SyntheticInput& in, const TextMeasurer& measure);

}  // namespace nelvo::views
