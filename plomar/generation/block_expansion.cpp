// Block expansion and script variables.
#include "plomar/generation/block_expansion.h"

#include <algorithm>

#include "platform/numbers.h"

namespace plomar::generation {

namespace {

bool ContainsBlock(const std::string& name) { return platform::FindNoCase(name, "block") != std::string::npos; }

// The length of the expanded list, found by the same walk as ExpandBlocks, so
// that the list is allocated once: a million operations moved on every
// growth cost more than the expansion itself.
size_t ExpandedSize(const std::vector<MsgEvent>& script) {
  size_t total = 0;
  size_t collected = 0;
  int64_t lastBegin = -1;
  bool inside = false;
  for (size_t i = 0; i < script.size(); ++i) {
    const std::string& name = script[i].Name;
    if (!ContainsBlock(name)) ++(inside ? collected : total);
    if (platform::EqualsNoCase(name, "Block Begin")) {
      collected = 0;
      lastBegin = static_cast<int64_t>(i);
      inside = true;
    }
    if (platform::EqualsNoCase(name, "Block End")) {
      inside = false;
      if (lastBegin >= 0) total += script[static_cast<size_t>(lastBegin)].strBlockData.size() * collected;
    }
  }
  return total;
}

}  // namespace

std::vector<NameValue> ParsePairs(std::string_view text) {
  std::vector<NameValue> pairs;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view name = platform::Trim(piece.substr(0, eq));
      if (!name.empty()) pairs.push_back({std::string(name), std::string(platform::Trim(piece.substr(eq + 1)))});
    }
    start = end + 1;
  }
  return pairs;
}

void SubstitutePairs(MsgEvent& e, const std::vector<NameValue>& pairs) {
  if (pairs.empty()) return;
  const auto count = static_cast<size_t>(std::clamp<int64_t>(e.ParameterCount, 0, MsgEvent::kParameterSlots));
  for (size_t k = 0; k < count; ++k) {
    std::string& value = e.ParameterValue[k];
    for (size_t p = 0; p < pairs.size(); ++p) {
      // Later pairs see what earlier ones made of the value.
      const size_t at = platform::FindNoCase(value, pairs[p].name);
      if (at != std::string::npos) value.replace(at, pairs[p].name.size(), pairs[p].value);
    }
  }
}

std::string BlockExpansion::Describe() const {
  if (nestedBegin >= 0) {
    return "Block Begin at operation " + std::to_string(nestedBegin) + " opens inside the block of operation " +
           std::to_string(openBegin);
  }
  if (unclosedBegin >= 0) {
    return "Block Begin at operation " + std::to_string(unclosedBegin) + " has no Block End";
  }
  return {};
}

BlockExpansion ExpandBlocks(const std::vector<MsgEvent>& script, const std::string& scriptVar,
                            const std::function<void(MsgEvent&)>& recomputeMacro, std::vector<MsgEvent>& blockList) {
  BlockExpansion found;
  blockList.clear();
  blockList.reserve(ExpandedSize(script));
  // The block's own operations, kept apart from the editor's clipboard.
  std::vector<MsgEvent> collected;
  const bool variablePass = !scriptVar.empty();
  const std::vector<NameValue> variables = ParsePairs(scriptVar);
  int64_t lastBegin = -1;
  bool inside = false;

  auto emit = [&](const MsgEvent& e, const std::vector<NameValue>& pairs, bool recompute) {
    blockList.emplace_back();
    MsgEvent& copy = blockList.back();
    copy.CopyFrom(e);
    SubstitutePairs(copy, pairs);
    if (recompute && copy.Code == "5" && recomputeMacro) recomputeMacro(copy);
  };

  for (size_t i = 0; i < script.size(); ++i) {
    const MsgEvent& e = script[i];
    if (!ContainsBlock(e.Name)) {
      if (inside) {
        collected.emplace_back();
        collected.back().CopyFrom(e);
      } else {
        emit(e, variables, variablePass);
      }
    }
    if (platform::EqualsNoCase(e.Name, "Block Begin")) {
      if (inside && found.nestedBegin < 0) {
        found.nestedBegin = static_cast<int64_t>(i);
        found.openBegin = lastBegin;
      }
      collected.clear();
      lastBegin = static_cast<int64_t>(i);
      inside = true;
    }
    if (platform::EqualsNoCase(e.Name, "Block End")) {
      inside = false;
      if (lastBegin < 0) continue;  // no block to close: nothing to repeat
      // A second Block End repeats the last block again, as the list stands.
      for (const std::string& entry : script[static_cast<size_t>(lastBegin)].strBlockData) {
        const std::vector<NameValue> pairs = ParsePairs(entry);
        for (const MsgEvent& op : collected) emit(op, pairs, true);
      }
    }
  }
  if (inside) found.unclosedBegin = lastBegin;
  return found;
}

}  // namespace plomar::generation
