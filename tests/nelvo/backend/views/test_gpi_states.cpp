/*
 * Checks how a GPI column's wire count turns into line masks and states, and how its names pass
 * through the CSV state file. Tests set wires and names through the table's setters, call
 * Rebuild() before they read masks and cover, and save one column to load it into a fresh table.
 * The setter and the file's wires line use the wire count, while the wires field holds that count
 * less one, so 7 wires read back as 6.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "nelvo/backend/views/monitor/gpi_states.h"
#include "platform/base.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace nelvo::views {
namespace {

TEST(GpiTables, WiresCoverNeighboursAndMaskLines) {
  GpiTables t;
  t.column(1).enabled = true;
  ASSERT_TRUE(t.SetWireCount(1, 3));
  t.Rebuild();
  EXPECT_EQ(t.column(1).lineMask, 0x0E);
  EXPECT_EQ(t.column(1).stateCount, 8);
  EXPECT_TRUE(t.column(2).covered);
  EXPECT_TRUE(t.column(3).covered);
  EXPECT_FALSE(t.column(4).covered);
  EXPECT_FALSE(t.column(0).covered);
  // 0x0A lies wholly inside the mask 0x0E, and shifting it down by the column's first line gives
  // 5.
  EXPECT_EQ(t.StateOf(1, 0x0A), 5);
  // A disabled column decodes nothing and covers nothing.
  t.column(1).enabled = false;
  t.Rebuild();
  EXPECT_EQ(t.column(1).lineMask, 0);
  EXPECT_FALSE(t.column(2).covered);
}

// A column's wires start at its own line, so column plus count may be at most 7 and the count at
// least 1: 6 + 1 fits, 6 + 2 and 1 + 7 do not.
TEST(GpiTables, WireCountsStayInsideTheSevenLines) {
  GpiTables t;
  EXPECT_TRUE(t.SetWireCount(0, 7));
  EXPECT_TRUE(t.SetWireCount(6, 1));
  EXPECT_FALSE(t.SetWireCount(6, 2));
  EXPECT_FALSE(t.SetWireCount(1, 7));
  EXPECT_TRUE(t.SetWireCount(1, 6));
  EXPECT_FALSE(t.SetWireCount(2, 0));
  for (int k = 0; k < kGpiColumns; ++k) t.column(k).enabled = true;
  t.Rebuild();
  EXPECT_EQ(t.column(0).lineMask, 0x7F);
  // Column 1 keeps its own six lines although column 0 spans them too.
  EXPECT_EQ(t.column(1).lineMask, 0x7E);
  EXPECT_EQ(t.column(0).stateCount, 128);
}

class GpiFile : public testing::Test {
 protected:
  std::filesystem::path File(const char* name) const { return platform::Folder("tmp") / name; }
  qvo::test::TempBase base_;
};

TEST_F(GpiFile, ModeTwoWiresByteForByteAndReadByCsv) {
  GpiTables t;
  t.SetName(2, "Mode");
  ASSERT_TRUE(t.SetWireCount(2, 2));
  const auto path = File("mode.csv");
  // The column is neither enabled nor rebuilt; its two wires still give four state lines, and
  // unnamed states are saved under their number.
  ASSERT_TRUE(SaveGpiStateFile(path, t.column(2)));
  const std::string expected = ";CSV file containing GPI state table from Kestrix\r\n; Filename : " + path.string() +
                               "\r\n;\r\nname,Mode;\r\nwires,2;\r\n0, 0;\r\n1, 1;\r\n2, 2;\r\n3, 3;\r\n";
  EXPECT_EQ(platform::ReadFile(path).value_or(""), expected);
  // The csv module splits at the comma only, so each state comes back with the space before and
  // the ';' after its name.
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='latin-1')))\n"
      "states=[r for r in rows if r and r[0][:1].isdigit()]\n"
      "assert states==[[str(i),' %d;'%i] for i in range(4)],states\n"
      "assert ['name','Mode;'] in rows and ['wires','2;'] in rows,rows\n";
  ASSERT_TRUE(platform::AtomicWrite(File("check.py"), script));
  const std::string command = "/usr/bin/python3 " + File("check.py").string() + " " + path.string();
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(GpiFile, SavedTableLoadsBack) {
  GpiTables t;
  t.SetName(0, "Bus A");
  ASSERT_TRUE(t.SetWireCount(0, 7));
  // The file puts one space after the comma and the reader drops just one, so a name's own leading
  // space survives.
  t.SetStateName(0, 3, " leading");
  t.SetStateName(0, 127, "last");
  const auto path = File("seven.csv");
  ASSERT_TRUE(SaveGpiStateFile(path, t.column(0)));
  GpiTables back;
  ASSERT_TRUE(LoadGpiStateFile(path, 0, back));
  EXPECT_EQ(back.column(0).name, "Bus A");
  EXPECT_EQ(back.column(0).wires, 6);
  EXPECT_EQ(back.column(0).stateNames, t.column(0).stateNames);
  EXPECT_EQ(back.column(0).stateNames[3], " leading");
  EXPECT_FALSE(LoadGpiStateFile(File("missing.csv"), 0, back));
}

// ';' ends a value in the file and a line end its line: the fields do not
// take them, so what a column holds is what its file gives back.
TEST_F(GpiFile, NamesWithSemicolonsOrLineEndsRoundTrip) {
  GpiTables t;
  ASSERT_TRUE(t.SetWireCount(0, 2));
  t.SetName(0, "Mode;A");
  t.SetStateName(0, 1, "a;b;");
  t.SetStateName(0, 2, "two\r\nlines");
  t.SetStateName(0, 3, "cr\ronly");
  EXPECT_EQ(t.column(0).name, "ModeA");
  EXPECT_EQ(t.column(0).stateNames[1], "ab");
  EXPECT_EQ(t.column(0).stateNames[2], "twolines");
  const auto path = File("semicolons.csv");
  ASSERT_TRUE(SaveGpiStateFile(path, t.column(0)));
  GpiTables back;
  ASSERT_TRUE(LoadGpiStateFile(path, 0, back));
  EXPECT_EQ(back.column(0).name, t.column(0).name);
  EXPECT_EQ(back.column(0).wires, 1);
  EXPECT_EQ(back.column(0).stateNames, t.column(0).stateNames);
}

TEST_F(GpiFile, LinesAsTheReaderTakesThem) {
  GpiTables t;
  t.SetName(4, "Keep");
  // State keys are read as hexadecimal up to the first other character: 0x1F is state 31, and the
  // c of comment is 12. The wires key matches with a capital too. A line starting with ';' is
  // skipped, so state 7 keeps its default name, and state 31 takes a name although two wires have
  // only four states.
  ReadGpiStateText(
      "5, Idle;\r\n"
      "6,Run;\n"
      "0x1F, hex;\r\n"
      "comment, twelve;\r\n"
      "Wires,2;\r\n"
      "; 7, skipped;\r\n"
      "no comma here\r\n"
      "200, too far;\r\n"
      "9, " +
          std::string(200, 'x') + ";\r\n",
      4, t);
  const GpiColumn& c = t.column(4);
  EXPECT_EQ(c.stateNames[5], "Idle");
  EXPECT_EQ(c.stateNames[6], "Run");
  EXPECT_EQ(c.stateNames[31], "hex");
  EXPECT_EQ(c.stateNames[12], "twelve");
  EXPECT_EQ(c.stateNames[7], "7");
  EXPECT_EQ(c.stateNames[9], std::string(kGpiStateNameMax, 'x'));
  EXPECT_EQ(c.wires, 1);
  EXPECT_EQ(c.name, "Keep");

  // Wire counts the column cannot hold are ignored: column 5 has two lines.
  ReadGpiStateText("wires,3;\r\nwires,0;\r\n", 5, t);
  EXPECT_EQ(t.column(5).wires, 0);
  ReadGpiStateText("wires,2;\r\n", 5, t);
  EXPECT_EQ(t.column(5).wires, 1);
  ReadGpiStateText("wires,7;\r\n", 6, t);
  EXPECT_EQ(t.column(6).wires, 0);

  // A name without its closing ';' loses only the line end; names are cut
  // to the field.
  ReadGpiStateText("name, Open end\r\n", 3, t);
  // Unlike a state name, a column name keeps the space after the comma.
  EXPECT_EQ(t.column(3).name, " Open end");
  ReadGpiStateText("name," + std::string(300, 'n') + ";\n", 3, t);
  EXPECT_EQ(t.column(3).name.size(), kGpiNameMax);
}

}  // namespace
}  // namespace nelvo::views

// Names past their room are cut between characters, never inside one, and
// load back as saved.
TEST_F(GpiFile, LongNamesAreCutBetweenCharacters) {
  const auto repeat = [](const std::string& c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += c;
    return s;
  };
  GpiTables t;
  ASSERT_TRUE(t.SetWireCount(0, 2));
  // The 128 bytes are cut to 63 whole characters, 126 bytes. Below, 81 bytes of three-byte
  // characters become 78, while 81 bytes with a one-byte letter in front become 79.
  t.SetName(0, repeat("\xC3\xBC", 64));       // "ü", two bytes
  t.SetStateName(0, 1, repeat("\xE2\x82\xAC", 27));  // "€", three bytes
  t.SetStateName(0, 2, "a" + repeat("\xC3\xBC", 40));
  EXPECT_EQ(t.column(0).name, repeat("\xC3\xBC", 63));
  EXPECT_EQ(t.column(0).stateNames[1], repeat("\xE2\x82\xAC", 26));
  EXPECT_EQ(t.column(0).stateNames[2], "a" + repeat("\xC3\xBC", 39));
  const auto path = File("long.csv");
  ASSERT_TRUE(SaveGpiStateFile(path, t.column(0)));
  GpiTables back;
  ASSERT_TRUE(LoadGpiStateFile(path, 0, back));
  EXPECT_EQ(back.column(0).name, t.column(0).name);
  EXPECT_EQ(back.column(0).stateNames, t.column(0).stateNames);
}
