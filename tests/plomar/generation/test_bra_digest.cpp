// The blocks and the .bra image of a transaction file with every packet kind,
// for streams of three shapes, against digests of results known good: the
// generator plays these files, so a faster builder or writer must not move a
// single byte of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_base.h"

namespace plomar::Module1 {
namespace {

// Writes, reads and idles: automatic and fixed bytes per block, idle gaps,
// the stream's own slave, a count with padding, several hundred packets.
std::string Transactions() {
  std::string t;
  uint32_t address = 0x1000;
  int value = 0;
  for (int k = 0; k < 300; ++k) {
    const int kind = k % 6;
    std::string attrs;
    switch (kind) {
      case 0:
        attrs = "CMD=\"Write\" SID=\"2\" NV=\"4\" NI=\"1\"";
        break;
      case 1:
        attrs = "CMD=\"Read\" SID=\"255\" NV=\"2\" NI=\"0\" BPB=\"3\"";
        break;
      case 2:
        attrs = "CMD=\"Idle\" NV=\"3\"";
        break;
      case 3:
        attrs = "CMD=\"write\" NV=\"1\" NI=\"2\" BPB=\"AUTO\" NB=\"40\"";
        break;
      case 4:
        attrs = "CMD=\"Write\" SID=\"5\" NV=\"3\" NI=\"3\" BPB=\"7\"";
        break;
      default:
        attrs = "CMD=\"Read\" SID=\"9\" NV=\"1\"";
        break;
    }
    t += "<BRA " + attrs + " START=\"0x" + std::to_string(address) + "\">\n<ValueList>\n";
    const int values = kind == 2 ? 0 : 20 + (k * 37) % 300;
    for (int v = 0; v < values; ++v) t += std::to_string((value++ * 7) % 256) + "\n";
    // A write short of its NB is not built: its zeros are written out.
    if (kind == 3)
      for (int v = values; v < 40; ++v) t += "0\n";
    t += "</ValueList>\n</BRA>\n";
    address += 0x100;
  }
  return t;
}

class BraDigest : public ::testing::Test {
 protected:
  void TearDown() override { ResetGlobals(); }

  static void SetUpStream(int64_t rowCode, int64_t columnCode, int64_t interval, int64_t hstart, int64_t hstop) {
    Stream& s = test::SetUpBraStream(interval, columnCode, hstart, hstop, interval);
    (void)s;
    Streams[0]->iFrameRows = rowCode;
  }

  // Every field of every block, as text.
  static std::string BlockText() {
    std::string out;
    for (const BRABlockView b : BRABlocks) {
      for (uint8_t h : b.Header) out += std::to_string(h) + ",";
      out += "|" + std::to_string(b.HeaderCRC) + "|" + std::to_string(b.HeaderResponse) + "|";
      for (uint8_t d : b.DataBytes) out += std::to_string(d) + ",";
      out += "|" + std::to_string(b.DataCRC) + "|" + std::to_string(b.FooterResponse) + "|" +
             std::to_string(b.Frame) + "\n";
    }
    return out;
  }

  static std::string Digest(const std::string& bytes) {
    return std::to_string(bytes.size()) + " " + qvo::test::Sha256(bytes);
  }

  qvo::test::TempBase base_;
};

TEST_F(BraDigest, BlocksAndImagesOfThreeStreamShapes) {
  const auto txn = base_ / "regs.xml";
  {
    std::ofstream out(txn, std::ios::binary);
    out << Transactions();
  }
  struct Shape {
    const char* name;
    int64_t rowCode, columnCode, interval, hstart, hstop;
    const char* blocks;
    const char* image;
  } shapes[] = {
      {"48x2, every slot", 0, 0, 96, 0, 1,
       "891970 2d189bef8609343fd7a26add02ed6edee275239238bb200d692f4c1f50b482d1",
       "2418048 d93b9f681891f8a7d607249c4b2005e411525f2f22508572ffa96a9f1386b9a4"},
      {"48x4, columns 2 and 3 every 128 slots", 0, 1, 128, 2, 3,
       "891970 2d189bef8609343fd7a26add02ed6edee275239238bb200d692f4c1f50b482d1",
       "2418048 59d892ff515ad25b7b33c3ddd68535b6e4c453a79101dac40e761b92bb9acb41"},
      {"64x8, every slot", 3, 3, 512, 0, 7,
       "303071 19334e2d7a59e696e6d824a247aba449d4b4352f455d87bd7f43063d7d62222f",
       "737536 71fd7880b77b0f33517e5ae2910cf80b25af36850a6b7af94a5d9b7fc5e42ec6"},
  };
  for (const Shape& s : shapes) {
    SetUpStream(s.rowCode, s.columnCode, s.interval, s.hstart, s.hstop);
    ASSERT_EQ(LoadBRAPackets(txn), 0) << s.name;
    ASSERT_EQ(BuildBRABlocks("A0", 4), 0) << s.name;
    ASSERT_TRUE(PrepareSlotMap("A0")) << s.name;
    const auto bra = base_ / "regs-A0.bra";
    ASSERT_EQ(SaveBRAFile(bra), 0) << s.name;
    std::ifstream in(bra, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Digest(BlockText()), s.blocks) << s.name;
    EXPECT_EQ(Digest(image), s.image) << s.name;
  }
}

}  // namespace
}  // namespace plomar::Module1
