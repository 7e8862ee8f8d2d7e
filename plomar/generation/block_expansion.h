#pragma once
// Block expansion: the script as the flattening reads it. Each section between
// a "Block Begin" and its "Block End" is repeated once per entry of the Block
// Begin's entry list with the entry's name=value pairs substituted, and the
// script variables are substituted into the operations outside blocks.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/msg_event.h"

namespace plomar::generation {

struct NameValue {
  std::string name;
  std::string value;
};

// A pair list "A=1, B = x=y, junk": split at every ",", a piece with "=" gives
// the trimmed text before its first "=" and after it; other pieces, and pairs
// with an empty name (which every value would contain), are left out.
std::vector<NameValue> ParsePairs(std::string_view text);

// Replaces, in each parameter value in use, the first occurrence of each
// pair's name (ignoring case) by its value, pair after pair.
void SubstitutePairs(MsgEvent& e, const std::vector<NameValue>& pairs);

// What the expansion found wrong with the block structure. Operations after
// an unclosed Block Begin, and those collected before a nested one, do not
// reach the result; the run refuses such a script instead of silently
// playing less than it shows.
struct BlockExpansion {
  int64_t unclosedBegin = -1;  // script index of a Block Begin no Block End closes
  int64_t nestedBegin = -1;    // script index of the first Block Begin inside an open block
  int64_t openBegin = -1;      // the Block Begin that nestedBegin met open
  bool ok() const { return unclosedBegin < 0 && nestedBegin < 0; }
  // One line naming the fault, empty when ok().
  std::string Describe() const;
};

// Rebuilds blockList from script (only read) and the script-variable text.
// recomputeMacro is given every copied macro (code "5") whose parameters may
// have changed, so that its frames follow the new values.
BlockExpansion ExpandBlocks(const std::vector<MsgEvent>& script, const std::string& scriptVar,
                            const std::function<void(MsgEvent&)>& recomputeMacro, std::vector<MsgEvent>& blockList);

}  // namespace plomar::generation
