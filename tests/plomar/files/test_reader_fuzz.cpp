// Mutated script and stream library files: whatever the readers accept is
// written again, and what was written reads back to the same lines. Seeded,
// so every run tries the same inputs; QVO_FUZZ_ITERATIONS runs more by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/files/script_file.h"
#include "plomar/files/stream_library.h"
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

// Where two files part, for the failure message.
std::string Difference(const Lines& a, const Lines& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "line " + std::to_string(i + 1) + ": \"" + (i < a.size() ? a[i] : "<end>") + "\" against \"" +
         (i < b.size() ? b[i] : "<end>") + "\"";
}
using Mutator = qvo::test::LineMutator;

std::vector<Lines> ScriptFixtures() {
  // The two scripts built in code come first, so they keep indexes 0 and 1 however many .lst files
  // the folder holds.
  std::vector<Lines> fixtures = {ScriptToLines(BlankScript()), ScriptToLines(RichScript())};
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kFiles)) {
    if (entry.path().extension() == ".lst") files.push_back(entry.path());
  }
  // Directory order is unspecified, and the tests pick a fixture by iteration number modulo the
  // list size. Without the sort the same seed could mutate different files on another machine.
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
  // Keeps the test from passing on the two built scripts alone when the fixture folder is nearly
  // empty or files in it can't be read.
  ASSERT_GE(fixtures.size(), 10u);
  const ScriptDocument rich = RichScript();
  const ScriptDocument blank = BlankScript();
  const Lines untouched = ScriptToLines(rich);
  // One generator runs through the whole loop, so an input depends on the iterations before it. To
  // see iteration 57 again, run the loop from 0 up to it.
  Mutator mutate(20261217, kVocabulary);
  size_t accepted = 0;
  const int iterations = FuzzIterations(400);
  for (int i = 0; i < iterations; ++i) {
    const Lines input = mutate(fixtures[static_cast<size_t>(i) % fixtures.size()]);
    // Starts from the rich script so that a refused input has something to damage; the comparison
    // with untouched below would notice a half-applied load.
    ScriptDocument first = rich;
    const LoadResult read = LinesToScript(input, first);
    // A result of kLoadOk isn't enough to go on: with HeaderOnly set nothing past the header was
    // taken, so the held script must be unchanged just as after a refusal.
    if (read.Result != kLoadOk || read.HeaderOnly) {
      // Refused: the script held before is whole.
      ASSERT_EQ(ScriptToLines(first), untouched) << "iteration " << i;
      continue;
    }
    ++accepted;
    const Lines written = ScriptToLines(first);
    // Starts from a different script than first did. A field that the written lines fail to carry
    // would then tend to show as a difference instead of being hidden by equal leftovers.
    ScriptDocument second = blank;
    const LoadResult again = LinesToScript(written, second);
    // FailedLine counts from 1 and may be 0, so it is checked against both ends before it indexes
    // written.
    ASSERT_EQ(again.Result, kLoadOk) << "iteration " << i << ", written line " << again.FailedLine << ": "
                                     << (again.FailedLine > 0 && static_cast<size_t>(again.FailedLine) <= written.size()
                                             ? written[static_cast<size_t>(again.FailedLine) - 1]
                                             : std::string());
    ExpectSameScript(first, second);
    ASSERT_EQ(ScriptToLines(second), written) << "iteration " << i << ", " << Difference(ScriptToLines(second), written);
    // Ends the loop at the first iteration with a failed expectation and names it, because
    // ExpectSameScript isn't given the iteration number.
    if (HasFailure()) FAIL() << "iteration " << i;
  }
  // The mutations leave most files readable, so the write side is tried.
  EXPECT_GT(accepted, static_cast<size_t>(iterations) / 4);
}

TEST(ReaderFuzz, StreamLibrariesReadWriteAndReadAgainTheSame) {
  FillPalette();
  // An empty library is a fixture too, so mutations also start from sets that hold no streams.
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
    // Each input is read over the same filled library, which lets the refusal check compare
    // against one fixed text.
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
    // The comparison helper takes whole scripts, so the two libraries are put into default
    // documents that are otherwise alike.
    ScriptDocument a;
    ScriptDocument b;
    a.Streams = first;
    b.Streams = second;
    ExpectSameScript(a, b);
    ASSERT_EQ(StreamLibraryToLines(second), written) << "iteration " << i;
    // The same block inside a script reads back the same way.
    ScriptDocument carrier = BlankScript();
    // Sends the accepted library through the script writer and reader as well, so the two file
    // kinds can't drift apart in how they store streams.
    carrier.Streams = first;
    ScriptDocument loaded;
    ASSERT_EQ(LinesToScript(ScriptToLines(carrier), loaded).Result, kLoadOk) << "iteration " << i;
    ASSERT_EQ(StreamLibraryToLines(loaded.Streams), written) << "iteration " << i;
    if (HasFailure()) FAIL() << "iteration " << i;
  }
  EXPECT_GT(accepted, static_cast<size_t>(iterations) / 4);
}

// Edits a script could go through in the program, counts that disagree with
// their lists among them; the script written afterwards must load again.
class DocumentMutator {
 public:
  explicit DocumentMutator(uint32_t seed) : random_(seed) {}

  void operator()(ScriptDocument& doc) {
    const size_t count = Pick(3) + 1;
    for (size_t n = 0; n < count; ++n) Mutate(doc);
  }

 private:
  // The distribution includes both ends, hence below - 1: Pick(9) gives 0 to 8. The argument must
  // be at least 1, which is why callers test lists that may be empty before they ask for an index.
  int64_t Pick(int64_t below) { return std::uniform_int_distribution<int64_t>(0, below - 1)(random_); }
  size_t Index(size_t size) { return static_cast<size_t>(Pick(static_cast<int64_t>(size))); }
  std::string Text() {
    static constexpr char kPool[] = " ,:[]&#;+-0x9aZ\r\n\t";
    std::string text;
    // Builds 0 to 8 characters, many of them separators, brackets or line ends that a line-based
    // format has to store without splitting the value. The - 1 leaves out the array's closing null
    // character.
    for (int64_t n = Pick(9); n > 0; --n) text.push_back(kPool[Pick(sizeof kPool - 1)]);
    // About one text in eight is replaced by this marker, which the random pool can yield just by
    // rare luck.
    return Pick(8) == 0 ? std::string("++++") : text;
  }

  void Mutate(ScriptDocument& doc) {
    MsgEvent& ev = doc.EventList[Index(doc.EventList.size())];
    switch (Pick(9)) {
      case 0:
        // Ranges from -1 to one more than the frames held. With 2 frames Pick(5) - 1 gives -1 to
        // 3, so the count can be negative, too low, right or too high.
        ev.FrameCount = Pick(static_cast<int64_t>(ev.Frames.size()) + 3) - 1;
        break;
      case 1:
        ev.Frames.push_back(MakeFrame("WRITE", {{"Device Address (DA)", Text()}}));
        break;
      case 2:
        if (!ev.Frames.empty()) ev.Frames[Index(ev.Frames.size())].TestCriterions.push_back({1, 2, 3, Pick(9), 255});
        ev.TestCriterions.push_back({0, 4, 0, -Pick(3), 255});
        break;
      case 3:
        // Gives -1 to 18. The reader refuses an operation that claims 17 parameters, so the writer
        // must not pass such a count on as it stands.
        ev.ParameterCount = Pick(20) - 1;
        break;
      case 4:
        ev.ParameterValue[Index(MsgEvent::kParameterSlots)] = Text();
        if (!ev.Frames.empty()) ev.Frames[Index(ev.Frames.size())].ParameterValue[Index(Frame::kParameterSlots)] = Text();
        break;
      case 5: {
        StreamCollection& set = doc.Streams[Index(4)];
        // Ranges from -2 to one more than the streams held at this moment. The stream that may be
        // added next isn't counted, which makes a count that is too low more likely.
        set.iNumberOfStream = Pick(static_cast<int64_t>(set.DataStream.size()) + 4) - 2;
        if (Pick(2) == 0) set.DataStream.push_back(MakeStream(Text(), Pick(50), 0));
        break;
      }
      case 6: {
        Content& c = doc.ChannelContent[Index(doc.ChannelContent.size())];
        c.ParameterCount = Pick(20) - 1;
        c.ParameterValue[Index(Content::kParameterSlots)] = Text();
        break;
      }
      case 7:
        ev.strBlockData.push_back(Text());
        doc.ScriptVar = Text();
        break;
      default:
        if (!doc.Devices.empty()) {
          Device& d = doc.Devices[Index(doc.Devices.size())];
          d.Name = Text();
          Register r;
          r.Name = Text();
          // Two bit field names against one start bit, so the register's parallel lists differ in
          // length when it is written.
          r.BitFieldName = {Text(), Text()};
          r.BitFieldStartBit = {1};
          d.Registers.push_back(r);
        }
        doc.Creator = Text();
        break;
    }
  }

  std::mt19937 random_;
};

TEST(ReaderFuzz, WhatTheProgramWritesLoadsAgain) {
  FillPalette();
  const ScriptDocument rich = RichScript();
  DocumentMutator mutate(4711);
  const int iterations = FuzzIterations(300);
  for (int i = 0; i < iterations; ++i) {
    ScriptDocument doc = rich;
    mutate(doc);
    // Files carry no colour: stream j takes palette colour j, as filing gives it.
    for (StreamCollection& set : doc.Streams) {
      for (size_t j = 0; j < set.DataStream.size(); ++j) set.DataStream[j].SlotColor = Module1::ColorSet[j];
    }
    // Text is compared with text from here on: the edited document may hold counts that disagree
    // with its lists, so it needn't equal the loaded one, but the loaded one must write the same
    // lines.
    const Lines written = ScriptToLines(doc);
    ScriptDocument loaded;
    const LoadResult read = LinesToScript(written, loaded);
    ASSERT_EQ(read.Result, kLoadOk) << "iteration " << i << ", line " << read.FailedLine << ": "
                                    << (read.FailedLine > 0 && static_cast<size_t>(read.FailedLine) <= written.size()
                                            ? written[static_cast<size_t>(read.FailedLine) - 1]
                                            : std::string());
    ASSERT_EQ(ScriptToLines(loaded), written) << "iteration " << i << ", " << Difference(ScriptToLines(loaded), written);
    StreamSets library;
    // The edited streams also go through the library format, where the same wrong counts and odd
    // names must load again.
    ASSERT_EQ(StreamLibraryFromLines(StreamLibraryToLines(doc.Streams), library).Result, kLibraryOk)
        << "iteration " << i;
    ASSERT_EQ(StreamLibraryToLines(library), StreamLibraryToLines(doc.Streams)) << "iteration " << i;
  }
}

}  // namespace
}  // namespace plomar::scriptfile::test
