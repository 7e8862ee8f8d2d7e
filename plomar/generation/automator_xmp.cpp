// The automator's preset-button file.
#include "plomar/generation/automator_xmp.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace plomar::generation {
namespace fs = std::filesystem;

namespace {

constexpr size_t kGroupedPositions = 25;
constexpr size_t kFlatPositions = 20;
// The analyzer's page tables hold this many pages of a grouped file.
constexpr size_t kMaxGroups = 1001;

struct Button {
  std::string label;
  std::string path;
};

// The text without its first ".XML" (the text is upper case).
std::string WithoutXmlMark(std::string upper) {
  const size_t at = upper.find(".XML");
  if (at != std::string::npos) upper.erase(at, 4);
  return upper;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string PositionLine(size_t page, size_t position, const Button* button) {
  return std::to_string(page) + "," + std::to_string(position) + "," + Quoted(button ? button->label : "") + "," +
         Quoted(button ? button->path : "") + ",255,255,255";
}

}  // namespace

std::vector<fs::path> FolderItemsByName(const fs::path& folder) {
  std::vector<fs::path> items;
  std::error_code ec;
  for (fs::directory_iterator it(platform::Resolve(folder), ec), end; !ec && it != end; it.increment(ec))
    items.push_back(it->path());
  std::sort(items.begin(), items.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return items;
}

std::vector<std::string> AutomatorXmpLines(const fs::path& folder) {
  const std::vector<fs::path> items = FolderItemsByName(folder);
  std::vector<Button> xml;
  std::vector<std::string> keys;
  std::vector<std::vector<size_t>> groups;
  for (const fs::path& item : items) {
    const std::string name = item.filename().string();
    const std::string upper = platform::ToUpper(name);
    const size_t mark = upper.find(".XML");
    // A name that starts with the mark is no button.
    if (mark == std::string::npos || mark == 0) continue;
    xml.push_back({WithoutXmlMark(upper), item.string()});
    std::string digitless;
    for (char c : name)
      if (!std::isdigit(static_cast<unsigned char>(c))) digitless += c;
    const std::string key = WithoutXmlMark(platform::ToUpper(digitless));
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) {
      keys.push_back(key);
      groups.push_back({xml.size() - 1});
    } else {
      groups[static_cast<size_t>(found - keys.begin())].push_back(xml.size() - 1);
    }
  }

  const std::string header = Quoted((platform::Resolve(folder) / kAutomatorXmpName).string());
  std::vector<std::string> lines;
  // A family larger than a page, or more families than the analyzer keeps,
  // would lose buttons in the grouped layout.
  const bool fits = groups.size() <= kMaxGroups && std::all_of(groups.begin(), groups.end(), [](const auto& g) {
                      return g.size() <= kGroupedPositions;
                    });
  if (fits && 12 * groups.size() < items.size()) {
    lines.push_back(header + "," + std::to_string(groups.size()) + ",25,20,100");
    for (size_t g = 0; g < groups.size(); ++g)
      for (size_t r = 0; r < kGroupedPositions; ++r)
        lines.push_back(PositionLine(g, r, r < groups[g].size() ? &xml[groups[g][r]] : nullptr));
    return lines;
  }
  const size_t pages = xml.size() / kFlatPositions + 1;
  lines.push_back(header + "," + std::to_string(pages) + ",20,20,100");
  for (size_t i = 0; i < pages * kFlatPositions; ++i)
    lines.push_back(PositionLine(i / kFlatPositions, i % kFlatPositions, i < xml.size() ? &xml[i] : nullptr));
  return lines;
}

bool WriteAutomatorXmp(const fs::path& folder) {
  const fs::path file = platform::Resolve(folder) / kAutomatorXmpName;
  // The folder is the user's: a device or a pipe at the name is not replaced.
  return platform::CanWriteFile(file) && platform::WriteLinesAtomic(file, AutomatorXmpLines(folder));
}

}  // namespace plomar::generation
