/*
 * Draws the frame picture layer by layer. DrawBRAFrame paints a fresh picture from the grid, while
 * DrawBRAChannel and DrawBRAValue draw on a copy of the picture they are given, so a caller can
 * keep a lower layer and reuse it. These two work out the column width from that picture's width,
 * so their cells line up only if BRAColumnWidth gives the same width as the grid's columnWidth.
 */
#include "plomar/tools/bra_frame_pictures.h"

#include <string>

namespace plomar::tools {

namespace {

using generation::BRAColumnWidth;

std::shared_ptr<ui::Picture> CopyOf(const ui::Picture& under) {
  auto copy = std::make_shared<ui::Picture>(under.Width(), under.Height());
  copy->GetGraphics().DrawPicture(under, 0, 0);
  return copy;
}

void Line(ui::Graphics& g, const generation::BRALine& l) { g.DrawLine(l.from.x, l.from.y, l.to.x, l.to.y); }

}  // namespace

std::shared_ptr<ui::Picture> DrawBRAFrame(const generation::BRAGrid& grid, int64_t rows, int64_t columns) {
  auto picture = std::make_shared<ui::Picture>(grid.width, grid.height);
  ui::Graphics& g = picture->GetGraphics();
  g.SetForeColor(ui::Color::RGB(generation::kBRABackground));
  g.FillRect(0, 0, picture->Width(), picture->Height());
  g.SetPenWidth(1);
  const int w = grid.columnWidth;
  for (int64_t r = 0; r < rows; ++r) {
    // Rows 0, 5, 10 and so on get the ruler lines and their number.
    if (r % 5 == 0) {
      const generation::BRARuler ruler = generation::BRARulerOf(w, columns, r);
      g.SetForeColor(ui::Color::RGB(0x000000));
      Line(g, ruler.left);
      Line(g, ruler.right);
      g.DrawString(std::to_string(r), ruler.number.x, ruler.number.y);
    }
    for (int64_t c = 0; c < columns; ++c) {
      const generation::BRARect cell = generation::BRACell(w, r, c);
      g.SetForeColor(ui::Color::RGB(generation::BRACellColour(r, c)));
      g.FillRect(cell.x, cell.y, cell.width, cell.height);
    }
  }
  return picture;
}

std::shared_ptr<ui::Picture> DrawBRAChannel(const ui::Picture& under, const std::vector<generation::BRASlot>& slots,
                                            Color slotColour) {
  auto picture = CopyOf(under);
  ui::Graphics& g = picture->GetGraphics();
  const int w = BRAColumnWidth(picture->Width());
  const ui::Color bracket = ui::Color::RGB(generation::BRABracketColour(slotColour));
  for (const generation::BRASlot& s : slots) {
    const generation::BRARect cell = generation::BRACell(w, s.row, s.column);
    // The pen width is set back for each slot, because the brackets of the slot before left it at
    // 2.
    g.SetPenWidth(1);
    g.SetForeColor(ui::Color::RGB(slotColour));
    g.FillRect(cell.x, cell.y, cell.width, cell.height);
    g.SetForeColor(bracket);
    g.SetPenWidth(2);
    // A run of a single slot is both first and last and gets both brackets. They are drawn after
    // the fill, which would otherwise cover them.
    if (s.first) {
      for (const auto& l : generation::BRAOpeningBracket(w, s.row, s.column)) Line(g, l);
    }
    if (s.last) {
      for (const auto& l : generation::BRAClosingBracket(w, s.row, s.column)) Line(g, l);
    }
  }
  return picture;
}

std::shared_ptr<ui::Picture> DrawBRAValue(const ui::Picture& under, const std::vector<generation::BRADigit>& digits,
                                          const generation::BRAHighlights& highlights) {
  auto picture = CopyOf(under);
  ui::Graphics& g = picture->GetGraphics();
  const int w = BRAColumnWidth(picture->Width());
  for (const generation::BRADigit& d : digits) {
    const bool shown = highlights.Shows(d.field);
    // Bold and colour stay set on the graphics, so both are chosen anew for each digit; otherwise
    // a plain digit would inherit the look of a highlighted one before it.
    g.SetBold(shown);
    g.SetForeColor(ui::Color::RGB(shown ? generation::BRAFieldColour(d.field) : generation::kBRADigit));
    const generation::BRAPoint at = generation::BRADigitPlace(w, d.row, d.column);
    g.DrawString(std::string(1, d.digit), at.x, at.y);
  }
  return picture;
}

}  // namespace plomar::tools
