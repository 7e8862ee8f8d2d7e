#include "nelvo/backend/core/trace_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

using ByteVec = std::vector<uint8_t>;

std::string ReadAll(const std::filesystem::path& p) { return platform::ReadFile(p).value_or(""); }

ByteVec TextBytes(const std::string& s) { return ByteVec(s.begin(), s.end()); }

void WriteRaw(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TraceRecordHead FrameHead() {
  TraceRecordHead h;
  h.kind = kKindFrame;
  h.columns = 2;
  h.rows = 48;
  h.timeMs = 1;
  h.timeNs = 500;
  h.frameId = 7;
  h.flags = 0x11;
  const uint8_t cw[6] = {0x3A, 0x00, 0x46, 0xB1, 0x01, 0x80};
  std::copy(cw, cw + 6, h.controlBytes);
  h.gpi = 0x5A;
  h.status = 0x05;
  return h;
}

struct GoldenCase {
  const char* name;
  TraceRecordHead head;
  ByteVec payload;
  ByteVec expectedHead;  // 40 bytes
};

std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  {
    ByteVec bits(96);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = (i * 7 % 3) == 0;
    cases.push_back({"frame", FrameHead(), bits,
                     {0x02, 0x02, 0x02, 0x00, 0x30, 0, 0, 0, 0x60, 0, 0, 0, 0x01, 0, 0, 0,
                      0xF4, 0x01, 0, 0, 0, 0, 0, 0, 0x07, 0, 0, 0, 0x11, 0, 0, 0,
                      0x3A, 0x00, 0x46, 0xB1, 0x01, 0x80, 0x5A, 0x05}});
  }
  {
    TraceRecordHead h;
    h.kind = kKindIdle;
    h.columns = 4;
    h.rows = 64;
    h.timeMs = 2;
    h.timeNs = 3;
    cases.push_back({"idle", h, {},
                     {0x02, 0x06, 0x04, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0,
                      0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0}});
  }
  {
    // 13 unframed bits take 2 bytes.
    TraceRecordHead h;
    h.kind = kKindUnframed;
    h.columns = 1;
    h.rows = 13;
    h.timeMs = 0x01020304;
    h.timeNs = 999999;
    h.frameId = 0x100;
    h.flags = 0x02;
    h.status = 0x02;
    cases.push_back({"unframed", h, {0xAB, 0xC8},
                     {0x02, 0x0B, 0x01, 0, 0x0D, 0, 0, 0, 0x02, 0, 0, 0, 0x04, 0x03, 0x02, 0x01,
                      0x3F, 0x42, 0x0F, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0x02, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0x02}});
  }
  {
    TraceRecordHead h;
    h.kind = kKindTrigger;
    h.frameId = 2;
    h.timeMs = 10;
    h.timeNs = 20;
    cases.push_back({"trigger", h, {},
                     {0x02, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0,
                      0x14, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0}});
  }
  {
    TraceRecordHead h;
    h.kind = kKindEnd;
    h.timeMs = 0xFFFFFFFF;
    h.timeNs = 1;
    cases.push_back({"end", h, {},
                     {0x02, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                      0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0}});
  }
  return cases;
}

void ExpectSameHead(const TraceRecordHead& a, const TraceRecordHead& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.columns, b.columns);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.payloadLength, b.payloadLength);
  EXPECT_EQ(a.timeMs, b.timeMs);
  EXPECT_EQ(a.timeNs, b.timeNs);
  EXPECT_EQ(a.frameId, b.frameId);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(ByteVec(a.controlBytes, a.controlBytes + 6), ByteVec(b.controlBytes, b.controlBytes + 6));
  EXPECT_EQ(a.gpi, b.gpi);
  EXPECT_EQ(a.status, b.status);
}

TEST(TraceFile, GoldenBytesAndRoundTripOfEveryKind) {
  qvo::test::TempBase base;
  for (const GoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.name);
    const auto path = base / (std::string(c.name) + ".ktr");
    TraceWriter writer;
    ASSERT_TRUE(writer.Create(path));
    switch (c.head.kind) {
      case kKindTrigger:
        ASSERT_TRUE(writer.WriteTrigger(c.head.frameId, c.head.timeMs, c.head.timeNs));
        break;
      case kKindEnd:
        ASSERT_TRUE(writer.WriteEnd(c.head.timeMs, c.head.timeNs));
        break;
      case kKindIdle:
        ASSERT_TRUE(writer.WriteIdle(c.head.columns, c.head.rows, c.head.timeMs, c.head.timeNs));
        break;
      default:
        ASSERT_TRUE(writer.Write(c.head, c.payload));
    }
    EXPECT_EQ(writer.Offset(), kTraceHeadSize + c.payload.size());
    ASSERT_TRUE(writer.Close());

    ByteVec expected = c.expectedHead;
    expected.insert(expected.end(), c.payload.begin(), c.payload.end());
    EXPECT_EQ(TextBytes(ReadAll(path)), expected);

    TraceReader reader;
    ASSERT_TRUE(reader.Open(path));
    TraceRecord rec;
    ASSERT_EQ(reader.Next(rec), TraceReadStatus::kRecord);
    TraceRecordHead want = c.head;
    want.payloadLength = static_cast<uint32_t>(c.payload.size());
    ExpectSameHead(rec.head, want);
    EXPECT_EQ(rec.payload, c.payload);
    EXPECT_EQ(rec.offset, 0u);
    EXPECT_EQ(reader.Next(rec), TraceReadStatus::kEnd);
  }
}

TEST(TraceFile, SequenceOfRecordsReadsBackInOrderWithOffsets) {
  qvo::test::TempBase base;
  const auto path = base / "seq.ktr";
  TraceWriter writer;
  ASSERT_TRUE(writer.Create(path));
  ASSERT_TRUE(writer.WriteTrigger(1, 5, 6));
  ASSERT_TRUE(writer.WriteTrigger(2, 5, 6));
  const ByteVec bits(2 * 48, 1);
  ASSERT_TRUE(writer.Write(FrameHead(), bits));
  TraceRecordHead odd;  // a kind no reader handles
  odd.kind = 0x55;
  ASSERT_TRUE(writer.Write(odd, ByteVec{1, 2, 3}));
  ASSERT_TRUE(writer.WriteEnd(1, 500));
  ASSERT_TRUE(writer.Close());

  TraceReader reader;
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.size(), 5 * kTraceHeadSize + 96 + 3);
  TraceRecord rec;
  std::vector<std::pair<int, uint64_t>> seen;
  while (reader.Next(rec) == TraceReadStatus::kRecord) seen.emplace_back(rec.head.kind, rec.offset);
  EXPECT_EQ(reader.status(), TraceReadStatus::kEnd);
  const std::vector<std::pair<int, uint64_t>> want = {
      {kKindTrigger, 0}, {kKindTrigger, 40}, {kKindFrame, 80}, {0x55, 216}, {kKindEnd, 259}};
  EXPECT_EQ(seen, want);

  TraceRecordHead end;
  ASSERT_TRUE(reader.ReadEndRecord(end));
  EXPECT_EQ(end.TimeNsTotal(), 1000500u);

  // Back to a record by its offset, head only, payload read in part.
  ASSERT_TRUE(reader.SeekTo(216));
  TraceRecordHead h;
  ASSERT_EQ(reader.NextHead(h), TraceReadStatus::kRecord);
  EXPECT_EQ(h.kind, 0x55);
  uint8_t one = 0;
  EXPECT_EQ(reader.ReadPayload(&one, 1), 1u);
  EXPECT_EQ(one, 1);
  ASSERT_EQ(reader.NextHead(h), TraceReadStatus::kRecord);
  EXPECT_EQ(h.kind, kKindEnd);
  EXPECT_FALSE(reader.SeekTo(reader.size() + 1));
}

TEST(TraceFile, TraceWithoutEndRecordHasNoEndTime) {
  qvo::test::TempBase base;
  const auto path = base / "noend.ktr";
  TraceWriter writer;
  ASSERT_TRUE(writer.Create(path));
  ASSERT_TRUE(writer.WriteTrigger(1, 1, 1));
  ASSERT_TRUE(writer.Close());
  TraceReader reader;
  ASSERT_TRUE(reader.Open(path));
  TraceRecordHead h;
  EXPECT_FALSE(reader.ReadEndRecord(h));
  EXPECT_FALSE(reader.Open(base / "missing.ktr"));
}

TEST(TraceFile, LegacyHeadIsSelectedByTheFirstByte) {
  qvo::test::TempBase base;
  const auto path = base / "old.ktr";
  TraceWriter writer;
  ASSERT_TRUE(writer.Create(path));
  TraceRecordHead h = FrameHead();
  h.type = 1;
  ASSERT_TRUE(writer.WriteLegacy(h, ByteVec(96, 1).data(), 96));
  TraceRecordHead end;
  end.type = 1;
  end.kind = kKindEnd;
  end.timeMs = 9;
  ASSERT_TRUE(writer.WriteLegacy(end, nullptr, 0));
  ASSERT_TRUE(writer.Close());

  const ByteVec golden = {0x01, 0x02, 0x02, 0x30, 0x60, 0, 0, 0, 0x01, 0, 0, 0, 0xF4, 0x01,
                          0,    0,    0,    0,    0,    0, 0x07, 0, 0, 0, 0x11, 0, 0, 0};
  const ByteVec all = TextBytes(ReadAll(path));
  ASSERT_EQ(all.size(), 28u + 96 + 28);
  EXPECT_EQ(ByteVec(all.begin(), all.begin() + 28), golden);

  TraceReader reader;
  ASSERT_TRUE(reader.Open(path, /*allowLegacy=*/true));
  EXPECT_EQ(reader.format(), TraceHeadFormat::kLegacy);
  TraceRecord rec;
  ASSERT_EQ(reader.Next(rec), TraceReadStatus::kRecord);
  EXPECT_EQ(rec.head.kind, kKindFrame);
  EXPECT_EQ(rec.head.rows, 48u);
  EXPECT_EQ(rec.head.frameId, 7u);
  EXPECT_EQ(rec.head.flags, 0x11u);
  EXPECT_EQ(rec.head.gpi, 0);  // not carried by the old head
  EXPECT_EQ(rec.head.controlBytes[0], 0);
  EXPECT_EQ(rec.payload.size(), 96u);
  ASSERT_EQ(reader.Next(rec), TraceReadStatus::kRecord);
  EXPECT_EQ(rec.offset, 28u + 96);
  EXPECT_EQ(reader.Next(rec), TraceReadStatus::kEnd);
  ASSERT_TRUE(reader.ReadEndRecord(end));
  EXPECT_EQ(end.timeMs, 9u);

  // Without the older form allowed, the same file is read with 40-byte heads.
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.format(), TraceHeadFormat::kCurrent);
}

TEST(TraceFile, TruncatedLastRecordKeepsTheRecordsBeforeIt) {
  qvo::test::TempBase base;
  const auto path = base / "t.ktr";
  TraceWriter writer;
  ASSERT_TRUE(writer.Create(path));
  ASSERT_TRUE(writer.WriteTrigger(1, 0, 0));
  ASSERT_TRUE(writer.Write(FrameHead(), ByteVec(96, 0)));
  ASSERT_TRUE(writer.Close());
  const std::string whole = ReadAll(path);

  // Cut inside the frame's payload, inside its head, and right after it.
  struct Cut {
    size_t keep;
    int records;
    TraceReadStatus status;
  };
  for (const Cut& cut : {Cut{40 + 40 + 95, 1, TraceReadStatus::kTruncated},
                         Cut{40 + 39, 1, TraceReadStatus::kTruncated},
                         Cut{40, 1, TraceReadStatus::kEnd}, Cut{whole.size(), 2, TraceReadStatus::kEnd}}) {
    SCOPED_TRACE(cut.keep);
    WriteRaw(path, whole.substr(0, cut.keep));
    TraceReader reader;
    ASSERT_TRUE(reader.Open(path));
    TraceRecord rec;
    int n = 0;
    while (reader.Next(rec) == TraceReadStatus::kRecord) ++n;
    EXPECT_EQ(n, cut.records);
    EXPECT_EQ(reader.status(), cut.status);
  }
}

TEST(TraceFile, ImplausibleHeadsStopTheReaderWithoutAllocating) {
  uint8_t head[kTraceHeadSize];
  TraceRecordHead h = FrameHead();
  struct Case {
    uint32_t payloadLength;
    size_t fileBytesAfterHead;
    TraceReadStatus status;
  };
  for (const Case& c : {Case{0xFFFFFFF0u, 10, TraceReadStatus::kTruncated}, Case{1000, 999, TraceReadStatus::kTruncated},
                        Case{kMaxTracePayload + 1, kMaxTracePayload, TraceReadStatus::kTruncated},
                        Case{kMaxTracePayload + 1, kMaxTracePayload + 1, TraceReadStatus::kRecord},
                        Case{kMaxTracePayload, kMaxTracePayload, TraceReadStatus::kRecord}}) {
    SCOPED_TRACE(c.payloadLength);
    h.payloadLength = c.payloadLength;
    EncodeTraceHead(h, head);
    std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
    bytes.append(c.fileBytesAfterHead, '\0');
    TraceReader reader;
    reader.OpenMemory(bytes);
    TraceRecord rec;
    EXPECT_EQ(reader.Next(rec), c.status);
    EXPECT_LE(rec.payload.size(), kMaxTracePayload);
  }
}

// A record longer than any of ours is skipped, whatever its kind, and the
// reader goes on with the next; what it keeps of it stays bounded.
TEST(TraceFile, LongRecordsAreSkippedAndReadingGoesOn) {
  for (const bool legacy : {false, true}) {
    for (const uint32_t length : {kMaxTracePayload + 1, 40000u, 1u << 20}) {
      SCOPED_TRACE(testing::Message() << "legacy " << legacy << " length " << length);
      std::string bytes;
      auto put = [&](TraceRecordHead h, uint32_t n, char fill) {
        h.payloadLength = n;
        uint8_t head[kTraceHeadSize];
        if (legacy) {
          h.type = 1;
          EncodeLegacyTraceHead(h, head);
        } else {
          EncodeTraceHead(h, head);
        }
        bytes.append(reinterpret_cast<const char*>(head), legacy ? kLegacyTraceHeadSize : kTraceHeadSize);
        bytes.append(n, fill);
      };
      TraceRecordHead mark;
      mark.kind = 13;
      put(FrameHead(), 96, 1);
      put(mark, length, 7);
      put(FrameHead(), 96, 1);

      TraceReader reader;
      reader.OpenMemory(bytes, true);
      TraceRecord rec;
      std::vector<std::pair<uint8_t, size_t>> seen;
      TraceReadStatus status;
      while ((status = reader.Next(rec)) == TraceReadStatus::kRecord) seen.emplace_back(rec.head.kind, rec.payload.size());
      EXPECT_EQ(status, TraceReadStatus::kEnd);
      EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, size_t>>{{kKindFrame, 96}, {13, kMaxTracePayload}, {kKindFrame, 96}}));
      EXPECT_EQ(rec.head.payloadLength, 96u);

      // Heads only, skipping every payload.
      reader.Rewind();
      TraceRecordHead h;
      int heads = 0;
      while ((status = reader.NextHead(h)) == TraceReadStatus::kRecord) ++heads;
      EXPECT_EQ(status, TraceReadStatus::kEnd);
      EXPECT_EQ(heads, 3);

      // Cut inside the long payload: truncated after the first record.
      const size_t head = legacy ? kLegacyTraceHeadSize : kTraceHeadSize;
      reader.OpenMemory(std::string_view(bytes).substr(0, 2 * head + 96 + length - 1), true);
      EXPECT_EQ(reader.Next(rec), TraceReadStatus::kRecord);
      EXPECT_EQ(reader.Next(rec), TraceReadStatus::kTruncated);
    }
  }
}

TEST(TraceFile, DecodableFrameShapes) {
  struct Case {
    uint8_t kind;
    uint8_t columns;
    uint32_t rows;
    uint32_t payload;
    bool ok;
  };
  for (const Case& c : {Case{kKindFrame, 2, 48, 96, true}, Case{kKindFrame, 16, 256, 4096, true},
                        Case{kKindFrame, 17, 48, 96, false}, Case{kKindFrame, 1, 48, 48, false},
                        Case{kKindFrame, 2, 47, 94, false}, Case{kKindFrame, 16, 257, 4096, false},
                        Case{kKindFrame, 8, 64, 4097, false}, Case{kKindUnframed, 2, 48, 12, false}}) {
    TraceRecordHead h;
    h.kind = c.kind;
    h.columns = c.columns;
    h.rows = c.rows;
    h.payloadLength = c.payload;
    EXPECT_EQ(IsDecodableFrame(h), c.ok) << int(c.columns) << "x" << c.rows << " n=" << c.payload;
  }
}

TEST(TraceFile, TimeSplitAndStatusFlags) {
  uint32_t ms = 0, ns = 0;
  SplitTraceTime(1500000.7, ms, ns);
  EXPECT_EQ(ms, 1u);
  EXPECT_EQ(ns, 500000u);
  SplitTraceTime(999999.99, ms, ns);
  EXPECT_EQ(ms, 0u);
  EXPECT_EQ(ns, 999999u);
  SplitTraceTime(-5, ms, ns);
  EXPECT_EQ(ms + ns, 0u);
  SplitTraceTime(100 * kTickScale, ms, ns);
  EXPECT_EQ(ns, 992u);

  EXPECT_EQ(TraceFlagsFromStatus(0x04), kTraceFlagStaticSyncLost);
  EXPECT_EQ(TraceFlagsFromStatus(0x02), kTraceFlagDynamicSyncLost);
  EXPECT_EQ(TraceFlagsFromStatus(0x01), kTraceFlagParity);
  EXPECT_EQ(TraceFlagsFromStatus(0x87), 0x13u);
}

TEST(TraceFile, OffsetsPastFourGibibytes) {
  qvo::test::TempBase base;
  const auto path = base / "big.ktr";
  const uint64_t big = (uint64_t{5} << 30) + 8;
  {
    std::ofstream(path, std::ios::binary).put('\x02');
  }
  std::error_code ec;
  std::filesystem::resize_file(path, big, ec);  // sparse
  if (ec) GTEST_SKIP() << "no sparse file: " << ec.message();

  TraceWriter writer;
  ASSERT_TRUE(writer.OpenAppend(path));
  EXPECT_EQ(writer.Offset(), big);
  TraceRecordHead frame = FrameHead();
  ASSERT_TRUE(writer.Write(frame, ByteVec(96, 1)));
  ASSERT_TRUE(writer.WriteEnd(77, 0));
  EXPECT_EQ(writer.Offset(), big + 40 + 96 + 40);
  ASSERT_TRUE(writer.Close());

  TraceReader reader;
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.size(), big + 176);
  TraceRecordHead end;
  ASSERT_TRUE(reader.ReadEndRecord(end));
  EXPECT_EQ(end.timeMs, 77u);
  ASSERT_TRUE(reader.SeekTo(big));
  TraceRecord rec;
  ASSERT_EQ(reader.Next(rec), TraceReadStatus::kRecord);
  EXPECT_EQ(rec.offset, big);
  EXPECT_EQ(rec.head.frameId, 7u);
  EXPECT_EQ(rec.payload, ByteVec(96, 1));
  std::filesystem::remove(path);
}

// Random and cut-down inputs: the reader must stop cleanly, never reading or
// allocating past what the file holds.
TEST(TraceFileFuzz, RandomAndTruncatedBytes) {
  std::mt19937 rng(4711);
  std::string valid;
  {
    qvo::test::TempBase base;
    TraceWriter writer;
    ASSERT_TRUE(writer.Create(base / "v.ktr"));
    for (int i = 0; i < 20; ++i) {
      TraceRecordHead h = FrameHead();
      h.frameId = i;
      writer.Write(h, ByteVec(96 + i, 1));
      writer.WriteTrigger(1 + i % 2, i, i);
    }
    writer.WriteEnd(99, 0);
    writer.Close();
    valid = ReadAll(base / "v.ktr");
  }
  auto check = [](const std::string& bytes, bool legacy) {
    TraceReader reader;
    reader.OpenMemory(bytes, legacy);
    TraceRecord rec;
    int guard = 0;
    while (reader.Next(rec) == TraceReadStatus::kRecord) {
      ASSERT_LE(rec.offset + reader.headSize() + rec.payload.size(), bytes.size());
      ASSERT_LT(++guard, 100000);
    }
    TraceRecordHead end;
    reader.ReadEndRecord(end);
  };
  for (int i = 0; i < 3000; ++i) {
    std::string bytes;
    switch (i % 3) {
      case 0:  // pure noise
        bytes.resize(rng() % 400);
        for (char& c : bytes) c = static_cast<char>(rng());
        break;
      case 1:  // a valid trace cut anywhere
        bytes = valid.substr(0, rng() % valid.size());
        break;
      default:  // a valid trace with a few bytes flipped
        bytes = valid;
        for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        break;
    }
    check(bytes, false);
    check(bytes, true);
  }
}

}  // namespace
}  // namespace nelvo
