/*
 * Compiles small XML scripts through the shared fixture and checks the bytes, records, logs and
 * host calls that come out. The generator file is a 405-byte header followed by the image, and the
 * image opens with a 10-byte preamble, which is why sizes here read as 10 plus 48 for a 48 x 2
 * frame at clock gear 1. Each Compile returns its own snapshot, while compiler_, host_ and loops_
 * describe the latest run, so they must be read before the next Compile. Anything a test wants the
 * host to report has to be set before that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "nelvo/backend/core/compiler_script_files.h"
#include "nelvo/backend/core/control_word.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"

namespace nelvo::test {
namespace {

// The 48 bits are sent most significant bit first. The first byte 0x3A is 0 011 1010: no preq,
// opcode 3, device 10. The last two bytes, 0x01FC, are 0 00000011 1111 1 0 0: phy 0, data 3,
// dynamic sync 15, parity 1, nak 0, ack 0.
const uint8_t kWriteCw[6] = {0x3A, 0x00, 0x46, 0xB1, 0x01, 0xFC};  // dev 10, reg 0x46, data 3, dyn 15
const char kWriteFrame[] =
    "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" preq=\"0\" StaticSync=\"177\" Phy=\"0\" DynamicSync=\"Valid\" "
    "Parity=\"Valid\" nak=\"0\" ack=\"0\" >\r\n"
    "   <controlword opcode=\"3\" DeviceAddress=\"10\" RegisterAddress=\"0x0046\" Data=\"0x03\" />\r\n"
    "</Swframe>\r\n";

// The control word of frame `n` (48 x 2, clock gear 1) read back from image bytes.
DecodedControlWord FrameWord(const std::string& image, size_t n, size_t frameBytes = 48) {
  // Must start at zero because the loop only ORs bits into it.
  uint8_t raw[6] = {};
  for (int k = 0; k < 48; ++k) {
    // At gear 1 with two columns an image byte holds one row, and the low nibble is its first
    // column. The control word runs down that column, so bit 0 of 48 consecutive bytes gives it.
    // The 10 skips the preamble. Frames of another size or gear need their own frameBytes, and
    // those with more columns or a higher gear also need another stride than one byte per row.
    const int bit = image[10 + n * frameBytes + static_cast<size_t>(k)] & 1;
    // Bit k goes to byte k / 8 counted from the top: k = 10 lands in raw[1] at bit position 5.
    raw[k / 8] = static_cast<uint8_t>(raw[k / 8] | (bit << (7 - k % 8)));
  }
  DecodedControlWord w;
  ControlWord::Parse(w, raw);
  return w;
}

// Attributes left out of attrs exercise the compiler's defaults or values kept from earlier
// elements. Text passed as inner has to end with its own line break, because the closing tag
// follows it directly and a line is read for its first known tag only.
std::string Frame(const std::string& attrs, const std::string& inner = "") {
  return "<Swframe " + attrs + " >\r\n" + inner + "</Swframe>\r\n";
}

using CompilerImage = CompilerFixture;

TEST_F(CompilerImage, EmptyBodyGivesHeaderAndPreambleOnly) {
  // These four values stand for the analyzer's current state and must be set before Compile. They
  // come back at header bytes 8, 9, 10 and 16, which ties those offsets to their source.
  host_.tgState = {33, 12, 5, 0x11223344};
  const Compiled c = Compile(Doc(""));
  ASSERT_EQ(c.tg.size(), 415u);
  EXPECT_EQ(c.tg.substr(0, 6), "hdrver");
  EXPECT_EQ(c.tg[6], 1);
  EXPECT_EQ(c.tg[7], 0);
  EXPECT_EQ(c.tg[8], 33);  // no board element: the analyzer's level code
  EXPECT_EQ(c.tg[9], 12);
  EXPECT_EQ(c.tg[10], 5);
  EXPECT_EQ(U32(c.tg, 12), 50265u);
  EXPECT_EQ(U32(c.tg, 16), 0x11223344u);
  EXPECT_EQ(c.tg[20], 0);
  // With no frames the image is just the preamble, so 405 + 10 gives the 415 bytes checked above.
  EXPECT_EQ(c.image, std::string(10, '\x22'));
  EXPECT_EQ(c.errors, 0);
  EXPECT_EQ(c.Kinds(), (std::vector<uint8_t>{kScriptDescription, kScriptInitSummary, kScriptEnd}));
  EXPECT_EQ(host_.pushes, 1);
  // The generator file takes the name and folder of the XML, not a fixed name, so no tg.tg may
  // appear beside it.
  EXPECT_EQ(host_.paths.tgFile, base_ / "tmp/traffic.tg");
  EXPECT_FALSE(platform::Exists(base_ / "tmp/tg.tg"));
}

TEST_F(CompilerImage, FramesOf48And96Rows) {
  const Compiled c48 = Compile(Doc(kWriteFrame));
  EXPECT_EQ(c48.image, std::string(10, '\x22') + Frame48x2(kWriteCw));

  std::string body = kWriteFrame;
  // The 9 is the length of rows="48" with its quotes, so the attribute is swapped whole and the
  // rest of the element stays equal.
  body.replace(body.find("rows=\"48\""), 9, "rows=\"96\"");
  const Compiled c96 = Compile(Doc(body));
  // The control word fills the first 48 rows only. Rows 48 to 95 carry no bit of it and come out
  // as the filler byte 0x20.
  EXPECT_EQ(c96.image, std::string(10, '\x22') + Frame48x2(kWriteCw) + std::string(48, '\x20'));
}

TEST_F(CompilerImage, ClockGearRepeatsNibbles) {
  const Compiled c = Compile(Doc("<Clock CG=\"2\" />\r\n" + std::string(kWriteFrame)));
  // "clock" stands before "clocktoggle" in the tag table and takes its lines.
  const Compiled toggle = Compile(Doc("<ClockToggle CG=\"2\" />\r\n" + std::string(kWriteFrame)));
  EXPECT_EQ(toggle.image, c.image);
  const std::string one = Frame48x2(kWriteCw);
  // Gear 2 doubles the image of the frame, from 48 to 96 bytes, and leaves the preamble at 10.
  ASSERT_EQ(c.image.size(), 10u + 96u);
  for (size_t i = 0; i < 48; ++i) {
    const uint8_t b = static_cast<uint8_t>(one[i]);
    const uint8_t low = b & 0x0F;
    const uint8_t high = b >> 4;
    // Every slot is held for two nibbles, and the low nibble is played first. A gear 1 byte 0xA3
    // therefore becomes 0x33 followed by 0xAA, and multiplying a nibble by 0x11 writes it into
    // both halves.
    EXPECT_EQ(static_cast<uint8_t>(c.image[10 + 2 * i]), low * 0x11) << i;
    EXPECT_EQ(static_cast<uint8_t>(c.image[10 + 2 * i + 1]), high * 0x11) << i;
  }
}

TEST_F(CompilerImage, BusResetAndClockPause) {
  const Compiled reset = Compile(Doc("<Reset Nbc=\"2048\" />\r\n"));
  // Nbc counts image bytes directly: one byte of 0x31 per count, without a frame around it.
  EXPECT_EQ(reset.image, std::string(10, '\x22') + std::string(2048, '\x31'));
  EXPECT_EQ(reset.Count(kScriptBusReset), 1u);

  const Compiled shortReset = Compile(Doc("<Reset Nbc=\"100\" />\r\n<Reset />\r\n"));
  EXPECT_EQ(shortReset.image.size(), 10u + 200u);  // Nbc stays 100 for the second

  const Compiled pause = Compile(Doc("<ClockPause Restart=\"3\" Stopping=\"1\"/>\r\n<ClockPause Stopping=\"1\"/>\r\n"));
  // A pause with a restart writes one stretch of 48 filler bytes for Stopping="1" and then 48 zero
  // bytes per Restart count, here 3 x 48 = 144. The second element has no Restart and adds
  // nothing, so Restart is not carried over the way Nbc is.
  EXPECT_EQ(pause.image, std::string(10, '\x22') + std::string(48, '\x20') + std::string(144, '\0'));
  const ScriptRecord* r = pause.First(kScriptClockPause);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(pause.Count(kScriptClockPause), 1u);  // nothing without restart
  ASSERT_EQ(r->data.size(), 8u);
  EXPECT_EQ(U32(r->data, 0), 3u);
  EXPECT_EQ(U32(r->data, 4), 1u);

  const Compiled plain = Compile(Doc("<Pause Restart=\"2\" />\r\n"));
  // Without Stopping the 48 filler bytes are absent and just the 2 x 48 zero bytes remain.
  EXPECT_EQ(plain.image, std::string(10, '\x22') + std::string(96, '\0'));
}

TEST_F(CompilerImage, LoopControlTableEntries) {
  const Compiled c = Compile(Doc("<Loop Repeat=\"4\" >\r\n" + std::string(kWriteFrame) + "</Loop>\r\n" +
                                 "<Loop Repeat=\"infinite\" >\r\n" + kWriteFrame + "</Loop>\r\n"));
  // Byte 20 of the header counts the loops, and entries of 12 bytes follow from byte 21: the
  // second one starts at 21 + 12 = 33. Both addresses count from the start of the image, preamble
  // included. The first loop covers bytes 10 up to 58, the second 58 up to 106, so compare is the
  // address just past the body and go-to is its first byte.
  ASSERT_EQ(static_cast<uint8_t>(c.tg[20]), 2);
  EXPECT_EQ(U32(c.tg, 21), 58u);  // CompareAddress
  EXPECT_EQ(U32(c.tg, 25), 10u);  // GoToAddress
  EXPECT_EQ(U32(c.tg, 29), 4u);   // Loops
  EXPECT_EQ(U32(c.tg, 33), 106u);
  EXPECT_EQ(U32(c.tg, 37), 58u);
  // An endless loop is stored as a reserved count, not as a flag, so a reader of the table has to
  // compare against this constant.
  EXPECT_EQ(U32(c.tg, 41), kLoopForever);
  EXPECT_EQ(c.errors, 0);
  const ScriptRecord* start = c.First(kScriptLoopStart);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(U32(start->data, 0), 4u);
  const ScriptRecord* frame = c.First(kScriptFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->head[36], 1);  // inside a loop
  EXPECT_EQ(c.Count(kScriptLoopEnd), 2u);
}

TEST_F(CompilerImage, LoopFaults) {
  // Repeat 0: no entry, and its end is an error.
  const Compiled zero = Compile(Doc("<Loop Repeat=\"0\" >\r\n" + std::string(kWriteFrame) + "</Loop>\r\n"));
  EXPECT_EQ(zero.tg[20], 0);
  // The frame inside still compiles. The single error comes from the end tag, which finds no open
  // loop to close, and it is reported with the same text as a full table.
  EXPECT_EQ(zero.errors, 1);
  EXPECT_NE(zero.errorLog.find("ERROR - Too much entries for the LCB block (max = 31)"), std::string::npos);

  // An end without a start of its own does not repeat the last entry.
  const Compiled twice = Compile(Doc("<Loop Repeat=\"2\" >\r\n</Loop>\r\n</Loop>\r\n"));
  // The two ends share one start: the first writes the entry, the second adds an error and leaves
  // the count at 1.
  EXPECT_EQ(twice.tg[20], 1);
  EXPECT_EQ(twice.errors, 1);

  // The loader keeps five bits of the count: at most 31 loops.
  std::string body;
  // One loop more than the table takes. The first 31 are stored, the last is refused with one
  // error, and both the header byte and the shared loop table stop at 31.
  for (int i = 0; i < 32; ++i) body += "<Loop Repeat=\"2\" >\r\n" + std::string(kWriteFrame) + "</Loop>\r\n";
  const Compiled full = Compile(Doc(body));
  EXPECT_EQ(static_cast<uint8_t>(full.tg[20]), 31);
  EXPECT_EQ(full.errors, 1);
  EXPECT_EQ(loops_.count, 31);
}

TEST_F(CompilerImage, LineWithStartAndEndOfALoopIsAStartOnly) {
  const Compiled c = Compile(Doc("<Loop Repeat=\"3\" ></Loop>\r\n" + std::string(kWriteFrame)));
  // An entry is written when the loop ends. Since the end tag on the same line is not read, the
  // loop stays open, gets no table entry and leaves a start record without an end record. No error
  // is expected here.
  EXPECT_EQ(c.tg[20], 0);
  EXPECT_EQ(c.Count(kScriptLoopStart), 1u);
  EXPECT_EQ(c.Count(kScriptLoopEnd), 0u);
}

// A frame written on one line is read as its first tag only: the log says
// which line held more than one, as a warning, not an error.
TEST_F(CompilerImage, LineWithSeveralTagsIsAWarningNamingTheLine) {
  const std::string oneLine =
      "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" ><controlword opcode=\"3\" DeviceAddress=\"1\" /></Swframe>\r\n";
  // The two lines after the one-line frame are traps for the check: angle brackets inside a quoted
  // value and an XML comment. Neither may count as a further tag.
  const std::string doc = Doc(std::string(kWriteFrame) + oneLine +
                              "<Description=\"with <angles> in it\" />\r\n<!-- a comment --> \r\n");
  // Lines are numbered from 1, so this counts the line breaks before the frame and adds 1. The
  // search text ends in ><, which the multi-line kWriteFrame does not contain, so the right
  // element is found.
  const size_t line = size_t(std::count(doc.begin(), doc.begin() + long(doc.find("<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" ><")), '\n')) + 1;
  const Compiled c = Compile(doc);
  EXPECT_EQ(c.errors, 0);
  const std::string warning =
      "WARNING - line " + std::to_string(line) + " holds more than one tag; only the first known one is read\r\n";
  EXPECT_NE(c.log.find(warning), std::string::npos) << c.log;
  // Searching again from just behind the first hit proves that the warning is given once.
  EXPECT_EQ(c.log.find("WARNING", c.log.find(warning) + 1), std::string::npos) << c.log;  // the others hold one
  EXPECT_EQ(c.errorLog.find("WARNING"), std::string::npos);
  const std::string folderLog = platform::ReadFile(base_ / "tmp/import_log.txt").value_or("");
  EXPECT_NE(folderLog.find(warning), std::string::npos);
}

TEST_F(CompilerImage, SelfClosedElementsAlsoEnd) {
  const Compiled c = Compile(Doc(
      "<Loop Repeat=\"2\"/>\r\n<Swframe Repeat=\"2\" rows=\"48\" cols=\"2\"/>\r\n"));
  // The slash form has to trigger the same work as a closing tag, because the frame bytes and the
  // loop entry are written at the end of the element: 2 x 48 bytes here.
  EXPECT_EQ(c.image.size(), 10u + 96u);
  EXPECT_EQ(c.tg[20], 1);
  // The empty loop was closed before any frame was written, so both ends of its body are address
  // 10, the end of the preamble.
  EXPECT_EQ(U32(c.tg, 21), 10u);  // an empty body: compare = go-to
}

TEST_F(CompilerImage, ScriptRecordsOfFrames) {
  const Compiled c = Compile(Doc(Frame("Repeat=\"3\" rows=\"48\" cols=\"2\"") +
                                 Frame("Repeat=\"1\" rows=\"64\" cols=\"4\"")));
  ASSERT_EQ(c.Count(kScriptFrame), 2u);
  // Pointers into c.records stay valid because c is const and outlives them.
  std::vector<const ScriptRecord*> frames;
  for (const auto& r : c.records) {
    if (r.kind == kScriptFrame) frames.push_back(&r);
  }
  const ScriptRecord& a = *frames[0];
  EXPECT_EQ(a.head[0], 1);
  EXPECT_EQ(a.head[2], 2);
  EXPECT_EQ(U32(a.head, 4), 48u);
  // 48 rows x 2 columns = 96 slots, and the record data holds 96 bytes, one per slot. That differs
  // from the image, where two slots share a byte. A repeated frame still makes one record, with
  // its repeat count at head offset 28.
  EXPECT_EQ(U32(a.head, 8), 96u);
  EXPECT_EQ(U32(a.head, 20), 0u);
  EXPECT_EQ(U32(a.head, 28), 3u);
  EXPECT_EQ(a.data.size(), 96u);
  EXPECT_EQ(a.index[8], kScriptFrame);
  EXPECT_EQ(U32(a.index, 16), 0u);
  // Control word as encoded: a ping with dynamic sync 15.
  EXPECT_EQ(a.index.substr(36, 6), std::string("\x00\x00\x00\xB1\x00\x7C", 6));
  const ScriptRecord& b = *frames[1];
  EXPECT_EQ(b.head[2], 4);
  EXPECT_EQ(U32(b.head, 4), 64u);
  // Counts repeats, not elements: the single element before it was played three times.
  EXPECT_EQ(U32(b.head, 20), 3u);  // frames emitted before it
  EXPECT_EQ(U32(b.index, 16), 3u);
  // 1 MHz bus clock, 96 slots: 48,000 ns per frame.
  EXPECT_EQ(U32(b.head, 12), 0u);
  // The time is split into milliseconds at offset 12 and the remaining nanoseconds at 16. It marks
  // the start of the record: three frames of 48,000 ns come before this one.
  EXPECT_EQ(U32(b.head, 16), 144000u);
  EXPECT_EQ(U32(b.index, 60), 144000u);
  EXPECT_EQ(compiler_->scriptTimeMs(), 0u);
  // After the run the clock also includes the second frame: 64 x 4 = 256 slots at 500 ns each make
  // 128,000 ns.
  EXPECT_EQ(compiler_->scriptTimeNs(), 144000u + 128000u);
  // Offsets chain through script.sws.
  uint32_t offset = 0;
  for (const auto& r : c.records) {
    // A record occupies 44 bytes of head plus its data, and its index entry starts with the offset
    // of that head. A changed head size breaks every offset behind the first record.
    EXPECT_EQ(U32(r.index, 0), offset);
    offset += 44 + static_cast<uint32_t>(r.data.size());
  }
  // The end record repeats the time of the last record.
  EXPECT_EQ(c.records.back().kind, kScriptEnd);
  // The end record is stamped with the start of the last frame, not with its end at 272,000 ns.
  EXPECT_EQ(U32(c.records.back().head, 16), 144000u);
}

TEST_F(CompilerImage, ScriptTimeCarriesIntoMilliseconds) {
  const Compiled c = Compile(Doc(Frame("Repeat=\"25\" rows=\"48\" cols=\"2\"")));
  (void)c;
  // 25 x 48,000 ns = 1,200,000 ns, which has to be stored as 1 ms and 200,000 ns. The nanosecond
  // part stays below one million.
  EXPECT_EQ(compiler_->scriptTimeMs(), 1u);
  EXPECT_EQ(compiler_->scriptTimeNs(), 200000u);
  EXPECT_EQ(compiler_->framesEmitted(), 25u);
}

TEST_F(CompilerImage, RepeatZeroEmitsNothingAndResetsTheRepeat) {
  const Compiled c = Compile(Doc(Frame("Repeat=\"0\" rows=\"48\" cols=\"2\"") + Frame("rows=\"48\" cols=\"2\"")));
  // The second frame names no Repeat and is still written once. If the 0 were kept from the frame
  // before, the image would end after the preamble.
  EXPECT_EQ(c.image.size(), 10u + 48u);
}

// One row per way of writing the sync attributes. The length of dynamic also becomes the repeat
// count of the frame, so the list holds one expected value per played frame.
struct SyncCase {
  const char* attrs;
  std::vector<int> dynamic;
  uint32_t staticSync;
};

TEST_F(CompilerImage, DynamicAndStaticSync) {
  // The valid sequence has 15 values and starts over, which the sixteenth entry shows. Invalid1 is
  // that sequence with the lowest bit flipped (15, 14, 12 become 14, 15, 13), Invalid2 with the
  // two lowest flipped (12, 13, 15). Invalid gives 0, and a number is sent unchanged in each
  // frame.
  const SyncCase cases[] = {
      {"DynamicSync=\"Valid\"", {15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7, 15}, 0xB1},
      {"DynamicSync=\"auto\" StaticSync=\"auto\"", {15, 14, 12}, 0xB1},
      {"DynamicSync=\"Invalid1\"", {14, 15, 13, 9}, 0xB1},
      {"DynamicSync=\"Invalid2\"", {12, 13, 15, 11}, 0xB1},
      {"DynamicSync=\"Invalid\"", {0, 0, 0}, 0xB1},
      {"DynamicSync=\"5\" StaticSync=\"0x0B1\"", {5, 5}, 0xB1},
      {"StaticSync=\"0x55\"", {15, 14}, 0x55},
  };
  for (const auto& sc : cases) {
    const std::string attrs = "Repeat=\"" + std::to_string(sc.dynamic.size()) + "\" rows=\"48\" cols=\"2\" " + sc.attrs;
    const Compiled c = Compile(Doc(Frame(attrs)));
    ASSERT_EQ(c.image.size(), 10 + 48 * sc.dynamic.size()) << sc.attrs;
    for (size_t n = 0; n < sc.dynamic.size(); ++n) {
      const DecodedControlWord w = FrameWord(c.image, n);
      EXPECT_EQ(w.dynamicSync, sc.dynamic[n]) << sc.attrs << " frame " << n;
      EXPECT_EQ(w.staticSync, sc.staticSync) << sc.attrs;
    }
  }
  const Compiled forced = Compile(Doc(Frame("StaticSync=\"0x0B1\"")));
  // Naming a number counts as forcing it, even when it equals the usual 0xB1, and the log shows it
  // with three hex digits.
  EXPECT_NE(forced.log.find("!! Forced Static Sync --> 0x0b1"), std::string::npos);
}

TEST_F(CompilerImage, ParityMarks) {
  // init goes into the setup part of the document, attrs and inner into the frame, so a case can
  // combine a configured function with a frame's own marks.
  struct Case {
    const char* init;
    const char* attrs;
    const char* inner;
    bool wrong;
  };
  const Case cases[] = {
      {"", "Parity=\"Valid\"", "", false},
      {"", "", "", false},
      {"", "Parity=\"INVALID\"", "", true},
      {"", "Parity=\"0\"", "", false},  // only a letter other than v marks it
      // With a PDM function configured the PDM enable decides instead.
      {"<GPIO Function=\"1\" />\r\n", "Parity=\"Invalid\"", "", false},
      {"<GPIO Function=\"1\" />\r\n", "Parity=\"Valid\"", "<PDM Enable=\"1\" />\r\n", true},
  };
  for (const auto& pc : cases) {
    const Compiled c = Compile(Doc(Frame(std::string("rows=\"48\" cols=\"2\" ") + pc.attrs, pc.inner), pc.init));
    ASSERT_EQ(c.image.size(), 58u) << pc.attrs;
    // Byte 44 of the frame is row 44, and its high nibble is the second column. A wrong parity
    // shows there as 0xE instead of 0xA, a difference of one bit (0x40), and the remaining nibble
    // is masked out because it belongs to the control word.
    EXPECT_EQ(static_cast<uint8_t>(c.image[10 + 44]) & 0xF0, pc.wrong ? 0xE0 : 0xA0) << pc.init << pc.attrs;
  }
  const Compiled invalid = Compile(Doc(Frame("Parity=\"Invalid\"")));
  // The decoded control word carries the mark as well: its parity field reads 0 for a frame marked
  // invalid and 1 for a valid one.
  EXPECT_EQ(FrameWord(invalid.image, 0).parity, 0);
  const Compiled valid = Compile(Doc(Frame("Parity=\"Valid\"")));
  EXPECT_EQ(FrameWord(valid.image, 0).parity, 1);
}

// The frame record's generator errors word (head offset 40) names the
// errors the frame is played with: bit 4 wrong parity, bits 9 and 10 a
// dynamic sync one or two bits off; a forced value names none.
TEST_F(CompilerImage, FrameRecordsCarryTheErrorsTheirFramesPlay) {
  struct Case {
    const char* init;
    const char* attrs;
    const char* inner;
    uint32_t errors;
  };
  const Case cases[] = {
      {"", "Parity=\"Valid\" DynamicSync=\"Valid\"", "", 0},
      {"", "Parity=\"INVALID\"", "", 1u << 4},
      {"", "DynamicSync=\"Invalid1\"", "", 1u << 9},
      {"", "DynamicSync=\"Invalid2\"", "", 1u << 10},
      {"", "Parity=\"INVALID\" DynamicSync=\"Invalid1\"", "", (1u << 4) | (1u << 9)},
      {"", "DynamicSync=\"Invalid\"", "", 0},
      {"", "DynamicSync=\"5\"", "", 0},
      {"<GPIO Function=\"1\" />\r\n", "Parity=\"Invalid\"", "", 0},
      {"<GPIO Function=\"1\" />\r\n", "Parity=\"Valid\"", "<PDM Enable=\"1\" />\r\n", 1u << 4},
  };
  for (const auto& ec : cases) {
    SCOPED_TRACE(std::string(ec.init) + ec.attrs);
    // Each frame's own errors: the frame after it is clean.
    const Compiled c = Compile(Doc(Frame(std::string("Repeat=\"2\" rows=\"48\" cols=\"2\" ") + ec.attrs, ec.inner) +
                                       Frame("rows=\"48\" cols=\"2\""),
                                   ec.init));
    std::vector<uint32_t> errors;
    for (const auto& r : c.records) {
      if (r.kind == kScriptFrame) errors.push_back(U32(r.head, 40));
    }
    // Parity and DynamicSync apply to their own frame and must not reach the next. The PDM enable
    // is a setting that stays on, so in that case the plain second frame reports the wrong parity
    // as well.
    const bool pdm = std::string(ec.inner).find("PDM") != std::string::npos;
    EXPECT_EQ(errors, (std::vector<uint32_t>{ec.errors, pdm ? ec.errors : 0u}));
  }
}

TEST_F(CompilerImage, ControlWordFamilies) {
  // Operations use the same 48 bits for different fields, so each case brings its own check for
  // the fields that its opcode defines. The opcode may be given by name or by number.
  struct Case {
    const char* frameAttrs;
    const char* inner;
    std::function<void(const DecodedControlWord&)> check;
  };
  const Case cases[] = {
      {"", "<controlword opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x1234\" Data=\"0xA5\" />",
       [](const DecodedControlWord& w) {
         EXPECT_EQ(w.opCode, kOpWrite);
         EXPECT_EQ(w.deviceAddress, 15);
         EXPECT_EQ(w.registerAddress, 0x1234u);
         EXPECT_EQ(w.data, 0xA5);
       }},
      {"preq=\"1\" Phy=\"1\" nak=\"1\" ack=\"1\"",
       "<controlword opcode=\"2\" DeviceAddress=\"3\" RegisterAddress=\"0x0010\" Data=\"0x01C4\" />",
       [](const DecodedControlWord& w) {
         EXPECT_EQ(w.opCode, kOpRead);
         // Data is eight bits wide: 0x01C4 keeps its low byte 0xC4, without an error.
         EXPECT_EQ(w.data, 0xC4);
         EXPECT_EQ(w.preq, 1);
         EXPECT_EQ(w.phySync, 1);
         EXPECT_EQ(w.nak, 1);
         EXPECT_EQ(w.ack, 1);
       }},
      {"",
       "<controlword opcode=\"0\" ssp=\"1\" breq=\"0\" brel=\"1\" ReservedBitInPing=\"0\" slvstat0=\"0\" "
       "slvstat1=\"3\" slvstat2=\"0\" slvstat3=\"0\" slvstat4=\"0\" slvstat5=\"0\" slvstat6=\"0\" slvstat7=\"0\" "
       "slvstat8=\"0\" slvstat9=\"0\" slvstat10=\"2\" slvstat11=\"0\" />",
       [](const DecodedControlWord& w) {
         EXPECT_EQ(w.opCode, kOpPing);
         EXPECT_EQ(w.ssp, 1);
         EXPECT_EQ(w.brel, 1);
         EXPECT_EQ(w.breq, 0);
         EXPECT_EQ(w.slaveStatus[1], 3);
         EXPECT_EQ(w.slaveStatus[10], 2);
         EXPECT_EQ(w.slaveStatus[0], 0);
       }},
      {"", "<controlword opcode=\"7\" Reserved1=\"0xABCDE\" Reserved2=\"0x5A\" />",
       [](const DecodedControlWord& w) {
         EXPECT_EQ(w.opCode, 7);
         EXPECT_EQ(w.invalidAddress, 0xABCDEu);
         EXPECT_EQ(w.invalidData, 0x5Au);
       }},
  };
  for (const auto& cc : cases) {
    const Compiled c = Compile(Doc(Frame(std::string("rows=\"48\" cols=\"2\" ") + cc.frameAttrs,
                                         std::string("   ") + cc.inner + "\r\n")));
    ASSERT_EQ(c.image.size(), 58u) << cc.inner;
    cc.check(FrameWord(c.image, 0));
    EXPECT_EQ(c.errors, 0) << cc.inner;
  }
}

TEST_F(CompilerImage, ControlWordFieldsPersistAcrossFrames) {
  const Compiled c = Compile(Doc(std::string(kWriteFrame) + Frame("rows=\"48\" cols=\"2\"")));
  // The second frame has no controlword element and repeats the operation and address of the
  // first. The dynamic sync still moves on, from 15 to 14, because it belongs to the frame
  // sequence and not to the kept fields.
  const DecodedControlWord second = FrameWord(c.image, 1);
  EXPECT_EQ(second.opCode, kOpWrite);
  EXPECT_EQ(second.deviceAddress, 10);
  EXPECT_EQ(second.dynamicSync, 14);
}

TEST_F(CompilerImage, RandomFields) {
  // A min and max pair belongs to the rand attribute written just before it. Here it limits
  // RegisterAddress, while DeviceAddress draws from its full range. Values are drawn anew for each
  // repeat, not once per element.
  const Compiled c = Compile(Doc(Frame("Repeat=\"60\" rows=\"48\" cols=\"2\"",
                                       "<controlword opcode=\"write\" DeviceAddress=\"rand\" RegisterAddress=\"rand\" "
                                       "min=\"0x100\" max=\"0x104\" Data=\"7\" />\r\n")));
  ASSERT_EQ(c.errors, 0);
  std::set<int> registers;
  for (size_t n = 0; n < 60; ++n) {
    const DecodedControlWord w = FrameWord(c.image, n);
    EXPECT_LE(w.deviceAddress, 15);  // four bits of the drawn 0..254
    EXPECT_GE(w.registerAddress, 0x100u);
    EXPECT_LT(w.registerAddress, 0x104u);  // the maximum is never drawn
    EXPECT_EQ(w.data, 7);
    registers.insert(static_cast<int>(w.registerAddress));
  }
  // Possible values are 0x100 to 0x103. If they are equally likely, 60 draws miss one of the four
  // about once in eight million runs, so a failure here points at the range and not at chance.
  EXPECT_EQ(registers.size(), 4u);

  // A range with nothing between its ends is refused instead of dividing by 0.
  const Compiled bad = Compile(Doc(Frame("rows=\"48\" cols=\"2\"",
                                         "<controlword opcode=\"write\" Data=\"rand\" min=\"5\" max=\"5\" />\r\n")));
  // The error concerns the element and not the frame, which is still written, here with the
  // default ping.
  EXPECT_EQ(bad.errors, 1);
  EXPECT_EQ(FrameWord(bad.image, 0).opCode, kOpPing);  // the element was skipped

  // Skipped whole, also when a good range comes before the bad one: the frame
  // keeps the word before it, with no field drawn at random.
  const Compiled mixed = Compile(
      Doc(std::string(kWriteFrame) + Frame("rows=\"48\" cols=\"2\"",
                                           "<controlword opcode=\"read\" DeviceAddress=\"rand\" min=\"1\" max=\"3\" "
                                           "Data=\"rand\" min=\"5\" max=\"5\" />\r\n")));
  EXPECT_EQ(mixed.errors, 1);
  const DecodedControlWord kept = FrameWord(mixed.image, 1);
  // The opcode, and the device address with its good range of 1 to 3, stand before the faulty
  // range. Both must be undone, so an element may take effect only after its last attribute has
  // been accepted.
  EXPECT_EQ(kept.opCode, kOpWrite);
  EXPECT_EQ(kept.deviceAddress, 10);
  EXPECT_EQ(kept.data, 3);
}

TEST_F(CompilerImage, ErrorInsertionMasks) {
  const Compiled c = Compile(Doc(Frame("rows=\"48\" cols=\"2\"", "<Error>\r\n"
                                       "<EData StartSlot=\"2\" EndSlot=\"5\" Val=\"1\" />\r\n"
                                       "<ETxEN StartSlot=\"3\" EndSlot=\"9999\" Val=\"1\" Clr=\"0x2\" />\r\n"
                                       "</Error>\r\n")));
  EXPECT_EQ(c.errors, 0);
  EXPECT_TRUE(compiler_->errorInsertionMarker());
  // The tables are indexed by distance from the first error tag, so the order of these tag kinds
  // has to match the order of the tables.
  const ErrorInsertionTable& edata = compiler_->errorInsertion(static_cast<int>(TagKind::Edata) -
                                                                static_cast<int>(TagKind::Eclken));
  // A table byte covers two slots, slot / 2 gives the index, and the even slot sits in the high
  // nibble. That is the reverse of the image, where the low nibble comes first. Slots 2 to 5 fill
  // bytes 1 and 2 and leave byte 3 empty.
  EXPECT_EQ(edata.set[1], 0x11);    // slots 2 (high) and 3 (low)
  // Without a Clr attribute the clear mask is the complement of Val within four bits: 1 gives 0xE
  // for each of the two slots.
  EXPECT_EQ(edata.clear[1], 0xEE);
  EXPECT_EQ(edata.set[2], 0x11);
  EXPECT_EQ(edata.set[3], 0x00);
  const ErrorInsertionTable& etxen = compiler_->errorInsertion(static_cast<int>(TagKind::Etxen) -
                                                                static_cast<int>(TagKind::Eclken));
  // The range starts at the odd slot 3, so byte 1 is touched in its low nibble only. The given
  // Clr="0x2" replaces the complement.
  EXPECT_EQ(etxen.set[1], 0x01);
  EXPECT_EQ(etxen.clear[1], 0x02);
  // 1535 / 2 = 767 is the last byte that the limited range reaches. Taken literally, 9999 would
  // index byte 4999.
  EXPECT_EQ(etxen.set[767], 0x11);  // the end slot is limited to 1535
  EXPECT_NE(c.log.find("Error insert EDATA StartSlot 2 EndSlot 5 Val 0x1 Set 0x1 Clear 0xe"), std::string::npos);
  // The enclosing Error tag has no entry of its own. It is logged as unknown, which does not count
  // as an error, and the elements inside it still take effect.
  EXPECT_NE(c.log.find("UNKNOWN XML TAG <Error>"), std::string::npos);
}

TEST_F(CompilerImage, SettingsFamily) {
  // check receives what the host was handed plus the compile result, so a case can follow one
  // setting from the XML to the hardware block, the header and the script records.
  struct Case {
    const char* init;
    std::function<void(const CompilerHardware&, const CompilerRegisters&, const Compiled&)> check;
  };
  const Case cases[] = {
      {"    <Board SBLevel=\"3300\"\r\n           TrigLevel=\"1200\"\r\n           ExtClkLevel=\"1800\"\r\n"
       "           BusHold=\"1\"\r\n           Bypass=\"0\"\r\n           ClkZin=\"1\"\r\n           ClkOut=\"1\"\r\n"
       "           ClkAux=\"12288000\"\r\n           ClkPLL=\"3072000\"\r\n           ClkSrc=\"External\" />\r\n",
       [](const CompilerHardware& h, const CompilerRegisters&, const Compiled& c) {
         EXPECT_EQ(h.PhyLevel, 3300u);
         EXPECT_EQ(h.TrigLevel, 1200u);
         EXPECT_EQ(h.ExtClockLevel, 1800u);
         EXPECT_EQ(h.BusHold, 1);
         EXPECT_EQ(h.Bypass, 0);
         EXPECT_EQ(h.ClockInput50Ohm, 1);
         EXPECT_EQ(h.ClockOutSelect, 1);
         EXPECT_EQ(h.AuxClock, 12288000u);
         EXPECT_EQ(h.PllClock, 3072000u);
         EXPECT_EQ(h.ClockSourceExternal, 1);
         // The header stores the level in tenths of a volt: 3300 becomes 33.
         EXPECT_EQ(c.tg[8], 33);  // level code of the .tg header
         EXPECT_EQ(c.tg[11], 1);
         const ScriptRecord* s = c.First(kScriptInitSummary);
         ASSERT_NE(s, nullptr);
         ASSERT_EQ(s->data.size(), 92u);
         EXPECT_EQ(U32(s->data, 4), 3300u);
         EXPECT_EQ(s->data[8], 1);
       }},
      {"<Board SBLevel=\"12\" ClkSrc=\"Internal\" />\r\n",
       [](const CompilerHardware& h, const CompilerRegisters&, const Compiled& c) {
         // A small SBLevel is taken as tenths of a volt: 12 gives 1200, and the header code is
         // again 12. Both ways of writing the level meet in one unit.
         EXPECT_EQ(h.PhyLevel, 1200u);
         EXPECT_EQ(h.ClockSourceExternal, 0);
         EXPECT_EQ(c.tg[8], 12);
       }},
      {"<Clock Freq=\"12288000\" CG=\"4\" AutoRestart=\"200\" />\r\n",
       [](const CompilerHardware& h, const CompilerRegisters&, const Compiled&) {
         EXPECT_EQ(h.BusClock, 12288000u);
         EXPECT_EQ(h.AutoRestart, 200u);
       }},
      {"<GPIO Function=\"3\" BCKI=\"1\" />\r\n<SyncLoss Ignore=\"5\" />\r\n<PXMO TrackSlave=\"3\" TrackPort=\"5\" />\r\n",
       [](const CompilerHardware& h, const CompilerRegisters& r, const Compiled&) {
         EXPECT_EQ(h.Function, 3u);
         EXPECT_EQ(h.FunctionActive, 1);
         EXPECT_EQ(r.Ignore, 5u);
         EXPECT_EQ(r.TrackSlave, 3u);
         EXPECT_EQ(r.TrackPort, 5u);
       }},
      {"<PDM gpidirection=\"0x06\" InputPort1=\"0x01020304\" InputPort2=\"2\" InputPort3=\"3\" OutputPort1=\"4\" "
       "OutputPort2=\"5\" OutputPort3=\"0x00000006\" PcmCtrl=\"0x000000C0\" PcmDcm=\"0x00037C0F\" GpiEnable=\"9\" />\r\n",
       [](const CompilerHardware&, const CompilerRegisters& r, const Compiled&) {
         EXPECT_EQ(r.GpiDirection, 6u);
         EXPECT_EQ(r.InputPort1, 0x01020304u);
         EXPECT_EQ(r.InputPort3, 3u);
         EXPECT_EQ(r.OutputPort3, 6u);
         EXPECT_EQ(r.PcmCtrl, 0xC0u);
         EXPECT_EQ(r.PcmDcm, 0x37C0Fu);
         EXPECT_EQ(r.GpiEnable, 9u);
       }},
      {"<GPIO Function=\"0\" />\r\n<Framer Status=\"disabled\" />\r\n",
       [this](const CompilerHardware& h, const CompilerRegisters&, const Compiled&) {
         EXPECT_EQ(h.FunctionActive, 0);
         EXPECT_TRUE(host_.framerOff);
         EXPECT_EQ(compiler_->framerMode(), 0);
       }},
  };
  for (const auto& sc : cases) {
    // A new host per case, or pushes would add up over the cases and settings of one case could
    // satisfy the checks of the next.
    host_ = RecordingHost{};
    const Compiled c = Compile(Doc("", sc.init));
    EXPECT_EQ(c.errors, 0) << sc.init;
    EXPECT_EQ(host_.pushes, 1);
    sc.check(host_.hardware, host_.registers, c);
  }
}

TEST_F(CompilerImage, PdmEnableAndLogging) {
  const Compiled c = Compile(Doc("<PDM Enable=\"1\" />\r\n<Logging enable=\"0\" />\r\n<Bogus a=\"1\" />\r\n"));
  EXPECT_TRUE(compiler_->pdmEnabled());
  EXPECT_FALSE(compiler_->logging());
  // The unknown tag stands after logging was switched off, so it leaves no line. The second
  // compile below logs its unknown tag again, so the switch does not outlast its run.
  EXPECT_EQ(c.log.find("Bogus"), std::string::npos);
  const Compiled on = Compile(Doc("<Header a=\"1\" />\r\n"));
  EXPECT_NE(on.log.find("\tUNKNOWN XML TAG <Header a=\"1\" />"), std::string::npos);
  EXPECT_EQ(on.errors, 0);
}

TEST_F(CompilerImage, FpgaAccess) {
  const Compiled c = Compile(Doc("<fpga_write address=\"0x40\" data=\"0x1234\" />\r\n<fpga_read address=\"0x44\" />\r\n"));
  ASSERT_EQ(host_.writes.size(), 1u);
  EXPECT_EQ(host_.writes[0], (std::pair<uint32_t, uint32_t>{0x40, 0x1234}));
  ASSERT_EQ(host_.reads.size(), 1u);
  EXPECT_EQ(host_.reads[0], 0x44u);
  // The low half repeats the address 0x44, so the stored value must come from this read and not
  // from the write before it.
  EXPECT_EQ(compiler_->lastReadRegister(), 0xABCD0044u);
  EXPECT_EQ(c.errors, 0);
}

TEST_F(CompilerImage, InfoTexts) {
  std::string info = "<Info>\r\n<Creator=\"A \"quoted\" name\" />\r\n<CreationDate=\"1/1/2019\" />\r\n";
  // One description more than the list holds, to force a wrap.
  for (int i = 1; i <= 21; ++i) info += "<Description=\"line " + std::to_string(i) + "\" />\r\n";
  info += "</Info>\r\n";
  const Compiled c = Compile(Doc("<Comment=\"hello\"/>\r\n", info));
  EXPECT_EQ(compiler_->creator(), "A \"quoted\" name");
  EXPECT_EQ(compiler_->creationDate(), "1/1/2019");
  EXPECT_EQ(compiler_->descriptions()[0], "line 21");
  EXPECT_EQ(compiler_->descriptions()[1], "line 2");
  const ScriptRecord* creator = c.First(kScriptCreator);
  ASSERT_NE(creator, nullptr);
  // Texts are stored in a fixed block of 256 bytes. Reading it through c_str() stops at the zero
  // that ends the text.
  ASSERT_EQ(creator->data.size(), 256u);
  EXPECT_EQ(std::string(creator->data.c_str()), "A \"quoted\" name");
  const ScriptRecord* comment = c.First(kScriptComment);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(std::string(comment->data.c_str()), "hello");
  // The first kind 29 record names the script.
  const ScriptRecord* first = c.First(kScriptDescription);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first->data.c_str()).rfind("Script filename   : ", 0), 0u);
  // The 21 lines plus the one that names the script. A wrap in the list loses no record, because
  // the records are written as the lines are read.
  EXPECT_EQ(c.Count(kScriptDescription), 22u);
}

TEST_F(CompilerImage, DataStreamRecords) {
  const std::string init =
      "   <DataStream Id=\"B1\">\r\n"
      "      <Structure Channels=\"2\" Interval=\"64\" Hstart=\"1\" Hstop=\"1\" Offset=\"3\" Length=\"16\" "
      "Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"9\" Lane=\"0\" />\r\n"
      "      <Content ChID=\"0\" Wave=\"Sine\" Freq=\"1000\" N=\"256\" M=\"1\" Amplitude=\"-6dBFs\" />\r\n"
      "      <Content ChID=\"1\" Wave=\"PRBS\" />\r\n"
      "      <Content ChID=\"2\" Wave=\"Static0\" />\r\n"
      "      <Content ChID=\"3\"  />\r\n"
      "   </DataStream>\r\n";
  const std::string body = Frame("rows=\"48\" cols=\"2\"",
                                 "   <DataStream Id=\"B1\" >\r\n      <Start ChannelEnable=\"0x03\" />\r\n"
                                 "   </DataStream>\r\n") +
                           Frame("rows=\"48\" cols=\"2\"", "   <DataStream Id=\"B1\" >\r\n      <Stop/>\r\n"
                                                           "   </DataStream>\r\n");
  const Compiled c = Compile(Doc(body, init));
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  EXPECT_EQ(c.Count(kScriptStreamDefined), 1u);
  EXPECT_EQ(c.Count(kScriptStreamDefinedCopy), 1u);
  const ScriptRecord* def = c.First(kScriptStreamDefined);
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->data.size(), 3888u);
  // The Id becomes a table index: the letter gives the tens, counted from A = 0, and the digit the
  // ones. A0 is 0 and B1 is 11.
  EXPECT_EQ(U32(def->data, 0), 11u);  // b1 = 10 x 1 + 1
  const std::string rec = def->data.substr(4, kStreamRecordBytes);
  EXPECT_EQ(rec[12], 1);
  EXPECT_EQ(U32(rec, 20), 2u);
  // The mask comes from the Content elements, four of them with ChID 0 to 3, not from
  // Channels="2". The last one counts although it names no wave.
  EXPECT_EQ(U32(rec, 24), 0x0Fu);  // channel mask
  EXPECT_EQ(U32(rec, 28), 64u);
  // The name SubOffset contains the word Offset. Distinct values, 3 and 9, show that the two
  // attributes do not get mixed up.
  EXPECT_EQ(U32(rec, 36), 3u);     // offset, not suboffset
  EXPECT_EQ(U32(rec, 40), 16u);
  EXPECT_EQ(U32(rec, 48), 9u);
  EXPECT_EQ(static_cast<uint8_t>(rec[3872]), 255);
  // Channel blocks are 472 bytes long and start at offset 96, so channel n begins at 96 + n x 472.
  // The offsets added below are positions inside such a block.
  const size_t ch0 = 96;
  EXPECT_EQ(rec.substr(ch0 + 275, 4), "sine");
  EXPECT_EQ(rec[ch0 + 300], kWaveSine);
  double freq = 0;
  double amp = 0;
  // Copied with memcpy because the record is a byte string and gives no promise that a double is
  // aligned in it.
  std::memcpy(&freq, rec.data() + ch0 + 352, 8);
  std::memcpy(&amp, rec.data() + ch0 + 360, 8);
  EXPECT_DOUBLE_EQ(freq, 1000.0);
  // The decibel text is stored as a linear factor: 10 to the power of -6 / 20 is about 0.501187.
  EXPECT_NEAR(amp, 0.501187, 1e-5);
  EXPECT_EQ(rec[96 + 472 + 300], kWavePrbs);
  std::memcpy(&freq, rec.data() + 96 + 2 * 472 + 352, 8);
  EXPECT_DOUBLE_EQ(freq, 1000.0);  // static levels run at 1 kHz

  const ScriptRecord* start = c.First(kScriptStreamStart);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(U32(start->data, 0), 11u);
  EXPECT_EQ(start->data[4 + 13], 1);  // started
  EXPECT_EQ(c.Count(kScriptStreamStop), 1u);
  const StreamRecord& r = compiler_->streams()[11];
  // Stop clears the running flag but leaves the started flag set, so the two together tell a
  // stopped stream from one that never ran.
  EXPECT_EQ(r.U8(stream_field::kRunning), 0);
  EXPECT_EQ(r.U8(stream_field::kStarted), 1);
  // PRBS is on channel 1, so channel 0's sine keeps its name.
  EXPECT_EQ(r.Text(StreamRecord::Channel(0, channel_field::kWaveName), 25), "sine");
}

TEST_F(CompilerImage, SizeFaultsBecomeErrorLines) {
  struct Case {
    std::string init;
    std::string body;
    size_t imageBytes;
    const char* error;
    // Preset to one, so that just the case with two errors has to spell out its count.
    int errors = 1;
  };
  const Case cases[] = {
      {"", Frame("rows=\"100\" cols=\"64\""), 10, "exceeds 4096 slots"},
      {"", Frame("rows=\"16\" cols=\"128\""), 10, "exceeds 4096 slots"},  // the control word needs 48 rows
      {"", Frame("rows=\"4294967295\" cols=\"4294967295\""), 10, "exceeds 4096 slots"},
      {"", "<Clock CG=\"2000\" />\r\n" + Frame("Repeat=\"5\" rows=\"48\" cols=\"2\""), 10, "frame buffer"},
      {"<DataStream Id=\"300\">\r\n<Structure Interval=\"4\" />\r\n</DataStream>\r\n", "", 10, "stream table"},
      {"<DataStream Id=\"A0\">\r\n<Content ChID=\"9\" Wave=\"Sine\" Freq=\"1\" />\r\n</DataStream>\r\n", "", 10,
       "channel table"},
      {"<DataStream Id=\"A0\">\r\n<Content ChID=\"0\" Wave=\"Sine\" />\r\n</DataStream>\r\n", "", 10,
       "ERROR Freq, set to 1 Hz!!!!!"},
      {"<DataStream Id=\"A0\">\r\n<Content ChID=\"0\" Wave=\"dual_sine\" Freq=\"5\" />\r\n</DataStream>\r\n", "", 10,
       "ERROR Freq2, set to 1 Hz!!!!!", 2},  // and the wave has no generator
      {"<Clock Freq=\"0\" />\r\n", "", 10, "ERROR Freq 0 Hz"},
  };
  for (const auto& sc : cases) {
    const Compiled c = Compile(Doc(sc.body, sc.init));
    EXPECT_EQ(c.errors, sc.errors) << sc.body << sc.init << c.errorLog;
    EXPECT_EQ(c.image.size(), sc.imageBytes) << sc.body;
    EXPECT_NE(c.errorLog.find(sc.error), std::string::npos) << c.errorLog;
  }
  // Contents without a frequency of their own need none.
  const Compiled ok = Compile(Doc("", "<DataStream Id=\"A0\">\r\n<Content ChID=\"0\" Wave=\"PRBS\" />\r\n"
                                      "<Content ChID=\"1\" Wave=\"Static1\" />\r\n<Content ChID=\"2\" Wave=\"txt_file\" "
                                      "Filename=\"a.txt\" />\r\n<Content ChID=\"3\" Wave=\"bra_file\" "
                                      "Filename=\"a.bra\" />\r\n<Content ChID=\"4\"  />\r\n</DataStream>\r\n"));
  EXPECT_EQ(ok.errors, 0) << ok.errorLog;
}

TEST_F(CompilerImage, FrameWithoutSlotsIsAnErrorAndEmitsNothing) {
  // A huge repeat of an empty frame, or of one that adds no image bytes,
  // must not be walked through.
  const struct {
    const char* rows;
    const char* cols;
    const char* error;
  } shapes[] = {{"0", "2", "cols has no slots"},
                {"48", "0", "cols has no slots"},
                {"0", "0", "cols has no slots"},
                {"1", "1", "cols at clock gear 1 adds no image bytes"}};
  for (const auto& [rows, cols, error] : shapes) {
    const std::string empty =
        Frame(std::string("Repeat=\"4000000000\" rows=\"") + rows + "\" cols=\"" + cols + "\"");
    const Compiled c = Compile(Doc(empty + Frame("rows=\"48\" cols=\"2\"")));
    EXPECT_EQ(c.errors, 1) << rows << "x" << cols << c.errorLog;
    EXPECT_NE(c.errorLog.find(std::string("Frame of ") + rows + " rows x " + cols + " " + error),
              std::string::npos)
        << c.errorLog;
    // Only the following frame.
    EXPECT_EQ(compiler_->framesEmitted(), 1u) << rows << "x" << cols;
    EXPECT_EQ(c.image.size(), 10u + 48u) << rows << "x" << cols;
    ASSERT_EQ(c.Count(kScriptFrame), 1u);
  }
}

TEST_F(CompilerImage, WavesWithoutGeneratorAreErrors) {
  // The number is the wave type stored in the channel block. The names have to keep these numbers,
  // because the type is still written for a wave that is reported as not generated.
  const std::pair<const char*, int> waves[] = {{"triangle", 2}, {"saw", 3},  {"saw_inv", 4}, {"square", 5},
                                               {"dirac", 6},    {"random", 7}, {"dtmf", 8},  {"dual_sine", 9}};
  for (const auto& [wave, type] : waves) {
    const std::string init = std::string("<DataStream Id=\"A0\">\r\n<Content ChID=\"2\" Wave=\"") + wave +
                             "\" Freq=\"5\" Freq2=\"7\" />\r\n</DataStream>\r\n";
    const Compiled c = Compile(Doc(Frame("rows=\"48\" cols=\"2\""), init));
    EXPECT_EQ(c.errors, 1) << wave << c.errorLog;
    EXPECT_NE(c.errorLog.find(std::string("ERROR - Wave ") + wave + " is not generated"), std::string::npos)
        << c.errorLog;
    // Still accepted, logged and kept as before.
    EXPECT_NE(c.log.find(std::string("Wave : ") + wave + " wavetype " + std::to_string(type) + " "), std::string::npos)
        << c.log;
    const StreamRecord& r = compiler_->streams()[0];
    // Stream A0 is index 0, and the wave was given to channel 2. Name and type are kept there even
    // though the error was raised.
    EXPECT_EQ(r.Text(StreamRecord::Channel(2, channel_field::kWaveName), 25), wave);
    EXPECT_EQ(r.U8(StreamRecord::Channel(2, channel_field::kWaveType)), type);
    EXPECT_EQ(c.image.size(), 10u + 48u) << wave;
  }
}

TEST_F(CompilerImage, ErrorsGoToAllFourLogs) {
  const Compiled c = Compile(Doc(Frame("rows=\"100\" cols=\"64\"")), "scripts/x/traffic.xml");
  EXPECT_EQ(c.errors, 1);
  const std::string folderErrors = platform::ReadFile(base_ / "scripts/x/import_error.txt").value_or("");
  const std::string folderLog = platform::ReadFile(base_ / "scripts/x/import_log.txt").value_or("");
  // The pair of logs in the base folder and the pair beside the XML must carry the error. Progress
  // lines such as the Generate! one belong to the log and stay out of the error file.
  for (const std::string* f : {&c.errorLog, &folderErrors, &c.log, &folderLog}) {
    // rfind with start position 0 can match at the very beginning only, so this tests for a
    // prefix.
    EXPECT_EQ(f->rfind("Kestrix Ver. 1.43 29-10-2017\r\n\r\n", 0), 0u);
    EXPECT_NE(f->find("ERROR - Frame of 100 rows x 64 cols"), std::string::npos);
  }
  EXPECT_NE(folderLog.find("\tGenerate!\r\n"), std::string::npos);
  EXPECT_EQ(folderErrors.find("Generate!"), std::string::npos);
  std::string errorFile;
  // Returns the number of errors and hands back the path of the error file in the base folder, not
  // the one beside the XML.
  EXPECT_EQ(compiler_->GetErrors(errorFile), 1);
  EXPECT_EQ(errorFile, (base_ / "import_error.txt").string());
}

TEST_F(CompilerImage, XmlInTheBaseFolderLogsThereTwice) {
  Compile(Doc(""), "traffic.xml");
  const std::string log = platform::ReadFile(base_ / "import_log.txt").value_or("");
  size_t n = 0;
  for (size_t p = log.find("Generate!"); p != std::string::npos; p = log.find("Generate!", p + 1)) ++n;
  // Here the folder of the XML is the base folder, so both copies of the log go to one file and
  // the line appears twice. Neither copy may truncate what the other has written.
  EXPECT_EQ(n, 2u);
}

TEST_F(CompilerImage, GeneratorFileNames) {
  struct Case {
    const char* xml;
    const char* tg;
  };
  // Only a final .xml is replaced, and otherwise .tg is appended. A dot in a folder name or in the
  // middle of a file name is no extension. An input that already ends in .tg gets a second one,
  // which keeps the output from overwriting the input.
  const Case cases[] = {
      {"tmp/default.xml", "tmp/default.tg"},
      {"scripts/my.dir/traffic", "scripts/my.dir/traffic.tg"},
      {"scripts/a.b/run.v2.xml", "scripts/a.b/run.v2.tg"},
      {"scripts/played.tg", "scripts/played.tg.tg"},
  };
  for (const auto& nc : cases) {
    const Compiled c = Compile(Doc(kWriteFrame), nc.xml);
    EXPECT_EQ(host_.paths.tgFile, base_ / nc.tg) << nc.xml;
    EXPECT_EQ(c.tg.size(), 405u + 58u) << nc.xml;
    EXPECT_TRUE(platform::Exists(base_ / nc.xml)) << nc.xml;
  }
}

TEST_F(CompilerImage, MissingXmlStillWritesPreambleAndEnd) {
  const Compiled c = CompilePath(base_ / "tmp/none.xml");
  EXPECT_EQ(c.tg.size(), 415u);
  // Without a document there is neither a description nor a settings record, unlike an empty body,
  // which has both. The end record still closes the script files.
  EXPECT_EQ(c.Kinds(), std::vector<uint8_t>{kScriptEnd});
}

TEST_F(CompilerImage, ElementsSpanningLines) {
  // An attribute value holding "> at the end of a line continues the tag.
  const Compiled c = Compile(Doc("<Swframe rows=\"48\" note=\"a>\"\r\n cols=\"2\" Repeat=\"2\" >\r\n</Swframe>\r\n"));
  EXPECT_EQ(c.image.size(), 10u + 96u);
  // Typographic closing quotes count as plain ones; zero bytes are skipped.
  const Compiled q = Compile(Doc(std::string("<Reset Nbc=\"4\x94 />\r\n<Re\0set Nbc=\"2\" />\r\n", 40)));
  EXPECT_EQ(q.image.size(), 10u + 6u);
}

}  // namespace
}  // namespace nelvo::test

namespace nelvo::test {
namespace {

TEST_F(CompilerImage, OutputElement) {
  ASSERT_TRUE(platform::AtomicWrite(base_ / "tmp/keep.bin", "data"));
  // A Windows path into the program's own folder is mapped to the base folder whatever its letter
  // case. The two lines spell it differently and both have to arrive in tmp.
  const Compiled c = Compile(Doc("", "<Output Format=\"bin\" FileName=\"c:\\Qvo\\ZiravOvor\\tmp\\new.bin\" />\r\n"
                                     "<Output Format=\"bin\" FileName=\"c:\\qvo\\ziravovor\\tmp\\keep.bin\" />\r\n"
                                     "<Output Format=\"VCD\" FileName=\"D:\\scripts\\Test.vcd\" />\r\n"));
  // A file that does not exist yet is created empty, while an existing one keeps its content.
  EXPECT_EQ(platform::FileSize(base_ / "tmp/new.bin"), 0);
  EXPECT_EQ(platform::ReadFile(base_ / "tmp/keep.bin").value_or(""), "data");  // never truncated
  EXPECT_TRUE(compiler_->vcd().enabled);
  EXPECT_EQ(compiler_->vcd().folder, "D:\\scripts");
  EXPECT_EQ(compiler_->vcd().fileName, "Test.vcd");
  const ScriptRecord* s = c.First(kScriptInitSummary);
  ASSERT_NE(s, nullptr);
  // The summary holds the letter v at offset 9 and the file name directly behind it, without the
  // folder.
  EXPECT_EQ(s->data.substr(9, 9), "vTest.vcd");
}

TEST_F(CompilerImage, GeneratorFileThatCannotBeReplacedIsAnErrorAndLeavesNoPart) {
  // A folder stands where the generator file goes: the image written beside
  // it under a temporary name cannot take its place.
  std::filesystem::create_directories(base_ / "scripts/traffic.tg");
  const Compiled c = Compile(Doc(kWriteFrame), "scripts/traffic.xml");
  EXPECT_EQ(c.errors, 1);
  EXPECT_NE(c.errorLog.find("Cannot write the generator file"), std::string::npos) << c.errorLog;
  EXPECT_EQ(c.Count(kScriptFrame), 1u);  // the script files are whole
  EXPECT_TRUE(std::filesystem::is_directory(base_ / "scripts/traffic.tg"));
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(base_ / "scripts")) left.insert(e.path().filename());
  // Listing the whole folder catches a leftover temporary file under any name. The entry
  // traffic.tg is the folder that blocked the write.
  EXPECT_EQ(left, (std::set<std::string>{"import_error.txt", "import_log.txt", "traffic.tg", "traffic.xml"}));
}

TEST_F(CompilerImage, ScriptFilesThatCannotBeCreatedAreAnError) {
  std::filesystem::remove_all(base_ / "tmp");
  // A plain file named tmp prevents anything from being created below it. The XML lies in another
  // folder and stays readable, so the one error comes from the script files.
  ASSERT_TRUE(platform::AtomicWrite(base_ / "tmp", "a file where the folder should be"));
  const Compiled c = Compile(Doc(kWriteFrame), "scripts/traffic.xml");
  EXPECT_EQ(c.errors, 1);
  // The generator file could have been written here, since its folder is usable. It must still be
  // missing, so that no image is left without the script files that describe it.
  EXPECT_FALSE(platform::Exists(base_ / "scripts/traffic.tg"));
}

}  // namespace
}  // namespace nelvo::test
