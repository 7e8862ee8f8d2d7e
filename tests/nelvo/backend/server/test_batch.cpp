/*
 * Feeds small script files to a Batch and checks the command lines it gives back, each made of a
 * name, a code and the arguments. The fixture writes the text into a temporary folder, opens it
 * and pulls lines against a millisecond clock that the tests move by hand, so a delay passes
 * without waiting. Some tests drain a batch to its end, others step through it with NextLine to
 * see what happens between two lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/server/batch.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace {

using nelvo::Batch;

class BatchTest : public ::testing::Test {
 protected:
  BatchTest() : batch_([this] { return now_; }) {}

  void Start(const std::string& text) {
    const auto path = base_.path() / "run.bat";
    ASSERT_TRUE(platform::AtomicWrite(path, text));
    ASSERT_EQ(batch_.Open(path), 1);
  }
  // Every line the batch produces, one call per 200 ms tick, until it ends.
  std::vector<std::string> Drain() {
    std::vector<std::string> lines;
    std::string line;
    // The limit of 100 calls ends the loop even for a batch that never stops; it covers 20 s of
    // clock time. A call that gives no line, as during a delay, still costs a tick.
    for (int i = 0; i < 100 && batch_.running(); ++i, now_ += 200) {
      if (batch_.NextLine(line)) lines.push_back(line);
    }
    return lines;
  }

  qvo::test::TempBase base_;
  // Declared before batch_, whose clock callback reads it. As it does not start at 0, a delay
  // counted from zero would end at 5000 instead of 6000 and show.
  int64_t now_ = 1000;
  Batch batch_;
};

// The comma after the code stays even when no argument follows, and blanks around the fields go.
// In the quoted case the leading byte is dropped with the rest of the text before the keyword,
// while the closing one stays in the name as a plain double quote.
TEST_F(BatchTest, LinesBecomeCommandLines) {
  struct {
    const char* file_line;
    const char* command;
  } cases[] = {
      {"REC_START", "rec_start,7,"},
      {"rec_stop", "rec_stop,8,"},
      {"Load_KTR,C:\\My Traces\\a.ktr", "load_ktr,14,C:\\My Traces\\a.ktr"},
      {" export_msg , 0, 10,20,1,65535,7,c:\\o.csv", "export_msg,18,0,10,20,1,65535,7,c:\\o.csv"},
      {"hw_config,120,60,1,0,0,1,0,0,180", "hw_config,23,120,60,1,0,0,1,0,0,180"},
      {"1. lv_start", "lv_start,9,"},  // text before the keyword is dropped
      {"\x94tg_play\x94", "tg_play\",21,"},
      {"delay,5", "delay,100,5"},
      {"nop", "nop,0,"},
      {"open", "open,1,"},
      {"close", "close,2,"},
      {"save_ktr,x.ktr", "save_ktr,13,x.ktr"},
      {"import_vcd,a.vcd,!,#", "import_vcd,15,a.vcd,!,#"},
      {"export_raw,1,2,3,1,0,r.bin", "export_raw,16,1,2,3,1,0,r.bin"},
      {"export_data,0,1,2,1,3,0,d.csv", "export_data,17,0,1,2,1,3,0,d.csv"},
      {"load_tg,g.tg", "load_tg,19,g.tg"},
      {"load_xml,c:\\qvo\\ziravovor\\tmp\\default.xml", "load_xml,20,c:\\qvo\\ziravovor\\tmp\\default.xml"},
      {"tg_stop", "tg_stop,22,"},
      {"hw_reset", "hw_reset,28,"},
      {"lv_stop", "lv_stop,10,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_line);
    Start(std::string(c.file_line) + "\r\n");
    EXPECT_EQ(Drain(), std::vector<std::string>{c.command});
    EXPECT_FALSE(batch_.running());
  }
}

// Blanks and case fold in the command word only; every argument is kept as
// written, trimmed at its ends, so paths with blanks and capitals survive.
TEST_F(BatchTest, ArgumentsKeepTheirBlanksAndCase) {
  struct {
    const char* file_line;
    const char* command;
  } cases[] = {
      {"load_ktr,/data/Run 1/Trace A.ktr", "load_ktr,14,/data/Run 1/Trace A.ktr"},
      {" Save _KTR ,  C:\\Out Dir\\New Name  ", "save_ktr,13,C:\\Out Dir\\New Name"},
      {"LOAD_XML,\tc:\\Qvo\\ZiravOvor\\My Scripts\\A b.xml\t", "load_xml,20,c:\\Qvo\\ZiravOvor\\My Scripts\\A b.xml"},
      {"import_vcd, Bus Trace.vcd , Dat , Clk ", "import_vcd,15,Bus Trace.vcd,Dat,Clk"},
      {"delay , 2 ", "delay,100,2"},
      {"load_tg,", "load_tg,19,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_line);
    Start(std::string(c.file_line) + "\r\n");
    EXPECT_EQ(Drain(), std::vector<std::string>{c.command});
  }
}

TEST_F(BatchTest, NulBytesAreSkipped) {
  // The length is given because the bare literal would end at the NUL and leave only "tg_"; the
  // ten bytes include the NUL, CR and LF.
  Start(std::string("tg_\0stop\r\n", 10));
  EXPECT_EQ(Drain(), std::vector<std::string>{"tg_stop,22,"});
}

// The keyword is the command word: letters of a keyword inside a path do not
// change the command.
TEST_F(BatchTest, KeywordInsideAnArgumentDoesNotChangeTheCommand) {
  Start("load_ktr,c:\\open\\closed_nop.ktr\nsave_ktr,c:\\delay\\x\n");
  EXPECT_EQ(Drain(), (std::vector<std::string>{"load_ktr,14,c:\\open\\closed_nop.ktr", "save_ktr,13,c:\\delay\\x"}));
}

// CR LF must count as one line end: taken as two, it would put a blank line before lv_stop, and a
// blank line ends the batch.
TEST_F(BatchTest, AcceptsEveryLineEnd) {
  Start("rec_start\rrec_stop\nlv_start\r\nlv_stop");
  EXPECT_EQ(Drain(), (std::vector<std::string>{"rec_start,7,", "rec_stop,8,", "lv_start,9,", "lv_stop,10,"}));
}

TEST_F(BatchTest, BlankOrUnknownLineEndsTheBatch) {
  for (const char* text : {"rec_start\r\n\r\nrec_stop\r\n", "rec_start\r\n; comment\r\nrec_stop\r\n",
                           "rec_start\r\n   \r\nrec_stop\r\n"}) {
    SCOPED_TRACE(text);
    Start(text);
    EXPECT_EQ(Drain(), std::vector<std::string>{"rec_start,7,"});
    std::string line;
    EXPECT_EQ(batch_.NextLine(line), 0);
  }
}

TEST_F(BatchTest, OverLongLineEndsTheBatch) {
  Start("rec_start\r\nload_ktr," + std::string(520, 'p') + "\r\nrec_stop\r\n");
  EXPECT_EQ(Drain(), std::vector<std::string>{"rec_start,7,"});
}

TEST_F(BatchTest, DelayHoldsTheNextLine) {
  Start("delay,5\r\nrec_start\r\n");
  std::string line;
  ASSERT_EQ(batch_.NextLine(line), 1);
  EXPECT_EQ(line, "delay,100,5");
  now_ = 5999;
  EXPECT_EQ(batch_.NextLine(line), 0);
  // NextLine answers 0 both for a held batch and for an ended one; running() tells them apart.
  EXPECT_TRUE(batch_.running());
  now_ = 6000;
  ASSERT_EQ(batch_.NextLine(line), 1);
  EXPECT_EQ(line, "rec_start,7,");
}

TEST_F(BatchTest, DelayWithoutNumberHoldsNothing) {
  for (const char* text : {"delay\r\nrec_start\r\n", "delay,\r\nrec_start\r\n", "delay,abc\r\nrec_start\r\n"}) {
    SCOPED_TRACE(text);
    Start(text);
    std::string line;
    ASSERT_EQ(batch_.NextLine(line), 1);
    ASSERT_EQ(batch_.NextLine(line), 1);
    EXPECT_EQ(line, "rec_start,7,");
  }
}

// A delay whose milliseconds do not fit the clock holds nothing, as one
// without a number; the largest that fit still hold.
TEST_F(BatchTest, DelayBeyondTheClockHoldsNothing) {
  // The hold ends at now_ + seconds * 1000, which must fit 64 bits. 9223372036854774 s gives
  // 9223372036854774000 ms, and with the 1000 of now_ still fits; 9223372036854776 s is already
  // too large before the clock is added.
  struct Case {
    const char* seconds;
    bool holds;
  };
  for (const Case& c : {Case{"9223372036854775807", false}, Case{"9223372036854775808", false},
                        Case{"99999999999999999999999999999", false}, Case{"9223372036854776", false},
                        Case{"-9223372036854775808", false}, Case{"9223372036854774", true},
                        Case{"100000000000", true}}) {
    SCOPED_TRACE(c.seconds);
    now_ = 1000;
    Start(std::string("delay,") + c.seconds + "\r\nrec_start\r\n");
    std::string line;
    ASSERT_EQ(batch_.NextLine(line), 1);
    // About 3.15e13 ms, still short of the 1e14 ms of the smallest delay that must hold.
    now_ = 1000 + 1000LL * 3600 * 24 * 365 * 1000;  // a thousand years on
    EXPECT_EQ(batch_.NextLine(line), c.holds ? 0 : 1);
  }
}

TEST_F(BatchTest, OpenReplacesABatchInProgressAndClearsItsDelay) {
  Start("delay,100\r\nrec_start\r\n");
  std::string line;
  ASSERT_EQ(batch_.NextLine(line), 1);
  Start("tg_play\r\n");
  // Drain moves the clock by at most 20 s, so if the 100 s delay survived the second Open, no line
  // would come out.
  EXPECT_EQ(Drain(), std::vector<std::string>{"tg_play,21,"});
}

TEST_F(BatchTest, MissingFileLeavesTheReaderIdle) {
  EXPECT_EQ(batch_.Open(base_.path() / "missing.bat"), 0);
  EXPECT_FALSE(batch_.running());
  std::string line;
  EXPECT_EQ(batch_.NextLine(line), 0);
}

TEST_F(BatchTest, FileNameIgnoresLetterCase) {
  ASSERT_TRUE(platform::AtomicWrite(base_.path() / "Run.BAT", "rec_start\r\n"));
  EXPECT_EQ(batch_.Open(base_.path() / "run.bat"), 1);
  EXPECT_EQ(Drain(), std::vector<std::string>{"rec_start,7,"});
}

}  // namespace
