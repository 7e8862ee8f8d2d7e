#include "nelvo/gui/frame_commands.h"

#include <system_error>

#include "nelvo/backend/board_config.h"
#include "nelvo/backend/canvas_backend.h"
#include "nelvo/gui/globals.h"
#include "nelvo/gui/my_canvas.h"
#include "nelvo/gui/my_frame.h"
#include "platform/files.h"

namespace nelvo::gui {

namespace {

// Operations whose windows are not in this program yet.
constexpr int kNotServed = -2;

canvas::Backend* Backend() { return TheCanvas != nullptr ? &TheCanvas->backend() : nullptr; }

}  // namespace

void FrameCommands::StartFullRecording() {
  if (TheFrame == nullptr || TheCanvas == nullptr) return;
  TheCanvas->ClearTempFiles();
  TheFrame->StartRecording();
}

void FrameCommands::StartMessageRecording() {
  if (TheFrame != nullptr && TheCanvas != nullptr) TheFrame->StartLiveView();
}

void FrameCommands::StopRecording() {
  if (TheFrame != nullptr && TheCanvas != nullptr) TheFrame->StopCapture();
}

std::filesystem::path FrameCommands::CurrentTracePath() { return canvas::CurrentTracePath(); }

int FrameCommands::SaveTraceAs(const std::filesystem::path& target) {
  canvas::Backend* backend = Backend();
  if (canvas::LiveViewRunning || (backend != nullptr && backend->ActivityState() == 3)) {
    return kNotServed;
  }
  std::filesystem::path to = target;
  if (to.extension() != ".ktr") to += ".ktr";
  std::filesystem::path from = platform::Resolve(canvas::CurrentTracePath());
  std::error_code ec;
  if (std::filesystem::equivalent(from, to, ec)) return 0;
  // Copied under a temporary name first, so a failed copy leaves no stub.
  std::optional<std::string> bytes = platform::ReadFile(from);
  if (!bytes || !platform::AtomicWrite(to, *bytes)) return -3;
  return 0;
}

int FrameCommands::OpenTrace(const std::filesystem::path&) { return kNotServed; }

int FrameCommands::ImportVcd(const std::filesystem::path&, const std::string&, const std::string&) {
  return kNotServed;
}

int FrameCommands::ExportData(const DataExportRequest&) { return kNotServed; }

int FrameCommands::ExportMessages(const MessageExportRequest&) { return kNotServed; }

int FrameCommands::LoadTrafficFile(const std::filesystem::path&) { return kNotServed; }

int FrameCommands::OpenTraffic(const std::filesystem::path&) { return kNotServed; }

int FrameCommands::PlayTrafficFile() { return kNotServed; }

void FrameCommands::RequestGeneratorStop() {
  if (canvas::Backend* backend = Backend()) backend->RequestGeneratorStop();
}

bool FrameCommands::BoardIsOpen() {
  canvas::Backend* backend = Backend();
  return backend != nullptr && backend->BoardIsOpen();
}

void FrameCommands::ApplyHardwareConfig(const CommandHardwareConfig& c) {
  Config().Update([&](nelvo::HardwareConfig& h, RegisterConfig&, TriggerConfig&) {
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
  if (canvas::Backend* backend = Backend()) backend->RequestConfig();
  Config().SetValid(true);
}

CommandHardwareConfig FrameCommands::HardwareConfig() {
  nelvo::HardwareConfig h = Config().Hardware();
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

uint32_t FrameCommands::ActionStatus() {
  canvas::Backend* backend = Backend();
  return backend != nullptr ? backend->ActionStatus() : 0;
}

uint32_t FrameCommands::BusStatusWord() {
  canvas::Backend* backend = Backend();
  return backend != nullptr ? backend->BusStatusWord() : 0;
}

bool FrameCommands::CloseBoard() {
  canvas::Backend* backend = Backend();
  return backend != nullptr && backend->CloseBoard();
}

int FrameCommands::InjectFile(const std::filesystem::path&) { return kNotServed; }

int FrameCommands::InjectWord(uint32_t, uint32_t) { return kNotServed; }

}  // namespace nelvo::gui
