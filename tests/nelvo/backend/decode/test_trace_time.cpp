// The trace's start and end times are read by the views while a decoder or
// the write thread moves them: a reader sees a pair that was written.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "nelvo/backend/decode/decoder_globals.h"

namespace nelvo {
namespace {

TEST(TraceTime, ReadersSeeOnlyPairsThatWereWritten) {
  TraceTime time;
  std::atomic<bool> done{false};
  std::atomic<long> reads{0};
  std::thread reader([&] {
    while (!done.load() || reads.load() == 0) {
      const TraceTime::Value v = time.Load();
      // Each pair written holds ns == ms % 1000000 * 7 % 1000000.
      ASSERT_EQ(v.ns, v.ms % 1000000u * 7u % 1000000u) << v.ms;
      reads.fetch_add(1);
    }
  });
  for (uint32_t ms = 1; ms <= 200000; ++ms) time.Store(ms, ms % 1000000u * 7u % 1000000u);
  done.store(true);
  reader.join();
  EXPECT_EQ(time.Load().ms, 200000u);
}

TEST(TraceTime, UpdateMovesBothWordsInOneStep) {
  TraceTime time;
  time.Store(5, 999'000);
  time.Update([](TraceTime::Value v) { return TraceTime::Value{v.ms + 1, v.ns - 999'000}; });
  EXPECT_EQ(time.Load().ms, 6u);
  EXPECT_EQ(time.Load().ns, 0u);
}

}  // namespace
}  // namespace nelvo
