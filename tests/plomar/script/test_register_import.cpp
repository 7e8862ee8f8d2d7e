// Register configuration import: the directive file's rows, keywords, flags
// and bus clock, and the rows of comma lines and tagged write and read lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/model/module1.h"
#include "plomar/script/register_import.h"
#include "tests/support/temp_base.h"

namespace plomar {

// Stands outside the unnamed namespace so that gtest finds it by the argument's type and prints a
// failed row as text instead of as raw bytes.
void PrintTo(const RegisterRow& r, std::ostream* os) {
  *os << "(" << r.command << " | " << r.address << " | " << r.data << " | " << r.slave << ")";
}

namespace {

using RegisterImportRows = std::vector<RegisterRow>;

// The arguments follow the member order of RegisterRow: command, address, data, slave. A loop
// count of 3 is therefore Row("LOOP", "", "3", ""), with the count in the data column.
RegisterRow Row(std::string c, std::string a, std::string d, std::string s) {
  return {std::move(c), std::move(a), std::move(d), std::move(s)};
}

// gtest builds a new fixture for each test, so directory, importer and list start fresh there.
// Within one test they are shared by all Run calls: rows pile up in the list until it is reset,
// and importer settings such as bootFrequency stay as last set.
class RegisterImportTest : public ::testing::Test {
 protected:
  // Imports `registers` with `directives` as RegPref.txt (none when null).
  int64_t Run(const char* directives, const std::string& registers) {
    // Both file names are fixed, so a later Run overwrites the files of the one before. The tests
    // on warnings and messages look for these names.
    const auto regs = base.path() / "regs.txt";
    // An ASSERT can't be used here, because it returns without a value and Run returns int64_t.
    EXPECT_TRUE(platform::AtomicWrite(regs, registers));
    std::filesystem::path pref;
    // With null the path stays empty, which the importer takes as having no directive file; a
    // RegPref.txt left by an earlier Run is then still on disk but not passed on. An empty string
    // is a different case: it writes an empty file and passes its path.
    if (directives != nullptr) {
      pref = base.path() / "RegPref.txt";
      EXPECT_TRUE(platform::AtomicWrite(pref, directives));
    }
    return import.Import(regs, pref, list);
  }

  qvo::test::TempBase base;
  RegisterImport import;
  RegisterRowList list;
};

// The register file is empty in each case, so the rows come from the directives alone. One line
// can give several rows: "[BOOT] = 12 [LOOP] 3" gives BOOT with the whole rest of the line as
// data, and LOOP with 3.
TEST_F(RegisterImportTest, DirectiveLinesGiveTheirRowsInLineOrderAndTheDisplayGetsEveryNonComment) {
  struct Case {
    const char* directives;
    RegisterImportRows rows;
    std::string display;
  };
  // A second [LOOP] replaces the first, "infinite" is stored as -1, and a count of 0 or a word
  // such as "never" gives no row. Of values without a name, the first goes to the slave column and
  // the second to the data column with their leading blanks, and the rest are joined with
  // semicolons in the address column: "3, 4, 0x22=0x1F" gives slave " 3", data " 4" and address "
  // 0x22=0x1F;".
  const std::vector<Case> cases = {
      {"// only\n; comments\n# here\n", {}, ""},
      {"  // note\n\n", {}, "  // note\n\n"},
      {"[BOOT] = 12 [LOOP] 3\n", {Row("BOOT", "", "12 [LOOP] 3", ""), Row("LOOP", "", "3", "")}, ""},
      {"[LOOP] 5\n[LOOP] 2\n", {Row("LOOP", "", "2", "")}, ""},
      {"[LOOP] infinite\n", {Row("LOOP", "", "-1", "")}, ""},
      {"[LOOP] never\n[LOOP] 0\n", {}, ""},
      {"[BOOT] 24000000\n", {Row("BOOT", "", "[BOOT] 24000000", "")}, ""},
      {"[ENUM] AMP_R = 2\n", {Row("ENUM", "", "", "2")}, ""},
      {"[ENUM] 5\n", {Row("ENUM", "", "", "[ENUM] 5")}, ""},
      {"[track] slv = 2 , dp = 3\n[TRACK] DP=4\n[TRACK] SLV=1, DP=2, SLV=5\n",
       {Row("TRACK", "", "3", "2"), Row("TRACK", "", "4", ""), Row("TRACK", "", "2", "5")},
       ""},
      {"[INIT] BUSCLK=12.288, vbus=1.2\n", {Row("INIT", "BUSCLK=12.288;VBUS=1.2;", "", "")}, ""},
      {" [INIT] BUSCLK=12.288\n", {Row("INIT", "] BUSCLK=12.288;", "", "")}, ""},
      {"[PDM OUT] SLV=2, DP=1\n", {Row("PDM OUT", "", "1", "2")}, ""},
      {"[PCM IN] 3, 4, 0x22=0x1F, 0x26=0x21\n", {Row("PCM IN", " 0x22=0x1F; 0x26=0x21;", " 4", " 3")}, ""},
      {"[TG STREAM] SLV=1,DP=2,0x20=3\n", {Row("TG STREAM", "0x20=3;", "2", "1")}, ""},
      {"[PDM IN] [TG STREAM] 1, 2\n", {Row("TG STREAM", "", " 2", "[PDM IN]  1")}, ""},
  };
  for (const Case& c : cases) {
    // Import appends, so without this reset each case would also see the rows of the cases before
    // it.
    list = {};
    ASSERT_EQ(Run(c.directives, ""), 0) << c.directives;
    EXPECT_EQ(list.rows, c.rows) << c.directives;
    // An empty display text in a case means that the display is not checked, not that it has to be
    // empty.
    if (!c.display.empty()) { EXPECT_EQ(list.directives, c.display); }
  }
  // Every non-comment line reaches the display, followed by an end of line.
  list = {};
  ASSERT_EQ(Run("[LOOP] 4\n# hidden\nplain\n", ""), 0);
  EXPECT_EQ(list.directives, "[LOOP] 4\nplain\n");
}

// The ignore flags live in Module1 and not in the fixture, so a flag left set would reach later
// imports; the second Run shows that it does not.
TEST_F(RegisterImportTest, IgnoreFlagsKeywordsAndSlaveNamesComeFromTheDirectives) {
  // The tag is found in either case, and the keyword may stand before it on the line, as REG_READ
  // does here.
  ASSERT_EQ(Run("[ignore] reg_write\nREG_READ and [IGNORE]\n", ""), 0);
  EXPECT_EQ(Module1::flgIgnoreRegWrite, 1);
  EXPECT_EQ(Module1::flgIgnoreRegRead, 1);
  EXPECT_EQ(Module1::flgIgnoreDelayms, 0);
  // The flags are reset by every import, also one without a directive file.
  ASSERT_EQ(Run(nullptr, ""), 0);
  EXPECT_EQ(Module1::flgIgnoreRegWrite, 0);
  EXPECT_EQ(Module1::flgIgnoreRegRead, 0);

  // Only the first underscore of a name becomes a blank, so MIC_1_L turns into "MIC 1_L". The
  // lines "[SLAVE] = 7" without a name and "[SLAVE] 9" without an equals sign add nothing. Names
  // and addresses are parallel lists matched by index, and an address is kept as it was written,
  // here "0x2".
  ASSERT_EQ(Run("[SLAVE] MIC_1_L = 5\n[SLAVE] CODEC_A_B=0x2\n[SLAVE] = 7\n[SLAVE] 9\n", ""), 0);
  EXPECT_EQ(import.slaveNames, (std::vector<std::string>{"MIC 1_L", "CODEC A_B"}));
  EXPECT_EQ(import.slaveAddresses, (std::vector<std::string>{"5", "0x2"}));

  // A keyword runs from its tag to the end of the line, so the read keyword takes in the [WRITE]
  // part as well, while the write keyword starts after its own tag.
  ASSERT_EQ(Run("[READ] RD [WRITE] WR\n", ""), 0);
  EXPECT_EQ(import.readKeyword, "RD [WRITE] WR");
  EXPECT_EQ(import.writeKeyword, "WR");
  // The blanks around a keyword are trimmed, and the last [READ] line wins even when it is empty.
  ASSERT_EQ(Run("[READ]   RD_REG  \n[READ]\n", ""), 0);
  EXPECT_EQ(import.readKeyword, "");
}

// BUSCLK is given in MHz and stored in Hz: 12.288 gives 12288000. A comma ends the value, so
// "12,288" is read as 12 and gives 12000000.
TEST_F(RegisterImportTest, BusClockStartsFromTheBootClockAndBusclkOverridesIt) {
  struct Case {
    const char* directives;
    int64_t hz;
  };
  const std::vector<Case> cases = {
      {"[INIT] BUSCLK=12.288\n", 12'288'000},
      {"[INIT] BUSCLK=12,288\n", 12'000'000},
      {"[INIT] busclk=9.6\n", 9'600'000},
      {"[INIT] BUSCLK = 9.6\n", 9'600'000 * 0 + 24'576'000},  // no "BUSCLK=": the boot clock
      {" [INIT] BUSCLK=12.288\n", 12'288'000},
      // Later lines no longer reset it.
      {"[INIT] BUSCLK=12.288\n\n[LOOP] 2\n", 12'288'000},
      {"[LOOP] 2\n", 24'576'000},
  };
  // The decimal point in the directive file is a dot whatever separators are set, so each case has
  // to give the same clock under both settings.
  for (const char* separator : {".", ","}) {
    import.decimalSeparator = separator;
    import.thousandSeparator = std::string(separator) == "." ? "," : ".";
    for (const Case& c : cases) {
      import.bootFrequency = 24'576'000;
      ASSERT_EQ(Run(c.directives, ""), 0);
      EXPECT_EQ(import.iBootFreq, c.hz) << c.directives << " with " << separator;
    }
  }
  // Without a directive file the boot clock counts, not 0.
  import.bootFrequency = 12'288'000;
  ASSERT_EQ(Run(nullptr, ""), 0);
  EXPECT_EQ(import.iBootFreq, 12'288'000);
}

// An item the reader passes over is named by file and line.
TEST_F(RegisterImportTest, BusclkWithBlanksIsWarnedByLine) {
  import.bootFrequency = 24'576'000;
  ASSERT_EQ(Run("[LOOP] 2\n[INIT] VBUS=1.8, BUSCLK = 9.6\n[INIT] BUSCLK=12.288\n", ""), 0);
  EXPECT_EQ(import.iBootFreq, 12'288'000);
  EXPECT_EQ(import.warnings, std::vector<std::string>{(base.path() / "RegPref.txt").string() +
                                                      ", line 2: \"BUSCLK = 9.6\" was not read (write it BUSCLK=value)"});
  // The same importer runs again without a faulty item, which shows that warnings don't carry over
  // from one import to the next.
  ASSERT_EQ(Run("[INIT] BUSCLK=12.288\n", ""), 0);
  EXPECT_TRUE(import.warnings.empty());
}

// Excel's "CSV UTF-8" puts a byte-order mark before the first line of either
// file; the first row and directive are read as without it.
TEST_F(RegisterImportTest, ByteOrderMarksAreNoText) {
  const std::string bom = "\xEF\xBB\xBF";
  ASSERT_EQ(Run((bom + "[BOOT] = 7\n").c_str(), bom + "REG_WRITE,0x0010,0x01\nREG_READ,0x0011,0x00\n"), 0);
  // A Comment row goes before each register command even when there is no remark to show, hence
  // the two empty ones.
  EXPECT_EQ(list.rows, (RegisterImportRows{Row("BOOT", "", "7", ""), Row("Comment", "", "", ""),
                                           Row("REG_WRITE", "0x0010", "0x01", ""), Row("Comment", "", "", ""),
                                           Row("REG_READ", "0x0011", "0x00", "")}));
  EXPECT_EQ(list.directives, "[BOOT] = 7\n");
}

// The cells of a comma line are command, address, data, one that is not used, and slave. The slave
// is taken only from a line of exactly five cells: "x, 3" at the end gives slave 3, while four
// cells, or six because of a trailing comma, leave it empty.
TEST_F(RegisterImportTest, CommaLinesGiveCommandRowsAfterTheLastTaggedTextAndHonourTheIgnoreFlags) {
  struct Case {
    std::string line;
    RegisterImportRows rows;
  };
  // The remark is the text after the semicolon with its leading blank kept. It is expected before
  // each command row except the delays.
  const RegisterRow comment = Row("Comment", "", " amplifier set-up", "");
  const std::vector<Case> cases = {
      {"REG_WRITE, 0x40, 0x01", {comment, Row("REG_WRITE", "0x40", "0x01", "")}},
      {"REG_WRITE, 0x41, 0x02, x, 3", {comment, Row("REG_WRITE", "0x41", "0x02", "3")}},
      {"DELAY_MS, , 10", {Row("DELAY_MS", "", "10", "")}},
      {"reg_read , 0x10 , 0x00 , 7 , 2", {comment, Row("reg_read", "0x10", "0x00", "2")}},
      {"REG_WRITE,0x10,0x20,,3,", {comment, Row("REG_WRITE", "0x10", "0x20", "")}},
      {"REG_WRITE,0x10,0x20,3", {comment, Row("REG_WRITE", "0x10", "0x20", "")}},
      {"DELAY,,10", {Row("DELAY", "", "10", "")}},
      {"FOO,1,2", {comment, Row("FOO", "1", "2", "")}},
      {",0x10,0x20", {comment, Row("", "0x10", "0x20", "")}},
      {"REG_WRITE,0x10,0x20 ; gain", {comment, Row("REG_WRITE", "0x10", "0x20 ; gain", "")}},
      {"REG_WRITE,0x10,0x20,i2c", {}},
      // Blank lines are passed over.
      {"   ", {}},
  };
  // The remark line comes first in every file, so the line "REG_WRITE,0x10,0x20,i2c" with its
  // empty result shows that such a line adds neither a command nor a Comment row.
  for (const Case& c : cases) {
    list = {};
    ASSERT_EQ(Run(nullptr, "; amplifier set-up\n" + c.line + "\n"), 0) << c.line;
    EXPECT_EQ(list.rows, c.rows) << c.line;
  }
  // Dropped rows keep their comment row; a delay has none.
  list = {};
  ASSERT_EQ(Run("[IGNORE] REG_READ DELAY_MS\n", "REG_READ,0x10,0x00\r\nDELAY_MS,,10\r\nREG_WRITE,1,2\r\n"), 0);
  // The first Comment belongs to the dropped REG_READ, the second to REG_WRITE; the dropped delay
  // leaves nothing.
  EXPECT_EQ(list.rows, (RegisterImportRows{Row("Comment", "", "", ""), Row("Comment", "", "", ""), Row("REG_WRITE", "1", "2", "")}));
}

// A tagged write needs exactly three fields between semicolons, so the lines for 0x43 with two and
// 0x46 with four give no row. The command is stored as "Reg_Write" however the file spells the
// keyword.
TEST_F(RegisterImportTest, TaggedWriteLinesFollowTheKeywordComments2AndSlaveNames) {
  // AMP_L is looked for in the lines as "AMP L", and its address 0x0B shows up in the slave column
  // in decimal, as 11.
  const std::string directives = "[WRITE] REG_WRITE\n[SLAVE] AMP_L = 0x0B\n";
  const std::string lines =
      "I2C;REG_WRITE=0x40;DATA=0x01\n"
      "; AMP L # left amplifier\n"
      "AHB;REG_WRITE 0x41;DATA 0x02,,,\n"
      "#;REG_WRITE 0x42;DATA=0x03\n"
      "I2C;REG_WRITE=0x43\n"
      "I2C;REG_WRITE 0x44;DATA 0x05 # mute\n"
      "I2C;reg_write 0x45;DATA 0x06 # a -- b ,,, c\n"
      "I2C;REG_WRITE 0x46;1;2\n"
      "I2C;REG_WRITE 0x47;7\n";
  ASSERT_EQ(Run(directives.c_str(), lines), 0);
  // The line "; AMP L # left amplifier" writes nothing, but it selects slave 11 for all writes
  // after it and leaves its remark for the next one only. In the remark "--" becomes a colon,
  // while the data keeps it; a run of three commas is removed from both.
  EXPECT_EQ(list.rows, (RegisterImportRows{
                           Row("Reg_Write", "0x40", "0x01", ""),
                           Row("Comment", "", " left amplifier", ""),
                           Row("Reg_Write", "0x41", "0x02", "11"),
                           Row("Reg_Write", "0x42", "0x03", "11"),
                           Row("Comment", "", " mute", ""),
                           Row("Reg_Write", "0x44", "0x05 # mute", "11"),
                           Row("Comment", "", " a : b  c", ""),
                           Row("Reg_Write", "0x45", "0x06 # a -- b  c", "11"),
                           Row("Reg_Write", "0x47", "7", "11"),
                       }));
  // Without a [WRITE] line no tagged line is a write.
  list = {};
  // The importer still held REG_WRITE from the Run above, so this also shows that the keyword is
  // forgotten when a new import starts.
  ASSERT_EQ(Run(nullptr, "I2C;REG_WRITE=0x40;DATA=0x01\n"), 0);
  EXPECT_EQ(list.rows, RegisterImportRows{});
}

// A read row has 0x00 as its data whatever the file gives, so DATA=0x12 is not taken over. The
// keyword may also stand in the first field, as in "I2C RD;0x46;x", where the address is the
// second field.
TEST_F(RegisterImportTest, TaggedReadLinesGiveReadRowsWithTheirPendingComment) {
  const std::string directives = "[READ] RD\n[WRITE] WR\n[SLAVE] MIC = 3\n";
  const std::string lines =
      "I2C;RD=0x44;DATA=0x12\n"
      "I2C;rd=0x45;x\n"
      "I2C RD;0x46;x\n"
      "I2C;RD 0x47\n"
      "# no comment: its only mark is the first character\n"
      "; MIC # for the next\n"
      "I2C MIC;RD=0x48;x\n"
      "I2C;RD=0x49;x # a;b\n"
      "I2C;WR RD 0x50;5\n";
  ASSERT_EQ(Run(directives.c_str(), lines), 0);
  // The last line holds both keywords and gives a write row and then a read row. Each takes the
  // address field with only its own keyword removed, which leaves "RD 0x50" for the write and "WR
  // 0x50" for the read.
  EXPECT_EQ(list.rows, (RegisterImportRows{
                           Row("Reg_Read", "0x44", "0x00", ""),
                           Row("Reg_Read", "0x45", "0x00", ""),
                           Row("Reg_Read", "0x46", "0x00", ""),
                           Row("Comment", "", " for the next", ""),
                           Row("Reg_Read", "0x48", "0x00", "3"),
                           // Four fields: no row, but its comment goes with the next one.
                           Row("Comment", "", " a;b", ""),
                           Row("Reg_Write", "RD 0x50", "5", "3"),
                           Row("Reg_Read", "WR  0x50", "0x00", "3"),
                       }));
}

TEST_F(RegisterImportTest, AnUnreadableLineEndsTheImportNamingItAndTakesItsRowsOut) {
  // The list starts with a row and a display text of its own, so that taking back the failed
  // import can be told apart from clearing the list.
  list.AddRow(Row("Earlier", "", "", ""));
  list.AppendDirectives("earlier\n");
  ASSERT_EQ(Run("[BOOT] = 1\n", "REG_WRITE,1,2\nREG_WRITE 3\nREG_WRITE,4,5\n"), RegisterImport::kFailed);
  EXPECT_NE(import.message.find("regs.txt, line 2"), std::string::npos) << import.message;
  EXPECT_EQ(list.rows, (RegisterImportRows{Row("Earlier", "", "", "")}));
  EXPECT_EQ(list.directives, "earlier\n");

  // A faulty directive line fails in the same way, and the message then names the directive file
  // instead of the register file.
  ASSERT_EQ(Run("[BOOT] = 1\n[PDM IN] SLV=1\n", ""), RegisterImport::kFailed);
  EXPECT_NE(import.message.find("RegPref.txt, line 2"), std::string::npos) << import.message;
  EXPECT_EQ(list.rows.size(), 1U);

  // A missing file fails without a message of its own.
  EXPECT_EQ(import.Import(base.path() / "missing.txt", {}, list), RegisterImport::kFailed);
  EXPECT_EQ(import.Import({}, {}, list), RegisterImport::kFailed);
  // The failure above had filled the message, so finding it empty shows that it is cleared and not
  // merely left alone.
  EXPECT_TRUE(import.message.empty());
}

TEST_F(RegisterImportTest, SecondImportAppendsAndLineEndsMayBeCrLfLfOrCr) {
  // The three register lines end in CR LF, a lone CR and a lone LF. The directive line ends in CR
  // LF, and its count has to come out as "1" without the CR.
  ASSERT_EQ(Run("[LOOP] 1\r\n", "DELAY_US,,1\r\nDELAY_US,,2\rDELAY_US,,3\n"), 0);
  // The last line has no line end at all and still counts.
  ASSERT_EQ(Run(nullptr, "DELAY_US,,4"), 0);
  // Three delays and one LOOP row come from the first import and one delay from the second. The
  // LOOP row follows the register rows of its import, so it sits at index 3. The size is asserted
  // because the lines below index into the rows.
  ASSERT_EQ(list.rows.size(), 5U);
  EXPECT_EQ(list.rows[2].data, "3");
  EXPECT_EQ(list.rows[3], Row("LOOP", "", "1", ""));
  EXPECT_EQ(list.rows[4].data, "4");
}

// Python's csv module writes the file and reads it back, so the expected cells don't depend on the
// importer's own idea of a comma line.
TEST_F(RegisterImportTest, CommaLinesWrittenByPythonCsvGiveTheCellsCsvReadsBack) {
  if (std::system("/usr/bin/python3 -c 'import csv' 2>/dev/null") != 0) GTEST_SKIP() << "python3 missing";
  const auto csv = base.path() / "regs.csv";
  const auto back = base.path() / "back.txt";
  // Rows have three to five cells, and the fifth is the slave, left empty for shorter rows just as
  // the importer does. None of the words needs quoting, so the cells stand bare in the file.
  const std::string script =
      "import csv,random,sys\n"
      "random.seed(7)\n"
      "words=['REG_WRITE','REG_READ','DELAY_MS','Foo','x-1','0x1F','255','a b']\n"
      "rows=[[random.choice(words) for _ in range(random.choice([3,4,5]))] for _ in range(200)]\n"
      "with open(sys.argv[1],'w',newline='') as f: csv.writer(f,quoting=csv.QUOTE_MINIMAL).writerows(rows)\n"
      "with open(sys.argv[2],'w') as out:\n"
      "  for r in csv.reader(open(sys.argv[1],newline='')):\n"
      "    out.write('|'.join([r[0],r[1],r[2],r[4] if len(r)==5 else ''])+'\\n')\n";
  const auto py = base.path() / "make.py";
  ASSERT_TRUE(platform::AtomicWrite(py, script));
  ASSERT_EQ(std::system(("/usr/bin/python3 " + py.string() + " " + csv.string() + " " + back.string()).c_str()), 0);
  ASSERT_EQ(import.Import(csv, {}, list), 0);
  std::vector<std::string> expected;
  ASSERT_TRUE(platform::ReadLines(back, expected));
  std::vector<std::string> got;
  for (const RegisterRow& r : list.rows) {
    // Python writes only the cells, so the Comment rows put before the commands are left out of
    // the comparison.
    if (r.command != "Comment") got.push_back(r.command + "|" + r.address + "|" + r.data + "|" + r.slave);
  }
  EXPECT_EQ(got, expected);
}

TEST_F(RegisterImportTest, RandomCutAndBinaryFilesNeverCrashAndLeaveNoRowsWhenTheyFail) {
  // With a fixed seed the standard defines the numbers mt19937 gives, so a failing round comes
  // back on every run.
  std::mt19937 rng(12345);
  const std::string sample =
      "[IGNORE] DELAY_US\n[LOOP] 3\n[SLAVE] AMP_L = 0x0B\n[WRITE] WR\n[READ] RD\n[INIT] BUSCLK=12.288\n"
      "[PCM IN] 3, 4, 0x22=0x1F\n; AMP L # note\nI2C;WR=0x40;DATA=1\nI2C;RD=0x41;0\nREG_WRITE,1,2,,3\n";
  for (int round = 0; round < 200; ++round) {
    // The first file is a beginning of the sample, possibly empty; the second is an end of it and
    // holds at least one character. Each may therefore get lines that belong in the other.
    std::string a = sample.substr(0, rng() % (sample.size() + 1));
    std::string b = sample.substr(rng() % sample.size());
    for (std::string* s : {&a, &b}) {
      for (int k = rng() % 6; k > 0; --k) {
        // The check for an empty text keeps the modulo from dividing by zero.
        if (!s->empty()) (*s)[rng() % s->size()] = static_cast<char>(rng() % 256);
      }
    }
    list = {};
    // c_str() ends at the first zero byte, so the directives may get shorter here, while the
    // register text is written whole with its zero bytes.
    const int64_t result = Run(a.c_str(), b);
    ASSERT_TRUE(result == 0 || result == RegisterImport::kFailed);
    // A success may give any rows. After a failure the list has to be empty as it was before, and
    // a message is due because both files exist.
    if (result != 0) {
      EXPECT_FALSE(import.message.empty());
      EXPECT_TRUE(list.rows.empty());
      EXPECT_TRUE(list.directives.empty());
    }
  }
}

}  // namespace
}  // namespace plomar
