// The debug-message libraries: what the loader takes from each line, what it
// keeps across runs, and the opening reading qvo.msg with and without
// <base>/project.
#include <filesystem>

#include "plomar/script/script_store.h"
#include "plomar/workspace/main_properties.h"
#include "plomar/workspace/message_library.h"

#include <map>
#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;

// Covers ReadMessageLibrary, LoadSupportFiles and the opening's choice of qvo.msg. A library
// starts with a device line and a register address line, followed by lines of number, comma and
// text. LoadSupportFiles keeps the default library at index 0 and the user library at index 1 of
// the number arrays, with a separate list of texts for each. Reading writes over what is there
// without clearing the texts, so several tests read twice into the same object to see what stays.
class MessageLibraryTest : public WorkspaceTest {
 protected:
  fs::path Library(const std::string& name, const std::string& text) {
    const fs::path file = base_ / name;
    Write(file, text);
    return file;
  }
  MainProperties p;
};

TEST_F(MessageLibraryTest, LinesOfALibrary) {
  // A text at a number the file does not name shows that loading does not empty the list first.
  p.strQvoMsg[7] = "kept";
  p.fileQvoMsg = Library("qvo.msg",
                         "#device 5\r\n"
                         "#registeraddress 0x1F\r\n"
                         "0,\"Boot done\"\r\n"
                         "1,\"Level, high\"\r\n"
                         "0x2, \"say \"hi\"\" \r\n"
                         "1,\"Later wins\"\r\n"
                         "\r\n");
  LoadSupportFiles(p);
  EXPECT_EQ(p.iMsgDevID[0], 5);
  EXPECT_EQ(p.iMsgRegID[0], 0x1F);
  EXPECT_EQ(p.iNbrMsg[0], 5) << "every line after the header counts";
  // The closing empty line is read as number 0 with an empty text and so replaces "Boot done".
  EXPECT_EQ(p.strQvoMsg[0], "") << "the empty last line is message 0";
  EXPECT_EQ(p.strQvoMsg[1], "Later wins");
  // Double quotes are removed wherever they stand, and the blanks around the text go too.
  EXPECT_EQ(p.strQvoMsg[2], "say hi");
  EXPECT_EQ(p.strQvoMsg[7], "kept");
  EXPECT_EQ(p.strQvoMsg.size(), 257u);
  EXPECT_EQ(p.iNbrMsg[1], 0) << "no user library";
  EXPECT_EQ(p.iNbrMsg[2], 0);

  // Commas after the first belong to the text; the device number is decimal
  // only, the register address either way.
  p.fileQvoMsg = Library("b.msg", "#device 0x9\r\n#registeraddress 200\r\n0,a,b,c\r\n");
  LoadSupportFiles(p);
  // Decimal reading stops at the "x", so "0x9" gives 0, which also replaces the 5 of the first
  // library.
  EXPECT_EQ(p.iMsgDevID[0], 0);
  EXPECT_EQ(p.iMsgRegID[0], 200);
  EXPECT_EQ(p.strQvoMsg[0], "a,b,c");
  EXPECT_EQ(p.strQvoMsg[1], "Later wins") << "texts the file does not name stay";
  // The count describes the last file read: it drops from 5 to 1 although older texts remain in
  // the list.
  EXPECT_EQ(p.iNbrMsg[0], 1);
}

// Odd files are read without failing and index nothing past the list.
TEST_F(MessageLibraryTest, OddFiles) {
  struct Case {
    const char* what;
    const char* text;
    int64_t device, reg, count;
  };
  // In the fourth case 0x101 is 257, one past the last number, so none of its four lines counts.
  // Files with fewer than two header lines leave the absent numbers at 0.
  const Case cases[] = {
      {"header only", "#device 3\r\n#registeraddress 4\r\n", 3, 4, 0},
      {"one line", "#device 3", 3, 0, 0},
      {"empty", "", 0, 0, 0},
      {"numbers outside the list are skipped",
       "#device 1\n#registeraddress 1\n257,\"x\"\n-1,\"y\"\n0x7fffffffffffffff,z\n0x101,w\n", 1, 1, 0},
      {"no comma", "#device 1\n#registeraddress 1\n12 \"twelve\"\n", 1, 1, 1},
  };
  for (const Case& c : cases) {
    // New properties for each case, because texts and numbers from an earlier file could otherwise
    // hide a wrong result.
    MainProperties q;
    q.fileUserMsg = Library("user.msg", c.text);
    LoadSupportFiles(q);
    EXPECT_EQ(q.iMsgDevID[1], c.device) << c.what;
    EXPECT_EQ(q.iMsgRegID[1], c.reg) << c.what;
    EXPECT_EQ(q.iNbrMsg[1], c.count) << c.what;
    EXPECT_EQ(q.strUserMsg.size(), 257u) << c.what;
  }
  MainProperties q;
  q.fileUserMsg = Library("user.msg", "#device 1\n#registeraddress 1\n12 \"twelve\"\n");
  LoadSupportFiles(q);
  // Without a comma the leading digits still give the number, and the whole line, less its quotes,
  // becomes the text.
  EXPECT_EQ(q.strUserMsg[12], "12 twelve");
}

// One library read into a table that already holds an old text at 7 and
// at 256: what each file gives.
TEST_F(MessageLibraryTest, LoaderTable) {
  std::string many = "#device 2\n#registeraddress 0x40\n";
  for (int i = 0; i < 300; ++i) many += std::to_string(i % 257) + ",\"m" + std::to_string(i) + "\"\n";
  struct Case {
    const char* what;
    std::string text;
    int64_t device, reg, count;
    // Lists just the entries worth checking in a case, not the whole table.
    std::map<int, std::string> texts;
  };
  // 256 and 0x100 are the same number, so both lines count and the later text stands.
  // 18446744073709551616 is 2 to the power 64 and would wrap to 0 in 64 bits; the check that "old
  // 0" survives catches that.
  const Case cases[] = {
      {"two lines", "#device 14\r\n#registeraddress 65280\r\n", 14, 65280, 0, {{0, "old 0"}, {7, "old 7"}}},
      {"an empty message line is message 0",
       "#device 1\n#registeraddress 2\n5,five\n\n",
       1,
       2,
       2,
       {{0, ""}, {5, "five"}}},
      {"commas and quotes in texts",
       "#device 1\n#registeraddress 2\n0,\"a, b\"\n1, \"say \"hi\", then\" \n2,plain\n",
       1,
       2,
       3,
       {{0, "a, b"}, {1, "say hi, then"}, {2, "plain"}}},
      {"a repeated number: the later line stands, both count",
       "#device 1\n#registeraddress 2\n3,first\n3,second\n",
       1,
       2,
       2,
       {{3, "second"}}},
      {"hex numbers and register address; the device number is decimal only",
       "#device 0x0E\n#registeraddress 0xFF00\n0x0A,ten\n0x7,seven\n11,eleven\n",
       0,
       0xFF00,
       3,
       {{10, "ten"}, {7, "seven"}, {11, "eleven"}}},
      {"numbers outside 0-256 are skipped",
       "#device 1\n#registeraddress 2\n256,last\n257,over\n-1,minus\n0x100,hex last\n0xFFFFFFFFFFFF,far\n",
       1,
       2,
       2,
       {{256, "hex last"}, {0, "old 0"}}},
      {"a decimal number past 64 bits is skipped, not wrapped onto message 0",
       "#device 1\n#registeraddress 2\n18446744073709551616,\"x\"\n-18446744073709551615,y\n"
       "18446744073709551617,z\n1,one\n",
       1,
       2,
       1,
       {{0, "old 0"}, {1, "one"}}},
      {"300 lines: all stored, the count stops at the list's size",
       many,
       2,
       0x40,
       257,
       {{0, "m257"}, {42, "m299"}, {43, "m43"}, {256, "m256"}}},
  };
  for (const Case& c : cases) {
    DebugMessageLibrary table;
    table.Texts[0] = "old 0";
    table.Texts[7] = "old 7";
    table.Texts[256] = "old 256";
    // A wrong start value shows that the count is set anew by each read, even when the file holds
    // no messages.
    table.Count = 99;
    // Stops the test if the file could not be read, since the table would then still hold the
    // values set above.
    ASSERT_TRUE(ReadMessageLibrary(Library("lib.msg", c.text), table)) << c.what;
    EXPECT_EQ(table.DevID, c.device) << c.what;
    EXPECT_EQ(table.RegID, c.reg) << c.what;
    EXPECT_EQ(table.Count, c.count) << c.what;
    for (const auto& [n, text] : c.texts) EXPECT_EQ(table.Texts[n], text) << c.what << ", message " << n;
  }

  // A missing file leaves the table as it was.
  DebugMessageLibrary table;
  table.Texts[3] = "x";
  table.Count = 4;
  EXPECT_FALSE(ReadMessageLibrary(base_ / "none.msg", table));
  // An unset path is treated like a missing file: the result is false and the table is not
  // touched.
  EXPECT_FALSE(ReadMessageLibrary(std::nullopt, table));
  EXPECT_EQ(table.Texts[3], "x");
  EXPECT_EQ(table.Count, 4);
}

// The tables of the SEND MESSAGE expansion follow every reload, and a
// library that was not read keeps its table.
TEST_F(MessageLibraryTest, ReloadReplacesTheMacroTables) {
  std::array<DebugMessageLibrary, 2> tables;
  p.fileQvoMsg = Library("qvo.msg", "#device 14\n#registeraddress 0xFF00\n0,Boot\n1,Ready\n");
  p.fileUserMsg = Library("user.msg", "#device 3\n#registeraddress 0x10\n0,Mine\n");
  // This form fills the tables besides the properties, so both have to agree after a reload.
  LoadSupportFiles(p, tables);
  EXPECT_EQ(tables[0].Texts[1], "Ready");
  EXPECT_EQ(tables[0].Count, 2);
  EXPECT_EQ(tables[0].DevID, 14);
  EXPECT_EQ(tables[1].Texts[0], "Mine");
  EXPECT_EQ(tables[1].RegID, 0x10);

  p.fileUserMsg = Library("user2.msg", "#device 4\n#registeraddress 0x20\n1,Other\n");
  // The properties still name this file, so its read now fails while the user library is read as
  // usual.
  fs::remove(base_ / "qvo.msg");
  LoadSupportFiles(p, tables);
  EXPECT_EQ(tables[0].Texts[1], "Ready") << "the default library is gone: its table stays";
  EXPECT_EQ(tables[1].Texts[0], "Mine") << "texts the new file does not name stay";
  EXPECT_EQ(tables[1].Texts[1], "Other");
  // Texts are merged but the numbers are replaced: the table now holds "Mine" and "Other", yet the
  // count is 1, for the single line of the new file.
  EXPECT_EQ(tables[1].Count, 1);
  EXPECT_EQ(tables[1].DevID, 4);
  EXPECT_EQ(p.strUserMsg[1], "Other");
}

// Each library is read whatever became of the other; a library gone since
// the last run keeps what it gave.
TEST_F(MessageLibraryTest, MissingLibraries) {
  // The default library fails first here, which must not keep the user library from being read.
  p.fileQvoMsg = base_ / "none.msg";
  p.fileUserMsg = Library("user.msg", "#device 2\r\n#registeraddress 3\r\n0,one\r\n1,two\r\n");
  LoadSupportFiles(p);
  EXPECT_EQ(p.iNbrMsg[0], 0);
  EXPECT_EQ(p.iNbrMsg[1], 2);
  EXPECT_EQ(p.strUserMsg[1], "two");

  // Drops the path after a successful read. The count, device number and texts from that read have
  // to stay, whereas a user library that was never read has a count of 0.
  p.fileUserMsg.reset();
  p.fileQvoMsg = Library("qvo.msg", "#device 1\r\n#registeraddress 1\r\n0,zero\r\n");
  LoadSupportFiles(p);
  EXPECT_EQ(p.iNbrMsg[0], 1);
  EXPECT_EQ(p.iNbrMsg[1], 2);
  EXPECT_EQ(p.iMsgDevID[1], 2);
  EXPECT_EQ(p.strUserMsg[1], "two");
}

// The opening reads qvo.msg from <base>/project, or from the program's
// folder when that folder is missing.
TEST_F(MessageLibraryTest, OpeningReadsQvoMsg) {
  const std::string library = "#device 4\r\n#registeraddress 0x10\r\n0,\"from project\"\r\n";
  struct Case {
    bool project;
    const char* text;
  };
  for (const Case c : {Case{true, "from project"}, Case{false, "from program"}}) {
    // The opening fills shared state, so each round starts from an empty one, as a new run of the
    // program would.
    Module1::ResetGlobals();
    Messages::ResetStore();
    fs::remove_all(base_ / "project");
    fs::remove(program() / "qvo.msg");
    if (c.project) {
      fs::create_directories(base_ / "project");
      Write(base_ / "project" / "qvo.msg", library);
      // The copy in the program's folder has other numbers as well as another text, so picking it
      // by mistake also fails the checks for device 4 and register 16.
      Write(program() / "qvo.msg", "#device 9\r\n#registeraddress 9\r\n0,\"from program\"\r\n");
    } else {
      Write(program() / "qvo.msg", "#device 4\r\n#registeraddress 0x10\r\n0,\"from program\"\r\n");
    }
    MainProperties q;
    OpenWorkspaceState(q, {17, 12, 2026});
    EXPECT_EQ(q.strQvoMsg[0], c.text);
    EXPECT_EQ(q.iMsgDevID[0], 4);
    EXPECT_EQ(q.iMsgRegID[0], 16);
    EXPECT_EQ(q.iNbrMsg[0], 1);
  }
  // Neither file: the library stays empty.
  Module1::ResetGlobals();
  Messages::ResetStore();
  // The last round already removed the project folder, so deleting this file leaves no library in
  // either place.
  fs::remove(program() / "qvo.msg");
  MainProperties q;
  OpenWorkspaceState(q, {17, 12, 2026});
  EXPECT_EQ(q.iNbrMsg[0], 0);
  EXPECT_EQ(q.strQvoMsg[0], "");
  // The opening fills the message store and this fixture adds no clean-up of its own, so the test
  // empties it for those that follow.
  Messages::ResetStore();
}

}  // namespace
}  // namespace plomar::workspace::test
