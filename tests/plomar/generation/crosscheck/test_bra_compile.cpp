// A .bra file written from a transaction file, played by the analyzer's own
// traffic compiler: the stream slots of the compiled frames carry the blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/compiler/import_xml.h"
#include "nelvo/backend/compiler/stream_generators.h"
#include "plomar/generation/bra_file.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/plomar/generation/crosscheck/bra_slots.h"

namespace {

using namespace plomar;
using plomar::test::CompiledFrames;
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

  const std::string init =
      "<DataStream Id=\"A0\">\r\n"
      "  <Structure Channels=\"1\" Interval=\"100\" Hstart=\"1\" Hstop=\"3\" Offset=\"0\" Length=\"60\" Protocol=\"0\" "
      "BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
      "  <Content ChID=\"0\" Wave=\"bra_file\" Filename=\"" +
      braPath +
      "\" />\r\n"
      "</DataStream>\r\n";
  const std::string start = "<DataStream Id=\"A0\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
  std::string body = "<Swframe rows=\"48\" cols=\"4\" >\r\n" + start + "</Swframe>\r\n";
  for (size_t i = 1; i < blocks + 1; ++i) body += "<Swframe rows=\"48\" cols=\"4\" >\r\n</Swframe>\r\n";
  const std::string xml = "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" + init + "</Init>\r\n" +
                          body + "</Generate>\r\n";
  const auto path = base.path() / "tmp" / "traffic.xml";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(platform::AtomicWrite(path, xml));
  nelvo::test::RecordingHost host;
  nelvo::StreamGenerators gen;
  nelvo::ImportXml x(&host, &gen);
  x.SetXmlPath(path.string());
  int out = -1;
  x.Compile(out);
  std::string errorFile;
  EXPECT_EQ(x.GetErrors(errorFile), 0) << platform::ReadFile(base.path() / "import_error.txt").value_or("");
  const std::vector<std::string> frames = CompiledFrames();
  ASSERT_EQ(frames.size(), blocks + 1);
  size_t ones = 0;
  ExpectSlotsCarryBlocks(frames, 48 * 4, &ones);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(ones, 50u);
  Module1::ResetGlobals();
}

}  // namespace
