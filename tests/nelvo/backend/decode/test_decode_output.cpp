// The bytes a decode writes: every file of the output folder, for a trace with
// every record kind and three active data ports, for the same trace with the
// older heads, and for a live view, against digests of files known good. The
// views, exports and tools read these files, so a faster decode must not move
// a single byte of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "platform/base.h"
#include "platform/files.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

using qvo::test::Sha256;

using test::Access;
using test::Ping;

// ---------------------------------------------------------------- SHA-256


TEST(DecodeOutput, Sha256OfKnownTexts) {
  // The decode tables below rest on this hash, so it is checked first against fixed digests. The
  // digest of the empty text comes back in those tables as "0 e3b0...", the row of a file that is
  // created but holds nothing.
  EXPECT_EQ(Sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 1000 bytes do not fit one 64-byte SHA-256 block: 15 full blocks leave 40 bytes, which go into
  // a sixteenth with the padding. The two shorter texts need a single block, so this case alone
  // tests the chaining from block to block.
  EXPECT_EQ(Sha256(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

// ---------------------------------------------------------------- fixture

// Size and digest of every file in the folder but the trace.
std::map<std::string, std::string> Digests(const std::filesystem::path& folder, const std::string& skip) {
  // The directory iterator gives files in no fixed order. The map sorts them by name, so printed
  // tables come out in the same order on each run.
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == skip || !entry.is_regular_file()) continue;
    // A file that cannot be read counts as one of zero bytes, so it differs from a golden row with
    // a size above 0 instead of stopping the loop.
    const std::string bytes = platform::ReadFile(entry.path()).value_or("");
    // The text has the form of the golden rows, such as "736 55d9...". With the size in front, a
    // mismatch shows at once whether the length changed or just the content.
    out[name] = std::to_string(bytes.size()) + " " + Sha256(bytes);
  }
  return out;
}

// Device 1 sets up three ports in column 1, one window per frame: port 1 rows
// 0..15, port 2 rows 16..31 (16-bit words), port 3 row 32 (one bit).
std::vector<DecodedControlWord> PortSetup() {
  std::vector<DecodedControlWord> setup;
  for (int p = 1; p <= 3; ++p) {
    // The port number sits above the low byte of the register address: port 2 has base 0x200, so
    // its start row goes to 0x224.
    const uint32_t base = static_cast<uint32_t>(p) << 8;
    // The register takes the word length less one: 15 for the 16-bit words of ports 1 and 2, 0 for
    // the single bit of port 3.
    setup.push_back(Access(kOpWrite, 1, base | 0x03, p == 3 ? 0 : 15));
    // The interval is also written less one. 95 stands for 96 slots, which is 2 columns x 48 rows,
    // hence one window per frame in the fixture's usual shape. In the 4 x 64 frames of 256 slots
    // the windows no longer line up with the frames.
    setup.push_back(Access(kOpWrite, 1, base | 0x22, 95));
    // Start rows 0, 16 and 32 keep the three windows apart, so each port takes different bits from
    // the same column.
    setup.push_back(Access(kOpWrite, 1, base | 0x24, static_cast<uint8_t>((p - 1) * 16)));
    setup.push_back(Access(kOpWrite, 1, base | 0x26, 0x11));
    // The channel enable comes last, after the length, interval, offset and columns of the port
    // are in place.
    setup.push_back(Access(kOpWrite, 1, base | 0x20, 0x01));
  }
  return setup;
}

// The control words of the fixture in order, with the record kinds between
// them given by the writer below.
struct OutputFixture {
  // The writer and the live test pick words by index, so inserting one shifts their special cases
  // as well as the digests. Index 0 is the first ping, 1..5 the ID reads, 6 the number write,
  // 7..21 the port setup, 22 the SSP, 23..62 the mixed run, 63 the bank select, 64..66 the clock
  // stop and restart, 67 the interrupt, 68 the NAK, 69 the missing reply, 70 the invalid op code,
  // 71..100 pings and 101 the last ping.
  std::vector<DecodedControlWord> words;
  OutputFixture() {
    words.push_back(Ping({1}));
    // Five ID bytes read from registers 0x50 to 0x54. Bytes 1 and 2 form manufacturer 0x025D,
    // bytes 3 and 4 part 0x0711.
    const uint8_t id[5] = {0x10, 0x02, 0x5D, 0x07, 0x11};
    for (int k = 0; k < 5; ++k) words.push_back(Access(kOpRead, 0, 0x50 + k, id[k]));
    // 0x15 gives the device answering at number 0 its own number, 5, and puts it in group 1. It
    // has to follow the ID reads, which are addressed to device 0.
    words.push_back(Access(kOpWrite, 0, 0x46, 0x15));
    for (const auto& w : PortSetup()) words.push_back(w);
    words.push_back(Ping({1, 1}, true));               // SSP
    // i = 0, 7, 14, 21, 28 and 35 give six reads, from 0x1000 up to 0x1023, and the other 34 words
    // are pings. The run mixes frames that the ping-free index keeps with frames it can drop.
    for (int i = 0; i < 40; ++i) words.push_back(i % 7 == 0 ? Access(kOpRead, 1, 0x1000 + i, i) : Ping({1, 1}));
    words.push_back(Access(kOpWrite, 0, 0x60, 0x00));  // bank select
    words.push_back(Access(kOpWrite, 0, 0x44, 0x02));  // clock stop request
    words.push_back(Ping({1, 1}));                     // clock stops
    words.push_back(Ping({1, 1}));                     // clock restarts
    words.push_back(Ping({1, 2}, false, true));        // interrupt, preq
    words.push_back(Access(kOpWrite, 3, 0x10, 0x99, false, true));  // NAK
    words.push_back(Access(kOpRead, 4, 0x20, 0x01, false, false));  // no reply
    DecodedControlWord bad = Ping({1, 1});
    bad.opCode = 5;
    // The frames are built from the raw bytes, so the changed op code has to be encoded into them
    // again; otherwise the word would go out as the plain ping it was copied from.
    ControlWord::Encode(bad);
    words.push_back(bad);                               // invalid op code
    for (int i = 0; i < 30; ++i) words.push_back(Ping({1, 1}));
    words.push_back(Ping({0, 1}));                      // device 0 leaves
  }
};

// Frames with the port bits from a fixed sequence, and between them one
// record of every other kind; some records carry a payload.
void WriteFixtureTrace(const std::filesystem::path& path, bool legacy) {
  TraceWriter writer;
  // A fatal assertion leaves just the function it stands in, which must return void. Here that is
  // this helper and, further down, the put lambda; the calling test goes on, marked as failed.
  ASSERT_TRUE(writer.Create(path));
  const OutputFixture fixture;
  // A fixed seed makes the port bits the same on every run and for both head formats, as the
  // digests require.
  uint32_t seed = 99;
  uint64_t ns = 0;
  auto put = [&](TraceRecordHead h, const uint8_t* payload, size_t length) {
    // The running time is split into whole milliseconds and the nanoseconds left over. Frame 60 is
    // at 60 x 20833 = 1249980 ns, written as 1 ms and 249980 ns.
    h.timeMs = static_cast<uint32_t>(ns / 1000000);
    h.timeNs = static_cast<uint32_t>(ns % 1000000);
    if (legacy) {
      // Older heads are 28 bytes instead of 40. The decoder takes the control word of such a frame
      // from the payload bits, so the slots must carry it too, not just the head.
      h.type = 1;
      ASSERT_TRUE(writer.WriteLegacy(h, payload, length));
    } else {
      ASSERT_TRUE(writer.Write(h, payload, length));
    }
  };
  // Events take the running time, which has already moved on past the frame before them. The
  // trigger after frame 20 is thus stamped 21 x 20833 = 437493 ns, the same as frame 21.
  auto event = [&](uint8_t kind, uint32_t frameId = 0, size_t length = 0) {
    TraceRecordHead h;
    h.kind = kind;
    h.frameId = frameId;
    h.flags = kind == kKindUnframed ? kTraceFlagStaticSyncLost : 0;
    std::vector<uint8_t> payload(length);
    // The product wraps at 256: byte 36 is 252 and byte 37 is 3. The payload is therefore fixed,
    // and not all zeros.
    for (size_t i = 0; i < length; ++i) payload[i] = static_cast<uint8_t>(i * 7);
    put(h, payload.data(), length);
  };
  std::vector<uint8_t> slots(kFrameSlots);
  for (size_t i = 0; i < fixture.words.size(); ++i) {
    const DecodedControlWord& w = fixture.words[i];
    // Two frames of another shape and one frame without bits.
    const int columns = (i == 70 || i == 71) ? 4 : 2;
    const int rows = (i == 70 || i == 71) ? 64 : 48;
    const size_t n = i == 75 ? 0 : static_cast<size_t>(columns * rows);
    // The buffer is shared by all frames. Clearing it whole removes the control word and port bits
    // of the frame before, which may have had another shape.
    std::fill(slots.begin(), slots.end(), 0);
    for (size_t s = 0; s < n; ++s) {
      // The sequence moves on for column 0 too, although its bit is not used there, so the seed
      // after a frame depends on the slot count alone. Column 0 stays 0 until the control word is
      // placed in it.
      seed = seed * 1103515245u + 12345u;
      if (s % columns != 0) slots[s] = (seed >> 16) & 1;
    }
    ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    cw.PlaceBits(w.raw, columns);
    TraceRecordHead h;
    h.kind = kKindFrame;
    h.columns = static_cast<uint8_t>(columns);
    h.rows = static_cast<uint32_t>(rows);
    h.gpi = static_cast<uint8_t>(i & 3);
    h.flags = i == 80 ? kTraceFlagParity : (i == 81 ? kTraceFlagDynamicSyncLost | kTraceFlagRecovered : 0);
    std::memcpy(h.controlBytes, w.raw, 6);
    put(h, slots.data(), n);
    // One long gap after frame 60 breaks the even spacing: frame 61 is at 1249980 + 500000 =
    // 1749980 ns.
    ns += i == 60 ? 500000 : 20833;

    switch (i) {
      case 20: event(kKindTrigger, 1); break;
      case 25: event(kKindIdle); break;
      case 30: event(kKindUnframed, 0, 300); break;
      case 31: event(12); break;
      // Kind 13 is passed over with its payload and leaves no index record, while kind 12 above
      // gives one with its time.
      case 32: event(13, 0, 64); break;
      case 33: event(kIdxGap); break;
      case 34: event(kIdxBoot); break;
      case 35: event(kIdxPause); break;
      case 36: event(kIdxFrameEvent, 5); break;
      case 37: event(kIdxGuide, 6); break;
      case 38: event(kIdxData, 7, 16); break;
      case 39: event(kKindTrigger, 2); break;
      case 40: event(40, 3); break;
      default: break;
    }
  }
  TraceRecordHead end;
  end.kind = kKindEnd;
  // The loop has added one period too many. Taking it back puts the end record at the time of the
  // last frame: 100 x 20833 + 500000 = 2583300 ns.
  ns -= 20833;
  put(end, nullptr, 0);
  writer.Close();
}

struct Golden {
  const char* name;
  const char* sizeAndDigest;
};

// The comparison runs both ways, so an extra file fails as much as a missing or changed one. No
// check is fatal, and one run reports all differences.
void ExpectFiles(const std::map<std::string, std::string>& got, const std::vector<Golden>& want) {
  std::map<std::string, std::string> expected;
  for (const Golden& g : want) expected[g.name] = g.sizeAndDigest;
  for (const auto& [name, digest] : got) {
    const auto it = expected.find(name);
    if (it == expected.end()) {
      ADD_FAILURE() << "unexpected file " << name << " (" << digest << ")";
    } else {
      EXPECT_EQ(digest, it->second) << name;
    }
  }
  for (const auto& [name, digest] : expected) EXPECT_TRUE(got.count(name)) << "missing " << name;
}

// Rows are printed as C++ initialisers with the indent of the tables here, ready to replace them
// after an intended change of the output.
void PrintTable(const std::map<std::string, std::string>& got) {
  for (const auto& [name, digest] : got) std::printf("      {\"%s\", \"%s\"},\n", name.c_str(), digest.c_str());
}

TEST(DecodeOutput, TraceWithEveryRecordKind) {
  qvo::test::TempBase base;
  // The device tables outlive a decode. Devices left by an earlier test would change what is
  // decoded here, and the digests with it.
  test::ResetBusTables();
  const auto folder = base / "out";
  std::filesystem::create_directories(folder);
  WriteFixtureTrace(folder / "fixture.ktr", false);
  ASSERT_EQ(DecodeTraceFile(folder / "fixture.ktr", DecodeControl{}, false, folder), 0);
  const auto got = Digests(folder, "fixture.ktr");
  // Printing comes before the comparison, so the new rows appear even when the old ones no longer
  // match.
  if (std::getenv("QVO_PRINT_DIGESTS") != nullptr) PrintTable(got);
  ExpectFiles(got, {
      {"component.idx", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"data.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"data_dev_1_port_1.bin", "736 55d93708ce1c7c8b48443fa665f906106df5d8e773d1e5bda4b57c0d03bf3ffa"},
      {"data_dev_1_port_1.idx", "808 2cfd4d1122be076bd425b0c1482b9d8952691307545367d28334cb95adf7be6c"},
      {"data_dev_1_port_2.bin", "656 4e5b84b97208afd7ff2b0974c0995aac539e6f3cc77fba91ea82de4aa4d40003"},
      {"data_dev_1_port_2.idx", "808 3f97b89e70d59153c78d574d9bc3f690a759101d42c02c1e64c81e4bc887528c"},
      {"data_dev_1_port_3.bin", "770 1d17702909752bc9d2ef595c38f6a8b581cfd65ad5c7e5aae63f655544a7d984"},
      {"data_dev_1_port_3.idx", "808 2ed62837c3fd431634f9a768f8f3639a0fd1ce5c0e0ae45fc23da0fa205136bd"},
      // Device 4's port 0 keeps its window at column 0: it takes rows 48..63 of
      // the two 64-row frames only.
      {"data_dev_4_port_0.bin", "260 b92d9d384a447dfa69ba8a43bdff502df7d4fe1b3c9adb27d3e225dff3813b48"},
      {"data_dev_4_port_0.idx", "808 100711617952cf6bb68d700d7447136c6d31c72e6f15392da50f1ce965d46ae9"},
      {"dataidx.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"dataprop.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"enum.idx", "1904 08494249dff0468848cf31602e5dc25c076034d42c20aa85243bf0478f54c4e9"},
      {"errors.idx", "408 472fbc81cad34a64ac490b7a8de9eedc35d0edc479f14133d22faba4a2dea54c"},
      {"history.bin", "7392 11110f52415489d601bdf0f6024a1bc11bb5541115cbfc93474163249a9ee994"},
      {"history.idx", "20000 bfe9920d4d08736ff7a87ac2e59376d53f6368f2107e145d11fc256fea9f0027"},
      {"int.idx", "136 8ec8084cccc4871c5ade741cbd9de3afa4e85476d7c36a66f97b5ccd732b1566"},
      {"search.txt", "3690 bc7f70a108477404ca58121ac2104de7eb9097ac85e60d893172f420c6a7508e"},
      {"sf.idx", "15232 f7f72026d5ccd055c103e58f89669d9d112350f1bf86abba246f6565184a7184"},
      {"sf_nolost.idx", "14960 d530c6f5fb5942febb8b1de273ecd60f7b96135e3b27c754875aadeaeb05a211"},
      {"sf_noping.bin", "6528 af9d3976a1aaa6a61aeec4c3f4d13f75fe88612616463f4e9e97cc0a0847a058"},
      {"ssp.idx", "1632 3e8674a798f9689b4b6f3b3eb3f47cd533c95572348026e7a13ff5cbddfe6d60"},
      {"totidx.bin", "1792 48c5f54acad581703a7ad105958338708d914eb2f0b70a07883c1c89577a2c0d"},
  });
}

TEST(DecodeOutput, OlderHeads) {
  qvo::test::TempBase base;
  test::ResetBusTables();
  const auto folder = base / "out";
  std::filesystem::create_directories(folder);
  WriteFixtureTrace(folder / "fixture.ktr", true);
  // The third argument goes with the older heads. Port data, history files and totidx.bin match
  // the table above; sf.idx keeps its size but not its digest, and enum.idx grows from 14 to 16
  // records of 136 bytes.
  ASSERT_EQ(DecodeTraceFile(folder / "fixture.ktr", DecodeControl{}, true, folder), 0);
  const auto got = Digests(folder, "fixture.ktr");
  if (std::getenv("QVO_PRINT_DIGESTS") != nullptr) PrintTable(got);
  ExpectFiles(got, {
      {"component.idx", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"data.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"data_dev_1_port_1.bin", "736 55d93708ce1c7c8b48443fa665f906106df5d8e773d1e5bda4b57c0d03bf3ffa"},
      {"data_dev_1_port_1.idx", "808 2cfd4d1122be076bd425b0c1482b9d8952691307545367d28334cb95adf7be6c"},
      {"data_dev_1_port_2.bin", "656 4e5b84b97208afd7ff2b0974c0995aac539e6f3cc77fba91ea82de4aa4d40003"},
      {"data_dev_1_port_2.idx", "808 3f97b89e70d59153c78d574d9bc3f690a759101d42c02c1e64c81e4bc887528c"},
      {"data_dev_1_port_3.bin", "770 1d17702909752bc9d2ef595c38f6a8b581cfd65ad5c7e5aae63f655544a7d984"},
      {"data_dev_1_port_3.idx", "808 2ed62837c3fd431634f9a768f8f3639a0fd1ce5c0e0ae45fc23da0fa205136bd"},
      // Device 4's port 0 keeps its window at column 0: it takes rows 48..63 of
      // the two 64-row frames only.
      {"data_dev_4_port_0.bin", "260 b92d9d384a447dfa69ba8a43bdff502df7d4fe1b3c9adb27d3e225dff3813b48"},
      {"data_dev_4_port_0.idx", "808 100711617952cf6bb68d700d7447136c6d31c72e6f15392da50f1ce965d46ae9"},
      {"dataidx.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"dataprop.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"enum.idx", "2176 c0d66a8990195d99a29b440312de047e0328157cb80590757b6ab2b0b3cab053"},
      {"errors.idx", "408 df30e7e0df6c7749ab65a3acbf38079d972df01661f57785ebd831f6f388ee9f"},
      {"history.bin", "7392 11110f52415489d601bdf0f6024a1bc11bb5541115cbfc93474163249a9ee994"},
      {"history.idx", "20000 bfe9920d4d08736ff7a87ac2e59376d53f6368f2107e145d11fc256fea9f0027"},
      {"int.idx", "136 50c60463f696c70b53e6936f3e5434736f41bdae7c757db2fa55a8af23c7f750"},
      {"search.txt", "3966 b459ceef241e33f9f7f1043e7fad8453808ad6306fd9edf6fe940d93ef576fff"},
      {"sf.idx", "15232 9caf5e989d2c465ddb59f3d9a32f4cdaaca12b5ddf66c3f659a13ab7f3dd0c91"},
      {"sf_nolost.idx", "14960 60bbafd1a997304f1d8a460d5683812fb8180b41837cc823c1929ea75623cbd4"},
      {"sf_noping.bin", "6800 69802ec1a388d1b5dad3941bc43fa4143d789ad68571ce8379010a5edace4bc0"},
      {"ssp.idx", "1632 4e93b0718a316c07387c5b5b7021358a8869514aec79a105591c5ea2d560d057"},
      {"totidx.bin", "1792 48c5f54acad581703a7ad105958338708d914eb2f0b70a07883c1c89577a2c0d"},
  });
}

TEST(DecodeOutput, LiveView) {
  qvo::test::TempBase base;
  test::ResetBusTables();
  const auto folder = base / "out";
  std::filesystem::create_directories(folder);
  const OutputFixture fixture;
  {
    // The inner scope ends the decoder's life before the folder is read. Inside it the order is
    // control, ParseLive, the messages, then Flush.
    Bin2Message live(folder);
    live.SetControl({});
    live.ParseLive();
    uint64_t ns = 0;
    for (size_t i = 0; i < fixture.words.size(); ++i) {
      const uint8_t flags = i == 30 ? 0x80 : (i == 80 ? 0x01 : (i == 81 ? 0x06 : 0));
      // Here just word 70 has the 4 x 64 shape, where the trace also gives it to word 71. The long
      // gap after word 60 and the events between frames are absent too.
      const auto record = test::LiveRecord(fixture.words[i], i == 70 ? 4 : 2, i == 70 ? 64 : 48, flags,
                                           static_cast<uint8_t>(i & 3));
      live.AddMessage(record.data(), static_cast<uint32_t>(ns / 1000000), static_cast<uint32_t>(ns % 1000000));
      ns += 20833;
    }
    live.Flush();
  }
  const auto got = Digests(folder, "");
  if (std::getenv("QVO_PRINT_DIGESTS") != nullptr) PrintTable(got);
  // A live view writes no port data files, and sf.idx and sf_nolost.idx come out identical. The
  // history.bin row equals that of both traces, since the same control words change the registers.
  ExpectFiles(got, {
      {"component.idx", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"data.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"dataidx.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"dataprop.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"enum.idx", "1360 c9ad64551ed1ceebf40e06c7b1e065721f8229811165eb482c0925e9157b09dd"},
      {"errors.idx", "544 6b9927a7f12ad131d87b035ab5349f24e34d88e152e65255229c45fc5ee084fa"},
      {"history.bin", "7392 11110f52415489d601bdf0f6024a1bc11bb5541115cbfc93474163249a9ee994"},
      {"history.idx", "20000 1e09a19a0e6f5adfed27f4628b5eee99ed7879716608e97ee6ef0d4c73ed3661"},
      {"int.idx", "136 6222ccec8899773a4d5056c07769d9b9872a44fbcf25ccbf3aa7c7a146f2f040"},
      {"search.txt", "3467 ffa31a5b77482d8918e852125071c73e2b9c5203019b2bd4e308fbfaed9ef3de"},
      {"sf.idx", "14144 778ca944a5da5b6cb08c90f387e0ff64740490b0b4634ea94cbb8c9afbea1696"},
      {"sf_nolost.idx", "14144 778ca944a5da5b6cb08c90f387e0ff64740490b0b4634ea94cbb8c9afbea1696"},
      {"sf_noping.bin", "5440 23d770de3c223aca7a7289f9d6a38383f9c4a51c3e4c126c5db881d82d2cf8de"},
      {"ssp.idx", "408 98df19f6fcc090a0a1b6867b10f6d2b9a18d2c479c2d310c875f8f4dde030698"},
      {"totidx.bin", "1664 3f2492991b9205ce2e07f81c027a064cb270f0da74390bf65bdc38deacbc00ca"},
  });
}

// The user data configuration over frames of 4 columns x 64 rows of mixed
// bits, for windows that start and end inside a frame, span frames, leave
// columns out, pack per channel, carry flow control or one-bit words.
TEST(DecodeOutput, UserDataConfigurations) {
  qvo::test::TempBase base;
  test::ResetBusTables();
  const auto folder = base / "out";
  std::filesystem::create_directories(folder);
  const auto trace = folder / "user.ktr";
  {
    test::TraceBuilder t(trace, 4, 64);
    uint32_t seed = 3;
    for (int i = 0; i < 60; ++i) {
      std::vector<uint8_t> bits(4 * 64);
      for (auto& b : bits) {
        seed = seed * 1103515245u + 12345u;
        b = (seed >> 16) & 1;
      }
      t.Frame(i == 20 ? Ping({}, true) : Ping(), bits);
    }
    t.End();
    t.Close();
  }
  Bin2Message decoder(folder);
  decoder.SetControl({});
  // The trace is parsed once, and all cases then run on this decoder. A case that left state
  // behind would show in the digests of the next.
  ASSERT_EQ(decoder.ParseRec(trace), 0);

  struct Case {
    // The interval counts slots, 256 to a frame here. At 100, windows open at slots 0, 100 and 200
    // of the first frame; at 700 each covers more than two frames. The mask has one bit per
    // channel, so 0x7 means three.
    uint32_t mask, length, interval;
    uint8_t hStart, hStop;
    uint32_t blockOffset;
    uint8_t packing, groups;
    uint32_t sub;
    uint8_t flow;
  } cases[] = {
      {0x1, 16, 256, 1, 1, 0, 0, 1, 0, 0},     // one window a frame, one column
      {0x3, 8, 100, 1, 2, 5, 0, 2, 0, 0},      // windows open inside frames
      {0x7, 5, 700, 2, 3, 3, 0, 3, 0, 1},      // windows span frames, flow control
      {0x3, 4, 64, 0, 3, 0, 1, 1, 2, 0},       // block per channel, from column 0
      {0x1, 1, 256, 3, 3, 7, 0, 1, 0, 0},      // one-bit words
      {0x1, 12, 37, 2, 1, 0, 0, 1, 0, 0},      // start past stop: nothing taken
      {0x1, 40, 512, 1, 3, 0, 0, 2, 0, 0},     // words longer than 32 bits
  };
  std::map<std::string, std::string> got;
  int k = 0;
  for (const Case& c : cases) {
    // A new definition for each case keeps the fields not set below at their defaults.
    ChannelDefinition def;
    def.enable = 1;
    def.channelMask = c.mask;
    def.sampleLength = c.length;
    def.interval = c.interval;
    def.hStart = c.hStart;
    def.hStop = c.hStop;
    def.blockOffset = c.blockOffset;
    def.packingMode = c.packing;
    def.groupCount = c.groups;
    def.subBlockOffset = c.sub;
    def.flowMode = c.flow;
    // Zero is expected for the case with start past stop as well: it takes no bits, so datacfg.bin
    // is empty, but datacfg.idx still has its 480 bytes.
    ASSERT_EQ(decoder.dataChannels().ProcessUserCfgDataChannel(trace, def, 2, 55), 0);
    for (const char* name : {"datacfg.idx", "datacfg.bin"}) {
      const std::string bytes = platform::ReadFile(folder / name).value_or("");
      // Each case writes the same two file names, so they are digested before the next one runs.
      // The case number in the key keeps them apart, as in "3 datacfg.bin".
      got[std::to_string(k) + " " + name] = std::to_string(bytes.size()) + " " + Sha256(bytes);
    }
    ++k;
  }
  if (std::getenv("QVO_PRINT_DIGESTS") != nullptr) PrintTable(got);
  ExpectFiles(got, {
      {"0 datacfg.bin", "432 d78c7af869497916c5688b9ab5b0044dd8f091824201c4eecaaae10e70859e75"},
      {"0 datacfg.idx", "480 6767b931572e20ca3e79193cfd76bd716a09a5fb8b5947e1a2590a15e0e410e9"},
      {"1 datacfg.bin", "2868 15fc9563ad6959587d514c228b0bc27ea629cdc16da7929a45e86df1586409e2"},
      {"1 datacfg.idx", "480 49b22e1aef7daefcd9a49b9ebd7196f6acfc62d991b93e811ac8dd950d2b85a9"},
      {"2 datacfg.bin", "999 0bea5a07359adf45d03da97975a76fcbe704dbb4302c1bcea80024e12bc708fe"},
      {"2 datacfg.idx", "480 dbc5cde8a05acb0359b914493d0138ae2aef77a03060f85e13a62268feb34922"},
      {"3 datacfg.bin", "2268 f106d5cdf0f1d8ec3df29e2d7b75b2c9a92f6030f3db3482b76cbef6df98aabf"},
      {"3 datacfg.idx", "480 e6536d0d683729d3463d48e7b508e38b56eed0e2ff87776a99e0ce0308af5a50"},
      {"4 datacfg.bin", "540 4ff83a235f4dacbd6960d6bc0a10f6e67d40cc92a0efb18dc3f6f22185597b5f"},
      {"4 datacfg.idx", "480 6b6e2979883aff0c6fd19782e326eabe6c27ab0aa46e696368da6387d083075b"},
      {"5 datacfg.bin", "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"5 datacfg.idx", "480 aa3cad27432ec0cc534f0aa19e44308ec24e7256cc938564e9e713e6062bdc67"},
      {"6 datacfg.bin", "486 46c6a9721e88ef9e6f74945e2c42107cb73d99de69622fd98c8b0f9c2ed2fb91"},
      {"6 datacfg.idx", "480 8993c560c7d638ab76b6f4cb1a71a96a4e11d159bd3c10b4840fa472949acc75"},
  });
}

}  // namespace
}  // namespace nelvo
