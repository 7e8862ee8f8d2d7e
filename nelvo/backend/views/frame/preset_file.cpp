#include "nelvo/backend/views/frame/preset_file.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/files.h"
#include "platform/numbers.h"

namespace nelvo::views {
namespace {

namespace fs = std::filesystem;

struct PresetFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, PresetFileCloser>;

// One line with its end bytes; false at the end of the file.
bool ReadRawLine(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

// A line as the readers see it: at most kPresetLineMax characters.
bool ReadLine(std::FILE* f, std::string& line) {
  if (!ReadRawLine(f, line)) return false;
  if (line.size() > kPresetLineMax) line.resize(kPresetLineMax);
  return true;
}

int64_t Decimal(std::string_view text) {
  return platform::LeadingDecimal(text, platform::Overflow::kWrap).value_or(0);
}

// The number behind the next comma from `pos`, which moves past the comma;
// none when there is no further comma.
bool NumberAfterComma(std::string_view text, size_t& pos, int64_t& value) {
  const size_t comma = text.find(',', pos);
  if (comma == std::string_view::npos) return false;
  pos = comma + 1;
  value = Decimal(text.substr(pos));
  return true;
}

bool ParseHeader(std::string_view line, PresetPage& page) {
  const size_t open = line.find('"');
  if (open == std::string_view::npos) return false;
  const size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  size_t pos = close + 1;
  int64_t pages = 0, slots = 0;
  if (!NumberAfterComma(line, pos, pages) || !NumberAfterComma(line, pos, slots)) return false;
  page.name = std::string(line.substr(open + 1, close - open - 1));
  page.filePages = pages > 0 && pages < (1 << 20) ? static_cast<int>(pages) : 0;
  page.slotsPerPage = slots > 0 && slots < (1 << 20) ? static_cast<int>(slots) : 0;
  return true;
}

// Page and slot numbers of a slot line; false when the line lacks the two
// commas behind them.
bool SlotNumbers(std::string_view line, int64_t& page, int64_t& slot, size_t& second) {
  const size_t first = line.find(',');
  if (first == std::string_view::npos) return false;
  second = line.find(',', first + 1);
  if (second == std::string_view::npos) return false;
  page = Decimal(line.substr(0, first));
  slot = Decimal(line.substr(first + 1, second - first - 1));
  return true;
}

// The numbers of the first slot line that has them; every line counts from
// them. A flag, not a marker value, says whether they were taken, so a file
// numbered from 100 reads like any other.
struct SlotBase {
  bool taken = false;
  int64_t page = 0;
  int64_t slot = 0;

  void Take(int64_t p, int64_t s) {
    if (taken) return;
    taken = true;
    page = p;
    slot = s;
  }
  void Take(std::string_view line) {
    int64_t p = 0, s = 0;
    size_t second = 0;
    if (SlotNumbers(line, p, s, second)) Take(p, s);
  }
};

struct SlotReader {
  SlotBase base;

  void Apply(std::string_view line, int wanted, PresetPage& out) {
    int64_t pageNumber = 0, slotNumber = 0;
    size_t second = 0;
    if (!SlotNumbers(line, pageNumber, slotNumber, second)) return;
    base.Take(pageNumber, slotNumber);
    // Wrapping differences of runaway numbers land on no page and no button.
    const int64_t q = static_cast<int64_t>(static_cast<uint64_t>(pageNumber) - static_cast<uint64_t>(base.page));
    const int64_t k = static_cast<int64_t>(static_cast<uint64_t>(slotNumber) - static_cast<uint64_t>(base.slot));
    if (k < 0 || k >= kPresetButtons) return;
    // A line of another page changes nothing here, however it is broken.
    if (q != wanted) return;
    PresetSlot& slot = out.slots[static_cast<size_t>(k)];
    const size_t open = line.find('"', second + 1);
    if (open == std::string_view::npos) return;
    const size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) {
      slot.enabled = false;
      slot.linked = false;
      return;
    }
    slot.label = std::string(line.substr(open + 1, close - open - 1));
    slot.linked = !slot.label.empty();
    slot.enabled = slot.linked;
    slot.shown = slot.linked;
    const size_t pathOpen = line.find('"', close + 1);
    if (pathOpen == std::string_view::npos) return;
    const size_t pathClose = line.find('"', pathOpen + 1);
    if (pathClose == std::string_view::npos) return;
    slot.path = std::string(line.substr(pathOpen + 1, pathClose - pathOpen - 1));
    size_t pos = pathClose + 1;
    int64_t rgb[3] = {0, 0, 0};
    for (int64_t& c : rgb) {
      if (!NumberAfterComma(line, pos, c)) break;
    }
    slot.hasColour = true;
    slot.colour = {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2])};
  }
};

// A copied line keeps its bytes; an LF alone becomes CR LF.
void CopyLine(std::string& line, std::FILE* out) {
  if (!line.empty() && line.back() == '\n' && (line.size() < 2 || line[line.size() - 2] != '\r')) {
    line.insert(line.size() - 1, 1, '\r');
  }
  std::fwrite(line.data(), 1, line.size(), out);
}

// Quotes and line ends would split the field on reading.
std::string FieldText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '"' && c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

bool ReplaceFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // Another file system: copied over the target, then the temporary removed.
  if (!platform::CopyReplacing(from, to)) return false;
  fs::remove(from, ec);
  return true;
}

}  // namespace

bool ReadPresetPage(const fs::path& file, int page, PresetPage& out) {
  out = PresetPage{};
  FilePtr in(platform::OpenRegular(file, "rb"));
  if (!in) return false;
  std::string line;
  if (!ReadLine(in.get(), line)) return false;
  PresetPage header;
  if (!ParseHeader(line, header)) return false;
  out.name = header.name;
  out.filePages = header.filePages;
  out.slotsPerPage = header.slotsPerPage;
  SlotReader reader;
  const int64_t lines = static_cast<int64_t>(out.filePages) * out.slotsPerPage;
  for (int64_t n = 0; n < lines && ReadLine(in.get(), line); ++n) reader.Apply(line, page, out);
  return true;
}

bool WritePresetPage(const fs::path& file, const fs::path& temp, int page, int slotsPerPage, int pages,
                     const std::array<PresetSlot, kPresetButtons>& slots) {
  // A layout without pages or slots (what a failed read leaves) would keep
  // only the header.
  if (slotsPerPage <= 0 || pages <= 0 || page < 0 || page >= pages) return false;
  {
    FilePtr out(platform::OpenOwnFile(temp, "wb"));
    if (!out) return false;
    FilePtr in(platform::OpenRegular(file, "rb"));
    if (!in) {
      out.reset();
      platform::Remove(temp);
      return false;
    }
    std::string line;
    // The written lines number themselves from the file's first slot line,
    // as the reader counts: the other pages keep reading as before.
    SlotBase base;
    auto copyLines = [&](int64_t count) {
      for (int64_t n = 0; n < count && ReadRawLine(in.get(), line); ++n) {
        base.Take(std::string_view(line).substr(0, kPresetLineMax));
        CopyLine(line, out.get());
      }
    };
    if (ReadRawLine(in.get(), line)) CopyLine(line, out.get());  // the header
    copyLines(static_cast<int64_t>(page) * slotsPerPage);
    for (int i = 0; i < slotsPerPage; ++i) {
      const bool had = ReadRawLine(in.get(), line);
      if (!base.taken) {
        // This page's first line becomes the file's first slot line: it
        // keeps the numbers the replaced line had, if any.
        int64_t firstPage = page, firstSlot = 0;
        size_t second = 0;
        if (had) SlotNumbers(std::string_view(line).substr(0, kPresetLineMax), firstPage, firstSlot, second);
        base.Take(static_cast<int64_t>(static_cast<uint64_t>(firstPage) - static_cast<uint64_t>(page)), firstSlot);
      }
      if (i >= kPresetButtons) {
        // No button holds these slots: the file keeps them as they were.
        if (had) CopyLine(line, out.get());
        continue;
      }
      const PresetSlot& s = slots[static_cast<size_t>(i)];
      const auto pageNumber = static_cast<long long>(static_cast<uint64_t>(base.page) + static_cast<uint64_t>(page));
      const auto slotNumber = static_cast<long long>(static_cast<uint64_t>(base.slot) + static_cast<uint64_t>(i));
      std::fprintf(out.get(), "%lld,%lld,\"%s\",\"%s\",%d,%d,%d\r\r\n", pageNumber, slotNumber,
                   FieldText(s.label).c_str(), FieldText(s.path).c_str(), s.colour.red, s.colour.green, s.colour.blue);
    }
    for (int p = page + 1; p < pages; ++p) copyLines(slotsPerPage);
    if (std::fflush(out.get()) != 0 || std::ferror(out.get())) {
      out.reset();
      platform::Remove(temp);
      return false;
    }
  }
  if (ReplaceFile(temp, file)) return true;
  platform::Remove(temp);
  return false;
}

bool CreatePresetFile(const fs::path& file, std::string_view pagesText) {
  const auto pages = platform::LeadingDecimal(pagesText, platform::Overflow::kRefuse);
  if (!pages || *pages < 1 || *pages > 19) return false;
  constexpr int kSlots = 30;
  std::string text = "\"" + file.string() + "\"," + std::to_string(*pages) + "," + std::to_string(kSlots) +
                     ",20,100\r\r\n";
  for (int p = 0; p < *pages; ++p) {
    for (int s = 0; s < kSlots; ++s) {
      text += std::to_string(p) + "," + std::to_string(s) + ",\"\",\"\",255,255,255\r\r\n";
    }
  }
  return platform::CanWriteFile(file) && platform::AtomicWrite(file, text);
}

std::string HistoryDisplayName(std::string_view path) {
  std::string_view name = path;
  if (path.size() > 4) {
    name = path.substr(0, path.size() - 4);
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) {
      name = name.substr(slash + 1);
    } else if (name.size() > 15) {
      name = name.substr(name.size() - 15);
    }
  }
  std::string out(name.substr(0, 15));
  out.resize(15, ' ');
  return out;
}

PresetPage HistoryPage(const std::vector<std::string>& recent) {
  PresetPage page;
  page.filePages = 1;
  for (size_t i = 0; i < recent.size() && i < static_cast<size_t>(kPresetButtons); ++i) {
    const std::string& path = recent[i];
    if (path.size() <= 1) continue;
    PresetSlot& slot = page.slots[i];
    slot.path = path.substr(0, kPresetLineMax);
    slot.label = HistoryDisplayName(slot.path);
    slot.linked = slot.enabled = slot.shown = true;
    slot.hasColour = true;
  }
  return page;
}

PresetFileKind HistoryKindOf(std::string_view path) {
  if (path.size() < 5) return PresetFileKind::kNone;
  const char c = path[path.size() - 3];
  if (c == '.' && (path[path.size() - 2] == 't' || path[path.size() - 2] == 'T')) {
    return PresetFileKind::kGenerator;
  }
  switch (c) {
    case 'k':
    case 'K':
      return PresetFileKind::kTrace;
    case 'v':
    case 'V':
      return PresetFileKind::kViewerFile;
    case 'x':
    case 'X':
      return PresetFileKind::kTraffic;
    default:
      return PresetFileKind::kNone;
  }
}

std::optional<PresetLink> LinkForLastFile(std::string_view lastFile, int set) {
  const size_t dot = lastFile.rfind('.');
  if (dot == std::string_view::npos || dot + 1 >= lastFile.size()) return std::nullopt;
  if (lastFile[dot + 1] != 'x' && lastFile[dot + 1] != 'X') return std::nullopt;
  const std::string_view stem = lastFile.substr(0, dot);
  PresetLink link;
  switch (set) {
    case kSetTg:
      link.path = std::string(stem) + ".tg";
      break;
    case kSetXml:
      link.path = std::string(lastFile);
      break;
    case kSetTrace:
      link.path = std::string(stem) + ".vmt";
      break;
    default:
      return std::nullopt;
  }
  const size_t slash = stem.find_last_of("\\/");
  link.label = std::string(slash == std::string_view::npos ? stem : stem.substr(slash + 1));
  return link;
}

}  // namespace nelvo::views
