/*
 * Runs the preset set file through reading, rewriting and creation, then checks how recent-file
 * lists and the last used file become preset slots. The file tests put text in file_, load one
 * page into a PresetPage, and for write-back change its slots and hand it back with the counts the
 * read delivered. They then compare the file's bytes or read the pages again. ReadPresetPage must
 * succeed before WritePresetPage, because the page and slot counts passed on come from it. The
 * history and editor tests work on path strings alone.
 */
#include "nelvo/backend/views/frame/preset_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace nelvo::views {
namespace {

class PresetFile : public ::testing::Test {
 protected:
  // Members are initialised in declaration order and file_ and temp_ are built from base_, so
  // base_ has to stay first.
  qvo::test::TempBase base_;
  std::filesystem::path file_ = base_ / "set.tgp";
  // Intermediate path handed to WritePresetPage. Tests expect nothing to be left here after a
  // successful save or a refused one.
  std::filesystem::path temp_ = base_ / "tmp/preset.tmp";

  // A failed ASSERT returns from Write only, not from the calling test, which then carries on with
  // whatever file_ holds.
  void Write(const std::string& text) { ASSERT_TRUE(platform::AtomicWrite(file_, text)); }
  // The fallback text keeps a missing file distinct from an empty one when contents are compared.
  std::string Text() { return platform::ReadFile(file_).value_or("<missing>"); }
  // A file of `pages` pages of `slots` slots, each line with `end`.
  static std::string Layout(int pages, int slots, const std::string& end) {
    // The header holds the name, page count and slots per page, followed by two more numbers. Slot
    // 4 of page 2 then gets the label L2_4, the path f2_4.tg and the colour 1,2,3.
    std::string text = "\"set\"," + std::to_string(pages) + "," + std::to_string(slots) + ",20,100" + end;
    for (int p = 0; p < pages; ++p) {
      for (int s = 0; s < slots; ++s) {
        text += std::to_string(p) + "," + std::to_string(s) + ",\"L" + std::to_string(p) + "_" +
                std::to_string(s) + "\",\"f" + std::to_string(p) + "_" + std::to_string(s) + ".tg\",1,2,3" + end;
      }
    }
    return text;
  }
};

TEST_F(PresetFile, LineEndingsReadAlike) {
  for (const std::string end : {"\n", "\r\n", "\r\r\n"}) {
    Write(Layout(3, 30, end));
    PresetPage page;
    // The size (1, 2 or 3) tells which line ending failed, as the characters themselves would not
    // show in the message.
    ASSERT_TRUE(ReadPresetPage(file_, 2, page)) << end.size();
    EXPECT_EQ(page.name, "set");
    EXPECT_EQ(page.filePages, 3);
    EXPECT_EQ(page.slotsPerPage, 30);
    EXPECT_EQ(page.slots[0].label, "L2_0");
    EXPECT_EQ(page.slots[29].path, "f2_29.tg");
    EXPECT_TRUE(page.slots[29].linked);
    EXPECT_EQ(page.slots[29].colour, (PresetColour{1, 2, 3}));
    // The slot array is longer than the file's 30 slots, so index 30 is valid and must stay
    // hidden.
    EXPECT_FALSE(page.slots[30].shown);
  }
}

// Page and slot numbers count from those of the first slot line.
TEST_F(PresetFile, NumbersRelativeToFirstLine) {
  Write("\"set\",2,2,20,100\r\n5,10,\"a\",\"a.ktr\",256,257,-1\r\n5,11,\"b\",\"b.ktr\"\r\n"
        "6,10,\"c\",\"c.ktr\",9,9,9\r\n6,11,\"d\",\"d.ktr\",9,9,9\r\n");
  PresetPage page;
  ASSERT_TRUE(ReadPresetPage(file_, 0, page));
  EXPECT_EQ(page.slots[0].label, "a");
  // Colour parts keep their low eight bits: 256 gives 0, 257 gives 1 and -1 gives 255.
  EXPECT_EQ(page.slots[0].colour, (PresetColour{0, 1, 255}));
  EXPECT_EQ(page.slots[1].path, "b.ktr");
  // This line ends after its path, and a missing colour reads as 0,0,0.
  EXPECT_EQ(page.slots[1].colour, (PresetColour{0, 0, 0}));
  ASSERT_TRUE(ReadPresetPage(file_, 1, page));
  EXPECT_EQ(page.slots[0].label, "c");
  EXPECT_EQ(page.slots[1].label, "d");
}

TEST_F(PresetFile, MalformedSlotLines) {
  Write("\"set\",1,6,20,100\n"
        "0,0,\"\",\"empty.tg\",10,20,30\n"  // empty label: hidden, path and colour kept
        "0,1,no quotes\n"                   // skipped
        "0,2,\"open label\n"                // disabled, unlinked
        "garbage\n"                         // incomplete: skipped, still counted
        "0,4,\"label only\"\n"              // linked, no path
        "0,60,\"far\",\"x.tg\"\n");         // past the buttons
  PresetPage page;
  // Broken slot lines don't fail the read; the header is intact, so each slot is judged by itself.
  ASSERT_TRUE(ReadPresetPage(file_, 0, page));
  const PresetSlot& empty = page.slots[0];
  EXPECT_FALSE(empty.linked);
  EXPECT_FALSE(empty.shown);
  EXPECT_EQ(empty.path, "empty.tg");
  EXPECT_EQ(empty.colour, (PresetColour{10, 20, 30}));
  EXPECT_FALSE(page.slots[1].shown);
  EXPECT_FALSE(page.slots[2].linked);
  EXPECT_FALSE(page.slots[2].enabled);
  // The label decides whether a slot is linked, not the path: this slot has no path and is linked,
  // while slot 0 has a path and is not.
  EXPECT_TRUE(page.slots[4].linked);
  EXPECT_EQ(page.slots[4].path, "");
  EXPECT_FALSE(page.slots[4].hasColour);
}

// Without a readable header or both counts the set loads empty.
TEST_F(PresetFile, HeaderWithoutCountsLoadsEmptySet) {
  // The first header lacks the slot count, the second the closing quote and the third both quotes
  // round the name.
  for (const std::string header : {"\"set\",2\n", "\"set\n", "set,1,2\n"}) {
    Write(header + "0,0,\"a\",\"a.tg\",1,1,1\n");
    PresetPage page;
    // A stale value is set first, so the zero expected below shows that a failed read clears the
    // page instead of leaving it untouched.
    page.filePages = 7;
    EXPECT_FALSE(ReadPresetPage(file_, 0, page)) << header;
    EXPECT_EQ(page.filePages, 0);
    EXPECT_EQ(page.slotsPerPage, 0);
    EXPECT_FALSE(page.slots[0].linked);
  }
  PresetPage page;
  // An empty file and a missing one fail in the same way as a broken header.
  Write("");
  EXPECT_FALSE(ReadPresetPage(file_, 0, page));
  EXPECT_FALSE(ReadPresetPage(base_ / "none.tgp", 0, page));
}

// A line longer than a reader keeps is cut, never run into the next field
// or line.
TEST_F(PresetFile, LongLinesAreCutNotSplit) {
  const std::string longPath(400, 'p');
  Write("\"set\",1,2,20,100\n0,0,\"a\",\"" + longPath + "\",1,1,1\n0,1,\"b\",\"b.tg\",2,2,2\n");
  PresetPage page;
  ASSERT_TRUE(ReadPresetPage(file_, 0, page));
  // The label stands before the cut, so the slot stays linked although its path is lost.
  EXPECT_TRUE(page.slots[0].linked);
  EXPECT_EQ(page.slots[0].path, "");  // its closing quote was cut off
  // The rest of the long line is dropped. Were it taken as a line of its own, the lines after it
  // would land in the wrong slots.
  EXPECT_EQ(page.slots[1].label, "b");
}

TEST_F(PresetFile, WriteBackReplacesOnlyItsPage) {
  for (const std::string end : {"\n", "\r\n", "\r\r\n"}) {
    const std::string before = Layout(3, 30, end);
    Write(before);
    PresetPage page;
    ASSERT_TRUE(ReadPresetPage(file_, 1, page));
    page.slots[4].label = "new";
    page.slots[4].path = "c:\\traces\\new.ktr";
    page.slots[4].colour = {7, 8, 9};
    ASSERT_TRUE(WritePresetPage(file_, temp_, 1, page.slotsPerPage, page.filePages, page.slots));
    EXPECT_FALSE(platform::Exists(temp_));
    // Copied lines keep CR LF and CR CR LF; LF alone becomes CR LF.
    const std::string copiedEnd = end == "\n" ? "\r\n" : end;
    // The expected text starts as the whole file with the endings that copied lines get; page 1 is
    // then swapped for the saved lines.
    std::string expected = Layout(3, 30, copiedEnd);
    // Offset of page 1: the header and the 30 lines of page 0. A header for 1 page is as long as
    // one for 3, so the shorter layout gives the right size.
    const size_t from = Layout(1, 30, copiedEnd).size();
    size_t to = from;
    // Each ending holds exactly one LF, so stepping over 30 of them puts `to` on the first
    // character of page 2.
    for (int i = 0; i < 30; ++i) to = expected.find('\n', to) + 1;
    std::string rewritten;
    for (int i = 0; i < 30; ++i) {
      const PresetSlot& s = page.slots[static_cast<size_t>(i)];
      // Saved lines end in CR CR LF whatever the file used before, so the file may hold mixed
      // endings afterwards.
      rewritten += "1," + std::to_string(i) + ",\"" + s.label + "\",\"" + s.path + "\"," +
                   std::to_string(s.colour.red) + "," + std::to_string(s.colour.green) + "," +
                   std::to_string(s.colour.blue) + "\r\r\n";
    }
    expected.replace(from, to - from, rewritten);
    EXPECT_EQ(Text(), expected) << end.size();
    // Reading back pages 1 and 2 shows that mixed endings still parse and that the page after the
    // saved one did not shift.
    ASSERT_TRUE(ReadPresetPage(file_, 1, page));
    EXPECT_EQ(page.slots[4].path, "c:\\traces\\new.ktr");
    EXPECT_EQ(page.slots[4].colour, (PresetColour{7, 8, 9}));
    ASSERT_TRUE(ReadPresetPage(file_, 2, page));
    EXPECT_EQ(page.slots[4].label, "L2_4");
  }
}

// Whatever numbers the file's first slot line has, saving one page leaves
// every other page reading as before, and the saved page reads back.
TEST_F(PresetFile, WriteBackKeepsTheFilesNumbering) {
  struct Case {
    int firstPage, firstSlot;
  };
  // The case 99,0 numbers its pages 99, 100 and 101, so the numbers grow by a digit within one
  // file.
  for (const Case& c : {Case{1, 1}, Case{5, 10}, Case{100, 100}, Case{99, 0}, Case{0, 0}}) {
    // Saving page 0 is the delicate case, as it rewrites the line all numbering is counted from.
    // With 5,10 it must keep 5: starting at 0 instead, the lines numbered 6 and 7 would read as
    // pages 6 and 7.
    for (int saved = 0; saved < 3; ++saved) {
      SCOPED_TRACE(std::to_string(c.firstPage) + "," + std::to_string(c.firstSlot) + " page " + std::to_string(saved));
      std::string text = "\"set\",3,2,20,100\r\n";
      for (int p = 0; p < 3; ++p) {
        for (int s = 0; s < 2; ++s) {
          text += std::to_string(c.firstPage + p) + "," + std::to_string(c.firstSlot + s) + ",\"L" + std::to_string(p) +
                  "_" + std::to_string(s) + "\",\"f.tg\",1,2,3\r\n";
        }
      }
      Write(text);
      PresetPage page;
      ASSERT_TRUE(ReadPresetPage(file_, saved, page));
      page.slots[1].label = "new";
      ASSERT_TRUE(WritePresetPage(file_, temp_, saved, page.slotsPerPage, page.filePages, page.slots));
      for (int p = 0; p < 3; ++p) {
        ASSERT_TRUE(ReadPresetPage(file_, p, page));
        EXPECT_EQ(page.slots[0].label, "L" + std::to_string(p) + "_0") << "page " << p;
        EXPECT_EQ(page.slots[1].label, p == saved ? "new" : "L" + std::to_string(p) + "_1") << "page " << p;
        // Pages have two slots here, so a linked third one would mean that a line was counted into
        // the wrong page.
        EXPECT_FALSE(page.slots[2].linked) << "page " << p;
      }
    }
  }
}

// A broken line of another page changes nothing on the page being read.
TEST_F(PresetFile, BrokenLineOfAnotherPageLeavesThisPage) {
  Write(
      "\"set\",2,2,20,100\r\n0,0,\"a\",\"a.tg\",1,1,1\r\n0,1,\"b\",\"b.tg\",1,1,1\r\n"
      "1,0,\"open label\r\n1,1,\"d\",\"d.tg\",1,1,1\r\n");
  PresetPage page;
  ASSERT_TRUE(ReadPresetPage(file_, 0, page));
  EXPECT_TRUE(page.slots[0].linked);
  EXPECT_TRUE(page.slots[0].enabled);
  EXPECT_EQ(page.slots[0].path, "a.tg");
  // On its own page the same open quote does disable slot 0, yet the following line still fills
  // slot 1.
  ASSERT_TRUE(ReadPresetPage(file_, 1, page));
  EXPECT_FALSE(page.slots[0].linked);
  EXPECT_FALSE(page.slots[0].enabled);
  EXPECT_EQ(page.slots[1].label, "d");
}

// A failed write-back leaves the set's file as it was.
TEST_F(PresetFile, FailedWriteBackKeepsTheFile) {
  const std::string before = Layout(1, 2, "\r\n");
  Write(before);
  PresetPage page;
  ASSERT_TRUE(ReadPresetPage(file_, 0, page));
  page.slots[0].label = "changed";
  // The temporary file's folder does not exist, so the save fails before the set is replaced.
  EXPECT_FALSE(WritePresetPage(file_, base_ / "no/such/folder/preset.tmp", 0, 2, 1, page.slots));
  EXPECT_EQ(Text(), before);
  // With no source file to copy from, neither the temporary file nor a new set may appear.
  EXPECT_FALSE(WritePresetPage(base_ / "none.tgp", temp_, 0, 2, 1, page.slots));
  EXPECT_FALSE(platform::Exists(temp_));
  EXPECT_FALSE(platform::Exists(base_ / "none.tgp"));
}

// The layout a failed read leaves (no pages, no slots), or a page outside
// the layout, is refused: the file keeps every page.
TEST_F(PresetFile, AnEmptyLayoutIsNeverWritten) {
  const std::string before = Layout(2, 2, "\r\n");
  Write(before);
  PresetPage failed;  // what ReadPresetPage leaves when it fails
  struct Case {
    int page, slotsPerPage, pages;
  } cases[] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 2, 2}, {-1, 2, 2}, {0, -2, 2}};
  for (const Case& c : cases) {
    EXPECT_FALSE(WritePresetPage(file_, temp_, c.page, c.slotsPerPage, c.pages, failed.slots))
        << c.page << " " << c.slotsPerPage << " " << c.pages;
    EXPECT_EQ(Text(), before);
    EXPECT_FALSE(platform::Exists(temp_));
  }
}

// Quotes and line ends in a label would split the line on reading.
TEST_F(PresetFile, WriteBackKeepsFieldsOnOneLine) {
  Write(Layout(1, 2, "\r\n"));
  PresetPage page;
  ASSERT_TRUE(ReadPresetPage(file_, 0, page));
  page.slots[0].label = "a\"b\nc";
  ASSERT_TRUE(WritePresetPage(file_, temp_, 0, 2, 1, page.slots));
  ASSERT_TRUE(ReadPresetPage(file_, 0, page));
  // The quote and the line end are dropped, neither escaped nor replaced by a space.
  EXPECT_EQ(page.slots[0].label, "abc");
  EXPECT_EQ(page.slots[1].label, "L0_1");
}

TEST_F(PresetFile, CreateNeedsOneToNineteenPages) {
  // 0 and 20 lie just outside the accepted range, and the texts that are not numbers are refused
  // like them.
  for (const char* text : {"0", "20", "two", "", "-1"}) {
    EXPECT_FALSE(CreatePresetFile(file_, text)) << text;
    EXPECT_FALSE(platform::Exists(file_)) << text;
  }
  ASSERT_TRUE(CreatePresetFile(file_, "2"));
  const std::string text = Text();
  // A new set is named after its own path, and the text up to and including the first LF is the
  // complete header.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "\"" + file_.string() + "\",2,30,20,100\r\r\n");
  // The leading line end in the search text pins the match to the start of a line, so 10,0 could
  // not pass for 0,0.
  EXPECT_NE(text.find("\r\r\n0,0,\"\",\"\",255,255,255\r\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\r\n1,29,\"\",\"\",255,255,255\r\r\n"), std::string::npos);
  PresetPage page;
  ASSERT_TRUE(ReadPresetPage(file_, 1, page));
  EXPECT_EQ(page.filePages, 2);
  EXPECT_EQ(page.buttons(), 30);
  EXPECT_FALSE(page.slots[0].linked);
  EXPECT_EQ(page.slots[29].colour, (PresetColour{255, 255, 255}));
}

TEST(PresetHistory, DisplayNames) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"c:\\data\\capture_bus_left_04.ktr", "capture_bus_lef"},
      {"ab.ktr", "ab             "},
      {"/home/u/short.xml", "short          "},
      {"a.tg", "a.tg           "},
      {"averyveryverylongname.vsf", "eryverylongname"},
  };
  // Names come out exactly 15 characters long, padded with spaces when short. Among the long ones
  // here, the name after a folder keeps its first 15 characters and the one without a folder its
  // last 15.
  for (const auto& c : cases) EXPECT_EQ(HistoryDisplayName(c.path), c.name) << c.path;
}

TEST(PresetHistory, PageAndClickKinds) {
  // An entry that can't be shown keeps its place: "x" leaves slot 1 hidden, and the third path
  // still lands in slot 2.
  const PresetPage page = HistoryPage({"c:\\t\\one.ktr", "x", "two.xml"});
  EXPECT_TRUE(page.slots[0].linked);
  EXPECT_EQ(page.slots[0].path, "c:\\t\\one.ktr");
  EXPECT_FALSE(page.slots[1].shown);
  EXPECT_EQ(page.slots[2].label, "two            ");
  EXPECT_FALSE(page.slots[3].linked);

  const struct {
    const char* path;
    PresetFileKind kind;
  } cases[] = {{"c:\\a.KTR", PresetFileKind::kTrace},   {"c:\\a.tg", PresetFileKind::kGenerator},
               {"c:\\a.TG", PresetFileKind::kGenerator}, {"c:\\a.vsf", PresetFileKind::kViewerFile},
               {"c:\\a.Xml", PresetFileKind::kTraffic},  {"c:\\a.txt", PresetFileKind::kNone},
               {"a.tg", PresetFileKind::kNone}};
  // Upper and lower case in the extension count alike, but a bare name without a folder has no
  // kind: a.tg gives kNone where c:\a.tg gives kGenerator.
  for (const auto& c : cases) EXPECT_EQ(HistoryKindOf(c.path), c.kind) << c.path;
}

TEST(PresetEditor, LinkForLastFile) {
  const struct {
    const char* last;
    int set;
    std::optional<std::string> path;
    const char* label;
  } cases[] = {
      {"c:\\s\\default.xml", kSetTg, "c:\\s\\default.tg", "default"},
      {"/s/default.XML", kSetXml, "/s/default.XML", "default"},
      {"run.xml", kSetTrace, "run.vmt", "run"},
      {"run.xml", kSetHistory, std::nullopt, ""},
      {"c:\\t\\trace.ktr", kSetTg, std::nullopt, ""},
      {"noext", kSetXml, std::nullopt, ""},
  };
  // The set picks the new extension, so run.xml becomes run.vmt for kSetTrace, while kSetXml keeps
  // the path as spelled, .XML included. The history set, a last file other than XML and a name
  // without extension give no link.
  for (const auto& c : cases) {
    const auto link = LinkForLastFile(c.last, c.set);
    // Both sides must agree on having a value before the path is dereferenced below; cases without
    // a link stop at the continue.
    ASSERT_EQ(link.has_value(), c.path.has_value()) << c.last;
    if (!link) continue;
    EXPECT_EQ(link->path, *c.path);
    EXPECT_EQ(link->label, c.label);
  }
}

}  // namespace
}  // namespace nelvo::views
