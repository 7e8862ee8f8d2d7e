// The block entry list editor's text, dropped "%" files and the commit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plomar/tools/core/block_list_text.h"
#include "tests/support/temp_base.h"

namespace plomar::tools {
namespace {

using List = std::vector<std::string>;

TEST(BlockListText, LinesBecomeEntriesWhateverEndsThem) {
  struct Case {
    const char* text;
    List entries;
  };
  const Case cases[] = {
      {"X\r\nY\r\n", {"X", "Y"}},
      {"X\nY", {"X", "Y"}},  // line feeds alone, and no end after the last line
      {"X\rY\r", {"X", "Y"}},
      {"  A = 1, B = 2  \r\n\r\n   \r\n\tC=3\t", {"A = 1, B = 2", "C=3"}},
      {"", {}},
      {"\r\n \n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockEntriesOfText(c.text), c.entries) << c.text;
  EXPECT_EQ(BlockListText({"X", "Y"}), "X\r\nY\r\n");
  EXPECT_EQ(BlockEntriesOfText(BlockListText({"X", "Y"}, "\n")), (List{"X", "Y"}));
}

TEST(BlockListText, CommitSetsTheDefinition) {
  MsgEvent e("Block Begin");
  CommitBlockList(e, {"X", "Y"});
  EXPECT_EQ(e.strBlockData, (List{"X", "Y"}));
  EXPECT_EQ(e.ParameterValue[0], "From List");
  CommitBlockList(e, {});
  EXPECT_TRUE(e.strBlockData.empty());
  EXPECT_EQ(e.ParameterValue[0], "None");
}

TEST(BlockListText, DroppedFilesGiveTheirPercentLines) {
  qvo::test::TempBase base;
  const auto file = base / "entries.txt";
  std::ofstream(file, std::ios::binary) << "first line\r\n// a comment\r\n%A=1, B=2\r\n   %  C=3  \r\n\r\n";
  List lines;
  EXPECT_EQ(FileBlockLines(file, lines), 0);
  EXPECT_EQ(lines, (List{"%A=1, B=2", "%  C=3"}));
  lines = {"kept"};
  EXPECT_EQ(FileBlockLines(base / "missing.txt", lines), -4);
  EXPECT_EQ(FileBlockLines({}, lines), -4);
  EXPECT_EQ(lines, List{"kept"});
}

TEST(BlockListText, TheCommitGoesToTheOperationItWasOpenedOn) {
  auto begin = [](const List& entries) {
    MsgEvent e("Block Begin");
    e.Code = "8";
    CommitBlockList(e, entries);
    return e;
  };
  std::vector<MsgEvent> script = {MsgEvent("WRITE"), begin({"X"}), MsgEvent("Block End"), begin({"Z"})};
  const BlockEditTarget target{1, script[1]};
  EXPECT_EQ(FindEditedBlock(script, target), 1);
  // Operations inserted above move it: it is found where it went.
  script.insert(script.begin(), MsgEvent("Comment"));
  EXPECT_EQ(FindEditedBlock(script, target), 2);
  // Deleted: no commit, not even into the Block Begin now at its index.
  script.erase(script.begin() + 2);
  script.insert(script.begin() + 1, begin({"Z"}));
  EXPECT_EQ(FindEditedBlock(script, target), -1);
  // Two equal candidates cannot be told apart: refused too.
  script.push_back(begin({"X"}));
  script.push_back(begin({"X"}));
  EXPECT_EQ(FindEditedBlock(script, target), -1);
}

}  // namespace
}  // namespace plomar::tools
