#pragma once
// The generation steps on the flat operation list: flattening of the
// block-expanded script, analysis (frame shapes, acknowledgments, channel
// logs), SSP placement and PING insertion.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/criterion.h"
#include "plomar/model/msg_event.h"

namespace plomar::generation {

// The main window's settings that the steps read, copied once per run.
struct GenerationSettings {
  int64_t flgAckAllFrames = 0;
  int64_t iBootRows = 0;
  int64_t iBootCols = 0;
  int64_t iInsertPing = 0;  // PING insertion period; below 2 inserts nothing
};

// Most entries a flat list may hold. A Frame Start repeated under an SSP
// period becomes two entries per frame, so a huge "Repeat" would otherwise
// build entries until memory runs out. About 2.4 GB of operations (some
// 2.3 KB each); half a million single frames, twice what the analyzer's
// 64 MiB generator image holds at 64 rows x 8 columns.
inline constexpr size_t kMaxFlatOperations = size_t{1} << 20;

// Builds the flat list from the block-expanded script (only read) and
// empties dataLog. Prototypes are taken from Messages (created on first use).
// False, with flat emptied, when the list would exceed limit entries; the
// refusal comes before the entries of an oversized repeat are built.
bool GenerateScript(const std::vector<MsgEvent>& blocks, const GenerationSettings& settings,
                    std::vector<MsgEvent>& flat, std::vector<ChannelLog>& dataLog,
                    size_t limit = kMaxFlatOperations);

// Rewrites unforced row/column texts and, with every frame acknowledged, the
// ACK of PING frames; appends one record per Log Begin to dataLog.
void AnalyzeScript(std::vector<MsgEvent>& flat, const GenerationSettings& settings, std::vector<ChannelLog>& dataLog);

// Marks the PING of every period-th frame after a "Set SSP".
void SetSSP(std::vector<MsgEvent>& flat);

// Inserts a PING frame whenever settings.iInsertPing WRITE/READ commands
// followed one another without a PING, while no SSP period is in force.
void InsertPing(std::vector<MsgEvent>& flat, const GenerationSettings& settings);

// The same steps on Messages::ScriptList, ScriptListCount and DataLog. A
// refused list leaves both globals empty.
bool GenerateScript(const std::vector<MsgEvent>& blocks, const GenerationSettings& settings);
void AnalyzeScript(const GenerationSettings& settings);
void SetSSP();
void InsertPing(const GenerationSettings& settings);

// A Frame Start's repeat as the traffic XML reads it (the hexadecimal number
// after an "x", else the leading decimal one); nullopt when it has no 64-bit
// value.
std::optional<int64_t> RepeatValue(std::string_view text);

// Why the analyzer cannot play the block-expanded script as written: the
// first Frame Start repeat below 0 or past its generator's repeat field, or
// Loop Begin count that is neither "Infinite", "-1" nor 1 to its limit.
// Empty when every count plays. With the script the blocks were expanded
// from, the message also names the event-list row that holds the count.
std::string RefusedCount(const std::vector<MsgEvent>& blocks, const std::vector<MsgEvent>* script = nullptr);

// Integer value of a "Repeat" or "Period (P)" text: its leading decimal
// number, 0 when it starts with none.
int64_t IntegerValue(const std::string& text);

}  // namespace plomar::generation
