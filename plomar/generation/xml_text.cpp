// The XML line buffer and the tone loop ratio.
#include "plomar/generation/xml_text.h"

#include "plomar/script/channel_feed.h"

#include <new>
#include <stdexcept>

namespace plomar::generation {

bool XmlLines::WriteText(std::string_view s) {
  if (s.empty()) {
    lines_.clear();
    return true;
  }
  try {
    if (lines_.size() >= limit_) throw std::length_error("XML line buffer full");
    lines_.emplace_back(s);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

uint32_t GetXmlNM(double frequency, double frameRate) { return feeds::GetNM(frequency, frameRate); }

}  // namespace plomar::generation
