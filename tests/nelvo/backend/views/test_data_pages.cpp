#include "nelvo/backend/views/data/data_pages.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

// A port's .idx/.bin pair built frame by frame.
class SampleFiles {
 public:
  struct Sample {
    int channel;
    uint32_t bitOffset;
    uint32_t value;
    int flow = 0;
  };
  void Frame(uint32_t frame, const std::vector<Sample>& samples, int sizeCode = 1) {
    uint32_t offset = 0xFFFFFFFFu;
    if (!samples.empty()) {
      offset = uint32_t(bin_.size());
      const uint16_t head = uint16_t(sizeCode << 12 | samples.size());
      Put(bin_, head, 2);
      const int bytes = sizeCode == 4 ? 4 : sizeCode + 1;
      for (const Sample& s : samples) {
        Put(bin_, s.bitOffset | uint32_t(s.channel) << 12 | uint32_t(s.flow) << 16, 4);
        Put(bin_, s.value, bytes);
      }
    }
    Put(idx_, frame, 4);
    Put(idx_, offset, 4);
  }
  std::vector<SampleRow> Rows(uint32_t first, uint32_t last, uint32_t wordLength, size_t cutIndex = 0) {
    std::vector<uint8_t> idx = idx_;
    if (cutIndex != 0) idx.resize(cutIndex);
    Write(base_ / "p.idx", idx);
    Write(base_ / "p.bin", bin_);
    return BuildSampleRows(base_ / "p.idx", base_ / "p.bin", first, last, wordLength);
  }

 private:
  static void Put(std::vector<uint8_t>& v, uint64_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
  }
  static void Write(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  qvo::test::TempBase base_;
  std::vector<uint8_t> idx_, bin_;
};

TEST(SampleRows, RowsFollowTheChannelOrderAcrossFrames) {
  SampleFiles f;
  f.Frame(1, {{0, 10, 0x1234, 2}, {1, 26, 0xFFFF}});
  f.Frame(2, {});  // no samples of the port: no row
  f.Frame(3, {{0, 10, 0x0001, 1}});
  f.Frame(4, {{1, 26, 0x8000, 3}});  // continues frame 3's row
  f.Frame(5, {{0, 10, 0x0002}});
  f.Frame(6, {{0, 10, 0x0003}});
  const std::vector<SampleRow> rows = f.Rows(1, 4, 16);
  ASSERT_EQ(rows.size(), 3u);  // frame 5 (past the last) is still read, 6 is not
  EXPECT_EQ(rows[0][0], "1");
  EXPECT_EQ(rows[0][1], "10");
  EXPECT_EQ(rows[0][2], "16");
  EXPECT_EQ(rows[0][3], "RxReady _______");
  EXPECT_EQ(rows[0][4], "0x00001234");
  EXPECT_EQ(rows[0][5], "0x0000ffff");
  EXPECT_EQ(rows[1][0], "3");
  EXPECT_EQ(rows[1][3], "_______ TxReady");
  EXPECT_EQ(rows[1][4], "0x00000001");
  EXPECT_EQ(rows[1][5], "0x00008000");
  EXPECT_EQ(rows[2][0], "5");
  EXPECT_EQ(rows[2][5], "");
  // Starting at frame 3.
  EXPECT_EQ(f.Rows(3, 3, 16)[0][0], "3");
}

TEST(SampleRows, OneBitPortsShowBitZero) {
  SampleFiles f;
  f.Frame(1, {{0, 0, 0x80000001}, {0, 1, 0x7FFFFFFE}}, 4);
  const std::vector<SampleRow> rows = f.Rows(1, 1, 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][4], "1");
  EXPECT_EQ(rows[1][4], "0");
}

TEST(SampleRows, MaskedToTheValueWidth) {
  SampleFiles f;
  f.Frame(1, {{0, 0, 0xAB}, {1, 8, 0x7F}}, 0);
  f.Frame(2, {{0, 0, 0xABCDEF}}, 2);
  f.Frame(3, {{0, 0, 0x89ABCDEF}}, 3);
  const std::vector<SampleRow> rows = f.Rows(1, 3, 8);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][4], "0x000000ab");
  EXPECT_EQ(rows[0][5], "0x0000007f");
  EXPECT_EQ(rows[1][4], "0x00abcdef");
  EXPECT_EQ(rows[2][4], "0x89abcdef");
}

TEST(SampleRows, BadInputStopsSkipsOrShowsQuestionMark) {
  SampleFiles f;
  f.Frame(1, {{0, 0, 1}});
  f.Frame(2, {{0, 0, 2}});
  // The list drew no frame: nothing (the index is not read before its start).
  EXPECT_TRUE(f.Rows(0, 5, 16).empty());
  // A cut index record ends the filling; the previous record is not redone.
  EXPECT_EQ(f.Rows(1, 9, 16, 12).size(), 1u);
  // Values wider than 4 bytes show "?".
  SampleFiles w;
  w.Frame(1, {{0, 0, 5}, {1, 0, 6}}, 6);
  w.Frame(2, {{0, 0, 7}}, 1);
  const std::vector<SampleRow> rows = w.Rows(1, 2, 16);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][4], "?");
  EXPECT_EQ(rows[0][5], "?");
  EXPECT_EQ(rows[1][4], "0x00000007");
  // Missing files: empty.
  EXPECT_TRUE(BuildSampleRows("/nonexistent/a.idx", "/nonexistent/a.bin", 1, 1, 16).empty());
}

// The extraction gives a clock pause's stopping frame no record: the list
// still starts at its first frame.
TEST(SampleRows, AFrameWithoutRecordBeforeTheListKeepsItsFirstFrame) {
  SampleFiles f;
  for (uint32_t frame : {1u, 2u, 4u, 5u, 6u}) f.Frame(frame, {{0, 10, frame}});
  const std::vector<SampleRow> rows = f.Rows(4, 5, 16);
  ASSERT_EQ(rows.size(), 3u);  // frame 6 (past the last) is still read
  EXPECT_EQ(rows[0][0], "4");
  EXPECT_EQ(rows[1][0], "5");
  // The missing frame itself: the list starts at the frame after it.
  EXPECT_EQ(f.Rows(3, 3, 16).at(0)[0], "4");
  // Past the last record: nothing.
  EXPECT_TRUE(f.Rows(9, 12, 16).empty());
}

TEST(SampleRows, AtMost255Rows) {
  SampleFiles f;
  for (uint32_t frame = 1; frame <= 300; ++frame) f.Frame(frame, {{0, 0, frame}});
  const std::vector<SampleRow> rows = f.Rows(1, 300, 16);
  ASSERT_EQ(rows.size(), 255u);
  EXPECT_EQ(rows.back()[0], "255");
}

TEST(RegisterGrid, GreenBankColumnAndYellowWrittenRegisters) {
  RegisterImage image;
  image.bytes[3] = 0x81;   // IntMask
  image.bytes[9] = 5;      // ChannelEn bank 1
  image.bytes[25] = 0x04;  // LaneCtrl bank 1
  image.SetFlags(1u << 2 | 1u << 17 | kImageLoaded);
  const RegisterGrid g = BuildRegisterGrid(image, 1);
  EXPECT_EQ(g.cells[3][0].text, "129 - 0x81 - 0b10000001");
  EXPECT_EQ(g.cells[8][2].text, "5 - 0x05 - 0b00000101");
  EXPECT_EQ(g.cells[16][2].text, "4 - 0x04 - 0b00000100");
  for (int row = 0; row < kRegisterRows; ++row) {
    for (int col = 0; col < 4; ++col) {
      const bool yellow = (col == 0 && (row == 2 || row == 3)) || (col == 2 && row == 8);
      EXPECT_EQ(g.cells[row][col].yellow, yellow) << row << "," << col;
      EXPECT_EQ(g.cells[row][col].green, row >= 8 && col == 2) << row << "," << col;
    }
  }
  EXPECT_TRUE(BuildRegisterGrid(image, 0).cells[12][1].green);
  EXPECT_FALSE(BuildRegisterGrid(image, 0).cells[12][2].green);
}

TEST(PagePicks, OnlyDataPortsAreRead) {
  struct Case {
    int device, port;
    bool ok;
  } cases[] = {{0, 0, true}, {11, 14, true}, {12, 0, false}, {0, 15, false}, {0, 16, false}, {-1, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(IsDataPortPick(c.device, c.port), c.ok) << c.device << "/" << c.port;
  const RegisterGrid g = EmptyRegisterGrid();
  EXPECT_EQ(g.cells[0][0].text, "-");
  EXPECT_EQ(g.cells[16][2].text, "-");
}

TEST(StreamNumbers, EqualActivePortsShareANumber) {
  StreamPort a{.code = 16,
               .active = true,
               .interval = 64,
               .offset = 3,
               .hStart = 0,
               .hStop = 1,
               .wordLength = 16,
               .groupCount = 1,
               .lane = 2};
  StreamPort b = a;
  b.code = 31;
  StreamPort c = a;  // another lane: another stream
  c.code = 46;
  c.lane = 4;
  StreamPort d = a;  // inactive: its own number
  d.code = 61;
  d.active = false;
  StreamPort e = c;
  e.code = 76;
  EXPECT_EQ(NumberStreams({a, b, c, d, e}), (std::vector<int>{0, 0, 2, 3, 2}));
  EXPECT_TRUE(NumberStreams({}).empty());
}

}  // namespace
}  // namespace nelvo
