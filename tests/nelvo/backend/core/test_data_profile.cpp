/*
 * Takes the published stream table through a profile file and back. Publish replaces a table that
 * all tests share, Save writes it out, Load brings a file into it and Current reads it. Since the
 * table outlives a single test, each test publishes its own before relying on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "nelvo/backend/core/data_profile.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace dp = nelvo::data_profile;
namespace sf = nelvo::stream_field;

namespace {

// The interval, 7 x i + tag, tells both the stream and the table it came from; the tag in the last
// byte shows that a record arrived whole.
nelvo::StreamTable Marked(uint8_t tag) {
  nelvo::StreamTable t;
  for (size_t i = 0; i < nelvo::kStreamCount; ++i) {
    t[i].SetU32(sf::kInterval, static_cast<uint32_t>(i) * 7 + tag);
    t[i].SetU8(nelvo::kStreamRecordBytes - 1, tag);
  }
  return t;
}

struct DataProfile : ::testing::Test {
  qvo::test::TempBase base;
};

}  // namespace

TEST_F(DataProfile, SaveAndLoadRoundTrip) {
  dp::Publish(Marked(1));
  const auto path = base / "what.sdp";
  ASSERT_TRUE(dp::Save(path));
  EXPECT_EQ(platform::FileSize(path), static_cast<long long>(dp::kProfileBytes));

  // Replaces the table, so values of tag 1 can only come from the file.
  dp::Publish(Marked(2));
  ASSERT_TRUE(dp::Load(path));
  nelvo::StreamTable t = dp::Current();
  for (size_t i : {size_t{0}, size_t{17}, nelvo::kStreamCount - 1}) {
    EXPECT_EQ(t[i].U32(sf::kInterval), i * 7 + 1) << i;
    EXPECT_EQ(t[i].U8(nelvo::kStreamRecordBytes - 1), 1) << i;
  }
}

TEST_F(DataProfile, LoadMarksStartedStreamsRunning) {
  nelvo::StreamTable t;
  t[0].SetU8(sf::kStructureSeen, 1);
  t[0].SetU8(sf::kStarted, 1);
  t[1].SetU8(sf::kStructureSeen, 1);  // seen, never started
  dp::Publish(t);
  const auto path = base / "p.sdp";
  ASSERT_TRUE(dp::Save(path));
  ASSERT_TRUE(dp::Load(path));
  t = dp::Current();
  // Load sets both flags for a started stream; having been seen is not enough, as stream 1 shows.
  EXPECT_EQ(t[0].U8(sf::kRunning), 1);
  EXPECT_EQ(t[0].U8(sf::kStarted2), 1);
  EXPECT_EQ(t[1].U8(sf::kRunning), 0);
  EXPECT_EQ(t[1].U8(sf::kStarted2), 0);
}

TEST_F(DataProfile, ShortOrMissingFileKeepsTheRest) {
  dp::Publish(Marked(1));
  const auto full = base / "full.sdp";
  ASSERT_TRUE(dp::Save(full));
  std::string bytes = platform::ReadFile(full).value_or("");
  ASSERT_EQ(bytes.size(), dp::kProfileBytes);

  dp::Publish(Marked(2));
  // One whole record and half of the next.
  const auto cut = base / "cut.sdp";
  ASSERT_TRUE(platform::AtomicWrite(cut, bytes.substr(0, nelvo::kStreamRecordBytes * 3 / 2)));
  ASSERT_TRUE(dp::Load(cut));
  nelvo::StreamTable t = dp::Current();
  EXPECT_EQ(t[0].U32(sf::kInterval), 1u);
  EXPECT_EQ(t[1].U32(sf::kInterval), 7u + 2);  // the half record is not taken
  // Stream 200 lies past the cut and keeps 200 x 7 + 2.
  EXPECT_EQ(t[200].U32(sf::kInterval), 1400u + 2);

  EXPECT_FALSE(dp::Load(base / "none.sdp"));
  // The failed load changed nothing: the 1 is still the one taken from the cut file.
  EXPECT_EQ(dp::Current()[0].U32(sf::kInterval), 1u);
}

TEST_F(DataProfile, FailedSaveKeepsTheOldFile) {
  dp::Publish(Marked(1));
  const auto path = base / "keep.sdp";
  ASSERT_TRUE(dp::Save(path));
  EXPECT_FALSE(dp::Save(base / "no such folder" / "x.sdp"));
  EXPECT_EQ(platform::FileSize(path), static_cast<long long>(dp::kProfileBytes));
}
