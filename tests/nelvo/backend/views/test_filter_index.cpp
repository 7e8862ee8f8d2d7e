/*
 * Checks how an sf.idx is narrowed to filter.idx and its event files, and how matches in
 * search.txt become records in search_sfsmc.idx. FilterFiles writes a new index for each test and
 * keeps the same records in memory, so a test can work out the expected frames itself. SearchFile
 * adds a search.txt whose offsets point into that index. Results are read back from disk and
 * compared with written-out lists, a Python script or a shell pipeline. The last test sends counts
 * through the process-wide g_indexCounts and resets it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nelvo/backend/views/lists/filter_index.h"
#include "nelvo/backend/views/frame/filter_page.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "platform/files.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

IndexRecord FilterIndexFrame(uint32_t frame, uint32_t flags, uint32_t classBits = 0) {
  IndexRecord r = Rec(kIdxFrame, frame, frame, 1000 * frame, classBits);
  r.messageFlags = flags;
  r.traceOffset = 0x100000000ull + frame;  // a high half, to see the copies are whole
  return r;
}

// Bit n of the class bits and of the filter mask stands for device n, so bit 0 is not used by
// these two.
constexpr uint32_t kDev1 = 1u << 1, kDev2 = 1u << 2;

// Frames 1-9 between records of other types that must never be copied.
std::vector<IndexRecord> Fixture() {
  // The boot record carries write and ping flags on purpose: a filter that looked at flags without
  // testing the record type would copy it.
  IndexRecord boot = Rec(kIdxBoot, 0, 0, 0);
  boot.messageFlags = kMsgWrite | kMsgPing;
  // Shares number 5, device 1 and a write flag with real frames, so it too can be told apart by
  // its type alone. It also shifts the numbering: frame 5 is record 6 and frame 9 is record 10.
  IndexRecord lost = Rec(kIdxLostFrame, 5, 5, 0, kDev1);
  lost.messageFlags = kMsgWrite;
  return {
      boot,
      FilterIndexFrame(1, kMsgPing | kMsgAck),
      FilterIndexFrame(2, kMsgPing | kMsgStreamSync | kMsgAck),
      FilterIndexFrame(3, kMsgPing | kMsgSlaveStatusChanged | kMsgNoAck),
      FilterIndexFrame(4, kMsgWrite | kMsgLowRegister | kMsgAck, kDev1),
      lost,
      FilterIndexFrame(5, kMsgRead | kMsgScpRegister | kMsgAck, kDev1),
      FilterIndexFrame(6, kMsgWrite | kMsgPortRegister | kMsgAck, kDev2 | AccessPortBit(3)),
      FilterIndexFrame(7, kMsgWrite | kMsgPortRegister | kMsgNak, kDev2 | AccessPortBit(5)),
      FilterIndexFrame(8, kMsgWrite | kMsgEnumeration | kMsgInterrupt | kMsgStreamSync | kMsgAck, kDev1),
      FilterIndexFrame(9, kMsgRead | kMsgBankSwitch | kMsgPreq | kMsgAck, kDev2),
  };
}

std::vector<uint32_t> Frames(const std::filesystem::path& p) { return test::FrameNumbers(p); }

std::string Bytes(const std::filesystem::path& p) { return platform::ReadFile(p).value_or("<missing>"); }

// Returns standard output only. The exit status is not looked at, so a command that fails shows up
// as empty or short text in the caller's comparison.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
    ::pclose(p);
  }
  return out;
}

class FilterFiles : public ::testing::Test {
 protected:
  // The records stay in memory next to the file, because tests look up a frame by its position in
  // the index.
  void SetUp() override {
    records = Fixture();
    WriteIndex(sf, records);
  }
  // Order matters: the paths below are built from base by their initialisers, which run in order
  // of declaration.
  qvo::test::TempBase base;
  std::filesystem::path tmp = base.path() / "tmp";
  std::filesystem::path sf = tmp / "sf.idx";
  std::vector<IndexRecord> records;
};

TEST_F(FilterFiles, CasesKeepTheRightFrames) {
  constexpr uint32_t kAll = 0xFFFF0000u;
  // The ping cases show that pings need no device bit: with mask 0, pings and writes together keep
  // 1, 2 and 3 but no write. Adding the ssp or relevant option narrows "ping all" instead of
  // widening it.
  struct Case {
    const char* what;
    uint8_t mode;
    // Frame 6 was made with port 3 and frame 7 with port 5, so the data port cases keep both with
    // kAll, just 6 with port 3, and none with port 0.
    uint32_t mask, options;
    // Frame numbers in index order. The expected contents of the event files are derived from this
    // list too.
    std::vector<uint32_t> kept;
  } cases[] = {
      {"include, no device, write", kFilterInclude, 0, kKindWrite, {}},
      {"include, no device, pings and writes", kFilterInclude, 0, kKindPingAll | kKindWrite, {1, 2, 3}},
      {"ping all alone", kFilterInclude, 0, kKindPingAll, {1, 2, 3}},
      {"ping all with ssp", kFilterInclude, 0, kKindPingAll | kKindPingSsp, {2}},
      {"ping all with relevant", kFilterInclude, 0, kKindPingAll | kKindPingRelevant, {3}},
      {"ping ssp and relevant", kFilterInclude, 0, kKindPingAll | kKindPingSsp | kKindPingRelevant, {2, 3}},
      {"ping all, ack only", kFilterInclude, 0, kKindPingAll | kKindAck, {1, 2}},
      {"exclude with no option", kFilterExclude, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"exclude device 1 writes", kFilterExclude, kDev1, kKindWrite, {1, 2, 3, 5, 6, 7, 9}},
      {"devices 1 and 2, writes", kFilterInclude, kDev1 | kDev2, kKindWrite, {4, 6, 7, 8}},
      {"device 1, reads", kFilterInclude, kDev1, kKindRead, {5}},
      {"data port, port All", kFilterInclude, kDev1 | kDev2 | kAll, kKindRead | kKindWrite | 0x80, {6, 7}},
      {"data port, port 3", kFilterInclude, kDev1 | kDev2 | AccessPortBit(3), kKindRead | kKindWrite | 0x80, {6}},
      {"data port, port 0", kFilterInclude, kDev1 | kDev2 | AccessPortBit(0), kKindRead | kKindWrite | 0x80, {}},
      {"interrupt area like All", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | 0x8000, {4, 5, 6, 7, 8, 9}},
      {"user space like All", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | 0x10000, {4, 5, 6, 7, 8, 9}},
      {"system area", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | 0x20, {4}},
      {"control port", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | 0x40, {5}},
      {"enumeration", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | 0x100, {8}},
      {"bank selection", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | 0x200, {9}},
      {"nak only", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | kKindNak, {7}},
      {"preq only", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | kKindPreq, {9}},
      {"no ack only", kFilterInclude, kDev1 | kDev2, kKindRead | kKindWrite | kKindNoAck, {}},
      {"exclude nak: the acknowledge test drops matches", kFilterExclude, 0, kKindNak, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"mode off writes nothing", kFilterOff, kDev1 | kDev2, kKindWrite, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases write into the same directory, so a build must replace what the one before left:
    // "port 0" expects an empty filter.idx right after "port 3" put frame 6 there.
    const FilterCountsResult r = BuildFilterFiles(sf, tmp, {c.mode, c.mask, c.options});
    // This tells whether sf.idx has frames, not whether any were kept, so it holds for cases with
    // an empty list and for mode off as well.
    EXPECT_TRUE(r.anyFrame);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(Frames(tmp / "filter.idx"), c.kept);
    // The event files hold the kept frames with their flag.
    auto with = [&](uint32_t flag) {
      std::vector<uint32_t> v;
      // Walking the kept list gives the expected order. For "devices 1 and 2, writes" the list is
      // 4, 6, 7, 8, and just frame 8 has the interrupt, enumeration and stream sync flags, so each
      // event file holds 8 alone.
      for (uint32_t f : c.kept)
        for (const IndexRecord& rec : records)
          if (rec.type == kIdxFrame && rec.frameNumber == f && (rec.messageFlags & flag)) v.push_back(f);
      return v;
    };
    EXPECT_EQ(Frames(tmp / "filter_int.idx"), with(kMsgInterrupt));
    EXPECT_EQ(Frames(tmp / "filter_enum.idx"), with(kMsgEnumeration));
    EXPECT_EQ(Frames(tmp / "filter_ssp.idx"), with(kMsgStreamSync));
    // A NAK or an absent acknowledge is no error here: "exclude with no option" keeps frames 3 and
    // 7, and the errors file is still empty.
    EXPECT_EQ(platform::FileSize(tmp / "filter_errors.idx"), 0);
    EXPECT_EQ(r.filter, c.kept.size());
    EXPECT_EQ(r.interrupt, with(kMsgInterrupt).size());
    EXPECT_EQ(r.enumeration, with(kMsgEnumeration).size());
    EXPECT_EQ(r.ssp, with(kMsgStreamSync).size());
    EXPECT_EQ(r.errors, 0u);
  }
}

TEST_F(FilterFiles, CopiesAreWholeRecordsAndARebuildIsIdentical) {
  const FilterSettings s{kFilterExclude, kDev1, kKindWrite};
  const FilterCountsResult first = BuildFilterFiles(sf, tmp, s);
  const std::string bytes = Bytes(tmp / "filter.idx");
  const FilterCountsResult second = BuildFilterFiles(sf, tmp, s);
  // The second build runs over the files of the first, so appending instead of replacing would
  // double the size and fail here.
  EXPECT_EQ(Bytes(tmp / "filter.idx"), bytes);
  EXPECT_EQ(first.filter, second.filter);
  EXPECT_EQ(first.ssp, second.ssp);

  // Read independently: each record is a byte copy of an sf.idx record, and
  // the count is the file size over 136.
  const std::string script =
      "import struct,sys\n"
      "sf=open(sys.argv[1],'rb').read(); fl=open(sys.argv[2],'rb').read()\n"
      "recs=[sf[i:i+136] for i in range(0,len(sf),136)]\n"
      "out=[]\n"
      "for i in range(0,len(fl),136):\n"
      "  r=fl[i:i+136]; assert r in recs\n"
      "  out.append(str(struct.unpack_from('<I',r,16)[0]))\n"
      "print(len(fl)%136, len(fl)//136, ' '.join(out))\n";
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before Python opens it.
  std::ofstream(tmp / "check.py") << script;
  // Remainder 0, seven records, then the frame number read from byte 16 of each. Excluding device
  // 1 writes drops 4 and 8. A failed assert in the script prints nothing to standard output, which
  // fails the comparison as well.
  EXPECT_EQ(Shell("/usr/bin/python3 " + (tmp / "check.py").string() + " " + sf.string() + " " +
                  (tmp / "filter.idx").string()),
            "0 7 1 2 3 5 6 7 9\n");
  EXPECT_EQ(first.filter, 7u);
}

TEST_F(FilterFiles, MissingMainIndexWritesNothing) {
  // An earlier result with one record is already in place, so a count taken from the old file
  // would show up as 1.
  WriteIndex(tmp / "filter.idx", {FilterIndexFrame(1, 0)});
  // An empty path and, below, a path to no file must give the same answer: no frames and a zero
  // count.
  FilterCountsResult r = BuildFilterFiles({}, tmp, {kFilterExclude, 0, 0});
  EXPECT_FALSE(r.anyFrame);
  EXPECT_EQ(r.filter, 0u);
  r = BuildFilterFiles(tmp / "none.idx", tmp, {kFilterExclude, 0, 0});
  EXPECT_FALSE(r.anyFrame);
  EXPECT_EQ(r.filter, 0u);
  // Without frames in sf.idx the files are written empty.
  WriteIndex(sf, {Rec(kIdxBoot, 0, 0, 0)});
  // An index that exists but has no frames is a different case: filter.idx is written, and the
  // record placed there at the start is gone.
  r = BuildFilterFiles(sf, tmp, {kFilterExclude, 0, 0});
  EXPECT_FALSE(r.anyFrame);
  EXPECT_EQ(platform::FileSize(tmp / "filter.idx"), 0);
}

TEST_F(FilterFiles, ACancelledBuildSaysSo) {
  // Set before the call, so the outcome does not depend on timing. Just complete is checked, so
  // nothing here promises which records a cancelled build leaves behind.
  std::atomic<bool> cancel{true};
  const FilterCountsResult r = BuildFilterFiles(sf, tmp, {kFilterExclude, 0, 0}, &cancel);
  EXPECT_FALSE(r.complete);
}

// search.txt lines as the decoder writes them: "%08d-%06d;%08d;%s".
std::string Line(uint32_t ms, uint32_t ns, uint64_t offset, const std::string& text) {
  char head[40];
  // With an offset of up to eight digits the head is 8+1+6+1+8+1 = 25 characters. The offset is
  // then in columns 17 to 24 and the text starts at column 26, which the cut commands below rely
  // on.
  std::snprintf(head, sizeof head, "%08u-%06u;%08llu;", ms, ns, static_cast<unsigned long long>(offset));
  return head + text + "\n";
}

// Puts the carriage return before the final newline. The line must not be empty, since size() - 1
// would wrap; Line() ends each one with a newline.
std::string CrLf(std::string line) {
  line.insert(line.size() - 1, "\r");
  return line;
}

class SearchFile : public FilterFiles {
 protected:
  std::filesystem::path txt = tmp / "search.txt";
  std::filesystem::path out = tmp / "search_sfsmc.idx";
  // Offset of sf.idx record n.
  static uint64_t At(int n) { return uint64_t(n) * kIndexRecordSize; }
  // Rewrites the output file on each call and reads it back, so the result has one frame number
  // per hit in the order of the search.txt lines.
  std::vector<uint32_t> Search(std::string_view text, uint64_t* count = nullptr) {
    const SearchResult r = BuildSearchFile(txt, sf, out, text);
    EXPECT_TRUE(r.complete);
    if (count) *count = r.count;
    return Frames(out);
  }
};

TEST_F(SearchFile, MatchesAgreeWithCutAndGrep) {
  // Two items of frame 4 match; a long item holds the text only past its
  // 254th character.
  const std::string longText = "read device 2 " + std::string(300, 'x') + " write tail 00000952;";
  // The argument of At is a record position, not a frame number: because of the boot and lost
  // records, At(6) is frame 5, At(7) is frame 6 and At(10) is frame 9.
  std::ofstream(txt) << Line(1, 0, At(1), "ping") << Line(4, 0, At(4), "write device 1 reg 0x0040 data 0x01 ack")
                     << Line(4, 0, At(4), "preq write pending") << Line(5, 0, At(6), "read device 1")
                     << Line(6, 0, At(7), longText) << Line(9, 0, At(10), "error parity")
                     << Line(9, 5, At(10), "Write upper case");
  // "Write" against "write" shows that case counts. "0000" is in every head but in the text of the
  // long line alone, so a search that included the head would find too much.
  for (const std::string text : {"write", "read", "error parity", "Write", "nothing at all", "0000"}) {
    SCOPED_TRACE(text);
    uint64_t count = 0;
    const std::vector<uint32_t> frames = Search(text, &count);
    const std::string f = txt.string();
    // Cuts the heads off, lets grep number the matching lines, then fetches those lines whole and
    // cuts out their offsets. -F takes the text literally, but it stands in single quotes and so
    // must not contain one.
    const std::string offsets = Shell("cut -c26- " + f + " | grep -n -F -- '" + text +
                                      "' | cut -d: -f1 | while read n; do sed -n \"${n}p\" " + f +
                                      " | cut -c17-24; done");
    std::istringstream in(offsets);
    std::vector<uint32_t> expected;
    // Leading zeros are read as decimal: 00000544 is 544, and 544 / 136 = 4 gives the record of
    // frame 4.
    for (uint64_t o; in >> o;) expected.push_back(records[o / kIndexRecordSize].frameNumber);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(platform::FileSize(out), static_cast<long long>(expected.size() * kIndexRecordSize));
  }
  // Frame 4 comes twice because hits are counted per line of search.txt, not per frame.
  EXPECT_EQ(Search("write"), (std::vector<uint32_t>{4, 4, 6}));
}

TEST_F(SearchFile, LinesNotOfTheDecodersFormOrOutsideTheIndexAreSkipped) {
  // Eleven records of 136 bytes make 1496, so 1360 is the last usable offset. 1496 itself is past
  // the end, and At(2) + 4 = 276 is not a multiple of 136.
  const uint64_t size = records.size() * kIndexRecordSize;
  std::ofstream(txt) << "write without a head\n"
                     << "00000001-000000;0000013x;write bad digit\n"
                     << Line(1, 0, At(2) + 4, "write not on a record")
                     << Line(1, 0, size, "write just past the end")
                     << Line(1, 0, size - kIndexRecordSize, "write the last record")
                     << CrLf(Line(1, 0, At(2), "write crlf"))
                     << "00000001-000000;00000136;";  // no text and no line end
  uint64_t count = 0;
  // Frame 9 comes before frame 2 since hits follow the order of the text lines, not of the index.
  EXPECT_EQ(Search("write", &count), (std::vector<uint32_t>{9, 2}));
  EXPECT_EQ(count, 2u);
  // The empty text matches every line of the form, the short last one too.
  EXPECT_EQ(Search(""), (std::vector<uint32_t>{9, 2, 1}));
}

TEST_F(SearchFile, OffsetsPastEightDigitsStillCount) {
  // sf.idx past 100 MB (sparse here): the decoder writes the offset with nine
  // digits and the text one column later.
  const uint64_t at = 735295 * kIndexRecordSize;  // 100,000,120
  // The gap up to the offset reads as zeros. Record 735295 is the first whose offset needs nine
  // digits; the one before it starts at 99,999,984.
  std::filesystem::resize_file(sf, at);
  {
    // Opened for update, because a plain write mode would cut the file back to nothing and lose
    // the record of frame 4.
    std::FILE* f = std::fopen(sf.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    uint8_t b[kIndexRecordSize];
    EncodeIndexRecord(FilterIndexFrame(77, kMsgWrite), b);
    std::fseek(f, static_cast<long>(at), SEEK_SET);
    std::fwrite(b, 1, sizeof b, f);
    std::fclose(f);
  }
  std::ofstream(txt) << Line(1, 0, At(4), "write near") << CrLf(Line(2, 0, at, "write far"))
                     << Line(3, 0, at, "read far");
  EXPECT_EQ(Search("write"), (std::vector<uint32_t>{4, 77}));
  EXPECT_EQ(Search("far"), (std::vector<uint32_t>{77, 77}));
  // The offset 100000120 ends in 0, so text taken from one column too early would match here.
  EXPECT_EQ(Search("0"), (std::vector<uint32_t>{}));  // the offset's ninth digit is no text
}

TEST_F(SearchFile, MissingFilesLeaveNoHits) {
  std::ofstream(txt) << Line(1, 0, At(1), "write");
  EXPECT_EQ(BuildSearchFile(tmp / "none.txt", sf, out, "write").count, 0u);
  EXPECT_EQ(BuildSearchFile(txt, tmp / "none.idx", out, "write").count, 0u);
  EXPECT_EQ(BuildSearchFile(txt, {}, out, "write").count, 0u);
  // The same call with all inputs present finds one hit, so the zeros above come from the absent
  // files and not from the search text.
  EXPECT_EQ(BuildSearchFile(txt, sf, out, "write").count, 1u);
}

TEST_F(FilterFiles, CountsReachTheListsAndAParseClearsThem) {
  // Excluding nothing keeps all nine frames: 2 and 8 have stream sync, and 8 alone has enumeration
  // and interrupt.
  PublishFilterCounts(BuildFilterFiles(sf, tmp, {kFilterExclude, 0, 0}));
  PublishSearchCount({3, true});
  ListCounts c = CurrentCounts();
  EXPECT_EQ(c.filter, 9u);
  EXPECT_EQ(c.filterSsp, 2u);
  EXPECT_EQ(c.filterEnumeration, 1u);
  EXPECT_EQ(c.filterInterrupt, 1u);
  EXPECT_EQ(g_indexCounts.search.load(), 3u);
  // Clears the filter and search counts together, and also keeps these numbers from reaching later
  // tests in the same process.
  g_indexCounts.Reset();
  c = CurrentCounts();
  EXPECT_EQ(c.filter + c.filterSsp + c.filterEnumeration + c.filterInterrupt + c.filterErrors, 0u);
  EXPECT_EQ(g_indexCounts.search.load(), 0u);
}

}  // namespace
}  // namespace nelvo::views
