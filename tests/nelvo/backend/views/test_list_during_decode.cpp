#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "platform/base.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/support/temp_base.h"

namespace nelvo::views {
namespace {

// Screens built as the monitor panel builds them (the decoder's tables for
// the descriptions, the history restore) while the file thread decodes into
// the same files and tables: each reads what is there, a short read ends it,
// nothing breaks. The thread-sanitizer build runs this by hand.
TEST(ListDuringDecode, ScreensWhileTheIndexGrows) {
  qvo::test::TempBase base;
  const std::filesystem::path tmp = platform::Folder("tmp");
  const std::filesystem::path trace = tmp / "grow.ktr";
  {
    test::TraceBuilder t(trace);
    for (int i = 0; i < 4000; ++i) {
      if (i % 4 == 0) t.Frame(test::Access(kOpWrite, 1, 0x26, uint8_t(i)));
      else if (i % 4 == 1) t.Frame(test::Access(kOpRead, 2, 0x40 + (i % 8), uint8_t(i)));
      else t.Frame(test::Ping({1}));
    }
    t.End();
    t.Close();
  }
  std::atomic<bool> done{false};
  std::thread decode([&] {
    Bin2Message decoder;
    decoder.SetControl({});
    EXPECT_EQ(decoder.ParseRec(trace), 0);
    done = true;
  });
  FixedMeasurer measure;
  SyntheticInput in;
  in.settings.folder = tmp;
  in.width = 1600;
  in.height = 1000;
  in.describe = ProgramDescribeContext();
  int screens = 0;
  while (!done || screens < 3) {
    in.counts = CurrentCounts();
    in.listStart = in.counts.noLost > 30 ? int64_t(in.counts.noLost - 30) : 0;
    in.previousListStart = in.listStart;
    in.shownHistoryIndex = ShownHistoryIndex.load();
    const SyntheticOutput out = BuildSyntheticScreen(in, measure);
    RestoreShownHistory(tmp, out.historyToRestore);
    EXPECT_LE(out.recordsRead, 31);
    ++screens;
  }
  decode.join();
  in.counts = CurrentCounts();
  in.listStart = 0;
  const SyntheticOutput out = BuildSyntheticScreen(in, measure);
  EXPECT_EQ(out.firstFrame, 1);
}

}  // namespace
}  // namespace nelvo::views
