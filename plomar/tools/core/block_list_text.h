#pragma once
// The "Block Definition List" editor's text: a Block Begin's entries one per
// line, "%" lines taken from a dropped file, and the commit into the
// operation the editor was opened on.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/msg_event.h"

namespace plomar::tools {

// The entries of a text: one per line, whatever ends the lines (CR LF, LF or
// CR), trimmed; blank lines are dropped.
std::vector<std::string> BlockEntriesOfText(std::string_view text);

// The text area's text of a list: each entry followed by a line end.
std::string BlockListText(const std::vector<std::string>& entries, std::string_view lineEnd = "\r\n");

// The trimmed lines of a file that begin with "%": 0, or -4 (nothing read)
// when the file is missing. A read that fails midway keeps what it read.
int FileBlockLines(const std::filesystem::path& file, std::vector<std::string>& lines);

// Stores the entries into the Block Begin; its parameter reads "From List"
// with entries, "None" without.
void CommitBlockList(MsgEvent& blockBegin, std::vector<std::string> entries);

// The operation the editor was opened on, as it was then.
struct BlockEditTarget {
  int64_t index = -1;
  MsgEvent opened;
};

// Where that operation stands in the script now: its index when it is still
// there unchanged, else the one Block Begin equal to it; -1 when it was
// deleted (or cannot be told apart), and the commit is refused.
int64_t FindEditedBlock(const std::vector<MsgEvent>& script, const BlockEditTarget& target);

}  // namespace plomar::tools
