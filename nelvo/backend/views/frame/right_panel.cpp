/*
 * Maps a right-panel page to its width, grouping equally wide pages and returning nullopt for an
 * unknown number.
 */
#include "nelvo/backend/views/frame/right_panel.h"

namespace nelvo::views {

std::optional<int> RightPanelWidthFor(int page) {
  switch (page) {
    case kPanelClosed:
      return 5;
    case kPanelDataConfig:
      return 130;
    case kPanelPresets:
    case kPanelFilter:
    case kPanelInject:
      return 110;
    default:
      return std::nullopt;
  }
}

}  // namespace nelvo::views
