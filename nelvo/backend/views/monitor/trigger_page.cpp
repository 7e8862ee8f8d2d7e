/*
 * Holds the logic behind a trigger's controls and computes its logic diagram as plain line
 * segments, without drawing anything itself. Button presses and check boxes change a TriggerSetup,
 * and BuildTriggerDiagram later reads that setup to decide which segments carry an active
 * condition. Inputs are combined on the way: a command condition and an opcode feed a gate, and
 * the gate, external inputs and events feed one output, which lights the chosen actions. Trigger
 * 1's result is passed in again when trigger 2 is built, so trigger 1 has to be worked out first.
 */
#include "nelvo/backend/views/monitor/trigger_page.h"

namespace nelvo::views {

void PressDeviceButton(TriggerSetup& setup, int button) {
  // The range test keeps the shift within the 16-bit mask, and a button outside 0-17 changes
  // nothing. With mask 0x0005, button 2 gives 0x0001.
  if (button >= 0 && button < 16) setup.deviceMask ^= static_cast<uint16_t>(1u << button);
  else if (button == 16) setup.deviceMask = 0;
  else if (button == 17) setup.deviceMask = 0xFFFF;
}

// The pointer leads into the caller's setup, so writing through it changes the trigger directly.
// Offsets 3 and 10-13 have no flag and give nullptr, which callers must check.
bool* TriggerCheckField(TriggerSetup& s, int offset) {
  switch (offset) {
    case 0: return &s.syncFound;
    case 1: return &s.syncLost;
    case 2: return &s.preq;
    case 4: return &s.lostStatic;
    case 5: return &s.lostDynamic;
    case 6: return &s.parityError;
    case 7: return &s.pingAll;
    case 8: return &s.pingSsp;
    case 9: return &s.pingRelevant;
    case 14: return &s.dataCondition;
    case 15: return &s.ack;
    case 16: return &s.nak;
    case 17: return &s.noAck;
    case 18: return &s.read;
    case 19: return &s.write;
    case kTriggerStartRecordingBox: return &s.startRecording;
    case kTriggerPulseOutputBox: return &s.pulseOutput;
    case kTriggerBeepBox: return &s.beep;
    case 23: return &s.executeCommand;
    case 24: return &s.callLibrary;
    case 25: return &s.externalInput;
    default: return nullptr;
  }
}

TriggerDiagram BuildTriggerDiagram(const TriggerSetup& s, bool second, bool trigger1Output,
                                   uint32_t trigger1OutCount) {
  TriggerDiagram d;
  // Only segments added through the line helper are shifted; those pushed directly into d.lines
  // already hold final coordinates.
  const int dy = second ? 280 : 0;
  auto line = [&](int x1, int y1, int x2, int y2, bool active) {
    d.lines.push_back({x1, y1 + dy, x2, y2 + dy, active});
  };

  // Command inputs, and the part of the command bus each active one drives.
  const bool devices = s.deviceMask != 0;
  line(130, 180, 530, 180, devices);
  line(130, 150, 130, 180, devices);
  bool command = devices;
  auto input = [&](int x, int top, bool active) {
    line(x, top, x, 180, active);
    // An inactive input adds no bus segment, since one drawn later would cover a part that an
    // earlier input had lit.
    if (active) line(x, 180, 530, 180, true);
    command = command || active;
  };
  input(325, 140, s.dataCondition);
  input(391, 150, s.ack);
  input(431, 150, s.nak);
  input(471, 150, s.noAck);
  const bool area = s.registerArea != 0;
  line(350, 40, 370, 40, area);
  line(350, 78, 370, 78, s.registerArea == 1);
  input(370, 40, area);

  // Opcodes.
  line(430, 80, 430, 110, s.read);
  line(430, 110, 510, 110, s.read);
  line(470, 80, 470, 110, s.write);
  // This segment lies on the end of the read line, so it is added only when active and cannot
  // cover a lit read line.
  if (s.write) line(470, 110, 510, 110, true);
  const bool opcode = s.read || s.write;

  // The gate's output, the external trigger, events, errors and pings.
  const bool gate = command && opcode;
  line(560, 145, 720, 145, gate);
  const bool gpi = s.externalGpi != 0;
  line(590, 75, 720, 75, gpi);
  line(670, 110, 720, 110, s.externalInput);
  // The whole event bus is laid down inactive first; each event that is set then covers its part
  // up to the output.
  line(70, 255, 720, 255, false);
  const bool events[9] = {s.syncFound,  s.syncLost,    s.preq,    s.lostStatic,  s.lostDynamic,
                          s.parityError, s.pingAll,    s.pingSsp, s.pingRelevant};
  const int xs[9] = {65, 115, 165, 235, 275, 315, 385, 425, 465};
  bool anyEvent = false;
  for (int i = 0; i < 9; ++i) {
    line(xs[i] + 5, 225, xs[i] + 5, 255, events[i]);
    if (events[i]) line(xs[i] + 5, 255, 720, 255, true);
    anyEvent = anyEvent || events[i];
  }

  bool output = gate || gpi || s.externalInput || anyEvent;
  if (second) {
    // Trigger 1's output reaches trigger 2 through the output counter.
    d.lines.push_back({720, 255, 720, 280, trigger1Output});
    d.lines.push_back({720, 280, 610, 280, trigger1Output});
    d.lines.push_back({610, 280, 610, 325, trigger1Output});
    d.lines.push_back({610, 325, 700, 325, trigger1Output});
    // With trigger 1 active but a count of 0, the link is lit up to x = 700, the last segment
    // stays dark and trigger 2's output is not raised.
    const bool counted = trigger1Output && trigger1OutCount != 0;
    d.lines.push_back({700, 325, 720, 325, counted});
    output = output || counted;
  }
  line(720, 35, 720, 255, output);
  const std::pair<int, bool> actions[5] = {
      {35, s.startRecording}, {65, s.pulseOutput}, {95, s.beep}, {125, s.executeCommand}, {185, s.callLibrary}};
  for (const auto& [y, set] : actions) line(720, y, 740, y, output && set);
  d.outputActive = output;
  return d;
}

}  // namespace nelvo::views
