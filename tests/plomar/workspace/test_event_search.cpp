// The event list search: which operations it finds, what it leaves on the
// event list, stepping through the hits and the saved hit list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/event_search.h"
#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

struct Op {
  std::string name, mark, summary;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> frames;  // name, one parameter
};

// A script and its event rows written directly, so every searched text is
// known; `child_under` adds a child row (empty column 0, its own tag) below
// the given operation as an expanded list has.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::ResetStore();
    events.SetColumnCount(4);
    search.scroll_events = [this](int row) { scrolls.push_back(row); };
  }
  void TearDown() override { Messages::ResetStore(); }

  void Load(const std::vector<Op>& ops, int child_under = -1) {
    for (size_t i = 0; i < ops.size(); ++i) {
      const Op& o = ops[i];
      MsgEvent e(o.name);
      e.ParameterCount = static_cast<int64_t>(o.params.size());
      for (size_t k = 0; k < o.params.size(); ++k) {
        e.ParameterName[k] = o.params[k].first;
        e.ParameterValue[k] = o.params[k].second;
      }
      for (const auto& [fname, p] : o.frames) {
        Frame f(fname);
        f.ParameterCount = 1;
        f.ParameterName[0] = p.first;
        f.ParameterValue[0] = p.second;
        e.Frames.push_back(f);
      }
      e.FrameCount = static_cast<int64_t>(e.Frames.size());
      Messages::EventList.push_back(e);
      events.AddRow({std::to_string(i), o.mark, o.name, o.summary});
      if (static_cast<int>(i) == child_under) {
        const int c = events.AddRow({"", "", "CHILD", "child row"});
        events.SetCellTag(c, 0, "1");
      }
    }
  }
  std::vector<std::string> Hits() const {
    std::vector<std::string> out;
    for (int r = 0; r < hits.RowCount(); ++r) out.push_back(hits.Cell(r, 0));
    return out;
  }
  std::vector<int> SelectedEvents() const {
    std::vector<int> out;
    for (int r = 0; r < events.RowCount(); ++r)
      if (events.Selected(r)) out.push_back(r);
    return out;
  }
  std::vector<int> MarkedEvents() const {
    std::vector<int> out;
    for (int r = 0; r < events.RowCount(); ++r)
      if (events.CellTag(r, 0) == "s") out.push_back(r);
    return out;
  }

  ui::RowModel events;
  ui::RowModel hits;
  EventSearch search{events, hits};
  std::vector<int> scrolls;
};

// 0 PING, 1 WRITE (W), 2 macro with frames (E), 3 READ, 4 a value holding
// ERRORCOUNT, 5 a word only in the summary; a child row under operation 2.
std::vector<Op> Script() {
  return {
      {"PING", "", "DEV=0x10", {{"DEV", "0x10"}}, {}},
      {"WRITE", "W", "ADDR=0x200, DATA=0x55", {{"ADDR", "0x200"}, {"DATA", "0x55"}}, {}},
      {"Set Frame Shape", "E", "ROWS=8", {{"ROWS", "8"}}, {{"WRITE", {"VALUE", "ALPHA"}}, {"Set SSP", {"SSP", "BETA"}}}},
      {"READ", "", "ADDR=0x300", {{"ADDR", "0x300"}}, {}},
      {"Comment", "", "note", {{"TEXT", "ERRORCOUNT"}}, {}},
      {"Delay", "", "wait KIWI", {{"TIME", "5"}}, {}},
  };
}

std::string Words(const std::string& word, int count, const std::string& last = "") {
  std::string out;
  for (int i = 0; i < count; ++i) out += word + " ";
  return out + last;
}

TEST_F(SearchTest, FindsTheOperationsHoldingEveryWord) {
  struct Case {
    std::string text;
    std::vector<std::string> hits;
  };
  const Case cases[] = {
      {"zebra", {}},
      {"ping", {"0"}},
      {"PiNg", {"0"}},
      {"rit", {"1", "2"}},                  // a piece of WRITE, also a frame's name
      {"shape beta", {"2"}},                // name and a frame's parameter value
      {"shape zebra", {}},                  // one word found nowhere
      {"ping ping", {"0"}},                 // a repeated word
      {"alpha", {"2"}},                     // inside a collapsed macro's frame
      {"kiwi", {"5"}},                      // only in the summary
      {"error", {"2", "4"}},                // the E mark, and ERRORCOUNT as text
      {"Errors", {"2"}},                    // the rule on, but no text holds ERRORS
      {"error write", {"2"}},               // the E mark stands for every word
      {"warning", {"1"}},                   // the W mark
      {"ping  dev", {"0"}},                 // two blanks give no empty word
      {" \tping ", {"0"}},                  // white space around the text
      {Words("ping", 200), {"0"}},          // no limit on the number of words
      {Words("ping", 150, "zebra"), {}},    // ... the words past 101 count too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    events.RemoveAllRows();
    Messages::ResetStore();
    Load(Script(), 2);
    events.SetSelected(4, true);
    scrolls.clear();
    search.SearchEvent(c.text);
    EXPECT_EQ(Hits(), c.hits);
    EXPECT_EQ(search.iNumberOfFoundItems, static_cast<int64_t>(c.hits.size()));
    // The child row keeps the tag the event list gave it.
    EXPECT_EQ(events.CellTag(3, 0), "1");
    if (c.hits.empty()) {
      EXPECT_EQ(search.title, "Search in Event list: 0 item found");
      EXPECT_TRUE(SelectedEvents().empty());
      EXPECT_TRUE(MarkedEvents().empty());
      continue;
    }
    const int n = static_cast<int>(c.hits.size());
    EXPECT_EQ(search.title, "Search in Event list: " + std::to_string(n) + " items found (1/" + std::to_string(n) + ")");
    const int first = std::stoi(c.hits[0]) + (std::stoi(c.hits[0]) > 2 ? 1 : 0);
    EXPECT_EQ(SelectedEvents(), std::vector<int>{first});
    EXPECT_EQ(MarkedEvents(), std::vector<int>{first});
    EXPECT_EQ(scrolls, std::vector<int>{first});
    EXPECT_EQ(search.iSearchIndex, 0);
    EXPECT_TRUE(hits.Selected(0));
    EXPECT_FALSE(search.previous_enabled);
    EXPECT_EQ(search.next_enabled, n > 1);
  }
}

TEST_F(SearchTest, HitRowsShowNumberMarkNameAndSummary) {
  Load(Script());
  events.SetCell(0, 3, "");
  search.SearchEvent("e");
  ASSERT_EQ(hits.RowCount(), 6);
  EXPECT_EQ(hits.Cell(0, 2), "PING ()");
  EXPECT_EQ(hits.Cell(2, 0), "2");
  EXPECT_EQ(hits.Cell(2, 1), "E");
  EXPECT_EQ(hits.Cell(2, 2), "Set Frame Shape (ROWS=8)");
}

TEST_F(SearchTest, EmptyOrBlankTextLeavesTheEventListAlone) {
  Load(Script());
  search.SearchEvent("write");
  ASSERT_EQ(search.iNumberOfFoundItems, 2);
  search.NextHit();
  events.SetSelected(4, true);
  events.SetCellTag(5, 0, "x");
  for (const std::string text : {"", "   "}) {
    SCOPED_TRACE("[" + text + "]");
    search.SearchEvent(text);
    EXPECT_EQ(search.title, "Search in Event list: 0 item found");
    EXPECT_EQ(search.iNumberOfFoundItems, 0);
    EXPECT_EQ(hits.RowCount(), 0);
    EXPECT_EQ(SelectedEvents(), (std::vector<int>{2, 4}));
    EXPECT_EQ(MarkedEvents(), std::vector<int>{2});
    EXPECT_EQ(events.CellTag(5, 0), "x");
  }
}

TEST_F(SearchTest, EmptyScriptFindsNothing) {
  search.SearchEvent("ping");
  EXPECT_EQ(search.title, "Search in Event list: 0 item found");
  EXPECT_EQ(hits.RowCount(), 0);
}

// Seven operations, five of them hits (1, 2, 3, 5, 6), operation 0 expanded.
class NavigationTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    Load({{"MISS", "", "", {}, {}},
          {"HIT a", "", "", {}, {}},
          {"HIT b", "", "", {}, {}},
          {"HIT c", "", "", {}, {}},
          {"MISS", "", "", {}, {}},
          {"HIT d", "", "", {}, {}},
          {"HIT e", "", "", {}, {}}},
         0);
    search.SearchEvent("hit");
  }
  // Event-list row of operation n (the child row sits under operation 0).
  static int RowOf(int n) { return n == 0 ? 0 : n + 1; }
};

TEST_F(NavigationTest, NextAndPreviousWalkTheHitsWithoutWrapping) {
  ASSERT_EQ(search.iNumberOfFoundItems, 5);
  EXPECT_EQ(MarkedEvents(), std::vector<int>{RowOf(1)});
  const int ops[] = {1, 2, 3, 5, 6};
  for (int k = 1; k < 5; ++k) {
    search.NextHit();
    EXPECT_EQ(search.title, "Search in Event list: 5 items found (" + std::to_string(k + 1) + "/5)");
    EXPECT_TRUE(search.previous_enabled);
    EXPECT_EQ(search.next_enabled, k < 4);
    EXPECT_EQ(SelectedEvents(), std::vector<int>{RowOf(ops[k])});
    EXPECT_EQ(MarkedEvents(), std::vector<int>{RowOf(ops[k])});
    EXPECT_EQ(scrolls.back(), RowOf(ops[k]));
    EXPECT_TRUE(hits.Selected(k));
    EXPECT_FALSE(hits.Selected(k - 1));
  }
  search.NextHit();  // at the end: nothing
  search.KeyDown(31);
  EXPECT_EQ(search.iSearchIndex, 4);
  EXPECT_EQ(search.title, "Search in Event list: 5 items found (5/5)");
  search.PreviousHit();
  EXPECT_EQ(search.title, "Search in Event list: 5 items found (4/5)");
  EXPECT_TRUE(search.next_enabled);
  for (int i = 0; i < 5; ++i) search.PreviousHit();
  EXPECT_EQ(search.iSearchIndex, 0);
  EXPECT_FALSE(search.previous_enabled);
  search.KeyDown(30);
  EXPECT_EQ(search.iSearchIndex, 0);
  EXPECT_EQ(MarkedEvents(), std::vector<int>{RowOf(1)});
}

TEST_F(NavigationTest, ClicksKeysAndRowsThatAreGone) {
  events.SetSelected(RowOf(4), true);  // the user's own selection stays
  search.ClickHit(3);
  EXPECT_EQ(search.title, "Search in Event list: 5 items found (4/5)");
  EXPECT_EQ(SelectedEvents(), (std::vector<int>{RowOf(4), RowOf(5)}));
  // The current hit again scrolls back to it.
  scrolls.clear();
  search.ClickHit(3);
  EXPECT_EQ(scrolls, std::vector<int>{RowOf(5)});
  // Below the last hit, or no row at all: ignored.
  search.ClickHit(5);
  search.ClickHit(-1);
  EXPECT_EQ(search.iSearchIndex, 3);
  // Arrow keys leave the hit list's selection to the list.
  search.KeyDown(30);
  EXPECT_EQ(search.iSearchIndex, 2);
  EXPECT_TRUE(hits.Selected(3));
  EXPECT_TRUE(search.next_enabled);
  EXPECT_TRUE(search.previous_enabled);
  search.KeyDown('a');
  EXPECT_EQ(search.iSearchIndex, 2);
  // An event removed since the search: the window still steps, the list is left alone.
  events.RemoveRow(RowOf(5));
  search.ClickHit(3);
  EXPECT_EQ(search.iSearchIndex, 3);
  EXPECT_EQ(search.title, "Search in Event list: 5 items found (4/5)");
  EXPECT_TRUE(MarkedEvents().empty());
  search.ClickHit(4);
  EXPECT_EQ(MarkedEvents(), std::vector<int>{RowOf(5)});  // operation 6, one row up now
}

TEST_F(NavigationTest, OneHitAndStepsAfterAnEmptySearch) {
  search.SearchEvent("hit e");
  EXPECT_EQ(search.title, "Search in Event list: 1 items found (1/1)");
  search.ClickHit(0);
  EXPECT_EQ(search.title, "Search in Event list: 1 items found (1/1)");
  EXPECT_FALSE(search.next_enabled);
  EXPECT_FALSE(search.previous_enabled);
  search.SearchEvent("hit");
  search.NextHit();
  search.SearchEvent("zebra");
  search.NextHit();
  search.PreviousHit();
  search.KeyDown(31);
  search.ClickHit(0);
  EXPECT_EQ(search.title, "Search in Event list: 0 item found");
  EXPECT_TRUE(SelectedEvents().empty());
  EXPECT_TRUE(MarkedEvents().empty());
}

TEST_F(NavigationTest, ClearMarksTouchesOnlyTheSearchMark) {
  events.SetCellTag(RowOf(0), 0, "keep");
  search.ClearMarks();
  EXPECT_TRUE(MarkedEvents().empty());
  EXPECT_EQ(events.CellTag(RowOf(0), 0), "keep");
  EXPECT_EQ(events.CellTag(1, 0), "1");
}

// With the real event list: its rows still expand, collapse and keep their
// own tags after a search.
class SearchOverEventList : public EventListTest {};

TEST_F(SearchOverEventList, EventListKeepsItsOwnTags) {
  Build({Messages::F_Write, Messages::F_SetFrameShape, Messages::F_Ping});
  rows.SetExpanded(1, true);
  std::vector<std::string> tags;
  for (int r = 0; r < rows.RowCount(); ++r) tags.push_back(rows.CellTag(r, 0));
  ui::RowModel hit_rows;
  EventSearch search(rows, hit_rows);
  search.SearchEvent(Messages::EventList[2].Name);
  ASSERT_EQ(search.iNumberOfFoundItems, 1);
  const int ping_row = rows.RowCount() - 1;
  EXPECT_EQ(rows.CellTag(ping_row, 0), "s");
  for (int r = 0; r < ping_row; ++r) EXPECT_EQ(rows.CellTag(r, 0), tags[static_cast<size_t>(r)]) << r;
  rows.SetExpanded(1, false);
  rows.SetExpanded(1, true);
  EXPECT_EQ(rows.RowCount(), static_cast<int>(tags.size()));
  search.ClearMarks();
  for (int r = 0; r < rows.RowCount(); ++r) EXPECT_EQ(rows.CellTag(r, 0), tags[static_cast<size_t>(r)]) << r;
  ExpectInStep();
}

class SearchFileTest : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    ui::SetDialogs(&dialogs);
    dir = std::filesystem::temp_directory_path() / ("search_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    ui::SetDialogs(nullptr);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
    NavigationTest::TearDown();
  }
  ui::ScriptedDialogs dialogs;
  std::filesystem::path dir;
};

TEST_F(SearchFileTest, WritesHeaderAndOneLinePerHit) {
  const auto file = dir / "Search.txt";
  platform::AtomicWrite(file, "old content that is longer than the new one, by far, by far, by far, by far");
  dialogs.QueuePath(file.string());
  EXPECT_EQ(SaveSearchContentAction(search, 1, 2, 36, false), 0);
  EXPECT_EQ(*platform::ReadFile(file),
            "[SLIMbus][Vorbel][Rev 1.2.36] Search Result List\r\n1:HIT a ()\r\n2:HIT b ()\r\n3:HIT c ()\r\n"
            "5:HIT d ()\r\n6:HIT e ()\r\n");
  ASSERT_EQ(dialogs.requests().size(), 1u);
  EXPECT_EQ(dialogs.requests()[0].proposed_name, "Search.txt");
  EXPECT_EQ(dialogs.requests()[0].types[0].name, "Search Result List");

  search.SearchEvent("hit c");
  events.SetCell(RowOf(3), 3, "A:B");
  search.SearchEvent("hit c");
  EXPECT_EQ(SaveSearchContent(file, search.ResultText(1, 2, 36), false), 0);
  EXPECT_EQ(*platform::ReadFile(file), "[SLIMbus][Vorbel][Rev 1.2.36] Search Result List\r\n3:HIT c (A:B)\r\n");
  EXPECT_EQ(search.title, "Search in Event list: 1 items found (1/1)");
}

TEST_F(SearchFileTest, CancelAndFailure) {
  const auto file = dir / "Search.txt";
  platform::AtomicWrite(file, "kept");
  EXPECT_EQ(SaveSearchContentAction(search, 1, 2, 36, false), -3);  // no path queued: cancelled
  EXPECT_EQ(*platform::ReadFile(file), "kept");
  // A file where a folder should be (the file cannot be created) and a
  // folder where the file should be (it cannot be replaced).
  const auto cases = {std::filesystem::path(file / "Search.txt"), dir};
  for (const auto& target : cases) {
    SCOPED_TRACE(target.string());
    const int64_t code = SaveSearchContent(target, search.ResultText(1, 2, 36), false);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -3);
    EXPECT_EQ(*platform::ReadFile(file), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    ASSERT_EQ(dialogs.requests().back().kind, "message");
    EXPECT_EQ(dialogs.requests().back().text, "File Access Error : " + std::to_string(code));
    const size_t shown = dialogs.requests().size();
    EXPECT_EQ(SaveSearchContent(target, "x", true), code);  // a remote command: no message
    EXPECT_EQ(dialogs.requests().size(), shown);
  }
  if (::geteuid() == 0) return;  // root writes into read-only folders
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(SaveSearchContent(file, search.ResultText(1, 2, 36), true), EACCES);
  EXPECT_EQ(*platform::ReadFile(file), "kept");
}

}  // namespace
}  // namespace plomar::workspace::test
