// Message, control-word and HTML exports over a small hand-made sf.idx.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/export/my_export.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/backend/export/test_export_support.h"

namespace nelvo {
namespace {

namespace fs = std::filesystem;

// Copies the six raw bytes and not the decoded fields, so a word changed by hand has to be encoded
// before it comes here. timeHigh counts milliseconds and timeLow the nanoseconds within one.
IndexRecord Message(uint32_t frame, const DecodedControlWord& word, uint32_t timeHigh, uint32_t timeLow,
                    uint32_t flags = 0) {
  IndexRecord r;
  r.type = kIdxFrame;
  r.frameNumber = frame;
  std::memcpy(r.controlBytes, word.raw, 6);
  r.timeHigh = timeHigh;
  r.timeLow = timeLow;
  r.captureFlags = flags;
  return r;
}

// A reset or trigger record: it has a time and a place in the index but no control word.
IndexRecord Event(uint8_t type, uint32_t frame, uint32_t timeHigh) {
  IndexRecord r;
  r.type = type;
  r.frameNumber = frame;
  r.timeHigh = timeHigh;
  return r;
}

// A reserved opcode whose device field holds `device`.
DecodedControlWord Reserved(uint8_t op, int device) {
  // The device goes into the invalidAddress bits from 16 up, device 1 as 0x10000. Encode comes
  // last so that raw, which Message copies, agrees with the fields.
  DecodedControlWord w = test::Access(op, 0, 0, 0);
  w.invalidAddress = static_cast<uint32_t>(device) << 16;
  ControlWord::Encode(w);
  return w;
}

// Entry d of status belongs to slave d; slaves beyond the list keep the value they had. Every ping
// made here has breq set, which the page shows as a bus request of 1.
DecodedControlWord PingWord(bool ssp = false, bool preq = false, std::vector<uint8_t> status = {}) {
  DecodedControlWord w = test::Access(kOpPing, 0, 0, 0);
  w.ssp = ssp;
  w.preq = preq;
  w.breq = 1;
  for (size_t d = 0; d < status.size(); ++d) w.slaveStatus[d] = status[d];
  ControlWord::Encode(w);
  return w;
}

class MessageExport : public test::ExportTest {
 protected:
  void SetUp() override {
    header_.webAddress = "http://example.invalid/bench";
    header_.mailAddress = "bench@example.invalid";
  }
  // Replaces the whole index, so one test can call it again for each case. extraBytes adds filler
  // behind the last full record, to imitate an index that ends in the middle of one.
  void WriteIndex(const std::vector<IndexRecord>& records, size_t extraBytes = 0) {
    std::string bytes;
    for (IndexRecord r : records) {
      uint8_t raw[kIndexRecordSize];
      EncodeIndexRecord(r, raw);
      bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
    }
    bytes.append(extraBytes, '\x02');
    ASSERT_TRUE(platform::AtomicWrite(Tmp() / "sf.idx", bytes));
  }
  // Dispatch picks the export from settings_.kind: 0 for the message CSV, 1 for control words and
  // 2 for the HTML page.
  int Run() { return MyExport(settings_, Tmp(), header_).Dispatch(); }
};

// Ping at frame 1, read of device 2 at 2, write of device 1 at 3, a reserved
// opcode at 4 and a write of device 3 numbered past 0x7FFFFFFF.
std::vector<IndexRecord> Traffic() {
  // The last frame number does not fit a signed 32-bit integer: the message CSV leaves it out even
  // with all frames selected, while the control-word CSV lists it.
  return {
      Message(1, PingWord(), 0, 345),
      Message(2, test::Access(kOpRead, 2, 0x0020, 0x5A), 2, 2),
      Event(kIdxReset, 2, 7),
      Message(3, test::Access(kOpWrite, 1, 0x0010, 0x11), 3, 999999),
      Message(4, Reserved(5, 1), 4, 4),
      Message(0x80000000u, test::Access(kOpWrite, 3, 0x0100, 0xFF), 5, 5),
  };
}

// Six records give three rows: the reset, the reserved opcode and frame 0x80000000 are left out.
// The time is the milliseconds followed by six digits of nanoseconds, so 2 and 2 print as 2000002,
// and 0 and 345 as 0000345.
TEST_F(MessageExport, MessageCsvFile) {
  WriteIndex(Traffic());
  ASSERT_EQ(Run(), 0);
  const std::string expected =
      "; Export CSV file from ZiravOvor " + out_ + "   \r\n"
      ";  Kestrix Ver. 1.43 29-10-2017\r\n"
      "; http://example.invalid/bench bench@example.invalid\r\n"
      "; \r\n"
      "; Function(Read/Write), Device Address, Register Address, Data, Time stamp\r\n"
      "; \r\n"
      "; \r\n"
      "; All frames \r\n"
      "; All devices \r\n"
      "Ping, 0000345\r\n"
      "Read,0x2,0x0020,0x5a, 2000002\r\n"
      "Write,0x1,0x0010,0x11, 3999999\r\n";
  EXPECT_EQ(Output(), expected);
}

// Type bits select pings (1), writes (2) and reads (4). The device mask applies to reads and
// writes only, so even an empty mask leaves the ping in.
TEST_F(MessageExport, MessageCsvFilters) {
  struct Case {
    const char* what;
    uint8_t allFrames;
    int32_t first, last;
    uint8_t allDevices;
    uint32_t mask, types;
    std::vector<std::string> rows;
    const char* rangeLine;
  };
  const std::string ping = "Ping, 0000345", read = "Read,0x2,0x0020,0x5a, 2000002",
                    write = "Write,0x1,0x0010,0x11, 3999999";
  // Mask 0x0002 keeps device 1 and so drops the read of device 2. The limits compare as signed
  // numbers: -5 to 2 takes frames 1 and 2, and a last frame of -1 takes none, where an unsigned
  // comparison would let every frame pass.
  const Case cases[] = {
      {"pings only", 1, 0, 0, 1, 0, 1, {ping}, "; All frames "},
      {"reads and writes", 1, 0, 0, 1, 0, 6, {read, write}, "; All frames "},
      {"mask drops device 2, never pings", 1, 0, 0, 0, 0x0002, 7, {ping, write}, "; All frames "},
      {"empty mask", 1, 0, 0, 0, 0, 7, {ping}, "; All frames "},
      {"types above the low byte", 1, 0, 0, 1, 0x700, 7 | 0x700, {ping, read, write}, "; All frames "},
      {"range", 0, 2, 3, 1, 0, 7, {read, write}, "; From frame 2 to 3 "},
      {"negative first frame", 0, -5, 2, 1, 0, 7, {ping, read}, "; From frame -5 to 2 "},
      {"negative last frame", 0, 0, -1, 1, 0, 7, {}, "; From frame 0 to -1 "},
      {"first above last", 0, 3, 2, 1, 0, 7, {}, "; From frame 3 to 2 "},
  };
  WriteIndex(Traffic());
  // The settings persist from one case to the next, so each case sets all six fields.
  for (const Case& c : cases) {
    settings_.allFrames = c.allFrames;
    settings_.firstFrame = c.first;
    settings_.lastFrame = c.last;
    settings_.allDevices = c.allDevices;
    settings_.deviceMask = c.mask;
    settings_.messageTypes = c.types;
    ASSERT_EQ(Run(), 0) << c.what;
    EXPECT_EQ(Rows(), c.rows) << c.what;
    const auto lines = platform::SplitLines(Output());
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[7], c.rangeLine) << c.what;
  }
  // With a device selection the ninth header line shows the mask in place of the text for all
  // devices.
  settings_.allDevices = 0;
  settings_.deviceMask = 0x8005;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform::SplitLines(Output())[8], "; Device selection bit map 0x8005 ");
}

// Kind 1 writes one row for each frame record, reserved opcodes included, with the raw bytes in
// place of decoded fields.
TEST_F(MessageExport, ControlWordCsv) {
  WriteIndex(Traffic());
  settings_.kind = 1;
  settings_.allDevices = 0;  // neither the devices nor the types apply
  settings_.messageTypes = 0;
  ASSERT_EQ(Run(), 0);
  const auto lines = platform::SplitLines(Output());
  // Six header lines and five rows: of the six records only the reset has no row.
  ASSERT_EQ(lines.size(), 6u + 5u);
  EXPECT_EQ(lines[4], "; Control word, Time stamp (ns)");
  EXPECT_EQ(lines[5], "; ");
  // Formats the six raw bytes in stored order as one hexadecimal number, with the time behind it.
  auto row = [](const DecodedControlWord& w, const char* time) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%02x%02x%02x%02x%02x%02x, %s", w.raw[0], w.raw[1], w.raw[2], w.raw[3],
                  w.raw[4], w.raw[5], time);
    return std::string(text);
  };
  EXPECT_EQ(lines[6], row(PingWord(), "0000345"));
  // The fourth row, at 6 + 3, is the reserved opcode, which the message CSV would leave out.
  EXPECT_EQ(lines[9], row(Reserved(5, 1), "4000004"));
  // All frames: no range test at all, the frame past 0x7FFFFFFF included.
  EXPECT_EQ(lines[10], row(test::Access(kOpWrite, 3, 0x0100, 0xFF), "5000005"));

  // Both ends count, so the write in frame 3 and the reserved opcode in frame 4 remain.
  settings_.allFrames = 0;
  settings_.firstFrame = 3;
  settings_.lastFrame = 4;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Rows().size(), 2u);
}

// The steps build on each other: the kinds that write nothing run before any output exists, and
// the path is restored before the runs that succeed.
TEST_F(MessageExport, ResultsAndFilesOfEveryOutcome) {
  WriteIndex(Traffic());
  // Kind 3 and unknown kinds create nothing.
  for (int kind : {3, 4, -1, 9}) {
    settings_.kind = kind;
    EXPECT_EQ(Run(), kind == 3 ? 0 : -9) << kind;
    EXPECT_FALSE(fs::exists(out_)) << kind;
  }
  // The output cannot be created.
  for (int kind : {0, 1, 2}) {
    settings_.kind = kind;
    settings_.path = "";
    EXPECT_EQ(Run(), -3) << kind;
    settings_.path = (base_.path() / "no" / "such" / "out.csv").string();
    EXPECT_EQ(Run(), -3) << kind;
  }
  // Writes that fail (a full disk) are no success either.
  if (fs::exists("/dev/full")) {
    settings_.path = "/dev/full";
    for (int kind : {0, 1, 2}) {
      settings_.kind = kind;
      EXPECT_EQ(Run(), -3) << kind;
    }
  }
  settings_.path = out_;
  settings_.kind = 0;
  // An old file is replaced.
  ASSERT_TRUE(platform::AtomicWrite(out_, std::string(5000, 'x')));
  // The old content is longer than the new export, so a file opened without truncation would keep
  // a tail of it.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Output().find("xxxxx"), std::string::npos);
  // A short record at the end of the index is dropped.
  WriteIndex(Traffic(), 100);
  // The incomplete record neither adds a row nor costs one of the three whole ones.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Rows().size(), 3u);
  // Without an index: the header alone.
  fs::remove(base_.path() / "tmp" / "sf.idx");
  for (int kind : {0, 1}) {
    settings_.kind = kind;
    // A missing index is no error: the result is 0 and the file holds its header without rows.
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(platform::SplitLines(Output())[0], "; Export CSV file from ZiravOvor " + out_ + "   ");
  }
  settings_.kind = 2;
  ASSERT_EQ(Run(), 0);
  // The page is still closed properly when it has no message rows.
  EXPECT_TRUE(Output().ends_with("All frames <br>All devices <br> <br></body></html>\r\n\r\n"));
}

// The boxes of the HTML view, in the form the page uses.
std::string Row(const char* font1, const char* font2, const char* box, const char* text, const char* upper,
                const char* box2, const char* text2, const char* lower) {
  // One box of two cells, each with its own background, text colour and font opening. The tests
  // compare and search text exactly, so spacing, line ends and letter case must match what the
  // page writes.
  return std::string("<table frame=\"box\">\r\n<tr><td bgcolor=\"#") + box + "\" ALIGN=\"center\">\r\n" + font1 +
         text + "\">\r\n" + upper + "\r\n</td></tr>\r\n<tr><td bgcolor=\"#" + box2 + "\" ALIGN=\"center\">\r\n" +
         font2 + text2 + "\">\r\n" + lower + "\r\n</td></tr>\r\n</table> \r\n";
}
// The page spells the font name both with and without quotes. Both constants end right after the
// number sign, so the colour has to follow directly.
constexpr const char* kFont = "<FONT FACE=verdana SIZE=\"1\" COLOR=\"#";
constexpr const char* kQuotedFont = "<FONT FACE=\"verdana\" SIZE=\"1\" COLOR=\"#";
std::string Pair(const char* box, const char* text, const char* upper, const char* box2, const char* text2,
                 const char* lower) {
  // A box whose two cells use the unquoted font spelling.
  return Row(kFont, kFont, box, text, upper, box2, text2, lower);
}
std::string Info(const char* box, const char* text, const char* upper, const char* box2, const char* text2,
                 const char* lower) {
  // Differs from Pair only in the quoted font of the lower cell; swapping the two would break the
  // exact matches.
  return Row(kFont, kQuotedFont, box, text, upper, box2, text2, lower);
}
std::string Title(const char* box, const char* text, const char* caption) {
  // A box with a single cell, its caption padded on both sides with non-breaking spaces.
  return std::string("<table frame=\"box\">\r\n<tr colspan=\"2\"><td bgcolor=\"#") + box +
         "\" ALIGN=\"center\">\r\n" + kFont + text + "\">\r\n<br>&nbsp&nbsp" + caption +
         "&nbsp&nbsp<br>\r\n</td></tr>\r\n</table> \r\n";
}
std::string Address(const char* device, const char* reg, const char* data) {
  // The three boxes that end a read or write row, joined by the cell separator. The caller passes
  // values as the page prints them, such as "3 (0x3)" for the device and four hexadecimal digits
  // for the register.
  const std::string next = "</td><td>\r\n";
  return Info("6464ff", "ffffff", "Device Address", "ffffff", "000000", device) + next +
         Info("6464ff", "ffffff", "RegisterAddress", "ffffff", "000000", reg) + next +
         Info("6464ff", "ffffff", "Data", "ffffff", "000000", data);
}

// Pins the page byte for byte in its order: head, information box, selection lines, one table per
// message and the closing tags. The cell tests below then search only for fragments.
TEST_F(MessageExport, HtmlPageOfOneWrite) {
  WriteIndex({Message(7, test::Access(kOpWrite, 3, 0x46, 0x15), 0, 345)});
  settings_.kind = 2;
  ASSERT_EQ(Run(), 0);
  // Used twice, as the page title and again inside the information box.
  const std::string title = "Synthetic View - " + out_;
  const std::string next = "</td><td>\r\n";
  // The link keeps the whole web address as its target but shows only the host. The time of 345 ns
  // is printed in groups of three digits as 0.000.000.345.
  const std::string expected =
      "<html>\r\n<head>\r\n<title> " + title +
      " </title>\r\n </head>\r\n <body LINK=\"#ff2020\" VLINK=\"#ff2020\" HLINK=\"#ff2020\" "
      "BGCOLOR=\"#d0d0d0\">\r\n\r\n"
      "<table frame=\"box\">\r\n<tr><td bgcolor=\"#f0f0f0\">\r\n<FONT FACE=\"verdana\" SIZE=\"2\" COLOR=\"#0\">\r\n"
      "This file has being generated by <br>\r\nQvo  Kestrix Ver. 1.43 29-10-2017<br>\r\n"
      "<a href=\"http://example.invalid/bench\"> example.invalid </a><br>\r\n<br> " +
      title + "<br>\r\n</td></tr>\r\n</table>\r\n" + "All frames <br>All devices <br> <br>" +
      "<table><tr><td>\r\n\r\n" + Pair("0000ff", "ffffff", "Frame", "0000ff", "ffffff", "7") + next +
      Info("3c6464", "ffffff", "Timestamp", "ffffff", "000000", "0.000.000.345 ns") + next +
      Pair("ffffff", "009600", "", "ffffff", "000000", " ACK ") + next +
      Title("00aa50", "ffffff", "CONTROL PORT") + next + Title("64aa64", "000000", "WRITE") + next +
      Address("3 (0x3)", "0x0046", "0x15") + "</td></tr></table>\r\n\r\n" + "</body></html>\r\n\r\n";
  EXPECT_EQ(Output(), expected);
}

// The cells between the time stamp and the row's end for one message.
struct CellCase {
  const char* what;
  DecodedControlWord word;
  // Capture flags of the record: bit 0 is static sync, bit 1 dynamic sync and bit 2 static sync
  // lost once.
  uint32_t flags;
  // Text the page must contain. Neighbouring cells joined into one string also check their order
  // and that nothing stands between them.
  std::vector<std::string> present;
  // Text that must not occur anywhere on the page.
  std::vector<std::string> absent;
};

TEST_F(MessageExport, HtmlMessageCells) {
  const std::string next = "</td><td>\r\n";
  // Encoded once more after preq is set; otherwise the raw bytes in the index would lack the ping
  // request.
  const DecodedControlWord preqRead = [] {
    DecodedControlWord w = test::Access(kOpRead, 0, 0x52, 0x01);
    w.preq = 1;
    ControlWord::Encode(w);
    return w;
  }();
  // The region follows from device and register: 0x46 is enumeration on device 0 but control port
  // on others, 0x0320 is data port 3, and 0x90 and 0x1020 belong to none. A write to 0x70 shows a
  // bank switch with the data value, a read of 0x60 does not. Without ACK or NAK the cell says
  // NORE. Flags 0x05 set bits 0 and 2, and the lost sync replaces the plain label; 0x03 shows both
  // syncs. Slave status 1 is attached, 2 alert and 3 reserved.
  const CellCase cases[] = {
      {"enumeration write", test::Access(kOpWrite, 0, 0x46, 1), 0, {Title("dcdc00", "000000", "ENUMERATION")}, {"CONTROL"}},
      {"bank switch", test::Access(kOpWrite, 4, 0x70, 1), 0, {Pair("dcdc00", "000000", "BANK SWITCH", "dcdc00", "000000", "--> 1")}, {}},
      {"read of 0x60 is no bank switch", test::Access(kOpRead, 4, 0x60, 1), 0, {Title("00aa50", "ffffff", "CONTROL PORT")}, {"BANK"}},
      {"enumeration read with ping request", preqRead, 0,
       {Title("dcdc00", "000000", "ENUMERATION") + next + Pair("fafa00", "000000", "PING", "fa0000", "ffffff", "REQ") +
        next + Title("648c8c", "000000", "READ")},
       {}},
      {"data port", test::Access(kOpWrite, 2, 0x0320, 1), 0, {Pair("14dc00", "000000", "DATA", "14dc00", "000000", "PORT 3")}, {}},
      {"no region at 0x90 or 0x1000 and above", test::Access(kOpWrite, 2, 0x1020, 1), 0, {}, {"PORT", "ENUMERATION"}},
      {"NAK", test::Access(kOpWrite, 2, 0x90, 1, false, true), 0, {Pair("ff0000", "ffffff", "", "ff0000", "ffffff", " NAK ")}, {"Sync"}},
      {"no reply", test::Access(kOpWrite, 2, 0x90, 1, false), 0, {Pair("dcdcdc", "3c3c3c", "", "dcdcdc", "3c3c3c", "NORE")}, {}},
      {"ACK and NAK", test::Access(kOpWrite, 2, 0x90, 1, true, true), 0, {Pair("ffffff", "009600", " ACK ", "ff0000", "ffffff", " NAK ")}, {}},
      {"reserved opcode", Reserved(6, 1), 0, {Pair("5050aa", "ffffff", "Reserved", "5050aa", "ffffff", "Opcode") + "</td></tr></table>"}, {"Device Address"}},
      {"static sync lost once wins over static sync", test::Access(kOpWrite, 1, 0x90, 1), 0x05,
       {"</td><td>\r\n" + Info("ff0000", "ffffff", "Static Sync lost once", "ff0000", "ffffff", "") + next}, {"\"Static Sync\r\n"}},
      {"static and dynamic sync", test::Access(kOpWrite, 1, 0x90, 1), 0x03,
       {Info("ff0000", "ffffff", "Static Sync", "ff0000", "ffffff", "") + next +
        Info("ff0000", "ffffff", "Dynamic Sync", "ff0000", "ffffff", "") + next}, {}},
      {"ping", PingWord(true, true, {1, 2, 3}), 0,
       {Title("c800ff", "ffffff", "SSP") + next + Pair("fafa00", "000000", "Ping", "fa0000", "ffffff", "REQ") + next +
            Title("9696fa", "000000", "PING ") + next + Info("6464ff", "ffffff", "SSP", "ffffff", "000000", "1") + next +
            Info("6464ff", "ffffff", "Bus REQ", "ffffff", "000000", "1") + next +
            Info("6464ff", "ffffff", "Bus REL", "ffffff", "000000", "0") + next,
        Info("dcdc82", "000000", "Slave 0", "00e600", "000000", "Attached_OK"),
        Info("dcdc82", "000000", "Slave 1", "646400", "ffffff", "Alert"),
        Info("dcdc82", "000000", "Slave 2", "fa0000", "ffffff", "Reserved"),
        Info("dcdc82", "000000", "Slave 11", "ffffff", "000000", "Not_Present") + next + "</td></tr></table>"},
       {"Device Address"}},
  };
  settings_.kind = 2;
  // Every device but the broadcast address, whatever the types say.
  settings_.allDevices = 0;
  // Bits 0 to 14 are set and bit 15 is not.
  settings_.deviceMask = 0x7FFF;
  for (const CellCase& c : cases) {
    // The index holds only this case's message, so text that is found cannot come from another
    // one.
    WriteIndex({Message(1, c.word, 0, 0, c.flags)});
    ASSERT_EQ(Run(), 0) << c.what;
    const std::string page = Output();
    for (const std::string& text : c.present) EXPECT_NE(page.find(text), std::string::npos) << c.what << "\n" << text;
    for (const std::string& text : c.absent) EXPECT_EQ(page.find(text), std::string::npos) << c.what << "\n" << text;
  }
}

// For the HTML page, a device selection replaces the type filter for reads and writes, unlike in
// the message CSV, where both apply.
TEST_F(MessageExport, HtmlSelectionAndEvents) {
  settings_.kind = 2;
  // Device selection: reads and writes of selected devices whatever the
  // types say; pings follow their type.
  WriteIndex(Traffic());
  settings_.allDevices = 0;
  // Bits 1 and 2, listed on the page as devices 1 and 2. With no type selected, the read of device
  // 2 and the write of device 1 still appear, while the ping does not.
  settings_.deviceMask = 0x0006;
  settings_.messageTypes = 0;
  ASSERT_EQ(Run(), 0);
  std::string page = Output();
  EXPECT_NE(page.find("Device selection: 1, 2,  <br>"), std::string::npos);
  EXPECT_NE(page.find("&nbspREAD&nbsp"), std::string::npos);
  EXPECT_NE(page.find("&nbspWRITE&nbsp"), std::string::npos);
  EXPECT_NE(page.find("Opcode\r\n"), std::string::npos);  // reserved opcode with device field 1
  EXPECT_EQ(page.find("PING "), std::string::npos);
  EXPECT_NE(page.find("RESET"), std::string::npos);  // after the first frame in range

  // All devices follow the types; a reserved opcode never shows.
  settings_.allDevices = 1;
  // Reads alone, so the writes that the device selection let through are now gone.
  settings_.messageTypes = 4;
  ASSERT_EQ(Run(), 0);
  page = Output();
  EXPECT_NE(page.find("&nbspREAD&nbsp"), std::string::npos);
  EXPECT_EQ(page.find("&nbspWRITE&nbsp"), std::string::npos);
  EXPECT_EQ(page.find("Opcode\r\n"), std::string::npos);

  // A reset or trigger before the range gives no row, one after it does.
  WriteIndex({Event(kIdxReset, 1, 1), Message(5, PingWord(), 5, 0), Event(kIdxTrigger, 9, 9),
              Event(kIdxReset, 9, 10)});
  // The trigger and the second reset carry frame number 9, outside 5 to 6, and still appear: what
  // counts is that they follow a frame in range, not their own number.
  settings_.allFrames = 0;
  settings_.firstFrame = 5;
  settings_.lastFrame = 6;
  // Pings are needed again after the run that selected reads only.
  settings_.messageTypes = 7;
  ASSERT_EQ(Run(), 0);
  page = Output();
  EXPECT_NE(page.find("From frame 5 to 6 <br>"), std::string::npos);
  EXPECT_NE(page.find("TRIGGER"), std::string::npos);
  // The times tell the events apart: 9 ms is the trigger, 10 ms the later reset, and 1 ms the
  // reset before the range, which must be absent.
  EXPECT_NE(page.find("0.009.000.000 ns"), std::string::npos);
  EXPECT_NE(page.find("0.010.000.000 ns"), std::string::npos);
  EXPECT_EQ(page.find("0.001.000.000 ns"), std::string::npos);
}

// The title is cut at its end, so the fixed opening survives and the path loses its tail.
TEST_F(MessageExport, LongPathGivesATitleOfAtMost255Characters) {
  WriteIndex({});
  // Two folders of 120 characters keep each name within common file system limits. With separators
  // and file name they make 252 characters, and the 17 of the opening bring the title to at least
  // 269, above the limit even before the base path is added.
  const fs::path folder = base_.path() / std::string(120, 'a') / std::string(120, 'b');
  fs::create_directories(folder);
  settings_.path = (folder / "page.html").string();
  settings_.kind = 2;
  ASSERT_EQ(Run(), 0);
  const std::string page = platform::ReadFile(settings_.path).value();
  // The 8 steps over the opening tag and the space behind it, so the difference below counts the
  // title text alone.
  const size_t open = page.find("<title> ") + 8;
  const size_t close = page.find(" </title>");
  EXPECT_EQ(close - open, 255u);
  EXPECT_EQ(page.substr(open, 17), "Synthetic View - ");
}

}  // namespace
}  // namespace nelvo
