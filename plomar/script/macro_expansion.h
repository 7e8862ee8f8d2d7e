#pragma once
// Macro expansion: fills the frames of a macro operation from its parameters.
#include <cstdint>
#include <string>
#include <string_view>

#include "plomar/model/msg_event.h"
#include "plomar/model/stream.h"
#include "plomar/script/script_store_view.h"

namespace plomar {

enum class MacroResult {
  kDone,             // frames written (or nothing to do for this name)
  kNoRule,           // the name has no expansion; nothing changed
  kMissingFrame,     // a frame the rule writes is absent; earlier frames stay written
  kMessageNotFound,  // SEND MESSAGE text in neither library; operation left as it was
  kBadIndex,         // SetMacroParametersX outside the event list
  kNumberOutOfRange,  // a parameter's number is below 0 or past 64 bits; nothing changed
};

// Rebuilds e's frames from its parameters, the stream library
// (settings.Streams, or Module1::Streams), Module1::iPCMFreq and the window
// settings.
MacroResult SetMacroParameters(MsgEvent& e, const MacroSettings& settings);
// The same with the settings of the registered view (defaults without one).
MacroResult SetMacroParameters(MsgEvent& e);
// The same for entry index of Messages::EventList.
MacroResult SetMacroParametersX(int64_t index, const MacroSettings& settings);
MacroResult SetMacroParametersX(int64_t index);

// The HStop column of a stream: iHStop by its absolute value, as the slot
// map reads it (a new stream's -1 is column 1). Writers of the port's
// registers take this, the stored stream keeps its sign.
int64_t StopColumn(const Stream& stream);

// Number-reading rule: the decimal number a text starts with ("15 - Broadcast"
// gives 15); "&h" starts a hexadecimal number; anything else gives 0.
int64_t LeadingNumber(std::string_view text);

// One rule for decimal, "0x" and "&h" texts: whether the number a parameter
// text starts with lies in 0 to 2^64 - 1. Texts that start with no number
// ("None", "A0 - name") and menu texts ("15 - Broadcast") are in range.
bool NumberInRange(std::string_view text);
// The first parameter of an expanding macro whose number is out of range,
// or -1. Such an operation is never expanded: a wrapped value would reach
// another device or register.
int64_t OutOfRangeParameter(const MsgEvent& e);
// Whether a register address or data text is one whole number as the
// generation reads it: decimal digits, or "0x" (or "x") and hexadecimal
// digits, with blanks around. "0x1G" and "0xZZ156" are not.
bool PlainNumber(std::string_view text);
// The first register address or data parameter of a WRITE or READ that is
// not empty and not a plain number, or -1. Generation reads such a text as
// the number it starts with, or 0.
int64_t NotANumberParameter(const MsgEvent& e);
// Slot of a debug message text, default library first; -1 when neither
// library holds it (an empty slot holds no message). library gets 0 or 1.
int64_t FindDebugMessage(const MacroSettings& settings, const std::string& text, size_t& library);
// Clock divider code of a divider's decimal text, -1 outside the table.
int64_t GetClockDiv(std::string_view text);

// The PCM output clock values of a stream on the bus clock path.
struct PcmoClock {
  int64_t RatioN = 0;  // bitRate / (2 x busFrequency) in lowest terms
  int64_t RatioD = 0;
  int64_t K = 0;  // clock code (frame 0 data)
  int64_t N = 0;  // ratio numerator
  int64_t D = 0;  // ratio denominator
  int64_t F = 0;  // 1 when frames 1 to 3 carry the ratio
};
// Bits per second of 64 bit clocks per sample of a rate in kHz.
int64_t PcmBitRate(double sampleRateKHz);
// Ratio bitRate / (2 x busFrequency) in lowest terms and what the registers
// get for it; false (and nothing computed) when either input is not positive.
bool BusClockRatio(int64_t bitRate, int64_t busFrequency, PcmoClock& out);
// PLL multiplier for a PCM bit clock in Hz (0 when f is not positive).
int64_t PllMultiplier(int64_t f);

}  // namespace plomar
