// Analysis of the flat list: frame shapes, acknowledgments of PING frames
// and channel logs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "generation_fixture.h"
#include "plomar/script/script_store.h"

namespace plomar::test {
namespace {

using generation::AnalyzeScript;

// Holds what the analysis tests share. The settings come from the base fixture and are a member,
// so a test that changes them affects each later call in that test but no other test.
class Analysis : public GenerationTest {
 protected:
  // Slot 8 marks the frame as NAKed; writes that follow such a frame must not change the shape.
  static MsgEvent Nak() {
    MsgEvent e = FS();
    e.ParameterValue[8] = "1 - Yes";
    return e;
  }
  // Slot 7 holds the parity. "Invalid" has the same effect on later writes as a NAK.
  static MsgEvent BadParity() {
    MsgEvent e = FS();
    e.ParameterValue[7] = "Invalid";
    return e;
  }
  // Row and column texts of every Frame Start after the analysis.
  std::vector<std::string> Shapes(std::vector<MsgEvent> flat) {
    std::vector<ChannelLog> logs;
    AnalyzeScript(flat, settings, logs);
    std::vector<std::string> out;
    for (const MsgEvent& e : flat) {
      if (e.Name == "Frame Start") out.push_back(e.ParameterValue[1] + " / " + e.ParameterValue[2]);
    }
    return out;
  }
};

// A write to the shape register takes effect at the next Frame Start, never on the frame it
// follows. The data splits into a row code above the low three bits and a column code in them:
// 0x1B is 27, so 27 >> 3 = 3 gives 64 rows and 27 & 7 = 3 gives 8 columns.
TEST_F(Analysis, FrameShapeFollowsTheScriptsWrites) {
  using Shapes_ = std::vector<std::string>;
  const std::string boot = "0 - 48 rows / 0 - 2 columns";
  const std::string s64x8 = "3 - 64 rows / 3 - 8 columns";
  struct Case {
    const char* what;
    std::function<std::vector<MsgEvent>()> in;
    Shapes_ out;
  };
  const Case cases[] = {
      {"no write",
       [] {
         return std::vector{FS(), Ping(), FS()};
       },
       {boot, boot}},
      {"bank 0 register",
       [] {
         // Bank 0 address; the short form "0x60" further down must parse to the same register.
         return std::vector{FS(), W("0x0060", "0x1B"), FS()};
       },
       {boot, s64x8}},
      {"bank 1 register",
       [] {
         return std::vector{FS(), W("0x70", "0x1B"), FS()};
       },
       {boot, s64x8}},
      {"before the first frame",
       [] {
         // With no frame yet there is no NAK or parity error to hold the write back, so even the
         // first frame gets the new shape.
         return std::vector{W("0x60", "0x1B"), FS()};
       },
       {s64x8}},
      {"other register",
       [] {
         return std::vector{FS(), W("0x0061", "0x1B"), FS()};
       },
       {boot, boot}},
      {"device 0",
       [] {
         // The third argument is the device. A write to device 0 leaves the shape alone, while the
         // next case shows the same write to device 1 changing it.
         return std::vector{FS(), W("0x0060", "0x1B", "0 - Not Enumerated"), FS()};
       },
       {boot, boot}},
      {"device 1",
       [] {
         return std::vector{FS(), W("0x0060", "0x1B", "1 - Device 1"), FS()};
       },
       {boot, s64x8}},
      {"NAKed frame",
       [] {
         return std::vector{Nak(), W("0x0060", "0x1B"), FS()};
       },
       {boot, boot}},
      {"bad parity",
       [] {
         return std::vector{BadParity(), W("0x0060", "0x1B"), FS()};
       },
       {boot, boot}},
      {"a good frame counts again",
       [] {
         // The frame state is judged afresh at each Frame Start. The first write is dropped
         // because its frame has bad parity, so the second frame keeps the boot shape; the second
         // write follows a good frame and shapes the third.
         return std::vector{BadParity(), W("0x0060", "0x1B"), FS(), W("0x0060", "0x1B"), FS()};
       },
       {boot, boot, s64x8}},
      {"data 0x1FF",
       [] {
         // 0x1FF is 511: 511 >> 3 = 63 and 511 & 7 = 7. Cutting the data to eight bits first would
         // give row code 31 instead. Row code 63 is shown with 48 rows.
         return std::vector{W("0x0060", "0x1FF"), FS()};
       },
       {"63 - 48 rows / 7 - 16 columns"}},
      {"READ is passed over",
       [] {
         // The READ carries the register address and shape data used above, so only the
         // operation's name can keep it from changing the shape.
         MsgEvent read = R();
         read.ParameterValue[0] = "15";
         read.ParameterValue[1] = "0x60";
         read.ParameterValue[2] = "0x1B";
         return std::vector{read, FS()};
       },
       {boot}},
  };
  for (const Case& c : cases) EXPECT_EQ(Shapes(c.in()), c.out) << c.what;

  // The shape before any write comes from the settings, using the same codes as the register. This
  // must stay after the loop, whose cases expect boot codes 0 and 0.
  settings.iBootRows = 3;
  settings.iBootCols = 7;
  EXPECT_EQ(Shapes({FS()}), Shapes_{"3 - 64 rows / 7 - 16 columns"});
}

// Slots 10 and 11 protect the row and the column text separately. The first frame keeps its 80
// rows but takes 8 columns from the write; the second keeps its 4 columns and takes 64 rows from
// the write, so a forced text does not carry over to the next frame.
TEST_F(Analysis, ForcedTextsStay) {
  MsgEvent rowForced = FS();
  rowForced.ParameterValue[1] = "5 - 80 Rows";
  rowForced.ParameterValue[10] = "1";
  MsgEvent colForced = FS();
  colForced.ParameterValue[2] = "1 - 4 Columns";
  colForced.ParameterValue[11] = "1";
  EXPECT_EQ(Shapes({W("0x60", "0x1B"), rowForced, colForced}),
            (std::vector<std::string>{"5 - 80 Rows / 3 - 8 columns", "3 - 64 rows / 1 - 4 Columns"}));
}

TEST_F(Analysis, AcknowledgmentOfPingFrames) {
  for (int64_t ack : {0, 1}) {
    settings.flgAckAllFrames = ack;
    // Frame Starts stand at indexes 0, 2, 4 and 7. The note before the second PING shows that the
    // PING need not follow its frame directly.
    std::vector<MsgEvent> flat{FS(), W(), FS(), Ping(), FS(), Note("c"), Ping(), FS()};
    for (MsgEvent& e : flat) {
      // Slot 9 starts as "1" everywhere, so that a text the analysis leaves alone can be told from
      // one it sets to "0 - No".
      if (e.Name == "Frame Start") e.ParameterValue[9] = "1";
    }
    std::vector<ChannelLog> logs;
    AnalyzeScript(flat, settings, logs);
    const std::string cleared = ack == 1 ? "0 - No" : "1";
    // The first frame's WRITE is no PING; a frame with a PING later in it
    // counts; the last frame has none after it.
    EXPECT_EQ(flat[0].ParameterValue[9], "1");
    EXPECT_EQ(flat[2].ParameterValue[9], cleared);
    EXPECT_EQ(flat[4].ParameterValue[9], cleared);
    EXPECT_EQ(flat[7].ParameterValue[9], "1");
  }
}

// StartFrame and EndFrame are the sums of the repeat counts of the Frame Starts before Log Begin
// and Log End: 5, then 5 + 3 = 8 in the first filled case. Log End closes the latest record, so
// with two Log Begins the first stays open.
TEST_F(Analysis, ChannelLogs) {
  struct Log {
    int64_t start;
    int64_t end;
  };
  struct Case {
    const char* what;
    std::function<std::vector<MsgEvent>()> in;
    std::vector<Log> out;
  };
  const Case cases[] = {
      {"empty", [] { return std::vector<MsgEvent>{}; }, {}},
      {"start and end",
       [] {
         return std::vector{FS("5"), LogB(), FS("3"), LogE()};
       },
       {{5, 8}}},
      {"before the first frame",
       [] {
         return std::vector{LogB(), FS("2"), LogE()};
       },
       {{0, 2}}},
      {"loops are not unrolled", [] { return std::vector{FS("4"), LogB(), LB(), FS("2"), LE(), LogE()}; }, {{4, 6}}},
      {"no Log End",
       [] {
         // A record that is never closed reports EndFrame 1, so the end can be smaller than the
         // start.
         return std::vector{FS("3"), LogB(), FS()};
       },
       {{3, 1}}},
      {"Log End first has nothing to close",
       [] {
         return std::vector{LogE(), FS(), LogB(), FS()};
       },
       {{1, 1}}},
      {"a second Log End closes the last record again",
       [] {
         // The end moves from 2 to 2 + 3 = 5, as closing a record does not detach it from later
         // Log Ends.
         return std::vector{LogB(), FS("2"), LogE(), FS("3"), LogE()};
       },
       {{0, 5}}},
      {"repeat counts past 64 bits wrap",
       [] {
         // The sum 2^63 - 1 + 2 wraps to INT64_MIN + 1. Signed overflow is undefined in C++, so a
         // plain signed addition would not guarantee this.
         return std::vector{FS("9223372036854775807"), FS("2"), LogB()};
       },
       {{INT64_MIN + 1, 1}}},
      {"two Log Begins: the later one closes",
       [] { return std::vector{FS(), LogB(), FS(), LogB(), FS(), LogE()}; },
       {{1, 1}, {2, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<MsgEvent> flat = c.in();
    std::vector<ChannelLog> logs;
    AnalyzeScript(flat, settings, logs);
    // Must be fatal, since the loop below indexes the expected records by the number of actual
    // ones.
    ASSERT_EQ(logs.size(), c.out.size()) << c.what;
    for (size_t k = 0; k < logs.size(); ++k) {
      EXPECT_EQ(logs[k].StartFrame, c.out[k].start) << c.what << " " << k;
      EXPECT_EQ(logs[k].EndFrame, c.out[k].end) << c.what << " " << k;
    }
  }
}

// The overload without a list reads the script from the Messages store and leaves its records in
// Messages::DataLog. Device and port are the numbers that lead their texts, so "15 - All Data
// Ports" becomes 15.
TEST_F(Analysis, LogFieldsAndTheGlobals) {
  MsgEvent all = LogB();
  all.ParameterValue[0] = "12 - Device 12";
  all.ParameterValue[1] = "15 - All Data Ports";
  all.ParameterValue[2] = "Static0";
  Messages::ScriptList = {FS(), LogB(), all, LogE()};
  // The count is a field of its own, and filling the vector does not update it.
  Messages::ScriptListCount = 4;
  AnalyzeScript(settings);
  ASSERT_EQ(Messages::DataLog.size(), 2u);
  EXPECT_EQ(Messages::DataLog[0].DeviceAddress, 1);
  EXPECT_EQ(Messages::DataLog[0].DataPort, 1);
  EXPECT_EQ(Messages::DataLog[0].Compare, "PRBS");
  EXPECT_EQ(Messages::DataLog[1].DeviceAddress, 12);
  EXPECT_EQ(Messages::DataLog[1].DataPort, 15);
  EXPECT_EQ(Messages::DataLog[1].Compare, "Static0");
  EXPECT_EQ(Messages::DataLog[1].EndFrame, 1);
}

}  // namespace
}  // namespace plomar::test
