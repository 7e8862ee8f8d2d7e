#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ardix/ardix.h"
#include "ardix/command_client.h"
#include "platform/files.h"
#include "tests/ardix/fake_analyzer.h"
#include "tests/support/temp_base.h"

namespace {

using ardix::test::FakeAnalyzer;
namespace fs = std::filesystem;

struct ExportCase {
  const char* name;
  std::function<int32_t()> call;
  std::string line;
};

std::vector<ExportCase> ExportCases() {
  static char buffer[256];
  static int32_t v[9];
  return {
      {"Open", [] { return QvoZiravOvorOpen(); }, "Open,001"},
      {"Close", [] { return QvoZiravOvorClose(); }, "Close,002"},
      {"GetSWVersion", [] { return QvoZiravOvorGetSWVersion(); }, "GetSWVersion,003"},
      {"GetHWid", [] { return QvoZiravOvorGetHWid(); }, "GetHWid,006"},
      {"StartRecordFull", [] { return QvoKestrixStartRecordFull(); }, "StartRecordFull,007"},
      {"StopRecordFull", [] { return QvoKestrixStopRecordFull(); }, "StopRecordFull,008"},
      {"StartRecordMessages", [] { return QvoKestrixStartRecordMessages(); }, "StartRecordMessages,009"},
      {"StopRecordMessages", [] { return QvoKestrixStopRecordMessages(); }, "StopRecordMessages,010"},
      {"PollLiveViewMessageCounter", [] { return QvoKestrixPollLiveViewMessageCounter(); },
       "PollLiveViewMessageCounter,011"},
      {"GetLiveViewMessage", [] { return QvoKestrixGetLiveViewMessage(buffer); }, "GetLiveViewMessage,012"},
      {"SaveAsKTR", [] { return QvoZiravOvorSaveAsKTR("c:\\Qvo\\ZiravOvor\\tmp\\a.ktr"); },
       "SaveAsKTR,013,c:\\Qvo\\ZiravOvor\\tmp\\a.ktr"},
      {"OpenKTR", [] { return QvoZiravOvorOpenKTR("c:\\traces\\b"); }, "OpenKTR,014,c:\\traces\\b"},
      {"ImportVcd", [] { return QvoZiravOvorImportVcd("c:\\v\\x.vcd", "!", "#"); }, "ImportVcd,015,c:\\v\\x.vcd,!,#"},
      {"ExportMsg", [] { return QvoZiravOvorExportMsg(0, 10, 20, 257, 0xFFFF, 7, "c:\\o\\m.csv"); },
       "ExportMsg,018,0,10,20,1,65535,7,c:\\o\\m.csv"},
      {"ExportData", [] { return QvoZiravOvorExportData(4, -1, 30, 1, 17, 2, "d.bin"); },
       "ExportData,017,4,-1,30,1,17,2,d.bin"},
      {"LoadTG", [] { return QvoZiravOvorTrafficGeneratorLoadTG("g.tg"); }, "LoadTG,019,g.tg"},
      {"LoadXML", [] { return QvoZiravOvorTrafficGeneratorLoadXML("c:\\Qvo\\ZiravOvor\\tmp\\default.xml"); },
       "LoadXML,020,c:\\Qvo\\ZiravOvor\\tmp\\default.xml"},
      {"TGPLAY", [] { return QvoZiravOvorTrafficGeneratorPlay(); }, "TGPLAY,021"},
      {"TGSTOP", [] { return QvoZiravOvorTrafficGeneratorStop(); }, "TGSTOP,022"},
      {"HWSetConfig", [] { return QvoZiravOvorHWSetConfig(120, 60, 1, 0, 0, 1, 0, 0, 180); },
       "HWSetConfig,023,120,60,1,0,0,1,0,0,180"},
      {"HWSetConfigNegative", [] { return QvoZiravOvorHWSetConfig(-5, 60, 0, 24576000, 2, 3, 1, 1, -180); },
       "HWSetConfig,023,-5,60,0,24576000,2,3,1,1,-180"},
      {"HWGetConfig", [] { return QvoZiravOvorHWGetConfig(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]); },
       "HWGetConfig,024"},
      {"HWIsConnected", [] { return QvoZiravOvorHWIsConnected(); }, "HWIsConnected,025"},
      {"GetActionStatus", [] { return QvoZiravOvorGetActionStatus(); }, "GetActionStatus,026"},
      {"GetStatus", [] { return QvoZiravOvorGetStatus(); }, "GetZiravOvorStatus,027"},
      {"HWReset", [] { return QvoZiravOvorHWReset(); }, "HWRESET,028"},
      {"ReportAllActiveDataChannels", [] { return QvoZiravOvorReportAllActiveDataChannels(buffer); },
       "REPORT_ACTIVE_DATA_CHANNELS,029"},
      {"GetDataChannelHistory", [] { return QvoZiravOvorGetDataChannelHistory(-3); },
       "REPORT_DATA_CHANNEL_HISTORY,030,-3"},
      {"GetAllDataChannelsHistory", [] { return QvoZiravOvorGetAllDataChannelsHistory(); },
       "REPORT_ALL_DATA_CHANNELS_HISTORY,031"},
      {"GetDataChannelHistory2CSV", [] { return QvoZiravOvorGetDataChannelHistory2CSV(12, "h.csv"); },
       "REPORT_DATA_CHANNEL_HISTORY_2_CSV,032,12,h.csv"},
      {"GetAllDataChannelsHistory2CSV", [] { return QvoZiravOvorGetAllDataChannelsHistory2CSV("all.csv"); },
       "REPORT_ALL_DATA_CHANNELS_HISTORY_2_CSV,033,all.csv"},
  };
}

class ArdixTest : public ::testing::Test {
 protected:
  fs::path Tmp(const char* name) const { return base_.path() / "tmp" / name; }
  bool Has(const char* name) const { return fs::exists(Tmp(name)); }
  std::string Content(const char* name) const { return platform::ReadFile(Tmp(name)).value_or("<missing>"); }

  qvo::test::TempBase base_;
  FakeAnalyzer analyzer_;
};

// Every function that sends a command: exact line, the analyzer's result
// passed through, and the client's own codes for busy and no answer.
TEST_F(ArdixTest, EveryExportWritesItsLineAndReturnsTheAnswer) {
  for (const auto& c : ExportCases()) {
    SCOPED_TRACE(c.name);
    analyzer_.lines.clear();
    analyzer_.mode = FakeAnalyzer::Mode::kAnswer;
    analyzer_.result = 42;
    // The two exports that read a reply fail without one; see their own tests.
    analyzer_.reply = std::string(c.name) == "ReportAllActiveDataChannels" ? std::optional<std::string>("x")
                                                                          : std::nullopt;
    EXPECT_EQ(c.call(), 42);
    ASSERT_EQ(analyzer_.lines.size(), 1u);
    EXPECT_EQ(analyzer_.lines[0], c.line);
    EXPECT_FALSE(Has("__cmd.txt"));
    EXPECT_FALSE(Has("__status.txt"));
    EXPECT_FALSE(Has("__busy.txt"));

    // Busy before sending: nothing is written or deleted.
    analyzer_.lines.clear();
    platform::AtomicWrite(Tmp("__busy.txt"), "BUSY");
    platform::AtomicWrite(Tmp("__status.txt"), "9");
    if (std::string(c.name) != "Open") {
      EXPECT_EQ(c.call(), ARDIX_ERR_BUSY);
      EXPECT_TRUE(analyzer_.lines.empty());
      EXPECT_FALSE(Has("__cmd.txt"));
      EXPECT_EQ(Content("__status.txt"), "9");
    }
    platform::Remove(Tmp("__busy.txt"));

    // No analyzer: the line stays behind and the call gives up.
    analyzer_.mode = FakeAnalyzer::Mode::kSilent;
    EXPECT_EQ(c.call(), ARDIX_ERR_NO_ANSWER);
    EXPECT_EQ(Content("__cmd.txt"), c.line);
    EXPECT_FALSE(Has("__status.txt"));
  }
}

TEST_F(ArdixTest, OpenClearsStaleFilesIncludingTheBusyFlag) {
  for (const char* name : {"__busy.txt", "__status.txt", "__cmd.txt", "__reply.bin"}) {
    platform::AtomicWrite(Tmp(name), "old");
  }
  EXPECT_EQ(QvoZiravOvorClose(), ARDIX_ERR_BUSY);
  EXPECT_EQ(QvoZiravOvorOpen(), 0);
  EXPECT_EQ(analyzer_.lines, std::vector<std::string>{"Open,001"});
  for (const char* name : {"__busy.txt", "__status.txt", "__cmd.txt", "__reply.bin"}) EXPECT_FALSE(Has(name)) << name;
}

TEST_F(ArdixTest, DllVersionTouchesNoFile) {
  analyzer_.mode = FakeAnalyzer::Mode::kSilent;
  EXPECT_EQ(QvoZiravOvorGetDLLVersion(), 257);
  EXPECT_TRUE(fs::is_empty(base_.path() / "tmp"));
}

TEST_F(ArdixTest, OldReplyIsDeletedBeforeEachCommand) {
  platform::AtomicWrite(Tmp("__reply.bin"), "stale");
  EXPECT_EQ(QvoZiravOvorClose(), 0);
  EXPECT_FALSE(Has("__reply.bin"));
}

TEST_F(ArdixTest, ReplyStaysForTheCaller) {
  analyzer_.reply = "1,2,3,4,5,6,7,8,9";
  int32_t v[9];
  EXPECT_EQ(QvoZiravOvorHWGetConfig(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]), 0);
  EXPECT_EQ(Content("__reply.bin"), "1,2,3,4,5,6,7,8,9");
}

TEST_F(ArdixTest, BusyFlagThatStaysAfterTheStatusGivesBusy) {
  analyzer_.mode = FakeAnalyzer::Mode::kStayBusy;
  EXPECT_EQ(QvoZiravOvorClose(), ARDIX_ERR_BUSY);
  EXPECT_TRUE(Has("__status.txt"));
}

TEST_F(ArdixTest, LongCommandKeepsTheClientWaitingWhileBusy) {
  analyzer_.busy_polls = 200;  // far more than ten polls
  analyzer_.result = -3;
  EXPECT_EQ(QvoZiravOvorExportMsg(0, 0, 0, 1, 1, 7, "m.csv"), -3);
}

TEST_F(ArdixTest, CrashedAnalyzerWithBusyFlagEndsInNoAnswer) {
  analyzer_.mode = FakeAnalyzer::Mode::kBusyForever;
  EXPECT_EQ(QvoZiravOvorGetSWVersion(), ARDIX_ERR_NO_ANSWER);
  EXPECT_TRUE(Has("__busy.txt"));
}

TEST_F(ArdixTest, CommandFileThatCannotBeWrittenGivesMinusThree) {
  fs::remove_all(base_.path() / "tmp");
  EXPECT_EQ(QvoZiravOvorClose(), ARDIX_ERR_COMMAND);
  EXPECT_TRUE(analyzer_.lines.empty());
}

TEST_F(ArdixTest, ArgumentsTheAnalyzerCannotTakeAreRefused) {
  const std::string long_path(ARDIX_MAX_LINE - std::string("OpenKTR,014,").size(), 'p');
  const std::string too_long = long_path + "q";
  struct Refused {
    const char* what;
    std::function<int32_t()> call;
  } cases[] = {
      {"comma in path", [] { return QvoZiravOvorOpenKTR("c:\\a,b.ktr"); }},
      {"line feed in path", [] { return QvoZiravOvorSaveAsKTR("a\nb"); }},
      {"carriage return in id", [] { return QvoZiravOvorImportVcd("x.vcd", "!\r", "#"); }},
      {"comma in export path", [] { return QvoZiravOvorExportData(0, 0, 0, 1, 0, 0, "a,b"); }},
      {"line too long", [&] { return QvoZiravOvorOpenKTR(too_long.c_str()); }},
      {"null path", [] { return QvoZiravOvorTrafficGeneratorLoadXML(nullptr); }},
      {"null vcd id", [] { return QvoZiravOvorImportVcd("x.vcd", nullptr, "#"); }},
      {"null csv path", [] { return QvoZiravOvorGetAllDataChannelsHistory2CSV(nullptr); }},
      {"null message buffer", [] { return QvoKestrixGetLiveViewMessage(nullptr); }},
      {"null report buffer", [] { return QvoZiravOvorReportAllActiveDataChannels(nullptr); }},
      {"null history record", [] { return QvoZiravOvorRetrieveDataChannelHistory(nullptr); }},
      {"null config value", [] {
         int32_t v[8];
         return QvoZiravOvorHWGetConfig(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], nullptr);
       }},
  };
  platform::AtomicWrite(Tmp("__status.txt"), "5");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), ARDIX_ERR_COMMAND);
    EXPECT_TRUE(analyzer_.lines.empty());
    EXPECT_FALSE(Has("__cmd.txt"));
    EXPECT_EQ(Content("__status.txt"), "5");  // nothing was touched
  }
  // The longest line the analyzer reads still goes through.
  platform::Remove(Tmp("__status.txt"));
  EXPECT_EQ(QvoZiravOvorOpenKTR(long_path.c_str()), 0);
  ASSERT_EQ(analyzer_.lines.size(), 1u);
  EXPECT_EQ(analyzer_.lines[0].size(), static_cast<size_t>(ARDIX_MAX_LINE));
}

TEST_F(ArdixTest, StatusIsReadAsADecimalNumber) {
  struct {
    const char* status;
    int32_t expected;
  } cases[] = {
      {"-2", -2},
      {"323", 323},
      {"letters", 0},
      {"  17 and more", 17},
      {"7\r\n8", 7},
      {"99999999999", INT32_MAX},
      {"", ARDIX_ERR_NO_ANSWER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    platform::AtomicWrite(Tmp("__status.txt"), c.status);
    EXPECT_EQ(ardix::ReadStatus(), c.expected);
  }
  // Only the first 127 characters count.
  platform::AtomicWrite(Tmp("__status.txt"), std::string(126, ' ') + "12");
  EXPECT_EQ(ardix::ReadStatus(), 1);
  platform::Remove(Tmp("__status.txt"));
  EXPECT_EQ(ardix::ReadStatus(), ARDIX_ERR_NO_ANSWER);
}

TEST(ArdixReplyNumbers, ParseReplyNumber) {
  struct {
    const char* text;
    int32_t plain;
    int32_t with_sign;
  } cases[] = {
      {"0x1F", 31, 31}, {"017", 17, 17},  {"12,34", 12, 12}, {"-5", 0, -5},       {"", 0, 0},
      {"1a", 20, 20},   {" 3", 0, 0},     {"0X10", 16, 16},  {"4294967297", 1, 1}, {"-180", 0, -180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ardix::ParseReplyNumber(c.text), c.plain);
    EXPECT_EQ(ardix::ParseSignedReplyNumber(c.text), c.with_sign);
  }
}

TEST(ArdixReplyNumbers, SplitReplyNumber) {
  char one[] = "5";
  int32_t value = -1;
  EXPECT_EQ(ardix::SplitReplyNumber(one, &value), nullptr);
  EXPECT_EQ(value, 5);
  char two[] = "5,6";
  char* rest = ardix::SplitReplyNumber(two, &value);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, "6");
  EXPECT_EQ(value, 5);
}

class HWGetConfigTest : public ArdixTest {
 protected:
  int32_t Call() { return QvoZiravOvorHWGetConfig(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]); }
  std::vector<int32_t> Values() const { return {v, v + 9}; }
  int32_t v[9] = {-7, -7, -7, -7, -7, -7, -7, -7, -7};
};

TEST_F(HWGetConfigTest, NineValuesIncludingNegativeOnes) {
  analyzer_.reply = "120,60,1,0,0,1,0,0,180";
  EXPECT_EQ(Call(), 0);
  EXPECT_EQ(Values(), (std::vector<int32_t>{120, 60, 1, 0, 0, 1, 0, 0, 180}));
  analyzer_.reply = "-120,60,0,24576000,255,3,1,1,-180";
  EXPECT_EQ(Call(), 0);
  EXPECT_EQ(Values(), (std::vector<int32_t>{-120, 60, 0, 24576000, 255, 3, 1, 1, -180}));
}

TEST_F(HWGetConfigTest, ShortReplyStoresWhatIsThereAndFails) {
  analyzer_.reply = "120,60";
  EXPECT_EQ(Call(), ARDIX_ERR_NO_ANSWER);
  EXPECT_EQ(Values(), (std::vector<int32_t>{120, 60, -7, -7, -7, -7, -7, -7, -7}));
}

TEST_F(HWGetConfigTest, MissingReplyGivesNoAnswer) {
  EXPECT_EQ(Call(), ARDIX_ERR_NO_ANSWER);
  EXPECT_EQ(Values(), std::vector<int32_t>(9, -7));
}

TEST_F(HWGetConfigTest, AnalyzerFailureIsReturnedAndValuesStay) {
  analyzer_.result = -2;
  analyzer_.reply = "1,2,3,4,5,6,7,8,9";
  EXPECT_EQ(Call(), -2);
  EXPECT_EQ(Values(), std::vector<int32_t>(9, -7));
}

TEST_F(ArdixTest, LiveViewMessageIsCopiedOnlyOnSuccess) {
  char buffer[32];
  std::memset(buffer, 'z', sizeof buffer);
  analyzer_.result = -2;
  EXPECT_EQ(QvoKestrixGetLiveViewMessage(buffer), -2);
  EXPECT_EQ(buffer[0], 'z');
  analyzer_.result = 0;
  EXPECT_EQ(QvoKestrixGetLiveViewMessage(buffer), 0);
  EXPECT_STREQ(buffer, "1234567890 test");
  EXPECT_EQ(buffer[16], 'z');
}

TEST_F(ArdixTest, ActiveChannelReportCopiesTheReply) {
  char buffer[300];
  std::memset(buffer, 'z', sizeof buffer);
  analyzer_.result = -2;
  EXPECT_EQ(QvoZiravOvorReportAllActiveDataChannels(buffer), ARDIX_ERR_NO_ANSWER);
  EXPECT_EQ(buffer[0], 'z');
  analyzer_.result = 0;
  analyzer_.reply = std::string(280, 'r');
  EXPECT_EQ(QvoZiravOvorReportAllActiveDataChannels(buffer), 0);
  EXPECT_EQ(std::string(buffer, 256), std::string(256, 'r'));
  EXPECT_EQ(buffer[256], 'z');
}

TEST_F(ArdixTest, HistoryRecordsAreReadInTurn) {
  std::string records;
  for (char c : {'a', 'b'}) records += std::string(56, c);
  records += "tail";
  platform::AtomicWrite(Tmp("datahistorylog.bin"), records);
  char record[64];

  EXPECT_EQ(QvoZiravOvorGetDataChannelHistory(3), 0);
  std::memset(record, 'z', sizeof record);
  EXPECT_EQ(QvoZiravOvorRetrieveDataChannelHistory(record), 0);
  EXPECT_EQ(std::string(record, 57), std::string(56, 'a') + "z");
  EXPECT_EQ(QvoZiravOvorRetrieveDataChannelHistory(record), 0);
  EXPECT_EQ(std::string(record, 56), std::string(56, 'b'));
  std::memset(record, 'z', sizeof record);
  EXPECT_EQ(QvoZiravOvorRetrieveDataChannelHistory(record), 0);
  EXPECT_EQ(std::string(record, 5), "tailz");
  EXPECT_EQ(QvoZiravOvorRetrieveDataChannelHistory(record), ARDIX_ERR_HISTORY_END);
  EXPECT_EQ(QvoZiravOvorRetrieveDataChannelHistory(record), ARDIX_ERR_HISTORY_END);

  // Requesting a history (or Open) starts again from the first record.
  EXPECT_EQ(QvoZiravOvorGetAllDataChannelsHistory(), 0);
  EXPECT_EQ(QvoZiravOvorRetrieveDataChannelHistory(record), 0);
  EXPECT_EQ(record[0], 'a');
  EXPECT_EQ(QvoZiravOvorOpen(), 0);
  platform::Remove(Tmp("datahistorylog.bin"));
  EXPECT_EQ(QvoZiravOvorRetrieveDataChannelHistory(record), ARDIX_ERR_NO_ANSWER);
  platform::AtomicWrite(Tmp("datahistorylog.bin"), records);
  EXPECT_EQ(QvoZiravOvorRetrieveDataChannelHistory(record), 0);  // cursor kept at 0
  EXPECT_EQ(record[0], 'a');
}

}  // namespace
