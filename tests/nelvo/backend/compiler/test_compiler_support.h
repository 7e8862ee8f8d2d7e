/*
 * Supplies the fixture with which compiler tests turn XML text into checkable results. Compile
 * saves the text, and CompilePath runs an ImportXml that reports to the RecordingHost, reads the
 * written files back and has ParseScript split the script into records. The returned Compiled owns
 * copies of all that, so several can be compared within one test. host_ lives for the whole test
 * and its counters and lists add up over compiles, while loops_, hardware_ and compiler_ show the
 * latest one.
 */
#pragma once
// Shared helpers of the traffic compiler tests: a recording host, a compile
// of XML text in a fresh base folder, and readers of what it wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/compiler_host.h"
#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tests/support/temp_base.h"

namespace nelvo::test {

class RecordingHost : public CompilerHost {
 public:
  void StoreSettings(const CompilerHardware& h, const CompilerRegisters& r) override {
    // Keeps the last settings stored; `stores` tells how many times that happened.
    hardware = h;
    registers = r;
    ++stores;
  }
  void PushConfiguration() override { ++pushes; }
  void SetFramerOff() override { framerOff = true; }
  uint32_t ReadFpgaRegister(uint32_t address) override {
    reads.push_back(address);
    // The answer carries the address, so a test can tell which register a value came from: address
    // 0x10 reads as 0xABCD0010. Addresses above 0xFFFF would mix with the upper half.
    return 0xABCD0000u | address;
  }
  void WriteFpgaRegister(uint32_t address, uint32_t value) override { writes.push_back({address, value}); }
  void SetPaths(const CompiledPaths& p) override { paths = p; }
  CompilerTgState TgState() override { return tgState; }

  CompilerHardware hardware;
  CompilerRegisters registers;
  int stores = 0;
  int pushes = 0;
  bool framerOff = false;
  std::vector<uint32_t> reads;
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  CompiledPaths paths;
  CompilerTgState tgState;
};

// Reads four bytes in the byte order of the machine, from any alignment. The caller must make sure
// that at + 4 lies within the string, as nothing here checks it.
inline uint32_t U32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

struct ScriptRecord {
  uint8_t kind = 0;
  std::string head;
  std::string data;
  std::string index;
};

struct Compiled {
  std::string tg;
  std::string image;  // tg without its header
  std::string sws;
  std::string idx;
  std::string log;
  std::string errorLog;
  int errors = 0;
  std::vector<ScriptRecord> records;

  std::vector<uint8_t> Kinds() const {
    std::vector<uint8_t> k;
    for (const auto& r : records) k.push_back(r.kind);
    return k;
  }
  // The pointer leads into `records`, so it holds only while this Compiled lives and the vector is
  // unchanged. A null result means there is no such record.
  const ScriptRecord* First(uint8_t kind) const {
    for (const auto& r : records) {
      if (r.kind == kind) return &r;
    }
    return nullptr;
  }
  size_t Count(uint8_t kind) const {
    size_t n = 0;
    for (const auto& r : records) n += r.kind == kind;
    return n;
  }
};

inline std::vector<ScriptRecord> ParseScript(const std::string& sws, const std::string& idx) {
  std::vector<ScriptRecord> out;
  size_t at = 0;
  size_t i = 0;
  // A record is a 44-byte head, with its kind in byte 1 and the data length at offset 8, followed
  // by the data. With a length of 6 the next head starts at 50. A length that runs past the end
  // yields the bytes there are and ends the loop.
  while (at + 44 <= sws.size()) {
    ScriptRecord r;
    r.head = sws.substr(at, 44);
    r.kind = static_cast<uint8_t>(r.head[1]);
    const uint32_t len = U32(r.head, 8);
    r.data = sws.substr(at + 44, len);
    // Entry i of the index file, 136 bytes long, belongs to record i. If the index is too short,
    // the record's index stays empty.
    if (i * 136 + 136 <= idx.size()) r.index = idx.substr(i * 136, 136);
    out.push_back(r);
    at += 44 + len;
    ++i;
  }
  return out;
}

class CompilerFixture : public ::testing::Test {
 protected:
  // Seeding before each test makes the platform's random numbers repeatable, whatever test ran
  // earlier.
  void SetUp() override { platform::SeedRand(1); }

  // Compiles the XML text saved under `name` (relative to the base folder).
  Compiled Compile(const std::string& xml, const std::string& name = "tmp/traffic.xml") {
    const auto path = base_ / name;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(platform::AtomicWrite(path, xml));
    return CompilePath(path);
  }

  Compiled CompilePath(const std::filesystem::path& path) {
    auto x = std::make_unique<ImportXml>(&host_);
    x->SetXmlPath(path.string());
    int out = -1;
    x->Compile(out);
    EXPECT_EQ(out, 0);
    Compiled c;
    std::string errorFile;
    c.errors = x->GetErrors(errorFile);
    loops_ = x->loopTable();
    hardware_ = x->hardware();
    // Kept after the compile so that tests can query it; the assignment destroys the compiler of
    // the previous call.
    compiler_ = std::move(x);
    c.tg = platform::ReadFile(host_.paths.tgFile).value_or("");
    // A file shorter than the header leaves the image empty, where substr would throw if the start
    // lay past the end.
    if (c.tg.size() >= kTgHeaderBytes) c.image = c.tg.substr(kTgHeaderBytes);
    const auto tmp = platform::Folder("tmp");
    c.sws = platform::ReadFile(tmp / "script.sws").value_or("");
    c.idx = platform::ReadFile(tmp / "script.idx").value_or("");
    c.log = platform::ReadFile(base_ / "import_log.txt").value_or("");
    c.errorLog = platform::ReadFile(base_ / "import_error.txt").value_or("");
    c.records = ParseScript(c.sws, c.idx);
    return c;
  }

  static std::string Doc(const std::string& body, const std::string& init = "") {
    // `init` lands inside the Init element and `body` after it. Both are inserted as they are, so
    // broken markup reaches the compiler unchanged.
    return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" + init + "</Init>\r\n" + body +
           "</Generate>\r\n";
  }

  qvo::test::TempBase base_;
  RecordingHost host_;
  LoopControlTable loops_;
  CompilerHardware hardware_;
  // Declared after host_ and therefore destroyed before it, since the compiler was given a pointer
  // to host_.
  std::unique_ptr<ImportXml> compiler_;
};

// Image bytes of a 48 x 2 frame at clock gear 1 whose only data is the
// control word `cw` in column 0: one byte per row, the row's bit in bit 0
// and the clock-high nibble of the odd slot in the high half.
inline std::string Frame48x2(const uint8_t cw[6], bool wrongParity = false) {
  std::string out(48, '\0');
  for (int k = 0; k < 48; ++k) {
    // Takes the bits of cw from the highest down, one per row: with cw[0] = 0x80, row 0 becomes
    // 0x21 and row 1 stays 0x20.
    const int bit = (cw[k / 8] >> (7 - k % 8)) & 1;
    out[static_cast<size_t>(k)] = static_cast<char>(0x20 | bit);
  }
  // Row 44 becomes 0xA0 plus its data bit, or 0xE0 with wrong parity, so the two variants differ
  // in bit 6 of this one byte.
  out[44] = static_cast<char>(out[44] | (wrongParity ? 0xC0 : 0x80));
  out[45] = static_cast<char>(out[45] | 0x04);
  return out;
}

}  // namespace nelvo::test
