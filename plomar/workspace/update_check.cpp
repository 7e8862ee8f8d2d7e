/*
 * Turns a configured server address into the address of a version text, parses the reply strictly
 * and works out what a window should show for it. Control runs from ReadUpdateServer through
 * UpdateTextAddress to a fetch, then the reply goes through ReadUpdateText and, with the installed
 * version, into CompareVersions. Failure travels as an empty string, nullopt or false until
 * CompareVersions chooses a message. Nothing is kept between calls except the settings file.
 */
#include "plomar/workspace/update_check.h"

#include <vector>

#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/workspace/workspace_files.h"

namespace plomar::workspace {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits at LF, dropping one CR before each LF; a lone CR elsewhere stays in
// its line (and so fails the value checks).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      // A final LF adds no empty line: "a\nb\n" and "a\nb" both give two lines. The views point
      // into text, which must outlive them.
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Spaces and bytes from 0x80 up pass. Without the cast, a signed char would turn those bytes
// negative and fail them as control characters.
bool CleanValue(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v)
    if (c == '[' || c == '\r' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

std::string Join(const std::vector<std::string_view>& lines, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    out += lines[i];
    out += '\n';
  }
  return out;
}

bool PlainZipName(std::string_view name) {
  // Five characters is the shortest possible match, as in "a.zip"; the ending may be in either
  // case.
  if (name.size() < 5 || name.front() == '.') return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '"' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' ||
        static_cast<unsigned char>(c) < 0x20)
      return false;
  std::string ext;
  for (char c : name.substr(name.size() - 4)) ext += Lower(c);
  return ext == ".zip";
}

}  // namespace

std::string ReadUpdateServer() {
  std::vector<std::string> lines;
  if (!platform::ReadLines(LocateFixedFile(kUpdateSettingsFile), lines) || lines.empty()) return {};
  // A blank typed after the address is no part of it.
  return std::string(platform::Trim(lines[0]));
}

bool WriteUpdateServer(const std::string& server) {
  return platform::WriteLinesAtomic(LocateFixedFile(kUpdateSettingsFile), {server});
}

bool IsHttpsAddress(std::string_view address) {
  if (address.size() <= 8) return false;
  std::string scheme;
  for (char c : address.substr(0, 8)) scheme += Lower(c);
  if (scheme != "https://") return false;
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\') return false;
  return true;
}

std::string UpdateTextAddress(const std::string& server) {
  if (!IsHttpsAddress(server)) return {};
  std::string host = server;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + std::string(kUpdateTextPath);
}

std::optional<Version> ParseVersion(std::string_view text) {
  int64_t parts[3] = {};
  size_t i = 0;
  for (int p = 0; p < 3; ++p) {
    if (p > 0) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
    // Nine digits give at most 999999999, so the sum cannot overflow. A tenth digit ends the loop
    // unread and then fails as a missing dot or as trailing text.
    const size_t start = i;
    while (i < text.size() && Digit(text[i]) && i - start < 9) parts[p] = parts[p] * 10 + (text[i++] - '0');
    if (i == start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return Version{parts[0], parts[1], parts[2]};
}

std::string VersionText(const Version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.bug);
}

std::optional<UpdateText> ReadUpdateText(std::string_view text) {
  if (text.empty() || text.size() > kMaxUpdateText) return std::nullopt;
  const std::vector<std::string_view> lines = Lines(text);
  size_t i = 0;
  // Takes a marker and its value line together and moves i past both only on success, so the calls
  // below must follow the order of the reply.
  const auto value = [&](std::string_view marker, std::string& out) {
    if (i + 1 >= lines.size() || lines[i] != marker || !CleanValue(lines[i + 1])) return false;
    out = lines[i + 1];
    i += 2;
    return true;
  };
  UpdateText u;
  if (!value("[Path]", u.path) || !value("[Name]", u.name)) return std::nullopt;
  if (i < lines.size() && lines[i] == "[SHA256]") {
    if (!value("[SHA256]", u.sha256)) return std::nullopt;
    // A wrong digit or length only marks the hash as bad, while an empty value line has already
    // rejected the whole reply. Lower case is needed because DownloadArchive compares the digest
    // as text.
    bool hex = u.sha256.size() == 64;
    for (char& c : u.sha256) {
      hex = hex && Hex(c);
      c = Lower(c);
    }
    // Read on, so the window can say why nothing is offered.
    if (!hex) {
      u.sha256.clear();
      u.sha256Bad = true;
    }
  }
  if (!value("[Version]", u.version)) return std::nullopt;
  const auto number = ParseVersion(u.version);
  if (!number) return std::nullopt;
  u.number = *number;
  // The features header, the features up to the next header, then the fixes.
  if (i >= lines.size() || lines[i].empty() || lines[i].front() != '[') return std::nullopt;
  const size_t features = ++i;
  while (i < lines.size() && (lines[i].empty() || lines[i].front() != '[')) ++i;
  if (i >= lines.size()) return std::nullopt;
  u.features = Join(lines, features, i);
  u.fixes = Join(lines, i + 1, lines.size());
  return u;
}

std::string ArchiveAddress(const UpdateText& text) {
  if (!IsHttpsAddress(text.path) || !PlainZipName(text.name)) return {};
  // No slash is inserted, so the path has to end with one.
  return text.path + text.name;
}

UpdateView CompareVersions(const UpdateText& text, const Version& installed) {
  UpdateView v;
  v.current = VersionText(installed);
  v.available = text.version;
  v.features = text.features;
  v.fixes = text.fixes;
  // A hash that cannot be checked offers no address to fetch at all.
  v.archiveAddress = text.sha256Bad ? std::string() : ArchiveAddress(text);
  v.archiveName = text.name;
  v.sha256 = text.sha256;
  // Versions compare by major, then minor, then bug, so 1.2.36 is older than 1.3.0. The address
  // can be filled in without a newer version; download is the flag that decides.
  v.download = installed < text.number && !v.archiveAddress.empty() && !text.sha256Bad;
  if (installed == text.number) v.message = "Your software\nis up to date";
  // The tests follow the conditions for a download, so the first one that fails names the reason.
  // A missing hash only adds a notice and leaves download on. An installed version newer than the
  // offered one gets no message.
  if (installed < text.number) {
    if (text.sha256Bad) {
      v.message = kArchiveBadSha256;
    } else if (!IsHttpsAddress(text.path)) {
      v.message = kArchiveNotHttps;
    } else if (!PlainZipName(text.name)) {
      v.message = kArchiveOddName;
    } else if (text.sha256.empty()) {
      v.message = kArchiveNotVerified;
    }
  }
  return v;
}

}  // namespace plomar::workspace
