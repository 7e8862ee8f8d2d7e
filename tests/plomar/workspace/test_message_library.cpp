// The debug-message libraries: what the loader takes from each line, what it
// keeps across runs, and the opening reading qvo.msg with and without
// <base>/project.
#include <filesystem>

#include "plomar/script/script_store.h"
#include "plomar/workspace/main_properties.h"
#include "plomar/workspace/message_library.h"
#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(p.strQvoMsg[0], "") << "the empty last line is message 0";
  EXPECT_EQ(p.strQvoMsg[1], "Later wins");
  EXPECT_EQ(p.strQvoMsg[2], "say hi");
  EXPECT_EQ(p.strQvoMsg[7], "kept");
  EXPECT_EQ(p.strQvoMsg.size(), 257u);
  EXPECT_EQ(p.iNbrMsg[1], 0) << "no user library";
  EXPECT_EQ(p.iNbrMsg[2], 0);

  // Commas after the first belong to the text; the device number is decimal
  // only, the register address either way.
  p.fileQvoMsg = Library("b.msg", "#device 0x9\r\n#registeraddress 200\r\n0,a,b,c\r\n");
  LoadSupportFiles(p);
  EXPECT_EQ(p.iMsgDevID[0], 0);
  EXPECT_EQ(p.iMsgRegID[0], 200);
  EXPECT_EQ(p.strQvoMsg[0], "a,b,c");
  EXPECT_EQ(p.strQvoMsg[1], "Later wins") << "texts the file does not name stay";
  EXPECT_EQ(p.iNbrMsg[0], 1);
}

// Odd files are read without failing and index nothing past the list.
TEST_F(MessageLibraryTest, OddFiles) {
  struct Case {
    const char* what;
    const char* text;
    int64_t device, reg, count;
  };
  const Case cases[] = {
      {"header only", "#device 3\r\n#registeraddress 4\r\n", 3, 4, 0},
      {"one line", "#device 3", 3, 0, 0},
      {"empty", "", 0, 0, 0},
      {"numbers outside the list", "#device 1\n#registeraddress 1\n257,\"x\"\n-1,\"y\"\n0x7fffffffffffffff,z\n", 1, 1,
       3},
      {"no comma", "#device 1\n#registeraddress 1\n12 \"twelve\"\n", 1, 1, 1},
  };
  for (const Case& c : cases) {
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
  EXPECT_EQ(q.strUserMsg[12], "12 twelve");
}

// Each library is read whatever became of the other; a library gone since
// the last run keeps what it gave.
TEST_F(MessageLibraryTest, MissingLibraries) {
  p.fileQvoMsg = base_ / "none.msg";
  p.fileUserMsg = Library("user.msg", "#device 2\r\n#registeraddress 3\r\n0,one\r\n1,two\r\n");
  LoadSupportFiles(p);
  EXPECT_EQ(p.iNbrMsg[0], 0);
  EXPECT_EQ(p.iNbrMsg[1], 2);
  EXPECT_EQ(p.strUserMsg[1], "two");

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
    Module1::ResetGlobals();
    Messages::ResetStore();
    fs::remove_all(base_ / "project");
    fs::remove(program() / "qvo.msg");
    if (c.project) {
      fs::create_directories(base_ / "project");
      Write(base_ / "project" / "qvo.msg", library);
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
  fs::remove(program() / "qvo.msg");
  MainProperties q;
  OpenWorkspaceState(q, {17, 12, 2026});
  EXPECT_EQ(q.iNbrMsg[0], 0);
  EXPECT_EQ(q.strQvoMsg[0], "");
  Messages::ResetStore();
}

}  // namespace
}  // namespace plomar::workspace::test
