// The bytes a compile writes: the generator file, the script files, the logs
// and the generated VCD file, for the fixture and for a document that uses
// every tag kind in awkward spellings, against digests of files known good.
// The generator, the views and the automation library read these files, so a
// faster compiler must not move a single byte of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/stream_generators.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"
#include "tests/support/sha256.h"

namespace nelvo::test {
namespace {

// The logs and the script files carry the XML's path: the base folder has a
// name of fixed length, replaced by a fixed text before digesting, as is the
// date in the VCD file's header.
class CompilerDigest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("QVO_BASE");
    if (old != nullptr) old_ = old;
    std::string pattern = "/tmp/qvo_digest_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    ::setenv("QVO_BASE", base_.c_str(), 1);
    platform::EnsureFolderTree();
    std::filesystem::create_directories(base_ / "vcd");
    std::filesystem::create_directories(base_ / "samples");
    platform::SeedRand(7);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
    if (old_.empty()) {
      ::unsetenv("QVO_BASE");
    } else {
      ::setenv("QVO_BASE", old_.c_str(), 1);
    }
  }

  // Size and digest of every file the compile left in the base folder.
  std::map<std::string, std::string> CompileDigests(const std::string& xml, int& errors) {
    const auto path = base_ / "tmp" / "traffic.xml";
    EXPECT_TRUE(platform::AtomicWrite(path, xml));
    RecordingHost host;
    StreamGenerators gen;
    {
      ImportXml x(&host, &gen);
      x.SetXmlPath(path.string());
      int out = -1;
      x.Compile(out);
      std::string errorFile;
      errors = x.GetErrors(errorFile);
    }
    std::map<std::string, std::string> out;
    const std::string baseText = base_.string();
    for (const auto& e : std::filesystem::recursive_directory_iterator(base_)) {
      if (!e.is_regular_file() || e.path() == path) continue;
      std::string bytes = platform::ReadFile(e.path()).value_or("");
      for (size_t p = bytes.find(baseText); p != std::string::npos; p = bytes.find(baseText, p + 1)) {
        bytes.replace(p, baseText.size(), "/tmp/qvo_digest_BASE__");
      }
      // The VCD file's header dates it.
      const size_t date = bytes.find("$date");
      const size_t dateEnd = date == std::string::npos ? date : bytes.find("$end", date);
      if (dateEnd != std::string::npos) bytes.replace(date + 5, dateEnd - date - 5, " DATE ");
      out[std::filesystem::relative(e.path(), base_).string()] = std::to_string(bytes.size()) + " " +
                                                                  qvo::test::Sha256(bytes);
    }
    return out;
  }

  std::filesystem::path base_;
  std::string old_;
};

// Every tag kind, with attribute names inside values, several tags on one
// line, elements continued over lines, stray '<', upper case, a typographic
// quote, a NUL byte and a line longer than the reader takes.
std::string AwkwardDocument() {
  std::string x;
  x += "<!-- made by hand -->\r\n";
  x += "<GENERATE protocol=\"ZiravOvor\" version=\"1.1\" >\r\n";
  x += "<Comment comment=\"has \"inner\" quotes\" />\r\n";
  x += "<Creator creator=\"Tester data=\"9\" x\" /><CreationDate creationdate=\"2026-01-02\" />\r\n";
  x += "<ModificationDate modificationdate=\"today\" />\r\n";
  for (int i = 0; i < 22; ++i) x += "<Description description=\"line " + std::to_string(i) + "\" />\r\n";
  x += "<Init>\r\n";
  x += "  <Logging enable=\"1\" />\r\n";
  x += "  <Clock Freq=\"12288000\" CG=\"2\" AutoRestart=\"3\" />\r\n";
  x += "  <Board SBLevel=\"18\"\r\n     TrigLevel=\"1200\" ExtClkLevel=\"3300\"\r\n     BusHold=\"0x100\" Bypass=\"1\" "
       "ClkZin=\"1\" ClkOut=\"1\" ClkAux=\"3072000\" ClkPLL=\"6144000\" ClkSrc=\"External\" />\r\n";
  x += "  <GPIO Function=\"3\" />\r\n  <SyncLoss Ignore=\"0x7\" />\r\n";
  x += "  <PDM gpidirection=\"0x01\" InputPort1=\"1\" InputPort2=\"2\" InputPort3=\"3\" OutputPort1=\"4\" "
       "OutputPort2=\"5\" OutputPort3=\"6\" GpiEnable=\"7\" PcmCtrl=\"0x8\" PcmDcm=\"9\" />\r\n";
  x += "  <PDM Enable=\"1\" />\r\n  <PXMO TrackSlave=\"4\" TrackPort=\"2\" />\r\n";
  x += "  <Framer Status=\"External\" />\r\n";
  x += "  <VCD Module=\"bench\" ClockLabel=\"clk\" NRZIDataLabel=\"d\" LogicalDataLabel=\"ld\" ClockTxEnaLabel=\"ce\" "
       "DataTxEnaLabel=\"te\" DataTxOrLabel=\"to\" ParitySyncLabel=\"ps\" FrameStartLabel=\"fs\" NRZIDataChar=\"!\" "
       "ClockChar=\"#\" LogicalDataChar=\"%\" DataTxEnaChar=\"&amp;\" ClockTxEnaChar=\"(\" DataTxOrChar=\")\" "
       "BootChar=\"*\" FrameSyncChar=\"+\" ParityStartChar=\",\" TimeDc=\"1000\" />\r\n";
  x += "  <Output Format=\"VCD\" FileName=\"c:\\Qvo\\ZiravOvor\\vcd\\gen.vcd\" />\r\n";
  x += "  <Output Format=\"bin\" FileName=\"c:\\Qvo\\ZiravOvor\\tmp\\made.bin\" />\r\n";
  x += "  <DataStream Id=\"A1\">\r\n";
  x += "    <Structure Channels=\"2\" Interval=\"96\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" Length=\"12\" "
       "Protocol=\"0\" BlockPackingMode=\"1\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n";
  x += "    <Content ChID=\"0\" Wave=\"Sine\" Freq=\"1000,5\" Amplitude=\"-6dBFs\" Offset=\"-3\" DataFormat=\"OSM\" "
       "/>\r\n";
  x += "    <Content ChID=\"1\" Wave=\"PRBS\" DataFormat=\"121\" />\r\n";
  x += "  </DataStream>\r\n";
  x += "  <DataStream Id=\"B2\"><Structure Channels=\"1\" Interval=\"48\" Hstart=\"1\" Hstop=\"1\" Offset=\"1\" "
       "Length=\"8\" /></DataStream>\r\n";
  x += "  <DataStream Id=\"B2\">\r\n    <Content ChID=\"0\" Wave=\"DualSine\" Freq=\"440\" Freq2=\"880\" "
       "Amplitude=\"-1\" Amplitude2=\"-20\" />\r\n  </DataStream>\r\n";
  x += "  <DataStream Id=\"C3\">\r\n    <Content ChID=\"0\" Wave=\"DTMF\" Digit=\"7\" />\r\n"
       "    <Content ChID=\"1\" Wave=\"Static1\" />\r\n    <Content ChID=\"99\" Wave=\"sine\" />\r\n"
       "  </DataStream>\r\n";
  x += "  <DataStream Id=\"77\" />\r\n";
  x += "</Init>\r\n";
  x += "<Reset Nbc=\"16\" />\r\n";
  x += "<DataStream Id=\"A1\">\r\n<Start ChannelEnable=\"0x03\" />\r\n</DataStream>\r\n";
  x += "<Loop Repeat=\"3\" >\r\n";
  x += "<Swframe Repeat=\"2\" rows=\"48\" cols=\"2\" preq=\"1\" StaticSync=\"177\" Phy=\"1\" DynamicSync=\"Valid\" "
       "Parity=\"Valid\" nak=\"0\" ack=\"1\" >\r\n";
  x += "   <controlword opcode=\"Write\" DeviceAddress=\"10\" RegisterAddress=\"0x0046\" Data=\"0x03\" breq=\"1\" "
       "ssp=\"1\" />\r\n";
  x += "</Swframe>\r\n";
  x += "</Loop>\r\n";
  x += "<Loop Repeat=\"infinite\" />\r\n";
  x += "<Swframe rows=\"64\" cols=\"4\" Parity=\"Invalid\" StaticSync=\"0x1F0\" DynamicSync=\"Invalid1\" >\r\n";
  x += "   <controlword opcode=\"ping\" SlvStat0=\"1\" SlvStat5=\"2\" SlvStat11=\"3\" ReservedBitInPing=\"1\" "
       "Reserved1=\"0x12345\" Reserved2=\"0x1FF\" />\r\n";
  x += "   <ECLK StartSlot=\"2\" EndSlot=\"5\" Val=\"0x5\" /><ECLKEN StartSlot=\"9\" EndSlot=\"9\" Set=\"3\" "
       "Clr=\"0xC\" />\r\n";
  x += "   <EData StartSlot=\"0\" EndSlot=\"4000\" Val=\"1\" />\r\n";
  x += "   <ETxEN StartSlot=\"1\" EndSlot=\"2\" Set=\"1\" />\r\n   <ETXOR StartSlot=\"3\" EndSlot=\"7\" Clr=\"2\" />\r\n";
  x += "</Swframe>\r\n";
  x += "<Swframe Repeat=\"3\" rows=\"96\" cols=\"2\" DynamicSync=\"Invalid2\" ><controlword opcode=\"read\" "
       "DeviceAddress=\"rand\" min=\"2\" max=\"9\" RegisterAddress=\"rand\" Data=\"rand\" max=\"100\" /></Swframe>\r\n";
  x += "<Swframe rows=\"48\" cols=\"2\" DynamicSync=\"Invalid\" /><Swframe rows=\"48\" cols=\"8\" "
       "DynamicSync=\"5\" >\r\n";
  x += "   <controlword opcode=\"6\" DeviceAddress=\"3\" Data=\"rand\" min=\"5\" max=\"5\" />\r\n";
  x += "</Swframe>\r\n";
  x += "<Swframe rows=\"48\" cols=\"2\" Note=\"repeat=\"4\" and rows=\"0\"\" >\r\n</Swframe>\r\n";
  x += "<Swframe rows=\"0\" cols=\"2\" >\r\n</Swframe>\r\n<Swframe rows=\"4096\" cols=\"16\" >\r\n</Swframe>\r\n";
  x += "<Swframe Repeat=\"2\" rows=\"48\"\r\n   cols=\"2\" Parity=\"\x94valid\x94\" >\r\n";
  x += "   <controlword opcode=\"3\" Device";
  x += std::string(1, '\0');
  x += "Address=\"7\" Data=\"0xA5\" />\r\n</Swframe>\r\n";
  x += "<ClockPause Restart=\"2\" Stopping=\"1\" />\r\n<Pause Restart=\"1\" />\r\n<ClockPause Stopping=\"1\" />\r\n";
  x += "<FPGA_Read Address=\"0x10\" /><FPGA_Write Address=\"0x11\" Data=\"0x22\" />\r\n";
  x += "<Header x=\"1\" >\r\n</Header>\r\n<Superframe /><MsgResp a=\"1\" /><boot /><User_Message />\r\n";
  x += "<Wibble a=\"1\" /> <<< > </Wibble>\r\n";
  x += std::string(700, 'y') + "<Reset Nbc=\"5\" />\r\n";
  x += "<DataStream Id=\"A1\">\r\n<Stop />\r\n</DataStream>\r\n";
  x += "<Swframe rows=\"48\" cols=\"2\" >\r\n   <controlword opcode=\"3\" data=\"1\" />\r\n</Swframe>\r\n";
  x += "<Command>\r\n</Command>\r\n";
  x += "<Loop Repeat=\"0\" >\r\n</Loop>\r\n";
  x += "</Generate>\r\n";
  return x;
}

// Many frame elements over several read blocks, with lines of lengths around
// the reader's line limit, ended by every kind of line end, a NUL or a
// typographic quote placed just before, at and after the limit, so that the
// line ends and the limit fall at every offset of a block.
std::string LineEdgeDocument() {
  static const std::string_view kEnds[] = {"\r\n", "\n", "\r", "\x94\r\n", std::string_view("\0\r\n", 3), "\r\r\n"};
  std::string x = "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Logging enable=\"1\" />\r\n";
  x += "<Clock Freq=\"12288000\" CG=\"1\" />\r\n</Init>\r\n";
  for (int i = 0; x.size() < 3 * 65536; ++i) {
    std::string line = "<Swframe rows=\"48\" cols=\"2\" Repeat=\"" + std::to_string(1 + i % 3) + "\" Note=\"";
    const size_t length = 505 + static_cast<size_t>(i % 13);  // 505 to 517 bytes before the line end
    line += std::string(length > line.size() + 4 ? length - line.size() - 4 : 0, 'n');
    line += "\" >";
    x += line;
    x += kEnds[i % 6];
    x += "   <controlword opcode=\"3\" DeviceAddress=\"" + std::to_string(i % 12) + "\" Data=\"" + std::to_string(i % 256) +
         "\" />\r\n</Swframe>\r\n";
  }
  x += "</Generate>\r\n";
  return x;
}

TEST_F(CompilerDigest, FixtureWritesTheKnownBytes) {
  const std::string fixture =
      platform::ReadFile(std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/compiler/traffic.xml").value_or("");
  ASSERT_FALSE(fixture.empty());
  int errors = -1;
  const auto got = CompileDigests(fixture, errors);
  EXPECT_EQ(errors, 0);
  // The log warns of the fixture's loop, whose length breaks the dynamic sync.
  const std::map<std::string, std::string> want = {
      {"import_error.txt", "32 a13f7a196d514bd6ac571891a4668a7ecb0b24dca02f60f2547173eb38ea583b"},
      {"import_log.txt", "176 ee4abcf011dbe6b5c1ad2595d014e3303be211ae7ca0d311ad622c441e07991f"},
      {"tmp/import_error.txt", "32 a13f7a196d514bd6ac571891a4668a7ecb0b24dca02f60f2547173eb38ea583b"},
      {"tmp/import_log.txt", "176 ee4abcf011dbe6b5c1ad2595d014e3303be211ae7ca0d311ad622c441e07991f"},
      {"tmp/script.idx", "2040 91335f0587c7118d7ef71f958b9a0304e2b86ebdff2f23fbc4e3f7c46de3d301"},
      {"tmp/script.sws", "17116 ae476fc6c32915426dfcea2e9f9e31311f0a67968dc9072143368f9e1819ac57"},
      {"tmp/traffic.tg", "4047 c9360657a1f2b629608dafa469cfc47f11976323536deeafe2825fdc68f726e0"},
  };
  EXPECT_EQ(got, want);
}

TEST_F(CompilerDigest, AwkwardDocumentWritesTheKnownBytes) {
  int errors = -1;
  const auto got = CompileDigests(AwkwardDocument(), errors);
  EXPECT_EQ(errors, 6);  // the skipped elements, each logged
  // The log also warns of the eight lines that hold more than one tag and
  // of a replayed loop whose length breaks the dynamic sync. The sine of A1
  // plays at clock gear 2, at half the sample rate of gear 1.
  const std::map<std::string, std::string> want = {
      {"import_error.txt", "470 06ac6a5daedd9548c52568618297934e815e625a2a72bb623cef2f4b7222e106"},
      {"import_log.txt", "5414 511288d7ca9eb9b7f0e6ac831321fda93556c6101670e476aaa755dd0ce7cc7e"},
      {"tmp/import_error.txt", "470 06ac6a5daedd9548c52568618297934e815e625a2a72bb623cef2f4b7222e106"},
      {"tmp/import_log.txt", "5414 511288d7ca9eb9b7f0e6ac831321fda93556c6101670e476aaa755dd0ce7cc7e"},
      {"tmp/made.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"tmp/script.idx", "6936 5b632b4f24150a868a5d2966a56a9a388d0e6237e0c7c9a5eee47aa20a9fcd02"},
      {"tmp/script.sws", "40952 0183451641e1159b9880f21017c28bc9640cb895be0d4e2e9079aa3efbd9686f"},
      {"tmp/traffic.tg", "2132 843e717265245ec2efe09fcda0fe5396537224a5cd1e3c76cf21284a1dc1fd06"},
      {"vcd/gen.vcd", "367359 eccbeb76f3b0c080bca6e6cb47fabddb393317da8f0395da258c3505efff9b37"},
  };
  EXPECT_EQ(got, want);
}

TEST_F(CompilerDigest, LinesAtTheLimitAndBlockEdgesWriteTheKnownBytes) {
  int errors = -1;
  const auto got = CompileDigests(LineEdgeDocument(), errors);
  EXPECT_EQ(errors, 0);
  const std::map<std::string, std::string> want = {
      {"import_error.txt", "32 a13f7a196d514bd6ac571891a4668a7ecb0b24dca02f60f2547173eb38ea583b"},
      {"import_log.txt", "151 c36d2a9133cab213d3166b2918c4d9ac1475ca53e560c82f0950d3fb44f0ce88"},
      {"tmp/import_error.txt", "32 a13f7a196d514bd6ac571891a4668a7ecb0b24dca02f60f2547173eb38ea583b"},
      {"tmp/import_log.txt", "151 c36d2a9133cab213d3166b2918c4d9ac1475ca53e560c82f0950d3fb44f0ce88"},
      {"tmp/script.idx", "46240 1b131d3f7b6544ed6b6b778b7c078ec8a7992f8efcf7717911deb3225dd8cf60"},
      {"tmp/script.sws", "47660 b533b244dd3cf01d477aa4446ae8f323fccc0434d5bd29165f296ae4f7c69503"},
      {"tmp/traffic.tg", "32719 baaa68911d249b70fcac56ab8bbc9130f36a2f7790c103f3a17f3015b26e9519"},
  };
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace nelvo::test
