// A .bra file written from a transaction file, played by the analyzer's own
// traffic compiler: the stream slots of the compiled frames carry the blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plomar/generation/bra_file.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/plomar/generation/crosscheck/bra_slots.h"

namespace {

using namespace plomar;
using plomar::test::ExpectSlotsCarryBlocks;

TEST(BraCompile, StreamSlotsOfCompiledFramesCarryTheBlocks) {
  qvo::test::TempBase base;
  // 48 x 4 frames, columns 1 to 3, interval 100: 25 frames a period with
  // capacities from frame to frame.
  test::SetUpBraStream(100, 1, 1, 3, 60);
  Module1::BRAPacket.clear();
  BRA write;
  write.Cmd = "WRITE";
  write.NB = 9;
  write.SID = 4;
  write.BytesPerBlock = -1;
  write.iStartAddress = 0x2040;
  write.RegValue = {0xA5, 0x5A, 0xFF, 0x00, 0x81, 0x7E, 0x13, 0x37, 0xC3};
  BRA idle;
  idle.Cmd = "IDLE";
  idle.NV = 1;
  BRA read = write;
  read.Cmd = "READ";
  read.NB = 3;
  read.SID = 255;
  Module1::BRAPacket = {write, idle, read};
  ASSERT_EQ(Module1::BuildBRABlocks("A0", 6), 0);
  ASSERT_TRUE(Module1::PrepareSlotMap("A0"));
  ASSERT_GT(Module1::iMaxNbFrames, 1);
  const std::string braPath = Module1::BRAFileName((base.path() / "regs.xml").string(), "A0");
  ASSERT_EQ(Module1::SaveBRAFile(braPath), 0);
  const size_t blocks = Module1::BRABlocks.size();
  ASSERT_GE(blocks, 4u);

  const std::vector<std::string> frames = test::CompileBraStream(
      base.path(), braPath, "Interval=\"100\" Hstart=\"1\" Hstop=\"3\" Offset=\"0\" Length=\"60\"", 4, blocks);
  ASSERT_EQ(frames.size(), blocks + 1);
  size_t ones = 0;
  ExpectSlotsCarryBlocks(frames, 48 * 4, &ones);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(ones, 50u);
  Module1::ResetGlobals();
}

}  // namespace
