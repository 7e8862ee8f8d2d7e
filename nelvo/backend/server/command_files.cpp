#include "nelvo/backend/server/command_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {
namespace fs = std::filesystem;

fs::path CommandFilePath() { return platform::Folder("tmp") / "__cmd.txt"; }
fs::path BusyFilePath() { return platform::Folder("tmp") / "__busy.txt"; }
fs::path StatusFilePath() { return platform::Folder("tmp") / "__status.txt"; }
fs::path Status2FilePath() { return platform::Folder("tmp") / "__status2.txt"; }
fs::path ReplyFilePath() { return platform::Folder("tmp") / "__reply.bin"; }

int CommandFilesClear() {
  platform::Remove(BusyFilePath());
  platform::Remove(StatusFilePath());
  platform::Remove(CommandFilePath());
  return 0;
}

int CommandBusyWrite() { return platform::AtomicWrite(BusyFilePath(), "BUSY") ? 0 : -3; }

int CommandFileRead(std::string& line) {
  line.clear();
  std::FILE* f = platform::OpenRegular(CommandFilePath(), "r");
  if (f == nullptr) return -3;
  int c;
  while (line.size() <= kCommandLineMax && (c = std::fgetc(f)) != EOF && c != '\n' && c != '\r') {
    line.push_back(static_cast<char>(c));
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? -3 : 0;
}

namespace {

// The folder as the last look that found no command file left it. The name
// is matched without regard to case, which lists the folder; a folder whose
// modification time has not moved since then holds no command file now, so
// a quiet tick costs one stat. A time set less than a second before that
// look is not trusted: file times advance in coarse steps, and a file made
// in the same step would leave the time as it was.
struct QuietFolder {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  bool valid = false;
};
QuietFolder g_quiet;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool FolderStat(const fs::path& folder, struct stat& st) { return ::stat(folder.c_str(), &st) == 0; }

}  // namespace

int CommandFileTake(std::string& line) {
  const fs::path folder = platform::Resolve(platform::Folder("tmp"));
  struct stat st {};
  const bool known = FolderStat(folder, st);
  if (known && g_quiet.valid && g_quiet.path == folder.native() && g_quiet.dev == st.st_dev &&
      g_quiet.ino == st.st_ino && SameTime(g_quiet.mtime, st.st_mtim)) {
    return -4;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Never waits on what stands there: a FIFO, a device or a dangling link
  // at the name is answered as a command that cannot be read.
  std::FILE* f = platform::OpenRegular(CommandFilePath(), "r");
  const bool foreign =
      f == nullptr && platform::IsForeignAtName(CommandFilePath()) && !platform::IsRegularFile(CommandFilePath());
  if (f == nullptr && !foreign) {
    // A command file that is there but cannot be opened yet is looked for
    // again on every tick, as a change of its rights leaves the folder's time.
    g_quiet.valid = known && now.tv_sec - st.st_mtim.tv_sec >= 2 && !platform::Exists(CommandFilePath());
    if (g_quiet.valid) g_quiet = {folder.native(), st.st_dev, st.st_ino, st.st_mtim, true};
    return -4;
  }
  g_quiet.valid = false;
  if (f != nullptr) std::fclose(f);
  if (int busy = CommandBusyWrite(); busy != 0) return busy;
  if (CommandFileRead(line) != 0) {
    // Never run whatever an earlier command left in the buffer.
    line.clear();
    platform::DebugLog("command file unreadable\n");
    CommandStatusWrite(-3);
    return -3;
  }
  return 0;
}

int CommandReplyWrite(std::string_view text) { return platform::AtomicWrite(ReplyFilePath(), text) ? 0 : -3; }

int CommandStatusWrite(int result) {
  const std::string text = std::to_string(result);
  bool written = platform::AtomicWrite(StatusFilePath(), text);
  if (written) platform::AtomicWrite(Status2FilePath(), text);
  // Removing the command even when the status failed keeps a recording
  // start or an injection from running again on every tick.
  platform::Remove(BusyFilePath());
  platform::Remove(CommandFilePath());
  return written ? 0 : -3;
}

}  // namespace nelvo
