// The board layer against host libraries that fill the published device
// record: a stand-in that writes the largest record and the longest texts,
// and the simulated unit.
#include <algorithm>
#include <string>

#include "tests/nelvo/backend/unit/test_board_support.h"

namespace qvo::test {
namespace {

// Matches a whole line, not a part of it, so the expected text needs its closing newline and any
// blank before it, as in the speed lines below.
bool Logged(const platform::RecordingLogSink& log, const std::string& line) {
  const std::vector<std::string> lines = log.lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class BoardHostLibraryTest : public BoardSimTest {
 protected:
  void SetUp() override {
    BoardSimTest::SetUp();
    platform::SetLogSink(&log_);
  }
  void TearDown() override {
    // log_ is a member of the fixture and dies with it, so the sink pointer is taken back first;
    // otherwise a later log call would reach a destroyed object.
    platform::SetLogSink(nullptr);
    BoardSimTest::TearDown();
  }
  platform::RecordingLogSink log_;
};

TEST_F(BoardHostLibraryTest, LargestPublishedRecordAndLongestTextsReadAtTheirPlaces) {
  auto b = std::make_unique<nelvo::board>(std::filesystem::path(QVO_STAND_IN_LIBRARY));
  ASSERT_TRUE(b->LibraryLoaded());
  ASSERT_EQ(b->Open(), 0);

  const UnitDeviceInfo& info = b->DeviceInfo();
  // The conversion to std::string stops at the first zero byte, so an equal length shows that the
  // longest text is terminated and does not run on into the next field.
  EXPECT_EQ(std::string(info.productName), std::string(127, 'P'));
  EXPECT_EQ(std::string(info.serialNumber), std::string(10, 'N'));
  EXPECT_EQ(info.productID, 0x1234);
  EXPECT_EQ(info.deviceMajorVersion, 7);
  EXPECT_EQ(info.deviceMinorVersion, 11);
  EXPECT_EQ(info.usbSpeed, 3);

  EXPECT_TRUE(Logged(log_, "serial " + std::string(10, 'S') + " model 42\n"));
  // The product ID is logged in decimal: 0x1234 is 4096 + 512 + 48 + 4 = 4660. The N serial is the
  // device record's; the line above carries a different one, so a mix-up of the two would show.
  EXPECT_TRUE(Logged(log_, "product " + std::string(127, 'P') + " serial " +
                               std::string(10, 'N') + " product ID 4660 device version 7.11\n"));
  EXPECT_TRUE(Logged(log_, "board model 42 " + std::string(127, 'M') + "\n"));
  EXPECT_TRUE(Logged(log_, "OK_USBSPEED_SUPER \n"));
}

TEST_F(BoardHostLibraryTest, SimulatedUnitFillsThePublishedRecord) {
  auto b = std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY));
  ASSERT_EQ(b->Open(), 0);

  const UnitDeviceInfo& info = b->DeviceInfo();
  EXPECT_STREQ(info.productName, "QVO simulated capture unit");
  EXPECT_STREQ(info.serialNumber, "QVOSIM0001");
  EXPECT_EQ(info.productID, 1);
  EXPECT_EQ(info.deviceMajorVersion, 1);
  EXPECT_EQ(info.deviceMinorVersion, 0);
  EXPECT_EQ(info.usbSpeed, 2);
  EXPECT_TRUE(Logged(log_, "board model 1 QVO-SIM\n"));
  EXPECT_TRUE(Logged(log_, "OK_USBSPEED_HIGH \n"));
}

}  // namespace
}  // namespace qvo::test
