// A headless analyzer stand-in for the end-to-end test of the library: the
// real command executor and command files on a 200 ms tick, over a back end
// that keeps the hardware settings and has no unit attached. It stops when
// the file named by its argument appears, when its parent (the test) is gone,
// or after two minutes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "nelvo/backend/batch.h"
#include "nelvo/backend/command_executor.h"
#include "nelvo/backend/command_files.h"
#include "platform/base.h"
#include "platform/services.h"

namespace {

namespace fs = std::filesystem;
using namespace nelvo;

class SettingsOnlyBackend : public CommandBackend {
 public:
  void StartFullRecording() override {}
  void StartMessageRecording() override {}
  void StopRecording() override {}
  fs::path CurrentTracePath() override { return {}; }
  int SaveTraceAs(const fs::path&) override { return -4; }
  int OpenTrace(const fs::path&) override { return 0; }
  int ImportVcd(const fs::path&, const std::string&, const std::string&) override { return -4; }
  int ExportData(const DataExportRequest&) override { return -3; }
  int ExportMessages(const MessageExportRequest&) override { return -3; }
  int LoadTrafficFile(const fs::path&) override { return -4; }
  int OpenTraffic(const fs::path&) override { return 0; }
  int PlayTrafficFile() override { return -4; }
  void RequestGeneratorStop() override {}
  bool BoardIsOpen() override { return false; }
  void ApplyHardwareConfig(const CommandHardwareConfig& c) override { config_ = c; }
  CommandHardwareConfig HardwareConfig() override { return config_; }
  uint32_t ActionStatus() override { return 0; }
  uint32_t BusStatusWord() override { return 0; }
  bool CloseBoard() override { return false; }
  int InjectFile(const fs::path&) override { return -1; }
  int InjectWord(uint32_t, uint32_t) override { return -1; }

 private:
  CommandHardwareConfig config_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ardix_command_server <stop-file>\n");
    return 2;
  }
  const fs::path stop = argv[1];
  platform::EnsureFolderTree();
  CommandFilesClear();
  SettingsOnlyBackend backend;
  Batch batch;
  CommandExecutor executor(backend, batch);
  std::printf("ready\n");
  std::fflush(stdout);
  const pid_t parent = ::getppid();
  const int64_t end = platform::MonotonicMs() + 120000;
  while (!fs::exists(stop) && ::getppid() == parent && platform::MonotonicMs() < end) {
    executor.Tick();
    platform::SleepMs(200);
  }
  return 0;
}
