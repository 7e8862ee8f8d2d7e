#pragma once
// What a person cannot read on screen: texts of shown controls that their
// rectangles cut, measured on what GTK lays out (labels, captions, pop-up
// and combo texts, entries), and strings drawn into pictures and list cells
// that their area cuts.
#include <set>
#include <string>
#include <vector>

#include <wx/window.h>

#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"

namespace plomar::ui::test {

// One line per cut text of the shown controls below `top`: a label wider
// than its rectangle, shown with an ellipsis, is cut unless it is listed as
// cut on purpose (then its whole text must be its tooltip); a text that ends
// in an ellipsis is cut; a label never wraps; a read-only field shows its
// whole text (one typed into may scroll); every other text lies wholly
// inside its control, and no control is shorter than GTK's minimum for it.
std::vector<std::string> CutControlTexts(wxWindow* top);
// Empty when the shown control shows its whole text: a label on one line
// with no ellipsis (a tooltip does not count, a listed cut does), a combo's
// or pop-up's value, or a field's text, whole inside its field; else what
// cuts it.
std::string WholeTextCut(wxWindow* control);

bool EndsInEllipsis(const std::string& text);

// A label whose rectangle the window's layout makes too narrow for its text
// by design, named as the walk names it ("title/name") or by its control
// name, with why. Such a label ends in an ellipsis with its whole text as
// tooltip; every other ellipsis is a cut text.
struct CutOnPurpose {
  std::string control;
  std::string reason;
};
// The labels the checks accept cut while it lives.
class CutsOnPurpose {
 public:
  explicit CutsOnPurpose(std::vector<CutOnPurpose> listed);
  ~CutsOnPurpose();
  CutsOnPurpose(const CutsOnPurpose&) = delete;
  CutsOnPurpose& operator=(const CutsOnPurpose&) = delete;
};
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
  // One line per drawn string that its area did not hold whole, or that
  // ends in an ellipsis.
  std::vector<std::string> Cut() const;
  void Clear() { cut_.clear(); }
  int Count() const { return count_; }
  // Holds the open last column of the lists named to its shown width: in a
  // list that does not scroll sideways, what runs on past it is out of
  // reach.
  void HoldOpenEnds(std::set<std::string> lists) { held_lists_ = std::move(lists); }
  // Keeps every drawn string from here on, for Drawn (off by default: a
  // long list draws many).
  void KeepAll(bool on) { keep_all_ = on; }
  const std::vector<DrawnText>& Drawn() const { return all_; }
  void ClearDrawn() { all_.clear(); }

 private:
  std::string context_;
  std::vector<std::string> cut_;
  std::vector<DrawnText> all_;
  bool keep_all_ = false;
  std::set<std::string> held_lists_;
  int count_ = 0;
};

// One line per string not wholly inside its area and per pair of strings
// drawn into the same area that overlap (a string drawn twice at the same
// place counts once).
std::vector<std::string> CrowdedTexts(const std::vector<DrawnText>& drawn, const std::string& context);

// Repaints every shown window, then returns the cut texts of the controls
// and those the log heard drawn (and clears the log).
std::vector<std::string> CutAfterRepaint(DrawnTextLog& log);

std::string Joined(const std::vector<std::string>& lines);

}  // namespace plomar::ui::test
