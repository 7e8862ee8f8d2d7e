// Traffic compiled, played on the stepped unit, recorded, converted: the
// trace holds exactly the frames the compiler emitted.
#include <gtest/gtest.h>

#include <algorithm>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "tests/nelvo/backend/session/test_capture_support.h"

namespace qvo::test {
namespace {

std::string EndToEndFrame(const std::string& repeat, const std::string& cw, const std::string& extra = "") {
  return "<Swframe Repeat=\"" + repeat + "\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" " +
         extra + " >\r\n   <controlword " + cw + " />\r\n</Swframe>\r\n";
}

const std::string kE2eWriteA = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
const std::string kE2eReadB = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
const std::string kE2ePingC = "opcode=\"ping\" ssp=\"1\"";
const std::string kE2eWriteD = "opcode=\"write\" DeviceAddress=\"3\" RegisterAddress=\"0x0030\" Data=\"0x33\"";

std::string Traffic() {
  return EndToEndFrame("2", kE2eWriteA, "Parity=\"Valid\"") + "<Loop repeat=\"3\" >\r\n" + EndToEndFrame("1", kE2eReadB) +
         EndToEndFrame("2", kE2ePingC) + "</Loop>\r\n" + "<Reset />\r\n" + EndToEndFrame("3", kE2eWriteD) +
         EndToEndFrame("1", kE2eWriteA, "Parity=\"invalid\"");
}

using CaptureEndToEnd = CaptureTest;

TEST_F(CaptureEndToEnd, RecordedFramesEqualTheCompiledOnes) {
  const nelvo::GeneratorProgram program = Compile(Traffic());
  ASSERT_EQ(program.loops.count, 1);
  const std::vector<BusFrame> expected = EmittedFrames(Tmp(), program);
  ASSERT_EQ(expected.size(), 2u + 3u * 3u + 3u + 1u);

  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  ASSERT_EQ(nelvo::GeneratorStopped.load(), 1);
  const TraceContents trace = StopAndConvert();

  EXPECT_EQ(trace.frames, expected);
  // The bus reset shows as one idle stretch between the loop and frame D.
  EXPECT_EQ(trace.Count(nelvo::kKindIdle), 1);
  EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
  // Status: the unit finds a parity error in the frame marked invalid only;
  // valid ones, the first after the bus reset included, carry the bit of the
  // bus's rule (the expected frames hold it). A replayed loop
  // body repeats its dynamic sync values, so the sequence breaks where the
  // body starts again (frames 5 and 8).
  std::vector<uint32_t> flags;
  for (const auto& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame) flags.push_back(h.flags);
  }
  std::vector<uint32_t> want(expected.size(), 0);
  want[5] = want[8] = nelvo::kTraceFlagDynamicSyncLost;
  want.back() = nelvo::kTraceFlagParity;
  EXPECT_EQ(flags, want);
  EXPECT_EQ(nelvo::FrameRingOverruns.load(), 0u);

  // Decoding gives one frame index record per frame, with its control word,
  // and the bus reset between the loop and frame D.
  ASSERT_EQ(nelvo::DecodeTraceFile(Tmp() / "grabdata.ktr"), 0);
  EXPECT_EQ(nelvo::g_decoderStats.parityErrorCount.load(), 1.0);
  const std::string sf = platform::ReadFile(Tmp() / "sf.idx").value_or("");
  ASSERT_EQ(sf.size() % nelvo::kIndexRecordSize, 0u);
  std::string types;
  std::vector<std::string> words;
  for (size_t at = 0; at < sf.size(); at += nelvo::kIndexRecordSize) {
    const nelvo::IndexRecord r =
        nelvo::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(sf.data()) + at);
    if (r.type == 2) {
      types += 'F';
      words.emplace_back(reinterpret_cast<const char*>(r.controlBytes), 6);
    } else if (r.type == 6) {
      types += 'R';
    }
  }
  EXPECT_EQ(types, "FFFFFFFFFFFRFFFF");
  ASSERT_EQ(words.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(words[i], ControlWordOf(expected[i])) << i;
}

TEST_F(CaptureEndToEnd, ClockGearOnlyStretchesTheSlots) {
  const nelvo::GeneratorProgram plain = Compile(EndToEndFrame("3", kE2eWriteD));
  const std::vector<BusFrame> expected = EmittedFrames(Tmp(), plain);
  const nelvo::GeneratorProgram geared = Compile(EndToEndFrame("3", kE2eWriteD), "<Clock CG=\"3\" />\r\n");
  ASSERT_GT(geared.image.size(), plain.image.size());
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(geared);
  EXPECT_EQ(StopAndConvert().frames, expected);
}

TEST_F(CaptureEndToEnd, ClockPauseHoldsTheBusBetweenFrames) {
  const nelvo::GeneratorProgram program =
      Compile(EndToEndFrame("2", kE2eWriteA) + "<ClockPause restart=\"200\" stopping=\"1\" />\r\n" + EndToEndFrame("3", kE2eWriteD));
  const std::vector<BusFrame> expected = EmittedFrames(Tmp(), program);
  ASSERT_EQ(expected.size(), 5u);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  const TraceContents trace = StopAndConvert();
  // The stopping frame carries no sync: it is kept as unframed bits.
  EXPECT_EQ(trace.frames, expected);
  EXPECT_GE(trace.Count(nelvo::kKindUnframed), 1);
}

void ArmTriggerOnDevice3Writes() {
  nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) {
    t.Control = 1;
    t.Filter1 = (1u << 3) | 0x10000u;        // device 3, writes
    t.Address1 = (0x0030u << 16) | 0xFFFFu;  // register 0x0030
    t.Data1 = 0;
    t.Trigger1Enabled = 1;
  });
}

// The saved recording starts at the first record of the ring's 4 MiB chunk
// in which the trigger was seen: in the first chunk, at the recording's
// first frame, with the trigger record in front of the triggering frame.
TEST_F(CaptureEndToEnd, ArmedTriggerKeepsItsChunkFromItsFirstRecord) {
  ArmTriggerOnDevice3Writes();
  // Enough traffic before the trigger to fill several ring reads.
  const std::string body = "<Loop repeat=\"3000\" >\r\n" + EndToEndFrame("1", kE2eWriteA) + EndToEndFrame("1", kE2eReadB) +
                           "</Loop>\r\n" + EndToEndFrame("2", kE2eWriteD) + EndToEndFrame("4", kE2ePingC);
  const nelvo::GeneratorProgram program = Compile(body);
  const std::vector<BusFrame> all = EmittedFrames(Tmp(), program);
  ASSERT_EQ(all.size(), 6006u);

  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  EXPECT_EQ(nelvo::Saving.load(), 0);
  Play(program);
  const TraceContents trace = StopAndConvert();
  EXPECT_EQ(nelvo::TriggerSeen.load(), 1);
  EXPECT_EQ(trace.frames, all);
  // The trigger record stands right before the first write to device 3.
  size_t frames = 0, trigger = trace.heads.size();
  for (size_t i = 0; i < trace.heads.size() && trigger == trace.heads.size(); ++i) {
    if (trace.heads[i].kind == nelvo::kKindTrigger) trigger = i;
    frames += trace.heads[i].kind == nelvo::kKindFrame;
  }
  ASSERT_LT(trigger, trace.heads.size());
  EXPECT_EQ(frames, 6000u);
}

// A trigger in a later chunk: the recording starts at the first whole record
// of that chunk, frames before the trigger included, and nothing of the
// chunks before it.
TEST_F(CaptureEndToEnd, ArmedTriggerInALaterChunkStartsAtThatChunksFirstRecord) {
  ArmTriggerOnDevice3Writes();
  // 120,000 frames of 40 raw bytes before the trigger: past the first 4 MiB.
  const std::string body = "<Loop repeat=\"60000\" >\r\n" + EndToEndFrame("1", kE2eWriteA) + EndToEndFrame("1", kE2eReadB) +
                           "</Loop>\r\n" + EndToEndFrame("2", kE2eWriteD) + EndToEndFrame("4", kE2ePingC);
  const nelvo::GeneratorProgram program = Compile(body);
  const std::vector<BusFrame> all = EmittedFrames(Tmp(), program);
  ASSERT_EQ(all.size(), 120006u);

  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  const TraceContents trace = StopAndConvert();
  // Ring bytes: 16 leading ones, then 40 per frame; the chunk begins at
  // 4 MiB inside frame 104,857, so its first whole record is frame 104,858.
  constexpr size_t kFirst = ((4u << 20) - 16) / 40 + 1;
  ASSERT_EQ(trace.frames.size(), all.size() - kFirst);
  EXPECT_TRUE(std::equal(trace.frames.begin(), trace.frames.end(), all.begin() + kFirst));
  EXPECT_EQ(trace.Count(nelvo::kKindTrigger), 1);
}

TEST_F(CaptureEndToEnd, RecordingLongerThanTheRingLosesNothing) {
  // More than the 32 MiB ring.
  const uint64_t kTarget = 34ull << 20;
  const std::string body = "<Loop repeat=\"infinite\" >\r\n" + EndToEndFrame("1", kE2eWriteA) + EndToEndFrame("1", kE2ePingC) +
                           "</Loop>\r\n";
  const nelvo::GeneratorProgram program = Compile(body);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
  ASSERT_TRUE(board_->RequestGenerator());
  ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  // 50 ms of bus at a time; the board thread copies in between.
  while (nelvo::FullReadIdx.load() < kTarget) {
    Clock().step(50'000'000);
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(); }));
  }
  ASSERT_TRUE(board_->RequestGeneratorStop());
  const TraceContents trace = StopAndConvert();
  EXPECT_EQ(nelvo::FrameRingOverruns.load(), 0u);
  // Every frame the unit numbered is there, in order.
  std::vector<uint32_t> ids;
  for (const auto& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame || h.kind == nelvo::kKindUnframed) ids.push_back(h.frameId);
  }
  ASSERT_GT(ids.size(), 800000u);
  size_t gaps = 0;
  for (size_t i = 1; i < ids.size(); ++i) gaps += ids[i] != ids[i - 1] + 1;
  EXPECT_EQ(gaps, 0u);
  EXPECT_EQ(ids.front(), 0u);
  EXPECT_EQ(trace.Count(nelvo::kKindUnframed), 0);
}

}  // namespace
}  // namespace qvo::test

namespace qvo::test {
namespace {

// Frames of 52 x 16, a row count no frame shape of the bus has: the unit
// does not lock on them and delivers them as unframed bits, the converter,
// which counts the rows between two syncs, recovers them, and they carry
// the times at which the bus carried them.
TEST_F(CaptureEndToEnd, RecoveredFramesCarryTheirBusTimes) {
  const std::string frame = "<Swframe Repeat=\"1\" rows=\"52\" cols=\"16\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
                            "   <controlword " + kE2ePingC + " />\r\n</Swframe>\r\n";
  const nelvo::GeneratorProgram program = Compile("<Loop repeat=\"3000\" >\r\n" + frame + "</Loop>\r\n");
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  const TraceContents trace = StopAndConvert();
  ASSERT_GT(trace.Count(nelvo::kKindUnframed), 100);
  std::vector<uint64_t> times;
  for (const auto& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame && h.columns == 16) times.push_back(uint64_t{h.timeMs} * 1000000u + h.timeNs);
  }
  ASSERT_GT(times.size(), 2500u);
  // 832 slots of a 9.6 MHz bus clock's half periods: 43 us a frame.
  for (size_t i = 1; i < times.size(); ++i) ASSERT_GT(times[i], times[i - 1]) << i;
  EXPECT_GT(times.back() - times.front(), 50'000'000u);
}

}  // namespace
}  // namespace qvo::test
