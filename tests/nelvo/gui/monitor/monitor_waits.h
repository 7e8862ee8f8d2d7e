#pragma once
// Waiting for the monitor panel's windows to come to rest, counted in the
// frames the toolkit draws rather than in time or event rounds.
#include <wx/wx.h>

#include <chrono>
#include <functional>

#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/support/wx_drawn.h"

namespace nelvo::gui_test {

// Whether a window's paints stop. A window that asks for its next paint
// from its paint repaints in every frame the toolkit draws; one at rest
// paints in no frame drawn for another window. Frames are asked for by
// repainting `other`, a window of the same top-level window that is not
// `paints`' own; `quiet` frames in a row without a paint are rest. False
// once kPatience has passed.
inline bool ComesToRest(wxWindow* other, const std::function<int()>& paints, int quiet = 3) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  };
  if (!PumpUntil([&] { return other->IsShownOnScreen() && qvo::test::FramesDrawn(other) >= 0; }, left()))
    return false;
  for (int still = 0; still < quiet;) {
    const int before = paints();
    const int64_t frame = qvo::test::FramesDrawn(other);
    other->Refresh();
    if (!PumpUntil([&] { return qvo::test::FramesDrawn(other) > frame; }, left())) return false;
    still = paints() == before ? still + 1 : 0;
  }
  return true;
}

}  // namespace nelvo::gui_test
