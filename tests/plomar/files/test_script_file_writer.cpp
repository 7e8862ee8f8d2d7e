// Script file writer: golden files byte for byte, the finalized form, the CSV
// report, escapes and the atomic save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/text.h"
#include "plomar/files/script_file.h"
#include "tests/support/temp_base.h"
#include "tests/plomar/script/test_script_file_fixtures.h"

namespace plomar::scriptfile::test {
namespace {

namespace fs = std::filesystem;

// QVO_WRITE_GOLDEN=1 rewrites the golden files from the current writer.
void ExpectGolden(const std::string& name, const std::vector<std::string>& lines) {
  const std::string text = Joined(lines);
  if (std::getenv("QVO_WRITE_GOLDEN") != nullptr) {
    std::ofstream(kFiles / name, std::ios::binary) << text;
  }
  EXPECT_EQ(ReadBytes(kFiles / name), text) << name;
}

TEST(ScriptFileWriter, BlankScriptMatchesGolden) {
  const std::vector<std::string> lines = ScriptToLines(BlankScript());
  ExpectGolden("blank.lst", lines);
  // 25 settings, "0" contents, 16 library lines, 5 event lines, 4 + 1 script
  // information lines, "-1" devices, then the closing sections.
  ASSERT_EQ(lines.size(), 25u + 1 + 16 + 5 + 5 + 1 + 5);
  EXPECT_EQ(lines[0], "[ZiravOvor][Plomar][Rev 1.2.36] Event List");
  EXPECT_EQ(lines[25], "0");
  EXPECT_EQ(lines[45], "0");  // reserved line, then the operation count
  EXPECT_EQ(lines[46], "0");
  EXPECT_EQ(lines[47], "");  // creator
  EXPECT_EQ(lines[48], "5/3/2019");
  EXPECT_EQ(lines[49], "31/12/2026");
  EXPECT_EQ(lines[50], "0");  // one empty description line
  EXPECT_EQ(lines[51], "");
  EXPECT_EQ(lines[52], "-1");
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"++++", "++++", "++++", "", "++++"}));
}

TEST(ScriptFileWriter, RichScriptMatchesGolden) {
  ExpectGolden("rich.lst", ScriptToLines(RichScript()));
}

TEST(ScriptFileWriter, FinalizedFormDropsWhatTheOlderFormHasNot) {
  WriteOptions options;
  options.Form = SaveForm::Finalized;
  options.SaveDate = {7, 8, 2026};
  const std::vector<std::string> lines = ScriptToLines(RichScript(), options);
  ExpectGolden("rich_finalized.lst", lines);
  EXPECT_EQ(lines.back(), "++++");
  EXPECT_EQ(lines[lines.size() - 2], "17,1,-2");
  const std::string text = Joined(lines);
  EXPECT_EQ(text.find("7/8/2026\r\n7/8/2026\r\n"), text.find("7/8/2026"));
  EXPECT_NE(text.find("\r\n0 - 48 Rows\r\n"), std::string::npos);  // no forced flag
  EXPECT_NE(text.find("\r\n2,-1,0,14,0,1\r\n"), std::string::npos);
  EXPECT_EQ(text.find("2,0,1,14,0,1"), std::string::npos);  // no frame criteria
  EXPECT_EQ(text.find("GAIN=3"), std::string::npos);
}

TEST(ScriptFileWriter, CsvExportMatchesGolden) {
  const std::vector<std::string> lines = ScriptToCsvLines(RichScript());
  ExpectGolden("rich.csv", lines);
  EXPECT_EQ(lines[13], "Auxiliary frequency (in Hz),4294967295");
  const std::vector<std::string> blank = ScriptToCsvLines(BlankScript());
  // No contents: two empty lines in a row; no operation: ends with an empty line.
  EXPECT_EQ(blank[17], "");
  EXPECT_EQ(blank[18], "");
  EXPECT_EQ(blank[19], "Stream set 0, columns=0, rows=0, Frequency=0");
  EXPECT_EQ(blank.back(), "");
}

TEST(ScriptFileWriter, ValuesKeepTheirOwnSeparators) {
  struct Case {
    const char* value;
    const char* specials;
    bool edges;
    const char* written;
  };
  const Case cases[] = {
      {"a,b", ",", false, "a&#44;b"},
      {"Sine [x]", "[", false, "Sine &#91;x]"},
      {" t: 1 ", ":", true, "&#32;t&#58; 1&#32;"},
      {"two\r\nlines", "", false, "two&#13;&#10;lines"},
      {"++++", "", false, "&#43;+++"},
      {"R&D &#44;", ",", false, "R&D &#38;#44;"},
      {"plain", ",[:", true, "plain"},
  };
  for (const Case& c : cases) {
    const std::string written = EscapeValue(c.value, c.specials, c.edges);
    EXPECT_EQ(written, c.written) << c.value;
    EXPECT_EQ(UnescapeValue(written), c.value) << c.value;
  }
  // Texts of files written without escapes come back as they were.
  for (const char* old : {"c:\\Qvo\\ZiravOvor\\x.txt", "&amp; &#x; &#999; &#", "%DA1"}) {
    EXPECT_EQ(UnescapeValue(old), old);
  }
}

TEST(ScriptFileWriter, SaveIsAtomicAndReportsMissingFile) {
  qvo::test::TempBase base;
  EXPECT_EQ(SaveScriptFile(nullptr, BlankScript()), kSaveNoFile);
  WriteOptions finalized;
  finalized.Form = SaveForm::Finalized;
  EXPECT_EQ(SaveScriptFile(nullptr, BlankScript(), finalized), kSaveNoFileFinalized);
  EXPECT_EQ(ExportCsvFile(nullptr, BlankScript()), kSaveNoFile);

  const fs::path file = base / "script.lst";
  ASSERT_EQ(SaveScriptFile(&file, RichScript()), 0);
  EXPECT_EQ(ReadBytes(file), ReadBytes(kFiles / "rich.lst"));
  // A folder in the way of the target: the save fails and reports a code.
  const fs::path blocked = base / "folder.lst";
  fs::create_directories(blocked / "inside");
  EXPECT_GT(SaveScriptFile(&blocked, BlankScript()), 0);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  const fs::path missing = base / "no" / "such" / "folder" / "x.lst";
  EXPECT_GT(SaveScriptFile(&missing, BlankScript()), 0);
}

}  // namespace
}  // namespace plomar::scriptfile::test
