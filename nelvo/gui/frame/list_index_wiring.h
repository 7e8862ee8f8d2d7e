#pragma once
// The filter page's and the search field's requests to the canvas, and the
// repaint of every list once the new files are in place.
#include <string>

#include "nelvo/backend/views/frame/filter_page.h"

class MyFrame;

namespace nelvo::gui {

// Include and Exclude build the filter files; Off shows the whole trace.
void ApplyListFilter(MyFrame& frame, const views::FilterState& state);
void SearchLists(MyFrame& frame, const std::string& text);
// A trace was decoded: the filter goes off and the old search is dropped.
void ListsAfterDecode(MyFrame& frame);

}  // namespace nelvo::gui
