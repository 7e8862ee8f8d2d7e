/*
 * Orders dictionary keys without regard to case and converts a stored value by testing its
 * possible types in turn.
 */
#include "plomar/ui/core/dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/numbers.h"

namespace plomar::ui {

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower needs a value in the unsigned char range; a plain char may be negative for non-ASCII
    // bytes.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Fractions are cut towards zero, so -2.9 gives -2; the text "12abc" gives 12.
int64_t AsInteger(const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return std::strtoll(std::get<std::string>(v).c_str(), nullptr, 10);
}

std::string AsText(const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return platform::FormatReal(*d);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  return std::get<std::string>(v);
}

}  // namespace plomar::ui
