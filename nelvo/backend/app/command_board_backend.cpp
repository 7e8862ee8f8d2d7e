#include "nelvo/backend/app/command_board_backend.h"

#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/session/board_thread.h"

namespace nelvo {

bool BoardCommandBackend::RequestGeneratorStop() { return thread_.RequestGeneratorStop(); }

bool BoardCommandBackend::BoardIsOpen() { return g_boardIsOpen.load() == 1; }

bool BoardCommandBackend::ApplyHardwareConfig(const CommandHardwareConfig& c) {
  // The record is complete before the request that makes the board thread
  // read it.
  Config().UpdateForPush([&](nelvo::HardwareConfig& h, RegisterConfig&, TriggerConfig&) {
    h.PhyLevel = static_cast<uint32_t>(c.phyLevel);
    h.TrigLevel = static_cast<uint32_t>(c.trigLevel);
    h.BusHold = c.busHold ? 1 : 0;
    h.AuxClock = static_cast<uint32_t>(c.auxClock);
    h.ClockSourceExternal = c.clockSourceExternal;
    h.ClockOutSelect = c.clockOutSelect;
    h.ClockInput50Ohm = c.clockInput50Ohm ? 1 : 0;
    h.Bypass = c.bypass ? 1 : 0;
    h.ExtClockLevel = static_cast<uint32_t>(c.extClockLevel);
  });
  if (!thread_.RequestConfig()) return false;
  Config().SetValid(true);
  return true;
}

CommandHardwareConfig BoardCommandBackend::HardwareConfig() {
  const nelvo::HardwareConfig h = Config().Hardware();
  CommandHardwareConfig c;
  c.phyLevel = static_cast<int32_t>(h.PhyLevel);
  c.trigLevel = static_cast<int32_t>(h.TrigLevel);
  c.busHold = h.BusHold != 0;
  c.auxClock = static_cast<int32_t>(h.AuxClock);
  c.clockSourceExternal = h.ClockSourceExternal;
  c.clockOutSelect = h.ClockOutSelect;
  c.clockInput50Ohm = h.ClockInput50Ohm != 0;
  c.bypass = h.Bypass != 0;
  c.extClockLevel = static_cast<int32_t>(h.ExtClockLevel);
  return c;
}

uint32_t BoardCommandBackend::ActionStatus() { return static_cast<uint32_t>(thread_.GetActionStatus()); }

uint32_t BoardCommandBackend::BusStatusWord() { return nelvo::BusStatusWord.load(); }

bool BoardCommandBackend::CloseBoard() {
  // Marked closed only once the board thread has the request; the status
  // tick opens the unit again later.
  if (thread_.RequestClose() != 0) return false;
  g_boardIsOpen.store(0);
  return true;
}

}  // namespace nelvo
