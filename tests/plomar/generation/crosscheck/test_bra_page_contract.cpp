// A block whose header CRC the user spoiled on the "BRA Blocks" page reaches
// the analyzer's traffic compiler spoiled, and only that block: the page's
// build, its corruption and its "Regenerate BRA file" against the compiler.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "plomar/generation/bra_page_model.h"
#include "plomar/generation/bra_build_task.h"
#include "plomar/generation/bra_frame_layout.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/plomar/generation/crosscheck/bra_slots.h"

namespace {

using namespace plomar;
using namespace plomar::generation;

// The header CRC a compiled frame carries in the stream slots of block i.
int HeaderCRCInFrame(const std::string& frame, size_t i, int64_t slots) {
  const size_t m = i % static_cast<size_t>(Module1::iMaxNbFrames);
  int crc = 0;
  int64_t p = 0;
  for (int64_t k = 0; k < slots && p < 56; ++k) {
    if (Module1::iFrameBits[m * static_cast<size_t>(slots) + static_cast<size_t>(k)] == 0) continue;
    if (p >= 48) crc = crc << 1 | frame[static_cast<size_t>(k)];
    ++p;
  }
  return crc;
}

TEST(BraPageContract, CorruptedHeaderCRCReachesTheCompiledFramesOfThatBlockOnly) {
  qvo::test::TempBase base;
  test::SetUpBraStream(100, 1, 1, 3, 60);
  test::AddConfigureDataPort("4 - Device 4", "A0 - BRA");
  const std::string txn = (base.path() / "regs.xml").string();
  {
    std::ofstream out(txn);
    out << "<Transactions>\n<BRA CMD=\"Write\" SID=\"255\" START=\"0x2040\" BPB=\"-1\">\n<ValueList>\n";
    for (int i = 0; i < 24; ++i) out << (i * 37 % 256) << "\n";
    out << "</ValueList>\n</BRA>\n<BRA CMD=\"Idle\" NV=\"1\"></BRA>\n<BRA CMD=\"Read\" SID=\"2\" NB=\"3\"></BRA>\n"
           "</Transactions>\n";
  }
  test::AddBraContent(txn);
  const std::vector<BRATransactionEntry> entries = BRATransactionEntries(Messages::ChannelContent);
  ASSERT_EQ(entries.size(), 1u);

  // The page's build, as its task runs it, and the swap on the UI side.
  BRABuildJob job = TakeBRABuildJob(entries[0]);
  RunBRABuild(
      job, [](const char*) {}, [](int) {});
  BRAStreamChoice shown;
  ApplyBRASelection(job, shown);
  ApplyBRABlocks(job);
  ASSERT_EQ(job.buildResult, 0);
  ASSERT_GT(Module1::iMaxNbFrames, 1);
  const size_t blocks = Module1::BRABlocks.size();
  ASSERT_GE(blocks, 4u);

  const size_t k = 2;
  ASSERT_EQ(Module1::BRABlocks[k].Header[0] >> 6, 3);
  const uint8_t good = Module1::BRABlocks[k].HeaderCRC;
  ASSERT_TRUE(CorruptHeaderCRC(Module1::BRABlocks, static_cast<int64_t>(k), true));
  const BRARegenerate written = RegenerateBRAFile(entries[0], shown);
  ASSERT_EQ(written.result, 0) << written.message;
  EXPECT_EQ(written.file, (base.path() / "regs-A0.bra").string());

  const std::vector<std::string> frames = test::CompileBraStream(
      base.path(), written.file, "Interval=\"100\" Hstart=\"1\" Hstop=\"3\" Offset=\"0\" Length=\"60\"", 4, blocks);
  ASSERT_EQ(frames.size(), blocks + 1);
  size_t ones = 0;
  test::ExpectSlotsCarryBlocks(frames, 48 * 4, &ones);
  ASSERT_FALSE(HasFatalFailure());
  for (size_t i = 0; i < blocks; ++i) {
    const BRABlockView b = Module1::BRABlocks[i];
    if (b.Header[0] >> 6 != 3) continue;
    const int want = i == k ? 255 - good : Module1::GetCRC(b.Header);
    EXPECT_EQ(HeaderCRCInFrame(frames[i], i, 48 * 4), want) << "block " << i;
  }
  Module1::ResetGlobals();
  Messages::EventList.clear();
  Messages::ChannelContent.clear();
}

}  // namespace
