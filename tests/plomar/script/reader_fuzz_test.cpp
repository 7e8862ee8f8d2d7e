// Mutated script and stream library files: whatever the readers accept is
// written again, and what was written reads back to the same lines. Seeded,
// so every run tries the same inputs; QVO_FUZZ_ITERATIONS runs more by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/script/script_file.h"
#include "plomar/script/stream_library.h"
#include "tests/plomar/script/test_script_file_fixtures.h"
#include "tests/support/line_mutator.h"

namespace plomar::scriptfile::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Values that sit on the edges of what the script readers take.
const std::vector<std::string> kVocabulary = {
    "", "0", "-1", "1", "8", "16", "257", "258", "1000000", "9223372036854775807", "-9223372036854775808",
    "99999999999999999999", "++++", "0,-1,0,14,0,1,255", "0,9,0,14,0,1,255", "0,0,0,0", "1,2,3", "0:entry", "a,b",
    "A12 - Twelve", "&#44;", "&#", "x [1/2=3.5]", "[", "1.5e308", "nan", "1/2/3", " 7 "};

using qvo::test::FuzzIterations;
using Mutator = qvo::test::LineMutator;

// Gathers the inputs to mutate: two scripts built in code, then the .lst files of the fixture
// folder. A file that cannot be read is left out here, so a shortfall shows only in the caller's
// check on the number of fixtures.
std::vector<Lines> ScriptFixtures() {
  std::vector<Lines> fixtures = {ScriptToLines(BlankScript()), ScriptToLines(RichScript())};
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kFiles)) {
    if (entry.path().extension() == ".lst") files.push_back(entry.path());
  }
  // Directory iteration has no fixed order. Without the sort, the same iteration number could
  // mutate a different file on another machine, and the seed would no longer reproduce a failure.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    Lines lines;
    if (platform::ReadLines(file, lines)) fixtures.push_back(std::move(lines));
  }
  return fixtures;
}

TEST(ReaderFuzz, ScriptsReadWriteAndReadAgainTheSame) {
  FillPalette();
  const std::vector<Lines> fixtures = ScriptFixtures();
  // Two scripts come from code, so at least eight files must have been read as well.
  ASSERT_GE(fixtures.size(), 10u);
  const ScriptDocument rich = RichScript();
  const ScriptDocument blank = BlankScript();
  const Lines untouched = ScriptToLines(rich);
  Mutator mutate(20261217, kVocabulary);
  size_t accepted = 0;
  const int iterations = FuzzIterations(400);
  for (int i = 0; i < iterations; ++i) {
    // Takes the fixtures in turn: with 10 of them, iteration 23 mutates fixture 3.
    const Lines input = mutate(fixtures[static_cast<size_t>(i) % fixtures.size()]);
    // Starts from the rich script, so a refused read that had already changed something would show
    // against the untouched lines. A header-only result counts as refused too.
    ScriptDocument first = rich;
    const LoadResult read = LinesToScript(input, first);
    if (read.Result != kLoadOk || read.HeaderOnly) {
      // Refused: the script held before is whole.
      ASSERT_EQ(ScriptToLines(first), untouched) << "iteration " << i;
      continue;
    }
    ++accepted;
    const Lines written = ScriptToLines(first);
    // Starts from the blank script, so content missing from the written lines cannot be supplied
    // by what the document held before.
    ScriptDocument second = blank;
    const LoadResult again = LinesToScript(written, second);
    // FailedLine counts from 1, hence the subtraction. Zero or a number past the end prints an
    // empty string instead of indexing out of range.
    ASSERT_EQ(again.Result, kLoadOk) << "iteration " << i << ", written line " << again.FailedLine << ": "
                                     << (again.FailedLine > 0 && static_cast<size_t>(again.FailedLine) <= written.size()
                                             ? written[static_cast<size_t>(again.FailedLine) - 1]
                                             : std::string());
    ExpectSameScript(first, second);
    ASSERT_EQ(ScriptToLines(second), written) << "iteration " << i;
    // A fatal assertion inside a helper only leaves that helper. This check stops at the first bad
    // iteration and names it.
    if (HasFailure()) FAIL() << "iteration " << i;
  }
  // The mutations leave most files readable, so the write side is tried.
  EXPECT_GT(accepted, static_cast<size_t>(iterations) / 4);
}

TEST(ReaderFuzz, StreamLibrariesReadWriteAndReadAgainTheSame) {
  FillPalette();
  // The second fixture is a library written from default stream sets, so the mutator also starts
  // from an empty one.
  std::vector<Lines> fixtures = {StreamLibraryToLines(RichScript().Streams), StreamLibraryToLines(StreamSets())};
  Lines library;
  ASSERT_TRUE(platform::ReadLines(kFiles / "rich.ssl", library));
  fixtures.push_back(library);
  const StreamSets before = RichScript().Streams;
  const Lines untouched = StreamLibraryToLines(before);
  Mutator mutate(1217, kVocabulary);
  size_t accepted = 0;
  const int iterations = FuzzIterations(400);
  for (int i = 0; i < iterations; ++i) {
    const Lines input = mutate(fixtures[static_cast<size_t>(i) % fixtures.size()]);
    StreamSets first = before;
    const LibraryLoad read = StreamLibraryFromLines(input, first);
    if (read.Result != kLibraryOk || read.HeaderOnly) {
      ASSERT_EQ(StreamLibraryToLines(first), untouched) << "iteration " << i;
      continue;
    }
    ++accepted;
    const Lines written = StreamLibraryToLines(first);
    StreamSets second;
    ASSERT_EQ(StreamLibraryFromLines(written, second).Result, kLibraryOk) << "iteration " << i;
    // The comparison takes whole scripts, so both libraries are put into default documents that
    // can differ only in their streams.
    ScriptDocument a;
    ScriptDocument b;
    a.Streams = first;
    b.Streams = second;
    ExpectSameScript(a, b);
    ASSERT_EQ(StreamLibraryToLines(second), written) << "iteration " << i;
    // The same block inside a script reads back the same way.
    ScriptDocument carrier = BlankScript();
    carrier.Streams = first;
    ScriptDocument loaded;
    ASSERT_EQ(LinesToScript(ScriptToLines(carrier), loaded).Result, kLoadOk) << "iteration " << i;
    ASSERT_EQ(StreamLibraryToLines(loaded.Streams), written) << "iteration " << i;
    if (HasFailure()) FAIL() << "iteration " << i;
  }
  // With 400 iterations at least 101 inputs must be accepted, otherwise the round trip would
  // hardly be exercised.
  EXPECT_GT(accepted, static_cast<size_t>(iterations) / 4);
}

}  // namespace
}  // namespace plomar::scriptfile::test
