// Reading .ktr traces into the trace model.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <tuple>
#include <utility>

#include "plomar/model/module1.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/core/task.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

using test::Cw;
using test::KtrBytes;
using test::KtrRecord;

class TraceLoad : public ::testing::Test {
 protected:
  TraceLoad() { model.Open(); }

  std::filesystem::path Write(const std::string& bytes, const std::string& name = "t.ktr") {
    auto path = base / name;
    test::WriteBytes(path, bytes);
    return path;
  }
  int64_t Load(const std::string& bytes) { return model.FileLoadKtrRev2(Write(bytes)); }

  // n frames of 48 x 2, one per 20 us, control words 0..n-1.
  static std::vector<KtrRecord> Frames(int n) {
    std::vector<KtrRecord> out;
    for (int i = 0; i < n; ++i) {
      KtrRecord r;
      r.ns = static_cast<uint32_t>(i * 20000 % 1000000);
      r.ms = static_cast<uint32_t>(i * 20000 / 1000000);
      r.cw = Cw{.code = 3, .dev = 1, .reg = static_cast<uint64_t>(i)}.Word();
      r.slots.assign(96, 0);
      out.push_back(r);
    }
    return out;
  }

  qvo::test::TempBase base;
  test::MessageLog messages;
  TraceModel model;
};

TEST_F(TraceLoad, MissingFileChangesNothing) {
  ASSERT_EQ(Load(KtrBytes(Frames(4))), 0);
  model.flgFileDecoded = 1;
  EXPECT_EQ(model.FileLoadKtrRev2(base / "absent.ktr"), TraceModel::kNoFile);
  EXPECT_EQ(model.FileLoadKtrRev2(""), TraceModel::kNoFile);
  EXPECT_EQ(model.Frames.size(), 4u);
  EXPECT_EQ(model.flgFileDecoded, 1);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(TraceLoad, LoadResetsTheCapture) {
  ASSERT_GE(Module1::ColorUsed.size(), 257u);
  Module1::ColorUsed[3] = 1;
  Module1::ColorUsed[256] = 7;
  model.flgVCDLoaded = 1;
  model.iTraceData = {1, 2};
  model.TimerLog = {"x"};
  model.iTimerCount = 9;
  model.iFilteredID = {1};
  model.iErrorID = {1};
  model.iAlertID = {1};
  model.iSearchResults = {1};
  model.CapturedDevices.emplace_back("");
  model.iPREQdelay = {1};
  model.iErrorFrameID = {1};
  model.strError = {{1, 2}};
  model.flgFileDecoded = 1;
  model.iLastUsedFrame = 5;
  model.iCWOld = 0;
  model.iNbrOfPing = 4;  // the analysis resets its own counters
  ASSERT_EQ(Load(KtrBytes(Frames(2))), 0);
  EXPECT_EQ(Module1::ColorUsed[3], 0);
  EXPECT_EQ(Module1::ColorUsed[256], 7);
  EXPECT_EQ(model.flgVCDLoaded, 0);
  EXPECT_TRUE(model.iTraceData.empty());
  EXPECT_TRUE(model.TimerLog.empty());
  EXPECT_EQ(model.iTimerCount, 0);
  EXPECT_TRUE(model.iFilteredID.empty());
  EXPECT_TRUE(model.iErrorID.empty());
  EXPECT_TRUE(model.iAlertID.empty());
  EXPECT_TRUE(model.iSearchResults.empty());
  EXPECT_TRUE(model.CapturedDevices.empty());
  EXPECT_TRUE(model.iPREQdelay.empty());
  EXPECT_TRUE(model.iErrorFrameID.empty());
  EXPECT_TRUE(model.strError.empty());
  EXPECT_EQ(model.flgFileDecoded, 0);
  EXPECT_EQ(model.iLastUsedFrame, 0);
  EXPECT_EQ(model.iCWOld, ~uint64_t{0});
  EXPECT_EQ(model.iNbrOfPing, 4);
  Module1::ColorUsed[256] = 0;

  // The shared reset leaves the VCD members alone.
  model.flgVCDLoaded = 1;
  model.iTraceData = {1};
  model.ResetCapture();
  EXPECT_EQ(model.flgVCDLoaded, 1);
  EXPECT_EQ(model.iTraceData.size(), 1u);
  EXPECT_TRUE(model.Frames.empty());
}

// Every slot byte that is not 0 is a set slot, whatever its value, for every
// column count and for rows that do and do not fill whole bytes: one lane is
// packed eight slots at a time, seven lanes and short records row by row.
TEST_F(TraceLoad, SlotsOfEveryShapeReadBack) {
  uint64_t s = 0x853C49E6748FEA9BULL;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  };
  static constexpr uint8_t kBytes[] = {0, 0, 0, 1, 2, 0x40, 0x80, 0xFE, 0xFF};
  std::vector<KtrRecord> records;
  for (uint8_t columns = 1; columns <= 16; ++columns) {
    for (uint32_t rows : {1u, 3u, 47u, 48u, 61u, 256u}) {
      for (uint8_t kind : {uint8_t{2}, uint8_t{36}}) {
        for (bool shortRecord : {false, true}) {
          KtrRecord r;
          r.kind = kind;
          r.columns = columns;
          r.rows = rows;
          r.ms = static_cast<uint32_t>(records.size());
          r.slots.resize(size_t{rows} * columns);
          for (auto& b : r.slots) b = kBytes[next() % std::size(kBytes)];
          if (shortRecord) r.slots.resize(r.slots.size() - 1 - next() % r.slots.size());
          records.push_back(r);
        }
      }
    }
  }
  ASSERT_EQ(Load(KtrBytes(records)), 0);
  ASSERT_EQ(model.Frames.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const KtrRecord& r = records[i];
    const FrameContent& f = model.Frames[i];
    const size_t lanes = r.kind == 36 ? 7 : 1;
    SCOPED_TRACE(testing::Message() << int{r.columns} << " x " << r.rows << ", " << lanes << " lanes, "
                                    << r.slots.size() << " bytes");
    ASSERT_EQ(f.Bits.size(), r.rows * lanes + 1);
    for (size_t lane = 0; lane < lanes; ++lane) {
      const uint8_t mask = lanes == 1 ? 0xFF : static_cast<uint8_t>(1U << lane);
      for (size_t row = 0; row < r.rows; ++row) {
        uint16_t want = 0;
        for (size_t c = 0; c < r.columns; ++c) {
          const size_t at = row * r.columns + c;
          if (at < r.slots.size() && (r.slots[at] & mask) != 0) want = static_cast<uint16_t>(want | (1U << c));
        }
        ASSERT_EQ(f.Bits[lane * r.rows + row], want) << lane << " " << row;
      }
    }
    EXPECT_EQ(f.Bits[r.rows * lanes], 0);
  }
}

#ifndef QVO_KTR_FIXTURES
#define QVO_KTR_FIXTURES ""
#endif

// Traces that make_ktr_fixtures.py packs from the file layout, so that the
// reader meets bytes none of our code wrote. The suite's setup test writes
// them; a run of the bare executable without them skips these tests.
class KtrFiles : public TraceLoad {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(folder)) {
      GTEST_SKIP() << "no .ktr fixtures in \"" << folder.string()
                   << "\": run the suite through ctest, or first: python3 "
                      "tests/plomar/trace/make_ktr_fixtures.py "
                   << folder.string();
    }
  }

  std::filesystem::path File(const std::string& name) const {
    auto path = folder / name;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing: the fixture script is out of date";
    return path;
  }
  int64_t LoadFile(const std::string& name) { return model.FileLoadKtrRev2(File(name)); }
  int64_t FileSize(const std::string& name) const {
    std::error_code ec;
    return static_cast<int64_t>(std::filesystem::file_size(folder / name, ec));
  }

  const std::filesystem::path folder{QVO_KTR_FIXTURES};
};

// Control word of the script's numbered frames: WRITE to device 1, register i.
uint64_t NumberedCw(uint64_t i) { return Cw{.code = 3, .dev = 1, .reg = i}.Word(); }

TEST_F(KtrFiles, OneLaneFramesFieldByField) {
  // Two 48 x 16 frames 62,500 ns apart; slots set at (0,0), (5,15), (47,3).
  ASSERT_EQ(LoadFile("one_lane.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), 2u);
  const FrameContent& f = model.Frames[0];
  EXPECT_EQ(f.Columns, 16);
  EXPECT_EQ(f.Rows, 48);
  EXPECT_EQ(f.GPI, 0xA5);
  EXPECT_EQ(f.ParityCheck, 1);
  EXPECT_EQ(f.DSyncCheck, 1);
  EXPECT_EQ(f.SSyncCheck, 1);
  EXPECT_EQ(f.TimeStamp, 3'000'250u);
  EXPECT_EQ(f.Bits.size(), 49u);
  EXPECT_EQ(f.Bits[0], 0x0001);
  EXPECT_EQ(f.Bits[5], 0x8000);
  EXPECT_EQ(f.Bits[47], 0x0008);
  EXPECT_EQ(f.Bits[48], 0);
  for (size_t r : {1u, 4u, 6u, 46u}) EXPECT_EQ(f.Bits[r], 0) << r;
  EXPECT_EQ(f.iCmd, 0xB12345ABCDEFULL);
  ASSERT_TRUE(f.Command.has_value());
  EXPECT_EQ(f.Command->PREQ, 1);
  EXPECT_EQ(f.Command->Code, 3);
  EXPECT_EQ(f.Command->ParameterData[0], 1u);
  EXPECT_EQ(f.Command->ParameterData[1], 0x2345u);
  EXPECT_EQ(f.Command->StaticSync, 0xAB);
  EXPECT_EQ(f.CommentCode, 0);
  EXPECT_EQ(f.Error, 0);
  EXPECT_EQ(f.SSP, 0);
  // 768 slots in 62,500 ns.
  EXPECT_EQ(f.BusFrequency, 6'144'000u);
  const FrameContent& g = model.Frames[1];
  EXPECT_EQ(g.TimeStamp, 3'062'750u);
  EXPECT_EQ(g.BusFrequency, 0u);
  EXPECT_EQ(g.GPI, 0);
  EXPECT_EQ(g.ParityCheck, 0);
  EXPECT_EQ(g.DSyncCheck, 1);
  EXPECT_EQ(g.SSyncCheck, 0);
  ASSERT_EQ(g.Bits.size(), 49u);
  for (size_t r = 0; r < 49; ++r) EXPECT_EQ(g.Bits[r], f.Bits[r]) << r;
  EXPECT_EQ(model.iNbrOfLanes, 1);
  EXPECT_EQ(model.iKTRFileSize, static_cast<int64_t>(2 * (40 + 768)));
  EXPECT_EQ(model.iKTRFileSize, FileSize("one_lane.ktr"));
  EXPECT_EQ(model.iKTRLoadPosition, 40 + 768);
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_EQ(model.flgTraceCut, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(KtrFiles, SevenLaneFrameKeepsEachLaneApart) {
  ASSERT_EQ(LoadFile("seven_lane.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), 2u);
  EXPECT_EQ(model.Frames[0].Bits.size(), 49u);
  const FrameContent& f = model.Frames[1];
  EXPECT_EQ(f.Rows, 48);
  EXPECT_EQ(f.Columns, 2);
  EXPECT_EQ(f.Bits.size(), 337u);
  EXPECT_EQ(f.Bits[149], 0b11);  // lane 3 row 5
  EXPECT_EQ(f.Bits[5], 0b01);    // lane 0 row 5
  EXPECT_EQ(f.Bits[6 * 48 + 47], 0b10);
  EXPECT_EQ(f.Bits[336], 0);
  int set = 0;
  for (size_t i = 0; i < f.Bits.size(); ++i) set += f.Bits[i] != 0;
  EXPECT_EQ(set, 3);
  EXPECT_EQ(f.iCmd, 0u);
  EXPECT_EQ(model.iNbrOfLanes, 7);
}

TEST_F(KtrFiles, SkippedKindsArePassedOverWhateverTheirLength) {
  // Frame 0, one record of every other kind (kind 11 with 5,000 bytes), frames 1 and 2.
  ASSERT_EQ(LoadFile("skipped_kinds.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(model.Frames[i].iCmd, NumberedCw(i)) << i;
    EXPECT_EQ(model.Frames[i].TimeStamp, i * 20'000) << i;
  }
  EXPECT_EQ(model.Frames[0].BusFrequency, model.Frames[1].BusFrequency);
  EXPECT_EQ(model.iNbrOfLanes, 1);
  EXPECT_EQ(model.iKTRLoadPosition, FileSize("skipped_kinds.ktr") - (40 + 96));
  EXPECT_TRUE(messages.Texts().empty());

  ASSERT_EQ(LoadFile("only_skipped.ktr"), 0);
  EXPECT_TRUE(model.Frames.empty());
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(KtrFiles, OtherRecordTypeEndsTheTrace) {
  // Twelve frames, the eleventh of type 3: the frame after it is never read,
  // and one message says so.
  ASSERT_EQ(LoadFile("type3_after_ten.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), 10u);
  EXPECT_EQ(model.Frames[9].iCmd, NumberedCw(9));
  EXPECT_EQ(model.iKTRLoadPosition, 10 * (40 + 96));
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"The trace ends at record 11 (byte offset 1360), a record of "
                                                       "type 3, with 136 bytes after it: only its first 10 frames "
                                                       "were loaded."});
  // Such a record last in the file ends the reading as the file's end does.
  std::vector<KtrRecord> records(3);
  records[2].type = 7;
  ASSERT_EQ(Load(KtrBytes(records)), 0);
  EXPECT_EQ(model.Frames.size(), 2u);
  EXPECT_TRUE(messages.Texts().empty());
}

// A record the reader cannot take ends the load with one message; the five
// frames before it stay and the frame after it is never reached.
TEST_F(KtrFiles, DamagedRecordKeepsTheFramesBeforeIt) {
  // Each message names the record, its offset and the limit it broke.
  const std::pair<const char*, const char*> files[] = {
      {"damaged_n5000.ktr", "has more than 4097 bit-slot bytes (5000)"},
      {"damaged_rows0.ktr", "has no rows"},
      {"damaged_rows257.ktr", "has more than 256 rows (257)"},
      {"damaged_rows_past_16_bits.ktr", "has more than 256 rows (65584)"},
      {"damaged_columns0.ktr", "has no columns"},
      {"damaged_columns17.ktr", "has more than 16 columns (17)"},
      {"cut_head.ktr", "is cut short: its head needs 40 bytes"},
      {"cut_slots.ktr", "is cut short: its 96 bit-slot bytes pass the end of the file"},
      {"cut_skipped.ktr", "is cut short: its 100000 bytes pass the end of the file"},
  };
  for (const auto& [name, why] : files) {
    SCOPED_TRACE(name);
    ASSERT_EQ(LoadFile(name), 0);
    ASSERT_EQ(model.Frames.size(), 5u);
    EXPECT_EQ(model.Frames[4].iCmd, NumberedCw(4));
    EXPECT_EQ(model.flgFileLoaded, 1);
    EXPECT_EQ(model.iKTRLoadPosition, 5 * (40 + 96));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{std::string("Error in file load: record 6 at byte offset 680 ") + why});
  }
}

TEST_F(KtrFiles, ShortRecordSlotsReadZeroNotOlderBytes) {
  // A frame of all ones, then a 48 x 2 record with n = 10: rows 0 to 4 only.
  ASSERT_EQ(LoadFile("short_n.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), 2u);
  for (size_t r = 0; r < 48; ++r) EXPECT_EQ(model.Frames[0].Bits[r], 3) << r;
  const FrameContent& f = model.Frames[1];
  for (size_t r = 0; r < 5; ++r) EXPECT_EQ(f.Bits[r], 3) << r;
  for (size_t r = 5; r < 49; ++r) EXPECT_EQ(f.Bits[r], 0) << r;
  EXPECT_TRUE(messages.Texts().empty());

  ASSERT_EQ(LoadFile("n_zero.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), 2u);
  for (size_t r = 0; r < 49; ++r) EXPECT_EQ(model.Frames[1].Bits[r], 0) << r;
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(KtrFiles, NonTraceFileIsRefusedAndKeepsTheTrace) {
  ASSERT_EQ(LoadFile("type3_after_ten.ktr"), 0);
  ASSERT_EQ(messages.Texts().size(), 1u);  // its early end
  model.iErrorID.push_back(2);
  const std::pair<const char*, const char*> refused[] = {
      {"viewer.ktr", "is of type 75, not a trace frame record (type 2)"},      // text
      {"older_head.ktr", "is of type 1, not a trace frame record (type 2)"},  // the older head form
      {"first_head_cut.ktr", "is cut short: the file is shorter than one record head (40 bytes)"},  // 39 bytes
      {"one_byte.ktr", "is cut short: the file is shorter than one record head (40 bytes)"},
  };
  for (const auto& [name, why] : refused) {
    SCOPED_TRACE(name);
    model.flgVCDLoaded = 1;
    ASSERT_EQ(LoadFile(name), 0);
    EXPECT_EQ(model.Frames.size(), 10u);
    EXPECT_EQ(model.iErrorID.size(), 1u);
    EXPECT_EQ(model.flgVCDLoaded, 1);
    EXPECT_EQ(model.flgFileLoaded, 1);
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{std::string("Error in file load: record 1 at byte offset 0 ") + why});
  }
}

TEST_F(KtrFiles, EmptyFileIsAnEmptyTrace) {
  ASSERT_EQ(LoadFile("type3_after_ten.ktr"), 0);
  ASSERT_EQ(messages.Texts().size(), 1u);  // its early end
  model.flgVCDLoaded = 1;
  ASSERT_EQ(LoadFile("empty.ktr"), 0);
  EXPECT_TRUE(model.Frames.empty());
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_EQ(model.flgVCDLoaded, 0);
  EXPECT_EQ(model.iKTRFileSize, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(KtrFiles, ControlWordFromTheSlots) {
  // Column 0 of rows 0 to 47 holds a READ of device 4, register 0x1234, data
  // 0x5A with the parity bit; the head says all ones, GPI 0x55, all checks.
  model.flgExtractCW = 1;
  ASSERT_EQ(LoadFile("extract_cw.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), 1u);
  const FrameContent& f = model.Frames[0];
  EXPECT_EQ(f.iCmd, 0x241234B12D04ULL);
  EXPECT_EQ(f.iCmd, (Cw{.code = 2, .dev = 4, .reg = 0x1234, .data = 0x5A, .parity = 1}.Word()));
  ASSERT_TRUE(f.Command.has_value());
  EXPECT_EQ(f.Command->Code, 2);
  EXPECT_EQ(f.Command->ParameterData[0], 4u);
  EXPECT_EQ(f.Command->ParameterData[1], 0x1234u);
  EXPECT_EQ(f.Command->ParameterData[2], 0x5Au);
  EXPECT_EQ(f.Command->Parity, 1);
  EXPECT_EQ(f.GPI, 0);
  EXPECT_EQ(f.ParityCheck, 0);
  EXPECT_EQ(f.SSyncCheck, 1);
  EXPECT_EQ(f.DSyncCheck, 1);
  EXPECT_TRUE(messages.Texts().empty());

  // Without the option the head's word, GPI and parity flag stand.
  model.flgExtractCW = 0;
  ASSERT_EQ(LoadFile("extract_cw.ktr"), 0);
  EXPECT_EQ(model.Frames[0].iCmd, 0xFFFFFFFFFFFFULL);
  EXPECT_EQ(model.Frames[0].GPI, 0x55);
  EXPECT_EQ(model.Frames[0].ParityCheck, 1);

  // A frame with fewer than 48 slot rows has no control word in its slots.
  model.flgExtractCW = 1;
  ASSERT_EQ(LoadFile("extract_cw_small.ktr"), 0);
  EXPECT_EQ(model.Frames.size(), 1u);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error in file load: record 2 at byte offset 136 has fewer "
                                                       "than 48 rows to carry the control word"});
}

// A frame before a pause of seconds (7 Hz measured) or of half an hour
// (below 1 Hz) has no bus clock of its own: it takes the neighbouring one.
TEST_F(TraceLoad, FrameBeforeAPauseTakesTheNeighbouringClock) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> at;  // ms, ns
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {{{0, 0}, {0, 7812}, {6857, 7812}, {6857, 15624}, {6857, 23436}},
       {6'144'000, 6'144'000, 6'144'000, 6'144'000, 0}},
      {{{0, 0}, {0, 7812}, {1'800'000, 7812}, {1'800'000, 15624}}, {6'144'000, 6'144'000, 6'144'000, 0}},
      {{{0, 0}, {1'800'000, 0}, {1'800'000, 7812}}, {6'144'000, 6'144'000, 0}},  // the first frame: the next clock
  };
  for (const Case& c : cases) {
    std::vector<KtrRecord> records = Frames(static_cast<int>(c.at.size()));
    for (size_t i = 0; i < c.at.size(); ++i) std::tie(records[i].ms, records[i].ns) = c.at[i];
    ASSERT_EQ(Load(KtrBytes(records)), 0);
    ASSERT_EQ(model.Frames.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(model.Frames[i].BusFrequency, c.want[i]) << i;
  }
}

// Frames that share a time stamp have no measurement of their own: they take
// the neighbouring measured clock (the one before, or for the first frames the
// first one measured), never 0.
TEST_F(TraceLoad, FramesSharingATimeStampTakeTheNeighbouringClock) {
  struct Case {
    std::vector<uint32_t> ns;
    std::vector<uint32_t> want;
  };
  // 96 slots in 7,812 ns: 6,144,000 Hz snapped.
  const Case cases[] = {
      {{0, 7812, 7812, 15624, 23436}, {6'144'000, 6'144'000, 6'144'000, 6'144'000, 0}},
      {{0, 0, 0, 7812, 15624}, {6'144'000, 6'144'000, 6'144'000, 6'144'000, 0}},
      {{500, 500, 500}, {0, 0, 0}},  // nothing measured at all
  };
  for (const Case& c : cases) {
    std::vector<KtrRecord> records = Frames(static_cast<int>(c.ns.size()));
    for (size_t i = 0; i < c.ns.size(); ++i) {
      records[i].ms = 0;
      records[i].ns = c.ns[i];
    }
    ASSERT_EQ(Load(KtrBytes(records)), 0);
    ASSERT_EQ(model.Frames.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(model.Frames[i].BusFrequency, c.want[i]) << c.ns[0] << " " << i;
  }
}

TEST_F(TraceLoad, FrameLimitCutsTheTraceAndSaysSo) {
  // 2,000,100 records of the smallest frame: 40-byte heads, no slots.
  constexpr uint32_t kRecords = 2'000'100;
  KtrRecord r;
  r.rows = 1;
  r.columns = 1;
  const std::string head = KtrBytes(r);
  std::string bytes(size_t{kRecords} * 40, '\0');
  for (uint32_t i = 0; i < kRecords; ++i) {
    char* at = bytes.data() + size_t{i} * 40;
    std::memcpy(at, head.data(), 40);
    const uint32_t ms = i / 50, ns = i % 50 * 20000;
    for (int b = 0; b < 4; ++b) {
      at[12 + b] = static_cast<char>((ms >> (8 * b)) & 0xFF);
      at[16 + b] = static_cast<char>((ns >> (8 * b)) & 0xFF);
    }
  }
  ASSERT_EQ(Load(bytes), 0);
  EXPECT_EQ(model.Frames.size(), 2'000'002u);
  EXPECT_EQ(model.flgTraceCut, 1);
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(model.Frames[2'000'001].TimeStamp, uint64_t{2'000'001 / 50} * 1'000'000 + 2'000'001 % 50 * 20000);

  // The next load clears the mark.
  ASSERT_EQ(Load(KtrBytes(Frames(2))), 0);
  EXPECT_EQ(model.flgTraceCut, 0);
}

// A trace of several megabytes is read in chunks: records of every length
// that straddle a chunk's end, and skipped records longer than a chunk, come
// back whole and in order.
TEST_F(TraceLoad, RecordsAcrossReadingChunksComeBackWhole) {
  std::vector<KtrRecord> records;
  std::vector<std::pair<uint64_t, uint32_t>> frames;  // control word, rows
  auto frame = [&](uint32_t rows) {
    const auto i = static_cast<uint32_t>(frames.size());
    KtrRecord r;
    r.rows = rows;
    r.ms = i / 50;
    r.ns = i % 50 * 20000;
    r.cw = Cw{.code = 3, .dev = 1, .reg = i % 0x8000, .data = i % 251}.Word();
    r.slots.assign(size_t{rows} * 2, 0);
    // Row i % rows has its second column set: an offset within the record
    // that moves with every frame.
    r.slots[size_t{i % rows} * 2 + 1] = 1;
    records.push_back(r);
    frames.emplace_back(r.cw, rows);
  };
  auto skipped = [&](uint32_t bytes) {
    KtrRecord r;
    r.kind = 11;
    r.slots.assign(bytes, 0xA5);
    records.push_back(r);
  };
  for (int i = 0; i < 30000; ++i) {
    frame(static_cast<uint32_t>(1 + i * 7 % 256));
    if (i == 100) skipped(3'000'000);  // far past the chunks read ahead
    if (i == 5000) skipped(600'000);
    if (i % 997 == 0) skipped(static_cast<uint32_t>(i % 4096));
  }
  skipped(1'500'000);  // the last record
  ASSERT_EQ(Load(KtrBytes(records)), 0);
  EXPECT_TRUE(messages.Texts().empty());
  ASSERT_EQ(model.Frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameContent& f = model.Frames[i];
    const auto [cw, rows] = frames[i];
    ASSERT_EQ(f.iCmd, cw) << i;
    ASSERT_EQ(f.Rows, rows) << i;
    ASSERT_EQ(f.TimeStamp, uint64_t{i / 50} * 1'000'000 + i % 50 * 20000) << i;
    for (size_t r = 0; r < rows; ++r) ASSERT_EQ(f.Bits[r], r == i % rows ? 2 : 0) << i << " " << r;
  }
}

// The load gives the UI a turn between whole frames, and a kill ends it there.
TEST_F(TraceLoad, KillEndsTheLoadBetweenFrames) {
  const auto path = Write(KtrBytes(Frames(20000)));
  ui::Task task;
  model.Worker = &task;
  size_t framesAtProbe = 0;
  model.Probe = [&](std::string_view, int64_t index) {
    if (index == 5000) {
      framesAtProbe = model.Frames.size();
      task.Kill();
    }
  };
  task.OnRun = [&](ui::Task&) { model.FileLoadKtrRev2(path); };
  task.Start();
  task.Join();
  ui::DefaultQueueDispatcher().RunPending();
  EXPECT_EQ(framesAtProbe, 5000u);
  // Ended at the next turn, after a whole frame.
  EXPECT_GT(model.Frames.size(), 5000u);
  EXPECT_LT(model.Frames.size(), 20000u);
  EXPECT_EQ(model.Frames.size() % 4096, 0u);
  const FrameContent& last = model.Frames.back();
  EXPECT_TRUE(last.Command.has_value());
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_TRUE(messages.Texts().empty());
}

}  // namespace
}  // namespace plomar
