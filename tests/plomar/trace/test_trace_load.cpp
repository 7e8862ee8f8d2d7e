// Reading .ktr traces into the trace model.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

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

TEST_F(TraceLoad, OneLaneFramesFieldByField) {
  KtrRecord a;
  a.columns = 16;
  a.rows = 48;
  a.ms = 3;
  a.ns = 250;
  a.cw = 0xB12345ABCDEFULL;
  a.gpi = 0xA5;
  a.checks = 0x07;
  a.slots.assign(48 * 16, 0);
  a.slots[0] = 1;             // row 0, column 0
  a.slots[5 * 16 + 15] = 7;   // row 5, column 15: any non-zero byte is a 1
  a.slots[47 * 16 + 3] = 0x80;
  KtrRecord b = a;
  b.ns += 62'500;
  b.checks = 0x02;
  b.gpi = 0;
  ASSERT_EQ(Load(KtrBytes({a, b})), 0);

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
  EXPECT_EQ(f.iCmd, 0xB12345ABCDEFULL);
  ASSERT_TRUE(f.Command.has_value());
  EXPECT_EQ(f.Command->PREQ, 1);
  EXPECT_EQ(f.Command->ParameterData[1], 0x2345u);
  EXPECT_EQ(f.CommentCode, 0);
  EXPECT_EQ(f.Error, 0);
  EXPECT_EQ(f.SSP, 0);
  // 768 slots in 62,500 ns.
  EXPECT_EQ(f.BusFrequency, 6'144'000u);
  EXPECT_EQ(model.Frames[1].BusFrequency, 0u);
  EXPECT_EQ(model.Frames[1].ParityCheck, 0);
  EXPECT_EQ(model.Frames[1].DSyncCheck, 1);
  EXPECT_EQ(model.iNbrOfLanes, 1);
  EXPECT_EQ(model.iKTRFileSize, static_cast<int64_t>(2 * (40 + 768)));
  EXPECT_EQ(model.iKTRLoadPosition, 40 + 768);
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_EQ(model.flgTraceCut, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(TraceLoad, SevenLaneFrameKeepsEachLaneApart) {
  KtrRecord r;
  r.kind = 36;
  r.columns = 2;
  r.rows = 48;
  r.slots.assign(96, 0);
  r.slots[5 * 2 + 1] = 1 << 3;               // lane 3, row 5, column 1
  r.slots[5 * 2 + 0] = (1 << 3) | (1 << 0);  // lanes 0 and 3, row 5, column 0
  r.slots[47 * 2 + 1] = 1 << 6;              // lane 6, row 47, column 1
  ASSERT_EQ(Load(KtrBytes({Frames(1)[0], r})), 0);
  ASSERT_EQ(model.Frames.size(), 2u);
  const FrameContent& f = model.Frames[1];
  EXPECT_EQ(f.Bits.size(), 337u);
  EXPECT_EQ(f.Bits[149], 0b11);  // lane 3 row 5
  EXPECT_EQ(f.Bits[5], 0b01);    // lane 0 row 5
  EXPECT_EQ(f.Bits[6 * 48 + 47], 0b10);
  EXPECT_EQ(f.Bits[336], 0);
  EXPECT_EQ(model.iNbrOfLanes, 7);
}

TEST_F(TraceLoad, SkippedKindsArePassedOverWhateverTheirLength) {
  std::vector<KtrRecord> recs = Frames(3);
  std::vector<KtrRecord> all{recs[0]};
  for (uint8_t kind : {0, 1, 3, 6, 11, 0x11, 0x21, 35, 37, 255}) {
    KtrRecord skip;
    skip.kind = kind;
    skip.rows = 1000;   // shapes of other kinds are never checked
    skip.columns = 99;
    skip.slots.assign(kind == 11 ? 5000 : 7, 0xFF);  // an unframed record longer than a frame
    all.push_back(skip);
  }
  all.push_back(recs[1]);
  all.push_back(recs[2]);
  ASSERT_EQ(Load(KtrBytes(all)), 0);
  ASSERT_EQ(model.Frames.size(), 3u);
  EXPECT_EQ(model.Frames[1].iCmd, recs[1].cw);
  EXPECT_TRUE(messages.Texts().empty());

  KtrRecord only;
  only.kind = 6;
  ASSERT_EQ(Load(KtrBytes({only, only})), 0);
  EXPECT_TRUE(model.Frames.empty());
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(TraceLoad, OtherRecordTypeEndsTheTrace) {
  auto recs = Frames(12);
  recs[10].type = 3;
  ASSERT_EQ(Load(KtrBytes(recs)), 0);
  EXPECT_EQ(model.Frames.size(), 10u);
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_TRUE(messages.Texts().empty());
}

// A record the reader cannot take ends the load with one message; the frames
// before it stay.
TEST_F(TraceLoad, DamagedRecordKeepsTheFramesBeforeIt) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool cut = false;  // the damage is the end of the file
  };
  const auto good = Frames(5);
  const size_t recordBytes = 40 + 96;
  auto patch = [](const char* name, std::function<void(KtrRecord&)> change) {
    return Case{name, [change](std::string& bytes) {
                  KtrRecord r;
                  r.slots.assign(96, 0);
                  change(r);
                  bytes += KtrBytes(r);
                }};
  };
  const std::vector<Case> cases = {
      patch("5000 slot bytes", [](KtrRecord& r) { r.slots.assign(5000, 1); }),
      patch("no rows", [](KtrRecord& r) { r.rows = 0; }),
      patch("257 rows", [](KtrRecord& r) { r.rows = 257; }),
      patch("rows past 16 bits", [](KtrRecord& r) { r.rows = 0x10030; }),
      patch("no columns", [](KtrRecord& r) { r.columns = 0; }),
      patch("17 columns", [](KtrRecord& r) { r.columns = 17; }),
      {"head cut", [&](std::string& bytes) { bytes += KtrBytes(good[0]).substr(0, 25); }, true},
      {"slots cut", [&](std::string& bytes) { bytes += KtrBytes(good[0]).substr(0, 40 + 50); }, true},
      {"skipped record cut",
       [&](std::string& bytes) {
         KtrRecord r;
         r.kind = 11;
         r.n = 100000;
         r.slots.assign(10, 0);
         bytes += KtrBytes(r);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = KtrBytes(good);
    c.damage(bytes);
    if (!c.cut) bytes += KtrBytes(good[0]);  // never reached
    ASSERT_EQ(Load(bytes), 0);
    EXPECT_EQ(model.Frames.size(), 5u);
    EXPECT_EQ(model.flgFileLoaded, 1);
    EXPECT_EQ(model.iKTRLoadPosition, static_cast<int64_t>(5 * recordBytes));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error in file load"});
  }
}

TEST_F(TraceLoad, ShortRecordSlotsReadZeroNotOlderBytes) {
  KtrRecord ones;
  ones.slots.assign(96, 1);
  KtrRecord shortRec;
  shortRec.slots.assign(10, 1);  // rows 0 to 4 only
  ASSERT_EQ(Load(KtrBytes({ones, shortRec})), 0);
  ASSERT_EQ(model.Frames.size(), 2u);
  const FrameContent& f = model.Frames[1];
  for (size_t r = 0; r < 5; ++r) EXPECT_EQ(f.Bits[r], 3) << r;
  for (size_t r = 5; r < 48; ++r) EXPECT_EQ(f.Bits[r], 0) << r;

  KtrRecord none;
  none.slots.clear();  // n = 0
  ASSERT_EQ(Load(KtrBytes({ones, none})), 0);
  EXPECT_EQ(model.Frames[1].Bits[0], 0);
}

TEST_F(TraceLoad, NonTraceFileIsRefusedAndKeepsTheTrace) {
  ASSERT_EQ(Load(KtrBytes(Frames(4))), 0);
  model.iErrorID.push_back(2);
  std::string oldHead = KtrBytes(Frames(2));
  oldHead[0] = 1;  // the older 28-byte head form starts with 0 or 1
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"viewer file", std::string("KVW1 viewer settings and more text than a head")},
      {"older head form", oldHead},
      {"head cut", KtrBytes(Frames(1)).substr(0, 39)},
      {"one byte", std::string("\x02", 1)},
  };
  for (const auto& [what, bytes] : refused) {
    SCOPED_TRACE(what);
    model.flgVCDLoaded = 1;
    ASSERT_EQ(Load(bytes), 0);
    EXPECT_EQ(model.Frames.size(), 4u);
    EXPECT_EQ(model.iErrorID.size(), 1u);
    EXPECT_EQ(model.flgVCDLoaded, 1);
    EXPECT_EQ(model.flgFileLoaded, 1);
  }
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(refused.size(), "Error in file load"));
}

TEST_F(TraceLoad, EmptyFileIsAnEmptyTrace) {
  ASSERT_EQ(Load(KtrBytes(Frames(4))), 0);
  ASSERT_EQ(Load(""), 0);
  EXPECT_TRUE(model.Frames.empty());
  EXPECT_EQ(model.flgFileLoaded, 1);
  EXPECT_EQ(model.iKTRFileSize, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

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
  model.strError = {"x"};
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

TEST_F(TraceLoad, ControlWordFromTheSlots) {
  model.flgExtractCW = 1;
  KtrRecord r;
  r.cw = 0xFFFFFFFFFFFFULL;  // ignored
  r.gpi = 0x55;
  r.checks = 0x07;
  r.slots.assign(96, 0);
  const uint64_t want = Cw{.code = 2, .dev = 4, .reg = 0x1234, .data = 0x5A, .parity = 1}.Word();
  for (int j = 0; j < 48; ++j) {
    r.slots[j * 2] = static_cast<uint8_t>((want >> (47 - j)) & 1);  // column 0
    r.slots[j * 2 + 1] = 1;                                          // column 1 is not read
  }
  ASSERT_EQ(Load(KtrBytes({r})), 0);
  ASSERT_EQ(model.Frames.size(), 1u);
  const FrameContent& f = model.Frames[0];
  EXPECT_EQ(f.iCmd, want);
  EXPECT_EQ(f.Command->ParameterData[1], 0x1234u);
  EXPECT_EQ(f.GPI, 0);
  EXPECT_EQ(f.ParityCheck, 0);
  EXPECT_EQ(f.SSyncCheck, 1);
  EXPECT_EQ(f.DSyncCheck, 1);

  // A frame with fewer than 48 slot rows has no control word in its slots.
  KtrRecord small = r;
  small.rows = 46;
  small.slots.assign(92, 0);
  ASSERT_EQ(Load(KtrBytes({r, small})), 0);
  EXPECT_EQ(model.Frames.size(), 1u);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error in file load"});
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
