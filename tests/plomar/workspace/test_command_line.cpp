// The script named on the command line and the loaders' messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "plomar/workspace/command_line.h"

namespace plomar::workspace::test {
namespace {

// Only quoted items count, so an unquoted program path makes the script the first item and the
// result is nullopt. An empty second item is still an item and gives "", not nullopt.
TEST(CommandLine, ScriptIsTheSecondQuotedItem) {
  struct Case {
    std::string line;
    std::optional<std::string> script;
  };
  const Case cases[] = {
      {R"("/opt/Plomar")", std::nullopt},
      {R"("/opt/Plomar" "/home/u/my scripts/a b.lst")", "/home/u/my scripts/a b.lst"},
      {R"("/opt/Plomar" "/s/one.lst" "/s/two.lst")", "/s/one.lst"},
      {R"("/opt/Plomar" /s/unquoted.lst)", std::nullopt},
      {R"(/opt/Plomar "/s/quoted.lst")", std::nullopt},
      {R"("/opt/Plomar" "")", ""},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineScript(c.line), c.script) << c.line;
}

// Quotes inside an argument are dropped, because CommandLineScript would take them for the end of
// the item. The last check reads the line back to show that both functions agree.
TEST(CommandLine, ArgumentsAreQuotedWhole) {
  EXPECT_EQ(QuotedCommandLine({"/opt/Plomar"}), R"("/opt/Plomar")");
  const std::string line = QuotedCommandLine({"/opt/Plo mar", "/a b/c \"d\".lst", "/x.lst"});
  EXPECT_EQ(line, R"("/opt/Plo mar" "/a b/c d.lst" "/x.lst")");
  EXPECT_EQ(CommandLineScript(line), "/a b/c d.lst");
}

TEST(CommandLine, LoadResultMessages) {
  EXPECT_EQ(LoadResultMessage(-2), "Invalid File Format");
  EXPECT_EQ(LoadResultMessage(-4), "File not found");
  // The second argument is the line break placed inside the message; only the fixed beginning and
  // end are compared.
  const auto revision = LoadResultMessage(-1, "\r");
  ASSERT_TRUE(revision);
  EXPECT_EQ(revision->substr(0, 37), "File Format revision not supported.\r ");
  EXPECT_EQ(revision->substr(revision->size() - 17), " for last updates");
  EXPECT_FALSE(LoadResultMessage(0));
  EXPECT_FALSE(LoadResultMessage(-5));
}

}  // namespace
}  // namespace plomar::workspace::test
