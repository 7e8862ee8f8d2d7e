#include "plomar/workspace/cell_values.h"

#include "plomar/model/module1.h"

namespace plomar::workspace {

uint64_t GetMessageParameter(std::string_view text) {
  const size_t open = text.find('(');
  const size_t close = text.find(')');
  if (close == std::string_view::npos) return 0;
  const size_t from = open == std::string_view::npos ? 0 : open + 1;
  if (close < from) return 0;
  std::string_view inner = text.substr(from, close - from);
  while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
  while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
  return Module1::StringValue(inner);
}

}  // namespace plomar::workspace
