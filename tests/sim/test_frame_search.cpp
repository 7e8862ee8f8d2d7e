// The grabber's search for the first frame of a play, or the first after a
// bus reset, on traffic compiled by the traffic compiler (its frames carry
// the parity marks the search reads): what stands behind the frame, a next
// frame, a bus reset, a clock pause or the play's end, decides its rows.
#include <gtest/gtest.h>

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
namespace frame_search {

namespace reg = nelvo::reg;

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

struct SearchCase {
  std::string name;
  std::string body;
  uint32_t gear;
  // The records in order: "RxC/s" a frame of status s (0 left out; 128 the first after a
  // bus reset), "stopRxC" a stopping frame (zeros,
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
  };
}

class FrameSearch : public ::testing::TestWithParam<SearchCase> {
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
    qvosim_SetSteppedClock(1);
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
  bool Busy() { return (Read(reg::TG_LCB_STATUS_REG) & 0x80) != 0; }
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

  // Plays the image to its end; where the clock stands, 50 ms on, Restart
  // CLK. Returns the ring offsets at which the clock stood.
  std::vector<uint32_t> Play(nelvo::GeneratorFileContents tg) {
    const auto length = static_cast<uint32_t>(tg.imageBytes);
    std::vector<uint8_t> image(tg.image.begin(), tg.image.begin() + static_cast<std::ptrdiff_t>(length));
    image.resize((image.size() + 255) / 256 * 256, 0);
    Write(reg::GRAB_FRAME_CONTROL_REG, 3);
    Write(reg::MEM_WR_CONTROL_REG, 0);
    Write(reg::MEM_WR_ADDRESS_REG, 0);
    Write(reg::MEM_WR_CONTROL_REG, 1);
    const auto padded = static_cast<long>(image.size());
    EXPECT_EQ(okFrontPanel_WriteToBlockPipeIn(h_, 0x80, 256, padded, image.data()), padded);
    Write(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
    for (int i = 0; i < tg.header.loops.count; ++i) {
      const auto& e = tg.header.loops.entries[static_cast<size_t>(i)];
      for (const uint32_t v : {e.CompareAddress, e.Loops, e.GoToAddress}) Write(reg::TG_LCB_TABLE_WR_REG, v);
    }
    Write(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_ENABLE);
    Write(reg::TG_RD_BEGIN_REG, 0);
    Write(reg::TG_RD_XFR_COUNT, length);
    Write(reg::TG_RD_CONTROL_REG, 1);
    Write(reg::TG_RD_CONTROL_REG, 3);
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
    std::vector<uint8_t> ring((end + 255) / 256 * 256);
    Write(reg::MEM_RD_CONTROL_REG, 0);
    Write(reg::MEM_RD_ADDRESS_REG, reg::kFrameRingBase);
    Write(reg::MEM_RD_COUNT_REG, static_cast<uint32_t>(ring.size() / 32));
    Write(reg::MEM_RD_CONTROL_REG, 1);
    Write(reg::MEM_RD_CONTROL_REG, 3);
    const auto size = static_cast<long>(ring.size());
    EXPECT_EQ(okFrontPanel_ReadFromBlockPipeOut(h_, 0xA0, 256, size, ring.data()), size);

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

  qvo::test::TempBase base_;
  UnitHandle h_ = nullptr;
};

TEST_P(FrameSearch, TheFrameEndsWhereTheNextFrameTheResetTheHeldClockOrThePlaysEndBegins) {
  const SearchCase& c = GetParam();
  const std::vector<uint32_t> holds = Play(Compile(c.body, c.gear));
  EXPECT_EQ(Records(holds, c.openCut), c.records);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSearch, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace frame_search
}  // namespace
