#pragma once
// Numbers in the texts of the event list's cells, read by the one rule of
// Module1::StringValue.
#include <cstdint>
#include <string_view>

namespace plomar::workspace {

// The number between the first "(" and the first ")" of the text, blanks
// around it removed; a text without a "(" reads what stands before the ")",
// a text without a ")" after its "(" reads nothing (0).
uint64_t GetMessageParameter(std::string_view text);

}  // namespace plomar::workspace
