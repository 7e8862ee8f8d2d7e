// Script files of every revision the reader tells apart, from the oldest
// layout to the current one: each fixture holds distinct values per line.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "plomar/files/script_file.h"
#include "tests/plomar/script/test_script_file_fixtures.h"

namespace plomar::scriptfile::test {
namespace {

// Loads a fixture of each listed revision over a document already filled with marker values and
// checks where every section ends up. Options supplies the frames and port contents used to bring
// older layouts up to date, Before gives the document to load into, and Expected works out the
// settings for the revision the reader reports. The parameterised test joins the three, and for
// fixtures past 10003 it loads the file once more in append mode. The last test damages one old
// file in two ways and requires the document to stay as it was.
ReadOptions Options() {
  ReadOptions options;
  options.DumPingCmd = MakeFrame("PING", {{"Stream Sync Point (SSP)", "0 - No"},
                                          {"Bus Request (BREQ)", "0 - No"},
                                          {"Bus Release (BREL)", "0 - No"},
                                          {"Slv_Stat Override (OVR)", "None"}});
  options.DumPingCmd.ParameterEdit[3] = 0;
  options.DumSSP = MakeFrame("Set SSP", {{"Period (P)", "0"}});
  // Before 10100 the tests expect the output port at index 1 and the converted stream at index 2,
  // so these two contents must keep their order.
  options.DefaultPortContents = [] {
    std::vector<Content> ports(2);
    ports[0].Name = "Set PDM Input Port";
    ports[1].Name = "Set PDM Output Port";
    return ports;
  };
  return options;
}

// What the script held before the load: every setting set apart.
ScriptDocument Before() {
  ScriptDocument doc = RichScript();
  // Expected assigns neither -9 nor 99, so a setting the load left alone can be told from one it
  // read or defaulted. The list is positional: adding or moving a field changes what each later
  // value means, here and in the list in Expected.
  doc.Settings = {-9, -9, -9, -9, -9, -9, -9, 99, -9, -9, -9, -9, 99, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9};
  return doc;
}

TrafficSettings Expected(int64_t r) {
  TrafficSettings before = Before().Settings;
  TrafficSettings s = before;
  if (r < 10100) {
    // From 10003 on the old layout has one more value, iClkZin, which pushes the later ones down
    // by one. At 10002 the value 107 is iBootFrequency and iPDMSetup is 111; at 10003 the value
    // 107 is iClkZin, iBootFrequency is 108 and iPDMSetup 112.
    const int64_t z = r > 10002 ? 1 : 0;
    s.iSWLevel = 101;
    s.iGPILevel = 102;
    s.iExtClockLevel = 103;
    s.iBusHold = 104;
    s.iClockSource = 105;
    s.iPllBypass = 106;
    if (z == 1) s.iClkZin = 107;
    s.iBootFrequency = 107 + z;
    s.iBootCols = 109 + z;
    s.iBootRows = 110 + z;
    s.iPDMSetup = 111 + z;
    s.iAuxFreq = static_cast<uint32_t>(112 + z);
    if (r > 10004) s.iNbrOfIgnoredSyncLoss = 115;
    s.iClockOutput = 0;
    s.iClockGear = 0;
    return s;
  }
  // From 10100 on the whole struct is replaced, so no marker may survive the load. The entries
  // after 114 are the defaults expected while a setting's threshold is not reached. At 10220, for
  // example, the PCM and track settings come from the file, but flgEnableAutoRestart and
  // iRestartDelay keep their defaults.
  s = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 0, 2, 6, 0, 1, 1, 0, 200, 0, 0};
  if (r > 10206) s.iPCMClockMode = 115, s.iPCMSampleRate = 116, s.iPCMClockDiv = 117;
  if (r > 10219) s.flgPxMOTrack = 118, s.iTrackAddress = 119, s.iTrackPort = 120;
  if (r > 10220) s.flgEnableAutoRestart = 121, s.iRestartDelay = 122;
  if (r > 10226) s.iSourcePortMode = 123;
  if (r > 10228) s.iClockGear = 124;
  return s;
}

class Revision : public ::testing::TestWithParam<const char*> {};

TEST_P(Revision, EverySectionReadsToItsPlace) {
  const std::string name = GetParam();
  const std::vector<std::string> lines = platform::SplitLines(ReadBytes(kFiles / name));
  ScriptDocument doc = Before();
  const LoadResult result = LinesToScript(lines, doc, Options());
  ASSERT_EQ(result.Result, kLoadOk) << result.FailedLine;
  // The expectations follow the revision the reader reports, not the one in the fixture's name.
  const int64_t r = result.Revision;
  EXPECT_EQ(doc.Settings, Expected(r));

  ASSERT_EQ(doc.ChannelContent.size(), 3u);
  const Content& tg = doc.ChannelContent[2];
  EXPECT_EQ(tg.Name, "Set TG Stream");
  EXPECT_EQ(tg.ParameterValue[0], "B0 - Old stream");
  if (r < 10100) {
    EXPECT_EQ(doc.ChannelContent[1].Name, "Set PDM Output Port");
    // An old stream block becomes a content whose channel feeds start at index 3. The feed's
    // bracketed numbers stay plain text there and M stays 0, while newer files fill M, N and
    // Frequency.
    ASSERT_EQ(tg.ParameterCount, 4);
    EXPECT_EQ(tg.ParameterName[3], "Channel 1 feed (Ch1)");
    EXPECT_EQ(tg.ParameterValue[3], "Old feed one [1/2=3]");
    EXPECT_EQ(tg.M[3], 0u);
  } else {
    ASSERT_EQ(tg.ParameterCount, 3);
    EXPECT_EQ(tg.ParameterValue[2], "Feed");
    EXPECT_EQ(tg.M[2], 7u);
    EXPECT_EQ(tg.N[2], 48u);
    EXPECT_DOUBLE_EQ(tg.Frequency[2], 250.25);
  }

  ASSERT_EQ(doc.Streams[0].DataStream.size(), 1u);
  const Stream& s = doc.Streams[0].DataStream[0];
  EXPECT_EQ(s.Name, "Lib stream");
  EXPECT_EQ(s.ID, 44);
  EXPECT_EQ(s.iDataType, 1);
  EXPECT_EQ(s.iSampleInterval, 256);
  EXPECT_DOUBLE_EQ(s.fSampleRate, 192.0);
  EXPECT_EQ(doc.Streams[3].iBusFrequency, 3000);
  EXPECT_EQ(doc.Streams[3].iFrameRows, 4);
  EXPECT_EQ(doc.iInsertPing, 32);
  EXPECT_EQ(doc.iInsertSSP, 1);

  ASSERT_EQ(doc.EventList.size(), 4u);
  const MsgEvent& ping = doc.EventList[0];
  EXPECT_EQ(ping.ParameterCount, r < 10234 ? 4 : 3);
  EXPECT_EQ(ping.ParameterValue[0], r < 10201 ? "0 - No" : "1 - Yes");
  EXPECT_EQ(ping.ParameterName[0], r < 10201 ? "Stream Sync Point (SSP)" : "Bus Request (BREQ)");
  EXPECT_EQ(ping.ParameterValue[2], "2 - x");
  EXPECT_EQ(ping.ParameterValue[3], r < 10234 ? "None" : "");
  const MsgEvent& stop = doc.EventList[1];
  // Before 10203 the load puts a PING behind the event's first frame, which moves Clock Pause from
  // index 1 to index 2.
  ASSERT_EQ(stop.FrameCount, r < 10203 ? 3 : 2);
  EXPECT_EQ(stop.Frames[1].Name, r < 10203 ? "PING" : "Clock Pause");
  EXPECT_EQ(stop.Frames.back().Name, "Clock Pause");
  const MsgEvent& shape = doc.EventList[2];
  // Before 10201 the event ends up with a Set SSP frame and a matching fifth parameter; the two
  // must appear together.
  ASSERT_EQ(shape.FrameCount, r < 10201 ? 2 : 1);
  EXPECT_EQ(shape.ParameterCount, r < 10201 ? 5 : 4);
  if (r < 10201) {
    EXPECT_EQ(shape.ParameterName[4], "SSP Period (P)");
    EXPECT_EQ(shape.Frames[1].Name, "Set SSP");
  }
  const MsgEvent& start = doc.EventList[3];
  EXPECT_EQ(start.ParameterValue[1], "0 - 48 Rows");
  EXPECT_EQ(start.ParameterValue[10], "1");
  EXPECT_EQ(start.ParameterValue[11], "0");
  // The edit flags of parameters 5 and 6 trade places at 10218.
  EXPECT_EQ(start.ParameterEdit[5], r < 10218 ? 0 : 1);
  EXPECT_EQ(start.ParameterEdit[6], r < 10218 ? 1 : 0);

  // Up to 10003 there is no script information to read. Creator, description and script criteria
  // must end up empty, while dates, devices and variables keep what the document held. The return
  // also skips the append check at the end.
  if (r <= 10003) {
    EXPECT_EQ(doc.Creator, "");
    EXPECT_EQ(doc.ScriptDef, "");
    EXPECT_EQ(doc.CreationDate, Before().CreationDate);
    EXPECT_EQ(doc.Devices.size(), Before().Devices.size());
    EXPECT_TRUE(doc.ScriptCriterions.empty());
    EXPECT_EQ(doc.ScriptVar, Before().ScriptVar);
    return;
  }
  EXPECT_EQ(doc.Creator, "Old creator");
  EXPECT_EQ(doc.CreationDate, (Date{1, 2, 2003}));
  EXPECT_EQ(doc.ModificationDate, (Date{4, 5, 2006}));
  EXPECT_EQ(doc.ScriptDef, "Old line one\rOld line two");
  ASSERT_EQ(doc.Devices.size(), 1u);
  EXPECT_EQ(doc.Devices[0].SCP_DevID_5, 6);
  EXPECT_EQ(doc.Devices[0].Ports[0].ID, 2);
  EXPECT_EQ(doc.Devices[0].Registers[0].Address, 96u);
  EXPECT_EQ(doc.Devices[0].Registers[0].BitFieldStopBit, std::vector<uint8_t>{3});
  // Criteria of events and frames count only from 10226 on, whereas the script's own criterion
  // below is expected in every revision that gets this far.
  EXPECT_EQ(doc.EventList[1].TestCriterions.size(), r > 10225 ? 1u : 0u);
  EXPECT_EQ(doc.EventList[2].Frames[0].TestCriterions.size(), r > 10225 ? 1u : 0u);
  if (r > 10225) { EXPECT_EQ(doc.EventList[2].Frames[0].TestCriterions[0], (Criterion{1, 5, 3, 7, 15})); }
  ASSERT_EQ(doc.ScriptCriterions.size(), 1u);
  EXPECT_EQ(doc.ScriptCriterions[0], (Criterion{0, 5, 1, 2, 255}));
  EXPECT_EQ(doc.EventList[3].strBlockData, std::vector<std::string>{"old entry"});
  EXPECT_EQ(doc.ScriptVar, "OLD=1");

  // Appending the same file reads exactly the same lines and keeps the settings.
  ScriptDocument appended = Before();
  ReadOptions append = Options();
  append.Append = true;
  ASSERT_EQ(LinesToScript(lines, appended, append).Result, kLoadOk);
  EXPECT_EQ(appended.Settings, Before().Settings);
  // The four events of the file go behind those already held, so back() is the file's last event,
  // the one found at index 3 after a plain load.
  EXPECT_EQ(appended.EventList.size(), Before().EventList.size() + 4);
  EXPECT_EQ(appended.EventList.back().strBlockData, std::vector<std::string>{"old entry"});
}

// The names sit on both sides of the thresholds tested above, such as 1.2.25 and 1.2.26 for the
// criteria. A new threshold in the reader needs a fixture just before it and one at it.
INSTANTIATE_TEST_SUITE_P(Fixtures, Revision,
                         ::testing::Values("rev_1_0_2.lst", "rev_1_0_3.lst", "rev_1_0_4.lst", "rev_1_0_5.lst",
                                           "rev_1_0_99.lst", "rev_1_1_0.lst", "rev_1_2_2.lst", "rev_1_2_6.lst",
                                           "rev_1_2_7.lst", "rev_1_2_18.lst", "rev_1_2_20.lst", "rev_1_2_21.lst",
                                           "rev_1_2_25.lst", "rev_1_2_26.lst", "rev_1_2_27.lst", "rev_1_2_29.lst",
                                           "rev_1_2_33.lst", "rev_1_2_34.lst"));

TEST(RevisionLimits, OldStreamWithFifteenChannelsAndConversionWithoutFrames) {
  std::vector<std::string> lines = platform::SplitLines(ReadBytes(kFiles / "rev_1_0_5.lst"));
  ScriptDocument doc = Before();
  std::vector<std::string> wide = lines;
  wide[18] = "15";  // channel count of the old stream block
  EXPECT_EQ(LinesToScript(wide, doc, Options()).Result, kLoadDamaged);
  std::vector<std::string> bare = lines;
  size_t stop = 0;
  while (bare[stop] != "ACTIVATE CLOCK STOP") ++stop;
  // This revision gets its PING behind the first frame, so an event with no frame cannot be
  // converted. The frame's seven lines go too, which keeps the following lines aligned with the
  // zero count.
  bare[stop + 6] = "0";  // no frame to put the PING behind
  bare.erase(bare.begin() + static_cast<std::ptrdiff_t>(stop) + 7, bare.begin() + static_cast<std::ptrdiff_t>(stop) + 14);
  EXPECT_EQ(LinesToScript(bare, doc, Options()).Result, kLoadDamaged);
  // Both failed loads used the same document, so this one comparison shows that neither of them
  // changed it.
  ExpectSameScript(Before(), doc);
}

}  // namespace
}  // namespace plomar::scriptfile::test
