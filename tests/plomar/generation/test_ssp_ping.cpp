// SSP placement and PING insertion on the flat list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "generation_fixture.h"
#include "plomar/script/script_store.h"

namespace plomar::test {
namespace {

using SspPingList = std::vector<std::string>;

// Builds flat lists and reads back which PINGs SetSSP marked. The results are frame numbers and
// not list indexes, so Set SSP entries between the frames do not shift them.
class SspPlacement : public GenerationTest {
 protected:
  // n frames carrying a PING.
  static void Frames(std::vector<MsgEvent>& list, int n) {
    for (int k = 0; k < n; ++k) {
      list.push_back(FS());
      list.push_back(Ping());
    }
  }
  // Indexes (from 1) of the frames whose PING is marked.
  static std::vector<int> Marked(const std::vector<MsgEvent>& list) {
    std::vector<int> out;
    int frame = 0;
    for (const MsgEvent& e : list) {
      // The count goes up at the Frame Start, before the frame's PING is looked at, so the first
      // frame is number 1.
      if (e.Name == "Frame Start") ++frame;
      if (e.Name == "PING" && e.ParameterValue[0] == "1 - Yes") out.push_back(frame);
    }
    return out;
  }
};

TEST_F(SspPlacement, Periods) {
  struct Case {
    const char* what;
    std::function<std::vector<MsgEvent>()> in;
    std::vector<int> marked;
  };
  const Case cases[] = {
      {"no Set SSP",
       [] {
         std::vector<MsgEvent> l;
         Frames(l, 4);
         return l;
       },
       {}},
      {"period 1",
       [] {
         // Frame 1 stands before the Set SSP and stays unmarked; with a period of 1 each frame
         // after it is due.
         std::vector<MsgEvent> l;
         Frames(l, 1);
         l.push_back(SSP("1"));
         Frames(l, 3);
         return l;
       },
       {2, 3, 4}},
      {"period 3",
       [] {
         std::vector<MsgEvent> l{SSP("3")};
         Frames(l, 6);
         return l;
       },
       {3, 6}},
      {"a WRITE frame loses its SSP",
       [] {
         // Frame 3 is due but holds a WRITE, so its SSP is lost and not moved to frame 4. The
         // count runs on, and frame 6 is the next one due.
         std::vector<MsgEvent> l{SSP("3")};
         Frames(l, 2);
         l.push_back(FS());
         l.push_back(W());
         Frames(l, 3);
         return l;
       },
       {6}},
      {"a second Set SSP restarts the count",
       [] {
         // Frame 2 is marked, and frame 3 is one into the next period when the second command
         // starts the count again. From there the second and fourth frames are due, which are 5
         // and 7.
         std::vector<MsgEvent> l{SSP("2")};
         Frames(l, 3);
         l.push_back(SSP("2"));
         Frames(l, 4);
         return l;
       },
       {2, 5, 7}},
      {"period 0 keeps a due flag until another command",
       [] {
         // Frame 2 falls due, and the period of 0 then stops the counting without clearing the
         // flag, so frames 3 and 4 are marked as well. The WRITE in frame 5 clears it, and 6 and 7
         // stay unmarked.
         std::vector<MsgEvent> l{SSP("2")};
         Frames(l, 2);
         l.push_back(SSP("0"));
         Frames(l, 2);
         l.push_back(FS());
         l.push_back(W());
         Frames(l, 2);
         return l;
       },
       {2, 3, 4}},
      {"a Set SSP inside a due frame leaves its PING marked",
       [] {
         // The new period arrives between the Frame Start and the PING of a frame that is already
         // due. The PING keeps its mark, and the count to 5 is not reached in the two frames that
         // follow.
         std::vector<MsgEvent> l{SSP("1"), FS(), SSP("5"), Ping()};
         Frames(l, 2);
         return l;
       },
       {1}},
      {"USER DEFINED clears the flag too",
       [] {
         std::vector<MsgEvent> l{SSP("1"), FS(), User(), Ping()};
         return l;
       },
       {}},
  };
  for (const Case& c : cases) {
    std::vector<MsgEvent> list = c.in();
    const size_t size = list.size();
    generation::SetSSP(list);
    EXPECT_EQ(Marked(list), c.marked) << c.what;
    // SetSSP marks PINGs that are already there; it adds and removes no entries.
    EXPECT_EQ(list.size(), size) << c.what;
  }
}

TEST_F(SspPlacement, WorksOnTheGlobalList) {
  Messages::ScriptList = {SSP("1"), FS(), Ping()};
  Messages::ScriptListCount = 3;
  // The form without an argument works on Messages::ScriptList. In the tokens a star after PING
  // stands for the mark.
  generation::SetSSP();
  EXPECT_EQ(Tokens(Messages::ScriptList), (SspPingList{"SSP1", "F1", "PING*"}));
  EXPECT_EQ(Messages::ScriptListCount, 3);
}

class PingInsertion : public GenerationTest {
 protected:
  SspPingList Run(std::vector<MsgEvent> list, int64_t n) {
    Messages::ScriptList = std::move(list);
    // The list and its count are separate globals, so the count is set to match before the call.
    // The check after the call holds InsertPing to the same rule once it has added entries.
    Messages::ScriptListCount = static_cast<int64_t>(Messages::ScriptList.size());
    settings.iInsertPing = n;
    generation::InsertPing(settings);
    EXPECT_EQ(Messages::ScriptListCount, static_cast<int64_t>(Messages::ScriptList.size()));
    return Tokens(Messages::ScriptList);
  }
  // Frames A, B, C... each with one command.
  static std::vector<MsgEvent> Frames(const std::vector<MsgEvent>& commands) {
    std::vector<MsgEvent> l;
    char label = 'A';
    for (const MsgEvent& c : commands) {
      // Each frame gets its own letter, so an inserted Frame Start shows which frame it was copied
      // from.
      l.push_back(Labelled(std::string(1, label++)));
      l.push_back(c);
    }
    return l;
  }
};

TEST_F(PingInsertion, Layouts) {
  struct Case {
    const char* what;
    std::function<std::vector<MsgEvent>()> in;
    int64_t n;
    SspPingList out;
  };
  const Case cases[] = {
      {"n = 2",
       [] {
         // One command, then a PING, makes the PING every second command. The pair goes in front
         // of the next frame, so nothing follows D, the last one.
         return Frames({W(), W(), W(), W()});
       },
       2,
       {"A", "WRITE", "A", "PING", "B", "WRITE", "B", "PING", "C", "WRITE", "C", "PING", "D", "WRITE"}},
      {"n = 3",
       [] {
         return Frames({W(), W(), W(), W(), W()});
       },
       3,
       {"A", "WRITE", "B", "WRITE", "B", "PING", "C", "WRITE", "D", "WRITE", "D", "PING", "E", "WRITE"}},
      {"READ counts like WRITE",
       [] {
         return Frames({R(), W()});
       },
       2,
       {"A", "READ", "A", "PING", "B", "WRITE"}},
      {"a script PING resets the count",
       [] {
         // A PING would be due after B, but frame C brings its own and the count starts again. D
         // and E make two, and the list ends before another frame starts.
         return Frames({W(), W(), Ping(), W(), W()});
       },
       3,
       {"A", "WRITE", "B", "WRITE", "C", "PING", "D", "WRITE", "E", "WRITE"}},
      {"PING and USER DEFINED do not count",
       [] {
         return Frames({User(), User(), Ping(), User()});
       },
       2,
       {"A", "USER DEFINED", "B", "USER DEFINED", "C", "PING", "D", "USER DEFINED"}},
      {"the copy keeps the repeat count",
       [] {
         return std::vector{Labelled("A", "10"), W(), Labelled("B", "2"), W()};
       },
       2,
       {"A/10", "WRITE", "A/10", "PING", "B/2", "WRITE"}},
      {"an SSP period blocks insertion and inserts at its end",
       [] {
         // Although n is 2, no PING follows A inside the period; one follows B. The copy of C goes
         // behind the SSP0 entry, directly before D.
         std::vector<MsgEvent> l{SSP("4")};
         for (const MsgEvent& e : Frames({W(), W(), W()})) l.push_back(e);
         l.push_back(SSP("0"));
         l.push_back(Labelled("D"));
         l.push_back(W());
         return l;
       },
       2,
       {"SSP4", "A", "WRITE", "B", "WRITE", "B", "PING", "C", "WRITE", "SSP0", "C", "PING", "D", "WRITE"}},
      {"no earlier frame to copy",
       [] {
         // Both WRITEs belong to frame A. The pair goes in before B and not between them, as a
         // copy of A.
         return std::vector{Labelled("A"), W(), W(), Labelled("B"), W()};
       },
       2,
       {"A", "WRITE", "WRITE", "A", "PING", "B", "WRITE"}},
      {"n of 1 inserts nothing",
       [] {
         return Frames({W(), W(), W()});
       },
       1,
       {"A", "WRITE", "B", "WRITE", "C", "WRITE"}},
      {"n of 0 inserts nothing",
       [] {
         return Frames({W(), W()});
       },
       0,
       {"A", "WRITE", "B", "WRITE"}},
      {"n of -1 inserts nothing",
       [] {
         return Frames({W(), W()});
       },
       -1,
       {"A", "WRITE", "B", "WRITE"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.in(), c.n), c.out) << c.what;
}

TEST_F(PingInsertion, InsertedEntriesAreCopies) {
  std::vector<MsgEvent> l = Frames({W(), W()});
  // Parameter 9 is set on the first frame only, so finding it at index 2 proves that the whole
  // entry was copied. The four entries become A, WRITE, A, PING, B, WRITE, which puts the pair at
  // 2 and 3.
  l[0].ParameterValue[9] = "1";
  const size_t before = l.size();
  Run(l, 2);
  ASSERT_EQ(Messages::ScriptList.size(), before + 2);
  EXPECT_EQ(Messages::ScriptList[2].ParameterValue[9], "1");  // every parameter of the previous frame
  EXPECT_EQ(Messages::ScriptList[3].ParameterValue, Messages::DumPing.ParameterValue);
  EXPECT_EQ(Messages::ScriptList[3].Code, "1");
}

}  // namespace
}  // namespace plomar::test
