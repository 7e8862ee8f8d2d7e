#pragma once
// The arithmetic behind the monitor panel's unit pages: level and clock
// fields, the two trigger units' register words, the PCM output clock and
// the PDM output-port words. The window reads its controls into these
// records and copies the results into the unit's configuration.
#include <cstdint>
#include <string>
#include <string_view>

namespace nelvo::views {

// Decimal volts to millivolts and decimal megahertz to hertz. Digits up to
// the first other character count; an empty text gives 0. Volts keep three
// decimals, megahertz six (1 Hz). Results past the int range are clamped.
int ParseVolts(std::string_view text);
int ParseMegahertz(std::string_view text);
// "%d.%03d" of millivolts.
std::string FormatVolts(int millivolts);
// Megahertz with at least three decimals and as many more as the value
// needs, so that ParseMegahertz gives the same hertz back.
std::string FormatMegahertz(int hertz);

// One trigger unit as the trigger page sets it.
struct TriggerSetup {
  uint16_t deviceMask = 0;
  bool syncFound = false, syncLost = false, preq = false;
  bool lostStatic = false, lostDynamic = false, parityError = false;
  bool pingAll = false, pingSsp = false, pingRelevant = false;
  bool dataCondition = false;
  bool ack = false, nak = false, noAck = false;
  bool read = false, write = false;
  bool startRecording = false, pulseOutput = false, beep = false;
  bool executeCommand = false, callLibrary = false, externalInput = false;
  int externalGpi = 0;   // 0 none, 1..6
  int externalEdge = 0;  // 0 rising, 1 falling
  int registerArea = 0;  // index of the area list
  uint32_t addressMask = 0, addressValue = 0;
  uint8_t dataMask = 0, dataValue = 0;
  bool pulseAtFrameStart = false;  // trigger 2 only
};

struct TriggerRegisters {
  uint32_t control = 0, count1 = 0;
  uint32_t filter1 = 0, address1 = 0, data1 = 0, gpi1 = 0;
  uint32_t filter2 = 0, address2 = 0, data2 = 0, gpi2 = 0;
  bool operator==(const TriggerRegisters&) const = default;
};

// The filter word of one trigger: devices in bits 0-15 and a bit for every
// set condition (the frame-start pulse only for trigger 2).
uint32_t TriggerFilter(const TriggerSetup& setup, bool secondTrigger);
// The ten register values; a trigger with an empty filter stays unarmed.
TriggerRegisters ComposeTriggerRegisters(const TriggerSetup& trigger1, const TriggerSetup& trigger2,
                                         uint32_t trigger1OutCount);

// The FPGA's code of an output clock divider, -1 for a divider it lacks.
int DividerCode(int divider);
// The entries of the MCLK divider list.
inline constexpr int kMclkDividers[16] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 25, 32, 48, 50, 64, 96, 100};

enum class PcmReference { kNone, kBusClock, kPll, kMclk };
// Which rate field refused its value.
enum class PcmField { kNone, kBusFrequency, kBusSampleRate, kPllSampleRate };

struct PcmClockResult {
  uint32_t control = 1;
  uint32_t dividerWord = 1;
  PcmField badField = PcmField::kNone;  // set: the clock values are unusable
};
// The PCM control value and clock divider word of a reference. Only the
// rate fields of the chosen reference are checked; a value of 0 or below
// there is refused. Computed in 64 bits.
PcmClockResult ComputePcmClock(PcmReference reference, int64_t busHz, int64_t busRate, int64_t pllRate,
                               int mclkDivider);

// A data port's parameters as the PCM page shows them.
struct PcmPortParams {
  int packing = 0;     // 0 block per port, 1 block per channel
  int groupCount = 0;  // block group count - 1
  int channelMask = 0;
  int wordLength = 0;  // sample length - 1
  int dataLane = 0;
  int interval = 0;
  int hStart = 0, hStop = 0;
  int blockOffset = 0, subBlockOffset = 0;
};

struct PdmOutputWords {
  uint32_t port1 = 0, port2 = 0, port3 = 0;
};
PdmOutputWords PackPdmPorts(const PcmPortParams& p);

// The registers of one bank of a data port that a picked stream copies.
struct DataPortBank {
  uint8_t channelEn = 0, blockCtrl1 = 0, blockCtrl2 = 0, blockCtrl3 = 0;
  uint8_t sampleCtrl1 = 0, sampleCtrl2 = 0, offsetCtrl1 = 0, offsetCtrl2 = 0;
  uint8_t hCtrl = 0;
};
// The port parameters of a stream; the data lane stays as it was.
PcmPortParams PortParamsFromBank(const DataPortBank& bank, int dataLane);
// The registers of the bank a data port works in, from the decoder's 32-byte
// port image (word length at byte 5, bank 0 and bank 1 bytes of each banked
// register from byte 8, the bank state at byte 26).
DataPortBank PortBankOfImage(const uint8_t (&image)[32]);

// A decimal field of the PCM page: an optional sign and the digits up to the
// first other character; no digits give 0. Clamped to the int range.
int ParseDecimalField(std::string_view text);

// What the PCM page hands the unit.
struct PcmOutputRegisters {
  uint32_t pcmCtrl = 0, pcmDcm = 0;
  uint32_t outputPort1 = 0, outputPort2 = 0, outputPort3 = 0;
  uint32_t gpiDirection = 0;
  uint32_t connectorMode = 0;
};
struct PcmPageInput {
  bool monitor = false;
  bool trackPort = false;
  PcmReference reference = PcmReference::kNone;
  int64_t busHz = 0, busRate = 0, pllRate = 0;
  int mclkDivider = 1;
  PcmPortParams port;
};
struct PcmPlan {
  PcmOutputRegisters registers;
  bool send = false;                    // the configuration must go to the unit
  PcmField badField = PcmField::kNone;  // the field to mark
};
// The new output registers from the page and the current ones. A refused
// rate keeps the current PCM clock values; the rest still applies.
PcmPlan PlanPcmOutput(const PcmPageInput& in, const PcmOutputRegisters& current);

}  // namespace nelvo::views
