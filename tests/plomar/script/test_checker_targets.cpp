// The checker's target tables: which slaves an address reaches, which ports a
// port number reaches, and the shortest SSP period a port allows.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "plomar/script/checker_messages.h"
#include "plomar/script/checker_state.h"

namespace plomar::checker {
namespace {

using CheckerTargetsList = std::vector<int64_t>;

// An address from 0 to 11 gives itself when its own cell in row 0 is 1, while 15, 12 and 13
// collect the marked devices of rows 0, 1 and 2. So 5 gives nothing here, although row 1 marks
// device 5.
TEST(CheckerTargets, SlaveTargetsByAddress) {
  SlaveTable t{};
  // Cell 0 of row 0 shows both uses of the row: address 0 reaches device 0 through it, yet the
  // list for 15 starts at device 3.
  t[0][0] = 1;
  t[0][3] = 1;
  t[0][7] = 1;
  t[0][9] = 2;  // only exactly 1 counts
  t[1][2] = 1;
  t[1][5] = 1;
  t[1][0] = 1;  // device 0 is never a group member
  t[3][4] = 1;  // group 3: no address reaches it
  const SlaveTable empty{};

  struct Case {
    int64_t address;
    const SlaveTable* table;
    CheckerTargetsList want;
  };
  const Case cases[] = {
      {15, &empty, {}}, {15, &t, {3, 7}}, {12, &t, {2, 5}}, {13, &t, {}}, {3, &t, {3}}, {0, &t, {0}},
      {0, &empty, {}},  {9, &t, {}},      {5, &t, {}},      {14, &t, {}}, {16, &t, {}}, {1000, &t, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(BuildSlaveTargets(c.address, *c.table), c.want);
  }
}

TEST(CheckerTargets, NegativeAddressIsAFaultNamingIt) {
  const SlaveTable t{};
  // The fault is caught by hand because its message and value are checked, which EXPECT_THROW
  // alone would not allow. An address that is too high, such as 1000 above, gives an empty list
  // instead.
  try {
    BuildSlaveTargets(-2, t);
    FAIL() << "no fault";
  } catch (const ModelFault& f) {
    EXPECT_EQ(f.message, Msg::kDeviceOutOfModel);
    EXPECT_EQ(f.value, -2);
    EXPECT_EQ(Format(f.message, {f.value}), "Error: The device number -2 is outside the bus model (0 to 11). ");
  }
}

TEST(CheckerTargets, PortTargets) {
  PortTable t{};
  t[4][0] = 1;
  t[4][1] = 1;
  t[4][15] = 1;
  // A 2 keeps port 7 out of the list for port 15, but asking for port 7 directly still gives {7},
  // since that path does not look at the cell.
  t[4][7] = 2;
  struct Case {
    int64_t slave, port;
    CheckerTargetsList want;
  };
  const Case cases[] = {
      {4, 15, {0, 1, 15}},  // port 15 itself counts when its cell is set
      {5, 15, {}},         {5, 3, {3}},   {4, 7, {7}},
      {4, 16, {16}},       {4, -1, {-1}}, {99, 3, {3}},  // no table read for a single port
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slave << "/" << c.port);
    EXPECT_EQ(BuildPortTargets(c.slave, c.port, t), c.want);
  }
  // Port 15 has to read the slave's row, so a slave outside 0 to 11 faults here, while {99, 3}
  // above passes.
  EXPECT_THROW(BuildPortTargets(12, 15, t), ModelFault);
  EXPECT_THROW(BuildPortTargets(-1, 15, t), ModelFault);
}

TEST(CheckerTargets, TablesAreOnlyRead) {
  SlaveTable s{};
  s[0][3] = 1;
  s[2][8] = 1;
  PortTable p{};
  p[3][2] = 1;
  const SlaveTable s0 = s;
  const PortTable p0 = p;
  // Addresses 0 to 19 cover single devices, groups and values past both. Negative ones are left
  // out because they throw.
  for (int64_t a = 0; a < 20; ++a) BuildSlaveTargets(a, s);
  for (int64_t port = 0; port < 16; ++port) BuildPortTargets(3, port, p);
  EXPECT_EQ(s, s0);
  EXPECT_EQ(p, p0);
}

TEST(CheckerTargets, PortSspWorkedValues) {
  struct Case {
    int64_t interval, shape, want;
  };
  // Each positive result is the fewest frames whose bits are a multiple of the interval. Shape is
  // row code x 8 + column code: shape 0 is 48 x 2 = 96 bits, so interval 64 first fits at 192
  // bits, 2 frames; shape 15 is 800 bits, so 48 fits at 2400, 3 frames.
  const Case cases[] = {
      {64, 0, 2},      {96, 0, 1}, {48, 15, 3}, {100, 7, 25}, {1, 93, 1},  // interval 1
      {800, 15, 1},                 // interval equal to the frame's bits (50 x 16)
      {96, 15 * 8, 1},              // row code 15 counts as 48 rows: 48 x 2
      {96, 30 * 8, 1},              // so does a row code beyond the table
      {0, 0, 0},       {0, 15, 0},  // interval 0: no period to check against
      {-5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.interval << " @ " << c.shape);
    EXPECT_EQ(GetPortSSP(c.interval, c.shape), c.want);
  }
}

TEST(CheckerTargets, PortSspAgainstReference) {
  struct Ref {
    int64_t interval, shape, frames;
  };
  static const Ref kReference[] = {
#include "port_ssp_reference.inc"
  };
  // Without this floor, an emptied reference table would let the loop below pass without comparing
  // anything.
  ASSERT_GT(std::size(kReference), 900u);
  for (const Ref& r : kReference) {
    SCOPED_TRACE(testing::Message() << r.interval << " @ " << r.shape);
    ASSERT_EQ(GetPortSSP(r.interval, r.shape), r.frames);
  }
}

TEST(CheckerState, ResetGivesTheFreshModel) {
  CheckerState st;
  st.iSlaveTable[1][4] = 1;
  st.iPortInterval[3][2] = 9;
  st.iBankStreamSet[0][0][2] = 5;
  st.iSlaveTargets = {1, 2};
  st.iLoopFrames = 7;
  // The first argument becomes the frame shape of every slave (2 x 8 + 3 = 19), the second the PDM
  // flag. The fields dirtied above must not survive the call.
  st.Reset(2 * 8 + 3, 1);
  for (int64_t s = 0; s < kSlaves; ++s) {
    EXPECT_EQ(st.iSlaveFrameShape[s], 19);
    EXPECT_EQ(st.iSlaveBank[s], 0);
    // This table is indexed group first and slave second, the reverse of the port tables below,
    // which start with the slave.
    for (int64_t g = 0; g < kSlaveTableRows; ++g) EXPECT_EQ(st.iSlaveTable[g][s], 0);
    for (int64_t p = 0; p < kPorts; ++p) {
      EXPECT_EQ(st.iBankStreamSet[s][p][0], -1);
      EXPECT_EQ(st.iBankStreamSet[s][p][1], -1);
      EXPECT_EQ(st.iBankStreamSet[s][p][2], 0);
      EXPECT_EQ(st.iPortInterval[s][p], 0);
    }
  }
  EXPECT_TRUE(st.iSlaveTargets.empty());
  EXPECT_EQ(st.iLoopFrames, 0);
  EXPECT_EQ(st.flgPDMActive, 1);
}

TEST(CheckerState, AccessOutsideTheModelNamesTheValue) {
  CheckerState st;
  st.Reset(0, 0);
  struct Case {
    std::function<void()> access;
    Msg message;
    int64_t value;
  };
  // The positive values are the first index past the end of their dimension, and -1 covers the
  // lower side. The message names the dimension that failed, not the table.
  const Case cases[] = {
      {[&] { CheckerState::At(st.iSlaveFrameShape, 12); }, Msg::kDeviceOutOfModel, 12},
      {[&] { CheckerState::At(st.iPortUsed, 3, 16); }, Msg::kPortOutOfModel, 16},
      {[&] { CheckerState::At(st.iPortUsed, -1, 0); }, Msg::kDeviceOutOfModel, -1},
      {[&] { CheckerState::At(st.iBankChannelEn, 0, 0, 3); }, Msg::kBankOutOfModel, 3},
      {[&] { CheckerState::At(st.iSlaveTable, 4, 0); }, Msg::kGroupOutOfModel, 4},
  };
  for (const Case& c : cases) {
    try {
      c.access();
      ADD_FAILURE() << "no fault for " << c.value;
    } catch (const ModelFault& f) {
      EXPECT_EQ(f.message, c.message);
      EXPECT_EQ(f.value, c.value);
    }
  }
  // Bank 2 exists; the last entries of each dimension are inside.
  CheckerState::At(st.iBankChannelEn, 11, 15, 2) = 5;
  EXPECT_EQ(st.iBankChannelEn[11][15][2], 5);
}

}  // namespace
}  // namespace plomar::checker
