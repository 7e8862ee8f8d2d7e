#pragma once
// What a person would fail to read in a shown window: a control smaller
// than the toolkit needs for it (its label or value clipped, a slider with
// no room for its trough), a text field's value wider than its text area,
// two shown sibling controls on top of each other; and the toolkit's own
// complaints while a window is laid out. A text shortened with an ellipsis
// counts as cut.
#include <wx/grid.h>
#include <wx/wx.h>

#include <string>
#include <vector>

namespace nelvo::gui_test {

// Sibling controls laid over each other on purpose: `over` lies on `under`.
struct Stacked {
  int under, over;
};

// One line per fault found in the shown controls below `root` (root itself
// and windows of their own, such as dialogs, are not walked).
std::vector<std::string> UnreadableControls(wxWindow* root, const std::vector<Stacked>& stacked = {});

// One line per cell of `grid` whose text does not show whole at scroll
// position 0: wider than its cell (and the empty cells right of it that it
// may run into), or in a cell past the grid's visible right edge.
std::vector<std::string> CutGridCells(wxGrid* grid);

// Whether the toolkit has laid out every shown control below `root` at
// the size the program gave it (its allocation follows in the toolkit's
// own layout pass, later than the program's size change). Asks for that
// pass at once; wait on this before judging what the screen shows.
// `pending` names the first control still waiting.
bool LaidOut(wxWindow* root, std::string* pending = nullptr);

// Collects the toolkit's critical and warning messages while it lives.
class ToolkitComplaints {
 public:
  ToolkitComplaints();
  ~ToolkitComplaints();
  const std::vector<std::string>& lines() const { return lines_; }
  void Add(std::string line) { lines_.push_back(std::move(line)); }

 private:
  std::vector<unsigned> handlers_;
  std::vector<std::string> lines_;
};

// A control's description for messages: class, id, label and rectangle.
std::string Describe(wxWindow* w);

}  // namespace nelvo::gui_test
