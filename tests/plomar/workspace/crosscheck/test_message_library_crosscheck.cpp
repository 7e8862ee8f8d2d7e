// One debug message library read by the script builder's loader and by the
// analyzer's reader gives the same device, register and texts. The two
// differ only where the format is left loose: the analyzer takes a leading
// "+" as a flag and keeps names to 127 characters, and reads the device
// number in hexadecimal too, but message numbers in decimal only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "nelvo/backend/decode/message_library.h"
#include "plomar/workspace/message_library.h"
#include "tests/support/temp_base.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;

void ExpectSameTexts(const fs::path& file, int first, int last) {
  DebugMessageLibrary ours;
  ASSERT_TRUE(ReadMessageLibrary(file, ours));
  auto theirs = std::make_unique<nelvo::DebugMessageTable>();
  ASSERT_TRUE(nelvo::LoadDebugMessageLibrary(file, *theirs));
  EXPECT_EQ(ours.RegID, static_cast<int64_t>(theirs->registerAddress));
  EXPECT_EQ(ours.DevID, static_cast<int64_t>(theirs->device));
  for (int n = first; n <= last; ++n) {
    ASSERT_TRUE(theirs->IsNamed(n)) << n;
    const std::string flag = theirs->flags[n] == nelvo::kMessageNamedWithText ? "+" : "";
    EXPECT_EQ(ours.Texts[n], flag + theirs->Name(n)) << "message " << n;
  }
}

TEST(MessageLibraryCrossCheck, BothReadersGiveTheSameTexts) {
  qvo::test::TempBase base;
  const fs::path file = base / "qvo.msg";
  std::string text = "#device=14\r\n#registeraddress=0xFF00\r\n";
  const std::string shapes[] = {"Boot done",   "+Calibrating", "Gain %d@(D=14,R=0x0040,A=L) set",
                                "Level, high", "Mute on/off",  "Step 3 of 5"};
  for (int n = 0; n < 256; ++n) text += std::to_string(n) + ",\"" + shapes[n % 6] + " #" + std::to_string(n) + "\"\r\n";
  std::ofstream(file, std::ios::binary) << text;
  ExpectSameTexts(file, 0, 255);
}

// The analyzer's own fixture, past its comment line (a message line to this
// loader, which the analyzer skips).
TEST(MessageLibraryCrossCheck, AnalyzerFixture) {
  const fs::path file = fs::path(QVO_TEST_DATA) / "nelvo_backend/core/qvo.msg";
  DebugMessageLibrary ours;
  ASSERT_TRUE(ReadMessageLibrary(file, ours));
  auto theirs = std::make_unique<nelvo::DebugMessageTable>();
  ASSERT_TRUE(nelvo::LoadDebugMessageLibrary(file, *theirs));
  EXPECT_EQ(ours.RegID, static_cast<int64_t>(theirs->registerAddress));
  for (int n = 1; n <= 3; ++n) {
    const std::string flag = theirs->flags[n] == nelvo::kMessageNamedWithText ? "+" : "";
    EXPECT_EQ(ours.Texts[n], flag + theirs->Name(n)) << "message " << n;
  }
}

}  // namespace
}  // namespace plomar::workspace::test
