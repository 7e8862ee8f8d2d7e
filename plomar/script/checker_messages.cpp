/*
 * Holds the checker's message texts with their severities and fills numbers or words into them.
 * Message looks a row up by using the Msg value as an index, which works because a compile-time
 * check ties the table order to the enum. Format and FormatText both run through Fill, which
 * replaces each "{}" from left to right and differs only in how a value is appended.
 */
#include "plomar/script/checker_messages.h"

#include <array>
#include <string_view>

namespace plomar::checker {

namespace {

using enum Severity;

// A new Msg needs its row at the same position here as in the enum. The array length comes from
// kCount, so a surplus row does not compile, and a row left out shifts or zeroes ids, which
// InOrder notices. The "{}" marks are filled strictly by position, so rewording a text so that its
// marks change order means changing the callers as well. For example, kLoopLength takes the
// multiple, the frames to add and the existing frames: 15, 10 and 20 for a loop of 20 frames.
constexpr std::array<MessageText, static_cast<size_t>(Msg::kCount)> kMessages{{
    {Msg::kRowForced, kWarning, "Warning: Row control has forced value. "},
    {Msg::kColumnForced, kWarning, "Warning: Column control has forced value. "},
    {Msg::kNakResponse, kWarning, "Warning: The command has a NAK response "},
    {Msg::kParityError, kError, "Error: The parity bit has an erroneous value. "},
    {Msg::kDynamicSyncError, kError, "Error: The dynamic sync has an erroneous value. "},
    {Msg::kStaticSyncError, kError, "Error: The static sync has an erroneous value. "},
    {Msg::kParityInsertionPdm, kWarning,
     "Warning: Parity error insertion does not work when the PDM/PCM interface is enabled. "},
    {Msg::kStreamRepeat, kError,
     "Error: PDM Enable, Start Stream and Stop Stream must be in a Frame Start with Repeat=1. "},
    {Msg::kStreamInLoop, kError, "Error: PDM Enable, Start Stream and Stop Stream must not be located in a LOOP. "},
    {Msg::kStreamBeforeSsp, kWarning,
     "Warning: The stream's samples start one frame before the stream synchronization point of Slave {}/Port {} "
     "and miss its slots. A Frame Start before the Start Stream starts it there. "},
    {Msg::kSspIncompatible, kError,
     "Error: The SSP Period is incompatible with Device {}/Port {} configuration (should be N x {}). "},
    {Msg::kSspBitsMissing, kWarning, "Warning: without SSP bits set, the analyzer data ports will not operate. "},
    {Msg::kShortBusReset, kWarning,
     "Warning: The bus reset must contain at least 2048 clock cycles to trigger a slave hard reset. "},
    {Msg::kCriteriaInLoop, kError, "Error: Do not use test criterions in Hardware Loops.  Use Frame Repeat instead."},
    {Msg::kClockStopPause, kWarning, "Warning: The script will be paused until an external event resumes operation. "},
    {Msg::kPingForcedAck, kError, "Error: The PING command has a forced ACK response. "},
    {Msg::kSlaveNotAssigned, kError,
     "Error: The slave address {} has not been assigned in a regular enumeration sequence. "},
    {Msg::kGroupEmpty, kWarning, "Warning: The group {} does not contain any slaves. "},
    {Msg::kStreamShape, kError,
     "Error: Stream definition for Slave {}/Port {} is not compatible with new frame shape. "},
    {Msg::kSubframeNewShape, kError,
     "Error: The subframe configuration of Slave {}/Port {} is not compatible with the new frame shape. "},
    {Msg::kDifferentShapes, kError, "Error: Slaves are configured with different frame shapes. "},
    {Msg::kSspBitsNotBeingSet, kWarning,
     "Warning: without SSP bits being set, the analyzer data ports will not operate. "},
    {Msg::kChannelsActivated, kWarning,
     "Warning: The channels of Slave {}/Port {} have been activated outside a bank switch."},
    {Msg::kSlaveAddressIllegal, kError, "Error: The Slave address has an illegal value. "},
    {Msg::kSlaveAddressAssigned, kError, "Error: The Slave address {} has already been assigned. "},
    {Msg::kSlaveGroupIllegal, kError, "Error: The Slave group has an illegal value. "},
    {Msg::kFrameCtrlOneSlave, kWarning, "Warning: SCP_FrameCtrl written in Slave {} only. "},
    {Msg::kPortActivatedOutside, kWarning, "Warning: Slave {}/Port {} is activated oustside a bank switch. "},
    {Msg::kSspIncompatibleSlave, kError,
     "Error: The SSP Period is incompatible with Slave {}/Port {} configuration (should be N x {}). "},
    {Msg::kIntervalModified, kWarning, "Error: Slave {}/Port {} interval is modified while the port is active. "},
    {Msg::kHCtrlModified, kWarning, "Error: Slave {}/Port {} Hstart/Hstop is modified while the port is active. "},
    {Msg::kSubframeShape, kError,
     "Error: The subframe configuration of Slave {}/Port {} is not compatible with the frame shape. "},
    {Msg::kBlocksNested, kError, "Error: Blocks can't be nested. "},
    {Msg::kMissingBlockBegin, kError, "Error: Missing a Block Begin. "},
    {Msg::kLoopsNested, kError, "Error: Loops can't be nested. "},
    {Msg::kLoopLength, kError,
     "Error: this loop must have a multiple of {} frames. Add {} Frame(s) to the existing {} ones."},
    {Msg::kEventOutOfList, kError, "Error: The event index {} is not in the event list. "},
    {Msg::kDeviceOutOfModel, kError, "Error: The device number {} is outside the bus model (0 to 11). "},
    {Msg::kPortOutOfModel, kError, "Error: The data port {} is outside the bus model (0 to 15). "},
    {Msg::kBankOutOfModel, kError, "Error: The bank {} is outside the bus model (0 to 2). "},
    {Msg::kGroupOutOfModel, kError, "Error: The group {} is outside the bus model (0 to 3). "},
    {Msg::kSspPeriodTooLarge, kError, "Error: The SSP period {} is too large for a loop. "},
    {Msg::kStreamNotInSet, kError, "Error: The stream library holds no stream {}. "},
    {Msg::kMissingLoopBegin, kError, "Error: Missing a Loop Begin. "},
    {Msg::kMissingLoopEnd, kError, "Error: Missing a Loop End. "},
    {Msg::kLoopCountIllegal, kError, "Error: The loop count has an illegal value. "},
    {Msg::kTooManyLoops, kError, "Error: A script can't hold more than {} loops. "},
    {Msg::kStreamNotSelected, kError, "Error: No stream is selected. "},
    {Msg::kNumberOutOfRange, kError, "Error: {} holds \"{}\", a number outside 0 to 18446744073709551615. "},
    {Msg::kNotANumber, kError, "Error: {} holds \"{}\", which is not a number. "},
}};

// The table is in enum order, so Message() can index it.
constexpr bool InOrder() {
  // Compares each row's id with its index. Rows absent at the end of the array are
  // value-initialized, so their id is 0 and differs from their index.
  for (size_t i = 0; i < kMessages.size(); ++i) {
    if (static_cast<size_t>(kMessages[i].id) != i) return false;
  }
  return true;
}
// Evaluated by the compiler, so a misplaced row stops the build and costs nothing at run time.
static_assert(InOrder());

}  // namespace

// There is no range check: id must be a real message, below kCount. The reference points into the
// constant table and stays valid for the whole run.
const MessageText& Message(Msg id) { return kMessages[static_cast<size_t>(id)]; }

namespace {

// Shared by both formatters: values is any range, and put appends one of its elements to the
// output. The severity is not consulted; the caller gets it from Message.
template <class Values, class Put>
std::string Fill(Msg id, const Values& values, Put put) {
  const std::string_view text = Message(id).text;
  std::string out;
  // Merely a guess that saves reallocations; longer values still fit, as the string grows.
  out.reserve(text.size() + 16);
  auto value = values.begin();
  size_t from = 0;
  for (;;) {
    const size_t at = text.find("{}", from);
    // Ends at the last mark or the last value, whichever comes first. With too few values the
    // remaining "{}" stay visible in the result; surplus values are ignored.
    if (at == std::string_view::npos || value == values.end()) {
      out.append(text.substr(from));
      return out;
    }
    out.append(text.substr(from, at - from));
    // Only the template is searched for marks, not the output, so a value that itself contains
    // "{}" is copied as it is and can't take the place of a later value.
    put(out, *value++);
    // Skips the two characters of "{}".
    from = at + 2;
  }
}

}  // namespace

// For kSlaveAddressAssigned, the value 5 gives "Error: The Slave address 5 has already been
// assigned. ", trailing blank included. Values are signed 64-bit, so a number above that range has
// to go through FormatText.
std::string Format(Msg id, std::initializer_list<int64_t> values) {
  return Fill(id, values, [](std::string& out, int64_t v) { out.append(std::to_string(v)); });
}

// Suits messages that quote script text, such as kNotANumber, whose two marks take a label and the
// offending text. The views are only read during the call, so they may point to temporaries of the
// calling expression.
std::string FormatText(Msg id, std::initializer_list<std::string_view> values) {
  return Fill(id, values, [](std::string& out, std::string_view v) { out.append(v); });
}

}  // namespace plomar::checker
