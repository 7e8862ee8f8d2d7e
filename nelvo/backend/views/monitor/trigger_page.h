#pragma once
// The trigger page's logic: what each of its controls sets in a trigger's
// setup, and the logic diagram it draws, line by line with the lines that
// carry an active condition marked.
#include <vector>

#include "nelvo/backend/views/monitor/hardware_pages.h"

namespace nelvo::views {

// Device buttons of a trigger, counted from its first button: 0-15 toggle
// device bit n, 16 clears the mask, 17 sets all sixteen bits.
void PressDeviceButton(TriggerSetup& setup, int button);

// The flag of a trigger's check box, counted from its first check box
// (offsets 0-25); nullptr for an offset that stands for no flag.
bool* TriggerCheckField(TriggerSetup& setup, int offset);

// Offsets of the check boxes that carry the start-recording and the
// pulse-output flags.
inline constexpr int kTriggerStartRecordingBox = 20;
inline constexpr int kTriggerPulseOutputBox = 21;
inline constexpr int kTriggerBeepBox = 22;

struct DiagramLine {
  int x1, y1, x2, y2;
  bool active;
};

struct TriggerDiagram {
  std::vector<DiagramLine> lines;  // in drawing order: a later line covers an earlier one
  bool outputActive = false;
};

// The diagram of trigger 1 (second = false) or trigger 2, 280 pixels lower.
// Trigger 2's diagram also carries trigger 1's output through the output
// counter, which needs trigger 1's output state and the counter.
TriggerDiagram BuildTriggerDiagram(const TriggerSetup& setup, bool second, bool trigger1Output,
                                   uint32_t trigger1OutCount);

}  // namespace nelvo::views
