#include "nelvo/backend/server/command_files.h"

#include <cstdio>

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
  std::FILE* f = platform::Open(CommandFilePath(), "r");
  if (f == nullptr) return -3;
  int c;
  while (line.size() <= kCommandLineMax && (c = std::fgetc(f)) != EOF && c != '\n' && c != '\r') {
    line.push_back(static_cast<char>(c));
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? -3 : 0;
}

int CommandFileTake(std::string& line) {
  std::FILE* f = platform::Open(CommandFilePath(), "r");
  if (f == nullptr) return -4;
  std::fclose(f);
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
