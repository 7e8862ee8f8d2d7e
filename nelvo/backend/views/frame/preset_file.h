#pragma once
// Preset-button files: a header line with the set's name and page layout,
// then one line per slot with its label, file and colour. The right-hand
// panel loads one page of a set at a time and writes a changed page back.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo::views {

inline constexpr int kPresetButtons = 50;
// Characters of a line (and so of a label or path) that a reader keeps.
inline constexpr size_t kPresetLineMax = 254;

// The panel's button sets; the index into its page fields.
inline constexpr int kSetTg = 0;
inline constexpr int kSetXml = 1;
inline constexpr int kSetHistory = 2;
inline constexpr int kSetTrace = 3;
inline constexpr int kSetData = 4;
inline constexpr int kSetPlatform = 5;
inline constexpr int kPresetSets = 6;

struct PresetColour {
  uint8_t red = 255, green = 255, blue = 255;
  bool operator==(const PresetColour&) const = default;
};

struct PresetSlot {
  std::string label;
  std::string path;      // empty: "no link"
  bool linked = false;   // a click runs the path
  bool shown = false;
  bool enabled = false;
  bool hasColour = false;  // the line gave a colour; otherwise the button keeps white
  PresetColour colour;
};

struct PresetPage {
  std::string name;       // the set's name from the header
  int filePages = 0;      // pages the file holds
  int slotsPerPage = 0;   // slot lines per page in the file
  std::array<PresetSlot, kPresetButtons> slots;
  // Buttons a page shows: the file's slots per page, at most 50.
  int buttons() const { return slotsPerPage < kPresetButtons ? slotsPerPage : kPresetButtons; }
};

// Loads page `page` of a preset file. False when the file cannot be read or
// its header lacks the name or either count: the set is then empty (no
// pages, no slots). Malformed slot lines are skipped.
bool ReadPresetPage(const std::filesystem::path& file, int page, PresetPage& out);

// Rewrites page `page` of `file` with `slots` (labels, paths, colours of the
// first `slotsPerPage` buttons), copying the header and the lines of the
// other pages of `pages`. The new lines are numbered from the file's first
// slot line, as the reader counts, so the other pages read as before. The
// new text is built in `temp` and renamed over the file, so a failed write
// leaves the file as it was. False on failure, and without writing for a
// layout with no pages or slots or a page outside it.
bool WritePresetPage(const std::filesystem::path& file, const std::filesystem::path& temp, int page,
                     int slotsPerPage, int pages, const std::array<PresetSlot, kPresetButtons>& slots);

// An empty preset file of `pagesText` pages of 30 slots, named in its own
// header. Nothing is written unless the text is a number from 1 to 19.
bool CreatePresetFile(const std::filesystem::path& file, std::string_view pagesText);

// The History set: recent files as linked buttons labelled by display name.
PresetPage HistoryPage(const std::vector<std::string>& recent);
// A recent file's label: the name without its folder and 4-character
// extension (or its last 15 characters when there is no folder), cut and
// padded to 15 characters.
std::string HistoryDisplayName(std::string_view path);

// What a click on a History button opens, by the file's extension.
enum class PresetFileKind { kNone, kGenerator, kTrace, kViewerFile, kTraffic };
PresetFileKind HistoryKindOf(std::string_view path);

// The play-button editor's "Add last loaded file": for the last traffic XML
// opened, the file a button of set `set` runs (its generator file, itself,
// or its trace) and the label it gets. None for another kind of file or a
// set without files.
struct PresetLink {
  std::string path;
  std::string label;
};
std::optional<PresetLink> LinkForLastFile(std::string_view lastFile, int set);

}  // namespace nelvo::views
