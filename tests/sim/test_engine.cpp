// The unit's generator and grabbers through the entry points: loops, pacing,
// the message ring and the frame search.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/unit/board_api.h"
#include "nelvo/backend/unit/board_registers.h"
#include "platform/files.h"
#include "sim/controls.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

extern "C" {
UnitHandle okFrontPanel_Construct();
void okFrontPanel_Destruct(UnitHandle);
void okFrontPanel_GetDeviceListSerial(UnitHandle, int, char*);
int okFrontPanel_OpenBySerial(UnitHandle, const char*);
int okFrontPanel_ConfigureFPGA(UnitHandle, const char*);
int okFrontPanel_ReadRegister(UnitHandle, uint32_t, uint32_t*);
int okFrontPanel_WriteRegister(UnitHandle, uint32_t, uint32_t);
long okFrontPanel_WriteToBlockPipeIn(UnitHandle, int, int, long, const unsigned char*);
long okFrontPanel_ReadFromBlockPipeOut(UnitHandle, int, int, long, unsigned char*);
}

namespace {

namespace reg = nelvo::reg;

// Image bytes of one 48-row frame of `cols` columns (clock gear 1) whose
// column 0 carries cw: one nibble a slot, the clock changing every slot.
std::vector<uint8_t> FrameImage(const uint8_t cw[6], int cols = 2) {
  std::vector<uint8_t> out;
  for (int row = 0; row < 48; ++row) {
    const uint8_t d = (cw[row / 8] >> (7 - row % 8)) & 1;
    out.push_back(static_cast<uint8_t>(d | (0x2 << 4)));  // column 1: 0, clock high
    for (int c = 2; c < cols; c += 2) out.push_back(0x2 << 4);
  }
  return out;
}

class SimEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvosim_PowerOn();
    const auto bit = base_.path() / "qvo.bit";
    std::ofstream(bit) << "bits";
    h_ = okFrontPanel_Construct();
    char serial[16] = {};
    okFrontPanel_GetDeviceListSerial(h_, 0, serial);
    ASSERT_EQ(okFrontPanel_OpenBySerial(h_, serial), 0);
    ASSERT_EQ(okFrontPanel_ConfigureFPGA(h_, bit.string().c_str()), 0);
  }
  void TearDown() override {
    qvosim_SetSteppedClock(0);
    okFrontPanel_Destruct(h_);
  }
  uint32_t Read(uint32_t a) {
    uint32_t v = 0;
    okFrontPanel_ReadRegister(h_, a, &v);
    return v;
  }
  void Write(uint32_t a, uint32_t v) { okFrontPanel_WriteRegister(h_, a, v); }

  // Loads the preamble and one write frame, the frame looped `loops` times.
  void Load(uint32_t loops) {
    const uint8_t cw[6] = {0x31, 0x00, 0x10, 0xB1, 0x08, 0x78};
    std::vector<uint8_t> image(10, 0x22);
    const std::vector<uint8_t> frame = FrameImage(cw);
    image.insert(image.end(), frame.begin(), frame.end());
    image.resize(256, 0);
    Write(reg::MEM_WR_CONTROL_REG, 0);
    Write(reg::MEM_WR_ADDRESS_REG, 0);
    Write(reg::MEM_WR_CONTROL_REG, 1);
    ASSERT_EQ(okFrontPanel_WriteToBlockPipeIn(h_, 0x80, 256, 256, image.data()), 256);
    Write(reg::TG_LCB_CONTROL_REG, 4);
    for (uint32_t v : {58u, loops, 10u}) Write(reg::TG_LCB_TABLE_WR_REG, v);
    Write(reg::TG_LCB_CONTROL_REG, 1);
    Write(reg::GRAB_MES_FILTER_REG, 0x000BFFFF);
    for (uint32_t v : {5u, 7u}) Write(reg::GRAB_MES_CONTROL_REG, v);
    Write(reg::TG_RD_BEGIN_REG, 0);
    Write(reg::TG_RD_XFR_COUNT, 58);
    Write(reg::TG_RD_CONTROL_REG, 1);
    Write(reg::TG_RD_CONTROL_REG, 3);
  }
  bool Busy() { return (Read(reg::TG_LCB_STATUS_REG) & 0x80) != 0; }
  // Messages in the ring: the register points at the last one written.
  uint32_t Messages() {
    const uint32_t current = Read(reg::GRAB_MES_CURRENT_REG) - reg::kMessageRingBase;
    std::vector<uint8_t> first(512);
    Write(reg::MEM_RD_CONTROL_REG, 0);
    Write(reg::MEM_RD_ADDRESS_REG, reg::kMessageRingBase);
    Write(reg::MEM_RD_COUNT_REG, 512 / 32);
    Write(reg::MEM_RD_CONTROL_REG, 1);
    Write(reg::MEM_RD_CONTROL_REG, 3);
    okFrontPanel_ReadFromBlockPipeOut(h_, 0xA0, 256, 512, first.data());
    const bool any = first[28] == 0x5A && first[31] == 0xA5;
    return any ? current / 32 + 1 : 0;
  }

  std::vector<uint8_t> PlayShapeWriteAndPing(int pingCols);
  // Starts the frame grabber and the generator on `image`, whose first
  // `length` bytes are what the generator reads, on the stepped clock.
  void StartImage(std::vector<uint8_t> image, uint32_t length);
  // `bytes` (a multiple of 256) of board memory from `address`.
  std::vector<uint8_t> ReadMemory(uint32_t address, size_t bytes);
  // Plays `image` (its length in bytes is what the generator reads) on the
  // stepped clock to its end and returns the frame ring behind its preamble.
  std::vector<uint8_t> PlayAndReadRing(std::vector<uint8_t> image);

  qvo::test::TempBase base_;
  UnitHandle h_ = nullptr;
};

TEST_F(SimEngineTest, SteppedClockPlaysOnlyWhenStepped) {
  qvosim_SetSteppedClock(1);
  Load(3);
  EXPECT_TRUE(Busy());
  EXPECT_EQ(Messages(), 0u);
  qvosim_Step(1'000'000);
  EXPECT_FALSE(Busy());
  // The loop count is the number of times the body plays.
  EXPECT_EQ(Messages(), 3u);
  EXPECT_EQ(Read(reg::SW_STATUS_REG), (48u << 16) | 2u);
}

TEST_F(SimEngineTest, RealTimeClockPlaysOnItsOwn) {
  Load(5);
  EXPECT_TRUE(qvo::test::WaitUntil([&] { return !Busy(); }, qvo::test::kPatience, std::chrono::milliseconds(1)));
  EXPECT_EQ(Messages(), 5u);
}

// The real-time clock plays the bus time that elapsed between two looks at
// it, as the unit would; only a stall of more than a second is cut short.
TEST_F(SimEngineTest, RealTimePlaysTheTimeThatElapsedUpToASecond) {
  qvosim_SetSteppedClock(1);
  const uint64_t ms = 1'000'000;
  auto framesIn = [&](void (*step)(uint64_t), uint64_t ns) {
    Load(0x80000001u);
    const uint64_t before = qvosim_FramesSeen();
    step(ns);
    const uint64_t played = qvosim_FramesSeen() - before;
    Write(reg::TG_RD_CONTROL_REG, 0);
    return played;
  };
  const uint64_t stepped = framesIn(qvosim_Step, 200 * ms);
  ASSERT_GT(stepped, 1000u);
  const uint64_t real = framesIn(qvosim_StepAsRealTime, 200 * ms);
  EXPECT_NEAR(static_cast<double>(real), static_cast<double>(stepped), 2.0);
  const uint64_t second = framesIn(qvosim_Step, 1000 * ms);
  EXPECT_NEAR(static_cast<double>(framesIn(qvosim_StepAsRealTime, 3000 * ms)), static_cast<double>(second), 2.0);
}

TEST_F(SimEngineTest, StopEndsAnEndlessLoop) {
  qvosim_SetSteppedClock(1);
  Load(0x80000001u);
  qvosim_Step(1'000'000);
  EXPECT_TRUE(Busy());
  EXPECT_GT(Messages(), 50u);
  Write(reg::TG_RD_CONTROL_REG, 0);
  EXPECT_FALSE(Busy());
}

TEST_F(SimEngineTest, UnframedBitsFillTheLastWordUpToBitOne) {
  // Twenty slots with no sync to lock on: one unframed record whose only,
  // partial word holds its first bit at bit 20 and its last at bit 1.
  const char* slots = "11010010001110010111";
  std::vector<uint8_t> image(10, 0x22);
  for (int i = 0; i < 20; i += 2) {
    // Low nibble: clock low with one slot's level; high nibble: clock high with the next.
    image.push_back(static_cast<uint8_t>((slots[i] - '0') | ((0x2 | (slots[i + 1] - '0')) << 4)));
  }
  const std::vector<uint8_t> ring = PlayAndReadRing(std::move(image));
  ASSERT_FALSE(HasFailure());
  const uint8_t* rec = ring.data();
  EXPECT_EQ(rec[12] | (rec[13] << 8), 0);   // no shape
  EXPECT_EQ(rec[14] | (rec[15] << 8), 20);  // raw storage size
  const uint32_t word = rec[16] | (rec[17] << 8) | (rec[18] << 16) | (uint32_t{rec[19]} << 24);
  // 1101 0010 0011 1001 0111 at bits 20..1, bit 0 clear.
  EXPECT_EQ(word, 0xD2397u << 1);
  EXPECT_EQ(rec[20] | (rec[21] << 8), 20);  // stored bit length
  EXPECT_EQ(rec[29], 0xA5);
  EXPECT_EQ(rec[30], 0x5A);
  EXPECT_EQ(rec[31], 0xA5);
}

void SimEngineTest::StartImage(std::vector<uint8_t> image, uint32_t length) {
  const int padded = static_cast<int>((image.size() + 255) / 256 * 256);
  image.resize(static_cast<size_t>(padded), 0);
  qvosim_SetSteppedClock(1);
  Write(reg::GRAB_FRAME_CONTROL_REG, 3);
  Write(reg::MEM_WR_CONTROL_REG, 0);
  Write(reg::MEM_WR_ADDRESS_REG, 0);
  Write(reg::MEM_WR_CONTROL_REG, 1);
  EXPECT_EQ(okFrontPanel_WriteToBlockPipeIn(h_, 0x80, 256, padded, image.data()), padded);
  Write(reg::TG_RD_BEGIN_REG, 0);
  Write(reg::TG_RD_XFR_COUNT, length);
  Write(reg::TG_RD_CONTROL_REG, 1);
  Write(reg::TG_RD_CONTROL_REG, 3);
}

std::vector<uint8_t> SimEngineTest::ReadMemory(uint32_t address, size_t bytes) {
  std::vector<uint8_t> out(bytes);
  Write(reg::MEM_RD_CONTROL_REG, 0);
  Write(reg::MEM_RD_ADDRESS_REG, address);
  Write(reg::MEM_RD_COUNT_REG, static_cast<uint32_t>(bytes / 32));
  Write(reg::MEM_RD_CONTROL_REG, 1);
  Write(reg::MEM_RD_CONTROL_REG, 3);
  const auto length = static_cast<long>(bytes);
  EXPECT_EQ(okFrontPanel_ReadFromBlockPipeOut(h_, 0xA0, 256, length, out.data()), length);
  return out;
}

std::vector<uint8_t> SimEngineTest::PlayAndReadRing(std::vector<uint8_t> image) {
  const uint32_t length = static_cast<uint32_t>(image.size());
  StartImage(std::move(image), length);
  qvosim_Step(1'000'000);
  EXPECT_FALSE(Busy());
  std::vector<uint8_t> ring = ReadMemory(reg::kFrameRingBase, 512);
  ring.erase(ring.begin(), ring.begin() + 16);  // the ring's preamble
  return ring;
}

// A write of 0x01 to register 0x0070 (bank 1 frame control) announces 48
// rows and 4 columns from the next frame on; a ping of pingCols columns
// follows it. The frame ring's records behind its preamble.
std::vector<uint8_t> SimEngineTest::PlayShapeWriteAndPing(int pingCols) {
  const uint8_t toFourColumns[6] = {0x31, 0x00, 0x70, 0xB1, 0x00, 0xF8};
  const uint8_t ping[6] = {0x00, 0x00, 0x00, 0xB1, 0x00, 0x70};
  std::vector<uint8_t> image(10, 0x22);
  for (const auto& frame : {FrameImage(toFourColumns), FrameImage(ping, pingCols)})
    image.insert(image.end(), frame.begin(), frame.end());
  return PlayAndReadRing(std::move(image));
}

// Shape and bit count of the record at p, and whether its end marker is whole.
struct Record {
  uint32_t shape, bits;
  bool marked;
  size_t length;
};
Record RecordAt(const uint8_t* p) {
  const uint32_t bits = p[14] | (p[15] << 8);
  const uint8_t* tail = p + 16 + 4 * ((bits + 31) / 32);
  return {static_cast<uint32_t>(p[12] | (p[13] << 8)), bits, tail[9] == 0xA5 && tail[10] == 0x5A && tail[11] == 0xA5,
          size_t{16} + 4 * ((bits + 31) / 32) + 12};
}

TEST_F(SimEngineTest, FramesOfTheShapeAFrameControlWriteAnnouncesAreFramedWhole) {
  const std::vector<uint8_t> ring = PlayShapeWriteAndPing(4);
  const Record write = RecordAt(ring.data());
  EXPECT_EQ(write.shape, (48u << 5) | 2u);
  EXPECT_EQ(write.bits, 96u);
  const Record ping = RecordAt(ring.data() + write.length);
  EXPECT_EQ(ping.shape, (48u << 5) | 4u);
  EXPECT_EQ(ping.bits, 192u);
  EXPECT_TRUE(write.marked && ping.marked);
}

TEST_F(SimEngineTest, AFrameOfTheOldShapeAfterAFrameControlWriteIsKeptUnframed) {
  // Short of a whole 48 x 4 frame when play ends: its bits go out as one
  // unframed record, none dropped.
  const std::vector<uint8_t> ring = PlayShapeWriteAndPing(2);
  const Record write = RecordAt(ring.data());
  EXPECT_EQ(write.shape, (48u << 5) | 2u);
  const Record ping = RecordAt(ring.data() + write.length);
  EXPECT_EQ(ping.shape, 0u);
  EXPECT_EQ(ping.bits, 96u);
  EXPECT_TRUE(ping.marked);
}

// Plays that begin in another shape: the first frame's static sync in its
// column count and the next frame's sync give the shape, and every frame is
// a frame record of it.
TEST_F(SimEngineTest, APlayIsFramedInTheShapeItBeginsWith) {
  const uint8_t ping[6] = {0x00, 0x00, 0x00, 0xB1, 0x00, 0x70};
  for (const int cols : {4, 6, 16}) {
    SCOPED_TRACE(cols);
    std::vector<uint8_t> image(10, 0x22);
    for (int i = 0; i < 2; ++i) {
      const std::vector<uint8_t> frame = FrameImage(ping, cols);
      image.insert(image.end(), frame.begin(), frame.end());
    }
    const std::vector<uint8_t> ring = PlayAndReadRing(std::move(image));
    const Record first = RecordAt(ring.data());
    const Record second = RecordAt(ring.data() + first.length);
    EXPECT_EQ(first.shape, (48u << 5) | static_cast<uint32_t>(cols));
    EXPECT_EQ(second.shape, first.shape);
    EXPECT_EQ(second.bits, 48u * static_cast<uint32_t>(cols));
    EXPECT_TRUE(first.marked && second.marked);
    Write(reg::GRAB_FRAME_CONTROL_REG, 0);
  }
}

// A static sync that no next frame confirms is no frame: the 48 x 2 block
// before 50 slots that start none stays unframed bits, the frames behind it
// are framed.
TEST_F(SimEngineTest, AStaticSyncNoNextFrameConfirmsMakesNoFrame) {
  const uint8_t ping[6] = {0x00, 0x00, 0x00, 0xB1, 0x00, 0x70};
  std::vector<uint8_t> image(10, 0x22);
  const std::vector<uint8_t> frame = FrameImage(ping);
  image.insert(image.end(), frame.begin(), frame.end());
  image.insert(image.end(), 25, 0x20);  // 50 slots of 0, the clock toggling
  for (int i = 0; i < 2; ++i) image.insert(image.end(), frame.begin(), frame.end());
  const std::vector<uint8_t> ring = PlayAndReadRing(std::move(image));
  const Record lone = RecordAt(ring.data());
  EXPECT_EQ(lone.shape, 0u);
  EXPECT_EQ(lone.bits, 96u + 50u);
  const Record b = RecordAt(ring.data() + lone.length);
  const Record c = RecordAt(ring.data() + lone.length + b.length);
  EXPECT_EQ(b.shape, (48u << 5) | 2u);
  EXPECT_EQ(c.shape, (48u << 5) | 2u);
  EXPECT_TRUE(lone.marked && b.marked && c.marked);
}

// ---- the search for a frame on compiled traffic ----
//
// The first frame of a play, or the first after a bus reset, on traffic the
// traffic compiler wrote (its frames carry the parity marks the search
// reads): what stands behind it, a next frame, a bus reset, a clock pause or
// the play's end, decides its rows.

std::string Frames(uint32_t rows, uint32_t cols, int repeat, const std::string& cw) {
  return "<Swframe Repeat=\"" + std::to_string(repeat) + "\" rows=\"" + std::to_string(rows) + "\" cols=\"" +
         std::to_string(cols) + "\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n   <controlword " + cw +
         " />\r\n</Swframe>\r\n";
}
const std::string kPing = "opcode=\"ping\"";
const std::string kClockStop = "opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0044\" Data=\"0x02\"";
const std::string kWrite40 = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0040\" Data=\"0x55\"";
const std::string kReset = "<Reset Nbc=\"2048\" />\r\n";
std::string Pause(int restart, int stopping) {
  return "<ClockPause Restart=\"" + std::to_string(restart) + "\" Stopping=\"" + std::to_string(stopping) + "\"/>\r\n";
}
std::string Loop(const std::string& repeat, const std::string& body) {
  return "<Loop repeat=\"" + repeat + "\" >\r\n" + body + "</Loop>\r\n";
}

// ACTIVATE CLOCK STOP, a loop of `passes` pauses without a stopping frame,
// a bus reset and pings.
std::string HeldLoopAfterActivate(const std::string& passes) {
  return Frames(48, 2, 1, kClockStop) + Pause(0, 1) + Loop(passes, Pause(1, 0)) + kReset + Frames(48, 2, 6, kPing);
}

// ACTIVATE CLOCK STOP, the write and its pause's stopping frame, then `more`
// pauses with a stopping frame each, the last holding the clock for `hold`
// frames.
std::string ActivateThenStoppingFrames(uint32_t rows, uint32_t cols, int more, int hold = 1) {
  std::string out = Frames(rows, cols, 1, kClockStop) + Pause(0, 1);
  for (int i = 1; i <= more; ++i) out += Pause(i == more ? hold : 0, 1);
  return out;
}
std::string ResetAndPings(uint32_t rows, uint32_t cols) { return kReset + Frames(rows, cols, 3, kPing); }

struct SearchCase {
  std::string name;
  std::string body;
  uint32_t gear;
  // The records in order: "RxC/s" a frame of status s (0 left out; 128 the
  // first frame after a bus reset), "stopRxC" a stopping frame (zeros,
  // static and dynamic sync lost), "uN" N unframed bits, "hold" where the
  // clock stood, "T*n" n records T in a row. With `openCut` the records of
  // no sync (unframed or sync lost) in a row are "~N", their N bits.
  std::string records;
  bool openCut = false;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

std::vector<SearchCase> Cases() {
  return {
      // A clock-stop write searched first, its stopping frame and a pause,
      // then a bus reset.
      {"ClockStopPauseThenAReset48x2", Frames(48, 2, 1, kClockStop) + Pause(1, 1) + kReset + Frames(48, 2, 6, kPing), 1,
       "48x2 stop48x2 hold u4096 48x2/128 48x2*5"},
      {"ClockStopPauseThenAReset160x16",
       Frames(160, 16, 1, kClockStop) + Pause(1, 1) + kReset + Frames(160, 16, 6, kPing), 1,
       "160x16 stop160x16 hold u4096 160x16/128 160x16*5"},
      {"ClockStopPauseThenAReset96x8Gear4",
       Frames(96, 8, 1, kClockStop) + Pause(1, 1) + kReset + Frames(96, 8, 6, kPing), 4,
       "96x8 stop96x8 hold u4096 96x8/128 96x8*5"},
      {"ClockStopLongPauseThenAResetAfterAReset48x2",
       kReset + Frames(48, 2, 1, kClockStop) + Pause(5, 1) + kReset + Frames(48, 2, 6, kPing), 1,
       "u4096 48x2/128 stop48x2 hold u4096 48x2/128 48x2*5"},
      // Frames that are no clock-stop write before a pause without a
      // stopping frame and a reset.
      {"PingPauseThenAReset48x2", Frames(48, 2, 1, kPing) + Pause(1, 0) + kReset + Frames(48, 2, 4, kPing), 1,
       "48x2 u4096 48x2/128 48x2*3"},
      {"WritePauseThenAReset48x2", Frames(48, 2, 1, kWrite40) + Pause(2, 0) + kReset + Frames(48, 2, 4, kPing), 1,
       "48x2 u4096 48x2/128 48x2*3"},
      // The builder's Clock Pause behind a clock-stop write written by hand.
      {"ClockStopPauseWithoutStoppingFrameThenAReset48x2",
       Frames(48, 2, 1, kClockStop) + Pause(1, 0) + kReset + Frames(48, 2, 6, kPing), 1, "48x2 ~4096 48x2/128 48x2*5",
       true},
      // Frames before a clock-stop write that ends the play or stands before
      // a reset keep their rows.
      {"PingsBeforeAClockStopThatEndsThePlay96x8", Frames(96, 8, 2, kPing) + Frames(96, 8, 1, kClockStop), 1, "96x8*3"},
      {"PingBeforeAClockStopThenAReset96x2",
       Frames(96, 2, 1, kPing) + Frames(96, 2, 1, kClockStop) + kReset + Frames(96, 2, 3, kPing), 1,
       "96x2*2 ~4096 96x2/128 96x2*2", true},
      {"WriteBeforeAClockStopThatEndsThePlay160x16", Frames(160, 16, 1, kWrite40) + Frames(160, 16, 1, kClockStop), 1,
       "160x16*2"},
      // Kept: a clock-stop write alone at the play's end shares its rows with
      // the stopping frame it can be; ACTIVATE CLOCK STOP before a reset; a
      // pause with its stopping frame behind frames that are no clock-stop
      // write.
      {"ClockStopAloneEndsThePlay96x8", Frames(96, 8, 1, kClockStop), 1, "48x8 stop48x8 hold"},
      {"ActivateClockStopThenAReset48x2", Frames(48, 2, 1, kClockStop) + Pause(0, 1) + kReset + Frames(48, 2, 6, kPing),
       1, "48x2 stop48x2 hold u4096 48x2/128 48x2*5"},
      {"ActivateClockStopThenAReset96x8", Frames(96, 8, 1, kClockStop) + Pause(0, 1) + kReset + Frames(96, 8, 6, kPing),
       1, "96x8 stop96x8 hold u4096 96x8/128 96x8*5"},
      {"PingsPauseWithStoppingFrame48x4Gear4", Frames(48, 4, 2, kPing) + Pause(3, 1) + Frames(48, 4, 3, kPing), 4,
       "48x4*2 u192 48x4*3"},
      // ACTIVATE CLOCK STOP first in the play, then a pause with a stopping
      // frame of its own: the write keeps its rows, the clock stops on the
      // frame after it, the second stopping frame's bits are unframed.
      {"ActivateThenAStoppingFramePauseAndAReset48x2Gear2", ActivateThenStoppingFrames(48, 2, 1) + ResetAndPings(48, 2),
       2, "48x2 stop48x2 hold u4192 48x2/128 48x2*2"},
      {"ActivateThenAStoppingFramePauseAndAReset96x8Gear4", ActivateThenStoppingFrames(96, 8, 1) + ResetAndPings(96, 8),
       4, "96x8 stop96x8 hold u4864 96x8/128 96x8*2"},
      {"ActivateThenAStoppingFramePauseAndAReset256x16",
       ActivateThenStoppingFrames(256, 16, 1) + ResetAndPings(256, 16), 1,
       "256x16 stop256x16 hold u8192 256x16/128 256x16*2"},
      {"ActivateThenAStoppingFramePauseEndsThePlay48x2Gear2", ActivateThenStoppingFrames(48, 2, 1), 2,
       "48x2 stop48x2 hold u97"},
      {"ActivateThenAStoppingFramePauseEndsThePlay96x8Gear4", ActivateThenStoppingFrames(96, 8, 1), 4,
       "96x8 stop96x8 hold u769"},
      {"ActivateThenAStoppingFramePauseEndsThePlay256x16", ActivateThenStoppingFrames(256, 16, 1), 1,
       "256x16 stop256x16 hold u4097"},
      {"ActivateThenAStoppingFrameEndsThePlay48x2Gear2", ActivateThenStoppingFrames(48, 2, 1, 0), 2,
       "48x2 stop48x2 hold u96"},
      {"ActivateThenAStoppingFramePauseAndAResetAfterAReset48x2Gear2",
       Frames(48, 2, 2, kPing) + kReset + ActivateThenStoppingFrames(48, 2, 1) + ResetAndPings(48, 2), 2,
       "48x2*2 u4096 48x2/128 stop48x2 hold u4192 48x2/128 48x2*2"},
      {"ActivateThenAStoppingFrameLongPauseAndAReset48x2Gear2",
       ActivateThenStoppingFrames(48, 2, 1, 25) + ResetAndPings(48, 2), 2, "48x2 stop48x2 hold u4192 48x2/128 48x2*2"},
      // Rows whose three times no frame's distance is: the write is found at
      // that distance, before a reset or a next frame, at any gear.
      {"ActivateThenAStoppingFramePauseAndAReset72x2", ActivateThenStoppingFrames(72, 2, 1) + ResetAndPings(72, 2), 1,
       "72x2 stop72x2 hold u4240 72x2/128 72x2*2"},
      {"ActivateThenAStoppingFrameAndPings72x2Gear2", ActivateThenStoppingFrames(72, 2, 1, 0) + Frames(72, 2, 3, kPing),
       2, "72x2 stop72x2 hold u144 72x2*3"},
      // Two more stopping frames: four times 192 rows at 16 columns is the
      // farthest the search looks, four times 200 lies past it.
      {"ActivateThenTwoStoppingFramesAndAReset192x16Gear2",
       ActivateThenStoppingFrames(192, 16, 2) + ResetAndPings(192, 16), 2,
       "192x16 stop192x16 hold u10240 192x16/128 192x16*2"},
      {"ActivateThenTwoStoppingFramesAndAReset200x16Gear2",
       ActivateThenStoppingFrames(200, 16, 2) + ResetAndPings(200, 16), 2, "u16896 200x16/128 200x16*2"},
      // Kept above gear 1: ACTIVATE CLOCK STOP alone, a clock-stop write by
      // hand, a second stopping frame behind which a frame follows.
      {"ActivateThenAReset48x2Gear2", ActivateThenStoppingFrames(48, 2, 0) + ResetAndPings(48, 2), 2,
       "48x2 stop48x2 hold u4096 48x2/128 48x2*2"},
      {"ActivateEndsThePlay48x2Gear2", ActivateThenStoppingFrames(48, 2, 0), 2, "48x2 stop48x2 hold"},
      {"ClockStopByHandEndsThePlay96x8Gear2", Frames(96, 8, 1, kClockStop), 2, "96x8"},
      {"ActivateThenAStoppingFrameAndPings48x2Gear2", ActivateThenStoppingFrames(48, 2, 1, 0) + Frames(48, 2, 3, kPing),
       2, "48x2 stop48x2 hold u96 48x2*3"},
      // At gear 1 more stopping frames behind ACTIVATE CLOCK STOP are bit
      // for bit a longer one: 48 x 2 as 72 x 2, or 96 x 2; 192 x 16 with two
      // more as 256 x 16 and one more.
      {"ActivateThenAStoppingFramePauseAndAReset48x2", ActivateThenStoppingFrames(48, 2, 1) + ResetAndPings(48, 2), 1,
       "72x2 stop72x2 hold u4096 48x2/128 48x2*2"},
      {"ActivateThenTwoStoppingFramesAndAReset48x2", ActivateThenStoppingFrames(48, 2, 2) + ResetAndPings(48, 2), 1,
       "96x2 stop96x2 hold u4096 48x2/128 48x2*2"},
      {"ActivateThenTwoStoppingFramesAndAReset192x16", ActivateThenStoppingFrames(192, 16, 2) + ResetAndPings(192, 16),
       1, "256x16 stop256x16 hold u8192 192x16/128 192x16*2"},
      // A next frame tells the write's rows at gear 1 too.
      {"ActivateThenAStoppingFrameAndPings48x2", ActivateThenStoppingFrames(48, 2, 1, 0) + Frames(48, 2, 3, kPing), 1,
       "48x2 stop48x2 hold u96 48x2*3"},
      // ACTIVATE CLOCK STOP before a loop of pauses that holds the clock
      // for less than the walk ahead reads, and for more: the clock stops on
      // the write's stopping frame either way. The longer loop, played after
      // the restart, still holds the clock when it is looked at again.
      {"ActivateClockStopThenAHeldLoopThenAReset48x2", HeldLoopAfterActivate("10000"), 1,
       "48x2 stop48x2 hold u4096 48x2/128 48x2*5"},
      {"ActivateClockStopThenAHeldLoopPastTheWalkThenAReset48x2", HeldLoopAfterActivate("11000"), 1,
       "48x2 stop48x2 hold*2 u4096 48x2/128 48x2*5"},
      {"ActivateClockStopThenAHeldLoopThenAReset48x2Gear2", HeldLoopAfterActivate("10000"), 2,
       "48x2 stop48x2 hold u4096 48x2/128 48x2*5"},
      {"ActivateClockStopThenAHeldLoopPastTheWalkThenAReset48x2Gear2", HeldLoopAfterActivate("11000"), 2,
       "48x2 stop48x2 hold*2 u4096 48x2/128 48x2*5"},
  };
}

// The traffic compiler's image and loop table on the unit.
class CompiledTraffic : public SimEngineTest {
 protected:
  uint32_t RingAt() { return Read(reg::GB_WR_CURRENT_REG) - reg::kFrameRingBase; }

  nelvo::GeneratorFileContents Compile(const std::string& body, uint32_t gear) {
    const auto xml = base_.path() / "tmp" / "traffic.xml";
    const std::string doc =
        "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"12288000\" CG=\"" +
        std::to_string(gear) + "\" />\r\n</Init>\r\n" + body + "</Generate>\r\n";
    EXPECT_TRUE(platform::AtomicWrite(xml, doc));
    nelvo::ImportXml compiler(nullptr, nullptr);
    compiler.SetXmlPath(xml.string());
    int out = 0;
    compiler.Compile(out);
    nelvo::GeneratorFileContents tg;
    EXPECT_TRUE(nelvo::ReadGeneratorFile(base_.path() / "tmp" / "traffic.tg", tg));
    return tg;
  }

  // Loads the loop table and starts the image on the stepped clock.
  void Start(const nelvo::GeneratorFileContents& tg) {
    Write(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
    for (int i = 0; i < tg.header.loops.count; ++i) {
      const auto& e = tg.header.loops.entries[static_cast<size_t>(i)];
      for (const uint32_t v : {e.CompareAddress, e.Loops, e.GoToAddress}) Write(reg::TG_LCB_TABLE_WR_REG, v);
    }
    Write(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_ENABLE);
    const auto length = static_cast<uint32_t>(tg.imageBytes);
    StartImage(std::vector<uint8_t>(tg.image.begin(), tg.image.begin() + static_cast<std::ptrdiff_t>(length)), length);
  }
};

class FrameSearch : public CompiledTraffic, public ::testing::WithParamInterface<SearchCase> {
 protected:
  // Plays the image to its end; where the clock stands, 50 ms on, Restart
  // CLK. Returns the ring offsets at which the clock stood.
  std::vector<uint32_t> Play(const nelvo::GeneratorFileContents& tg) {
    Start(tg);
    std::vector<uint32_t> holds;
    for (int i = 0; i < 1000 && Busy(); ++i) {
      qvosim_Step(1'000'000);
      if ((Read(reg::CLOCK_STOP_REG) >> 31) == 0) continue;
      qvosim_Step(50'000'000);
      if ((Read(reg::CLOCK_STOP_REG) >> 31) != 0) holds.push_back(RingAt());
      Write(reg::CLOCK_STOP_REG, 0x41);
    }
    EXPECT_FALSE(Busy());
    return holds;
  }

  // The frame ring's records behind its preamble, as SearchCase::records
  // writes them.
  std::string Records(const std::vector<uint32_t>& holds, bool openCut) {
    const uint32_t end = RingAt();
    const std::vector<uint8_t> ring = ReadMemory(reg::kFrameRingBase, (end + 255) / 256 * 256);
    std::vector<std::pair<std::string, int>> tokens;  // token, count
    auto add = [&](const std::string& token, int bits) {
      const bool lump = token == "u" || token == "~";
      if (!tokens.empty() && tokens.back().first == token) {
        tokens.back().second += lump ? bits : 1;
      } else {
        tokens.emplace_back(token, lump ? bits : 1);
      }
    };
    size_t hold = 0;
    for (uint32_t at = 16; at + 28 <= end;) {
      const uint8_t* p = ring.data() + at;
      const uint32_t bits = p[14] | (p[15] << 8);
      const uint32_t shape = p[12] | (p[13] << 8);
      const uint32_t words = (bits + 31) / 32;
      const uint8_t* tail = p + 16 + 4 * words;
      if (tail[9] != 0xA5 || tail[10] != 0x5A || tail[11] != 0xA5) {
        ADD_FAILURE() << "record at " << at << " has no end marker";
        break;
      }
      const uint8_t status = tail[8];
      bool zeros = true;
      for (uint32_t i = 0; i < 4 * words; ++i) zeros = zeros && p[16 + i] == 0;
      const std::string rxc = std::to_string(shape >> 5) + "x" + std::to_string(shape & 0x1F);
      const bool noSync = shape == 0 || (status & 4) != 0;
      if (openCut && noSync) {
        add("~", static_cast<int>(bits));
      } else if (shape == 0) {
        add("u", static_cast<int>(bits));
      } else if (status == 6 && zeros) {
        add("stop" + rxc, 0);
      } else {
        add(status == 0 ? rxc : rxc + "/" + std::to_string(status), 0);
      }
      at += 16 + 4 * words + 12;
      for (; hold < holds.size() && holds[hold] <= at; ++hold) {
        if (!(openCut && noSync)) add("hold", 0);
      }
    }
    std::string out;
    for (const auto& [token, n] : tokens) {
      if (!out.empty()) out += ' ';
      if (token == "u" || token == "~") {
        out += token + std::to_string(n);
      } else {
        out += n > 1 ? token + "*" + std::to_string(n) : token;
      }
    }
    return out;
  }
};

TEST_P(FrameSearch, TheFrameEndsWhereTheNextFrameTheResetTheHeldClockOrThePlaysEndBegins) {
  const SearchCase& c = GetParam();
  const std::vector<uint32_t> holds = Play(Compile(c.body, c.gear));
  EXPECT_EQ(Records(holds, c.openCut), c.records);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSearch, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// A loop that holds the bus clock, for ever or for the largest count the
// script builder takes: the unit plays it on and on, the clock reported
// stopped and the generator busy, and a stop ends the play at once.
struct HeldLoopCase {
  std::string name;
  std::string body;
};

void PrintTo(const HeldLoopCase& c, std::ostream* os) { *os << c.name; }

class HeldLoop : public CompiledTraffic, public ::testing::WithParamInterface<HeldLoopCase> {
 protected:
  // Plays two pings with no loop table; the bus time of the first, in ns.
  double PingTimeNs() {
    Write(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
    Write(reg::GRAB_FRAME_CONTROL_REG, 0);
    const uint8_t ping[6] = {0x00, 0x00, 0x00, 0xB1, 0x00, 0x70};
    std::vector<uint8_t> image(10, 0x22);
    for (int i = 0; i < 2; ++i) {
      const std::vector<uint8_t> frame = FrameImage(ping);
      image.insert(image.end(), frame.begin(), frame.end());
    }
    const std::vector<uint8_t> ring = PlayAndReadRing(std::move(image));
    uint64_t tick = uint64_t{ring[8]} << 32 | uint64_t{ring[9]} << 40;
    for (int i = 0; i < 4; ++i) tick |= uint64_t{ring[static_cast<size_t>(4 + i)]} << (8 * i);
    return static_cast<double>(tick) * 9.9206;
  }
};

TEST_P(HeldLoop, PlaysOnUntilStopped) {
  const double before = PingTimeNs();
  Start(Compile(GetParam().body, 1));
  constexpr uint64_t kMs = 1'000'000;
  for (int step = 0; step < 100; ++step) {
    const uint64_t now = qvosim_Now();
    qvosim_Step(kMs);
    ASSERT_EQ(qvosim_Now() - now, kMs) << "step " << step;
  }
  EXPECT_NE(Read(reg::CLOCK_STOP_REG) & 0x80000000u, 0u);
  EXPECT_TRUE(Busy());
  Write(reg::TG_RD_CONTROL_REG, 0);
  qvosim_Step(kMs);
  EXPECT_FALSE(Busy());
  // The bus time went on while the clock was held: the next play starts
  // the 102 ms stepped since the last one on.
  EXPECT_NEAR(PingTimeNs() - before, 102e6, 1e4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldLoop,
    ::testing::Values(HeldLoopCase{"ForEverAfterTwoFrames", Frames(48, 2, 2, kPing) + Loop("infinite", Pause(1, 0))},
                      HeldLoopCase{"ForEverFirstInThePlay", Loop("infinite", Pause(1, 0))},
                      HeldLoopCase{"TheLargestCountAfterTwoFrames",
                                   Frames(48, 2, 2, kPing) + Loop("2147483647", Pause(1, 0))}),
    [](const auto& info) { return info.param.name; });

}  // namespace
