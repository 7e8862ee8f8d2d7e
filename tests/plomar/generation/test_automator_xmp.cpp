// Automator.xmp, the preset-button file of a folder's traffic XML files:
// grouped by name family or flat, its fields read back with Python's csv.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/generation/automator_xmp.h"
#include "tests/support/temp_base.h"

namespace plomar::generation {
namespace {

namespace fs = std::filesystem;
using XmpTextLines = std::vector<std::string>;

// Each test fills dir_ with empty files, lets WriteAutomatorXmp write the preset file into that
// same folder, and compares the rows that ReadBack gets through Python. The number of items in the
// folder matters as much as the names: it decides between pages per family (25 positions) and flat
// pages (20 positions).
class AutomatorXmp : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_); }
  void Files(const XmpTextLines& names) {
    // An ASSERT returns from this helper only, so a test goes on after a failed write.
    for (const std::string& n : names) ASSERT_TRUE(platform::AtomicWrite(dir_ / n, ""));
  }
  // Items that are no XML files, up to `count` items in the folder.
  void FillTo(size_t count) {
    // The folder is counted anew on each round, so the XML files already there are part of
    // `count`. A folder that already holds enough gets nothing.
    for (size_t i = 0; FolderItemsByName(dir_).size() < count; ++i)
      ASSERT_TRUE(platform::AtomicWrite(dir_ / ("z" + std::to_string(i) + ".txt"), ""));
  }
  // The written file's records as Python's csv module reads them, fields
  // joined by "|".
  XmpTextLines ReadBack() {
    // EXPECT, since gtest's ASSERT macros do not compile in a function that returns a value.
    EXPECT_TRUE(WriteAutomatorXmp(dir_));
    // Kept beside dir_, not in it, so that it does not add to the folder's item count.
    const fs::path out = base_ / "rows.txt";
    // newline='' hands the line ends to csv untouched. The shell gets both paths in single quotes,
    // so the temporary path must hold none itself.
    const std::string command =
        "/usr/bin/python3 -c \"import csv,sys\nwith open(sys.argv[1], newline='') as f, "
        "open(sys.argv[2], 'w') as o:\n  [o.write('|'.join(r) + '\\n') for r in "
        "csv.reader(f)]\" '" +
        (dir_ / kAutomatorXmpName).string() + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return platform::SplitLines(platform::ReadFile(out).value_or(""));
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  // Row 0: the preset file's own path, the page count, the positions per page and two fixed
  // numbers.
  std::string Header(size_t pages, int positions) {
    return (dir_ / kAutomatorXmpName).string() + "|" + std::to_string(pages) + "|" + std::to_string(positions) +
           "|20|100";
  }
  // A position without a file keeps its row, with label and path empty.
  static std::string Empty(size_t page, size_t position) {
    return std::to_string(page) + "|" + std::to_string(position) + "|||255|255|255";
  }

  qvo::test::TempBase base_;
  fs::path dir_ = base_ / "target";
};

// Two families, A and B, in 40 items: 12 x 2 = 24 is below 40, so the pages go by family.
TEST_F(AutomatorXmp, FamiliesGetAPageEachWhenFewForTheFolder) {
  Files({"A1.xml", "A2.xml", "B1.xml"});
  FillTo(40);
  const XmpTextLines rows = ReadBack();
  // One header and 2 pages of 25 rows. Position p of page g is row 1 + 25 * g + p, so B1 on page 1
  // is row 26.
  ASSERT_EQ(rows.size(), 51u);
  EXPECT_EQ(rows[0], Header(2, 25));
  EXPECT_EQ(rows[1], "0|0|A1|" + Path("A1.xml") + "|255|255|255");
  EXPECT_EQ(rows[2], "0|1|A2|" + Path("A2.xml") + "|255|255|255");
  EXPECT_EQ(rows[3], Empty(0, 2));
  EXPECT_EQ(rows[25], Empty(0, 24));
  EXPECT_EQ(rows[26], "1|0|B1|" + Path("B1.xml") + "|255|255|255");
  EXPECT_EQ(rows[50], Empty(1, 24));
  // Every line ends with CR LF, the last one too.
  const std::string raw = platform::ReadFile(dir_ / kAutomatorXmpName).value_or("");
  // Checked on the raw bytes because the csv reading drops the line ends. The expected tail is 14
  // characters long.
  EXPECT_EQ(raw.substr(raw.size() - 14), ",255,255,255\r\n");
}

// In the flat form file i stands at page i / 20, position i % 20, whatever its family.
TEST_F(AutomatorXmp, FlatPagesOfTwentyOtherwise) {
  struct Case {
    const char* what;
    XmpTextLines xml;
    size_t items;
    size_t pages;
  };
  XmpTextLines forty;
  // T100 to T139: with three digits throughout, name order equals number order, which the row
  // check below relies on.
  for (int i = 0; i < 40; ++i) forty.push_back("T" + std::to_string(100 + i) + ".xml");
  const Case cases[] = {
      {"three files in 24 items: twelve times two groups", {"A1.xml", "A2.xml", "B1.xml"}, 24, 1},
      {"40 files of one family: a page of 25 would lose 15", forty, 40, 3},
      {"an empty folder", {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder per case; files left by the case before would change the item count.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Files(c.xml);
    FillTo(c.items);
    const XmpTextLines rows = ReadBack();
    // 40 files fill two pages exactly and still get a third, empty one; 3 files and no files give
    // one page.
    ASSERT_EQ(rows.size(), 1 + 20 * c.pages);
    EXPECT_EQ(rows[0], Header(c.pages, 20));
    for (size_t i = 0; i < c.xml.size(); ++i) {
      const std::string label = c.xml[i].substr(0, c.xml[i].size() - 4);
      EXPECT_EQ(rows[1 + i], std::to_string(i / 20) + "|" + std::to_string(i % 20) + "|" + label + "|" +
                                 Path(c.xml[i]) + "|255|255|255");
    }
    // No case fills its last page, so the final row is an empty position.
    EXPECT_EQ(rows.back(), Empty(c.pages - 1, 19));
  }
}

TEST_F(AutomatorXmp, LabelsAndFamilies) {
  // Digit-only names share the empty family; case and marks inside names.
  Files({"10.xml", "2.XML", "Run.xml.bak", "test_01.xml", ".xml", "notes.txt"});
  // Three families need more than 12 x 3 = 36 items for family pages; 80 is well above.
  FillTo(80);
  const XmpTextLines rows = ReadBack();
  // Families: "" (10, 2), RUN.BAK, TEST_: 3 pages.
  ASSERT_EQ(rows.size(), 1u + 3 * 25);
  EXPECT_EQ(rows[0], Header(3, 25));
  EXPECT_EQ(rows[1], "0|0|10|" + Path("10.xml") + "|255|255|255");
  // Names sort as text, so "10" comes before "2". Labels drop ".xml" in either letter case.
  EXPECT_EQ(rows[2], "0|1|2|" + Path("2.XML") + "|255|255|255");
  // The ".xml" goes from the middle of the name too, and the rest is put in upper case.
  EXPECT_EQ(rows[26], "1|0|RUN.BAK|" + Path("Run.xml.bak") + "|255|255|255");
  EXPECT_EQ(rows[51], "2|0|TEST_01|" + Path("test_01.xml") + "|255|255|255");
}

TEST_F(AutomatorXmp, AFolderWithoutXmlFilesHasNoPages) {
  FillTo(3);
  const XmpTextLines rows = ReadBack();
  // No families means 12 x 0 = 0, below the 3 items: the family form with zero pages. The empty
  // folder of the flat test, 0 against 0, gets one page instead.
  EXPECT_EQ(rows, XmpTextLines{Header(0, 25)});
  // A second run counts the first run's file and replaces it.
  EXPECT_EQ(ReadBack(), XmpTextLines{Header(0, 25)});
  // Three text files and one preset file: the second run left no extra file behind.
  EXPECT_EQ(FolderItemsByName(dir_).size(), 4u);
}

}  // namespace
}  // namespace plomar::generation
