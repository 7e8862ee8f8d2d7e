/*
 * Turns the parameter texts of a macro operation into the device, register and data texts of its
 * frames. SetMacroParameters checks the number ranges first, then picks the rule by the
 * operation's exact name. Most rules compute register values and write them in place through
 * WriteFrame, so a rule that meets an absent frame leaves the earlier ones rewritten. Rules about
 * streams find their stream through ReadStreamReference and SetAt, in the settings' own library if
 * it holds anything and otherwise in Module1::Streams. SetMacroParametersX applies the same work
 * to an entry of the shared event list under the store lock.
 */
#include "plomar/script/macro_expansion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <set>

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"

namespace plomar {

namespace {

// Positions in a frame's ParameterValue. WriteFrame sets exactly these three and leaves other
// frame values alone.
constexpr int kDA = 0;
constexpr int kRA = 1;
constexpr int kData = 2;

// Upper-case hexadecimal digits without leading zeros ("0" for zero).
std::string Hex(uint64_t value) {
  // A 64-bit value takes at most 16 digits and the terminator, so 24 bytes cannot be outgrown.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
  return buffer;
}

// "0x" and the even-digit hexadecimal of a value.
std::string DataText(uint64_t value) { return "0x" + Module1::CHex(static_cast<int64_t>(value)); }

// "0x" and at least four hexadecimal digits.
std::string AddressText(uint64_t value) {
  // Zeros are only added, never cut: 0x44 gives "0x0044", and a five-digit value keeps its five
  // digits.
  std::string digits = Hex(value);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "0x" + digits;
}

uint64_t ValueOf(const std::string& text) { return Module1::StringValue(text); }

// Formulas run on unsigned 64-bit values, so a typed number of any size wraps
// instead of overflowing.
using U = uint64_t;

// The index is not checked against ParameterValue, so each rule has to ask for positions its
// operation holds. A text without a leading number counts as 0.
U Number(const MsgEvent& e, int i) { return static_cast<U>(LeadingNumber(e.ParameterValue[static_cast<size_t>(i)])); }

U Field(int64_t value) { return static_cast<U>(value); }

// The pointer goes into e.Frames and dies with the next insert or erase there.
Frame* FrameAt(MsgEvent& e, size_t k) { return k < e.Frames.size() ? &e.Frames[k] : nullptr; }

// Writes device, register and data of frame k; false when it is absent.
bool WriteFrame(MsgEvent& e, size_t k, const std::string& device, const std::string& reg, const std::string& data) {
  Frame* f = FrameAt(e, k);
  if (f == nullptr) return false;
  f->ParameterValue[kDA] = device;
  f->ParameterValue[kRA] = reg;
  f->ParameterValue[kData] = data;
  return true;
}

// The neutral texts of the WRITE template in every frame.
void ClearFrames(MsgEvent& e) {
  for (size_t k = 0; k < e.Frames.size(); ++k) WriteFrame(e, k, "0", "0x0000", "0x00");
}

// The library set a stream definition's first character names, or null.
const StreamCollection* SetAt(int64_t set, const MacroSettings& settings) {
  // Sets are 0 to 3. Once settings.Streams holds anything it replaces the shared library entirely:
  // a set past its end gives null instead of falling back to Module1::Streams.
  if (set < 0 || set > 3) return nullptr;
  if (!settings.Streams.empty()) {
    return static_cast<size_t>(set) < settings.Streams.size() ? &settings.Streams[static_cast<size_t>(set)] : nullptr;
  }
  if (static_cast<size_t>(set) >= Module1::Streams.size()) return nullptr;
  // An entry of the shared library may hold no collection, so null is possible here too and
  // callers test for it.
  return Module1::Streams[static_cast<size_t>(set)].get();
}

// Streams of a set that really exist, whatever iNumberOfStream claims.
int64_t StreamsIn(const StreamCollection& set) {
  // A claim of 5 over 3 stored streams gives 3, and a negative claim gives 0, so indexes below the
  // result are valid in DataStream.
  return std::clamp<int64_t>(set.iNumberOfStream, 0, static_cast<int64_t>(set.DataStream.size()));
}

// The stream a definition names ("A0 - name"), or null when it names none.
const Stream* FindStream(const std::string& definition, const MacroSettings& settings,
                         const StreamCollection** setOut) {
  const StreamReference ref = ReadStreamReference(definition);
  const StreamCollection* set = SetAt(ref.Set, settings);
  if (set == nullptr) return nullptr;
  const int64_t stream = ref.Stream;
  if (stream < 0 || stream >= StreamsIn(*set)) return nullptr;
  // The set is handed out only together with a found stream; on a null result setOut keeps what
  // the caller put there.
  if (setOut != nullptr) *setOut = set;
  return &set->DataStream[static_cast<size_t>(stream)];
}

// Double-precision quotient truncated toward zero, kept inside int64.
int64_t Trunc(double value) {
  // Converting a NaN or a double outside the int64 range is undefined in C++, so these cases are
  // settled before the cast. The limit 9.2e18 lies just under 2^63.
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

MacroResult DeviceEnumeration(MsgEvent& e) {
  for (size_t k = 0; k < 6; ++k) {
    // Parameters 2 to 7 go to registers 0x0050 to 0x0055, one frame each; the loop index serves as
    // the last digit of the register.
    const U id = ValueOf(e.ParameterValue[k + 2]);
    if (!WriteFrame(e, k, "0", "0x005" + std::to_string(k), DataText(id))) return MacroResult::kMissingFrame;
  }
  // Parameter 1 fills bits 4 and 5, parameter 0 bits 0 to 3; higher bits are masked off. With 1
  // and 11 the sum is 16 + 11 = 27, written as 0x1B.
  const U number = (Number(e, 1) & 3) * 16 + (Number(e, 0) & 15);
  if (!WriteFrame(e, 6, "0", "0x0046", DataText(number))) return MacroResult::kMissingFrame;
  return MacroResult::kDone;
}

MacroResult SetFrameShape(MsgEvent& e) {
  // Parameter 1 selects the register: 0 gives 96, which is 0x60, and 1 gives 112, which is 0x70.
  const std::string reg = "0x00" + Hex(96 + 16 * Number(e, 1));
  // The row code sits above the three bits of the column code: codes 3 and 2 give 26, or 0x1A.
  // Generation::Write splits register data the same way.
  const U shape = 8 * Number(e, 2) + Number(e, 3);
  if (!WriteFrame(e, 0, e.ParameterValue[0], reg, DataText(shape))) return MacroResult::kMissingFrame;
  Frame* ssp = FrameAt(e, 1);
  if (ssp == nullptr) return MacroResult::kMissingFrame;
  // Only the first value of the second frame follows parameter 4; its other values stay as they
  // are.
  ssp->ParameterValue[0] = e.ParameterValue[4];
  return MacroResult::kDone;
}

MacroResult ChangeClockGear(MsgEvent& e) {
  const U n = Number(e, 0);
  // The code is n - 1, so 1, 2 and 4 give 0, 1 and 3. For 8 and 16 that would be 7 and 15, which
  // the next two lines replace by 4 and 5.
  U code = n - 1;
  if (n == 8) code = 4;
  if (n == 16) code = 5;
  return WriteFrame(e, 0, "14", "0x01C4", DataText(code)) ? MacroResult::kDone : MacroResult::kMissingFrame;
}

MacroResult SetPageAddress(MsgEvent& e) {
  // The page is split into two bytes, high one first: 0x1234 puts 0x12 in register 0x0048 and 0x34
  // in 0x0049. Bits above the sixteenth are dropped.
  const U page = ValueOf(e.ParameterValue[1]);
  if (!WriteFrame(e, 0, e.ParameterValue[0], "0x0048", DataText((page >> 8) & 0xFF))) return MacroResult::kMissingFrame;
  if (!WriteFrame(e, 1, e.ParameterValue[0], "0x0049", DataText(page & 0xFF))) return MacroResult::kMissingFrame;
  return MacroResult::kDone;
}

MacroResult PrepareClockStop(MsgEvent& e) {
  // Bit 0 is set for both choices and the parameter starts at bit 2: 0 gives 0x01, 1 gives 0x05.
  return WriteFrame(e, 0, "15 - Broadcast", "0x0045", DataText(4 * Number(e, 0) + 1)) ? MacroResult::kDone
                                                                                         : MacroResult::kMissingFrame;
}

MacroResult ActivateClockStop(MsgEvent& e) {
  if (!WriteFrame(e, 0, "15 - Broadcast", "0x0044", "0x02")) return MacroResult::kMissingFrame;
  // Scripts of older revisions hold a PING frame before the clock pause.
  Frame* pause = FrameAt(e, e.Frames.size() == 3 ? 2 : 1);
  // With fewer than two frames there is no pause to fill, and the rule stops after having written
  // frame 0.
  if (pause == nullptr) return MacroResult::kMissingFrame;
  // The script file stores no parameter of this operation: after a load the
  // hidden value is empty, and the frame's own restart delay is the one kept.
  if (e.ParameterValue[0].empty()) e.ParameterValue[0] = pause->ParameterValue[0];
  else pause->ParameterValue[0] = e.ParameterValue[0];
  return MacroResult::kDone;
}

MacroResult SetPcmoClock(MsgEvent& e, const MacroSettings& settings) {
  const StreamCollection* set = nullptr;
  const Stream* stream = FindStream(e.ParameterValue[0], settings, &set);
  // A definition that names no stream is normalised to "None", and the frames go back to neutral
  // texts so they no longer describe an earlier stream.
  if (stream == nullptr) {
    e.ParameterValue[0] = "None";
    ClearFrames(e);
    return MacroResult::kDone;
  }
  const int64_t multiplier = PllMultiplier(Module1::iPCMFreq);
  // The clock starts as all zeros. With iPDMSetup at 3 or below, or an unlisted clock mode, it
  // stays so and the four frames carry zeros.
  PcmoClock clock;
  if (settings.iPDMSetup > 3) {
    switch (settings.iPCMClockMode) {
      case 0:
        // A stream library file stores no sample rate: without a rate (or a
        // bus frequency) there is no ratio, and the frames get the "no
        // setting" values, never those of the stream named before.
        if (!BusClockRatio(PcmBitRate(stream->fSampleRate), set->iBusFrequency, clock)) clock = PcmoClock();
        break;
      case 1:
        // The low five bits are the divider code under a mode prefix. A multiplier of 4 has code
        // 18, so K becomes 0x20 + 0x12 = 0x32.
        clock.K = 0x20 + (GetClockDiv(std::to_string(multiplier)) & 0x1F);
        break;
      case 2:
        clock.K = 0x60 + (GetClockDiv(std::to_string(settings.iPCMDivider)) & 0x1F);
        break;
      default:
        break;
    }
  }
  // Parameter 1 moves the register in steps of 0x10: 0 gives 0x1E0 and 1 gives 0x1F0.
  const std::string reg0 = "0x" + Module1::CHex16(static_cast<int64_t>(0x1E0 + Number(e, 1) * 0x10));
  if (!WriteFrame(e, 0, "14", reg0, DataText(Field(clock.K)))) return MacroResult::kMissingFrame;
  // The registers hold the value less one, so that 256 still fits a byte as 255. Multiplying by F
  // writes 0 when the ratio is not in use, whatever N and D hold.
  if (!WriteFrame(e, 1, "14", "0x01C1", DataText(Field(clock.F * ((clock.N - 1) & 0xFF))))) return MacroResult::kMissingFrame;
  if (!WriteFrame(e, 2, "14", "0x01C2", DataText(Field(clock.F * ((clock.D - 1) & 0xFF))))) return MacroResult::kMissingFrame;
  if (!WriteFrame(e, 3, "14", "0x01C3", DataText(Field(3 * clock.F)))) return MacroResult::kMissingFrame;
  return MacroResult::kDone;
}

Frame NewWriteFrame() {
  // The prototypes have to exist before DumWrite is copied.
  Messages::EnsurePrototypes();
  Frame frame{std::string()};
  frame.CopyFrom(Messages::DumWrite);
  return frame;
}

MacroResult ConfigureDataPort(MsgEvent& e, const MacroSettings& settings) {
  // Eight frames are what the data port 0 cut leaves: put the two cut
  // registers back where they were, so every other frame (and its test
  // criteria) stays on its register.
  if (e.Frames.size() == 8) {
    // This reverses the two erasures at the end of this function. Eight frames stand for original
    // positions 0, 1, 3 to 7 and 9; inserting at 2 first makes index 8 the gap before the last
    // one. Swapping the two inserts would put the new frames on other registers.
    e.Frames.insert(e.Frames.begin() + 2, NewWriteFrame());
    e.Frames.insert(e.Frames.begin() + 8, NewWriteFrame());
    e.FrameCount = 10;
  }
  // Each port owns a block of 0x100 registers, so port 3 starts at 0x300.
  const U base = Number(e, 1) * 0x100;
  const Stream* st = FindStream(e.ParameterValue[4], settings, nullptr);
  // The frames have already been brought back to ten here, and without a stream they are not cut
  // again.
  if (st == nullptr) {
    e.ParameterValue[4] = "None";
    ClearFrames(e);
    return MacroResult::kDone;
  }
  const U bank = Number(e, 2) * 0x10;
  // Flow mode takes the lowest bits, parameter 6 starts at bit 2, parameter 5 is bit 4 and
  // parameter 7 bit 5. Flow mode 1 with parameter 6 at 2, 5 at 0 and 7 at 1 gives 1 + 8 + 32 = 41,
  // or 0x29.
  const U control = Field(st->iPortFlowMode) + Number(e, 6) * 4 + Number(e, 5) * 16 + Number(e, 7) * 32;
  // A block group count of 0 is taken as one group.
  const double groups = st->iBlockGroupCount == 0 ? 1.0 : static_cast<double>(st->iBlockGroupCount);
  // The interval register pair holds the interval per block group less one: 512 with one group
  // gives 511, split below into low byte 255 and high byte 1.
  const int64_t v = Trunc(static_cast<double>(st->iSampleInterval) / groups - 1.0);
  // The register after the block offset's low byte has two uses. In packing mode 0 it is the
  // offset's high byte, so 300 becomes 44 and 1; in other modes it takes the sub-block offset.
  const int64_t offsetHigh = st->iBlockPackingMode == 0 ? st->iBlockOffset / 256 : st->iSubBlockOffset;
  // The order of this table is the order of the frames, and the cut and regrowth count on it. The
  // start and stop columns share one byte: 1 and 7 give 0x17. Parameter 3 is pasted as text behind
  // "0x0", so it has to be a single digit.
  const struct {
    U address;
    std::string data;
  } writes[10] = {
      {base + 0x02, DataText(control)},
      {base + 0x03, DataText(Field(st->iSampleLength) - 1)},
      {base + 0x21 + bank, DataText(Field(st->iBlockGroupCount) - 1)},
      {base + 0x22 + bank, DataText(Field(v % 256))},
      {base + 0x23 + bank, DataText(Field(v / 256))},
      {base + 0x24 + bank, DataText(Field(st->iBlockOffset % 256))},
      {base + 0x25 + bank, DataText(Field(offsetHigh))},
      {base + 0x26 + bank, DataText(Field(st->iHStart) * 16 + Field(StopColumn(*st)))},
      {base + 0x27 + bank, DataText(Field(st->iBlockPackingMode))},
      {base + 0x28 + bank, "0x0" + e.ParameterValue[3]},
  };
  for (size_t k = 0; k < 10; ++k) {
    if (!WriteFrame(e, k, e.ParameterValue[0], AddressText(writes[k].address), writes[k].data)) {
      return MacroResult::kMissingFrame;
    }
  }
  if (Number(e, 1) == 0) {
    // Port 0 has no block control 2 and 3.
    e.Frames.erase(e.Frames.begin() + 2);
    // The erase above moved every later frame down by one, so position 7 is the frame that was
    // written as number 8.
    e.Frames.erase(e.Frames.begin() + 7);
    // FrameCount has to follow the size of Frames by hand, here as in the regrowth above.
    e.FrameCount = 8;
  }
  return MacroResult::kDone;
}

MacroResult Channels(MsgEvent& e, bool configure) {
  // Testing the only frame up front lets the result of WriteFrame below go unread.
  if (FrameAt(e, 0) == nullptr) return MacroResult::kMissingFrame;
  const U base = Number(e, 1) * 0x100;
  const U reg = configure ? base + 0x20 + Number(e, 2) * 0x10 : base + 0x05;
  // The configure form has one more parameter, which picks the register bank, so its eight channel
  // values start one place later.
  const int first = configure ? 3 : 2;
  U mask = 0;
  // Channel k gives bit k: a text such as "1 - Active" reads as 1, so the first and third channels
  // alone give 1 + 4 = 5.
  for (int k = 0; k < 8; ++k) mask += Number(e, first + k) << k;
  WriteFrame(e, 0, e.ParameterValue[0], AddressText(reg), DataText(mask));
  return MacroResult::kDone;
}

MacroResult SendMessage(MsgEvent& e, const MacroSettings& settings) {
  if (FrameAt(e, 0) == nullptr) return MacroResult::kMissingFrame;
  size_t library = 0;
  const int64_t slot = FindDebugMessage(settings, e.ParameterValue[0], library);
  // A message that does not exist is not sent: the frame keeps its values.
  if (slot < 0) return MacroResult::kMessageNotFound;
  const DebugMessageLibrary& lib = settings.MessageLibraries[library];
  // The data is the slot number within its library, not the text; device and slot are written in
  // decimal and the register in hexadecimal.
  WriteFrame(e, 0, std::to_string(lib.DevID), "0x" + Hex(Field(lib.RegID)), std::to_string(slot));
  return MacroResult::kDone;
}

MacroResult StartStream(MsgEvent& e, const MacroSettings& settings) {
  const StreamReference ref = ReadStreamReference(e.ParameterValue[0]);
  // A letter before A selects set A, one after D (the "N" of "None") set D.
  const StreamCollection* set = SetAt(std::clamp<int64_t>(ref.Set, 0, 3), settings);
  if (set == nullptr) return MacroResult::kDone;
  const int64_t count = StreamsIn(*set);
  // A stream number past the end falls back to the last stream: number 7 in a set of 3 gives index
  // 2. An empty set gives -1, and the operation stays unchanged.
  const int64_t stream = std::min(ref.Stream, count - 1);
  if (stream < 0) return MacroResult::kDone;
  // Eight channel parameters follow the definition.
  const int64_t channels = set->DataStream[static_cast<size_t>(stream)].iNbrOfChannels;
  // This rule writes no frames, only how many parameters the operation shows: two channels give 3,
  // the definition included.
  e.ParameterCount = std::clamp<int64_t>(channels, 0, 8) + 1;
  return MacroResult::kDone;
}

const MacroSettings& DefaultSettings() {
  // Built once at first use and kept for the whole run, so the returned reference stays valid.
  static const MacroSettings settings;
  return settings;
}

}  // namespace

int64_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // The test needs a character after "&"; "&h" with no digits behind it gives 0.
  if (i + 1 < text.size() && text[i] == '&' && (text[i + 1] == 'h' || text[i + 1] == 'H')) {
    uint64_t value = 0;
    for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
      const char c = text[i];
      // Or-ing with 0x20 turns capitals into small letters, so 'B' and 'b' both give 11. Past 16
      // digits the upper bits are shifted out.
      value = (value << 4) | static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return static_cast<int64_t>(value);
  }
  return *platform::LeadingDecimal(text.substr(i), platform::Overflow::kWrap);
}

int64_t FindDebugMessage(const MacroSettings& settings, const std::string& text, size_t& library) {
  // The caller's variable is the loop counter itself, so on a hit it already names the library
  // that holds the message.
  for (library = 0; library < settings.MessageLibraries.size(); ++library) {
    const DebugMessageLibrary& lib = settings.MessageLibraries[library];
    // Slots 0 to the line count are searched so that a library numbered from
    // 1 is covered whole.
    const int64_t last = std::min<int64_t>(lib.Count, DebugMessageLibrary::kSlots - 1);
    for (int64_t n = 0; n <= last; ++n) {
      const std::string& slot = lib.Texts[static_cast<size_t>(n)];
      if (!slot.empty() && slot == text) return n;
    }
  }
  // The counter has run past the last library by now and would be a bad index for a caller that
  // uses it regardless.
  library = 0;
  return -1;
}

int64_t GetClockDiv(std::string_view text) {
  static constexpr struct {
    std::string_view text;
    int64_t code;
  } kDividers[] = {{"1", 16},  {"2", 17},  {"4", 18},  {"8", 19},  {"16", 20}, {"32", 21},
                   {"64", 22}, {"3", 9},   {"6", 10},  {"12", 11}, {"24", 12}, {"48", 13},
                   {"96", 14}, {"25", 4},  {"50", 5},  {"100", 6}};
  for (const auto& divider : kDividers) {
    // Texts must match exactly, so " 4" or "04" is not found although "4" gives 18.
    if (divider.text == text) return divider.code;
  }
  return -1;
}

int64_t PcmBitRate(double sampleRateKHz) {
  // 48 kHz gives 48 x 1000 x 64 = 3,072,000.
  const double rate = sampleRateKHz * 1000.0 * 64.0;
  // Written as a negated test so that NaN is caught too. The 0 returned makes BusClockRatio
  // refuse.
  if (!(rate > 0.0) || rate >= 9.2e18) return 0;
  return static_cast<int64_t>(rate);
}

bool BusClockRatio(int64_t bitRate, int64_t busFrequency, PcmoClock& out) {
  // Cleared first, so that a refused input leaves zeros and no values of an earlier call.
  out = PcmoClock();
  // The upper limit on the bus frequency keeps the doubling below from overflowing.
  if (bitRate <= 0 || busFrequency <= 0 || busFrequency > std::numeric_limits<int64_t>::max() / 2) return false;
  const int64_t twice = 2 * busFrequency;
  // A bit rate of 3,072,000 on a 12,288,000 Hz bus is 3,072,000 over 24,576,000, which reduces to
  // 1/8.
  const int64_t g = Module1::PGCD(bitRate, twice);
  out.RatioN = bitRate / g;
  out.RatioD = twice / g;
  out.N = out.RatioN;
  out.D = out.RatioD;
  out.F = 1;
  // A ratio 1/D is tried as a plain divider first: 1/8 has code 19, so K is 0xB3 and no ratio is
  // written. 1/5 has no code and is widened to 2/10. The bound of 129 keeps the doubled
  // denominator within 256.
  if (out.N == 1 && out.D < 129) {
    const int64_t code = GetClockDiv(std::to_string(out.D));
    if (code > -1 && out.D > 1) {
      out.K = 0xA0 + (code & 0x1F);
      out.F = 0;
    } else {
      out.N = 2;
      out.D = 2 * out.D;
    }
  }
  // A numerator still at 1 here either used a divider code or had a denominator of 129 or more.
  // Both end with F at 0, so frames 1 to 3 carry no ratio.
  if (out.N == 1) {
    out.N = 2;
    out.F = 0;
  }
  // Terms above 256 do not fit a register byte; they are capped and F is cleared, so the capped
  // ratio is never written. RatioN and RatioD keep the true one.
  if (out.N > 256) {
    out.N = 256;
    out.F = 0;
  }
  if (out.D > 256) {
    out.D = 256;
    out.F = 0;
  }
  return true;
}

int64_t PllMultiplier(int64_t f) {
  if (f >= 4000000) return 1;
  if (f <= 0) return 0;
  // The exponent is the whole part of log2(4,000,000 / f) + 1. For 1,536,000 that is 2.38, cut to
  // 2, so the multiplier is 4 and the product 6,144,000.
  const int64_t x = Trunc(std::log(4000000.0 / static_cast<double>(f)) / std::log(2.0) + 1.0);
  return Trunc(std::pow(2.0, static_cast<double>(x)));
}

bool NumberInRange(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  text.remove_prefix(i);
  // Counts digits instead of computing: without leading zeros, 16 hexadecimal digits are exactly
  // 64 bits.
  auto hexFits = [](std::string_view digits) {
    size_t n = 0;
    while (n < digits.size() && std::isxdigit(static_cast<unsigned char>(digits[n]))) ++n;
    digits = digits.substr(0, n);
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    return digits.size() <= 16;
  };
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H')) return hexFits(text.substr(2));
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return hexFits(text.substr(2));
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  uint64_t value = 0;
  for (size_t k = 0; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
    const auto d = static_cast<uint64_t>(text[k] - '0');
    // Tested before multiplying, since unsigned overflow would pass unnoticed.
    // 18446744073709551615 is accepted; with a last digit of 6 it is refused.
    if (value > (UINT64_MAX - d) / 10) return false;
    value = value * 10 + d;
  }
  // "-0" is in range, and so is a sign with no digits behind it.
  return !negative || value == 0;
}

int64_t StopColumn(const Stream& stream) {
  // Negated unsigned, so that no stored value can overflow.
  const auto stop = static_cast<U>(stream.iHStop);
  return static_cast<int64_t>(stream.iHStop < 0 ? U{0} - stop : stop);
}

int64_t OutOfRangeParameter(const MsgEvent& e) {
  // Only rules that turn parameters into numbers are listed. Names compare exactly, as in
  // SetMacroParameters, so a new numeric rule needs an entry here as well.
  static const std::set<std::string> kExpanding = {
      "DEVICE ENUMERATION", "SET FRAME SHAPE", "CHANGE CLOCK GEAR", "SET PAGE ADDRESS",
      "PREPARE CLOCK STOP", "SET PCMO CLOCK",  "CONFIGURE DATA PORT", "PREPARE CHANNELS", "CONFIGURE CHANNELS"};
  if (kExpanding.count(e.Name) == 0) return -1;
  // ParameterCount is a stored number and is held within the values that exist.
  const auto count = std::clamp<int64_t>(e.ParameterCount, 0, static_cast<int64_t>(e.ParameterValue.size()));
  for (int64_t k = 0; k < count; ++k) {
    if (!NumberInRange(e.ParameterValue[static_cast<size_t>(k)])) return k;
  }
  return -1;
}

bool PlainNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Dropping the leading zero lets "0x1F" and "x1F" share the branch below. A bare "0x" ends up
  // empty there and is refused.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(1);
  if (!text.empty() && (text[0] == 'x' || text[0] == 'X')) {
    text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  }
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t NotANumberParameter(const MsgEvent& e) {
  if (!platform::EqualsNoCase(e.Name, "WRITE") && !platform::EqualsNoCase(e.Name, "READ")) return -1;
  // Parameter 0, the device, is not looked at. The name test ignores case, unlike the one in
  // SetMacroParameters.
  for (size_t k = 1; k <= 2 && k < e.ParameterValue.size(); ++k) {
    const std::string& text = e.ParameterValue[k];
    if (!text.empty() && !PlainNumber(text)) return static_cast<int64_t>(k);
  }
  return -1;
}

MacroResult SetMacroParameters(MsgEvent& e, const MacroSettings& settings) {
  const std::string name = e.Name;
  // Comes before any rule, so a refused operation keeps all its frames as they were.
  if (OutOfRangeParameter(e) >= 0) return MacroResult::kNumberOutOfRange;
  if (name == "DEVICE ENUMERATION") return DeviceEnumeration(e);
  if (name == "SET FRAME SHAPE") return SetFrameShape(e);
  if (name == "CHANGE CLOCK GEAR") return ChangeClockGear(e);
  if (name == "SET PAGE ADDRESS") return SetPageAddress(e);
  if (name == "PREPARE CLOCK STOP") return PrepareClockStop(e);
  if (name == "ACTIVATE CLOCK STOP") return ActivateClockStop(e);
  if (name == "SET PCMO CLOCK") return SetPcmoClock(e, settings);
  if (name == "CONFIGURE DATA PORT") return ConfigureDataPort(e, settings);
  if (name == "PREPARE CHANNELS") return Channels(e, false);
  if (name == "CONFIGURE CHANNELS") return Channels(e, true);
  if (name == "SEND MESSAGE") return SendMessage(e, settings);
  if (name == "Start Stream") return StartStream(e, settings);
  return MacroResult::kNoRule;
}

MacroResult SetMacroParameters(MsgEvent& e) {
  const ScriptView* view = Messages::View();
  return SetMacroParameters(e, view != nullptr ? view->Settings() : DefaultSettings());
}

MacroResult SetMacroParametersX(int64_t index, const MacroSettings& settings) {
  // The index is checked and the entry changed under one lock. It is recursive, so a caller that
  // already holds it may call this.
  std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
  if (index < 0 || static_cast<size_t>(index) >= Messages::EventList.size()) return MacroResult::kBadIndex;
  return SetMacroParameters(Messages::EventList[static_cast<size_t>(index)], settings);
}

MacroResult SetMacroParametersX(int64_t index) {
  const ScriptView* view = Messages::View();
  return SetMacroParametersX(index, view != nullptr ? view->Settings() : DefaultSettings());
}

}  // namespace plomar
