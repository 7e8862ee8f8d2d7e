// The main window's save and load procedures over a fake window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/text.h"
#include "plomar/files/scriptfile_host.h"
#include "tests/plomar/files/fake_script_file_host.h"
#include "tests/plomar/script/test_script_file_fixtures.h"
#include "tests/support/temp_base.h"

namespace plomar::scriptfile::test {
namespace {

namespace fs = std::filesystem;

TEST(ScriptFileHost, SaveMarksSavedOnlyWhenTheFileIsWhole) {
  qvo::test::TempBase base;
  FakeWindow window;
  // A null path stands for no chosen file. It gets its own result and leaves the script marked as
  // edited.
  EXPECT_EQ(FileSave(window, nullptr), kSaveNoFile);
  EXPECT_TRUE(window.edited);
  const fs::path file = base / "s.lst";
  {
    std::ofstream(file) << "old content";
  }
  const fs::path blocked = base / "blocked.lst";
  // A folder with something in it can neither be opened for writing nor be replaced by renaming a
  // file over it, so the save fails whichever way it writes.
  fs::create_directories(blocked / "x");
  for (bool remote : {false, true}) {
    window.remote = remote;
    window.messages.clear();
    EXPECT_GT(FileSave(window, &blocked), 0);
    // The error result is the same in both rounds, but the message box is left out while a remote
    // command runs.
    EXPECT_EQ(window.messages.size(), remote ? 0u : 1u);
    // rfind with position 0 tests for a prefix, so the rest of the message may vary.
    if (!remote) { EXPECT_EQ(window.messages[0].rfind(kFileAccessError, 0), 0u); }
    EXPECT_TRUE(window.edited);
    EXPECT_TRUE(window.recent.empty());
  }
  ASSERT_EQ(FileSave(window, &file), 0);
  EXPECT_FALSE(window.edited);
  ASSERT_EQ(window.recent.size(), 1u);
  EXPECT_EQ(window.recent[0].second, kOpenRecentScript);
  // The old content must be gone completely: the file equals the expected bytes, with nothing left
  // over from the text it held.
  EXPECT_EQ(ReadBytes(file), ReadBytes(kFiles / "rich.lst"));

  // The save above cleared the flag. It is set again so that the finalized save has something to
  // clear.
  window.edited = true;
  EXPECT_EQ(FinalizedFileSave(window, nullptr, {1, 1, 2026}), kSaveNoFileFinalized);
  ASSERT_EQ(FinalizedFileSave(window, &file, {7, 8, 2026}), 0);
  EXPECT_FALSE(window.edited);
  EXPECT_EQ(window.recent.size(), 1u);  // the finalized save leaves the list alone
  EXPECT_EQ(ReadBytes(file), ReadBytes(kFiles / "rich_finalized.lst"));

  const fs::path csv = base / "s.csv";
  EXPECT_EQ(FileExportCSVList(window, nullptr), kSaveNoFile);
  ASSERT_EQ(FileExportCSVList(window, &csv), 0);
  EXPECT_EQ(ReadBytes(csv), ReadBytes(kFiles / "rich.csv"));
}

TEST(ScriptFileHost, RejectedOrDamagedFileNeverBecomesTheSaveTarget) {
  qvo::test::TempBase base;
  FakeWindow window;
  const fs::path foreign = base / "foreign.lst";
  {
    // The product tags are right and just the revision is refused, so this covers a different exit
    // from the damaged file below.
    std::ofstream(foreign) << "[ZiravOvor][Plomar][Rev 2.0.0] Event List\r\n";
  }
  EXPECT_EQ(FileLoad(window, &foreign, false), kLoadRevision);
  const fs::path damaged = base / "damaged.lst";
  {
    std::string text = ReadBytes(kFiles / "rich.lst");
    // Half of the bytes keeps a valid header and breaks off in the body. Binary mode keeps the
    // line ends as they were read.
    std::ofstream(damaged, std::ios::binary) << text.substr(0, text.size() / 2);
  }
  for (bool remote : {false, true}) {
    window.remote = remote;
    window.messages.clear();
    EXPECT_EQ(FileLoad(window, &damaged, false), kLoadDamaged);
    EXPECT_EQ(window.messages.size(), remote ? 0u : 1u);
  }
  // The message names the line and the file, not a code.
  ScriptDocument scratch;
  const std::string half = ReadBytes(damaged);
  // The expected line number comes from reading the same bytes directly, so the test survives
  // changes to the fixture's length.
  const int64_t line = LinesToScript(platform::SplitLines(half), scratch).FailedLine;
  ASSERT_GT(line, 0);
  window.remote = false;
  window.messages.clear();
  EXPECT_EQ(FileLoad(window, &damaged, false), kLoadDamaged);
  EXPECT_EQ(window.messages.at(0), "File Access Error : line " + std::to_string(line) + " of damaged.lst");
  const fs::path missing = base / "missing.lst";
  EXPECT_EQ(FileLoad(window, &missing, false), kLoadNotFound);
  // Covers all the failed loads above: no script was handed over, and neither the save target nor
  // the recent list was touched.
  EXPECT_TRUE(window.target.empty());
  EXPECT_EQ(window.taken, 0);
  EXPECT_TRUE(window.recent.empty());

  // The window starts with the rich script. Without this change the comparison after the load
  // would hold even if nothing had been loaded.
  window.script = BlankScript();
  const fs::path good = kFiles / "rich.lst";
  ASSERT_EQ(FileLoad(window, &good, false), kLoadOk);
  EXPECT_EQ(window.target, good);
  EXPECT_FALSE(window.edited);
  ExpectSameScript(RichScript(), window.script);
  // Cleared so that the append below can show that it sets no target. A plain save would otherwise
  // write the merged script over the appended file.
  window.target.clear();
  ASSERT_EQ(FileLoad(window, &good, true), kLoadOk);
  EXPECT_TRUE(window.edited);
  EXPECT_TRUE(window.target.empty());
  // The same file was loaded and then appended, so its operations are there twice.
  EXPECT_EQ(window.script.EventList.size(), 2 * RichScript().EventList.size());
  EXPECT_EQ(window.recent.size(), 2u);
}

// A device, a pipe or a folder named as a script or a library is an
// invalid file, answered at once; nothing of the script changes.
TEST(ScriptFileHost, WhatIsNotARegularFileIsAnInvalidFile) {
  qvo::test::TempBase base;
  FakeWindow window;
  window.script = RichScript();
  const fs::path fifo = base / "pipe.lst";
  // Opening a pipe for reading normally waits for a writer, and none exists here, so the loader
  // has to look at the file type before it opens.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The folder first: a reader that reads devices would never end on the
  // others.
  for (const fs::path& named : {base.path(), fs::path("/dev/zero"), fifo}) {
    SCOPED_TRACE(named.string());
    // A fatal check, so a wrong answer for the folder ends the test before the endless device and
    // the pipe are tried.
    ASSERT_EQ(FileLoad(window, &named, false), kLoadFormat);
    EXPECT_EQ(LoadStreamLibraryFile(window, &named), kLibraryFormat);
  }
  EXPECT_TRUE(window.target.empty());
  EXPECT_EQ(window.taken, 0);
  ExpectSameScript(RichScript(), window.script);
}

TEST(ScriptFileHost, StreamLibraryLoadAndSave) {
  qvo::test::TempBase base;
  FakeWindow window;
  window.library = RichScript().Streams;
  const fs::path file = base / "lib.ssl";
  EXPECT_EQ(SaveStreamLibraryFile(window, nullptr), kLibraryNoFileSave);
  ASSERT_EQ(SaveStreamLibraryFile(window, &file), kLibraryOk);
  EXPECT_FALSE(window.libraryEdited);
  EXPECT_EQ(window.recent.back().second, kOpenRecentLibrary);
  const StreamSets saved = window.library;
  // Emptied so that the streams checked after the load can come just from the file.
  window.library = {};
  ASSERT_EQ(LoadStreamLibraryFile(window, &file), kLibraryOk);
  EXPECT_EQ(window.library[0].DataStream.size(), saved[0].DataStream.size());
  const fs::path cut = base / "cut.ssl";
  {
    std::string text = ReadBytes(file);
    std::ofstream(cut, std::ios::binary) << text.substr(0, text.size() / 2);
  }
  // A damaged library is reported in a box, but not during a remote command,
  // which answers its result instead of waiting for a click.
  window.remote = true;
  EXPECT_EQ(LoadStreamLibraryFile(window, &cut), kLibraryDamaged);
  EXPECT_TRUE(window.messages.empty());
  window.remote = false;
  EXPECT_EQ(LoadStreamLibraryFile(window, &cut), kLibraryDamaged);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].rfind("File Access Error : line ", 0), 0u) << window.messages[0];
  EXPECT_NE(window.messages[0].find(" of cut.ssl"), std::string::npos) << window.messages[0];
  // Both refused loads have left the library that was loaded before them in place.
  EXPECT_EQ(window.library[0].DataStream.size(), saved[0].DataStream.size());
}

}  // namespace
}  // namespace plomar::scriptfile::test
