#include "plomar/workspace/workspace_files.h"

#include <cmath>
#include <limits>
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

fs::path& ProgramFolderStore() {
  static fs::path folder;
  return folder;
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(platform::Resolve(path), ec);
}

// A number line: the value cut toward zero; no number reads as 0.
int64_t WholeNumber(const std::string& line) {
  double value = 0;
  if (platform::ParseReal(line, value)) {
    if (!std::isfinite(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(value));
  }
  return platform::LeadingDecimal(line, platform::Overflow::kWrap).value_or(0);
}

int64_t CountItems(const fs::path& folder) {
  std::error_code ec;
  int64_t count = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
  return count;
}

std::string PathLine(const std::optional<fs::path>& file) {
  return file ? file->string() : std::string("-");
}

}  // namespace

void SetProgramFolder(const fs::path& folder) { ProgramFolderStore() = folder; }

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

void SetDefaultAutomatorTable() {
  static const char* const kRows[14][3] = {
      {"%DA1", "1", "Device address 1"},         {"%DA2", "2", "Device address 2"},
      {"%STR1", "A0", "Data Stream 1"},          {"%STR2", "B0", "Data Stream 2"},
      {"%DP1", "1", "Data Port 1"},              {"%DP2", "1", "Data Port 2"},
      {"%RA1", "0x00", "Register Address 1"},    {"%RA2", "0x00", "Register Address 2"},
      {"%RD1", "0x00", "Register Data 1"},       {"%RD2", "0x00", "Register Data 2"},
      {"%COL1", "0", "Frame columns code 1"},    {"%ROW1", "0", "Frame row code  1"},
      {"%COL2", "0", "Frame columns code 2"},    {"%ROW2", "0", "Frame row code  2"},
  };
  Module1::strAutomator.assign(kAutomatorRows, {});
  for (int row = 0; row < 14; ++row)
    for (int column = 0; column < 3; ++column) Module1::strAutomator[row][column] = kRows[row][column];
}

int64_t FileDefinitionLoad(const fs::path* f, AutomatorOptions& options) {
  if (f == nullptr || f->empty() || !platform::Exists(*f)) return -4;
  std::vector<std::string> lines;
  // A file that cannot be read ends the reading at once: the table is emptied
  // and nothing else changes.
  const bool read = platform::ReadLines(*f, lines);
  Module1::strAutomator.assign(kAutomatorRows, {});
  if (!read) return 0;
  size_t next = 0;
  for (int row = 0; row < kAutomatorRows; ++row)
    for (int column = 0; column < 3; ++column, ++next)
      if (next < lines.size()) Module1::strAutomator[row][column] = lines[next];
  if (next < lines.size()) options.flgAutomatorReplace = WholeNumber(lines[next]);
  ++next;
  if (next < lines.size()) Module1::TemplateDir = platform::Trim(lines[next]).empty() ? fs::path() : fs::path(lines[next]);
  ++next;
  if (next < lines.size()) Module1::TargetDir = platform::Trim(lines[next]).empty() ? fs::path() : fs::path(lines[next]);
  ++next;
  if (next < lines.size()) options.flgAutomatorXML = WholeNumber(lines[next]);

  if (!Module1::TemplateDir.empty()) {
    if (IsFolder(Module1::TemplateDir)) {
      Module1::TemplateDirItemCount = CountItems(platform::Resolve(Module1::TemplateDir));
    } else {
      Module1::TemplateDir.clear();
      Module1::TemplateDirItemCount = 0;
    }
  }
  if (!Module1::TargetDir.empty() && !IsFolder(Module1::TargetDir)) Module1::TargetDir.clear();
  return 0;
}

int64_t FileDefinitionSave(const fs::path* f, const AutomatorOptions& options) {
  if (f == nullptr || f->empty()) return 0;
  platform::TextWriter out;
  for (int row = 0; row < kAutomatorRows; ++row)
    for (int column = 0; column < 3; ++column)
      out.Line(row < static_cast<int>(Module1::strAutomator.size()) ? Module1::strAutomator[row][column]
                                                                     : std::string());
  out.Line(std::to_string(options.flgAutomatorReplace));
  out.Line(Module1::TemplateDir.empty() ? std::string(" ") : Module1::TemplateDir.string());
  out.Line(Module1::TargetDir.empty() ? std::string(" ") : Module1::TargetDir.string());
  out.Line(std::to_string(options.flgAutomatorXML));
  platform::AtomicWrite(*f, out.str());
  return 0;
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
  files.flgFileReload = platform::LeadingDecimal(lines[0], platform::Overflow::kWrap).value_or(0);
  if (files.flgFileReload != 1) return;
  std::optional<fs::path>* targets[4] = {&files.fileUserMsg, &files.fileI2CScript, &files.fileUserDLL,
                                         &files.fileUserRegister};
  for (size_t i = 0; i < 4; ++i) {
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
  out.Line(PathLine(files.fileUserMsg));
  out.Line(PathLine(files.fileI2CScript));
  out.Line(PathLine(files.fileUserDLL));
  out.Line(PathLine(files.fileUserRegister));
  return platform::AtomicWrite(LocateFixedFile(kConfigFile), out.str());
}

}  // namespace plomar::workspace
