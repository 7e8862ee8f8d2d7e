#include "nelvo/backend/core/vsf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "nelvo/backend/core/trace_file.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

std::string FileText(const std::filesystem::path& p) { return platform::ReadFile(p).value_or("<missing>"); }

void WriteBytes(const std::filesystem::path& p, const std::string& b) {
  std::ofstream(p, std::ios::binary) << b;
}

// A small trace: frames of 200 bits (so keys wrap many times) and an end.
std::filesystem::path MakeTrace(const std::filesystem::path& p) {
  TraceWriter w;
  EXPECT_TRUE(w.Create(p));
  for (int i = 0; i < 5; ++i) {
    TraceRecordHead h;
    h.kind = kKindFrame;
    h.columns = 2;
    h.rows = 100;
    h.timeNs = static_cast<uint32_t>(i * 1000);
    std::vector<uint8_t> bits(200);
    for (size_t k = 0; k < bits.size(); ++k) bits[k] = (k * 7 + i) % 3 == 0;
    EXPECT_TRUE(w.Write(h, bits));
  }
  EXPECT_TRUE(w.WriteEnd(0, 5000));
  EXPECT_TRUE(w.Close());
  return p;
}

TEST(Vsf, SaveThenLoadRestoresTheTraceByteForByte) {
  qvo::test::TempBase base;
  auto trace = MakeTrace(base / "t.ktr");
  Vsf vsf;
  platform::SeedRand(1);
  ASSERT_EQ(vsf.Save(trace, base / "t.vsf"), 1);
  platform::SeedRand(99);
  ASSERT_EQ(vsf.Save(trace, base / "u.vsf"), 1);
  const std::string original = FileText(trace);
  const std::string a = FileText(base / "t.vsf");
  const std::string b = FileText(base / "u.vsf");
  ASSERT_EQ(a.size(), original.size() + Vsf::kFillerSize);
  EXPECT_NE(a.substr(0, Vsf::kFillerSize), b.substr(0, Vsf::kFillerSize));  // filler differs
  EXPECT_EQ(a.substr(Vsf::kFillerSize), b.substr(Vsf::kFillerSize));        // scrambled trace does not
  EXPECT_NE(a.substr(Vsf::kFillerSize), original);
  // The key repeats every 62 bytes: byte i and byte i + 62 use the same key.
  for (size_t i = 0; i + 62 < original.size(); i += 31) {
    EXPECT_EQ(original[i] ^ a[Vsf::kFillerSize + i], original[i + 62] ^ a[Vsf::kFillerSize + i + 62]);
  }
  ASSERT_EQ(vsf.Load(base / "u.vsf", base / "back.ktr"), 1);
  EXPECT_EQ(FileText(base / "back.ktr"), original);
}

TEST(Vsf, EmptyTraceGivesFillerOnly) {
  qvo::test::TempBase base;
  WriteBytes(base / "e.ktr", "");
  Vsf vsf;
  ASSERT_EQ(vsf.Save(base / "e.ktr", base / "e.vsf"), 1);
  EXPECT_EQ(platform::FileSize(base / "e.vsf"), Vsf::kFillerSize);
  ASSERT_EQ(vsf.Load(base / "e.vsf", base / "e2.ktr"), 1);
  EXPECT_EQ(FileText(base / "e2.ktr"), "");
}

TEST(Vsf, ShortOrDamagedViewerFilesAreRefused) {
  qvo::test::TempBase base;
  auto trace = MakeTrace(base / "t.ktr");
  Vsf vsf;
  ASSERT_EQ(vsf.Save(trace, base / "t.vsf"), 1);
  const std::string good = FileText(base / "t.vsf");

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"100 bytes", good.substr(0, 100)},
      {"cut in a payload", good.substr(0, good.size() - 30)},
      {"cut in a head", good.substr(0, Vsf::kFillerSize + 20)},
      {"head damaged", [&] {
         std::string d = good;
         d[Vsf::kFillerSize + 9] ^= 0x40;  // payload length byte
         return d;
       }()},
      {"type damaged", [&] {
         std::string d = good;
         d[Vsf::kFillerSize] ^= 0x07;
         return d;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(base / "bad.vsf", c.bytes);
    WriteBytes(base / "out.ktr", "old");
    EXPECT_EQ(vsf.Load(base / "bad.vsf", base / "out.ktr"), 0);
    // The trace it would have replaced stays.
    EXPECT_EQ(FileText(base / "out.ktr"), "old");
    EXPECT_FALSE(std::filesystem::exists(base / "out.ktr.part"));
  }
  EXPECT_EQ(vsf.Load(base / "missing.vsf", base / "out2.ktr"), 0);
  EXPECT_FALSE(std::filesystem::exists(base / "out2.ktr"));
  EXPECT_EQ(vsf.Save(base / "missing.ktr", base / "m.vsf"), 0);
  EXPECT_FALSE(std::filesystem::exists(base / "m.vsf"));
  EXPECT_EQ(vsf.Save(trace, base / "no" / "dir.vsf"), 0);
}


}  // namespace
}  // namespace nelvo
