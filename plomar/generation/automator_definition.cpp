// The automator definition file.
#include "plomar/generation/automator_definition.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/model/module1.h"

namespace plomar::generation {
namespace fs = std::filesystem;

namespace {

bool IsDefinitionFolder(const fs::path& path) {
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

// A folder line. A relative one is made absolute against the working folder,
// which it named while read: the window, a later save and Automator.xmp then
// carry the full path the analyzer needs wherever it was started. Its ".."
// stay: taken away by text, "link/.." would name another folder than the
// system finds behind the link.
fs::path FolderLine(const std::string& line) {
  if (platform::Trim(line).empty()) return {};
  const fs::path path(line);
  if (path.is_absolute()) return path;
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  return ec ? fs::path() : full;
}

}  // namespace

AutomatorTable DefaultAutomatorTable() {
  static const char* const kRows[kAutomatorFixedRows][3] = {
      {"%DA1", "1", "Device address 1"},      {"%DA2", "2", "Device address 2"},
      {"%STR1", "A0", "Data Stream 1"},       {"%STR2", "B0", "Data Stream 2"},
      {"%DP1", "1", "Data Port 1"},           {"%DP2", "1", "Data Port 2"},
      {"%RA1", "0x00", "Register Address 1"}, {"%RA2", "0x00", "Register Address 2"},
      {"%RD1", "0x00", "Register Data 1"},    {"%RD2", "0x00", "Register Data 2"},
      {"%COL1", "0", "Frame columns code 1"}, {"%ROW1", "0", "Frame row code  1"},
      {"%COL2", "0", "Frame columns code 2"}, {"%ROW2", "0", "Frame row code  2"},
  };
  AutomatorTable table(kAutomatorRows);
  for (int row = 0; row < kAutomatorFixedRows; ++row)
    for (int column = 0; column < 3; ++column) table[row][column] = kRows[row][column];
  return table;
}

void SetDefaultAutomatorTable() { Module1::strAutomator = DefaultAutomatorTable(); }

bool AutomatorCellTextFits(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

bool SameFolder(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  // Links and ".." resolved; a trailing separator makes no other folder.
  auto canonical = [](const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(platform::Resolve(p), ec);
    if (ec) c = platform::Resolve(p);
    c = c.lexically_normal();
    return c.has_filename() ? c : c.parent_path();
  };
  return canonical(a) == canonical(b);
}

int64_t FolderItemCount(const fs::path& folder) {
  std::error_code ec;
  int64_t count = 0;
  for (fs::directory_iterator it(platform::Resolve(folder), ec), end; !ec && it != end; it.increment(ec)) ++count;
  return count;
}

int64_t FileDefinitionLoad(const fs::path* f, AutomatorOptions& options) {
  if (f == nullptr || f->empty() || !platform::Exists(*f)) return kDefinitionMissing;
  // The whole file first: one that cannot be read changes nothing.
  std::vector<std::string> lines;
  if (!platform::ReadLines(*f, lines)) return kDefinitionUnreadable;
  AutomatorTable table(kAutomatorRows);
  size_t next = 0;
  for (int row = 0; row < kAutomatorRows; ++row)
    for (int column = 0; column < 3; ++column, ++next)
      if (next < lines.size()) table[row][column] = lines[next];
  Module1::strAutomator = std::move(table);
  if (next < lines.size()) options.flgAutomatorReplace = WholeNumber(lines[next]);
  if (++next < lines.size()) Module1::TemplateDir = FolderLine(lines[next]);
  if (++next < lines.size()) Module1::TargetDir = FolderLine(lines[next]);
  if (++next < lines.size()) options.flgAutomatorXML = WholeNumber(lines[next]);

  if (!Module1::TemplateDir.empty()) {
    if (IsDefinitionFolder(Module1::TemplateDir)) {
      Module1::TemplateDirItemCount = FolderItemCount(Module1::TemplateDir);
    } else {
      Module1::TemplateDir.clear();
      Module1::TemplateDirItemCount = 0;
    }
  }
  // A run into the template folder would overwrite the templates it reads.
  if (!Module1::TargetDir.empty() &&
      (!IsDefinitionFolder(Module1::TargetDir) || SameFolder(Module1::TargetDir, Module1::TemplateDir)))
    Module1::TargetDir.clear();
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
  return platform::AtomicWrite(*f, out.str()) ? 0 : kDefinitionUnreadable;
}

}  // namespace plomar::generation
