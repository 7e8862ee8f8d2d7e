// Data-port CSV and binary exports over hand-made port files, and the
// statistics export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/export/my_export.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/nelvo/backend/export/test_export_support.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

namespace fs = std::filesystem;

struct Sample {
  uint32_t slot, channelIndex, flags, value;
};

// Port files of device 2, port 3 (data port 33), built block by block.
class PortFiles {
 public:
  // The index entry has to be added before the head is appended, because its offset is the current
  // end of bin_. The head is two little-endian bytes with the width code in the top four bits and
  // the sample count in the low twelve: code 2 with two samples gives 0x2002.
  void Block(uint32_t frame, uint32_t code, const std::vector<Sample>& samples, uint32_t count = 0) {
    Entry(frame, static_cast<uint32_t>(bin_.size()));
    const uint32_t head = (code << 12) | (count != 0 ? count : static_cast<uint32_t>(samples.size()));
    bin_.push_back(static_cast<char>(head & 0xFF));
    bin_.push_back(static_cast<char>(head >> 8));
    // Code 4 stores one-bit samples in four bytes each. The other codes take code + 1 bytes, so
    // code 0 is one byte, code 2 three bytes and code 7 eight.
    const size_t valueBytes = code == 4 ? 4 : code + 1;
    for (const Sample& s : samples) {
      // For example slot 9, channelIndex 1 and flags 2 pack to 0x00021009.
      Put(s.slot | (s.channelIndex << 12) | (s.flags << 16), 4);
      Put(s.value, valueBytes);
    }
  }
  // The offset 0xFFFFFFFF marks a frame that is in the index but has no block.
  void NoBlock(uint32_t frame) { Entry(frame, 0xFFFFFFFF); }
  // Takes the offset as given, without comparing it to bin_, so a test can point an entry past the
  // end or into the middle of a block.
  void Entry(uint32_t frame, uint32_t offset) {
    uint8_t e[8];
    PutLe32(e, frame);
    PutLe32(e + 4, offset);
    idx_.append(reinterpret_cast<const char*>(e), 8);
  }
  // Little-endian. Bytes past the fourth are zero because v holds 32 bits and a shift by 32 or
  // more would be undefined; the eight-byte values of code 7 need this.
  void Put(uint32_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) bin_.push_back(i < 4 ? static_cast<char>((v >> (8 * i)) & 0xFF) : 0);
  }
  // Shortens the data file only, so the index still names the block whose end is gone. It must
  // follow the last Block, and bytes may not exceed what bin_ holds.
  void Cut(size_t bytes) { bin_.resize(bin_.size() - bytes); }
  void Save(const fs::path& tmp) const {
    ASSERT_TRUE(platform::AtomicWrite(tmp / "data_dev_2_port_3.idx", idx_));
    ASSERT_TRUE(platform::AtomicWrite(tmp / "data_dev_2_port_3.bin", bin_));
  }

 private:
  std::string idx_, bin_;
};

class DataExport : public test::ExportTest {
 protected:
  // Port ids run 15 to a device: 2 * 15 + 3 = 33, which matches the file names that Save writes.
  void SetUp() override { settings_.dataPort = 33; }
  // Frame 1: two 24-bit samples of channels 1 and 2; frame 2: no block;
  // frame 3: a 32-bit sample; frame 4: one-bit samples; frame 5: a block of
  // an unknown width; frame 6: a block cut short by the end of the file.
  void WriteFixture() {
    PortFiles f;
    f.Block(1, 2, {{5, 0, 1, 0x123456}, {9, 1, 2, 0xABCDEF}});
    f.NoBlock(2);
    f.Block(3, 3, {{5, 0, 0, 0x80000001}});
    // Only the lowest bit of a one-bit sample counts: 0xFFFFFFFE exports as 0 and 0x00000003 as 1.
    f.Block(4, 4, {{5, 0, 3, 0xFFFFFFFE}, {6, 0, 0, 0x00000003}});
    // Yields no rows, yet frame 6 behind it is still found, since each block is located by its own
    // index entry.
    f.Block(5, 7, {{5, 0, 0, 0x11}, {6, 0, 0, 0x22}});
    f.Block(6, 1, {{5, 0, 0, 0xBEEF}, {6, 0, 0, 0xCAFE}, {7, 0, 0, 0xF00D}});
    // Samples of code 1 take 4 + 2 = 6 bytes, so cutting four leaves two bytes of the third one.
    // The export keeps the two whole samples, 0xbeef and 0xcafe, and drops 0xf00d.
    f.Cut(4);
    f.Save(Tmp());
  }
  // Builds a new MyExport for each call, so settings changed between two runs take effect.
  int Run() { return MyExport(settings_, Tmp(), header_).ExportData(); }
};

// Kind 4 writes every column with hexadecimal values. Frame 2, without a block, and frame 5, of
// unknown width, leave no row and do not end the export.
TEST_F(DataExport, CsvFile) {
  WriteFixture();
  header_.webAddress = "http://example.invalid/";
  settings_.kind = 4;
  const int result = Run();
  ASSERT_EQ(result, 0);
  // Values are padded with zeros to eight digits whatever their width, so the 24-bit 0xABCDEF is
  // not sign-extended here as it is in the decimal kinds.
  const std::string expected =
      "; Export Data to CSV file from ZiravOvor " + out_ + "   \r\n"
      ";  Kestrix Ver. 1.43 29-10-2017\r\n"
      "; http://example.invalid/ \r\n"
      "; \r\n"
      "; Data stream of Device 2 Data port 3\r\n"
      "; \r\n"
      "; CSV output: frame, bit slot offset, channel, value(hex); \r\n"
      "; \r\n"
      "; All frames \r\n"
      "; All Channels \r\n"
      "; \r\n"
      "1,5,1,1,0x00123456;\r\n"
      "1,9,2,2,0x00abcdef;\r\n"
      "3,5,0,1,0x80000001;\r\n"
      "4,5,3,1,0x00000000;\r\n"
      "4,6,0,1,0x00000001;\r\n"
      "6,5,0,1,0x0000beef;\r\n"
      "6,6,0,1,0x0000cafe;\r\n";
  EXPECT_EQ(Output(), expected);
}

// Kinds 4 and 5 write all columns, 6 and 7 the value alone; 5 and 7 are decimal. Channel 0 selects
// all channels, and the frame range counts only when allFrames is 0, with both ends included.
TEST_F(DataExport, CsvVariantsAndFilters) {
  struct Case {
    int kind;
    uint8_t channel;
    uint8_t allFrames;
    int32_t first, last;
    std::vector<std::string> rows;
  };
  // The third case takes channel 1 of frames 3 and 4: the 32-bit sample and both one-bit samples,
  // where a set bit reads 1 and not -1. The last two are empty because frame 2 has no block and no
  // sample has channel 3. For the signs, 0xABCDEF is 11259375 - 16777216 = -5517841.
  const Case cases[] = {
      // Decimal values are signed at their width: 24-bit 0xabcdef and
      // 16-bit 0xbeef, 0xcafe are negative.
      {5, 0, 1, 0, 0, {"1,5,1,1,1193046;", "1,9,2,2,-5517841;", "3,5,0,1,-2147483647;", "4,5,3,1,0;", "4,6,0,1,1;",
                       "6,5,0,1,-16657;", "6,6,0,1,-13570;"}},
      {6, 2, 1, 0, 0, {"0x00abcdef;"}},
      {7, 1, 0, 3, 4, {"-2147483647;", "0;", "1;"}},
      {6, 0, 0, 2, 2, {}},
      {7, 3, 1, 0, 0, {}},
  };
  WriteFixture();
  for (const Case& c : cases) {
    settings_.kind = c.kind;
    settings_.channel = c.channel;
    settings_.allFrames = c.allFrames;
    settings_.firstFrame = c.first;
    settings_.lastFrame = c.last;
    ASSERT_EQ(Run(), 0) << c.kind;
    EXPECT_EQ(Rows(), c.rows) << c.kind << " channel " << int{c.channel};
  }
  // The file still holds the last case, kind 7 with channel 3, as each run replaces the output.
  const auto lines = platform::SplitLines(Output());
  EXPECT_EQ(lines[6], "; CSV output: value(dec); ");
  EXPECT_EQ(lines[8], "; All frames ");
  EXPECT_EQ(lines[9], "; For Channel 3 ");
  settings_.kind = 5;
  settings_.allFrames = 0;
  settings_.firstFrame = settings_.lastFrame = 2;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform::SplitLines(Output())[6], "; CSV output: frame, bit slot offset, channel, value(dec); ");
  EXPECT_EQ(platform::SplitLines(Output())[8], "; From frame 2 to 2 ");
}

// Takes ints so that values above 0x7F need no cast at each use, and keeps zero bytes, at which a
// string built from a plain literal would end.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Kind 8 writes three little-endian 32-bit fields, the sample count, a fixed marker and a width in
// bits, followed by the bare values.
TEST_F(DataExport, BinaryFile) {
  WriteFixture();
  settings_.kind = 8;
  settings_.channel = 1;
  ASSERT_EQ(Run(), 0);
  // The first sample has 24 bits but fills four bytes, hence a width field of 32. The six samples
  // take 4 + 4 + 1 + 1 + 2 + 2 = 14 bytes, so the payload size does not follow from count times
  // width when widths are mixed.
  const std::string expected = Bytes({6, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 32, 0, 0, 0}) +
                               Bytes({0x56, 0x34, 0x12, 0x00}) +  // 24 bits in four bytes
                               Bytes({0x01, 0x00, 0x00, 0x80}) +  // 32 bits
                               Bytes({0x00, 0x01}) +              // one-bit samples, one byte each
                               Bytes({0xEF, 0xBE, 0xFE, 0xCA});   // 16 bits: later blocks keep their width
  EXPECT_EQ(Output(), expected);

  // The first sample decides the width field.
  settings_.allFrames = 0;
  settings_.firstFrame = 4;
  settings_.lastFrame = 4;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Output(), Bytes({2, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 1, 0, 0, 0, 0, 1}));

  // All channels: every channel's samples in the CSV export's order, the
  // width field from the first of them.
  settings_.allFrames = 1;
  // Channel 2 adds one sample, so the count rises from 6 to 7, and its 0xABCDEF is filled up with
  // a zero byte.
  settings_.channel = 0;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Output(), Bytes({7, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 32, 0, 0, 0}) +
                          Bytes({0x56, 0x34, 0x12, 0x00, 0xEF, 0xCD, 0xAB, 0x00}) +  // channels 1, 2
                          Bytes({0x01, 0x00, 0x00, 0x80, 0x00, 0x01, 0xEF, 0xBE, 0xFE, 0xCA}));

  // A channel without samples: an empty file of 12 bytes.
  const std::string empty = Bytes({0, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0});
  settings_.channel = 5;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Output(), empty);
  // Missing port files.
  settings_.channel = 1;
  // Id 34 is device 2, port 4, for which no files were saved; that counts as no samples and not as
  // an error.
  settings_.dataPort = 34;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Output(), empty);
}

// The refused kinds have to come first: -9 must leave no file behind, and a successful run would
// create out_.
TEST_F(DataExport, ResultsAndMissingFiles) {
  for (int kind : {-1, 0, 3, 9}) {
    settings_.kind = kind;
    EXPECT_EQ(Run(), -9) << kind;
    EXPECT_FALSE(fs::exists(out_));
  }
  // One CSV and one binary kind, since both must report -3 when the output cannot be opened. The
  // missing folder is not created.
  for (int kind : {4, 8}) {
    settings_.kind = kind;
    settings_.path = (base_.path() / "none" / "x.csv").string();
    EXPECT_EQ(Run(), -3);
    settings_.path = "";
    EXPECT_EQ(Run(), -3);
  }
  // The loop above left the path empty, so it is set back before the runs that must succeed.
  settings_.path = out_;
  settings_.kind = 6;
  ASSERT_EQ(Run(), 0);  // no port files: header only
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(platform::SplitLines(Output()).size(), 11u);
  // An index without its data file gives no samples either.
  WriteFixture();
  fs::remove(Tmp() / "data_dev_2_port_3.bin");
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(Rows().empty());
}

// A bad offset costs only its own frame: frame 3 is still exported after the entry of frame 2
// pointed outside the file.
TEST_F(DataExport, BlocksBeyondTheDataFileAreSkipped) {
  PortFiles f;
  f.Block(1, 0, {{1, 0, 0, 0xAB}});
  f.Entry(2, 100000);  // past the end of the file
  f.Block(3, 0, {{1, 0, 0, 0xCD}});
  // Each block here takes 2 + 4 + 1 = 7 bytes, so the second starts at 7 and offset 12 is the last
  // byte of its sample word. Bytes 0x00 and 0xCD then read as head 0xCD00: code 12, count 0xD00.
  f.Entry(4, 12);  // inside a sample: its bytes make a head of width code 12
  f.Save(Tmp());
  settings_.kind = 6;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0x000000ab;", "0x000000cd;"}));
}

TEST(StatisticsExport, File) {
  qvo::test::TempBase base;
  DecoderStatistics& s = g_decoderStats;
  const double totals[8] = {1000, 200, 0, 3, 4, 5, 6, 7};
  // The order must match both totals and the expected rows: totals[3] goes to lostRecordCount,
  // which is printed as LostFrameCounter.
  std::atomic<double>* fields[8] = {&s.frameCount,         &s.pingCount,         &s.newBoundaryCount,
                                    &s.lostRecordCount,    &s.lostStaticSyncCount, &s.lostDynamicSyncCount,
                                    &s.parityErrorCount,   &s.invalidOpcodeCount};
  for (int i = 0; i < 8; ++i) fields[i]->store(totals[i]);
  for (int d = 0; d < 16; ++d) {
    s.ackCount[d] = d;
    s.nakCount[d] = 0;
    s.noReplyCount[d] = d == 15 ? 2 : 0;
    // Larger than 32 bits, so the row shows that a count is printed in full digits and without an
    // exponent.
    s.readCount[d] = d == 1 ? 12345678901.0 : 0;
    s.writeCount[d] = 0;
    for (auto& block : s.registerTouch[d]) block = 0;
  }
  s.registerTouch[2][1] = 9;
  for (auto& active : s.portActive) active = 0;
  s.portActive[1] = 1;
  s.portActive[179] = 1;
  ChannelSampleCount[1] = 480;
  // Port 179 is active without samples and still gets a row: the flag decides, not the count.
  ChannelSampleCount[179] = 0;
  ActivePortCount = 2;

  ExportSettings settings;
  settings.path = (base.path() / "stats.csv").string();
  settings.kind = 99;  // not looked at
  ASSERT_EQ(MyExport(settings, base.path() / "tmp").ExportStatistics(), 0);
  const auto lines = platform::SplitLines(platform::ReadFile(settings.path).value());
  // Five header lines, eight totals, five per-device counters, sixteen register rows, the stream
  // count, two streams and a closing line. The register row of device d is therefore at 18 + d,
  // and the stream count at 34.
  ASSERT_EQ(lines.size(), 5u + 8u + 5u + 16u + 1u + 2u + 1u);
  EXPECT_EQ(lines[0], "; Export Statistics to CSV file from ZiravOvor " + settings.path + "   ");
  EXPECT_EQ(lines[2], ";  ");
  EXPECT_EQ(lines[3], "; ");
  EXPECT_EQ(lines[4], "; ");
  const std::vector<std::string> head(lines.begin() + 5, lines.begin() + 13);
  EXPECT_EQ(head, (std::vector<std::string>{"FrameCounter,1000;", "PingCounter,200;", "NewBoundaryCounter,0;",
                                            "LostFrameCounter,3;", "LostSSyncCounter,4;", "LostDSyncCounter,5;",
                                            "ParityErrorCounter,6;", "NoValidOpcodeCounter,7;"}));
  EXPECT_EQ(lines[13], "PACKCounter,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15; ");
  EXPECT_EQ(lines[15], "NORECounter,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2; ");
  EXPECT_EQ(lines[16], "MessagesReadCounter,0,12345678901,0,0,0,0,0,0,0,0,0,0,0,0,0,0; ");
  EXPECT_EQ(lines[17], "MessagesWriteCounter,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0; ");
  EXPECT_EQ(lines[18], "RegTouched, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0; ");
  EXPECT_EQ(lines[20], "RegTouched, 2,0,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0; ");
  EXPECT_EQ(lines[34], "ActiveStreams,2;");
  EXPECT_EQ(lines[35], "Stream,1,480;");
  EXPECT_EQ(lines[36], "Stream,179,0;");
  EXPECT_EQ(lines[37], "; ");

  settings.path.clear();
  EXPECT_EQ(MyExport(settings, base.path() / "tmp").ExportStatistics(), -3);

  // The counters are globals that outlive this test, so the totals, the touched register, the port
  // flags and the stream counts go back to zero.
  for (int i = 0; i < 8; ++i) fields[i]->store(0);
  s.registerTouch[2][1] = 0;
  s.portActive[1] = s.portActive[179] = 0;
  ChannelSampleCount[1] = 0;
  ActivePortCount = 0;
}

// The path comes in as an argument here, so default settings are enough; the result is -2 and no
// file appears.
TEST(RawExport, WritesNothing) {
  qvo::test::TempBase base;
  const std::string path = (base.path() / "raw.bin").string();
  const ExportSettings settings;
  EXPECT_EQ(MyExport(settings, base.path() / "tmp").ExportRaw(1, 0, 10, 1, 1, path), -2);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace nelvo
