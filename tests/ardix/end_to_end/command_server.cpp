// A headless analyzer for the end-to-end test of the library: the command
// executor and command files on a 200 ms tick, with the board thread over the
// unit library (QVO_UNIT_LIBRARY, the simulated unit in tests). With a bit
// file given it opens the unit first, as the status tick does for an attached
// unit. The operations that need capture, trace files or traffic answer -2.
// It stops when the stop file appears, when its parent (the test) is gone,
// or after two minutes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "nelvo/backend/server/batch.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/app/command_board_backend.h"
#include "nelvo/backend/server/command_files.h"
#include "platform/base.h"
#include "platform/services.h"

namespace {

namespace fs = std::filesystem;
using namespace nelvo;

class ServerBackend : public BoardCommandBackend {
 public:
  using BoardCommandBackend::BoardCommandBackend;
  int StartFullRecording() override { return 0; }
  int StartMessageRecording() override { return 0; }
  int StopRecording() override { return 0; }
  fs::path CurrentTracePath() override { return {}; }
  int SaveTraceAs(const fs::path&) override { return -2; }
  int OpenTrace(const fs::path&) override { return -2; }
  int ImportVcd(const fs::path&, const std::string&, const std::string&) override { return -2; }
  int ExportData(const DataExportRequest&) override { return -2; }
  int ExportMessages(const MessageExportRequest&) override { return -2; }
  int LoadTrafficFile(const fs::path&) override { return -2; }
  int OpenTraffic(const fs::path&) override { return -2; }
  int PlayTrafficFile() override { return -2; }
  int InjectFile(const fs::path&) override { return -2; }
  int InjectWord(uint32_t, uint32_t) override { return -2; }
};

// How long the server waits for the unit, and serves at most.
constexpr int64_t kPatienceMs = 5 * 60 * 1000;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ardix_command_server <stop-file> [<bit-file>]\n");
    return 2;
  }
  const fs::path stop = argv[1];
  platform::EnsureFolderTree();
  CommandFilesClear();

  BoardThread thread;
  thread.Init();
  if (argc > 2) {
    std::error_code ec;
    fs::copy_file(argv[2], platform::Folder("libs") / "qvo.bit", fs::copy_options::overwrite_existing, ec);
    thread.RequestOpen();
    // The limit only guards a hang: a busy machine may take minutes.
    const int64_t limit = platform::MonotonicMs() + kPatienceMs;
    while (g_boardIsOpen.load() != 1 && platform::MonotonicMs() < limit) platform::SleepMs(20);
    while (thread.Action() != 0 && platform::MonotonicMs() < limit) platform::SleepMs(20);
  }
  ServerBackend backend(thread);
  Batch batch;
  CommandExecutor executor(backend, batch);
  std::printf("ready %d\n", g_boardIsOpen.load());
  std::fflush(stdout);

  const pid_t parent = ::getppid();
  const int64_t end = platform::MonotonicMs() + 2 * kPatienceMs;
  while (!fs::exists(stop) && ::getppid() == parent && platform::MonotonicMs() < end) {
    executor.Tick();
    platform::SleepMs(200);
  }
  thread.Shutdown();
  return 0;
}
