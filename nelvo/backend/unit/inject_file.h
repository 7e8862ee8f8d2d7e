#pragma once
// Pushing 48-bit control words through the unit's overwrite FIFO into the
// running bus: one word, or a direct-injection file of one hexadecimal word
// per line. Called from the GUI thread; the board loop serves the requests.
#include <cstdint>
#include <filesystem>

namespace nelvo {

inline constexpr int kInjectNoFile = -4;
inline constexpr int kInjectNotServed = -1;

// Returns 0 when every word went in, kInjectNoFile when the file cannot be
// opened, kInjectNotServed when the board loop did not answer, or the number
// of words the unit had no room for.
int InjectFile(const std::filesystem::path& path);
int InjectWord(uint32_t high, uint32_t low);

// One line of a direct-injection file: at most 19 characters, hexadecimal
// digits after optional spaces, up to the first other character.
uint64_t ParseInjectLine(const char* line);

// How long a poster waits for the board loop (tests shorten it).
void SetInjectWaitLimitMs(int ms);

}  // namespace nelvo
