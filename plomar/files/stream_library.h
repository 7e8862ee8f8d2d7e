#pragma once
// The stream library file (.ssl) and the stream library block that script
// files carry with the same lines.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plomar/model/stream_collection.h"

namespace plomar::scriptfile {

using StreamSets = std::array<StreamCollection, 4>;

// Lines of the four sets: 16 + 15 per stream.
void AppendStreamLibraryLines(const StreamSets& sets, std::vector<std::string>& lines);
std::string StreamLibraryHeader(int major, int minor, int patch);

// Line source shared by the readers: a read past the last line, or a value a
// reader refuses, ends the read with a LineFailure.
struct LineFailure {
  size_t Line = 0;  // 1-based
};

class LineSource {
 public:
  explicit LineSource(const std::vector<std::string>& lines, size_t start = 0)
      : lines_(lines), pos_(start) {}
  const std::string& Next();
  bool AtEnd() const { return pos_ >= lines_.size(); }
  size_t Position() const { return pos_; }  // lines read so far
  [[noreturn]] void Fail() const { throw LineFailure{pos_ == 0 ? 1 : pos_}; }
  int64_t NextInt();

 private:
  const std::vector<std::string>& lines_;
  size_t pos_;
};

// The integer of a line: optional blanks and sign, then decimal digits; what
// follows the digits is ignored and a line without digits gives 0.
int64_t LineInteger(const std::string& text);

// Reads the block into sets (replace) or only steps over it (skip).
// withSampleRate: the script file's rate from the set's bus frequency.
void ReadStreamLibraryBlock(LineSource& source, StreamSets* sets, bool withSampleRate);

// Stream library file results.
inline constexpr int64_t kLibraryOk = 0;
inline constexpr int64_t kLibraryRevision = -1;
inline constexpr int64_t kLibraryFormat = -2;
inline constexpr int64_t kLibraryNoFileSave = -3;
inline constexpr int64_t kLibraryNotFound = -4;
inline constexpr int64_t kLibraryDamaged = -5;

struct LibraryLoad {
  int64_t Result = kLibraryOk;
  bool HeaderOnly = false;   // no "[Rev": nothing read, sets unchanged
  size_t FailedLine = 0;
};

// Replaces sets only when the whole file was read.
LibraryLoad StreamLibraryFromLines(const std::vector<std::string>& lines, StreamSets& sets);
LibraryLoad LoadStreamLibrary(const std::filesystem::path* path, StreamSets& sets);
std::vector<std::string> StreamLibraryToLines(const StreamSets& sets);
// 0, -3 without a file, else the system error code of the failed write.
int64_t SaveStreamLibrary(const std::filesystem::path* path, const StreamSets& sets);

}  // namespace plomar::scriptfile
