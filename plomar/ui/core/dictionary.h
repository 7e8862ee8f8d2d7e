#pragma once
// Key and value dictionaries as the script builder passes them between a
// worker and its window. Keys compare without regard to letter case, like
// every text comparison of the script builder.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace plomar::ui {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

using Value = std::variant<int64_t, double, bool, std::string>;
using Dictionary = std::map<std::string, Value, NoCaseLess>;

// The value as a whole number (0 for texts that do not start with one).
int64_t AsInteger(const Value& v);
std::string AsText(const Value& v);

}  // namespace plomar::ui
