// The open-recent list: its file, its rules and the submenu's captions.
#include <filesystem>
#include <string>
#include <vector>

#include "plomar/workspace/open_recent.h"
#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;
using Module1::OpenRecentFileName;
using Module1::OpenRecentFilePath;
using Module1::OpenRecentFileType;
using OpenRecentStrings = std::vector<std::string>;

class OpenRecentTest : public WorkspaceTest {
 protected:
  fs::path listFile() const { return tmp() / "PLM_OpenRecent.txt"; }
  static void ExpectEqualLengths() {
    EXPECT_EQ(OpenRecentFileName.size(), OpenRecentFilePath.size());
    EXPECT_EQ(OpenRecentFileName.size(), OpenRecentFileType.size());
  }
};

TEST_F(OpenRecentTest, RecordingWritesTheFileAndReadsItBack) {
  EXPECT_TRUE(GetOpenRecent().empty());
  ASSERT_TRUE(SetOpenRecent("/scripts/a b.lst", kRecentScript));
  ASSERT_TRUE(SetOpenRecent("/libs/set.ssl", kRecentStreamLibrary));
  EXPECT_EQ(Lines(listFile()), (OpenRecentStrings{"set.ssl", "/libs/set.ssl", "1", "a b.lst", "/scripts/a b.lst", "0"}));
  EXPECT_EQ(OpenRecentCaptions(), (OpenRecentStrings{"1. set.ssl", "2. a b.lst", "-", "Clear All Items"}));

  // Already listed under its kind: moves to the top, length kept.
  SetOpenRecent("/scripts/a b.lst", kRecentScript);
  EXPECT_EQ(OpenRecentFilePath, (OpenRecentStrings{"/scripts/a b.lst", "/libs/set.ssl"}));
  // The same path under another kind is another entry.
  SetOpenRecent("/scripts/a b.lst", kRecentRegisterFile);
  EXPECT_EQ(OpenRecentFileType, (std::vector<int64_t>{2, 0, 1}));

  // Clearing deletes the file and leaves no item, not even the separator.
  EXPECT_TRUE(ClearOpenRecent().empty());
  EXPECT_FALSE(fs::exists(listFile()));
  EXPECT_TRUE(OpenRecentFileName.empty());
  SetOpenRecent("/x.lst", kRecentScript);
  EXPECT_EQ(OpenRecentCaptions(), (OpenRecentStrings{"1. x.lst", "-", "Clear All Items"}));
}

TEST_F(OpenRecentTest, ListKeepsTwentyOneEntries) {
  for (int i = 0; i < 22; ++i) SetOpenRecent("/s/f" + std::to_string(i) + ".lst", kRecentScript);
  ASSERT_EQ(OpenRecentFileName.size(), 21u);
  EXPECT_EQ(OpenRecentFileName.front(), "f21.lst");
  EXPECT_EQ(OpenRecentFileName.back(), "f1.lst");
  EXPECT_EQ(Lines(listFile()).size(), 63u);

  // A list edited by hand past the limit is read to 21 entries; a new
  // recording drops the entry at index 20 and keeps 21.
  std::string text;
  for (int i = 0; i < 25; ++i) text += "h" + std::to_string(i) + "\r\n/h" + std::to_string(i) + "\r\n0\r\n";
  Write(listFile(), text);
  GetOpenRecent();
  ASSERT_EQ(OpenRecentFileName.size(), 21u);
  EXPECT_EQ(OpenRecentFileName[20], "h20");
  SetOpenRecent("/new.lst", kRecentScript);
  ASSERT_EQ(OpenRecentFileName.size(), 21u);
  EXPECT_EQ(OpenRecentFileName[0], "new.lst");
  EXPECT_EQ(OpenRecentFileName[20], "h19");
  EXPECT_EQ(Lines(listFile()).size(), 63u);
}

TEST_F(OpenRecentTest, EmptyNamesKeepTheirNumbers) {
  Write(listFile(), "a.lst\r\n/a.lst\r\n0\r\n\r\n/hidden\r\n0\r\nc.d.lst\r\n/c.d.lst\r\n1\r\n");
  EXPECT_EQ(GetOpenRecent(), (OpenRecentStrings{"1. a.lst", "3. c.d.lst", "-", "Clear All Items"}));
  EXPECT_EQ(OpenRecentEntry("3. c.d.lst"), 2);
  EXPECT_EQ(OpenRecentEntry("1. a.lst"), 0);
  EXPECT_EQ(OpenRecentEntry("4. gone"), -1);
  EXPECT_EQ(OpenRecentEntry("-"), -1);
  EXPECT_EQ(OpenRecentEntry(kClearAllItems), -1);
}

TEST_F(OpenRecentTest, DamagedListFiles) {
  struct Case {
    const char* name;
    std::string text;
    size_t entries;
    int64_t lastKind;
  };
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"cut inside a group", "a\r\n/a\r\n1\r\nb\r\n", 2, 0},
      {"kind not a number", "a\r\n/a\r\nxyz\r\n", 1, 0},
      {"kind with junk", "a\r\n/a\r\n2 junk\r\n", 1, 2},
      {"LF only", "a\n/a\n1\n", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(listFile(), c.text);
    GetOpenRecent();
    ExpectEqualLengths();
    ASSERT_EQ(OpenRecentFileName.size(), c.entries);
    if (c.entries > 0) {
      EXPECT_EQ(OpenRecentFileType.back(), c.lastKind);
    }
  }
}

// A name that is no valid UTF-8 still shows, its bad bytes as U+FFFD; its
// path stays as read, so the entry reopens the file.
TEST_F(OpenRecentTest, NamesThatAreNoUtf8ShowLossilyAndKeepTheirPath) {
  const std::string name = "caf\xE9 \xC3\xA9t\xE9.lst";  // Latin-1 beside a real "é"
  const std::string path = "/scripts/" + name;
  Write(listFile(), name + "\r\n" + path + "\r\n0\r\nok.lst\r\n/ok.lst\r\n0\r\n\xFF\xC0\xE0\x80\r\n/x\r\n0\r\n");
  EXPECT_EQ(GetOpenRecent(), (OpenRecentStrings{"1. caf\xEF\xBF\xBD \xC3\xA9t\xEF\xBF\xBD.lst", "2. ok.lst",
                                                "3. \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "-",
                                                "Clear All Items"}));
  EXPECT_EQ(OpenRecentFilePath[static_cast<size_t>(OpenRecentEntry(GetOpenRecent()[0]))], path);
}

// A list file grown past any use is read to the list's 21 entries: start-up
// stays quick, the submenu shorter than the screen, and the next recording
// keeps 21.
TEST_F(OpenRecentTest, HugeListFileIsReadToABound) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "f" + std::to_string(i) + ".lst\r\n/s/f" + std::to_string(i) + ".lst\r\n0\r\n";
  Write(listFile(), text);
  const OpenRecentStrings captions = GetOpenRecent();
  ExpectEqualLengths();
  EXPECT_EQ(OpenRecentFileName.size(), kRecentLimit);
  EXPECT_EQ(captions.size(), kRecentLimit + 2);
  EXPECT_EQ(OpenRecentFilePath.back(), "/s/f20.lst");
  ASSERT_TRUE(SetOpenRecent("/s/new.lst", kRecentScript));
  EXPECT_EQ(Lines(listFile()).size(), 3 * kRecentLimit);
  EXPECT_EQ(OpenRecentFilePath.front(), "/s/new.lst");
  EXPECT_EQ(OpenRecentFilePath.back(), "/s/f19.lst");
}

// A list file that cannot be written fails the recording only: the lists
// stay what the file holds, so the captions still index them.
TEST_F(OpenRecentTest, FailedWriteKeepsListsAndFileInStep) {
  SetOpenRecent("/a.lst", kRecentScript);
  // The temporary file cannot be renamed over a folder.
  fs::remove(listFile());
  fs::create_directories(listFile() / "inside");
  EXPECT_FALSE(SetOpenRecent("/b.lst", kRecentScript));
  ExpectEqualLengths();
  EXPECT_TRUE(OpenRecentFileName.empty());
  EXPECT_TRUE(fs::is_directory(listFile() / "inside"));
  for (const auto& entry : fs::directory_iterator(tmp()))
    EXPECT_EQ(entry.path().filename(), "PLM_OpenRecent.txt") << "temporary file left behind";
}

TEST_F(OpenRecentTest, ListFollowsTheTmpFolder) {
  fs::remove_all(tmp());
  SetOpenRecent("/a.lst", kRecentScript);
  EXPECT_TRUE(fs::exists(program() / "PLM_OpenRecent.txt"));
  fs::create_directories(tmp());
  EXPECT_TRUE(GetOpenRecent().empty());
}

}  // namespace
}  // namespace plomar::workspace::test
