// Flattening: the block-expanded script in, the flat operation list out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "generation_fixture.h"
#include "plomar/script/script_store.h"

namespace plomar::test {
namespace {

using generation::GenerateScript;
using FlattenList = std::vector<std::string>;

// Turns an input script into the token list of its flat form, so a case reads as input against
// expected text. Tokens leave details out: tests that need codes, parameters or criteria look in
// Messages::ScriptList afterwards, where the last Run left its result.
class Flatten : public GenerationTest {
 protected:
  // The result travels through the global store, and the count check sits here so that each case
  // that goes through Run also proves the stored count follows the list.
  FlattenList Run(const std::vector<MsgEvent>& in) {
    GenerateScript(in, settings);
    EXPECT_EQ(Messages::ScriptListCount, static_cast<int64_t>(Messages::ScriptList.size()));
    return Tokens(Messages::ScriptList);
  }
};

// The rules of an open frame: it takes one command, a second command opens the next frame, and a
// frame that closes without a command gets a PING first. Each case shows whether an operation
// opens, keeps or closes the frame.
TEST_F(Flatten, FramesCommandsAndPings) {
  struct Case {
    const char* what;
    std::function<std::vector<MsgEvent>()> in;
    FlattenList out;
  };
  const Case cases[] = {
      {"empty", [] { return std::vector<MsgEvent>{}; }, {}},
      {"command first gets a frame", [] { return std::vector{W()}; }, {"F1", "WRITE"}},
      {"one command per frame",
       [] {
         return std::vector{FS(), W(), W()};
       },
       {"F1", "WRITE", "F1", "WRITE"}},
      {"empty frames get a PING",
       [] {
         return std::vector{FS(), FS("2")};
       },
       {"F1", "PING", "F2", "PING"}},
      {"a script PING is the command",
       [] {
         return std::vector{FS(), Ping(), R()};
       },
       {"F1", "PING", "F1", "READ"}},
      {"code 3 opens a frame but is no command",
       [] {
         // The stream opens F1 but does not fill it. The frame start behind it closes that frame,
         // so one PING lands after the stream and the second, empty frame gets its own.
         return std::vector{Stream(), FS()};
       },
       {"F1", "Start Stream", "PING", "F1", "PING"}},
      {"code 3 inside a frame",
       [] {
         return std::vector{FS(), LogB(), W(), LogE()};
       },
       {"F1", "Log Begin", "WRITE", "Log End"}},
      {"Loop End closes the frame",
       [] {
         return std::vector{FS(), LE(), W()};
       },
       {"F1", "PING", "Loop End", "F1", "WRITE"}},
      {"RESET closes the frame",
       [] {
         return std::vector{FS(), Reset(), Stream()};
       },
       {"F1", "PING", "RESET", "F1", "Start Stream", "PING"}},
      {"Clock Pause closes the frame",
       [] {
         return std::vector{W(), Pause(), W()};
       },
       {"F1", "WRITE", "Clock Pause", "F1", "WRITE"}},
      {"Loop Begin inside an empty frame",
       [] {
         // The frame is still empty, so Loop Begin closes it with a PING and the WRITE inside the
         // loop needs a new F1. In the next case the command is already there, and the stream
         // after Loop Begin gets no new frame.
         return std::vector{FS(), LB(), W(), LE()};
       },
       {"F1", "PING", "Loop Begin", "F1", "WRITE", "Loop End"}},
      {"Loop Begin after the command keeps the frame",
       [] {
         return std::vector{FS(), W(), LB(), Stream()};
       },
       {"F1", "WRITE", "Loop Begin", "Start Stream"}},
      {"comments are copied",
       [] {
         return std::vector{Note("a"), FS(), Note("b")};
       },
       {"#a", "F1", "#b", "PING"}},
      {"Set SSP leaves the frame open",
       [] {
         return std::vector{FS(), SSP("0"), W()};
       },
       {"F1", "SSP0", "WRITE"}},
      {"block operations produce nothing",
       [] {
         return std::vector{Make(Messages::F_BlockBegin), W(), Make(Messages::F_BlockEnd)};
       },
       {"F1", "WRITE"}},
      {"unknown code produces nothing",
       [] {
         // Just the code changes; the rest is still the WRITE's. The empty result shows that the
         // code decides what is produced, and that not even a frame is opened for it.
         MsgEvent odd = W();
         odd.Code = "9";
         return std::vector{odd};
       },
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.in()), c.out) << c.what;
}

// While a nonzero SSP period is in force, a Frame Start with repeat n becomes n frames of repeat
// 1, each with its command; otherwise it stays one entry with its repeat. The command has to be
// looked up ahead for this: repeat 3 followed by READ gives F1, READ three times.
TEST_F(Flatten, FrameStartsUnderAnSspPeriod) {
  struct Case {
    const char* what;
    std::function<std::vector<MsgEvent>()> in;
    FlattenList out;
  };
  const Case cases[] = {
      {"unrolled with its command",
       [] {
         return std::vector{SSP("4"), FS("3"), R()};
       },
       {"SSP4", "F1", "READ", "F1", "READ", "F1", "READ"}},
      {"no command before the next frame",
       [] {
         return std::vector{SSP("4"), FS("3"), FS()};
       },
       {"SSP4", "F1", "PING", "F1", "PING", "F1", "PING", "F1", "PING"}},
      {"copied under period 0",
       [] {
         return std::vector{SSP("0"), FS("3"), R()};
       },
       {"SSP0", "F3", "READ"}},
      {"period 0 ends unrolling",
       [] {
         return std::vector{SSP("2"), SSP("0"), FS("2")};
       },
       {"SSP2", "SSP0", "F2", "PING"}},
      {"repeat 1 or less is one frame",
       [] {
         return std::vector{SSP("4"), FS("0"), W()};
       },
       {"SSP4", "F1", "WRITE"}},
      {"comments and streams are passed over",
       [] {
         // The first copy gets F1 and the WRITE found behind the comment and the stream; those two
         // come out once, in the last frame, and not once per repeat.
         return std::vector{SSP("1"), FS("2"), Note("n"), Stream(), W()};
       },
       {"SSP1", "F1", "WRITE", "F1", "#n", "Start Stream", "WRITE"}},
      // The look-ahead ends where the frame ends: a later command is not copied.
      {"stops at Loop End",
       [] {
         // With an address of its own, the later WRITE would show up as WRITE@0x0060 if it were
         // copied into the two frames ahead of Loop End.
         return std::vector{SSP("4"), FS("2"), LE(), W("0x0060")};
       },
       {"SSP4", "F1", "PING", "F1", "PING", "Loop End", "F1", "WRITE@0x0060"}},
      {"stops at Loop Begin",
       [] {
         return std::vector{SSP("4"), FS("2"), LB(), W("0x0060")};
       },
       {"SSP4", "F1", "PING", "F1", "PING", "Loop Begin", "F1", "WRITE@0x0060"}},
      {"stops at RESET",
       [] {
         return std::vector{SSP("4"), FS("2"), Reset(), W("0x0060")};
       },
       {"SSP4", "F1", "PING", "F1", "PING", "RESET", "F1", "WRITE@0x0060"}},
      {"stops at Clock Pause",
       [] {
         return std::vector{SSP("4"), FS("2"), Pause(), W("0x0060")};
       },
       {"SSP4", "F1", "PING", "F1", "PING", "Clock Pause", "F1", "WRITE@0x0060"}},
      {"stops at a macro",
       [] {
         // The macro brings its own frames, so its WRITE at 0x0050 must not serve as the command
         // of the repeated frames: they get PINGs ahead of the begin marker.
         MsgEvent page = Make(Messages::F_PrepareClockStop);
         page.Frames[0].ParameterValue[1] = "0x0050";
         return std::vector{SSP("4"), FS("2"), page, W("0x0060")};
       },
       {"SSP4", "F1", "PING", "F1", "PING", "#Begin Macro PREPARE CLOCK STOP(M=0)", "F1", "WRITE@0x0050",
        "#End of Macro PREPARE CLOCK STOP", "F1", "WRITE@0x0060"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.in()), c.out) << c.what;
}

TEST_F(Flatten, MacrosStandAsTheirFrames) {
  MsgEvent page = Make(Messages::F_SetPageAddress);
  page.Frames[0].ParameterValue[1] = "0x0010";
  page.Frames[1].ParameterValue[1] = "0x0011";
  page.Frames[1].TestCriterions.push_back({1, 2, 3, 4, 0x0F});
  const std::string summary = page.Summary();
  EXPECT_EQ(Run({FS(), page}), (FlattenList{"F1", "PING", "#Begin Macro SET PAGE ADDRESS(" + summary + ")", "F1",
                                     "WRITE@0x0010", "F1", "WRITE@0x0011", "#End of Macro SET PAGE ADDRESS"}));
  // F1, PING, the begin marker, F1, the first write and F1 take entries 0 to 5, so 6 is the
  // macro's second write. It has to arrive as an ordinary command with its names, count and
  // criteria, but with no frames beneath it.
  const MsgEvent& second = Messages::ScriptList[6];
  EXPECT_EQ(second.Code, "1");
  EXPECT_EQ(second.ParameterCount, page.Frames[1].ParameterCount);
  EXPECT_EQ(second.ParameterName[2], "Register Data (D)");
  EXPECT_EQ(second.FrameCount, 0);
  ASSERT_EQ(second.TestCriterions.size(), 1u);
  EXPECT_EQ(second.TestCriterions[0], (Criterion{1, 2, 3, 4, 0x0F}));  // the mask too
  EXPECT_EQ(Messages::ScriptList[2].Code, "4");
  EXPECT_EQ(Messages::ScriptList[2].ParameterName[0], "Text");

  // A Set SSP frame stands alone as code 7 and starts unrolling.
  MsgEvent shape = Make(Messages::F_SetFrameShape);
  shape.Frames[1].ParameterValue[0] = "2";
  // A criterion is planted on the Set SSP frame to see that it is not carried into the flat entry,
  // unlike the one of the command frame above.
  shape.Frames[1].TestCriterions.push_back({});
  Run({shape, FS("2"), W()});
  EXPECT_EQ(Tokens(Messages::ScriptList),
            (FlattenList{"#Begin Macro SET FRAME SHAPE(" + shape.Summary() + ")", "F1", "WRITE@0x0060", "SSP2",
                  "#End of Macro SET FRAME SHAPE", "F1", "WRITE", "F1", "WRITE"}));
  EXPECT_EQ(Messages::ScriptList[3].Code, "7");
  EXPECT_TRUE(Messages::ScriptList[3].TestCriterions.empty());

  // A Clock Pause frame does not close the macro's last frame.
  Run({Make(Messages::F_ActivateClockStop), Stream()});
  // At script level Clock Pause closes the frame. Inside the macro it does not, so the stream
  // afterwards comes without a new F1.
  EXPECT_EQ(Tokens(Messages::ScriptList), (FlattenList{"#Begin Macro ACTIVATE CLOCK STOP()", "F1", "WRITE@0x0044",
                                                "Clock Pause", "#End of Macro ACTIVATE CLOCK STOP", "Start Stream"}));
  EXPECT_EQ(Messages::ScriptList[3].Code, "6");
}

TEST_F(Flatten, AcknowledgeAllFrames) {
  MsgEvent own = FS("2");
  own.ParameterValue[9] = "1 - Yes";
  const std::vector<MsgEvent> script{W(), own, SSP("3"), FS("2"), Make(Messages::F_PrepareClockStop)};
  for (int64_t ack : {0, 1}) {
    // With the setting at 1 each frame reads "1", even the one that already said "1 - Yes"; at 0
    // each keeps its own value.
    settings.flgAckAllFrames = ack;
    GenerateScript(script, settings);
    FlattenList acks;
    for (const MsgEvent& e : Messages::ScriptList) {
      if (e.Name == "Frame Start") acks.push_back(e.ParameterValue[9]);
    }
    // inserted, copied, unrolled twice, macro frame
    const FlattenList expected =
        ack == 1 ? FlattenList{"1", "1", "1", "1", "1"} : FlattenList{"0 - No", "1 - Yes", "0 - No", "0 - No", "0 - No"};
    EXPECT_EQ(acks, expected) << ack;
  }
}

TEST_F(Flatten, RebuildsFromScratchAndEmptiesTheLogs) {
  // Old logs are planted and the same script runs twice: a list that was appended to would hold
  // four entries instead of two.
  Messages::DataLog.resize(3);
  const std::vector<MsgEvent> script{FS("2"), W()};
  GenerateScript(script, settings);
  GenerateScript(script, settings);
  EXPECT_TRUE(Messages::DataLog.empty());
  EXPECT_EQ(Tokens(Messages::ScriptList), (FlattenList{"F2", "WRITE"}));
  // Entries are copies: changing the flat list leaves the input alone.
  Messages::ScriptList[0].ParameterValue[0] = "9";
  EXPECT_EQ(script[0].ParameterValue[0], "2");
}

TEST_F(Flatten, ListsPastTheLimitAreRefused) {
  struct Case {
    const char* what;
    std::function<std::vector<MsgEvent>()> in;
    size_t limit;
    bool built;
  };
  // Each frame with its command counts two: four repeats give 1 + 4 * 2 = 9 entries, five give 11.
  // Three bare WRITEs need a frame each, so 6 against a limit of 5. A repeat of 10^9 would mean
  // two billion entries if the list were built first and counted afterwards.
  const Case cases[] = {
      // Set SSP and four frames with their READs: nine entries.
      {"a repeat that fits", [] { return std::vector{SSP("1"), FS("4"), R()}; }, 9, true},
      {"a repeat one frame too long", [] { return std::vector{SSP("1"), FS("5"), R()}; }, 9, false},
      {"a repeat of 10^9", [] { return std::vector{SSP("4"), FS("1000000000"), W()}; }, generation::kMaxFlatOperations,
       false},
      {"the largest repeat", [] { return std::vector{SSP("4"), FS("9223372036854775807")}; },
       generation::kMaxFlatOperations, false},
      {"the same repeat without a period is one entry", [] { return std::vector{FS("1000000000"), W()}; }, 2, true},
      {"plain operations past the limit", [] { return std::vector{W(), W(), W()}; }, 5, false},
  };
  for (const Case& c : cases) {
    // A stale operation and a stale log go in, so a refused script has to clear both lists, not
    // merely leave them alone. Comparing emptiness with the refusal works because each accepted
    // case yields at least one entry.
    std::vector<MsgEvent> flat{Ping()};
    std::vector<ChannelLog> logs(1);
    EXPECT_EQ(generation::GenerateScript(c.in(), settings, flat, logs, c.limit), c.built) << c.what;
    EXPECT_EQ(flat.empty(), !c.built) << c.what;
    EXPECT_TRUE(logs.empty()) << c.what;
  }

  // The global lists are left empty and consistent.
  Messages::ScriptList = {Ping()};
  Messages::ScriptListCount = 1;
  EXPECT_FALSE(GenerateScript({SSP("4"), FS("1000000000"), W()}, settings));
  EXPECT_TRUE(Messages::ScriptList.empty());
  EXPECT_EQ(Messages::ScriptListCount, 0);
}

}  // namespace
}  // namespace plomar::test
