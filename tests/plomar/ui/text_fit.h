#pragma once
// What a person cannot read on screen: texts of shown controls that their
// rectangles cut, measured on what GTK lays out (labels, captions, pop-up
// and combo texts, entries), and strings drawn into pictures and list cells
// that their area cuts.
#include <string>
#include <vector>

#include <wx/window.h>

#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"

namespace plomar::ui::test {

// One line per cut text of the shown controls below `top`: a label wider
// than its rectangle must end in an ellipsis with its whole text as tooltip;
// a label never wraps; every other text lies wholly inside its control, and
// no control is shorter than GTK's minimum for it.
std::vector<std::string> CutControlTexts(wxWindow* top);
// The same for every top-level window shown on the screen.
std::vector<std::string> CutTextsOfShownWindows();

// Records every string drawn while it lives (pictures and list cells).
class DrawnTextLog {
 public:
  DrawnTextLog();
  ~DrawnTextLog();
  DrawnTextLog(const DrawnTextLog&) = delete;
  DrawnTextLog& operator=(const DrawnTextLog&) = delete;
  // Names the drawings from here on in the report.
  void SetContext(const std::string& context) { context_ = context; }
  // One line per drawn string that its area did not hold whole.
  std::vector<std::string> Cut() const;
  void Clear() { cut_.clear(); }
  int Count() const { return count_; }

 private:
  std::string context_;
  std::vector<std::string> cut_;
  int count_ = 0;
};

// Repaints every shown window, then returns the cut texts of the controls
// and those the log heard drawn (and clears the log).
std::vector<std::string> CutAfterRepaint(DrawnTextLog& log);

std::string Joined(const std::vector<std::string>& lines);

}  // namespace plomar::ui::test
