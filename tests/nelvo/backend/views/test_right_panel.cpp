#include "nelvo/backend/views/frame/right_panel.h"

#include <gtest/gtest.h>

using namespace nelvo::views;

// Collapsed 5, data configuration 130, the other pages 110; a number past
// the pages leaves the size alone.
TEST(RightPanel, WidthPerPage) {
  const struct {
    int page;
    std::optional<int> width;
  } cases[] = {{kPanelClosed, 5}, {kPanelPresets, 110}, {kPanelDataConfig, 130}, {kPanelFilter, 110},
               {kPanelInject, 110}, {5, std::nullopt},  {-1, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(RightPanelWidthFor(c.page), c.width) << c.page;
}
