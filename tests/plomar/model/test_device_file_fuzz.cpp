// Mutated device description files: whatever the reader takes whole and the
// writer can carry is written again, and the written file reads back to the
// same bytes. Seeded; QVO_FUZZ_ITERATIONS runs more by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/model/device_file.h"
#include "tests/support/line_mutator.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const fs::path kDeviceFileFuzzData = fs::path(QVO_TEST_DATA) / "plomar_model";

// CR, LF and CR LF each end one line, so "a\r\nb" gives two lines and not three. A last line
// without an end is kept, and an end at the very end of the text adds no empty line.
Lines SplitLines(const std::string& text) {
  Lines lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Ends every line with CR LF, so mixed line ends in a fixture become uniform before reading.
std::string JoinLines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The writer's text of every device, one file after the other.
std::string Written(const std::vector<Device>& devices) {
  const DeviceFileStamp stamp;
  std::string text;
  for (const Device& d : devices) text += DeviceDescriptionText(d, stamp);
  return text;
}

TEST(DeviceReaderFuzz, ReadWriteAndReadAgainTheSame) {
  qvo::test::TempBase base;
  std::vector<Lines> fixtures;
  for (const fs::path& file : {kDeviceFileFuzzData / "Dev_012A_0007.xml", kDeviceFileFuzzData / "libs" / "dev_0abc_0001.XML",
                               kDeviceFileFuzzData / "libs" / "other.xml"}) {
    const std::string text = platform::ReadFile(file).value_or(std::string());
    ASSERT_FALSE(text.empty()) << file;
    fixtures.push_back(SplitLines(text));
  }
  // The extra lines aim at the reader's limits: an ID of eight bytes, numbers beyond 32 and 64
  // bits, a range that ends before it starts, and broken pieces such as a lone quote.
  qvo::test::LineMutator mutate(
      917, {"", "<Device Name=\"D\" DeviceID=\"0x0102030405060708\" IconFile=\"d.png\">", "</Device>",
            "<Port ID=\"3\" Type=\"2\" Name=\"P\" IconFile=\"p.png\" >", "</Port>", "<Port ID=\"-9223372036854775808\" >",
            "<PortReg Name=\"DPn_HCtrl\" Implemented=\"1\" PresetValue=\"0x1FF\" />",
            "<Range StartAddress=\"0x10\" EndAddress=\"0x1\" Name=\"R\" />",
            "<Register Address=\"0x123456789\" Attribute=\"RO\" Name=\"G\" >", "</Register>",
            "<BitField Name=\"B\" StartBit=\"300\" StopBit=\"99999999999999999999\" />", "Name=\"", "\"", "<PORT "});
  const fs::path file = base.path() / "tmp" / "fuzz.xml";
  size_t accepted = 0;
  const int iterations = qvo::test::FuzzIterations(300);
  for (int i = 0; i < iterations; ++i) {
    // The fixtures take turns by iteration number, so 0, 3 and 6 start from the golden file.
    const Lines input = mutate(fixtures[static_cast<size_t>(i) % fixtures.size()]);
    ASSERT_TRUE(platform::AtomicWrite(file, JoinLines(input)));
    std::vector<Device> first;
    const int64_t read = ReadDeviceDescription(file, first);
    // Damaged input may be refused in these two ways; any other code, such as "not found", is a
    // failure.
    ASSERT_TRUE(read == kDeviceFileDone || read == kDeviceFileReadError || read == kDeviceFileInvalidFormat)
        << "iteration " << i;
    // The saver refuses texts the format cannot carry.
    // No device, no file to write.
    if (read != kDeviceFileDone || first.empty() ||
        !std::all_of(first.begin(), first.end(), [](const Device& d) { return DeviceTextsAllowed(d); })) {
      continue;
    }
    ++accepted;
    const std::string written = Written(first);
    ASSERT_TRUE(platform::AtomicWrite(file, written));
    std::vector<Device> second;
    ASSERT_EQ(ReadDeviceDescription(file, second), kDeviceFileDone) << "iteration " << i;
    ASSERT_EQ(second.size(), first.size()) << "iteration " << i;
    // Texts are compared, not the input, because the first read may change values: a start bit of
    // 300 becomes 44, is written as 44 and must then stay 44.
    ASSERT_EQ(Written(second), written) << "iteration " << i;
  }
  // Guards against a run that passes because nearly all input was refused: with 300 iterations
  // more than 75 must complete the round trip.
  EXPECT_GT(accepted, static_cast<size_t>(iterations) / 4);
}

}  // namespace
}  // namespace plomar
