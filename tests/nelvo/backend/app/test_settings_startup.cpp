#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/export/export_settings.h"
#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/temp_files.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"
#include "tests/support/test_file.h"

namespace fs = std::filesystem;
namespace s = nelvo::settings;

TEST(SettingsStartup, FreshBaseGetsFolderTreeAndDefaults) {
  qvo::test::TempBase outer;
  fs::path base = outer / "fresh" / "ZiravOvor";
  ::setenv("QVO_BASE", base.c_str(), 1);

  s::Limits().size_limit_on = true;
  s::StartupPaths paths = s::InitDefaults();

  EXPECT_EQ(paths.base, base);
  for (const char* sub : {"tmp", "libs", "scripts"}) EXPECT_TRUE(fs::is_directory(base / sub)) << sub;
  EXPECT_FALSE(fs::exists(base / "presets"));
  EXPECT_TRUE(fs::exists(base / "__log.txt"));
  EXPECT_FALSE(s::Limits().size_limit_on);
  EXPECT_EQ(s::Limits().max_recording_bytes, 500'000'000u);
  EXPECT_EQ(s::ListText().char_width, 8);
  EXPECT_EQ(s::ListText().row_height, 15);
  EXPECT_EQ(s::Program().vmt_path, base.string());
  EXPECT_EQ(s::Program().data_preset_file, (base / "presets" / "data_buttons.dtp").string());

  const nelvo::ExportSettings& exports = nelvo::CurrentExportSettings();
  EXPECT_EQ(exports.path, (base / "test.csv").string());
  EXPECT_EQ(exports.allDevices, 1);
  EXPECT_EQ(exports.allFrames, 1);
  EXPECT_EQ(exports.lastFrame, 1000);
  EXPECT_EQ(exports.messageTypes, 7u);
}

// What an earlier frame of the same process left must not abort the first
// decode or show a generator still playing.
TEST(SettingsStartup, SharedStateStartsIdle) {
  qvo::test::TempBase base;
  nelvo::ActivityState = 15;
  nelvo::AbortAll = true;
  nelvo::ExitRequest = true;
  nelvo::BoardLoopExit = true;
  nelvo::GeneratorPlaying = 1;
  nelvo::GeneratorStopped = 1;
  nelvo::ClockStopped = 1;
  s::InitDefaults();
  EXPECT_EQ(nelvo::ActivityState, 0);
  EXPECT_FALSE(nelvo::AbortAll);
  EXPECT_FALSE(nelvo::ExitRequest);
  EXPECT_FALSE(nelvo::BoardLoopExit);
  EXPECT_EQ(nelvo::GeneratorPlaying, 0);
  EXPECT_EQ(nelvo::GeneratorStopped, 0);
  EXPECT_EQ(nelvo::ClockStopped, 0);
}

TEST(SettingsStartup, StaleScriptFilesAndLogAreCleared) {
  qvo::test::TempBase base;
  ASSERT_TRUE(platform::AtomicWrite(base / "tmp" / "script.idx", "x"));
  ASSERT_TRUE(platform::AtomicWrite(base / "tmp" / "script.sws", "x"));
  ASSERT_TRUE(platform::AtomicWrite(base / "tmp" / "grabdata.ktr", "keep"));
  ASSERT_TRUE(platform::AtomicWrite(base / "__log.txt", "old lines"));
  s::InitDefaults();
  EXPECT_FALSE(fs::exists(base / "tmp" / "script.idx"));
  EXPECT_FALSE(fs::exists(base / "tmp" / "script.sws"));
  EXPECT_TRUE(fs::exists(base / "tmp" / "grabdata.ktr"));
  EXPECT_EQ(platform::FileSize(base / "__log.txt"), 0);
}

TEST(TempFiles, ClearRemovesTheTraceSetOnly) {
  qvo::test::TempBase base;
  fs::path tmp = base / "tmp";
  const char* gone[] = {"dataIdx_000.bin", "dataIdx_179.bin", "grabdata.bin", "sf.idx",
                        "search.txt", "totidx.bin", "sf_nolost.idx"};
  const char* kept[] = {"filter_errors.idx", "lv.bin", "script.idx", "script.sws", "dataIdx_180.bin"};
  for (const char* name : gone) ASSERT_TRUE(platform::AtomicWrite(tmp / name, "x"));
  for (const char* name : kept) ASSERT_TRUE(platform::AtomicWrite(tmp / name, "x"));

  nelvo::temp_files::ClearTempFiles(tmp);
  for (const char* name : gone) EXPECT_FALSE(fs::exists(tmp / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(tmp / name)) << name;

  nelvo::temp_files::ClearScriptFiles(tmp);
  EXPECT_FALSE(fs::exists(tmp / "script.idx"));
  EXPECT_FALSE(fs::exists(tmp / "script.sws"));
  EXPECT_TRUE(fs::exists(tmp / "lv.bin"));

  // An empty folder, and a missing one, pass silently.
  nelvo::temp_files::ClearTempFiles(tmp);
  nelvo::temp_files::ClearTempFiles(base / "none");
}

// A capture still writing its files keeps them: the start of another
// capture during it must not cut them off from the program.
TEST(TempFiles, ClearLeavesFilesTheProgramHoldsOpen) {
  qvo::test::TempBase base;
  fs::path tmp = base / "tmp";
  for (const char* name : {"grabdata.bin", "grabdata.ktr", "sf.idx"}) {
    ASSERT_TRUE(platform::AtomicWrite(tmp / name, "x"));
  }
  std::FILE* raw = qvo::test::OpenTestFile(tmp / "grabdata.bin", "ab");
  std::FILE* trace = qvo::test::OpenTestFile(tmp / "grabdata.ktr", "rb");
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(trace, nullptr);
  nelvo::temp_files::ClearTempFiles(tmp);
  EXPECT_TRUE(fs::exists(tmp / "grabdata.bin"));
  EXPECT_TRUE(fs::exists(tmp / "grabdata.ktr"));
  EXPECT_FALSE(fs::exists(tmp / "sf.idx"));
  std::fclose(raw);
  std::fclose(trace);
  nelvo::temp_files::ClearTempFiles(tmp);
  EXPECT_FALSE(fs::exists(tmp / "grabdata.bin"));
  EXPECT_FALSE(fs::exists(tmp / "grabdata.ktr"));
}

// A new capture must not show the register values or data ports of the
// previous trace.
TEST(TempFiles, ClearTraceTablesForgetsThePreviousTrace) {
  nelvo::BusTables& t = nelvo::g_busTables;
  const size_t last = nelvo::kRegisterImageEntries - 1;
  t.registerWriteImage[5] = 0x11;
  t.registerReadImage[last] = 0x22;
  t.registerAccessFlags[70000] = 6;
  t.portSeen[3][4] = 1;
  nelvo::PortChannelMask[179] = 0x80;

  nelvo::temp_files::ClearTraceTables();
  EXPECT_EQ(t.registerWriteImage[5], 0);
  EXPECT_EQ(t.registerReadImage[last], 0);
  EXPECT_EQ(t.registerAccessFlags[70000], 0);
  EXPECT_EQ(t.portSeen[3][4], 0);
  EXPECT_EQ(nelvo::PortChannelMask[179].load(), 0);
}
