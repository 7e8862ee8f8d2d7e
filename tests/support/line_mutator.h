#pragma once
// Seeded mutations of a line-oriented file for the readers' fuzz tests: the
// same seed gives the same inputs on every run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qvo::test {

// Iterations of a fuzz loop: usual, or QVO_FUZZ_ITERATIONS for a longer run
// by hand.
inline int FuzzIterations(int usual) {
  const char* text = std::getenv("QVO_FUZZ_ITERATIONS");
  return text != nullptr ? std::max(1, std::atoi(text)) : usual;
}

class LineMutator {
 public:
  // vocabulary: whole lines that sit on the edges of what the reader takes.
  LineMutator(uint32_t seed, std::vector<std::string> vocabulary)
      : random_(seed), vocabulary_(std::move(vocabulary)) {
    if (vocabulary_.empty()) vocabulary_.push_back("");
  }

  // One or two mutations of lines; line 0 (the header) is left alone.
  std::vector<std::string> operator()(std::vector<std::string> lines) {
    const size_t count = Pick(2) + 1;
    for (size_t n = 0; n < count; ++n) Mutate(lines);
    return lines;
  }

 private:
  static constexpr char kCharacters[] = ",:[]&#;+- 0123456789x\t\"<>/=.aZ";

  size_t Pick(size_t below) { return below == 0 ? 0 : std::uniform_int_distribution<size_t>(0, below - 1)(random_); }
  const std::string& Word() { return vocabulary_[Pick(vocabulary_.size())]; }

  void Mutate(std::vector<std::string>& lines) {
    if (lines.size() < 2) {
      lines.push_back(Word());
      return;
    }
    const size_t at = 1 + Pick(lines.size() - 1);
    const auto pos = lines.begin() + static_cast<std::ptrdiff_t>(at);
    switch (Pick(8)) {
      case 0:
        lines[at] = Word();
        break;
      case 1:
        lines.erase(pos);
        break;
      case 2: {
        const std::string copy = lines[Pick(lines.size())];
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), copy);
        break;
      }
      case 3:
        lines.insert(pos, Word());
        break;
      case 4: {
        std::string& line = lines[at];
        const char c = kCharacters[Pick(sizeof kCharacters - 1)];
        if (line.empty() || Pick(2) == 0) {
          line.insert(Pick(line.size() + 1), 1, c);
        } else {
          line[Pick(line.size())] = c;
        }
        break;
      }
      case 5:
        // Cut short, now and then.
        if (Pick(4) == 0) lines.resize(at);
        break;
      case 6:
        std::swap(lines[at], lines[1 + Pick(lines.size() - 1)]);
        break;
      default: {
        // A digit more or less at the end of a line: counts and values drift.
        std::string& line = lines[at];
        if (!line.empty() && line.back() >= '0' && line.back() <= '9') {
          if (Pick(2) == 0) {
            line.pop_back();
          } else {
            line.push_back(static_cast<char>('0' + Pick(10)));
          }
        }
        break;
      }
    }
  }

  std::mt19937 random_;
  std::vector<std::string> vocabulary_;
};

}  // namespace qvo::test
