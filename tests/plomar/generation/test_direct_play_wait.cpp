// DIRECT PLAY's wait for the analyzer, tick by tick.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plomar/generation/direct_play_wait.h"

namespace plomar::generation {
namespace {

struct Files {
  bool busy;
  bool command;
};

// The texts shown per tick ("" for none) until the wait ends.
std::vector<std::string> Ticks(DirectPlayWait& wait, const std::vector<Files>& ticks,
                               std::optional<int32_t> status = 0) {
  std::vector<std::string> shown;
  for (const Files& f : ticks) {
    if (!wait.TimerOn()) break;
    shown.push_back(wait.Tick(f.busy, f.command, [&] { return status; }).value_or(""));
  }
  return shown;
}

TEST(DirectPlayWait, StateTable) {
  using L = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<Files> ticks;
    std::optional<int32_t> status;
    L shown;
  };
  const std::string complete = kDirectPlayComplete;
  const std::string processing = kDirectPlayProcessing;
  const Case cases[] = {
      {"busy seen, then busy and command gone", {{false, true}, {true, true}, {false, false}}, 0,
       {"", processing, complete}},
      {"command never there", {{false, false}}, 0, {complete}},
      {"busy and command at once; command gone first", {{true, true}, {true, true}, {true, false}}, 0,
       {processing, "", complete}},
      {"busy seen and gone in one tick's time", {{true, true}, {false, true}}, 0, {processing, complete}},
      {"no board", {{true, true}, {false, false}}, -1, {processing, DirectPlayFailureText(-1)}},
      {"missing file", {{false, false}}, -4, {DirectPlayFailureText(-4)}},
      {"analyzer left no status", {{true, true}, {false, false}}, std::nullopt, {processing, complete}},
  };
  for (const Case& c : cases) {
    DirectPlayWait wait;
    wait.Press();
    EXPECT_FALSE(wait.ButtonEnabled());
    EXPECT_FALSE(wait.TimerOn()) << "the wait starts with the line, not the press";
    wait.LineWritten();
    EXPECT_EQ(Ticks(wait, c.ticks, c.status), c.shown) << c.what;
    EXPECT_FALSE(wait.TimerOn()) << c.what;
    EXPECT_TRUE(wait.ButtonEnabled()) << c.what;
    EXPECT_EQ(wait.flgCmdProcessed(), 0) << c.what;
    EXPECT_EQ(wait.iCmdCheckCounter(), 0) << c.what;
  }
  EXPECT_EQ(DirectPlayFailureText(-1), "Action failed: the analyzer answered -1 (no hardware unit open).");
}

TEST(DirectPlayWait, NoResponseOnTheTwentyFirstTickAfterTheLine) {
  DirectPlayWait wait;
  wait.Press();
  // However long the run takes, nothing counts before the line is written.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(wait.Tick(false, true, nullptr));
  wait.LineWritten();
  const std::vector<std::string> shown = Ticks(wait, std::vector<Files>(30, Files{false, true}));
  ASSERT_EQ(shown.size(), 21u);
  EXPECT_EQ(shown.back(), kDirectPlayNoResponse);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.end() - 1), std::vector<std::string>(20, ""));
  EXPECT_TRUE(wait.ButtonEnabled());
}

TEST(DirectPlayWait, AFailedRunEndsTheWaitWithoutText) {
  DirectPlayWait wait;
  wait.Press();
  wait.RunFailed();
  EXPECT_TRUE(wait.ButtonEnabled());
  EXPECT_FALSE(wait.TimerOn());
  EXPECT_FALSE(wait.Tick(false, false, nullptr));
}

}  // namespace
}  // namespace plomar::generation
