/*
 * Converts the values of the hardware pages to register words and back, without touching a device.
 * Voltages and frequencies are parsed to whole millivolts and hertz, and trigger settings are
 * packed into filter, data, address and control words. For PCM output, a register image is reduced
 * to the bank in use and then to port parameters, and PlanPcmOutput joins the packed port with the
 * computed clock on top of the current registers. The functions share no state, so the caller
 * passes in everything they need.
 */
#include "nelvo/backend/views/monitor/hardware_pages.h"

#include <climits>
#include <cstdio>

#include "nelvo/backend/core/number_parse.h"

namespace nelvo::views {

namespace {

// Integer part times scale plus up to `decimals` fraction digits.
int ParseDecimal(std::string_view text, int64_t scale, int decimals) {
  // The fields hold short texts; a longer one is read as far as a field's
  // buffer reaches.
  if (text.size() > 255) text = text.substr(0, 255);
  const size_t dot = text.find('.');
  // Held in 64 bits so that large input reaches the limit at the end instead of overflowing: 3000
  // MHz would be 3,000,000,000 Hz and comes back as INT_MAX.
  int64_t value = int64_t{ParseNumber(text.substr(0, dot))} * scale;
  if (dot != std::string_view::npos) {
    int64_t fraction = 0;
    int n = 0;
    for (size_t i = dot + 1; i < text.size() && n < decimals; ++i, ++n) {
      const char c = text[i];
      if (c < '0' || c > '9') break;
      fraction = fraction * 10 + (c - '0');
    }
    // Pads a short fraction to full width, so "3.3" volts gives 3000 + 300 = 3300. Digits beyond
    // the width are cut, not rounded: "1.2345" gives 1234.
    for (; n > 0 && n < decimals; ++n) fraction *= 10;
    value += fraction;
  }
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

int ParseVolts(std::string_view text) { return ParseDecimal(text, 1000, 3); }

int ParseMegahertz(std::string_view text) { return ParseDecimal(text, 1000000, 6); }

std::string FormatVolts(int millivolts) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d.%03d", millivolts / 1000, millivolts % 1000);
  return buffer;
}

// Trailing zeros go, but three decimals stay: 24576000 gives "24.576" and 12000000 gives "12.000".
std::string FormatMegahertz(int hertz) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d.%06d", hertz / 1000000, hertz % 1000000);
  std::string text = buffer;
  const size_t dot = text.find('.');
  while (text.size() > dot + 4 && text.back() == '0') text.pop_back();
  return text;
}

// Adds the event flags to the device mask. A result of 0 means nothing is selected, and
// ComposeTriggerRegisters then leaves that trigger's control bits unset. The frame start pulse
// counts only for the second trigger.
uint32_t TriggerFilter(const TriggerSetup& s, bool secondTrigger) {
  uint32_t f = s.deviceMask;
  auto bit = [&f](bool set, int n) {
    if (set) f |= uint32_t{1} << n;
  };
  bit(s.write, 16);
  bit(s.read, 17);
  bit(s.pingAll, 18);
  bit(s.pingRelevant, 19);
  bit(s.pingSsp, 20);
  bit(s.preq, 21);
  bit(s.syncFound, 22);
  bit(s.syncLost, 23);
  bit(secondTrigger && s.pulseAtFrameStart, 24);
  bit(s.lostStatic, 25);
  bit(s.lostDynamic, 26);
  bit(s.parityError, 27);
  bit(s.ack, 29);
  bit(s.nak, 30);
  bit(s.noAck, 31);
  return f;
}

TriggerRegisters ComposeTriggerRegisters(const TriggerSetup& t1, const TriggerSetup& t2, uint32_t trigger1OutCount) {
  TriggerRegisters r;
  // The value sits above its mask: value 0x12 with mask 0xFF gives 0x12FF. The address words do
  // the same with 16 bits each.
  r.data1 = uint32_t{t1.dataValue} * 256 + t1.dataMask;
  r.data2 = uint32_t{t2.dataValue} * 256 + t2.dataMask;
  r.address1 = (t1.addressValue << 16) + (t1.addressMask & 0xFFFF);
  r.address2 = (t2.addressValue << 16) + (t2.addressMask & 0xFFFF);
  r.count1 = trigger1OutCount;
  r.filter1 = TriggerFilter(t1, false);
  r.filter2 = TriggerFilter(t2, true);
  // Trigger 1 uses the low half of the control word and trigger 2 the high half with the same
  // layout, so the pulse bit 0x4 here is 0x40000 there.
  if (r.filter1 != 0) r.control = t1.pulseOutput ? 0x2905 : 0x2901;
  if (r.filter2 != 0) {
    r.control |= 0x2901u << 16;
    if (t2.pulseOutput) r.control |= 0x40000;
  }
  return r;
}

// The codes form three runs, each rising by one per doubling: from 16 for 1, from 9 for 3 and from
// 4 for 25. So 96 = 3 * 32 gives 9 + 5 = 14. Other dividers give -1.
int DividerCode(int divider) {
  switch (divider) {
    case 1:
      return 16;
    case 2:
      return 17;
    case 4:
      return 18;
    case 8:
      return 19;
    case 16:
      return 20;
    case 32:
      return 21;
    case 64:
      return 22;
    case 3:
      return 9;
    case 6:
      return 10;
    case 12:
      return 11;
    case 24:
      return 12;
    case 48:
      return 13;
    case 96:
      return 14;
    case 25:
      return 4;
    case 50:
      return 5;
    case 100:
      return 6;
    default:
      return -1;
  }
}

namespace {

int64_t Gcd(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

uint32_t CodeBits(int divider) { return static_cast<uint32_t>(DividerCode(divider)) & 0x1F; }

}  // namespace

// A rate or frequency that is not positive is reported in badField, and the function returns
// before setting the control or divider word.
PcmClockResult ComputePcmClock(PcmReference reference, int64_t busHz, int64_t busRate, int64_t pllRate,
                               int mclkDivider) {
  PcmClockResult r;
  switch (reference) {
    case PcmReference::kBusClock: {
      if (busHz <= 0) {
        r.badField = PcmField::kBusFrequency;
        return r;
      }
      if (busRate <= 0) {
        r.badField = PcmField::kBusSampleRate;
        return r;
      }
      // The wanted ratio 64 * busRate / (2 * busHz) in lowest terms. A rate of 48000 on a 12288000
      // Hz bus gives 1/8, which has divider code 19, so control becomes 0xB3 and no divider word
      // is needed.
      const int64_t n = 64 * busRate;
      const int64_t d = 2 * busHz;
      const int64_t g = Gcd(n, d);
      int64_t rr = n / g, u = d / g;
      bool valid = true;
      if (rr == 1) {
        const int code = u < 129 ? DividerCode(static_cast<int>(u)) : -1;
        if (code != -1 && u > 1) {
          r.control = (static_cast<uint32_t>(code) & 0x1F) + 0xA0;
          valid = false;
        } else {
          // A ratio of 1/u without a usable code is doubled above and below and goes into the
          // divider word instead: 1/5 becomes 2/10 and the word 0x30901.
          rr = 2;
          u *= 2;
        }
      } else if (rr > 256) {
        rr = 256;
        valid = false;
      }
      if (u > 256) {
        u = 256;
        valid = false;
      }
      // Both parts are stored less one so that 1 to 256 fits in a byte. The word is 0 when a code
      // was used or a part is out of range.
      r.dividerWord =
          valid ? 0x30000u | (static_cast<uint32_t>(u - 1) & 0xFF) << 8 | (static_cast<uint32_t>(rr - 1) & 0xFF) : 0;
      break;
    }
    case PcmReference::kPll: {
      if (pllRate <= 0) {
        r.badField = PcmField::kPllSampleRate;
        return r;
      }
      const int64_t m = 64 * pllRate;
      int divider = 1;
      if (m < 4000000) {
        // Finds the power of two that lifts 64 * pllRate above 4,000,000. At 8000 the product is
        // 512,000, q is 7 and k ends at 3, so the divider is 8 and the result 4,096,000.
        const int64_t q = 4000000 / m;
        int k = 1;
        for (int64_t v = q; v > 1; v >>= 1) ++k;
        divider = k < 30 ? 1 << k : 0;
      }
      r.control = CodeBits(divider) + 0x20;
      r.dividerWord = 0;
      break;
    }
    case PcmReference::kMclk:
      r.control = CodeBits(mclkDivider) + 0x60;
      r.dividerWord = 0;
      break;
    case PcmReference::kNone:
      break;
  }
  return r;
}

PdmOutputWords PackPdmPorts(const PcmPortParams& p) {
  // The interval is stored less one and split over two words: 300 becomes 299 = 0x12B, with 0x2B
  // in port1 and 0x01 in port3. Zero or a negative interval is packed like 1.
  const uint32_t iv = p.interval > 0 ? static_cast<uint32_t>(p.interval - 1) : 0;
  PdmOutputWords w;
  w.port1 = (static_cast<uint32_t>(p.subBlockOffset) & 0xFF) * 0x800000u +
            (static_cast<uint32_t>(p.blockOffset) & 0xFF) * 0x10000u +
            (static_cast<uint32_t>(p.hStart) & 15) * 0x1000u + (static_cast<uint32_t>(p.hStop) & 15) * 0x100u +
            (iv & 0xFF);
  // Each field is masked to its width before the shift, so an oversized value cannot spill into
  // its neighbour.
  w.port2 = (static_cast<uint32_t>(p.groupCount) & 3) << 25 | (static_cast<uint32_t>(p.packing) & 1) << 24 |
            (static_cast<uint32_t>(p.wordLength) & 31) << 19 | (static_cast<uint32_t>(p.dataLane) & 7) << 16 |
            (static_cast<uint32_t>(p.channelMask) & 0xFF);
  w.port3 = (iv >> 8) & 0xFF;
  return w;
}

PcmPortParams PortParamsFromBank(const DataPortBank& b, int dataLane) {
  PcmPortParams p;
  p.channelMask = b.channelEn;
  p.hStart = b.hCtrl >> 4;
  p.hStop = b.hCtrl & 15;
  p.wordLength = b.blockCtrl1 & 0x3F;
  p.groupCount = b.blockCtrl2 & 3;
  p.packing = b.blockCtrl3 & 1;
  p.dataLane = dataLane;
  // The registers hold the interval less one, high byte in sampleCtrl2; PackPdmPorts takes the one
  // off again.
  const int interval = b.sampleCtrl2 * 256 + b.sampleCtrl1 + 1;
  if (p.packing == 1) {
    p.blockOffset = b.offsetCtrl1;
    p.subBlockOffset = b.offsetCtrl2;
    p.interval = interval;
  } else {
    // Without packing the two offset bytes form one 16-bit offset, and the interval is stretched
    // over the groups: sampleCtrl1 = 63 with groupCount = 1 gives 64 * 2 = 128.
    p.blockOffset = b.offsetCtrl2 * 256 + b.offsetCtrl1;
    p.subBlockOffset = 0;
    p.interval = interval * (p.groupCount + 1);
  }
  return p;
}

DataPortBank PortBankOfImage(const uint8_t (&r)[32]) {
  // Banked registers lie in pairs, so b = 1 picks 9, 11 and so on up to 23. Register 5 has no
  // second copy and is read for either bank.
  const int b = (r[26] >> 2) & 1;  // the bank in use
  DataPortBank bank;
  bank.blockCtrl1 = r[5];
  bank.channelEn = r[8 + b];
  bank.blockCtrl2 = r[10 + b];
  bank.sampleCtrl1 = r[12 + b];
  bank.sampleCtrl2 = r[14 + b];
  bank.offsetCtrl1 = r[16 + b];
  bank.offsetCtrl2 = r[18 + b];
  bank.hCtrl = r[20 + b];
  bank.blockCtrl3 = r[22 + b];
  return bank;
}

// Reads an optional sign and the digits after leading blanks and stops at the first other
// character: "-12ab" gives -12, and text without digits gives 0.
int ParseDecimalField(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stops one past INT_MAX, because that magnitude is still needed for INT_MIN. Long digit
    // strings therefore cannot overflow the 64-bit value.
    if (value > int64_t{INT_MAX} + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Starts from a copy of the current registers, so whatever is not set here keeps its value.
// badField is reported even when monitoring is off or the port is tracked.
PcmPlan PlanPcmOutput(const PcmPageInput& in, const PcmOutputRegisters& current) {
  PcmPlan plan;
  plan.registers = current;
  PcmOutputRegisters& r = plan.registers;
  const PcmClockResult clock = ComputePcmClock(in.reference, in.busHz, in.busRate, in.pllRate, in.mclkDivider);
  plan.badField = clock.badField;
  if (in.monitor) {
    if (in.trackPort) {
      r.pcmDcm = 0;
      // With a bad clock field the two clock registers stay as they are, while the port words
      // below are still filled in and sent.
      r.pcmCtrl = 0xC0000000u;
    } else if (clock.badField == PcmField::kNone) {
      r.pcmDcm = 0;
      r.pcmCtrl = clock.control;
      if (in.reference == PcmReference::kPll)
        r.pcmCtrl |= 0x20;
      else if (in.reference == PcmReference::kMclk)
        r.pcmCtrl |= 0x60;
      else
        r.pcmDcm = clock.dividerWord;
    }
    r.connectorMode = 3;
    r.gpiDirection = 7;
    const PdmOutputWords w = PackPdmPorts(in.port);
    r.outputPort1 = w.port1;
    r.outputPort2 = w.port2;
    r.outputPort3 = w.port3;
    plan.send = true;
  } else if (current.connectorMode != 0) {
    r.connectorMode = 0;
    r.gpiDirection = 0;
    r.outputPort1 = r.outputPort2 = r.outputPort3 = 0;
    plan.send = true;
  }
  return plan;
}

}  // namespace nelvo::views
