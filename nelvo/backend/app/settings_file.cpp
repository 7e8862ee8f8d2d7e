#include "nelvo/backend/app/settings_file.h"

#include <array>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nelvo::settings {
namespace fs = std::filesystem;

namespace {

// A value the line format can carry: no double quote, no line break.
bool Storable(std::string_view value) {
  return value.find_first_of("\"\r\n") == std::string_view::npos;
}

std::string LevelText(int code) {
  if (code == 12) return "1v2";
  if (code == 18) return "1v8";
  return "3v3";
}

void AddLine(platform::TextWriter& out, std::string_view key, std::string_view value) {
  std::string line(key);
  line += " = \"";
  if (Storable(value)) line += value;
  line += '"';
  out.Line(line);
}

// The text between the first two double quotes of the line.
bool QuotedValue(std::string_view line, std::string& value) {
  size_t open = line.find('"');
  if (open == std::string_view::npos) return false;
  size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  value.assign(line.substr(open + 1, close - open - 1));
  return true;
}

std::string PathValue(const std::string& value) { return platform::NativePath(value).string(); }

void ParseLine(std::string_view line, Settings& s) {
  enum Key { kSbLevel, kBusHold, kLibPath, kScriptPath, kVmtPath, kXmlPlay, kTgPlay, kDataPreset,
             kHistory, kHistoryData, kUpdateUrl, kWebUrl, kMailAddress };
  static constexpr std::array<std::pair<std::string_view, Key>, 13> kKeys{{
      {"SBlevel", kSbLevel}, {"BusHold", kBusHold}, {"lib_path", kLibPath},
      {"script_path", kScriptPath}, {"vmt_path", kVmtPath}, {"XmlPlayFile", kXmlPlay},
      {"TGPlayFile", kTgPlay}, {"DataPresetFile", kDataPreset}, {"HistoryFilename", kHistory},
      {"HistoryDataFilename", kHistoryData}, {"update_url", kUpdateUrl}, {"web_url", kWebUrl},
      {"mail_address", kMailAddress},
  }};
  for (const auto& [name, key] : kKeys) {
    if (!line.starts_with(name)) continue;
    std::string value;
    if (!QuotedValue(line, value)) return;
    switch (key) {
      case kSbLevel:
        if (value.size() >= 3) {
          int code = 0;
          if (value[0] == '1' && value[2] == '2') code = 12;
          else if (value[0] == '1' && value[2] == '8') code = 18;
          else if (value[0] == '3' && value[2] == '3') code = 33;
          if (code != 0) s.sb_level_code = s.generator_level_code = code;
        }
        break;
      case kBusHold:
        if (!value.empty() && value[0] == '1') s.bus_hold = 1;
        else if (!value.empty() && value[0] == '0') s.bus_hold = 0;
        break;
      case kLibPath:
        break;
      case kScriptPath: s.script_path = PathValue(value); break;
      case kVmtPath: s.vmt_path = PathValue(value); break;
      case kXmlPlay: s.xml_play_file = PathValue(value); break;
      case kTgPlay: s.tg_play_file = PathValue(value); break;
      case kDataPreset: s.data_preset_file = PathValue(value); break;
      case kHistory:
        if (value.size() >= 2 && s.recent_files.size() < kRecentCapacity) {
          s.recent_files.push_back(PathValue(value));
        }
        break;
      case kHistoryData:
        if (value.size() >= 2 && s.recent_data_files.size() < kRecentCapacity) {
          s.recent_data_files.push_back(PathValue(value));
        }
        break;
      case kUpdateUrl: s.update_url = value; break;
      case kWebUrl: s.web_url = value; break;
      case kMailAddress: s.mail_address = value; break;
    }
    return;
  }
}

}  // namespace

Settings Defaults(const fs::path& base) {
  Settings s;
  s.lib_path = (base / "libs").string();
  s.script_path = base.string();
  s.vmt_path = base.string();
  s.xml_play_file = (base / "presets" / "xml_buttons.xmp").string();
  s.vmt_preset_file = (base / "presets" / "vmt_buttons.vmp").string();
  s.tg_play_file = (base / "presets" / "tg_buttons.tgp").string();
  s.data_preset_file = (base / "presets" / "data_buttons.dtp").string();
  return s;
}

void Parse(std::string_view text, Settings& settings) {
  settings.recent_files.clear();
  settings.recent_data_files.clear();
  platform::LineReader reader(text);
  std::string line;
  while (reader.Next(line)) ParseLine(line, settings);
}

bool Read(const fs::path& path, Settings& settings) {
  std::optional<std::string> text = platform::ReadFile(path);
  if (!text) return false;
  Parse(*text, settings);
  return true;
}

std::string Format(const Settings& s) {
  platform::TextWriter out;
  AddLine(out, "SBlevel", LevelText(s.sb_level_code));
  AddLine(out, "BusHold", s.bus_hold != 0 ? "1" : "0");
  AddLine(out, "lib_path", s.lib_path);
  AddLine(out, "script_path", s.script_path);
  AddLine(out, "vmt_path", s.vmt_path);
  AddLine(out, "XmlPlayFile", s.xml_play_file);
  AddLine(out, "VMTPresetFile", s.vmt_preset_file);
  AddLine(out, "TGPlayFile", s.tg_play_file);
  AddLine(out, "DataPresetFile", s.data_preset_file);
  for (size_t i = 0; i < kRecentCapacity; ++i) {
    AddLine(out, "HistoryFilename", i < s.recent_files.size() ? s.recent_files[i] : std::string());
  }
  for (size_t i = 0; i < kRecentCapacity; ++i) {
    AddLine(out, "HistoryDataFilename",
            i < s.recent_data_files.size() ? s.recent_data_files[i] : std::string());
  }
  AddLine(out, "update_url", s.update_url);
  AddLine(out, "web_url", s.web_url);
  AddLine(out, "mail_address", s.mail_address);
  return out.str();
}

bool Write(const fs::path& path, const Settings& settings) {
  return platform::AtomicWrite(path, Format(settings));
}

bool AddRecentFile(Settings& settings, std::string_view path) {
  // An entry shorter than two characters would read back as an empty one.
  if (path.size() < 2 || !Storable(path)) return false;
  auto& list = settings.recent_files;
  list.insert(list.begin(), std::string(path));
  if (list.size() > kRecentCapacity) list.resize(kRecentCapacity);
  return true;
}

Settings& Program() {
  static Settings settings = Defaults(platform::BaseFolder());
  return settings;
}

}  // namespace nelvo::settings
