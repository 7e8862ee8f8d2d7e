#include <gtest/gtest.h>

#include "nelvo/backend/app/settings_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/temp_base.h"

namespace s = nelvo::settings;

namespace {

s::Settings Filled(const std::filesystem::path& base) {
  s::Settings in = s::Defaults(base);
  in.sb_level_code = 18;
  in.bus_hold = 1;
  in.script_path = (base / "xml").string();
  in.vmt_path = (base / "traces").string();
  in.xml_play_file = (base / "presets" / "a.xmp").string();
  in.tg_play_file = (base / "presets" / "b.tgp").string();
  in.data_preset_file = (base / "presets" / "c.dtp").string();
  in.recent_files = {(base / "one.ktr").string(), (base / "two.vsf").string(),
                     (base / "three.xml").string()};
  in.recent_data_files = {(base / "d.bin").string()};
  in.update_url = "http://127.0.0.1:9/Nelvo_version.txt";
  in.web_url = "http://example.invalid/members";
  in.mail_address = "bench@example.invalid";
  return in;
}

}  // namespace

TEST(SettingsFile, WritesEveryKeyAndReadsItBack) {
  qvo::test::TempBase base;
  s::Settings in = Filled(base.path());
  ASSERT_TRUE(s::Write(base / "vmt.ini", in));

  std::vector<std::string> lines;
  ASSERT_TRUE(platform::ReadLines(base / "vmt.ini", lines));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "SBlevel = \"1v8\"");
  EXPECT_EQ(lines[1], "BusHold = \"1\"");
  EXPECT_EQ(lines[2], "lib_path = \"" + (base.path() / "libs").string() + "\"");
  EXPECT_EQ(lines[6].rfind("VMTPresetFile = ", 0), 0u);
  EXPECT_EQ(lines[12], "HistoryFilename = \"\"");
  EXPECT_EQ(lines[29], "HistoryDataFilename = \"" + in.recent_data_files[0] + "\"");
  EXPECT_EQ(lines[50], "web_url = \"" + in.web_url + "\"");
  EXPECT_EQ(lines[51], "mail_address = \"" + in.mail_address + "\"");
  EXPECT_NE(platform::ReadFile(base / "vmt.ini")->find("\r\n"), std::string::npos);

  s::Settings out = s::Defaults(base.path() / "elsewhere");
  ASSERT_TRUE(s::Read(base / "vmt.ini", out));
  EXPECT_EQ(out.sb_level_code, 18);
  EXPECT_EQ(out.generator_level_code, 18);
  EXPECT_EQ(out.bus_hold, 1);
  EXPECT_EQ(out.script_path, in.script_path);
  EXPECT_EQ(out.vmt_path, in.vmt_path);
  EXPECT_EQ(out.xml_play_file, in.xml_play_file);
  EXPECT_EQ(out.tg_play_file, in.tg_play_file);
  EXPECT_EQ(out.data_preset_file, in.data_preset_file);
  EXPECT_EQ(out.recent_files, in.recent_files);
  EXPECT_EQ(out.recent_data_files, in.recent_data_files);
  EXPECT_EQ(out.update_url, in.update_url);
  EXPECT_EQ(out.web_url, in.web_url);
  EXPECT_EQ(out.mail_address, in.mail_address);
  // The library folder and the earlier product's preset file are not taken
  // from the file.
  EXPECT_EQ(out.lib_path, (base.path() / "elsewhere" / "libs").string());
  EXPECT_EQ(out.vmt_preset_file, (base.path() / "elsewhere" / "presets" / "vmt_buttons.vmp").string());
}

TEST(SettingsFile, MissingFileKeepsDefaults) {
  qvo::test::TempBase base;
  s::Settings settings = s::Defaults(base.path());
  EXPECT_FALSE(s::Read(base / "vmt.ini", settings));
  EXPECT_EQ(settings.sb_level_code, 12);
  EXPECT_EQ(settings.generator_level_code, 33);
  EXPECT_EQ(settings.vmt_path, base.path().string());
  EXPECT_EQ(settings.xml_play_file, (base.path() / "presets" / "xml_buttons.xmp").string());
  // No maker's addresses are built in.
  EXPECT_EQ(settings.web_url, "");
  EXPECT_EQ(settings.mail_address, "");
}

TEST(SettingsFile, LineRules) {
  struct Case {
    const char* text;
    int level;
    int bus_hold;
  };
  const Case cases[] = {
      {"SBlevel = \"1v8\"\r\n", 18, 0},
      {"SBlevel = \"3v3\"\n", 33, 0},
      {"SBlevel = \"2v5\"\r\n", 12, 0},      // unknown level: unchanged
      {"SBlevel = \"1\"\r\n", 12, 0},        // too short: unchanged
      {"BusHold = \"1\"\r", 12, 1},
      {"BusHold = 1\r\n", 12, 0},            // no quotes: ignored
      {"BusHold = \"x\"\r\n", 12, 0},
      {"sblevel = \"1v8\"\r\n", 12, 0},      // keys are case-sensitive
      {"SBlevelX = \"1v8\"\r\n", 18, 0},     // only the start of the line is matched
  };
  for (const Case& c : cases) {
    s::Settings settings = s::Defaults("/b");
    s::Parse(c.text, settings);
    EXPECT_EQ(settings.sb_level_code, c.level) << c.text;
    EXPECT_EQ(settings.bus_hold, c.bus_hold) << c.text;
  }
}

TEST(SettingsFile, WindowsPathsInTheFileMapToTheBaseFolder) {
  qvo::test::TempBase base;
  s::Settings settings = s::Defaults(base.path());
  s::Parse("vmt_path = \"c:\\Qvo\\ZiravOvor\\traces\"\r\nHistoryFilename = \"C:\\qvo\\ziravovor\\tmp\\a.ktr\"\r\n",
           settings);
  EXPECT_EQ(settings.vmt_path, (base.path() / "traces").string());
  ASSERT_EQ(settings.recent_files.size(), 1u);
  EXPECT_EQ(settings.recent_files[0], (base.path() / "tmp" / "a.ktr").string());
}

TEST(SettingsFile, RecentListKeepsTwentyNewestFirst) {
  qvo::test::TempBase base;
  s::Settings settings = s::Defaults(base.path());
  EXPECT_TRUE(s::AddRecentFile(settings, "/t/same.ktr"));
  EXPECT_TRUE(s::AddRecentFile(settings, "/t/same.ktr"));
  ASSERT_EQ(settings.recent_files.size(), 2u);
  EXPECT_EQ(settings.recent_files[1], "/t/same.ktr");

  for (int i = 0; i < 21; ++i) s::AddRecentFile(settings, "/t/file" + std::to_string(i) + ".ktr");
  ASSERT_EQ(settings.recent_files.size(), 20u);
  EXPECT_EQ(settings.recent_files.front(), "/t/file20.ktr");
  EXPECT_EQ(settings.recent_files.back(), "/t/file1.ktr");

  // Paths the line format cannot carry are refused.
  EXPECT_FALSE(s::AddRecentFile(settings, "/t/quo\"te.ktr"));
  EXPECT_FALSE(s::AddRecentFile(settings, "x"));
  EXPECT_EQ(settings.recent_files.front(), "/t/file20.ktr");

  ASSERT_TRUE(s::Write(base / "vmt.ini", settings));
  std::vector<std::string> lines;
  ASSERT_TRUE(platform::ReadLines(base / "vmt.ini", lines));
  int history = 0;
  for (const auto& line : lines) history += line.rfind("HistoryFilename", 0) == 0;
  EXPECT_EQ(history, 20);
}

TEST(SettingsFile, ExtraHistoryLinesAreDropped) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "HistoryFilename = \"/t/f" + std::to_string(i) + "\"\r\n";
  text += "HistoryFilename = \"\"\r\n";
  s::Settings settings = s::Defaults("/b");
  s::Parse(text, settings);
  ASSERT_EQ(settings.recent_files.size(), 20u);
  EXPECT_EQ(settings.recent_files[19], "/t/f19");
}

TEST(SettingsFile, FailedWriteKeepsTheOldFile) {
  qvo::test::TempBase base;
  s::Settings settings = s::Defaults(base.path());
  ASSERT_TRUE(s::Write(base / "vmt.ini", settings));
  auto before = platform::ReadFile(base / "vmt.ini");
  settings.sb_level_code = 33;
  EXPECT_FALSE(s::Write(base / "missing" / "vmt.ini", settings));
  EXPECT_EQ(platform::ReadFile(base / "vmt.ini"), before);
}
