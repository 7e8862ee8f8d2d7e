#pragma once
// The right-hand panel's pages as the top strip opens and closes them.
#include <optional>

namespace nelvo::views {

// Pages of the panel; closing the panel keeps the page it showed.
inline constexpr int kPanelClosed = 0;
inline constexpr int kPanelPresets = 1;
inline constexpr int kPanelDataConfig = 2;
inline constexpr int kPanelFilter = 3;
inline constexpr int kPanelInject = 4;

// The panel's width for a page (kPanelClosed: the collapsed panel); none for
// a number past the pages, which leaves the size as it is.
std::optional<int> RightPanelWidthFor(int page);

}  // namespace nelvo::views
