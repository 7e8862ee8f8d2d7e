// The viewer's exports: example lines and bytes, read back by Python's csv
// and numpy, and the file kept when no file was chosen or writing fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/trace/sample_exports.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

// A file that can't be read comes back as the text <missing>, so a failed read shows up in the
// comparison's message instead of ending the test.
std::string Read(const std::filesystem::path& p) { return platform::ReadFile(p).value_or("<missing>"); }

// Builds a two-channel view. The words are interleaved, so words 0 and 1 form row 0 and words 2
// and 3 form row 1. Flows, when given, hold one value per row. The rate is in kHz: 48.0 comes out
// as 48000 in the binary headers.
std::unique_ptr<StreamSamples> PcmView(int length, std::vector<uint32_t> words, std::vector<uint8_t> flows,
                                       double rate) {
  Stream s;
  s.iSampleLength = length;
  s.iNbrOfChannels = 2;
  s.iSamplesPCM = std::move(words);
  // This has to run before the next line, which moves flows away.
  s.iPortFlowMode = flows.empty() ? 0 : 1;
  s.iFlowPCM = std::move(flows);
  s.fSampleRate = rate;
  auto v = std::make_unique<StreamSamples>();
  v->Open(s);
  v->ExtractPCMSamples(s);
  return v;
}

class SampleExports : public ::testing::Test {
 protected:
  std::filesystem::path File(const std::string& name) const { return base.path() / name; }
  qvo::test::TempBase base;
};

TEST_F(SampleExports, PcmTextAndBinaryFilesHoldTheExampleLinesAndBytes) {
  // Block 0 carries no sample; block 1 has flow value 3.
  auto v = PcmView(16, {0x7FFF0000U, 0x80000000U, 0x7FFF0000U, 0x80000000U}, {2, 3}, 48.0);
  v->fSampleRate = 48.0;
  ASSERT_EQ(FileSaveDataBlocks(*v, File("DataBlocks.csv")), 0);
  // Flow value 2 prints as RxReady 1, TxReady 0, and value 3 sets both. Each row ends in a comma.
  EXPECT_EQ(Read(File("DataBlocks.csv")),
            "Block number,RxReady,TxReady,channels\r\n0,1,0,7FFF0000,80000000,\r\n1,1,1,7FFF0000,80000000,\r\n");
  ASSERT_EQ(FileSaveSamples(*v, File("Samples.csv")), 0);
  // Only block 1 appears, and it is renumbered from 0: the samples export leaves out rows without
  // a valid sample, while the block export above lists both.
  EXPECT_EQ(Read(File("Samples.csv")), "Sample number,channels\r\n0,7FFF0000,80000000,\r\n");

  ASSERT_EQ(FileSaveSamplesBin(*v, File("Samples.bin")), 0);
  // The 7-byte header is the sample length 16, 2 channels, a 0, then 48000 as a little-endian
  // 32-bit number (80 BB 00 00). 16-bit samples are shifted down with their sign kept: 0x80000000
  // becomes 0xFFFF8000, stored as 00 80 FF FF. The explicit length 15 is needed because the text
  // contains zero bytes.
  EXPECT_EQ(Read(File("Samples.bin")), std::string("\x10\x02\x00\x80\xBB\x00\x00\xFF\x7F\x00\x00\x00\x80\xFF\xFF", 15));
  ASSERT_EQ(FileSaveDataBlocksBin(*v, File("bin.csv")), 0);
  // With flow values written, the third header byte is 1, and block 0's flow value 2 comes right
  // after the header.
  EXPECT_EQ(Read(File("bin.csv")).substr(0, 8), std::string("\x10\x02\x01\x80\xBB\x00\x00\x02", 8));

  // A 24-bit stream writes its words whole; the header starts 18 02 00.
  auto wide = PcmView(24, {0x7FFFFF00U, 0x7FFF8000U}, {}, 48.0);
  ASSERT_EQ(FileSaveSamplesBin(*wide, File("wide.bin")), 0);
  EXPECT_EQ(Read(File("wide.bin")), std::string("\x18\x02\x00\x80\xBB\x00\x00\x00\xFF\xFF\x7F\x00\x80\xFF\x7F", 15));
}

TEST_F(SampleExports, TracesStopAtTheLastValidSampleAndUncomputedSpectraStayEmpty) {
  // As signed fractions of 2^31, 0x40000000 is 0.5 and 0xE0000000 is -0.25. Row 1 has flow value
  // 0, so its 0.125 and 0.25 must not appear.
  auto v = PcmView(16, {0x40000000U, 0xE0000000U, 0x10000000U, 0x20000000U}, {3, 0}, 8.0);
  v->fGraphFreq = 8000.0;
  ASSERT_EQ(FileSaveTraces(*v, File("AnalogTraces.csv")), 0);
  EXPECT_EQ(Read(File("AnalogTraces.csv")), "Sample number,Time,channels\r\n0,0,0.5,-0.25,\r\n");

  StreamSamples spectrum;
  spectrum.iNbrOfChannels = 2;
  spectrum.iNbrOfFFTPts = 8;
  spectrum.fGraphFreq = 48000.0;
  spectrum.fTracesFFT.Resize(9, 2);
  spectrum.iFFTComputed = {true, false};
  // A bin takes two neighbouring entries of its channel's column, so entries 2 and 3 belong to bin
  // 1 and give the power 3*3 + 4*4 = 25.
  spectrum.fTracesFFT(2, 0) = 3.0;
  spectrum.fTracesFFT(3, 0) = 4.0;
  ASSERT_EQ(FileSaveFFT(spectrum, File("FFTTraces.csv")), 0);
  const std::string text = Read(File("FFTTraces.csv"));
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "Frequency (Hz),channel amplitude (N x)");
  // Bin 1 at 6000 Hz: 10 log10(25) - (20 log10 8 - 12.0412) = 7.9588.
  EXPECT_NE(text.find("\r\n6000,7.958"), std::string::npos) << text;
  // Bin 3 lies at 3 x 48000 / 8 = 18000 Hz. Channel 0 has zero power there, whose logarithm is
  // -inf; channel 1 was not computed, so its field stays empty.
  EXPECT_NE(text.find("\r\n18000,-inf,,\r\n"), std::string::npos) << text;
}

TEST_F(SampleExports, PdmFilesPackBitsAndCarryTheBitRateWhenDecimated) {
  Stream s;
  s.iSampleLength = 1;
  s.iNbrOfChannels = 3;
  s.fSampleRate = 3072.0;
  // One word per channel, the earliest bit in bit 0: channels 0 and 2 are 1 in rows 0 to 4,
  // channel 1 is 0 throughout.
  s.iSamplesPDM = {0x1FU, 0x0U, 0x1FU};
  StreamSamples v;
  v.Open(s);
  v.ExtractPDMSamples(s);
  v.BuildSamples(1);
  ASSERT_EQ(FileSaveSamplesBin(v, File("pdm.bin")), 0);
  const std::string bytes = Read(File("pdm.bin"));
  // 3,072,000 Hz in the header; 32 rows x 3 bits give 12 whole bytes.
  EXPECT_EQ(bytes.substr(0, 7), std::string("\x01\x03\x00\x00\xE0\x2E\x00", 7));
  ASSERT_EQ(bytes.size(), 7U + 12U);
  EXPECT_EQ(static_cast<uint8_t>(bytes[7]), 0xB6);  // 101 101 10: rows 0-2 of channels 0 and 2
  ASSERT_EQ(FileSaveDataBlocks(v, File("pdm.csv")), 0);
  // The first 32 characters cover the heading and row 0 with its three channel bits; there are no
  // flow columns.
  EXPECT_EQ(Read(File("pdm.csv")).substr(0, 32), "Block number,channels\r\n0,1,0,1,\r");

  // 5 rows x 3 channels = 15 bits: one byte, the last 7 bits dropped.
  s.iNbrOfChannels = 1;
  s.iSamplesPDM = {0x7FFFU};
  v.ExtractPDMSamples(s);
  // Cuts the count to 15 so that the bits don't fill whole bytes.
  v.iNbrOfPDMSamples = 15;
  ASSERT_EQ(FileSaveDataBlocksBin(v, File("short.bin")), 0);
  // 7 header bytes and the single full data byte.
  EXPECT_EQ(Read(File("short.bin")).size(), 8U);
}

TEST_F(SampleExports, NoFileGivesMinusFourAndAFailedWriteChangesNothing) {
  auto v = PcmView(16, {0, 0}, {}, 48.0);
  using Writer = int64_t (*)(const StreamSamples&, const std::filesystem::path&);
  for (Writer w : std::vector<Writer>{FileSaveDataBlocks, FileSaveSamples, FileSaveTraces, FileSaveFFT,
                                      FileSaveSamplesBin, FileSaveDataBlocksBin}) {
    // The empty path stands for no file chosen.
    EXPECT_EQ(w(*v, {}), kExportNoFile);
    EXPECT_EQ(w(*v, File("missing/folder/x.csv")), kExportWriteFailed);
  }
  // A folder standing where the file should go is left as it is.
  std::filesystem::create_directory(File("taken.csv"));
  // The inner file lets the test see that the folder's contents survive the failed save.
  ASSERT_TRUE(platform::AtomicWrite(File("taken.csv") / "inside", "old"));
  EXPECT_EQ(FileSaveSamples(*v, File("taken.csv")), kExportWriteFailed);
  EXPECT_EQ(Read(File("taken.csv") / "inside"), "old");
}

TEST_F(SampleExports, FilesReadBackWithPythonCsvAndNumpy) {
  // A nonzero status means that Python or numpy can't be used, so the test is skipped rather than
  // failed.
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy missing";
  // The low 16 bits of these words are zero, so the binary file should read back as 32767, -32768,
  // 1 and -1.
  auto v = PcmView(16, {0x7FFF0000U, 0x80000000U, 0x00010000U, 0xFFFF0000U}, {}, 44.1);
  ASSERT_EQ(FileSaveSamples(*v, File("s.csv")), 0);
  ASSERT_EQ(FileSaveSamplesBin(*v, File("s.bin")), 0);
  // r[:-1] drops the empty field after each row's final comma, and offset=7 steps over the header.
  // A failed assert makes Python exit with a nonzero status, which the last check catches.
  const std::string script =
      "import csv,sys,numpy as np\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
      "assert rows[0]==['Sample number','channels'], rows[0]\n"
      "assert [r[:-1] for r in rows[1:]]==[['0','7FFF0000','80000000'],['1','00010000','FFFF0000']], rows\n"
      "raw=open(sys.argv[2],'rb').read()\n"
      "assert raw[:3]==bytes([16,2,0]) and int.from_bytes(raw[3:7],'little')==44100\n"
      "body=np.fromfile(sys.argv[2],dtype='<i4',offset=7).reshape(-1,2)\n"
      "assert body.tolist()==[[32767,-32768],[1,-1]], body\n";
  const auto py = File("check.py");
  ASSERT_TRUE(platform::AtomicWrite(py, script));
  const std::string command =
      "/usr/bin/python3 " + py.string() + " " + File("s.csv").string() + " " + File("s.bin").string();
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace plomar
