/*
 * Finds the workspace's fixed files and moves the start-up and closing settings between disk and
 * memory. Paths to those files go through LocateFixedFile, which looks at the disk and falls back
 * to a process-wide program folder. PrepareBaseFolder and SetProgramFolder therefore belong before
 * the first read or write, or a file may be sought in another place than the one it is later saved
 * to.
 */
#include "plomar/workspace/workspace_files.h"

#include <string>
#include <system_error>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/model/module1.h"

namespace plomar::workspace {
namespace fs = std::filesystem;

namespace {

// Empty means not set, which makes ProgramFolder ask for the working folder on each call.
fs::path& ProgramFolderStore() {
  static fs::path folder;
  return folder;
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(platform::Resolve(path), ec);
}

std::string PathLine(const std::optional<fs::path>& file) { return file ? file->string() : std::string("-"); }

}  // namespace

void SetProgramFolder(const fs::path& folder) { ProgramFolderStore() = folder; }

fs::path ResourcesFolder(const fs::path& executable) {
  std::string name = executable.filename().string();
  const size_t exe = platform::FindNoCase(name, ".exe");
  // Four is the length of ".exe": "Builder.EXE" gives "Builder Resources".
  if (exe != std::string::npos) name.erase(exe, 4);
  return executable.parent_path() / (name + " Resources");
}

bool PrepareBaseFolder() {
  std::error_code ec;
  const fs::path tmp = platform::Folder("tmp");
  fs::create_directories(tmp, ec);
  // create_directories also returns false for a folder that already exists, so success is judged
  // by the folder being there.
  return fs::is_directory(tmp, ec);
}

fs::path ProgramFolder() {
  if (!ProgramFolderStore().empty()) return ProgramFolderStore();
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return ec ? fs::path(".") : here;
}

fs::path LocateFixedFile(std::string_view name, std::string_view folder) {
  const fs::path base = platform::BaseFolder();
  const fs::path sub = base / std::string(folder);
  if (IsFolder(base) && IsFolder(sub)) return sub / std::string(name);
  return ProgramFolder() / std::string(name);
}

void ReadAutomatorAtStartup(AutomatorOptions& options) {
  const fs::path file = LocateFixedFile(kAutomatorFile);
  if (platform::Exists(file)) {
    FileDefinitionLoad(&file, options);
  } else {
    SetDefaultAutomatorTable();
  }
}

void ReadSupportFileSettings(SupportFiles& files) {
  const fs::path file = LocateFixedFile(kConfigFile);
  std::vector<std::string> lines;
  if (!platform::Exists(file) || !platform::ReadLines(file, lines)) return;
  if (lines.empty()) return;
  // A first line without a leading number counts as 0, which leaves the four paths untouched.
  files.flgFileReload = platform::LeadingDecimal(lines[0], platform::Overflow::kWrap).value_or(0);
  if (files.flgFileReload != 1) return;
  // This order must match the lines WriteSupportFileSettings puts out, as paths are told apart by
  // position alone.
  std::optional<fs::path>* targets[4] = {&files.fileUserMsg, &files.fileI2CScript, &files.fileUserDLL,
                                         &files.fileUserRegister};
  for (size_t i = 0; i < 4; ++i) {
    // Paths beyond a short file's end keep their values: with three lines, only the first two
    // targets are set.
    if (i + 1 >= lines.size()) break;
    const std::string& line = lines[i + 1];
    // A blank line is no usable path: it reads as none, like "-".
    if (line == "-" || platform::Trim(line).empty()) {
      targets[i]->reset();
    } else {
      *targets[i] = fs::path(line);
    }
  }
}

bool WriteSupportFileSettings(const SupportFiles& files) {
  platform::TextWriter out;
  out.Line(std::to_string(files.flgFileReload));
  // An absent file still takes a line, "-", so the later paths keep their positions.
  out.Line(PathLine(files.fileUserMsg));
  out.Line(PathLine(files.fileI2CScript));
  out.Line(PathLine(files.fileUserDLL));
  out.Line(PathLine(files.fileUserRegister));
  return platform::AtomicWrite(LocateFixedFile(kConfigFile), out.str());
}

}  // namespace plomar::workspace
