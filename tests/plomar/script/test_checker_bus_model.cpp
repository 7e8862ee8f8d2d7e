// The checks that follow what a script does to the bus: enumerations and
// device-number writes, frame shapes and frame-control writes, data-port and
// channel configurations, page and channel preparation addresses, and the
// data-port register writes. Scripts built with the catalogue go in; the
// marks and messages of their rows and the bus model come out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "checker_fixture.h"
#include "plomar/model/stream_collection.h"

namespace plomar::test {
namespace {

using List = std::vector<int64_t>;
using Texts = std::vector<std::string>;

// ---- Operations ----

Op Enum(const char* address, const char* group = "0 - None") {
  return {Messages::F_DeviceEnumeration, {{0, address}, {1, group}}};
}
Op Shape(const char* address, const char* bank, const char* row, const char* col, const char* period = "0") {
  return {Messages::F_SetFrameShape, {{0, address}, {1, bank}, {2, row}, {3, col}, {4, period}}};
}
Op DP(const char* address, const char* port, const char* bank, const char* stream,
      const char* invert = "0 - Current Bank") {
  return {Messages::F_DataPortSetup, {{0, address}, {1, port}, {2, bank}, {4, stream}, {5, invert}}};
}
// CONFIGURE CHANNELS with the listed channels (1 to 8) activated.
Op Ch(const char* address, const char* port, const char* bank, std::vector<int> on) {
  Op op{Messages::F_ConfigureChannels, {{0, address}, {1, port}, {2, bank}}};
  for (int c : on) op.slots.push_back({2 + c, "1 - Activate"});
  return op;
}
Op Wr(const char* address, const char* reg, const char* data) {
  return {Messages::F_Write, {{0, address}, {1, reg}, {2, data}}};
}
Op Page(const char* address) { return {Messages::F_SetPageAddress, {{0, address}}}; }
Op Prep(const char* address) { return {Messages::F_PrepareChannels, {{0, address}}}; }

// ---- Messages ----

std::string S(int64_t v) { return std::to_string(v); }
std::string NotAssigned(int a) {
  return "Error: The slave address " + S(a) + " has not been assigned in a regular enumeration sequence. ";
}
std::string Group(int g) { return "Warning: The group " + S(g) + " does not contain any slaves. "; }
std::string StreamShape(int s, int p) {
  return "Error: Stream definition for Slave " + S(s) + "/Port " + S(p) + " is not compatible with new frame shape. ";
}
std::string SubNew(int s, int p) {
  return "Error: The subframe configuration of Slave " + S(s) + "/Port " + S(p) +
         " is not compatible with the new frame shape. ";
}
const std::string kDiff = "Error: Slaves are configured with different frame shapes. ";
const std::string kNoSspBeing = "Warning: without SSP bits being set, the analyzer data ports will not operate. ";
std::string ChAct(int s, int p) {
  return "Warning: The channels of Slave " + S(s) + "/Port " + S(p) + " have been activated outside a bank switch.";
}
const std::string kIllegalAddress = "Error: The Slave address has an illegal value. ";
const std::string kIllegalGroup = "Error: The Slave group has an illegal value. ";
std::string Assigned(int n) { return "Error: The Slave address " + S(n) + " has already been assigned. "; }
std::string OneSlave(int d) { return "Warning: SCP_FrameCtrl written in Slave " + S(d) + " only. "; }
std::string Outside(int s, int p) {
  return "Warning: Slave " + S(s) + "/Port " + S(p) + " is activated oustside a bank switch. ";
}
std::string SspSlave(int s, int p, int n) {
  return "Error: The SSP Period is incompatible with Slave " + S(s) + "/Port " + S(p) +
         " configuration (should be N x " + S(n) + "). ";
}
std::string Interval(int s, int p) {
  return "Error: Slave " + S(s) + "/Port " + S(p) + " interval is modified while the port is active. ";
}
std::string HCtrl(int s, int p) {
  return "Error: Slave " + S(s) + "/Port " + S(p) + " Hstart/Hstop is modified while the port is active. ";
}
std::string Sub(int s, int p) {
  return "Error: The subframe configuration of Slave " + S(s) + "/Port " + S(p) +
         " is not compatible with the frame shape. ";
}
std::string NoStream(const char* ref) { return "Error: The stream library holds no stream " + std::string(ref) + ". "; }

const char* const kBank1 = "1 - Bank 1";
const char* const kAll = "15 - All Data Ports";

// A stream library: set A on the boot shape (48 rows, 2 columns, 96 bit
// slots) with 13 streams, set B on 48 x 4, set C missing, set D empty.
// Intervals: A0 128 (repeats every 4 frames), A1 64 (2), A2 0, A12 5 (5).
class BusModel : public ScriptChecker {
 protected:
  void SetUp() override {
    ScriptChecker::SetUp();
    auto a = std::make_unique<StreamCollection>();
    for (int i = 0; i < 13; ++i) {
      Stream s;
      s.iSampleInterval = i == 0 ? 128 : i == 1 ? 64 : i == 2 ? 0 : i == 12 ? 5 : 96;
      s.iHStart = 0;
      s.iHStop = 1;
      a->DataStream.push_back(s);
    }
    a->iNumberOfStream = 13;
    auto b = std::make_unique<StreamCollection>();
    b->iFrameColumns = 1;
    Stream wide;
    wide.iSampleInterval = 128;
    wide.iHStart = 2;
    wide.iHStop = 3;
    b->DataStream.push_back(wide);
    b->iNumberOfStream = 1;
    Module1::Streams[0] = std::move(a);
    Module1::Streams[1] = std::move(b);
    Module1::Streams[3] = std::make_unique<StreamCollection>();
  }

  // One script per case: the mark and messages of its last row.
  struct Last {
    const char* name;
    std::vector<Op> script;
    const char* mark;
    Texts messages;
  };

  void RunLast(const std::vector<Last>& cases) {
    for (const Last& c : cases) {
      SCOPED_TRACE(c.name);
      Build(c.script);
      const auto entries = Entries(Check());
      const int64_t last = static_cast<int64_t>(Messages::EventList.size()) - 1;
      Texts got;
      for (const Entry& e : entries) {
        if (e.id == last) got = e.messages;
      }
      EXPECT_EQ(got, c.messages);
      EXPECT_EQ(Marks().back(), c.mark);
    }
  }

  List Targets(const char* address) { return checker::BuildSlaveTargets(std::stoll(address), state.iSlaveTable); }
};

TEST_F(BusModel, FrameShapeAddressesAndSubframes) {
  RunLast({
      {"address 15 with no slave assigned", {Shape("15 - Broadcast", "0", "1", "0", "7")}, "", {}},
      {"address 14", {Shape("14 - Master", "0", "1", "0")}, "", {}},
      {"address 12, an empty group", {Shape("12 - Group 1 or Device 12", "0", "1", "0")}, "W", {Group(1)}},
      {"address 5 unassigned", {Shape("5", "0", "1", "0")}, "E", {NotAssigned(5)}},
      {"a stream of another shape; its subframe not looked at",
       {Enum("2"), DP("2", "1", "0", "B0 - wide"), Shape("2", "0", "0", "0")},
       "E",
       {StreamShape(2, 1)}},
      {"a stream of the new shape", {Enum("2"), DP("2", "1", "0", "A0 - x"), Shape("2", "0", "0", "0")}, "", {}},
      {"HStop 2 at column code 0",
       {Enum("2"), Wr("2", "0x136", "0x02"), Shape("2", kBank1, "0", "0")},
       "E",
       {SubNew(2, 1)}},
      {"HStop 1 at column code 0", {Enum("2"), Wr("2", "0x136", "0x01"), Shape("2", kBank1, "0", "0")}, "", {}},
      {"HStop 15 at column code 7", {Enum("2"), Wr("2", "0x136", "0x0F"), Shape("2", kBank1, "0", "7")}, "", {}},
      {"HStop 15 at column code 6",
       {Enum("2"), Wr("2", "0x136", "0x0F"), Shape("2", kBank1, "0", "6")},
       "E",
       {SubNew(2, 1)}},
      {"slaves then ports, in target order",
       {Enum("3"), Enum("1"), Wr("15", "0x236", "0x03"), Wr("15", "0x136", "0x03"), Shape("15", kBank1, "0", "0")},
       "E",
       {SubNew(1, 1), SubNew(1, 2), SubNew(3, 1), SubNew(3, 2)}},
  });
  Build({Shape("15 - Broadcast", "1", "1", "0", "7")});
  Check();
  EXPECT_EQ(state.iSSPPeriod, 7);
  EXPECT_EQ(state.iSlaveBank[1], 0);
  EXPECT_EQ(state.iSlaveFrameShape[1], 0);

  Build({Enum("2"), Shape("2", kBank1, "3 - x rows", "2 - 6 columns")});
  Check();
  EXPECT_EQ(state.iSlaveBank[2], 1);
  EXPECT_EQ(state.iSlaveFrameShape[2], 26);
  EXPECT_EQ(state.iPortBank[2][0], 1);
  EXPECT_EQ(state.iSlaveFrameShape[1], 0);  // not reached

  Build({LB(), Shape("15", "0", "0", "0")});
  Check();
  EXPECT_EQ(state.iLoopFrames, 1);  // two frames, one taken back
}

// Shapes 8 and 9, in both orders, on two assigned slaves: a shape set on one
// slave alone must match the other's.
TEST_F(BusModel, SlavesLeftWithDifferentShapes) {
  RunLast({
      {"8 then 9 on slave 2",
       {Enum("1"), Enum("2"), Shape("15", "0", "1", "0"), Shape("2", "0", "1", "1")},
       "E",
       {kDiff}},
      {"9 then 8 on slave 2",
       {Enum("1"), Enum("2"), Shape("15", "0", "1", "1"), Shape("2", "0", "1", "0")},
       "E",
       {kDiff}},
      {"the same shape", {Enum("1"), Enum("2"), Shape("15", "0", "1", "1"), Shape("2", "0", "1", "1")}, "", {}},
      {"one assigned slave", {Enum("2"), Shape("2", "0", "1", "1")}, "", {}},
      {"write 0x60: 8 then 9",
       {Enum("1"), Enum("2"), Wr("15", "0x60", "0x08"), Wr("2", "0x60", "0x09")},
       "E",
       {OneSlave(2), kDiff}},
      {"write 0x60: 9 then 8",
       {Enum("1"), Enum("2"), Wr("15", "0x60", "0x09"), Wr("2", "0x60", "0x08")},
       "E",
       {OneSlave(2), kDiff}},
  });
}

// Active ports, all made by real rows into bank 1 and put in force by one
// broadcast shape: slave 1 port 1 (A0, N 4), slave 2 port 3 (A1, N 2) and
// slave 2 port 4 (A12, N 5: the full index counts).
std::vector<Op> ThreeActivePorts(const char* period) {
  return {Enum("2"),
          Enum("1"),
          DP("1", "1", kBank1, "A0 - a"),
          Ch("1", "1", kBank1, {1}),
          DP("2", "3", kBank1, "A1 - b"),
          Ch("2", "3", kBank1, {1, 2}),
          DP("2", "4", kBank1, "A12 - c"),
          Ch("2", "4", kBank1, {1}),
          Shape("15", kBank1, "0", "0", period)};
}

TEST_F(BusModel, FrameShapeSspPeriod) {
  RunLast({
      {"P 0, three active ports: one warning", ThreeActivePorts("0"), "W", {kNoSspBeing}},
      {"P 0, no active port", {Enum("1"), Shape("15", "0", "0", "0")}, "", {}},
      {"P 8", ThreeActivePorts("8"), "E", {Ssp(2, 4, 5)}},
      {"P 6", ThreeActivePorts("6"), "E", {Ssp(1, 1, 4), Ssp(2, 4, 5)}},
      {"P 2", ThreeActivePorts("2"), "E", {Ssp(1, 1, 4), Ssp(2, 4, 5)}},
      {"P 20", ThreeActivePorts("20"), "", {}},
  });
  Build(ThreeActivePorts("20"));
  Check();
  EXPECT_EQ(state.iPortInterval[2][4], 5);
  EXPECT_EQ(state.iPortChannelEn[2][3], 2);
  EXPECT_EQ(state.iBankStreamSet[2][4][1], 0);
  EXPECT_EQ(state.iBankStreamSet[2][4][0], -1);
}

// "Set SSP" against ports made active by real rows: slave 0 port 1 (N 4),
// slave 1 port 3 (N 2), slave 5 port 0 (N 5), put in force by bank switches
// whose period suits them all.
TEST_F(BusModel, SetSspAgainstActivePorts) {
  const std::vector<Op> onePort = {Enum("0"), DP("0", "1", kBank1, "A0"), Ch("0", "1", kBank1, {1}),
                                   Shape("0", kBank1, "0", "0", "60")};
  const std::vector<Op> threePorts = {Enum("0"),
                                      Enum("1"),
                                      Enum("5"),
                                      DP("0", "1", kBank1, "A0"),
                                      Ch("0", "1", kBank1, {1}),
                                      DP("1", "3", kBank1, "A1"),
                                      Ch("1", "3", kBank1, {1, 2, 3}),
                                      DP("5", "0", kBank1, "A12"),
                                      Ch("5", "0", kBank1, {1}),
                                      Shape("0", kBank1, "0", "0", "60"),
                                      Shape("15", kBank1, "0", "0", "60")};
  // Channels without an interval on slave 0, an interval without channels on slave 2.
  const std::vector<Op> halfActive = {Enum("0"), Enum("2"), Ch("0", "1", "0", {1}), DP("2", "2", kBank1, "A0"),
                                      Shape("15", kBank1, "0", "0", "60")};
  auto then = [](std::vector<Op> script, const char* period) {
    script.push_back(Ssp(period));
    return script;
  };
  RunLast({
      {"8, one port", then(onePort, "8"), "", {}},
      {"6, one port", then(onePort, "6"), "E", {Ssp(0, 1, 4)}},
      {"2, one port", then(onePort, "2"), "E", {Ssp(0, 1, 4)}},
      {"0, three ports: one warning", then(threePorts, "0"), "W", {kNoSspBits}},
      {"0, no port", then({}, "0"), "", {}},
      {"4, slave-major", then(threePorts, "4"), "E", {Ssp(5, 0, 5)}},
      {"3, slave-major", then(threePorts, "3"), "E", {Ssp(0, 1, 4), Ssp(1, 3, 2), Ssp(5, 0, 5)}},
      {"3, half-active ports", then(halfActive, "3"), "", {}},
  });
  EXPECT_EQ(state.iPortChannelEn[0][1], 1);
  EXPECT_EQ(state.iPortInterval[2][2], 128);
  EXPECT_EQ(state.iSSPPeriod, 3);
}

TEST_F(BusModel, InvertBankTakesTheOtherBank) {
  // Bank-1 settings of slave 2 port 1 with its invert flag set; a shape to
  // bank 0 puts bank 1 in force.
  const std::vector<Op> setup = {Enum("2"), DP("2", "1", kBank1, "A0 - a", "1 - Invert Bank"),
                                 Ch("2", "1", kBank1, {1})};
  std::vector<Op> script = setup;
  script.push_back(Shape("2", "0", "0", "0", "6"));
  RunLast({{"macro bank switch", script, "E", {Ssp(2, 1, 4)}}});
  EXPECT_EQ(state.iPortBank[2][1], 1);
  EXPECT_EQ(state.iPortBank[2][0], 0);
  EXPECT_EQ(state.iPortInterval[2][1], 128);

  script = {Enum("2"), DP("2", "1", kBank1, "A0 - a"), Ch("2", "1", kBank1, {1}),
            Ssp("6"),  Wr("2", "0x0102", "0x10"),      Wr("2", "0x60", "0x00")};
  RunLast({{"port control then a frame control write", script, "E", {OneSlave(2), Ssp(2, 1, 4)}}});
  EXPECT_EQ(state.iPortBank[2][1], 1);
}

TEST_F(BusModel, DataPortConfiguration) {
  RunLast({
      {"None, unassigned address", {DP("5", "1", "0", "None")}, "", {}},
      {"empty definition", {DP("5", "1", "0", "")}, "", {}},
      {"lower-case letter", {DP("5", "1", "0", "a0 - x")}, "", {}},
      {"letter after D", {DP("5", "1", "0", "E0 - x")}, "", {}},
      {"A1 to unassigned address 5", {DP("5", "1", "0", "A1 - x")}, "E", {NotAssigned(5)}},
      {"channels to an empty group 1", {Ch("12", "1", "0", {1})}, "W", {Group(1)}},
      {"channels to the master", {Ch("14", "1", "0", {1})}, "", {}},
      {"channels to all, none assigned", {Ch("15", "1", "0", {1})}, "", {}},
      {"channels in the bank in force: counted, warned", {Enum("2"), Ch("2", "1", "0", {1, 3})}, "W", {ChAct(2, 1)}},
      {"no channel in the bank in force", {Enum("2"), Ch("2", "1", "0", {})}, "", {}},
      {"channels in the bank not in force", {Enum("2"), Ch("2", "1", kBank1, {1, 3})}, "", {}},
      {"port 15: used ports 1, 4 and 15 in that order",
       {Enum("2"), Ch("2", "1", kBank1, {1}), Ch("2", "4", kBank1, {1}), Ch("2", kAll, "0", {2})},
       "W",
       {ChAct(2, 1), ChAct(2, 4), ChAct(2, 15)}},
      {"slave 1's ports before slave 3's",
       {Enum("3"), Enum("1"), Ch("15", "2", "0", {1})},
       "W",
       {ChAct(1, 2), ChAct(3, 2)}},
      {"into the bank not in force of an active port",
       {Enum("2"), Ch("2", "1", "0", {1}), Ssp("6"), DP("2", "1", kBank1, "A0 - x")},
       "",
       {}},
      {"into the bank in force of an active port, SSP 6",
       {Enum("2"), Ch("2", "1", "0", {1}), Ssp("6"), DP("2", "1", "0", "A0 - x")},
       "E",
       {Ssp(2, 1, 4)}},
      {"SSP 8", {Enum("2"), Ch("2", "1", "0", {1}), Ssp("8"), DP("2", "1", "0", "A0 - x")}, "", {}},
      {"no SSP", {Enum("2"), Ch("2", "1", "0", {1}), DP("2", "1", "0", "A0 - x")}, "", {}},
      {"port 15 reaches each used port",
       {Enum("2"), Ch("2", "1", "0", {1}), Ch("2", "4", "0", {1}), Ssp("6"), DP("2", kAll, "0", "A0 - x")},
       "E",
       {Ssp(2, 1, 4), Ssp(2, 4, 4)}},
      {"interval 0 gives no SSP check",
       {Enum("2"), Ch("2", "1", "0", {1}), Ssp("6"), DP("2", "1", "0", "A2 - zero")},
       "",
       {}},
  });

  Build({Enum("2"), Ch("2", "1", "0", {1, 3})});
  Check();
  EXPECT_EQ(state.iPortChannelEn[2][1], 2);
  EXPECT_EQ(state.iBankChannelEn[2][1][0], 2);

  Build({Enum("2"), Ch("2", "1", "0", {1}), Ch("2", "1", kBank1, {1, 2, 3})});
  Check();
  EXPECT_EQ(state.iPortChannelEn[2][1], 1);  // the bank not in force waits
  EXPECT_EQ(state.iBankChannelEn[2][1][1], 3);

  Build({Enum("2"), Ch("2", "1", "0", {1}), DP("2", "1", "0", "A2 - zero")});
  Check();
  EXPECT_EQ(state.iBankSampleCtrl[2][1][0], -1);
  EXPECT_EQ(state.iPortInterval[2][1], 0);

  // A CONFIGURE DATA PORT into the bank in force of an inactive port changes
  // only the banks; to port 3 it marks port 3 alone.
  Build({Enum("2"), DP("2", "3", "0", "A0 - x", "1 - Invert Bank")});
  Check();
  EXPECT_EQ(state.iBankSampleCtrl[2][3][0], 127);
  EXPECT_EQ(state.iBankHStop[2][3][0], 1);
  EXPECT_EQ(state.iPortInterval[2][3], 0);
  EXPECT_EQ(state.iPortInvertBank[2][3], 1);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(state.iPortUsed[2][p], p == 3 ? 1 : 0) << p;

  // Nothing at all is recorded for an unassigned address or "None".
  Build({DP("5", "1", "0", "A1 - x"), Enum("2"), DP("2", "1", "0", "None")});
  Check();
  EXPECT_EQ(state.iPortUsed[5][1], 0);
  EXPECT_EQ(state.iPortUsed[2][1], 0);
}

// A definition naming a stream its set does not hold gets an error naming
// the stream; the rows below are still checked.
TEST_F(BusModel, StreamMissingFromItsSet) {
  Build({Enum("2"), DP("2", "1", "0", "A13 - gone"), DP("2", "1", "0", "C0 - no set"), DP("2", "1", "0", "D4"),
         DP("7", "1", "0", "A99"), Page("9")});
  const auto entries = Entries(Check());
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].messages, Texts{NoStream("A13")});
  EXPECT_EQ(entries[1].messages, Texts{NoStream("C0")});
  EXPECT_EQ(entries[2].messages, Texts{NoStream("D4")});
  EXPECT_EQ(entries[3].messages, (Texts{NotAssigned(7), NoStream("A99")}));
  EXPECT_EQ(entries[4].messages, Texts{NotAssigned(9)});
  EXPECT_EQ(Marks(), (Texts{"", "E", "E", "E", "E", "E"}));
  EXPECT_EQ(state.iPortUsed[2][1], 0);
}

TEST_F(BusModel, DeviceEnumeration) {
  RunLast({
      {"defaults", {Enum("1 - Device 1")}, "", {}},
      {"reached afterwards", {Enum("1 - Device 1"), Page("1 - Device 1")}, "", {}},
      {"twice", {Enum("1"), Enum("1")}, "E", {Assigned(1)}},
      {"address 0 twice", {Enum("0"), Enum("0")}, "E", {Assigned(0)}},
      {"address 12", {Enum("12")}, "E", {kIllegalAddress}},
      {"address 13 with a group", {Enum("13", "1 - Address 12")}, "E", {kIllegalAddress}},
      {"address 14", {Enum("14")}, "E", {kIllegalAddress}},
      {"address 15 with group 3", {Enum("15", "3 - Reserved")}, "E", {kIllegalAddress, kIllegalGroup}},
      {"group 3", {Enum("4", "3 - Reserved")}, "E", {kIllegalGroup}},
      {"group 1 reached by address 12", {Enum("4", "1 - Address 12"), Page("12")}, "", {}},
      {"groups add up", {Enum("4", "1 - Address 12"), Enum("4", "2 - Address 13")}, "E", {Assigned(4)}},
  });
  EXPECT_EQ(Targets("12"), List{4});
  EXPECT_EQ(Targets("13"), List{4});

  Build({Enum("0"), Enum("12", "1"), Enum("15"), Enum("4", "3 - Reserved")});
  Check();
  EXPECT_EQ(state.iSlaveTable[0][0], 1);
  EXPECT_EQ(state.iSlaveTable[0][4], 1);
  EXPECT_EQ(state.iSlaveTable[3][4], 1);
  EXPECT_EQ(Targets("15"), List{4});
  EXPECT_EQ(Targets("12"), List{});
}

TEST_F(BusModel, PageAddressAndPrepareChannels) {
  RunLast({
      {"page, default address, nothing enumerated", {Page("1 - Device 1")}, "E", {NotAssigned(1)}},
      {"prepare to 13, an empty group", {Prep("13 - Group 2 or Device 13")}, "W", {Group(2)}},
      {"prepare to 14", {Prep("14 - Master")}, "", {}},
      {"page to 15, nothing assigned", {Page("15 - Broadcast")}, "", {}},
      {"prepare to 15", {Enum("3"), Prep("15")}, "", {}},
      {"page to 0", {Page("0")}, "E", {NotAssigned(0)}},
      {"page to 0 after device 0 got its number", {Wr("0", "0x46", "0x00"), Page("0")}, "", {}},
      {"prepare to an assigned device", {Enum("3"), Prep("3")}, "", {}},
      {"prepare to a group with a member", {Enum("3", "2 - Address 13"), Prep("13")}, "", {}},
  });
}

TEST_F(BusModel, WriteOperandsAndDeviceNumbers) {
  RunLast({
      {"defaults", {W()}, "", {}},
      {"address 3 unassigned", {Wr("3", "0x1234", "0x00")}, "E", {NotAssigned(3)}},
      {"address 13, an empty group", {Wr("13", "0x00", "0x00")}, "W", {Group(2)}},
      {"address 14 and above", {Wr("14", "0x46", "0x00"), Wr("15", "0x10", "0x00")}, "", {}},
      {"0x05 at address 0", {Wr("0", "0x46", "0x05"), Page("5")}, "", {}},
      {"0x05 at address 0 twice", {Wr("0", "0x46", "0x05"), Wr("0", "0x46", "0x05")}, "E", {Assigned(5)}},
      {"0x15 at address 0 joins group 1", {Wr("0", "0x46", "0x15"), Page("12")}, "", {}},
      {"0x0C", {Wr("0", "0x46", "0x0C")}, "E", {kIllegalAddress}},
      {"0x3C", {Wr("0", "0x46", "0x3C")}, "E", {kIllegalGroup, kIllegalAddress}},
      {"\"70\" as register text", {Wr("0", "70", "0x05"), Page("5")}, "", {}},
      {"the move 2 to 7 frees 2", {Enum("2"), Wr("2", "0x46", "0x07"), Wr("2", "0x10", "0x00")}, "E", {NotAssigned(2)}},
      {"the move 2 to 7 assigns 7", {Enum("2"), Wr("2", "0x46", "0x07"), Page("7")}, "", {}},
      {"7 taken", {Enum("2"), Enum("7"), Wr("2", "0x46", "0x07")}, "E", {Assigned(7)}},
      {"0x12 at 2 adds nothing", {Enum("2", "2 - Address 13"), Wr("2", "0x46", "0x12")}, "", {}},
  });

  struct Groups {
    const char* name;
    std::vector<Op> script;
    List table;  // rows 0 to 3 of device 2
    List group1, group2;
  };
  const Groups cases[] = {
      {"0x12: into group 1, out of group 2", {Enum("2", "2"), Wr("2", "0x46", "0x12")}, {1, 1, 0, 0}, {2}, {}},
      {"0x02: out of both groups", {Enum("2", "2"), Wr("2", "0x46", "0x02")}, {1, 0, 0, 0}, {}, {}},
      {"0x07 with 7 taken: keeps its number, leaves both",
       {Enum("2", "1"), Enum("2", "2"), Enum("7"), Wr("2", "0x46", "0x07")},
       {1, 0, 0, 0},
       {},
       {}},
      {"0x17 with 7 taken: joins group 1", {Enum("2", "2"), Enum("7"), Wr("2", "0x46", "0x17")}, {1, 1, 0, 0}, {2}, {}},
  };
  for (const Groups& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.script);
    Check();
    EXPECT_EQ(
        (List{state.iSlaveTable[0][2], state.iSlaveTable[1][2], state.iSlaveTable[2][2], state.iSlaveTable[3][2]}),
        c.table);
    EXPECT_EQ(Targets("12"), c.group1);
    EXPECT_EQ(Targets("13"), c.group2);
  }
}

// A device-number write at a group, master or broadcast address changes no
// entry of the table, and the rows after it are still checked.
TEST_F(BusModel, DeviceNumberWriteAtGroupOrBroadcastAddress) {
  for (const char* address : {"12", "13", "14", "15"}) {
    SCOPED_TRACE(address);
    Build({Enum("4", "1 - Address 12"), Enum("6", "2 - Address 13"), Wr(address, "0x46", "0x05"),
           Wr(address, "0x46", "0x14"), Page("4"), Page("5")});
    const auto entries = Entries(Check());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, 5);
    EXPECT_EQ(entries[0].messages, Texts{NotAssigned(5)});
    EXPECT_EQ(Targets("15"), (List{4, 6}));
    EXPECT_EQ(Targets("12"), List{4});
    EXPECT_EQ(Targets("13"), List{6});
  }
}

// After a move the device's groups are those of its new number; group 3
// touches the reserved row only.
TEST_F(BusModel, GroupsFollowAMovedDevice) {
  Build({Enum("2", "2 - Address 13"), Wr("2", "0x46", "0x17"), Prep("12"), Prep("13")});
  auto entries = Entries(Check());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 3);
  EXPECT_EQ(entries[0].messages, Texts{Group(2)});
  EXPECT_EQ(Targets("12"), List{7});
  EXPECT_EQ(Targets("13"), List{});
  EXPECT_EQ((List{state.iSlaveTable[0][2], state.iSlaveTable[1][2], state.iSlaveTable[2][2]}), (List{0, 0, 0}));

  // A move with group 0 leaves every group.
  Build({Enum("2", "1 - Address 12"), Wr("2", "0x46", "0x07")});
  Check();
  EXPECT_EQ(Targets("12"), List{});
  EXPECT_EQ(Targets("15"), List{7});

  // Group 3 in place: the device keeps its number and its group 1.
  Build({Enum("2", "1 - Address 12"), Wr("2", "0x46", "0x32"), Page("2")});
  entries = Entries(Check());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 1);
  EXPECT_EQ(entries[0].messages, Texts{kIllegalGroup});
  EXPECT_EQ(Targets("12"), List{2});
  EXPECT_EQ(state.iSlaveTable[3][2], 1);

  // Group 3 with a move: the memberships go along, the reserved row is set.
  Build({Enum("2", "1 - Address 12"), Wr("2", "0x46", "0x37")});
  Check();
  EXPECT_EQ(Targets("12"), List{7});
  EXPECT_EQ(Targets("15"), List{7});
  EXPECT_EQ(state.iSlaveTable[3][7], 1);
}

// A WRITE to address 0 reaches device 0 when a device took that number, and
// never the devices of an earlier row's list.
TEST_F(BusModel, WriteToAddressZeroReachesDeviceZeroOnly) {
  Build({Enum("1"), Enum("2"), Page("15"), Wr("0", "0x60", "0x09"), Wr("0", "0x120", "0x01")});
  auto entries = Entries(Check());
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(state.iSlaveFrameShape[1], 0);
  EXPECT_EQ(state.iSlaveFrameShape[2], 0);
  EXPECT_EQ(state.iPortUsed[1][1], 0);
  EXPECT_TRUE(state.iSlaveTargets.empty());

  Build({Enum("1"), Enum("2"), Wr("0", "0x46", "0x00"), Page("15"), Wr("0", "0x60", "0x09")});
  entries = Entries(Check());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 4);
  EXPECT_EQ(entries[0].messages, (Texts{OneSlave(0), kDiff}));
  EXPECT_EQ(state.iSlaveFrameShape[0], 9);
  EXPECT_EQ(state.iSlaveFrameShape[1], 0);
}

TEST_F(BusModel, FrameControlAndClockStopWrites) {
  CheckerSettings restart;
  restart.flgEnableAutoRestart = 1;
  RunLast({
      {"0x70 data 0x50 to two slaves", {Enum("1"), Enum("2"), Wr("15", "0x70", "0x50")}, "", {}},
      {"address 1", {Enum("1"), Enum("2"), Wr("1", "0x60", "0x00")}, "W", {OneSlave(1)}},
      {"address 12, group of one", {Enum("4", "1"), Enum("5"), Wr("12", "0x60", "0x00")}, "W", {OneSlave(4)}},
      {"broadcast reaching one", {Enum("3"), Wr("15", "0x60", "0x08")}, "", {}},
      {"unassigned device: SSP pass still runs",
       {Enum("2"), DP("2", "1", kBank1, "A0"), Ch("2", "1", kBank1, {1}), Shape("2", kBank1, "0", "0", "8"), Ssp("6"),
        Wr("5", "0x60", "0x00")},
       "E",
       {NotAssigned(5), Ssp(2, 1, 4)}},
      {"SSP 6 on a write reaching another device",
       {Enum("2"), Enum("3"), DP("2", "1", kBank1, "A0"), Ch("2", "1", kBank1, {1}), Shape("15", kBank1, "0", "0", "8"),
        Ssp("6"), Wr("3", "0x70", "0x00")},
       "E",
       {OneSlave(3), Ssp(2, 1, 4)}},
      {"SSP 8",
       {Enum("2"), DP("2", "1", kBank1, "A0"), Ch("2", "1", kBank1, {1}), Shape("15", kBank1, "0", "0", "8"),
        Wr("15", "0x70", "0x00")},
       "",
       {}},
      {"SSP 0: no warning",
       {Enum("2"), DP("2", "1", kBank1, "A0"), Ch("2", "1", kBank1, {1}), Shape("15", kBank1, "0", "0", "8"), Ssp("0"),
        Wr("15", "0x70", "0x00")},
       "",
       {}},
      {"clock stop 0x02", {Wr("0", "0x44", "0x02")}, "W", {kPause}},
      {"clock stop 0x01", {Wr("0", "0x44", "0x01")}, "", {}},
      {"clock stop 0x06", {Wr("0", "0x44", "0x06")}, "W", {kPause}},
  });
  Build({Enum("1"), Enum("2"), Wr("15", "0x70", "0x50")});
  Check();
  for (int d : {1, 2}) {
    EXPECT_EQ(state.iSlaveBank[d], 1);
    EXPECT_EQ(state.iSlaveFrameShape[d], 0x50);
    EXPECT_EQ(state.iPortBank[d][3], 1);
  }
  EXPECT_EQ(state.iSlaveBank[3], 0);

  settings = restart;
  Build({Wr("0", "0x44", "0x02")});
  EXPECT_TRUE(Check().iEventErrorID.empty());
}

TEST_F(BusModel, PortControlAndDecoding) {
  struct Case {
    std::vector<Op> script;
    int slave, port;
    int64_t used, invert;
  };
  const Case cases[] = {
      {{Enum("2"), Wr("2", "0x0102", "0x10")}, 2, 1, 1, 1},
      {{Enum("2"), Wr("2", "0x0102", "0x10"), Wr("2", "0x0102", "0x00")}, 2, 1, 1, 0},
      {{Enum("2"), Wr("2", "0x0102", "0x10"), Wr("2", "0x0102", "0xEF")}, 2, 1, 1, 0},
      {{Enum("2"), Wr("2", "0x0305", "0x10")}, 2, 3, 1, 0},
      {{Enum("2"), Wr("2", "0x0320", "0x01")}, 2, 3, 1, 0},
      {{Wr("2", "0x0102", "0x10")}, 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Build(c.script);
    Check();
    EXPECT_EQ(state.iPortUsed[c.slave][c.port], c.used);
    EXPECT_EQ(state.iPortInvertBank[c.slave][c.port], c.invert);
  }

  // Port 15: the used ports 1, 4 and 15 of each device reached.
  Build({Enum("2"), Enum("3"), Wr("2", "0x0105", "0"), Wr("2", "0x0405", "0"), Wr("3", "0x0605", "0"),
         Wr("15", "0x0F02", "0x10")});
  Check();
  for (int d : {2, 3}) {
    for (int p = 0; p < 16; ++p) {
      const bool want = p == 15 || (d == 2 && (p == 1 || p == 4)) || (d == 3 && p == 6);
      EXPECT_EQ(state.iPortInvertBank[d][p], want ? 1 : 0) << d << "/" << p;
    }
  }

  // 0x0320 and 0x0330: port 3, channel enable, banks 0 and 1.
  Build({Enum("2"), Wr("2", "0x0320", "0x01"), Wr("2", "0x0330", "0x03")});
  const auto entries = Entries(Check());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].messages, Texts{Outside(2, 3)});
  EXPECT_EQ(state.iBankChannelEn[2][3][0], 1);
  EXPECT_EQ(state.iBankChannelEn[2][3][1], 3);

  // 0x00FF and 0x0FFF are not decoded.
  Build({Enum("2"), Wr("2", "0x00FF", "0x10"), Wr("2", "0x0FFF", "0x10")});
  EXPECT_TRUE(Check().iEventErrorID.empty());
  for (int p = 0; p < 16; ++p) EXPECT_EQ(state.iPortUsed[2][p], 0);
}

TEST_F(BusModel, DataPortRegisterWrites) {
  // Slave 2 on 48 x 4 (column code 1, last column 3) with port 1's interval 5
  // in force (N 5) and an SSP period of 8.
  const std::vector<Op> base = {Enum("2"), Shape("15", "0", "0", "1 - 4 columns", "8"), Wr("2", "0x122", "0x04")};
  auto with = [&](std::vector<Op> more) {
    std::vector<Op> s = base;
    s.insert(s.end(), more.begin(), more.end());
    return s;
  };
  RunLast({
      {"0x120 data 3", {Enum("2"), Wr("2", "0x120", "0x03")}, "W", {Outside(2, 1)}},
      {"0x120 data 0", {Enum("2"), Wr("2", "0x120", "0x00")}, "W", {Outside(2, 1)}},
      {"0x130, bank not in force", {Enum("2"), Wr("2", "0x130", "0x03")}, "", {}},
      {"interval written with SSP 8", base, "E", {SspSlave(2, 1, 5)}},
      {"channel enable, SSP 8", with({Wr("2", "0x120", "0x01")}), "E", {Outside(2, 1), SspSlave(2, 1, 5)}},
      {"channel enable, SSP 10", with({Ssp("10"), Wr("2", "0x120", "0x01")}), "W", {Outside(2, 1)}},
      {"channel enable, SSP 0", with({Ssp("0"), Wr("2", "0x120", "0x01")}), "W", {Outside(2, 1)}},
      {"interval while active",
       with({Ssp("10"), Wr("2", "0x120", "0x01"), Wr("2", "0x122", "0x09")}),
       "W",
       {Interval(2, 1)}},
      {"interval into the bank not in force", with({Wr("2", "0x120", "0x01"), Wr("2", "0x132", "0x09")}), "", {}},
      {"HCtrl 0x25", {Enum("2"), Shape("15", "0", "0", "1"), Wr("2", "0x126", "0x25")}, "E", {Sub(2, 1)}},
      {"HCtrl 0x13", {Enum("2"), Shape("15", "0", "0", "1"), Wr("2", "0x126", "0x13")}, "", {}},
      {"HCtrl 0x25 while active",
       {Enum("2"), Shape("15", "0", "0", "1"), Wr("2", "0x120", "0x01"), Wr("2", "0x126", "0x25")},
       "E",
       {HCtrl(2, 1), Sub(2, 1)}},
      {"HCtrl 0x13 while active: an \"Error:\" text as a warning",
       {Enum("2"), Shape("15", "0", "0", "1"), Wr("2", "0x120", "0x01"), Wr("2", "0x126", "0x13")},
       "W",
       {HCtrl(2, 1)}},
      {"port 15 over two slaves",
       {Enum("1"), Enum("3"), Wr("1", "0x105", "0"), Wr("1", "0x405", "0"), Wr("3", "0x205", "0"),
        Wr("15", "0xF20", "0x01")},
       "W",
       {Outside(1, 1), Outside(1, 4), Outside(1, 15), Outside(3, 2), Outside(3, 15)}},
      {"other port registers", {Enum("2"), Wr("2", "0x124", "0x01"), Wr("2", "0x128", "0x01")}, "", {}},
  });

  Build(with({Wr("2", "0x120", "0x00"), Wr("2", "0x123", "0x01"), Wr("2", "0x122", "0x05")}));
  Check();
  EXPECT_EQ(state.iBankSampleCtrl[2][1][0], 0x0105);
  Build(with({Wr("2", "0x123", "0x01"), Wr("2", "0x122", "0x05"), Wr("2", "0x122", "0x09")}));
  Check();
  EXPECT_EQ(state.iPortInterval[2][1], 266);
  Build(with({Wr("2", "0x123", "0x01"), Wr("2", "0x122", "0x05"), Wr("2", "0x122", "0x09"), Wr("2", "0x123", "0x02")}));
  Check();
  EXPECT_EQ(state.iBankSampleCtrl[2][1][0], 0x0209);
  EXPECT_EQ(state.iPortInterval[2][1], 522);

  // HCtrl 0x25: HStart 2, HStop 5 in force.
  Build({Enum("2"), Wr("2", "0x126", "0x25")});
  Check();
  EXPECT_EQ(state.iPortHStart[2][1], 2);
  EXPECT_EQ(state.iPortHStop[2][1], 5);

  // The interval into the bank not in force waits.
  Build(with({Wr("2", "0x132", "0x09")}));
  Check();
  EXPECT_EQ(state.iPortInterval[2][1], 5);
  EXPECT_EQ(state.iBankSampleCtrl[2][1][1], 9);
}

// Sample control data above 0xFF stays in its own byte.
TEST_F(BusModel, SampleControlTakesOneByte) {
  Build({Enum("2"), Wr("2", "0x122", "0x05"), Wr("2", "0x123", "0x1FF")});
  Check();
  EXPECT_EQ(state.iBankSampleCtrl[2][1][0], 0xFF05);
  Build({Enum("2"), Wr("2", "0x123", "0x01"), Wr("2", "0x122", "0x209")});
  Check();
  EXPECT_EQ(state.iBankSampleCtrl[2][1][0], 0x0109);
  EXPECT_EQ(state.iPortInterval[2][1], 0x010A);
}

// A realistic script: enumerations, a frame shape, two data ports into the
// bank not in force, channel enables through WRITEs and a bank switch.
TEST_F(BusModel, RealisticScript) {
  Build({Enum("1"), Enum("2", "1 - Address 12"), Enum("3", "1 - Address 12"),  // 0-2
         Shape("15", "0", "0", "0", "4"),                                      // 3
         DP("2", "1", kBank1, "A0 - mic"), DP("3", "2", kBank1, "A1 - spk"),   // 4-5
         Wr("12", "0x130", "0x01"), Wr("3", "0x230", "0x03"),                  // 6-7: bank 1, waits
         Wr("2", "0x126", "0x04"),                                             // 8: bank 0, bad HStop
         Shape("12", kBank1, "0", "0", "6"),                                   // 9: bank switch
         Wr("2", "0x130", "0x03"),                                             // 10: now in force
         Ssp("8"), Wr("1", "0x44", "0x02"), Page("4")});                       // 11-13
  const auto entries = Entries(Check());
  EXPECT_EQ(Marks(), (Texts{"", "", "", "", "", "", "", "", "E", "E", "E", "", "W", "E"}));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].messages, Texts{Sub(2, 1)});
  EXPECT_EQ(entries[1].messages, (Texts{Ssp(2, 1, 4)}));
  EXPECT_EQ(entries[2].messages, (Texts{Outside(2, 1), SspSlave(2, 1, 4)}));
  EXPECT_EQ(entries[3].messages, Texts{kPause});
  EXPECT_EQ(entries[4].messages, Texts{NotAssigned(4)});
}

// A stream started in the frame of a bank switch begins its samples a frame
// before the switched port's first synchronization point: unless its interval
// divides the frame's slots it never meets the port's slots.
TEST_F(BusModel, StreamStartedInABankSwitchFrame) {
  Stream wide;
  wide.iSampleInterval = 512;
  Module1::Streams[0]->DataStream.push_back(wide);  // A13
  Module1::Streams[0]->iNumberOfStream = 14;
  auto start = [](const char* stream) { return Op{Messages::F_StartStream, {{0, stream}}}; };
  // Slave 1's port 1 waits in bank 1 with channels on: 48 x 2 frames, 96 slots.
  auto ready = [](const char* stream) {
    return std::vector<Op>{Enum("1"), DP("1", "1", kBank1, stream), Ch("1", "1", kBank1, {1, 2})};
  };
  auto script = [&](const char* stream, std::vector<Op> tail) {
    std::vector<Op> ops = ready(stream);
    ops.insert(ops.end(), tail.begin(), tail.end());
    return ops;
  };
  const std::string late =
      "Warning: The stream's samples start one frame before the stream synchronization point of Slave 1/Port 1 "
      "and miss its slots. A Frame Start before the Start Stream starts it there. ";
  RunLast({
      {"SET FRAME SHAPE, then a 512 stream", script("A13 - x", {Shape("15", kBank1, "0", "0"), start("A13 - x")}),
       "W", {late}},
      {"a comment and an SSP between",
       script("A13 - x", {Shape("1", kBank1, "0", "0"), Cmt(), Ssp("0"), start("A13 - x")}), "W", {late}},
      {"a frame-control write to the device",
       script("A13 - x", {Wr("1", "0x70", "0x00"), start("A13 - x")}), "W", {late}},
      {"a Frame Start between",
       script("A13 - x", {Shape("15", kBank1, "0", "0"), FS(), start("A13 - x")}), "", {}},
      {"a WRITE between", script("A13 - x", {Shape("15", kBank1, "0", "0"), W(), start("A13 - x")}), "", {}},
      {"a 96 stream divides the slots", script("A3 - x", {Shape("15", kBank1, "0", "0"), start("A3 - x")}), "",
       {}},
      {"no port runs the started stream's interval",
       script("A3 - x", {Shape("15", kBank1, "0", "0"), start("A13 - x")}), "", {}},
      {"the switch's own frame is the old shape: 128 slots, then 48 x 2",
       script("A0 - x", {Shape("15", "0", "3 - 64 rows", "0"), Shape("15", kBank1, "0", "0"), start("A0 - x")}),
       "", {}},
      {"96 slots, then 64 x 2", script("A0 - x", {Shape("15", kBank1, "3 - 64 rows", "0"), start("A0 - x")}), "W",
       {late}},
  });
}

// Values that only typed or loaded texts give, outside the bus model, mark
// their row with a message naming them; the walk goes on.
TEST_F(BusModel, ValuesOutsideTheModel) {
  Build({Enum("2"), DP("2", "20", "0", "A0"), Ch("2", "1", "3", {1}), Shape("2", "5", "0", "0"), Enum("4", "7"),
         Enum("-1"), Wr("-3", "0x46", "0x01"), Page("-2"), DP("2", "1", "0", "A0", "9"), Shape("2", "0", "0", "0"),
         Shape("99999999999999999999", "0", "99999999999999999999", "99999999999999999999", "99999999999999999999"),
         Page("2")});
  const auto entries = Entries(Check());
  ASSERT_EQ(entries.size(), 9u);
  // A macro's number below zero or past 64 bits is named first: the
  // operation is not expanded.
  const std::string range = " a number outside 0 to 18446744073709551615. ";
  const Texts want[] = {
      {"Error: The data port 20 is outside the bus model (0 to 15). "},
      {"Error: The bank 3 is outside the bus model (0 to 2). "},
      {"Error: The bank 5 is outside the bus model (0 to 2). "},
      {"Error: The group 7 is outside the bus model (0 to 3). "},
      {"Error: Device Address (DA) holds \"-1\"," + range, "Error: The device number -1 is outside the bus model (0 to 11). "},
      {"Error: The device number -3 is outside the bus model (0 to 11). "},
      {"Error: Device Address (DA) holds \"-2\"," + range, "Error: The device number -2 is outside the bus model (0 to 11). "},
      {"Error: The bank 9 is outside the bus model (0 to 2). "},
      {"Error: Device Address (DA) holds \"99999999999999999999\"," + range},
  };
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].messages, want[i]) << i;
  EXPECT_EQ(entries[7].id, 9);
  EXPECT_EQ(entries[8].id, 10);
}

}  // namespace
}  // namespace plomar::test
