/*
 * Checks how the platform layer finds files: the base folder and its subfolders, the mapping of
 * Windows spellings onto that base, and lookups that ignore case. Apart from the test of the
 * default folder, each test makes a TempBase first and works below its path. The file tests
 * compare the platform calls with exact std::filesystem paths, to see which file on disk was
 * really touched.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "platform/base.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace fs = std::filesystem;

TEST(BaseFolder, FollowsEnvironmentAndBuildsTree) {
  qvo::test::TempBase base;
  EXPECT_EQ(platform::BaseFolder(), base.path());
  for (const char* sub : {"tmp", "libs", "presets", "scripts", "project"}) {
    EXPECT_TRUE(fs::is_directory(base.path() / sub)) << sub;
    EXPECT_EQ(platform::Folder(sub), base.path() / sub);
  }
}

TEST(BaseFolder, DefaultsBelowHome) {
  const char* old = std::getenv("QVO_BASE");
  // Copied into a string because the pointer from getenv may no longer be valid once the
  // environment is changed. Afterwards the old pointer serves only to tell whether the variable
  // was set at all.
  std::string saved = old ? old : "";
  const char* old_home = std::getenv("HOME");
  std::string saved_home = old_home ? old_home : "";
  ::unsetenv("QVO_BASE");
  ::setenv("HOME", "/home/bench", 1);
  // EXPECT and not ASSERT, since a failure must not skip the lines that put the environment back
  // for later tests.
  EXPECT_EQ(platform::BaseFolder(), fs::path("/home/bench/Qvo/ZiravOvor"));
  if (old) ::setenv("QVO_BASE", saved.c_str(), 1);
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
}

TEST(NativePath, MapsWindowsSpellings) {
  qvo::test::TempBase base;
  const fs::path b = base.path();
  // Two Windows prefixes are matched without regard to case: c:\Qvo\ZiravOvor becomes the base
  // itself and c:\vmt its vmt folder, so C:\VMT\a\b.txt gives vmt/a/b.txt below the base. Other
  // paths stay where they point and only have their backslashes turned into slashes.
  struct Case {
    const char* in;
    fs::path out;
  } cases[] = {
      {"c:\\Qvo\\ZiravOvor\\tmp\\default.xml", b / "tmp/default.xml"},
      {"C:\\QVO\\ZIRAVOVOR\\tmp\\default.xml", b / "tmp/default.xml"},
      {"c:\\qvo\\ziravovor\\tmp\\grabdata.ktr", b / "tmp/grabdata.ktr"},
      {"c:/Qvo/ZiravOvor/libs/qvo.bit", b / "libs/qvo.bit"},
      {"c:\\Qvo\\ZiravOvor", b},
      {"c:\\Qvo\\ZiravOvor\\", b},
      {"c:\\vmt\\trace.ktr", b / "vmt/trace.ktr"},
      {"C:\\VMT\\a\\b.txt", b / "vmt/a/b.txt"},
      {"tmp\\x.txt", fs::path("tmp/x.txt")},
      {"relative/y.txt", fs::path("relative/y.txt")},
      {"/abs/z.txt", fs::path("/abs/z.txt")},
      // Only a whole folder name counts as the prefix.
      {"c:\\vmtx\\a.txt", fs::path("c:/vmtx/a.txt")},
      {"c:\\Qvo\\ZiravOvorX\\a", fs::path("c:/Qvo/ZiravOvorX/a")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NativePath(c.in), c.out) << c.in;
  }
}

TEST(CaseInsensitive, FindsEachComponentWithoutRegardToCase) {
  qvo::test::TempBase base;
  fs::create_directories(base.path() / "libs" / "Sub");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call looks for it.
  std::ofstream(base.path() / "libs" / "Sub" / "DirectHEX.txt") << "x";

  EXPECT_TRUE(platform::Exists(base.path() / "libs/Sub/DirectHEX.txt"));
  EXPECT_TRUE(platform::Exists(base.path() / "libs/sub/directhex.txt"));
  EXPECT_TRUE(platform::Exists(base.path() / "LIBS/SUB/DIRECTHEX.TXT"));
  EXPECT_FALSE(platform::Exists(base.path() / "libs/sub/other.txt"));
  // Resolve answers with the spelling found on disk, not the one asked for.
  EXPECT_EQ(platform::Resolve(base.path() / "libs/sub/directhex.txt"),
            base.path() / "libs/Sub/DirectHEX.txt");

  std::FILE* f = platform::OpenRegular(base.path() / "Libs/SUB/directHEX.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);

  // A new file keeps its spelling below the folders found on disk.
  EXPECT_EQ(platform::Resolve(base.path() / "libs/sub/New.txt"), base.path() / "libs/Sub/New.txt");
  f = platform::OpenOwnFile(base.path() / "libs/sub/New.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::is_regular_file(base.path() / "libs/Sub/New.txt"));
  // Writing to another spelling of an existing file replaces that file.
  f = platform::OpenOwnFile(base.path() / "libs/sub/directhex.TXT", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("y", f);
  std::fclose(f);
  // Read through the exact name: had the write made a second file beside this one, the old "x"
  // would still be here.
  EXPECT_EQ(*platform::ReadFile(base.path() / "libs/Sub/DirectHEX.txt"), "y");
  // Appending to another spelling appends to that file.
  f = platform::OpenOwnFile(base.path() / "LIBS/sub/DirectHex.txt", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("z", f);
  std::fclose(f);
  EXPECT_EQ(*platform::ReadFile(base.path() / "libs/Sub/DirectHEX.txt"), "yz");
  // Opened without O_TRUNC, and writing starts at offset 0, so one byte replaces the 'y' of "yz"
  // and the rest stays: "wz".
  const int fd = platform::OpenOwnDescriptor(base.path() / "libs/SUB/DIRECTHEX.txt", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "w", 1), 1);
  ::close(fd);
  EXPECT_EQ(*platform::ReadFile(base.path() / "libs/Sub/DirectHEX.txt"), "wz");
  EXPECT_TRUE(platform::Remove(base.path() / "LIBS/sub/DIRECThex.txt"));
  EXPECT_FALSE(fs::exists(base.path() / "libs/Sub/DirectHEX.txt"));
}

TEST(CaseInsensitive, ExactSpellingWinsOverOthers) {
  qvo::test::TempBase base;
  // Needs a disk that tells case apart; otherwise the second stream would overwrite the first file
  // and both reads would give "upper".
  std::ofstream(base.path() / "tmp" / "a.txt") << "lower";
  std::ofstream(base.path() / "tmp" / "A.txt") << "upper";
  EXPECT_EQ(*platform::ReadFile(base.path() / "tmp/A.txt"), "upper");
  EXPECT_EQ(*platform::ReadFile(base.path() / "tmp/a.txt"), "lower");
}
