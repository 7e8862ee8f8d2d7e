/*
 * Decides which back end the canvas gets and supplies the one used when nothing is attached.
 * CreateBackend calls a replaceable factory pointer that starts as the idle back end's maker, so a
 * program that wants another must call SetBackendFactory first. The shared mode and live-view
 * flags are defined here too, and ActiveStreams reads the decoder's port table afresh on each
 * call.
 */
#include "nelvo/backend/app/canvas_backend.h"

#include "nelvo/backend/decode/bus_state.h"

namespace nelvo::canvas {

std::atomic<int> AnalyzerMode{0};
std::atomic<bool> LiveViewRunning{false};

namespace {

// Requests do nothing and queries give fixed empty answers, so callers need no special case for a
// missing unit. The progress value is the one thing it stores: it returns what was last set,
// unclamped.
class IdleBackend : public Backend {
 public:
  void Start() override {}
  void Stop() override {}
  int ActivityState() override { return 0; }
  int ProgressPercent() override { return progress_; }
  void SetProgressPercent(int value) override { progress_ = value; }
  int SubProgressPercent() override { return -1; }
  std::string BoardStatusText() override { return {}; }
  std::string TriggerStatusText() override { return {}; }
  uint32_t BusClockMeasured() override { return 0; }
  bool NewLiveData() override { return false; }
  void ClearNewLiveData() override {}
  int LastLiveMessageId() override { return 0; }
  bool GeneratorPlaying() override { return false; }
  bool GeneratorStopped() override { return false; }
  void ClearGeneratorFlags() override {}
  bool ClockStopped() override { return false; }
  int AutoRestart() override { return 0; }
  int AutoRestartCount() override { return 0; }
  void SetAutoRestartCount(int) override {}
  void RequestRestartClock() override {}
  bool TakeHardwareConfigChanged() override { return false; }
  bool BoardIsOpen() override { return false; }
  bool TakeBoardOpenedOk() override { return false; }
  uint32_t BusStatusWord() override { return 0; }
  int DeviceCount() override { return 0; }
  void RequestOpen() override {}
  uint64_t FullReadIdx() override { return 0; }
  int64_t RecordStartTime() override { return 0; }
  bool TriggerSeen() override { return false; }

 private:
  int progress_ = 0;
};

// Initialised with a function's address, so it is already valid while other static objects are
// being constructed.
BackendFactory g_factory = &MakeIdleBackend;

}  // namespace

std::unique_ptr<Backend> MakeIdleBackend() { return std::make_unique<IdleBackend>(); }

// Null restores the idle back end, so CreateBackend never calls through a null pointer. Back ends
// already created are not affected.
void SetBackendFactory(BackendFactory factory) { g_factory = factory ? factory : &MakeIdleBackend; }

std::unique_ptr<Backend> CreateBackend() { return g_factory(); }

std::vector<int> ActiveStreams() {
  std::vector<int> codes;
  for (int device = 0; device < kBusDevices; ++device) {
    for (int port = 0; port < kDevicePorts; ++port) {
      // Since port stays below kDevicePorts, no two channels share a code and the loop order
      // yields them ascending. With 15 ports, device 2 port 3 gives 33.
      if (g_busTables.portSeen[device][port] != 0) codes.push_back(device * kDevicePorts + port);
    }
  }
  return codes;
}

}  // namespace nelvo::canvas
