// Stream references of the script's operations after the library changed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plomar/workspace/update_event_list.h"

namespace plomar::workspace::test {
namespace {

using Sets = std::vector<std::unique_ptr<StreamCollection>>;

// Set 1, letter B in a reference, gets the streams B0new to B12new, enough for indexes of two
// digits. Sets 0, 2 and 3 exist but are empty, and the last pointer stays null, so "A0" meets an
// empty set and "E2" a missing one.
Sets Library() {
  Sets sets(5);
  for (int s = 0; s < 4; ++s) sets[s] = std::make_unique<StreamCollection>();
  for (int i = 0; i < 13; ++i) {
    Stream stream;
    stream.Name = "B" + std::to_string(i) + "new";
    sets[1]->DataStream.push_back(stream);
  }
  // The count is a field of its own that push_back on DataStream does not touch, so it has to be
  // set to match.
  sets[1]->iNumberOfStream = 13;
  return sets;
}

MsgEvent UpdateEventListOp(const std::string& name, size_t slot, const std::string& reference) {
  MsgEvent e(name);
  e.ParameterValue[slot] = reference;
  return e;
}

TEST(UpdateEventList, ReferencesTakeTheCurrentNames) {
  Sets sets = Library();
  struct Case {
    std::string name;
    size_t slot;
    std::string before, after;
  };
  // The operation decides which slot holds the reference: 0 for starting and stopping a stream, 4
  // for the data port. The letter picks the set, the digits the stream, and the text after them is
  // replaced. B13 is one past the last index, 12, and keeps its old text, as does each reference
  // that finds no stream. WRITE is not a stream operation, so even a valid reference stays.
  const std::vector<Case> cases = {
      {"Stop Stream", 0, "B2 - Old", "B2 - B2new"},
      {"CONFIGURE DATA PORT", 4, "B2 - Old", "B2 - B2new"},
      // The whole index counts: B12 is stream 12, not stream 1.
      {"Stop Stream", 0, "B12 - Old", "B12 - B12new"},
      {"Start Stream", 0, "B10 - Old", "B10 - B10new"},
      {"Stop Stream", 0, "B13 - Stale", "B13 - Stale"},
      {"Stop Stream", 0, "A0 - Empty set", "A0 - Empty set"},
      {"Stop Stream", 0, "b2 - Lower", "b2 - Lower"},
      {"Stop Stream", 0, "E2 - No set", "E2 - No set"},
      {"Stop Stream", 0, "none", "none"},
      {"Stop Stream", 0, "", ""},
      {"WRITE", 0, "B2 - Old", "B2 - Old"},
  };
  for (const Case& c : cases) {
    std::vector<MsgEvent> events{UpdateEventListOp(c.name, c.slot, c.before)};
    // No case keeps its reference in slot 1, so a change there means that more than the reference
    // was written.
    events[0].ParameterValue[1] = "untouched";
    UpdateEventList(events, sets);
    EXPECT_EQ(events[0].ParameterValue[c.slot], c.after) << c.name << " " << c.before;
    EXPECT_EQ(events[0].ParameterValue[1], "untouched");
  }
}

TEST(UpdateEventList, ModifiedStreamResetsTheFirstStartStreamsChannels) {
  Sets sets = Library();
  sets[1]->DataStream[12].flgWasModified = 1;
  // The stop comes first to show that it does not use up the mark. The first start does, and the
  // second start then finds it cleared.
  std::vector<MsgEvent> events{UpdateEventListOp("Stop Stream", 0, "B12 - x"), UpdateEventListOp("Start Stream", 0, "B12 - x"),
                               UpdateEventListOp("Start Stream", 0, "B12 - x")};
  // Old values are turned into one of the two menu texts by their leading number. "7", "-1" and
  // "12abc" are not zero and become "1 - Activate"; "", "x" and "0" become "0 - Deactivate".
  const char* before[8] = {"1 - Activate", "0 - Deactivate", "", "7", "x", "-1", "0", "12abc"};
  for (auto& e : events)
    for (size_t n = 1; n <= 8; ++n) {
      e.ParameterName[n] = "old";
      e.ParameterValue[n] = before[n - 1];
      e.ParameterEdit[n] = 0;
    }
  UpdateEventList(events, sets);
  EXPECT_EQ(sets[1]->DataStream[12].flgWasModified, 0);
  EXPECT_EQ(events[0].ParameterName[1], "old");
  const char* after[8] = {"1 - Activate", "0 - Deactivate", "0 - Deactivate", "1 - Activate",
                          "0 - Deactivate", "1 - Activate", "0 - Deactivate", "1 - Activate"};
  for (size_t n = 1; n <= 8; ++n) {
    EXPECT_EQ(events[1].ParameterName[n], "Channel " + std::to_string(n) + " (Ch" + std::to_string(n) + ")");
    EXPECT_EQ(events[1].ParameterValue[n], after[n - 1]) << n;
    EXPECT_EQ(events[1].ParameterEdit[n], 1);
    EXPECT_EQ(events[2].ParameterName[n], "old") << "mark cleared at the first one";
  }
  // A second pass changes nothing more.
  const auto once = events;
  // The mark is now 0 and the references already hold the current names, so there is nothing left
  // to write.
  UpdateEventList(events, sets);
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].ParameterValue, once[i].ParameterValue);

  // Referenced only by a stop: the mark stays.
  sets[1]->DataStream[3].flgWasModified = 1;
  // Neither operation has channels to reset. If they cleared the mark, a later Start Stream of B3
  // would keep its old channel names.
  std::vector<MsgEvent> stops{UpdateEventListOp("Stop Stream", 0, "B3 - x"), UpdateEventListOp("CONFIGURE DATA PORT", 4, "B3 - x")};
  UpdateEventList(stops, sets);
  EXPECT_EQ(sets[1]->DataStream[3].flgWasModified, 1);
}

}  // namespace
}  // namespace plomar::workspace::test
