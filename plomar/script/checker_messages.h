#pragma once
// Every text the script checker adds to a row, in one table. The texts are
// the program's own and stand exactly as users have always seen them (the
// trailing blanks, the two blanks in the criteria text and the lower-case
// "this" of the loop-length text included). "{}" marks where a number goes.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace plomar::checker {

enum class Severity : uint8_t { kWarning = 1, kError = 2 };

enum class Msg : uint8_t {
  // Frame Start
  kRowForced,
  kColumnForced,
  kNakResponse,
  kParityError,
  kDynamicSyncError,
  kStaticSyncError,
  kParityInsertionPdm,
  // Stream placement, SSP period, bus reset
  kStreamRepeat,
  kStreamInLoop,
  kStreamBeforeSsp,  // slave, port
  kSspIncompatible,  // slave, port, N
  kSspBitsMissing,
  kShortBusReset,
  // Macros and bus commands
  kCriteriaInLoop,
  kClockStopPause,
  kPingForcedAck,
  // Device addresses of the macros and WRITEs
  kSlaveNotAssigned,  // address
  kGroupEmpty,        // group 1 or 2
  // Frame shapes
  kStreamShape,       // slave, port
  kSubframeNewShape,  // slave, port
  kDifferentShapes,
  kSspBitsNotBeingSet,
  // Data ports and channels
  kChannelsActivated,  // slave, port
  // Device numbers and groups
  kSlaveAddressIllegal,
  kSlaveAddressAssigned,  // device number
  kSlaveGroupIllegal,
  // Register writes
  kFrameCtrlOneSlave,     // device
  kPortActivatedOutside,  // slave, port
  kSspIncompatibleSlave,  // slave, port, N
  kIntervalModified,      // slave, port; a warning despite its text
  kHCtrlModified,         // slave, port; a warning despite its text
  kSubframeShape,         // slave, port
  // Blocks and loops
  kBlocksNested,
  kMissingBlockBegin,
  kLoopsNested,
  kLoopLength,  // N, N - r, F
  // Values the bus model cannot hold: the row is marked instead of the run
  // ending silently.
  kEventOutOfList,     // the index in column 0
  kDeviceOutOfModel,   // device number
  kPortOutOfModel,     // data port
  kBankOutOfModel,     // bank
  kGroupOutOfModel,    // slave-table row
  kSspPeriodTooLarge,  // SSP period whose loop multiple has no 64-bit value
  kStreamNotInSet,     // the stream definition's letter and index, as text
  // Structures and values the analyzer would refuse or misplay.
  kMissingLoopBegin,
  kMissingLoopEnd,
  kLoopCountIllegal,
  kTooManyLoops,  // the analyzer's loop limit
  kStreamNotSelected,
  kNumberOutOfRange,  // parameter name, its text
  kNotANumber,        // parameter name, its text
  kCount
};

struct MessageText {
  Msg id;
  Severity severity;
  const char* text;
};

// The table, indexed by Msg.
const MessageText& Message(Msg id);

// The text of a message with its numbers put in, in order.
std::string Format(Msg id, std::initializer_list<int64_t> values = {});
// The same with texts put in.
std::string FormatText(Msg id, std::initializer_list<std::string_view> values);

}  // namespace plomar::checker
