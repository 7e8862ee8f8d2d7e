// The VCD file of a compile, imported back: the trace made from it holds the
// frames and bus resets that the compiler emitted (script files and image).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/core/compiler_script_files.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/convert/sig2bin.h"
#include "nelvo/backend/compiler/stream_generators.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/convert/vcd2sig.h"
#include "platform/files.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"
#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"

namespace nelvo::test {
namespace {

// The INIT element of a PRBS stream in column 1 of the 48 x 2 frames, so the
// frames carry more than their control words.
std::string StreamInit() {
  return platform::ReadFile(std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/vcdtrip/prbs_stream.xml")
      .value_or("");
}
const char kStart[] = "<DataStream Id=\"A1\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
const char kStop[] = "<DataStream Id=\"A1\">\r\n<Stop />\r\n</DataStream>\r\n";

std::string VcdRoundtripFrame(const std::string& attrs, const std::string& inner = "") {
  return "<Swframe " + attrs + " >\r\n" + inner + "</Swframe>\r\n";
}
std::string VcdRoundtripShape(int rows, int cols, const std::string& inner = "") {
  return VcdRoundtripFrame("rows=\"" + std::to_string(rows) + "\" cols=\"" + std::to_string(cols) + "\"", inner);
}
std::string PingWord() { return "<controlword opcode=\"ping\" />\r\n"; }
std::string WriteWord(unsigned reg, unsigned data) {
  return "<controlword opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"" + std::to_string(reg) +
         "\" Data=\"" + std::to_string(data) + "\" />\r\n";
}
// The bank switch write that announces the next frames' shape on the bus.
std::string ShapeWrite(int rowIndex, int colIndex) {
  return WriteWord(0x60, static_cast<unsigned>(rowIndex << 3 | colIndex));
}

struct Emitted {
  uint8_t kind = kKindFrame;  // trace record kind
  int cols = 0, rows = 0;
  std::vector<uint8_t> bits;
  uint64_t timeNs = 0;             // compiler's script time
  int copy = 0;                    // repetition of the recorded frame
  std::vector<uint8_t> imageBits;  // as the generator image plays it
};

class VcdRoundTrip : public CompilerFixture {
 protected:
  // Compiles the body with VCD output into vcd/gen.vcd; returns the frames
  // (one per repetition) and resets that the script files record.
  std::vector<Emitted> CompileToVcd(const std::string& init, const std::string& body) {
    std::filesystem::create_directories(base_ / "vcd");
    const auto path = base_ / "tmp" / "traffic.xml";
    const std::string stream = StreamInit();
    EXPECT_FALSE(stream.empty());
    EXPECT_TRUE(platform::AtomicWrite(
        path, Doc(body, stream + init +
                            "<Output Format=\"vcd\" FileName=\"c:\\Qvo\\ZiravOvor\\vcd\\gen.vcd\" />\r\n")));
    StreamGenerators gen;
    ImportXml x(&host_, &gen);
    x.SetXmlPath(path.string());
    int out = -1;
    x.Compile(out);
    std::string errorFile;
    EXPECT_EQ(x.GetErrors(errorFile), 0) << platform::ReadFile(base_ / "import_error.txt").value_or("");
    const auto tmp = platform::Folder("tmp");
    const auto records = ParseScript(platform::ReadFile(tmp / "script.sws").value_or(""),
                                     platform::ReadFile(tmp / "script.idx").value_or(""));
    // The image of the generator file at clock gear 1: two slots a byte,
    // data in bit 0 of each nibble, after the preamble. Frames before the
    // first reset are found there by their position.
    const std::string tg = platform::ReadFile(host_.paths.tgFile).value_or("");
    const size_t imageStart = kTgHeaderBytes + kImagePreambleBytes;
    size_t slot = 0;
    bool afterReset = false;
    std::vector<Emitted> emitted;
    for (const auto& r : records) {
      if (r.kind == kScriptBusReset) {
        afterReset = true;
        Emitted reset;
        reset.kind = kKindIdle;
        emitted.push_back(reset);
      }
      if (r.kind != kScriptFrame) continue;
      const uint32_t repeat = U32(r.head, 28);
      for (uint32_t k = 0; k < repeat; ++k) {
        Emitted e;
        e.kind = kKindFrame;
        e.cols = static_cast<uint8_t>(r.head[2]);
        e.rows = static_cast<int>(U32(r.head, 4));
        e.bits.assign(r.data.begin(), r.data.end());
        e.timeNs = uint64_t{U32(r.head, 12)} * 1000000u + U32(r.head, 16);
        e.copy = static_cast<int>(k);
        const size_t slots = e.bits.size();
        for (size_t i = 0; i < slots && !afterReset; ++i) {
          const size_t at = imageStart + (slot + i) / 2;
          if (at >= tg.size()) break;
          e.imageBits.push_back(static_cast<uint8_t>((static_cast<uint8_t>(tg[at]) >> (4 * ((slot + i) % 2))) & 1));
        }
        if (!afterReset) {
          EXPECT_EQ(e.imageBits.size(), slots);
        }
        slot += slots;
        emitted.push_back(e);
      }
    }
    return emitted;
  }

  // Imports the VCD with the signals of the given names as data and clock,
  // and converts the samples into a trace.
  ReadBack Import(const std::string& dataName, const std::string& clockName) {
    const auto vcd = base_ / "vcd" / "gen.vcd";
    Vcd2Sig reader;
    EXPECT_EQ(reader.Open(vcd), 1);
    const VcdSignalList& list = VcdSignals();
    for (int i = 0; i < list.count(); ++i) {
      if (list.names[static_cast<size_t>(i)] == dataName) reader.SetDataSignal(i);
      if (list.names[static_cast<size_t>(i)] == clockName) reader.SetClockSignal(i);
    }
    const auto samples = base_ / "gen.si1";
    EXPECT_EQ(reader.ReadSamples(samples), 1) << reader.last_error();
    reader.Close();
    Sig2Bin conv;
    EXPECT_EQ(conv.ConvertSamplesFile(samples, base_ / "gen.ktr"), 0) << conv.last_error();
    return ReadTrace(base_ / "gen.ktr");
  }
};

struct Case {
  const char* what;
  std::string init;  // clock and VCD elements
  std::string body;
  const char* data = "sw_data";
  const char* clock = "sw_clock";
  double slotNs = 500;  // slot duration of the bus clock
  uint64_t edgeNs = 0;  // clock-edge delay
};

TEST_F(VcdRoundTrip, TraceHoldsTheCompiledFramesAndResets) {
  const std::string run48 = VcdRoundtripShape(48, 2, kStart + PingWord()) + VcdRoundtripShape(48, 2, WriteWord(0x46, 0x5A)) + VcdRoundtripShape(48, 2) +
                            VcdRoundtripShape(48, 2, WriteWord(0x1234, 0xFF)) + VcdRoundtripShape(48, 2);
  const Case cases[] = {
      {"48 x 2 frames carrying a stream", "", run48},
      {"a repeated frame gives each repetition", "",
       VcdRoundtripShape(48, 2, kStart + PingWord()) + VcdRoundtripFrame("Repeat=\"4\" rows=\"48\" cols=\"2\"") + VcdRoundtripShape(48, 2)},
      {"shapes changed by bank switch writes", "",
       VcdRoundtripShape(48, 2, kStart + PingWord()) + VcdRoundtripShape(48, 2) + VcdRoundtripShape(48, 2, kStop + ShapeWrite(4, 1)) + VcdRoundtripShape(75, 4) +
           VcdRoundtripShape(75, 4) + VcdRoundtripShape(75, 4, ShapeWrite(19, 7)) + VcdRoundtripShape(256, 16, PingWord()) + VcdRoundtripShape(256, 16) +
           VcdRoundtripShape(256, 16, ShapeWrite(0, 0)) + VcdRoundtripShape(48, 2) + VcdRoundtripShape(48, 2)},
      {"bus resets between runs of frames", "",
       run48 + "<Reset Nbc=\"8\" />\r\n" + run48 + "<Reset />\r\n" + VcdRoundtripShape(48, 2) + VcdRoundtripShape(48, 2) + VcdRoundtripShape(48, 2)},
      {"frames marked to carry wrong parity", "",
       VcdRoundtripShape(48, 2, kStart + PingWord()) + VcdRoundtripFrame("rows=\"48\" cols=\"2\" Parity=\"invalid\"") + VcdRoundtripShape(48, 2) +
           "<Reset />\r\n" + VcdRoundtripFrame("Repeat=\"2\" rows=\"48\" cols=\"2\" Parity=\"INVALID\"") +
           VcdRoundtripShape(48, 2, ShapeWrite(4, 1)) + VcdRoundtripFrame("rows=\"75\" cols=\"4\" Parity=\"invalid\"") + VcdRoundtripShape(75, 4)},
      // The reset's run of ones meets the frame's own leading one.
      {"frame starting with a one after a bus reset", "",
       VcdRoundtripShape(48, 2, PingWord()) + VcdRoundtripShape(48, 2) + "<Reset />\r\n" + VcdRoundtripFrame("rows=\"48\" cols=\"2\" preq=\"1\"") +
           VcdRoundtripFrame("rows=\"48\" cols=\"2\" preq=\"1\"") + VcdRoundtripShape(48, 2)},
      {"own identifiers and names, bus clock and clock-edge delay",
       "<Clock Freq=\"6250000\" />\r\n"
       "<VCD NRZIDataLabel=\"bus_dat\" ClockLabel=\"bus_clk\" Module=\"dut\" NRZIDataChar=\"d\" ClockChar=\"c\" "
       "TimeDC=\"8000\" />\r\n",
       run48, "bus_dat", "bus_clk", 80, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto emitted = CompileToVcd(c.init, c.body);
    const ReadBack rb = Import(c.data, c.clock);
    ASSERT_EQ(rb.status, TraceReadStatus::kEnd);
    std::vector<TraceRecord> got;
    for (const auto& r : rb.records) {
      if (r.head.kind != kKindEnd) got.push_back(r);
    }
    ASSERT_EQ(got.size(), emitted.size());
    // PAR by the bus's rule, counted on the imported line: the line level of
    // every frame slot in play order (resets left out), and where each
    // frame's window ends (after row 44, column 0).
    std::vector<uint8_t> line;
    std::vector<size_t> windowEnd;
    for (const auto& r : got) {
      if (r.head.kind != kKindFrame) continue;
      const size_t start = line.size();
      for (uint8_t bit : r.payload) line.push_back(static_cast<uint8_t>((line.empty() ? 0 : line.back()) ^ (bit & 1)));
      windowEnd.push_back(start + r.head.columns * size_t{44} + 1);
    }
    size_t frameIndex = 0;
    // The compiler's script time leaves out bus resets; the VCD gives each
    // one 4096 slots.
    uint64_t resetNs = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      const Emitted& e = emitted[i];
      const TraceRecordHead& h = got[i].head;
      ASSERT_EQ(h.kind, e.kind);
      if (e.kind == kKindIdle) {
        resetNs += static_cast<uint64_t>(4096 * c.slotNs);
        continue;
      }
      EXPECT_EQ(h.columns, e.cols);
      EXPECT_EQ(h.rows, static_cast<uint32_t>(e.rows));
      EXPECT_EQ(h.flags, 0u);  // static and dynamic sync as expected
      const uint64_t frameNs = static_cast<uint64_t>(e.rows * e.cols * c.slotNs);
      EXPECT_EQ(h.TimeNsTotal(), e.timeNs + static_cast<uint64_t>(e.copy) * frameNs + resetNs + c.edgeNs);
      // The script files and the image hold the frame element's parity flag
      // in the PAR slot (1 valid, 0 invalid); the VCD the bit the bus carries.
      const size_t parSlot = static_cast<size_t>(e.cols) * 45;
      ASSERT_GT(got[i].payload.size(), parSlot);
      const bool invalid = e.bits[parSlot] == 0;
      const size_t from = frameIndex == 0 ? 0 : windowEnd[frameIndex - 1];
      int high = 0;
      for (size_t n = from; n < windowEnd[frameIndex]; ++n) high += line[n];
      ++frameIndex;
      EXPECT_EQ(got[i].payload[parSlot], (high & 1) ^ (invalid ? 1 : 0)) << high << " high slots";
      auto withoutPar = [parSlot](std::vector<uint8_t> bits) {
        bits[parSlot] = 0;
        return bits;
      };
      // The script files record the first of repeated frames only.
      if (e.copy == 0) {
        EXPECT_EQ(withoutPar(got[i].payload), withoutPar(e.bits));
      }
      if (!e.imageBits.empty()) {
        EXPECT_EQ(withoutPar(got[i].payload), withoutPar(e.imageBits));
      }
    }
  }
}

// The same at the converter alone: frames whose first bits are ones follow a
// bus reset, in every shape's first row.
TEST(Sig2BinAfterReset, FrameStartingWithOnesIsNotTakenIntoTheReset) {
  for (const int cols : {2, 8, 16}) {
    SCOPED_TRACE("columns " + std::to_string(cols));
    qvo::test::TempBase base;
    Stream s;
    const int dyn = s.AddRun(2, 2, 48, test::CwPing(), 1);
    s.Ones(4096);
    Cw preq = test::CwPing();
    preq.b[0] |= 0x80;
    const size_t first = s.bits.size();
    s.AddRun(3, cols, 48, preq, dyn);
    // A whole first row of ones: column 0 is PREQ, the others data.
    for (int c = 1; c < cols; ++c) s.bits[first + static_cast<size_t>(c)] = 1;
    WriteSi1(base / "r.si1", s.bits, 500);
    Sig2Bin conv;
    ASSERT_EQ(conv.ConvertSamples((base / "r").string()), 0);
    const ReadBack rb = ReadTrace(base / "r.ktr");
    ExpectFrames(rb, s);
    EXPECT_EQ(rb.Kind(kKindIdle).size(), 1u);
  }
}

}  // namespace
}  // namespace nelvo::test
