// The readers of files a user hands the script builder (BRA transactions,
// block lists, device descriptions, VCD traces, the update archive's check),
// each given a FIFO, a device node and a link to a FIFO: refused as a
// missing or unreadable file, at once. A FIFO gets a writer once the bound is
// over, so a reader that waits in its open fails instead of hanging.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plomar/generation/bra_file.h"
#include "plomar/model/device_file.h"
#include "plomar/model/module1.h"
#include "plomar/tools/core/block_list_text.h"
#include "plomar/trace/vcd_import.h"
#include "plomar/workspace/update_transfer.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

namespace fs = std::filesystem;

struct Reader {
  const char* name;
  std::function<int64_t(const fs::path&)> read;
  int64_t refused;  // its answer for a missing file
};

const Reader kReaders[] = {
    {"BRA transactions", [](const fs::path& f) { return Module1::LoadBRAPackets(f); }, -4},
    {"BRA transactions read aside",
     [](const fs::path& f) {
       std::vector<BRA> packets;
       return Module1::ReadBRAPackets(f, packets);
     },
     -4},
    {"block list",
     [](const fs::path& f) {
       std::vector<std::string> lines;
       return static_cast<int64_t>(tools::FileBlockLines(f, lines));
     },
     -4},
    {"device description",
     [](const fs::path& f) {
       std::vector<Device> devices;
       return ReadDeviceDescription(f, devices);
     },
     kDeviceFileInvalidFormat},
    {"VCD declarations",
     [](const fs::path& f) {
       VcdHeader header;
       return ReadVcdHeader(f, header);
     },
     kVcdNoFile},
    {"archive checksum", [](const fs::path& f) { return workspace::FileSha256(f).empty() ? int64_t{-1} : 0; }, -1},
};

TEST(ReaderRefusals, AFifoADeviceOrALinkToAFifoIsRefusedAtOnce) {
  qvo::test::TempBase base;
  const fs::path fifo = base.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path device = base.path() / "zero";
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);
  const fs::path link = base.path() / "link";
  fs::create_symlink(fifo, link);
  for (const Reader& r : kReaders) {
    for (const fs::path& given : {fifo, device, link}) {
      SCOPED_TRACE(std::string(r.name) + " given " + given.filename().string());
      qvo::test::PipeWriter unblock(fifo, std::chrono::seconds(20));
      EXPECT_EQ(r.read(given), r.refused);
      EXPECT_FALSE(unblock.Wrote()) << "the reader waited in the open of a FIFO";
    }
  }
}

}  // namespace
}  // namespace plomar
