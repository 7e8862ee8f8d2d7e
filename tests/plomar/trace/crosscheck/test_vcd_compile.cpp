// A traffic XML compiled with VCD output, imported by the trace parser: the
// frames and times are those the compiler emitted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/compiler/vcd_writer.h"
#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"
#include "plomar/trace/vcd_view_drawing.h"
#include "tests/plomar/trace/crosscheck/compiled_vcd.h"
#include "tests/plomar/trace/vcd_fixture.h"
#include "tests/plomar/trace/vcd_view_fixture.h"

namespace {

using plomar::test::Frame;
using plomar::test::Shape;
using plomar::test::ShapeWrite;
using plomar::test::VcdCompile;

TEST_F(VcdCompile, ImportGivesTheCompiledFramesAndTimes) {
  plomar::Module1::ResetGlobals();
  // Shape changes, and over 4.29 ms of 1 ps units: past 32-bit times.
  const std::string body = Shape(48, 2, "<controlword opcode=\"ping\" />\r\n") + Shape(48, 2) +
                           Shape(48, 2, ShapeWrite(4, 1)) + Frame("Repeat=\"30\" rows=\"75\" cols=\"4\"") +
                           Shape(75, 4, ShapeWrite(19, 7)) + Frame("Repeat=\"4\" rows=\"256\" cols=\"16\"") +
                           Shape(256, 16, ShapeWrite(0, 0)) + Frame("Repeat=\"40\" rows=\"48\" cols=\"2\"");
  const auto emitted = CompileToVcd(body);
  ASSERT_GT(emitted.size(), 70u);
  ASSERT_GT(emitted.back().timeNs, 4'294'968u);

  plomar::VcdImport import;
  const auto vcd = base_ / "vcd" / "gen.vcd";
  ASSERT_EQ(plomar::ReadVcdHeader(vcd, import.Header), plomar::kVcdOk);
  EXPECT_DOUBLE_EQ(import.Header.timeScaleNs, 0.001);
  std::vector<std::string> names;
  for (const auto& w : import.Header.wires) names.push_back(w.name);
  import.Lanes = plomar::ProposeVcdLanes(names);
  ASSERT_TRUE(import.Lanes.Valid(names.size()));
  EXPECT_EQ(names[static_cast<size_t>(import.Lanes.clock)], "sw_clock");
  EXPECT_EQ(names[static_cast<size_t>(import.Lanes.data[0])], "sw_data");
  import.File = vcd;
  plomar::TraceModel capture;
  capture.Open();
  ASSERT_EQ(import.Run(capture), plomar::VcdImport::kDone);
  // Every frame, the last too: it ends on the last clock edge.
  ASSERT_EQ(capture.Frames.size(), emitted.size());
  for (size_t i = 0; i < capture.Frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const plomar::FrameContent& f = capture.Frames[i];
    EXPECT_EQ(f.Columns, emitted[i].cols);
    EXPECT_EQ(f.Rows, emitted[i].rows);
    // The bus fills in the dynamic sync and PAR; the sequence is checked below.
    EXPECT_EQ(f.iCmd & ~uint64_t{0x7C}, emitted[i].cw & ~uint64_t{0x7C});
    if (i > 0) {
      EXPECT_EQ(import.GetNextDynamicSync(capture.Frames[i - 1].Command->DynamicSync), f.Command->DynamicSync);
    }
    EXPECT_EQ(f.TimeStamp, emitted[i].timeNs);
    EXPECT_EQ(f.SSyncCheck, 0);
    EXPECT_EQ(f.ParityCheck, 0);
  }
  // 500 ns a slot: a 1 MHz bus, snapped to the nearest root divisor.
  EXPECT_EQ(capture.Frames[0].BusFrequency, capture.GetFrequency(1'000'000.0));
}

// A PCM and a PRBS stream fill column 1 and 2 slots with data. The bus
// parity counts the slots at which the line is high (what the analyzer and
// the trace loader check); the import once counted the decoded ones and
// flagged about one stream frame in thirteen.
TEST_F(VcdCompile, StreamFramesKeepTheirParity) {
  plomar::Module1::ResetGlobals();
  const auto xml =
      platform::ReadFile(std::filesystem::path(QVO_TEST_DATA) / "plomar_trace" / "stream_samples_traffic.xml");
  ASSERT_TRUE(xml.has_value());
  // Its Init (clock and streams), and its frames with the loop written out.
  const size_t initBegin = xml->find("<Init>") + 6, initEnd = xml->find("</Init>");
  const size_t loopBegin = xml->find("<Loop"), loopEnd = xml->find("</Loop>");
  ASSERT_NE(loopBegin, std::string::npos);
  const std::string init = xml->substr(initBegin, initEnd - initBegin);
  const size_t loopBody = xml->find('>', loopBegin) + 1;
  std::string body = xml->substr(initEnd + 7, loopBegin - initEnd - 7);
  for (int i = 0; i < 60; ++i) body += xml->substr(loopBody, loopEnd - loopBody);
  const auto emitted = CompileToVcd(body, init);
  ASSERT_GT(emitted.size(), 260u);

  plomar::VcdImport import;
  const auto vcd = base_ / "vcd" / "gen.vcd";
  ASSERT_EQ(plomar::ReadVcdHeader(vcd, import.Header), plomar::kVcdOk);
  std::vector<std::string> names;
  for (const auto& w : import.Header.wires) names.push_back(w.name);
  import.Lanes = plomar::ProposeVcdLanes(names);
  ASSERT_TRUE(import.Lanes.Valid(names.size()));
  // The analyzer's own file: its data wire for lane 0, no control wire as a lane.
  EXPECT_EQ(names[static_cast<size_t>(import.Lanes.data[0])], "sw_data");
  for (size_t lane = 1; lane < 8; ++lane)
    EXPECT_EQ(import.Lanes.data[lane], static_cast<int64_t>(names.size())) << lane;
  import.File = vcd;
  plomar::TraceModel capture;
  capture.Open();
  ASSERT_EQ(import.Run(capture), plomar::VcdImport::kDone);
  ASSERT_EQ(capture.Frames.size(), emitted.size());
  size_t withData = 0;
  for (size_t i = 0; i < capture.Frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const plomar::FrameContent& f = capture.Frames[i];
    EXPECT_EQ(f.iCmd & ~uint64_t{0x7C}, emitted[i].cw & ~uint64_t{0x7C});
    EXPECT_EQ(f.ParityCheck, 0);
    for (size_t r = 0; r < f.Rows; ++r) withData += (f.Bits.Get(r) & ~1U) != 0 ? 1 : 0;
  }
  // The streams were there to be counted.
  EXPECT_GT(withData, 400u);
  EXPECT_EQ(capture.iNbrOfParityError, 0);
}

// The VCD viewer's frame rows over the analyzer's own file: slot 0 of every
// frame is labelled column 0 with its control-word bit name (PREQ), also for
// the frame the record starts with at t = 0, whatever the clock-edge delay.
TEST_F(VcdCompile, ViewerLabelsSlotZeroOfEveryFrame) {
  // The compiler's default delay is 0: data and clock change at one time mark.
  for (const uint32_t edgePs : {0u, 5000u}) {
    SCOPED_TRACE("edge delay " + std::to_string(edgePs) + " ps");
    plomar::Module1::ResetGlobals();
    const auto path = base_ / ("analyzer" + std::to_string(edgePs) + ".vcd");
    const auto frames = plomar::test::PlainFrames(8);
    {
      nelvo::VcdWriter writer;
      ASSERT_TRUE(writer.Open(path, nelvo::VcdSignals{}, 20'000, edgePs, "today"));
      const auto logical = plomar::test::LogicalSlots(frames);
      for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<uint8_t> data(96), driven(96, 1), txor(96, 0), clock(96), enable(96, 1);
        for (size_t k = 0; k < 96; ++k) {
          data[k] = logical[f * 96 + k] & 1U;
          clock[k] = k % 2 == 0 ? 1 : 0;
        }
        writer.Frame(data.data(), driven.data(), txor.data(), clock.data(), enable.data(), 48, 2);
      }
      ASSERT_TRUE(writer.Close());
    }
    plomar::VcdImport import;
    ASSERT_EQ(plomar::ReadVcdHeader(path, import.Header), plomar::kVcdOk);
    std::vector<std::string> names;
    for (const auto& w : import.Header.wires) names.push_back(w.name);
    import.Lanes = plomar::ProposeVcdLanes(names);
    import.File = path;
    plomar::TraceModel capture;
    capture.Open();
    ASSERT_EQ(import.Run(capture), plomar::VcdImport::kDone);
    ASSERT_GE(capture.Frames.size(), 4u);

    plomar::vcdview::TraceList traces;
    traces.order = {import.Lanes.clock, import.Lanes.data[0]};
    traces.pos = {138, 166};
    traces.color = {0xA6EDA7, 0xFFFF87};
    traces.nbrOfSwData = 1;
    for (const size_t f : {size_t{0}, size_t{2}}) {
      SCOPED_TRACE("frame " + std::to_string(f));
      const auto s = static_cast<int64_t>(capture.Frames[f].TimeStamp);
      const auto e = static_cast<int64_t>(capture.Frames[f + 1].TimeStamp);
      plomar::vcdview::WaveInput in;
      in.record = capture.VcdRecord.get();
      in.frames = &capture.Frames;
      in.traces = &traces;
      in.view.position = s - 163;
      in.view.span = e - s + 326;
      in.width = 2 * in.view.span;  // 2 pixels a nanosecond: 40 a slot
      in.height = 300;
      plomar::test::RecordingPainter p;
      plomar::vcdview::DrawTraceBackground(p, in);
      // Slot 0 of the frame spans x 326 to 366.
      std::vector<std::string> inSlot0;
      for (const auto& op : p.Of(plomar::test::DrawOp::kText)) {
        if (op.x1 >= 326 && op.x1 < 366 && op.y1 >= 40 && op.y1 <= 108) inSlot0.push_back(op.text);
      }
      EXPECT_EQ(inSlot0, (std::vector<std::string>{"0", "P", "R", "E", "Q"}));
      // The frame before ends in the window, counted back from this one's
      // first edge: its last slot (x 286 to 326) is column 1.
      std::vector<std::string> lastSlotBefore;
      for (const auto& op : p.Of(plomar::test::DrawOp::kText)) {
        if (op.x1 >= 286 && op.x1 < 326 && op.y1 == 40) lastSlotBefore.push_back(op.text);
      }
      EXPECT_EQ(lastSlotBefore, f == 0 ? std::vector<std::string>{} : std::vector<std::string>{"1"});
    }
  }
}

}  // namespace
