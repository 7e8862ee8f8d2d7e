#pragma once
// DIRECT PLAY's direct-injection file: the control word of every bus command
// of the flat script, one hexadecimal line each, which the analyzer's inject
// command pushes onto the bus. And the byte-list text of the main window.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/msg_event.h"

namespace plomar::generation {

inline constexpr int kHexNoFile = -4;
// The file could not be written; the old file, if any, is kept.
inline constexpr int kHexWriteFailed = -3;

// The file's text for the first count operations of list: a command line is
// the command's control word OR that of the last Frame Start before it
// (0 before the first), upper-case hexadecimal without leading zeros, CR LF.
std::string DirectHexText(const std::vector<MsgEvent>& list, int64_t count);

// Writes DirectHexText into file (replaced whole, atomically): 0, kHexNoFile
// without a file, kHexWriteFailed when it cannot be written.
int GenerateHEX(const std::optional<std::filesystem::path>& file, const std::vector<MsgEvent>& list,
                int64_t count);

// A number written as text ("300", "0x1A2B") as its bytes, least significant
// first: "0x2C 0x01". kind gives the byte count (0..7 for 1, 2, 3, 4, 6, 8,
// 12, 16 bytes; -1 as many as the text needs; others none). Hexadecimal
// digits keep the case they were typed in.
std::string BuildHexList(std::string_view s, int kind);

}  // namespace plomar::generation
