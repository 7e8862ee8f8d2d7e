// The server of the program's own command files and its command table.
#include "plomar/generation/own_command_file.h"

#include <cstdio>
#include <exception>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/generation/generation_busy.h"

namespace plomar::generation {

namespace fs = std::filesystem;

fs::path OwnCommandFile() { return platform::Folder("tmp") / "__PLM_cmd.txt"; }
fs::path OwnBusyFile() { return platform::Folder("tmp") / "__PLM_busy.txt"; }
fs::path OwnStatusFile() { return platform::Folder("tmp") / "__PLM_status.txt"; }

namespace {

constexpr const char* kLineEnd = "\r\n";

constexpr int64_t kScriptVariablesCode = 15;

// Missing arguments.
constexpr int64_t kNoFile = -4;
constexpr int64_t kNoTarget = -3;
// A script save onto what the File menu's save refuses (a device, a pipe,
// a read-only file): answered as a save without a file, nothing written.
constexpr int64_t kTargetRefused = -4;

// The whole number a field begins with, 0 when none.
int64_t Number(std::string_view text) { return platform::LeadingDecimal(text, platform::Overflow::kRefuse).value_or(0); }

// A code is a whole number: digits after optional blanks, nothing but
// blanks after them. Anything else selects no command.
int64_t CodeValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return 0;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] != ' ' && text[k] != '\t') return 0;
  return Number(text.substr(digits, i - digits));
}

fs::path PathOf(const std::string& field) { return platform::NativePath(field); }

// Creates or truncates `file`, a name of the program's own, with one line.
bool WriteLine(const fs::path& file, const std::string& text) {
  std::FILE* f = platform::OpenOwnFile(file, "wb");
  if (f == nullptr) return false;
  const std::string line = text + kLineEnd;
  const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  return std::fclose(f) == 0 && written;
}

std::optional<std::string> FirstLine(const fs::path& file) {
  auto text = platform::ReadFile(file);
  if (!text) return std::nullopt;
  text->resize(std::min(text->size(), text->find_first_of("\r\n")));
  return text;
}

class RunningFlag {
 public:
  explicit RunningFlag(RemoteCommandHost& host) : host_(host) { host_.SetRemoteCommandRunning(true); }
  ~RunningFlag() { host_.SetRemoteCommandRunning(false); }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  RemoteCommandHost& host_;
};

int64_t Run(RemoteCommandHost& host, const RemoteLine& line) {
  const std::string& f0 = line.Field(0);
  switch (line.code) {
    case 3:
      return host.VersionCode();
    case 4:
    case 6:
      if (f0.empty()) return kNoFile;
      return host.FileLoad(PathOf(f0), line.code == 6);
    case 5: {
      if (f0.empty()) {
        const FileRef current = host.FileToSave();
        if (!current) return kNoTarget;
        if (!platform::CanWriteFile(*current)) return kTargetRefused;
        return host.FileSave(*current);
      }
      const fs::path target = PathOf(f0);
      // A refused file does not become the next save's target either.
      if (!platform::CanWriteFile(target)) return kTargetRefused;
      host.SetFileToSave(target);
      return host.FileSave(target);
    }
    case 7:
      if (f0.empty()) return kNoFile;
      return host.ImportAndGenerate(PathOf(f0).string(), line.Field(1));
    case 8:
      if (f0.empty()) return kNoTarget;
      return RemoteGeneration(host, host.ScriptVariables(), PathOf(f0), false);
    case 9:
      return host.NewEventList();
    case 10:
      return RemoteGeneration(host, host.TakeScriptVariablesField(), DefaultXmlFile(), true);
    case 11:
      // Nothing to load is no failure here.
      if (f0.empty() || !platform::Exists(PathOf(f0))) return 0;
      return host.FileDefinitionLoad(PathOf(f0));
    case 12:
      host.SetPingInsertion(Number(f0) == 1, line.Field(1), Number(line.Field(2)));
      return 0;
    case 13:
      if (f0.empty()) return kNoFile;
      return host.LoadStreamLibrary(PathOf(f0));
    case 14: {
      std::array<FileRef, 4> files;
      for (size_t k = 0; k < files.size(); ++k)
        if (!line.Field(k).empty()) files[k] = PathOf(line.Field(k));
      host.SetSupportFiles(files);
      return 0;
    }
    case kScriptVariablesCode:
      host.SetScriptVariables(f0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

const std::string& RemoteLine::Field(size_t k) const {
  static const std::string kEmpty;
  return k < fields.size() ? fields[k] : kEmpty;
}

RemoteLine ParseRemoteLine(std::string_view line) {
  RemoteLine out;
  const size_t nameEnd = line.find(',');
  if (nameEnd == std::string_view::npos) {
    out.code = CodeValue(line);
    return out;
  }
  std::string_view rest = line.substr(nameEnd + 1);
  const size_t codeEnd = rest.find(',');
  out.code = CodeValue(rest.substr(0, codeEnd));
  if (codeEnd == std::string_view::npos) return out;
  rest = rest.substr(codeEnd + 1);
  // The script variables are a comma-separated list themselves.
  if (out.code == kScriptVariablesCode) {
    out.fields.emplace_back(rest);
    return out;
  }
  for (;;) {
    const size_t comma = rest.find(',');
    if (out.fields.size() < kRemoteFieldsMax) out.fields.emplace_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return out;
}

int64_t RemoteGeneration(RemoteCommandHost& host, const std::string& scriptVar, const fs::path& xml, bool handOver) {
  GenerationSnapshot snapshot = host.Snapshot(scriptVar);
  GenerationOutput output;
  // A Block Begin left open or nested gives the operations' stage, not 0.
  // Code 8 names its file: what the File menu's save refuses stays as it is
  // (-1); code 10's default.xml is the program's own and is replaced.
  const GenerationWriter writer = handOver ? TrafficXmlWriter(xml) : CheckedTrafficXmlWriter(xml);
  const int64_t xmlStatus = RunGeneration(snapshot, GenerationPath::kRemote, writer, output);
  // Every BRA file is written again; the contents' flags stay as they were.
  const int64_t braStatus = RunBRAStage(snapshot.contents, true, [](const std::string&, const FinalizeValue&) {}).status;
  const int64_t result = xmlStatus + 16 * braStatus;
  if (result != 0 || !handOver) return result;
  return HandOverLine(kLoadDefaultXmlLine, host.HandOverPolling());
}

int64_t ExecRemoteCommand(RemoteCommandHost& host, std::string_view line) {
  RunningFlag running(host);
  try {
    return Run(host, ParseRemoteLine(line));
  } catch (const std::exception&) {
    return kRemoteFailed;
  } catch (...) {
    return kRemoteFailed;
  }
}

bool OwnCommandTick(const std::function<int64_t(const std::string& line)>& exec) {
  if (!platform::Exists(OwnCommandFile())) return false;
  // A finalize run (or any other generation) owns the generation models:
  // the command waits, untouched, for a tick after it.
  GenerationClaim claim;
  if (!claim.held()) return false;
  // Without a busy file the client could not tell a running command: the
  // command stays for a later tick.
  if (!WriteLine(OwnBusyFile(), "BUSY")) return false;
  const std::optional<std::string> line = FirstLine(OwnCommandFile());
  int64_t result = kRemoteNotTaken;
  // A command file that stays would run again on every tick.
  if (platform::Remove(OwnCommandFile()) && line) {
    try {
      result = exec(*line);
    } catch (...) {
      result = kRemoteFailed;
    }
  }
  // An answer that cannot be written must not leave the one before standing
  // as this command's.
  if (!platform::AtomicWrite(OwnStatusFile(), std::to_string(result) + kLineEnd)) platform::Remove(OwnStatusFile());
  platform::Remove(OwnBusyFile());
  return true;
}

}  // namespace plomar::generation
