#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/views/synthetic_list.h"
#include "platform/base.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/support/temp_base.h"

namespace nelvo::views {
namespace {

// Screens built while the file thread decodes into the same files: each
// reads what is there, a short read ends it, nothing breaks.
TEST(ListDuringDecode, ScreensWhileTheIndexGrows) {
  qvo::test::TempBase base;
  const std::filesystem::path tmp = platform::Folder("tmp");
  const std::filesystem::path trace = tmp / "grow.ktr";
  {
    test::TraceBuilder t(trace);
    for (int i = 0; i < 4000; ++i)
      t.Frame(i % 4 == 0 ? test::Access(kOpWrite, 1, 0x26, uint8_t(i)) : test::Ping({1}));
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
  int screens = 0;
  while (!done || screens < 3) {
    in.counts = CurrentCounts();
    in.listStart = in.counts.noLost > 30 ? int64_t(in.counts.noLost - 30) : 0;
    in.previousListStart = in.listStart;
    const SyntheticOutput out = BuildSyntheticScreen(in, measure);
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
