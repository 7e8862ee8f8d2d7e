#pragma once
// The three layers of the "BRA Blocks" page's frame picture: the grid of bit
// slots with its row ruler, the chosen stream's slots with their run
// brackets over it, and the shown block's digits over that. Each layer is a
// new picture drawn over a copy of the one below; what goes where comes from
// the headless frame layout.
#include <cstdint>
#include <memory>
#include <vector>

#include "plomar/generation/bra_frame_layout.h"
#include "plomar/model/color.h"
#include "plomar/ui/graphics.h"

namespace plomar::tools {

std::shared_ptr<ui::Picture> DrawBRAFrame(const generation::BRAGrid& grid, int64_t rows, int64_t columns);
std::shared_ptr<ui::Picture> DrawBRAChannel(const ui::Picture& under, const std::vector<generation::BRASlot>& slots,
                                            Color slotColour);
std::shared_ptr<ui::Picture> DrawBRAValue(const ui::Picture& under, const std::vector<generation::BRADigit>& digits,
                                          const generation::BRAHighlights& highlights);

}  // namespace plomar::tools
