// Start values of the model records and of the Module1 globals.
#include <gtest/gtest.h>

#include "plomar/model/device.h"
#include "plomar/model/frame_content.h"
#include "plomar/model/module1.h"
#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"

namespace plomar {
namespace {

// Pins the values that a freshly made model record holds before any code fills it, and the values
// Module1's static globals hold after ResetGlobals. The record tests build plain local objects and
// share nothing. The globals test works on state common to the whole process, so it resets that
// state before reading it. A changed default or container size shows up here first.
TEST(ModelRecords, CriterionAndChannelLogStartValues) {
  // A const object without an initialiser compiles only while the record's plain members have
  // default initialisers or the record has its own constructor, so the declaration is itself part
  // of the check.
  const Criterion c;
  EXPECT_EQ(c.Mask, 255);
  EXPECT_EQ(c.Type + c.Parameter + c.Operation + c.Data, 0);
  const ChannelLog log;
  EXPECT_EQ(log.StartFrame, 1);
  EXPECT_EQ(log.EndFrame, 1);
  EXPECT_EQ(log.DataPort, 0);
  EXPECT_EQ(log.DeviceAddress, 0);
  EXPECT_TRUE(log.Compare.empty());
}

TEST(ModelRecords, StreamStartValues) {
  const Stream s;
  EXPECT_EQ(s.iSampleInterval, 1);
  EXPECT_EQ(s.iHStart, 1);
  EXPECT_EQ(s.iHStop, -1);
  EXPECT_EQ(s.iBitMap.size(), 65537u);
  EXPECT_EQ(s.iChannels.size(), 9u);
  EXPECT_EQ(s.iFrameBits, std::vector<uint32_t>(2, 0));
  EXPECT_EQ(s.SlotColor, 0xFFA0A0u);
  EXPECT_EQ(s.Enable, 0);
  const StreamCollection set;
  EXPECT_TRUE(set.DataStream.empty());
  EXPECT_EQ(set.iBusFrequency, 0);
  EXPECT_EQ(set.iFrameRows, 0);
  EXPECT_EQ(set.iFrameColumns, 0);
  EXPECT_EQ(set.fFrameRate, 0.0);
}

TEST(ModelRecords, DeviceRecordsStartValues) {
  const DataPort port;
  EXPECT_EQ(port.Register.size(), 65u);
  EXPECT_EQ(port.PortRegPreset.size(), 10u);
  EXPECT_EQ(port.PortRegImpl, (std::array<uint8_t, 10>{}));
  EXPECT_EQ(port.Type, 0);
  const Register reg;
  EXPECT_TRUE(reg.RW.empty());
  const RegisterRange range;
  EXPECT_EQ(range.StartAddress, 0u);
  EXPECT_EQ(range.EndAddress, 0u);
  const Device device("Device_0");
  EXPECT_EQ(device.Name, "Device_0");
  EXPECT_TRUE(device.Ports.empty() && device.CapturedRegisters.empty() && device.iRegAll.empty());
}

TEST(ModelRecords, FrameStartValues) {
  const FrameContent f;
  EXPECT_EQ(f.Bits.size(), 49u);
  EXPECT_EQ(f.Rows, 48);
  EXPECT_EQ(f.Columns, 2);
  EXPECT_FALSE(f.Command.has_value());
  const CmdEvent cmd;
  EXPECT_EQ(cmd.ParameterData.size(), 5u);
}

TEST(ModelRecords, GlobalsStartValues) {
  // The globals outlive each test, so without this reset the values would depend on which tests
  // ran earlier in the same process.
  Module1::ResetGlobals();
  EXPECT_EQ(Module1::iFrameRows, 48);
  EXPECT_EQ(Module1::iFrameCols, 2);
  EXPECT_EQ(Module1::iMaxNbFrames, 1);
  EXPECT_EQ(Module1::iFrameBits, std::vector<uint32_t>(2, 0));
  EXPECT_EQ(Module1::iCapacity, std::vector<uint16_t>(2, 0));
  EXPECT_EQ(Module1::iBlockEventID, -1);
  EXPECT_EQ(Module1::iBlockRow, -1);
  EXPECT_EQ(Module1::flgUseBroadcastAddress, 1);
  EXPECT_EQ(Module1::flgDrawExtraTraces, 1);
  // One sum covers eight flags: a single flag that starts at 1 moves it off 0.
  EXPECT_EQ(Module1::flgShowCriterionOpen + Module1::flgNoReentry + Module1::flgShowBlockOpen +
                Module1::flgIgnoreRegWrite + Module1::flgIgnoreRegRead + Module1::flgIgnoreDelayms +
                Module1::flgIgnoreDelayus + Module1::flgVCDLoadOpen,
            0);
  ASSERT_EQ(Module1::Streams.size(), 5u);
  // The five sets start as null pointers, so a test has to create a StreamCollection in a slot
  // before it adds streams there.
  for (const auto& set : Module1::Streams) EXPECT_EQ(set, nullptr);
  EXPECT_EQ(Module1::ColorSet.size(), 257u);
  EXPECT_EQ(Module1::ColorUsed.size(), 257u);
  EXPECT_EQ(Module1::strAutomator.size(), 51u);
  EXPECT_EQ(Module1::iVCDDataID.size(), 9u);
}

}  // namespace
}  // namespace plomar
