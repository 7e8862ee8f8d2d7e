// Streams and the VCD file through a whole compile of traffic XML.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/stream_generators.h"
#include "nelvo/backend/core/bus_parity.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/text.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"
#include "tests/support/temp_base.h"

namespace nelvo::test {
namespace {

// Runs whole traffic documents through the compiler and checks what the streams and the VCD output
// make of them. A test builds the XML from an init part and a list of frames, Compile writes it
// into a temporary base folder, runs the import and gathers script, logs and error count, and
// Frames picks the slot data out of the script. The VCD tests go on from there and compare the
// written waveform with those same frames, once from its text and once through an external reader.
// One generator object serves all compiles of a test, so state left behind by an earlier one would
// show.
const char kStream[] =
    "<DataStream Id=\"A1\">\r\n"
    "  <Structure Channels=\"1\" Interval=\"96\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" Length=\"12\" Protocol=\"0\" "
    "BlockPackingMode=\"1\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
    "  <Content ChID=\"0\" Wave=\"PRBS\" />\r\n"
    "</DataStream>\r\n";

std::string StreamFrame(const std::string& attrs, const std::string& inner = "") {
  return "<Swframe " + attrs + " >\r\n" + inner + "</Swframe>\r\n";
}

// The init part comes ahead of the frames, so streams and outputs are defined before a frame
// starts or fills them.
std::string Doc(const std::string& body, const std::string& init) {
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" + init + "</Init>\r\n" + body +
         "</Generate>\r\n";
}

class StreamCompile : public ::testing::Test {
 protected:
  void SetUp() override { platform::SeedRand(1); }

  // Each call makes a new importer but passes in the host and generators of the fixture, which
  // live as long as the test. A file that the compile did not write is read as empty text instead
  // of failing here, so a test should check the error count or the number of frames before it
  // looks at slots.
  Compiled Compile(const std::string& xml) {
    const auto path = base_ / "tmp" / "traffic.xml";
    // The base folder is new for the test, so the tmp folder has to exist before the XML can be
    // written.
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(platform::AtomicWrite(path, xml));
    ImportXml x(&host_, &gen_);
    x.SetXmlPath(path.string());
    int out = -1;
    x.Compile(out);
    Compiled c;
    std::string errorFile;
    c.errors = x.GetErrors(errorFile);
    const auto tmp = platform::Folder("tmp");
    c.sws = platform::ReadFile(tmp / "script.sws").value_or("");
    c.idx = platform::ReadFile(tmp / "script.idx").value_or("");
    c.log = platform::ReadFile(base_ / "import_log.txt").value_or("");
    c.errorLog = platform::ReadFile(base_ / "import_error.txt").value_or("");
    c.records = ParseScript(c.sws, c.idx);
    return c;
  }

  // The slot data of every frame record.
  static std::vector<std::string> Frames(const Compiled& c) {
    std::vector<std::string> out;
    for (const auto& r : c.records) {
      if (r.kind == kScriptFrame) out.push_back(r.data);
    }
    return out;
  }

  qvo::test::TempBase base_;
  RecordingHost host_;
  StreamGenerators gen_;
};

// Works for frames of two columns only: bit i is row i, column 1, which is slot 2i + 1. The slots
// must hold at least 2n bytes.
std::string Column1Bits(const std::string& slots, size_t n) {
  std::string bits;
  for (size_t i = 0; i < n; ++i) bits += static_cast<char>('0' + slots[2 * i + 1]);
  return bits;
}

TEST_F(StreamCompile, StartedStreamFillsEveryFrameUntilStopped) {
  const std::string start = "<DataStream Id=\"A1\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
  const std::string stop = "<DataStream Id=\"A1\">\r\n<Stop />\r\n</DataStream>\r\n";
  // Frames 2 and 4 carry no stream element. The second must still be filled, because a start holds
  // until a stop, and the fourth must stay empty.
  const Compiled c = Compile(Doc(StreamFrame("rows=\"48\" cols=\"2\"", start) + StreamFrame("rows=\"48\" cols=\"2\"") +
                                     StreamFrame("rows=\"48\" cols=\"2\"", stop) + StreamFrame("rows=\"48\" cols=\"2\""),
                                 kStream));
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  const auto frames = Frames(c);
  ASSERT_EQ(frames.size(), 4u);
  // One interval a frame: 12 bits of the sequence each, continuing.
  EXPECT_EQ(Column1Bits(frames[0], 14), "11001000100000");
  // Bits 13 to 24 of the sequence. The two zeros at the end are rows past the 12-bit length, which
  // shows that the window closes again.
  EXPECT_EQ(Column1Bits(frames[1], 14), "11011011100000");
  EXPECT_EQ(Column1Bits(frames[2], 14), "00000000000000");  // stopped before its slots were filled
  EXPECT_EQ(Column1Bits(frames[3], 14), "00000000000000");
  EXPECT_NE(c.log.find("Datastream STARTED"), std::string::npos);
}

TEST_F(StreamCompile, RecompileStartsFromClearedStreams) {
  const std::string start = "<DataStream Id=\"A1\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
  const std::string xml = Doc(StreamFrame("rows=\"48\" cols=\"2\"", start), kStream);
  const auto first = Frames(Compile(xml));
  // Both compiles share one generator object. If the sequence state or the slot count survived the
  // first run, the second would begin at bit 13 instead of bit 1.
  const auto second = Frames(Compile(xml));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first, second);
}

TEST_F(StreamCompile, TextSampleFileNamedInTheXmlIsReadFromTheBaseFolder) {
  std::filesystem::create_directories(base_ / "samples");
  // The copy gets capitals in its name while the XML asks for lower case. Where file names are
  // case-sensitive, it is found only if the search ignores case.
  std::filesystem::copy_file(std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/streams/samples_1a2b.txt",
                             base_ / "samples" / "Samples_1A2B.txt");
  struct Case {
    const char* file;
    const char* bits;
    int errors;
  } cases[] = {
      // Found whatever the letter case, as the analyzer finds every file.
      {"c:\\Qvo\\ZiravOvor\\samples\\samples_1a2b.txt", "0001101000101011", 0},
      {"c:\\Qvo\\ZiravOvor\\samples\\none.txt", "0000000000000000", 1},
      {"", "0000000000000000", 1},
  };
  for (const auto& c : cases) {
    const std::string init =
        "<DataStream Id=\"A2\">\r\n"
        "  <Structure Channels=\"1\" Interval=\"96\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" Length=\"16\" "
        "Protocol=\"0\" BlockPackingMode=\"1\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
        "  <Content ChID=\"0\" Wave=\"txt_file\" FileName=\"" +
        std::string(c.file) + "\" SampleSize=\"16\" />\r\n</DataStream>\r\n";
    const std::string start = "<DataStream Id=\"A2\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
    const Compiled compiled = Compile(Doc(StreamFrame("rows=\"48\" cols=\"2\"", start), init));
    EXPECT_EQ(compiled.errors, c.errors) << c.file << compiled.errorLog;
    const auto frames = Frames(compiled);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Column1Bits(frames[0], 16), c.bits) << c.file;
  }
}

TEST_F(StreamCompile, WithoutVcdOutputNoFileIsWritten) {
  const Compiled c = Compile(Doc(StreamFrame("rows=\"48\" cols=\"2\""), ""));
  EXPECT_EQ(c.errors, 0);
  // Looks for the name the XML would lend to a waveform file, traffic.vcd beside the import logs.
  EXPECT_FALSE(platform::Exists(base_ / "traffic.vcd"));
}

TEST_F(StreamCompile, VcdOutputIntoAMissingFolder) {
  // A fresh base folder has no vcd folder: the compile makes it.
  const auto output = [](const std::string& file) { return "<Output Format=\"vcd\" FileName=\"" + file + "\" />\r\n"; };
  const Compiled made = Compile(Doc(StreamFrame("rows=\"48\" cols=\"2\""), output("c:\\Qvo\\ZiravOvor\\vcd\\x.vcd")));
  EXPECT_EQ(made.errors, 0) << made.errorLog;
  EXPECT_NE(platform::ReadFile(base_ / "vcd" / "x.vcd").value_or("").find("$enddefinitions"), std::string::npos);
  // A file where the folder should be: the file cannot be created, and the
  // compile says so.
  ASSERT_TRUE(platform::AtomicWrite(base_ / "blocked", "x"));
  const Compiled blocked = Compile(Doc(StreamFrame("rows=\"48\" cols=\"2\""), output("c:\\Qvo\\ZiravOvor\\blocked\\x.vcd")));
  EXPECT_EQ(blocked.errors, 1);
  EXPECT_NE(blocked.errorLog.find("Cannot create the VCD file"), std::string::npos) << blocked.errorLog;
}

// The VCD of a compile against its frames: as the file's own text says, and
// as an independent reader (sigrok-cli) samples it.
class StreamCompileVcd : public StreamCompile {
 protected:
  // The document plays three frames, one with the stream start and one sent twice, and then a bus
  // reset. Tests count on this: the script holds two frame records while the waveform runs for 3 x
  // 96 slots plus the reset.
  Compiled CompileWithVcd(const std::string& vcdElement = "") {
    const std::string start = "<DataStream Id=\"A1\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
    const std::string init = std::string(kStream) + vcdElement +
                             "<Output Format=\"vcd\" FileName=\"c:\\Qvo\\ZiravOvor\\vcd\\gen.vcd\" />\r\n";
    std::filesystem::create_directories(base_ / "vcd");
    return Compile(Doc(StreamFrame("rows=\"48\" cols=\"2\"", start) + StreamFrame("Repeat=\"2\" rows=\"48\" cols=\"2\"") +
                           "<Reset Nbc=\"8\" />\r\n",
                       init));
  }
  std::filesystem::path VcdPath() const { return base_ / "vcd" / "gen.vcd"; }
  // The recorded frames as the bus carries them: the PAR slot holds the
  // computed parity bit, not the frame element's flag.
  static std::vector<std::string> BusFrames(const Compiled& c) {
    std::vector<std::string> frames = Frames(c);
    // One parity object goes through the frames in order, because it may carry state from one
    // frame to the next. Calling it out of order or making a new one for each frame could give
    // other bits.
    BusParity parity;
    for (std::string& f : frames) {
      const auto* slots = reinterpret_cast<const uint8_t*>(f.data());
      f[BusParity::ParSlot(2)] = static_cast<char>(parity.Frame(slots, 48, 2, BusParity::Par::kComputed));
    }
    return frames;
  }
};

TEST_F(StreamCompileVcd, FileFollowsTheEmittedSlots) {
  const Compiled c = CompileWithVcd();
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  const std::string vcd = platform::ReadFile(VcdPath()).value_or("");
  ASSERT_FALSE(vcd.empty());
  const auto frames = BusFrames(c);
  ASSERT_EQ(frames.size(), 2u);  // the repeated frame is recorded once

  // The logical data and the clock at each slot start against the frames.
  struct Change {
    double time;
    char id;
    int level;
  };
  // Gathers the value changes behind the initial dump. A line beginning with # sets the time for
  // the lines after it; a line of two characters is a level followed by the signal's identifier.
  std::vector<Change> changes;
  double t = 0;
  int initial = 6;
  for (const auto& line : platform::SplitLines(vcd.substr(vcd.find("$end", vcd.find("$dumpvars"))))) {
    if (!line.empty() && line[0] == '#') t = std::stod(line.substr(1));
    // The counter goes down only on value lines, since it is tested last. The first six are
    // dropped and the seventh is the first one kept.
    if (line.size() == 2 && (line[0] == '0' || line[0] == '1') && initial-- <= 0) {
      changes.push_back({t, line[1], line[0] - '0'});
    }
  }
  // The level at a moment is that of the last change at or before it, or 0 when there was none.
  // The early break relies on the changes being in time order, as they are in the file.
  auto levelAt = [&](char id, double when) {
    int v = 0;
    for (const auto& ch : changes) {
      if (ch.time > when) break;
      if (ch.id == id) v = ch.level;
    }
    return v;
  };
  for (size_t s = 0; s < 2 * 96; ++s) {
    // A slot lasts 500000 time units, so slot 3 begins at 1500000. The clock is high in the even
    // slots, which are column 0, and low in the odd ones.
    const double when = static_cast<double>(s) * 500000;
    ASSERT_EQ(levelAt('$', when), frames[s / 96][s % 96]) << "slot " << s;
    ASSERT_EQ(levelAt('@', when), s % 2 == 0 ? 1 : 0) << "slot " << s;
  }
  // Three frames, then the bus reset of 4096 slots whatever Nbc says.
  EXPECT_EQ(changes.back().time, (3 * 96 + 4095) * 500000.0);
}

// The shell returns zero only if the program is there and runs; its output is thrown away.
bool HaveSigrok() { return std::system("sigrok-cli --version > /dev/null 2>&1") == 0; }

TEST_F(StreamCompileVcd, IndependentReaderSeesClockAndDataOfTheSlots) {
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli is not installed";
  const Compiled c = CompileWithVcd();
  const auto frames = BusFrames(c);
  ASSERT_EQ(frames.size(), 2u);
  // Sampled twice a slot: at its start and half a slot later.
  const auto csv = base_ / "vcd.csv";
  // One sample each 250000 units is half a slot, which is where the two rows per slot below come
  // from.
  const std::string cmd = "sigrok-cli -I vcd:downsample=250000 -i '" + VcdPath().string() +
                          "' -O csv:header=false -o '" + csv.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string text = platform::ReadFile(csv).value_or("");
  std::vector<std::vector<int>> rows;
  for (const auto& line : platform::SplitLines(text)) {
    std::vector<int> row;
    // Signal rows begin with a digit of 0 or 1. The digits are then picked out one by one, so the
    // separators between them do not matter.
    if (line.empty() || (line[0] != '0' && line[0] != '1')) continue;  // META and type lines
    for (char ch : line) {
      if (ch == '0' || ch == '1') row.push_back(ch - '0');
    }
    if (!row.empty()) rows.push_back(row);
  }
  // Channels in the order of the header: data, logical data, clock, ...
  // Three frames and a bus reset of 4096 slots.
  EXPECT_GE(rows.size(), 2 * (3 * 96 + 4095u));
  ASSERT_GE(rows.size(), 2 * 2 * 96u);
  int nrzi = 0;
  for (size_t s = 0; s < 2 * 96; ++s) {
    // Takes the second of the two samples, in the middle of the slot, where no signal is changing.
    // Only the two recorded frames are compared; the third is a repeat.
    const auto& r = rows[2 * s + 1];
    ASSERT_EQ(r.size(), 8u);
    const int data = frames[s / 96][s % 96];
    // The line changes level for a one and holds it for a zero: data 1, 1, 0 gives 1, 0, 0. The
    // level runs on from one frame into the next, so it is set to zero only once, before the loop.
    nrzi ^= data;
    EXPECT_EQ(r[0], nrzi) << "NRZI line, slot " << s;
    EXPECT_EQ(r[1], data) << "logical data, slot " << s;
    EXPECT_EQ(r[2], s % 2 == 0 ? 1 : 0) << "clock, slot " << s;
    EXPECT_EQ(r[6], s % 96 == 0 ? 1 : 0) << "frame sync, slot " << s;
    // Slot 90 is row 45, column 0, as 45 x 2 = 90. Both sync signals last a single slot and come
    // back once a frame.
    EXPECT_EQ(r[7], s % 96 == 90 ? 1 : 0) << "parity sync, slot " << s;
  }
}

}  // namespace
}  // namespace nelvo::test
