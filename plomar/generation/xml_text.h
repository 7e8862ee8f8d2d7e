#pragma once
// The traffic XML's line buffer and the loop ratio of a tone channel.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace plomar::generation {

// The lines of one traffic XML text, without line ends.
class XmlLines {
 public:
  // limit: most lines the buffer takes; an append past it fails as an
  // exhausted buffer would.
  explicit XmlLines(size_t limit = std::numeric_limits<size_t>::max()) : limit_(limit) {}

  // Appends s as the new last line; an empty s empties the buffer instead.
  // False when the line could not be stored: the caller ends its run with
  // the stage code of the part it was writing (nothing is shown from here).
  bool WriteText(std::string_view s);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  size_t limit_;
  std::vector<std::string> lines_;
};

// Loop ratio of a tone of frequency Hz at frameRate frames per second (the
// feed selector's search, feeds::GetNM): the
// loop length N (frames) that holds M whole tone periods, N in bits 0-15 and
// M in bits 16-31. Loop lengths from max(1, D - 5) to D + 5 are tried, D being
// frameRate / frequency (at least 1); frequency 0 counts as 1000 Hz. 0 when
// none matches or N or M exceeds 65535.
uint32_t GetXmlNM(double frequency, double frameRate);

}  // namespace plomar::generation
