#pragma once
// The filter page's and the search field's requests to the canvas, and the
// repaint of every list once the new files are in place.
#include <string>

#include "nelvo/backend/views/frame/filter_page.h"

namespace nelvo::gui {

class FrameHost;

// Include and Exclude build the filter files; Off shows the whole trace.
void ApplyListFilter(FrameHost& frame, const views::FilterState& state);
void SearchLists(FrameHost& frame, const std::string& text);

}  // namespace nelvo::gui
