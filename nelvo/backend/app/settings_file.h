#pragma once
// The analyzer's settings file vmt.ini: bus level, bus hold, remembered
// folders and preset files, and the two recent-file lists. One line per
// setting: key = "value".
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo::settings {

inline constexpr size_t kRecentCapacity = 20;

struct Settings {
  int sb_level_code = 12;          // bus signal level, tenths of a volt: 12, 18 or 33
  int generator_level_code = 33;   // level byte carried by generator files
  int bus_hold = 0;
  std::string lib_path;            // written, never read back
  std::string script_path;         // folder of traffic XML
  std::string vmt_path;            // folder of trace, batch and viewer files
  std::string xml_play_file;       // preset buttons of traffic XML (.xmp)
  std::string vmt_preset_file;     // preset buttons of the earlier product (.vmp)
  std::string tg_play_file;        // preset buttons of generator files (.tgp)
  std::string data_preset_file;    // preset buttons of data configurations (.dtp)
  std::vector<std::string> recent_files;       // newest first, at most 20
  std::vector<std::string> recent_data_files;  // at most 20
  // Version-text address of the update check (empty: no check) and the
  // web-site address its title names.
  std::string update_url;
  std::string web_url;
  // Contact address that the exports name beside the web address.
  std::string mail_address;
};

// The defaults of a fresh start below `base`.
Settings Defaults(const std::filesystem::path& base);

// Reads the file over `settings`; keys not in the file keep their values.
// False (nothing changed) when the file cannot be opened.
bool Read(const std::filesystem::path& path, Settings& settings);
// Parses settings text (see Read).
void Parse(std::string_view text, Settings& settings);

// The whole file text, CR LF line ends.
std::string Format(const Settings& settings);
// Saves atomically; false when it could not be written (the old file stays).
bool Write(const std::filesystem::path& path, const Settings& settings);

// Pushes a path on the recent-file list, newest first, dropping the oldest
// beyond 20. False (list unchanged) for a path the file cannot hold.
bool AddRecentFile(Settings& settings, std::string_view path);

// The program's settings (GUI thread only).
Settings& Program();

}  // namespace nelvo::settings
