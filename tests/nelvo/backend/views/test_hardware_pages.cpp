/*
 * Checks the arithmetic behind the hardware pages: field text to integers, trigger setups to
 * register words, and PCM settings to clock and port words. A port image gives the bank in use, a
 * bank gives port parameters, and those pack into output words. PlanPcmOutput() takes the page's
 * settings with the registers now in force and returns the next registers and whether to send
 * them, so its test feeds one plan's result into later ones. The clock sweep hands its results to
 * a Python script that works them out again with exact fractions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "nelvo/backend/views/monitor/hardware_pages.h"
#include "platform/base.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace nelvo::views {
namespace {

// Both parsers read the same text at different scales, to millivolts and to hertz. Digits past the
// third or sixth decimal are cut, not rounded, so 1.8059 is 1805 and 1805900. Reading stops at the
// first character that fits no number, so 1.8V is 1800. 99999 MHz would pass the int range and is
// held at 2147483647.
TEST(HardwareFields, VoltsAndMegahertz) {
  struct Case {
    const char* text;
    int volts, megahertz;
  };
  const Case cases[] = {
      {"1.8", 1800, 1800000},
      {"1.80", 1800, 1800000},
      {"1.805", 1805, 1805000},
      {"1.8059", 1805, 1805900},
      {"3", 3000, 3000000},
      {"1.", 1000, 1000000},
      {"", 0, 0},
      {"12.288", 12288, 12288000},
      {"9.6", 9600, 9600000},
      {"2.400", 2400, 2400000},
      {"2.8824", 2882, 2882400},
      {"5.6448", 5644, 5644800},
      {"11.2896", 11289, 11289600},
      {"1.2345678", 1234, 1234567},
      {"1.8V", 1800, 1800000},
      {"xyz.", 0, 0},
      {"V", 0, 0},
      {"99999", 99999000, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseVolts(c.text), c.volts);
    EXPECT_EQ(ParseMegahertz(c.text), c.megahertz);
  }
  // A field far longer than any value is read without harm.
  EXPECT_EQ(ParseVolts("1.8" + std::string(1000, '0')), 1800);
}

TEST(HardwareFields, ShownValuesReadBackTheSame) {
  EXPECT_EQ(FormatVolts(1800), "1.800");
  EXPECT_EQ(FormatVolts(3300), "3.300");
  // At least three decimals are shown, and more only where the value needs them: 9600000 is 9.600
  // but 2882400 is 2.8824.
  EXPECT_EQ(FormatMegahertz(3072000), "3.072");
  EXPECT_EQ(FormatMegahertz(9600000), "9.600");
  EXPECT_EQ(FormatMegahertz(2882400), "2.8824");
  EXPECT_EQ(FormatMegahertz(11289600), "11.2896");
  for (int hz : {2048000, 2882400, 5644800, 11289600, 12288000, 1, 1234567}) {
    EXPECT_EQ(ParseMegahertz(FormatMegahertz(hz)), hz) << hz;
  }
}

TEST(TriggerRegisterWords, ConditionsDevicesAndFields) {
  TriggerSetup t1, t2;
  t1.pulseOutput = t2.pulseOutput = true;  // as after opening a unit
  t1.syncFound = true;
  TriggerRegisters r = ComposeTriggerRegisters(t1, t2, 0);
  // syncFound is bit 22. Trigger 1 has the low half of the control word and trigger 2 the high
  // half, which stays 0 here because trigger 2 has a pulse output but no condition.
  EXPECT_EQ(r.filter1, 0x400000u);
  EXPECT_EQ(r.control, 0x2905u);

  t1 = TriggerSetup{};
  t1.pulseOutput = true;
  t2.deviceMask = 1u << 15;  // Broadcast
  t2.write = true;
  r = ComposeTriggerRegisters(t1, t2, 0);
  EXPECT_EQ(r.filter1, 0u);
  // The low 16 bits of a filter are the device mask and the conditions lie above: 0x8000 for bit
  // 15 plus 0x10000 for write.
  EXPECT_EQ(r.filter2, 0x18000u);
  EXPECT_EQ(r.control, 0x29050000u);

  t1.deviceMask = 0xFFFF;
  t1.pulseOutput = false;
  t1.addressMask = 0xFFFF;
  t1.addressValue = 0x0050;
  t1.dataMask = 0xF0;
  t1.dataValue = 0x10;
  r = ComposeTriggerRegisters(t1, TriggerSetup{}, 7);
  // The address word holds the value above the mask, and the data word does the same in bytes:
  // 0x10 << 8 | 0xF0. Without the pulse output the control half loses bit 2, from 0x2905 to
  // 0x2901.
  EXPECT_EQ(r.address1, 0x0050FFFFu);
  EXPECT_EQ(r.data1, 0x10F0u);
  EXPECT_EQ(r.count1, 7u);
  EXPECT_EQ(r.filter1, 0xFFFFu);
  EXPECT_EQ(r.control, 0x2901u);
  EXPECT_EQ(r.gpi1, 0u);
  EXPECT_EQ(r.gpi2, 0u);

  // Settings that only change the diagram leave a trigger unarmed.
  TriggerSetup diagramOnly;
  diagramOnly.dataCondition = diagramOnly.beep = diagramOnly.externalInput = true;
  diagramOnly.externalGpi = 3;
  diagramOnly.registerArea = 4;
  diagramOnly.pulseAtFrameStart = true;
  r = ComposeTriggerRegisters(diagramOnly, TriggerSetup{}, 0);
  EXPECT_EQ(r.filter1, 0u);
  EXPECT_EQ(r.control, 0u);
  // The frame-start pulse belongs to trigger 2.
  r = ComposeTriggerRegisters(TriggerSetup{}, diagramOnly, 0);
  EXPECT_EQ(r.filter2, 1u << 24);
}

TEST(TriggerRegisterWords, EachConditionItsBit) {
  struct Case {
    bool TriggerSetup::*field;
    int bit;
  };
  const Case cases[] = {
      {&TriggerSetup::write, 16},        {&TriggerSetup::read, 17},        {&TriggerSetup::pingAll, 18},
      {&TriggerSetup::pingRelevant, 19}, {&TriggerSetup::pingSsp, 20},     {&TriggerSetup::preq, 21},
      {&TriggerSetup::syncFound, 22},    {&TriggerSetup::syncLost, 23},    {&TriggerSetup::lostStatic, 25},
      {&TriggerSetup::lostDynamic, 26},  {&TriggerSetup::parityError, 27}, {&TriggerSetup::ack, 29},
      {&TriggerSetup::nak, 30},          {&TriggerSetup::noAck, 31},
  };
  for (const Case& c : cases) {
    // A fresh setup for each case, so an exact match also shows that no other bit is set.
    TriggerSetup s;
    s.*c.field = true;
    EXPECT_EQ(TriggerFilter(s, false), 1u << c.bit) << c.bit;
  }
}

TEST(PcmClock, References) {
  struct Case {
    PcmReference ref;
    int64_t bus, rate, pll;
    int mclk;
    uint32_t control, word;
  };
  // For the bus clock the ratio is 64 rate / (2 bus) in lowest terms. 48000 at 12288000 gives 1/8,
  // which has a control code of its own, 0xB3, and no divider word. At 9600000 it gives 4/25,
  // stored less one each as 3 and 24. 44100 at 12288000 gives 147/1280, whose lower part is past
  // 256, so the word is 0.
  const Case cases[] = {
      {PcmReference::kBusClock, 12288000, 48000, 0, 1, 0xB3, 0},
      {PcmReference::kBusClock, 9600000, 48000, 0, 1, 1, 0x30000 | (24 << 8) | 3},
      {PcmReference::kBusClock, 11289600, 48000, 0, 1, 1, 0x30000 | (146 << 8) | 19},
      {PcmReference::kBusClock, 12288000, 44100, 0, 1, 1, 0},
      {PcmReference::kPll, 0, 0, 48000, 1, 0x31, 0},
      {PcmReference::kPll, 0, 0, 8000, 1, 0x33, 0},
      {PcmReference::kPll, 0, 0, 96000, 1, 0x30, 0},
      {PcmReference::kPll, 0, 0, 900, 1, 0x3F, 0},
      {PcmReference::kMclk, 0, 0, 0, 25, 0x64, 0},
      {PcmReference::kNone, 0, 0, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bus << " " << c.rate << " " << c.pll << " " << c.mclk);
    const PcmClockResult r = ComputePcmClock(c.ref, c.bus, c.rate, c.pll, c.mclk);
    EXPECT_EQ(r.badField, PcmField::kNone);
    EXPECT_EQ(r.control, c.control);
    EXPECT_EQ(r.dividerWord, c.word);
  }
}

TEST(PcmClock, RefusesRatesOfTheChosenReferenceOnly) {
  // Only the fields of the chosen reference are checked: the bus values are 0 here too, but the
  // PLL rate is the one refused. The MCLK case below passes with all three rates at 0.
  EXPECT_EQ(ComputePcmClock(PcmReference::kPll, 0, 0, 0, 1).badField, PcmField::kPllSampleRate);
  EXPECT_EQ(ComputePcmClock(PcmReference::kPll, 0, 0, -5, 1).badField, PcmField::kPllSampleRate);
  EXPECT_EQ(ComputePcmClock(PcmReference::kBusClock, 0, 48000, 0, 1).badField, PcmField::kBusFrequency);
  EXPECT_EQ(ComputePcmClock(PcmReference::kBusClock, 9600000, 0, 0, 1).badField, PcmField::kBusSampleRate);
  EXPECT_EQ(ComputePcmClock(PcmReference::kMclk, 0, 0, 0, 4).badField, PcmField::kNone);
  EXPECT_EQ(ComputePcmClock(PcmReference::kPll, 0, 0, 48000, 1).badField, PcmField::kNone);
  // 64 x rate past 32 bits.
  const PcmClockResult big = ComputePcmClock(PcmReference::kBusClock, 2000000000, 2000000000, 0, 1);
  // 64 x 2000000000 is 128000000000. Over twice the bus it reduces to 32/1, and each part less one
  // gives 31 and 0.
  EXPECT_EQ(big.badField, PcmField::kNone);
  EXPECT_EQ(big.control, 1u);
  EXPECT_EQ(big.dividerWord, 0x30000u | 31u);
}

// The divider word of the bus-clock reference against Python's exact
// fractions: R / U = 64 rate / (2 bus) in lowest terms.
TEST(PcmClock, BusClockSweepAgainstExactFractions) {
  qvo::test::TempBase base;
  const std::filesystem::path tmp = platform::Folder("tmp");
  std::string table;
  // 121 bus frequencies by 12 rates give 1452 lines, and the 13 x 9 of the second sweep make 1569.
  // The script insists on more than 1000, so an empty or badly shortened table fails.
  for (int64_t bus = 1000000; bus <= 25000000; bus += 199999) {
    for (int64_t rate : {1, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000, 384000}) {
      const PcmClockResult r = ComputePcmClock(PcmReference::kBusClock, bus, rate, 0, 1);
      table += std::to_string(bus) + " " + std::to_string(rate) + " " + std::to_string(r.control) + " " +
               std::to_string(r.dividerWord) + "\n";
    }
  }
  for (int64_t bus : {2048000, 2400000, 2882400, 3072000, 4096000, 4800000, 5644800, 6144000, 8192000, 9600000,
                      11289600, 12288000, 24576000}) {
    for (int64_t rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000}) {
      const PcmClockResult r = ComputePcmClock(PcmReference::kBusClock, bus, rate, 0, 1);
      table += std::to_string(bus) + " " + std::to_string(rate) + " " + std::to_string(r.control) + " " +
               std::to_string(r.dividerWord) + "\n";
    }
  }
  ASSERT_TRUE(platform::AtomicWrite(tmp / "clock.txt", table));
  // A ratio 1/u with u in the table becomes 0xA0 plus its code, with no divider word. Another 1/u
  // is widened to 2/2u first, so 1/5 is stored as 2/10: 0x30000 | 9 << 8 | 1. A part above 256
  // leaves the word at 0.
  const std::string script =
      "import sys\n"
      "from fractions import Fraction\n"
      "codes={1:16,2:17,4:18,8:19,16:20,32:21,64:22,3:9,6:10,12:11,24:12,48:13,96:14,25:4,50:5,100:6}\n"
      "n=0\n"
      "for line in open(sys.argv[1]):\n"
      "  bus,rate,control,word=map(int,line.split())\n"
      "  f=Fraction(64*rate,2*bus); r,u=f.numerator,f.denominator\n"
      "  if r==1 and 1<u<129 and u in codes:\n"
      "    want=(0xA0+codes[u],0)\n"
      "  else:\n"
      "    if r==1: r,u=2,2*u\n"
      "    want=(1,0 if r>256 or u>256 else 0x30000|(u-1)<<8|(r-1))\n"
      "  assert (control,word)==want,(bus,rate,control,word,want)\n"
      "  n+=1\n"
      "assert n>1000,n\n";
  ASSERT_TRUE(platform::AtomicWrite(tmp / "check.py", script));
  const std::string command = "/usr/bin/python3 " + (tmp / "check.py").string() + " " + (tmp / "clock.txt").string();
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(PcmOutput, PdmPacking) {
  struct Case {
    int interval;
    uint32_t low, port3;
  };
  // The interval is stored less one, its low eight bits in port1 and the ninth in port3: 512
  // becomes 0x1FF and gives 0xFF and 1. An interval of 0 is stored as 0, the same as 1, and does
  // not wrap.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{256, 0xFF, 0}, Case{512, 0xFF, 1}}) {
    PcmPortParams p;
    p.interval = c.interval;
    const PdmOutputWords w = PackPdmPorts(p);
    EXPECT_EQ(w.port1 & 0xFF, c.low) << c.interval;
    EXPECT_EQ(w.port3, c.port3) << c.interval;
  }
  PcmPortParams p;
  p.packing = 1;
  p.groupCount = 2;
  p.channelMask = 0x03;
  p.wordLength = 15;
  p.dataLane = 5;
  p.interval = 64;
  p.hStart = 1;
  p.hStop = 0xF;
  p.blockOffset = 0x12;
  p.subBlockOffset = 1;
  const PdmOutputWords w = PackPdmPorts(p);
  // From the top: packing in bit 23, block offset from bit 16, hStart and hStop in four bits each,
  // and the interval 64 less one.
  EXPECT_EQ(w.port1, 0x800000u + 0x120000u + 0x1000u + 0xF00u + 63u);
  EXPECT_EQ(w.port2, (2u << 25) | (1u << 24) | (15u << 19) | (5u << 16) | 3u);
  EXPECT_EQ(w.port3, 0u);
}

TEST(PcmOutput, PortFromBank) {
  DataPortBank b;
  b.sampleCtrl1 = 0xFF;
  b.blockCtrl2 = 1;
  b.blockCtrl1 = 0x4F;  // word length 15 in the low six bits
  b.hCtrl = 0x2A;
  b.offsetCtrl1 = 0x34;
  b.offsetCtrl2 = 0x01;
  b.channelEn = 0x81;
  // hCtrl 0x2A splits into start 2 and stop 10. With blockCtrl3 at 0 the two offset bytes join as
  // 0x01 << 8 | 0x34.
  PcmPortParams p = PortParamsFromBank(b, 6);
  EXPECT_EQ(p.interval, 512);
  EXPECT_EQ(p.wordLength, 15);
  EXPECT_EQ(p.hStart, 2);
  EXPECT_EQ(p.hStop, 10);
  EXPECT_EQ(p.blockOffset, 0x134);
  EXPECT_EQ(p.subBlockOffset, 0);
  EXPECT_EQ(p.channelMask, 0x81);
  EXPECT_EQ(p.dataLane, 6);
  // With blockCtrl3 set, the second offset byte becomes the sub-block offset and no longer extends
  // the block offset, and the interval is 256 where it was 512.
  b.blockCtrl3 = 1;
  p = PortParamsFromBank(b, 0);
  EXPECT_EQ(p.interval, 256);
  EXPECT_EQ(p.blockOffset, 0x34);
  EXPECT_EQ(p.subBlockOffset, 1);
}

TEST(PcmOutput, PlanOnOffTrackAndRefusedRate) {
  PcmPageInput in;
  in.monitor = true;
  in.reference = PcmReference::kBusClock;
  in.busHz = 12288000;
  in.busRate = 48000;
  in.port.interval = 256;
  PcmOutputRegisters now;
  PcmPlan plan = PlanPcmOutput(in, now);
  EXPECT_TRUE(plan.send);
  EXPECT_EQ(plan.registers.pcmCtrl, 0xB3u);
  EXPECT_EQ(plan.registers.pcmDcm, 0u);
  EXPECT_EQ(plan.registers.connectorMode, 3u);
  EXPECT_EQ(plan.registers.gpiDirection, 7u);
  EXPECT_EQ(plan.registers.outputPort1, 0xFFu);
  // This first plan stands for the registers in force from here on. It is not updated again, so
  // clock values that are kept below are its 0xB3.
  now = plan.registers;

  // A PLL rate of 0 keeps the clock values; the rest applies.
  in.reference = PcmReference::kPll;
  in.pllRate = 0;
  in.port.interval = 512;
  plan = PlanPcmOutput(in, now);
  EXPECT_EQ(plan.badField, PcmField::kPllSampleRate);
  EXPECT_TRUE(plan.send);
  EXPECT_EQ(plan.registers.pcmCtrl, 0xB3u);
  EXPECT_EQ(plan.registers.outputPort3, 1u);

  in.trackPort = true;
  // Tracking a port replaces the clock control, even with the PLL rate still at 0.
  plan = PlanPcmOutput(in, now);
  EXPECT_EQ(plan.registers.pcmCtrl, 0xC0000000u);

  in.trackPort = false;
  in.pllRate = 48000;
  plan = PlanPcmOutput(in, now);
  EXPECT_EQ(plan.registers.pcmCtrl, 0x31u);

  // Off returns the connector to GPI inputs, keeping the PCM values; off
  // again sends nothing.
  in.monitor = false;
  in.pllRate = 0;
  plan = PlanPcmOutput(in, now);
  EXPECT_TRUE(plan.send);
  EXPECT_EQ(plan.registers.connectorMode, 0u);
  EXPECT_EQ(plan.registers.gpiDirection, 0u);
  EXPECT_EQ(plan.registers.outputPort1, 0u);
  EXPECT_EQ(plan.registers.pcmCtrl, 0xB3u);
  // Planned against its own result nothing differs, so there is nothing to send.
  EXPECT_FALSE(PlanPcmOutput(in, plan.registers).send);

  in.monitor = true;
  in.reference = PcmReference::kNone;
  plan = PlanPcmOutput(in, PcmOutputRegisters{});
  EXPECT_EQ(plan.registers.pcmCtrl, 1u);
  EXPECT_EQ(plan.registers.pcmDcm, 1u);
}

// A port image as the decoder keeps it: the registers of the bank in use
// (bit 2 of the bank state) are the ones a picked stream copies.
TEST(PcmOutput, BankInUseOfAPortImage) {
  // Nine register pairs fill bytes 8 to 25, bank 0 at the even and bank 1 at the odd offsets, and
  // byte 26 holds the bank state. State 0x03 leaves bit 2 clear and so still means bank 0.
  uint8_t image[32] = {};
  image[5] = 0x0F;  // word length, not banked
  for (int reg = 0; reg < 9; ++reg) {
    image[8 + 2 * reg] = static_cast<uint8_t>(0x10 + reg);  // bank 0
    image[9 + 2 * reg] = static_cast<uint8_t>(0x20 + reg);  // bank 1
  }
  for (const auto& [state, base] : {std::pair{0x00, 0x10}, std::pair{0x03, 0x10}, std::pair{0x04, 0x20}}) {
    image[26] = static_cast<uint8_t>(state);
    const DataPortBank b = PortBankOfImage(image);
    EXPECT_EQ(b.blockCtrl1, 0x0F) << state;
    EXPECT_EQ(b.channelEn, base + 0) << state;
    EXPECT_EQ(b.blockCtrl2, base + 1) << state;
    EXPECT_EQ(b.sampleCtrl1, base + 2) << state;
    EXPECT_EQ(b.sampleCtrl2, base + 3) << state;
    EXPECT_EQ(b.offsetCtrl1, base + 4) << state;
    EXPECT_EQ(b.offsetCtrl2, base + 5) << state;
    EXPECT_EQ(b.hCtrl, base + 6) << state;
    EXPECT_EQ(b.blockCtrl3, base + 7) << state;
  }
}

TEST(PcmOutput, DecimalFields) {
  // Leading blanks are skipped and reading stops at the first character that is no decimal digit,
  // so 0x10 is 0. Values beyond int are held at its limits.
  const std::pair<const char*, int> cases[] = {{"48000", 48000},       {"", 0},          {"abc", 0},
                                               {"-5", -5},             {" 12x", 12},     {"0x10", 0},
                                               {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseDecimalField(text), value) << text;
}

}  // namespace
}  // namespace nelvo::views
