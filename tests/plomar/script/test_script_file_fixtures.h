/*
 * Builds script documents in memory, from a blank one with plain defaults to one that fills each
 * section with awkward values, and compares two documents value by value. RichScript starts from
 * BlankScript and fills it with the events, frames and streams that the Make functions return.
 * Counts such as FrameCount and iNumberOfStream are kept beside the lists they describe and are
 * set by hand, so whoever adds an element has to raise its count too. Stream colours come from the
 * global Module1::ColorSet, which MakeStream refills on each call.
 */
#pragma once
// Script documents shared by the script file tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/files/script_file.h"

namespace plomar::scriptfile::test {

// QVO_TEST_DATA has to be defined by the build as the path of the test data directory.
inline const std::filesystem::path kFiles = std::filesystem::path(QVO_TEST_DATA) / "plomar_script" / "files";

// Binary mode keeps the line ends as they are in the file. A file that can't be opened gives an
// empty text and no error.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last line gets its CR LF too: "a" and "b" give "a\r\nb\r\n", and an empty list gives an
// empty text.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Dates are day, month, year, and they are fixed so that a document made from this one doesn't
// depend on the day of the run.
inline ScriptDocument BlankScript() {
  ScriptDocument doc;
  doc.Settings.iSWLevel = 1800;
  doc.Settings.iGPILevel = 1800;
  doc.Settings.iExtClockLevel = 1800;
  doc.Settings.iBootFrequency = 12288000;
  doc.PingFrameText = "2";
  doc.CreationDate = {5, 3, 2019};
  doc.ModificationDate = {31, 12, 2026};
  return doc;
}

// All parameters get the same edit flag; a caller that needs another changes it afterwards. The
// values are stored by index without making room first, so there may be no more of them than the
// frame has slots.
inline Frame MakeFrame(const std::string& name, std::vector<std::array<std::string, 2>> params, int64_t edit = 1) {
  Frame f(name);
  f.ParameterCount = static_cast<int64_t>(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    f.ParameterName[i] = params[i][0];
    f.ParameterValue[i] = params[i][1];
    f.ParameterEdit[i] = edit;
  }
  return f;
}

// Works like MakeFrame for an event. It adds no frames and no criterions; those are up to the
// caller, together with FrameCount.
inline MsgEvent MakeEvent(const std::string& name, const std::string& code,
                          std::vector<std::array<std::string, 2>> params, int64_t edit = 1) {
  MsgEvent ev(name);
  ev.Code = code;
  ev.ParameterCount = static_cast<int64_t>(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    ev.ParameterName[i] = params[i][0];
    ev.ParameterValue[i] = params[i][1];
    ev.ParameterEdit[i] = edit;
  }
  return ev;
}

// A palette with a colour of its own per entry; loaded streams take entry j.
inline void FillPalette() {
  // The index runs from 0 to 256. Entry 1 is 0x10000 + 0x35 + 0x0F = 0x10044. Entry 256 has the
  // same upper part as entry 0, because 256 % 256 is 0, but its lower part 0x350F keeps the two
  // apart.
  Module1::ColorSet.resize(257);
  for (size_t j = 0; j < Module1::ColorSet.size(); ++j) {
    Module1::ColorSet[j] = static_cast<Color>(0x10000 * (j % 256) + 0x35 * j + 0x0F);
  }
}

// The seed sets the numbers, so streams with different seeds differ in most fields. The index is
// the stream's place in its collection, which decides its colour.
inline Stream MakeStream(const std::string& name, int64_t seed, size_t index) {
  Stream s;
  FillPalette();
  s.SlotColor = Module1::ColorSet[index];
  s.Name = name;
  // The ID is cut to one byte: seed 12 gives 276, stored as 20.
  s.ID = static_cast<uint8_t>(seed * 23);
  s.iBlockGroupCount = seed + 1;
  s.iBlockOffset = seed * 2;
  s.iBlockPackingMode = seed % 2;
  s.iHStart = seed % 5;
  // Seed 0 gives -1, so a negative value is stored and compared as well.
  s.iHStop = seed == 0 ? -1 : seed % 7;
  s.iNbrOfChannels = seed % 8 + 1;
  // One bit is set per channel: seed 12 has 12 % 8 + 1 = 5 channels and the mask 31.
  s.iPortEnable = (1 << (seed % 8 + 1)) - 1;
  s.iPortFlowMode = seed % 3;
  s.iSampleInterval = 64 * (seed + 1);
  s.iSampleLength = seed % 24 + 1;
  s.iSubBlockOffset = seed * 3;
  s.iDataType = seed % 4;
  return s;
}

// Every section filled: values that a misread line would show.
inline ScriptDocument RichScript() {
  ScriptDocument doc = BlankScript();
  TrafficSettings& s = doc.Settings;
  // The values are assigned by position, so they follow the member order of TrafficSettings, and a
  // member added in the middle would shift all those after it. 4294967295 is the largest unsigned
  // 32-bit number and would not survive a signed 32-bit field.
  s = {-1, 1700, 3300, 1, 2, 1, 1, 255, 24576000, 3, 7, 2, 4294967295u, 12, 1, 4, 9, 1, 5, 3, 1, 350, 2, 4};
  doc.iInsertPing = 40;
  doc.PingFrameText = "40";
  doc.iInsertSSP = -1;

  Content in;
  in.Name = "Set PDM Input Port";
  in.ParameterCount = 3;
  in.ParameterName = {"Stream Definition (S)", "Data Lane (L)", "Mode (M)"};
  in.ParameterValue = {"None", "0 - Primary Data Lane 0", "1 - Mono [L]"};
  in.ParameterEdit = {1, 1, 200};
  // This port has a name and no parameters.
  Content out;
  out.Name = "Set PDM Output Port";
  Content tg;
  tg.Name = "Set TG Stream";
  tg.ParameterCount = 5;
  tg.ParameterName = {"Stream Definition (S)", "Data Lane (L)", "Channel 1 feed (Ch1)", "Channel 2 feed (Ch2)",
                      "Channel 3 feed (Ch3)"};
  // The feeds hold semicolons, colons, brackets and a comma, signs that could be taken for
  // separators. The empty one in between must keep its place.
  tg.ParameterValue = {"A10 - Stream 10", "1 - Data Lane 1", "Sine: 1kHz; -3dBFs", "", "Ramp [up], fast"};
  tg.ParameterEdit = {1, 1, 1, 0, 1};
  // M, N and Frequency run parallel to the parameters. The first two slots are stream and lane, so
  // the numbers start at index 2.
  tg.M = {0, 0, 3, 0, 4294967295u};
  tg.N = {0, 0, 96, 0, 7};
  tg.Frequency = {0, 0, 1000.0, 0, 125.5};
  // The order counts: ExpectSameScript compares M, N and Frequency only from the third content on,
  // which is the TG stream.
  doc.ChannelContent = {in, out, tg};

  doc.Streams[0].iBusFrequency = 12288000;
  doc.Streams[0].iFrameColumns = 1;
  doc.Streams[0].iFrameRows = 5;
  // Eleven streams take the numbering into two digits, where an order by text would differ from
  // one by number.
  for (int64_t j = 0; j < 11; ++j) doc.Streams[0].DataStream.push_back(MakeStream("Stream " + std::to_string(j), j, static_cast<size_t>(j)));
  // A stream without a name still has to keep its place in the list.
  doc.Streams[0].DataStream[3].Name = "";
  doc.Streams[0].iNumberOfStream = 11;
  doc.Streams[1].iBusFrequency = 24576000;
  doc.Streams[1].iFrameColumns = 7;
  doc.Streams[1].iFrameRows = 22;
  // The blanks at both ends and the comma belong to the name and have to be kept.
  doc.Streams[1].DataStream.push_back(MakeStream("  Mic, left  ", 12, 0));
  doc.Streams[1].iNumberOfStream = 1;
  // The last two collections hold no streams: one has just a bus frequency, the other just a
  // negative row count.
  doc.Streams[2].iBusFrequency = 6144000;
  doc.Streams[3].iFrameRows = -3;

  // The ten parameters fill slots 0 to 9. The forced flags for row and column lie behind them in
  // slots 10 and 11, outside ParameterCount, so a loop over the count doesn't reach them.
  MsgEvent frameStart = MakeEvent("Frame Start", "2",
                                  {{"Repeat", "1"}, {"Row Control (ROW)", "0 - 48 Rows"},
                                   {"Column Control (COL)", "3 - 8 Columns"}, {"Ping Request (PREQ)", "0"},
                                   {"Static Sync (SS)", "0xB1"}, {"Select PHY (PHY)", "0"},
                                   {"Dynamic Sync (DS)", "0"}, {"Parity (P)", "0"},
                                   {"Negative Acknowledgment (NAK)", "0"}, {"Positive Acknowledgment (ACK)", "0"}});
  frameStart.ParameterEdit[5] = 0;
  frameStart.ParameterValue[10] = "1";  // ROW forced, COL never touched
  MsgEvent loopBegin = MakeEvent("Loop Begin", "6", {{"Repeat (CNT)", "1"}});
  MsgEvent write = MakeEvent("WRITE", "1", {{"Device Address (DA)", "15 - Broadcast"},
                                            {"Register Address (RA)", "0x0060"}, {"Register Data (RD)", "0x2A"}});
  write.FrameCount = 1;
  // The second value starts and ends with a blank and holds a comma, so trimming or splitting it
  // would show.
  write.Frames.push_back(MakeFrame("WRITE", {{"Device Address (DA)", "15"}, {"Value, with comma", " a, b "}}));
  write.Frames[0].TestCriterions.push_back({1, 14, 0, 1, 255});
  write.Frames[0].TestCriterions.push_back({0, 13, 1, -7, -1});
  write.TestCriterions.push_back({0, 14, 0, 1, 255});
  MsgEvent comment = MakeEvent("Comment", "8", {{"Text (T)", "Trim, then [retry]: twice"}, {"Empty (E)", ""}});
  MsgEvent shape = MakeEvent("SET FRAME SHAPE", "3",
                             {{"Device Address (DA)", "15 - Broadcast"}, {"Select Bank (BANK)", "0"},
                              {"Row Control (ROW)", "5 - 64 Rows"}, {"Column Control (COL)", "1 - 4 Columns"},
                              {"SSP Period (P)", "0"}});
  // A macro with two frames: the first has nine parameters with edit flag 0, the second a single
  // one and a criterion of its own.
  shape.FrameCount = 2;
  std::vector<std::array<std::string, 2>> nine;
  for (int k = 0; k < 9; ++k) nine.push_back({"P" + std::to_string(k), "v" + std::to_string(k)});
  shape.Frames.push_back(MakeFrame("WRITE", nine, 0));
  shape.Frames.push_back(MakeFrame("Set SSP", {{"Period (P)", "0"}}));
  shape.Frames[1].TestCriterions.push_back({4, 15, 3, 255, 15});
  MsgEvent full = MakeEvent("USER DEFINED", "1", {});
  // Sixteen parameters go beyond slots 10 and 11, which here are ordinary parameters and not the
  // forced flags of a Frame Start.
  full.ParameterCount = 16;
  for (int j = 0; j < 16; ++j) {
    full.ParameterName[j] = "Bit " + std::to_string(j);
    full.ParameterValue[j] = std::to_string(j % 2);
    // The flags run through -1, 0, 1 and start again.
    full.ParameterEdit[j] = j % 3 - 1;
  }
  MsgEvent block = MakeEvent("Block Begin", "7", {{"Count (N)", "2"}});
  // The last entry is empty, and the one before it has blanks at both ends and colons inside.
  block.strBlockData = {"A=1,B=2", " time: 10:30 ", ""};
  MsgEvent blockEnd = MakeEvent("Block End", "7", {});
  MsgEvent loopEnd = MakeEvent("Loop End", "6", {});
  MsgEvent stop = MakeEvent("ACTIVATE CLOCK STOP", "5", {{"Device Address (DA)", "15 - Broadcast"}});
  stop.FrameCount = 3;
  stop.Frames.push_back(MakeFrame("WRITE", {{"Device Address (DA)", "15"}}));
  stop.Frames.push_back(MakeFrame("PING", {{"Stream Sync Point (SSP)", "0 - No"}}));
  // A frame without parameters comes last, so nothing follows it in its event.
  stop.Frames.push_back(MakeFrame("Clock Pause", {}));
  doc.EventList = {frameStart, loopBegin, write, comment, shape, full, block, blockEnd, loopEnd, stop};

  doc.Creator = "J. Bench, lab 2";
  // The text mixes CR and LF, has a blank at the start of a line and ends in a CR; none of this
  // may be evened out.
  doc.ScriptDef = "First line\rSecond: with [brackets], commas\n and a line feed\r";
  Device amp;
  amp.Name = "Amp1";
  amp.Logo = "amp.png";
  amp.SCP_DevID_0 = 48;
  amp.SCP_DevID_1 = 1;
  amp.SCP_DevID_2 = 35;
  amp.SCP_DevID_3 = 69;
  amp.SCP_DevID_4 = 103;
  amp.SCP_DevID_5 = 255;
  DataPort dp;
  dp.Name = "DP1";
  dp.ID = 1;
  DataPort dn;
  dn.Name = "Neg";
  dn.Logo = "neg.png";
  dn.ID = -3;
  // One port has no logo, the other has one and a negative ID.
  amp.Ports = {dp, dn};
  Register gain;
  gain.Name = "GAIN";
  gain.Address = 256;
  gain.RW = "RW";
  // The three bit field lists are parallel: MUTE is bit 0 alone, LEVEL is bits 1 to 7.
  gain.BitFieldName = {"MUTE", "LEVEL"};
  gain.BitFieldStartBit = {0, 1};
  gain.BitFieldStopBit = {0, 7};
  // The counterpart to the register above: no name, no access text, no bit fields, and the largest
  // 32-bit address.
  Register top;
  top.Name = "";
  top.Address = 4294967295u;
  top.RW = "";
  amp.Registers = {gain, top};
  // A device with nothing filled in follows the full one, so that values carried over from the
  // first would be noticed.
  Device bare;
  bare.Name = "";
  doc.Devices = {amp, bare};
  doc.ScriptCriterions = {{0, 0, 3, 16, 255}, {0, 17, 1, -2, 255}};
  doc.ScriptVar = "GAIN=3, MODE=fast";
  return doc;
}

// Field by field, the values a script file stores.
inline void ExpectSameScript(const ScriptDocument& a, const ScriptDocument& b) {
  EXPECT_EQ(a.Settings, b.Settings);
  ASSERT_EQ(a.ChannelContent.size(), b.ChannelContent.size());
  for (size_t i = 0; i < a.ChannelContent.size(); ++i) {
    const Content& x = a.ChannelContent[i];
    const Content& y = b.ChannelContent[i];
    EXPECT_EQ(x.Name, y.Name);
    ASSERT_EQ(x.ParameterCount, y.ParameterCount);
    for (int64_t j = 0; j < x.ParameterCount; ++j) {
      EXPECT_EQ(x.ParameterName[j], y.ParameterName[j]) << i << "/" << j;
      EXPECT_EQ(x.ParameterValue[j], y.ParameterValue[j]) << i << "/" << j;
      EXPECT_EQ(x.ParameterEdit[j], y.ParameterEdit[j]);
      // Matches RichScript, where only the third content has these numbers, and only from its
      // third parameter on.
      if (i >= 2 && j >= 2) {
        EXPECT_EQ(x.M[j], y.M[j]);
        EXPECT_EQ(x.N[j], y.N[j]);
        EXPECT_EQ(x.Frequency[j], y.Frequency[j]);
      }
    }
  }
  for (size_t n = 0; n < 4; ++n) {
    const StreamCollection& x = a.Streams[n];
    const StreamCollection& y = b.Streams[n];
    EXPECT_EQ(x.iNumberOfStream, y.iNumberOfStream);
    EXPECT_EQ(x.iBusFrequency, y.iBusFrequency);
    EXPECT_EQ(x.iFrameColumns, y.iFrameColumns);
    EXPECT_EQ(x.iFrameRows, y.iFrameRows);
    // The size of the list is compared apart from iNumberOfStream, since the two are set
    // separately.
    ASSERT_EQ(x.DataStream.size(), y.DataStream.size());
    for (size_t j = 0; j < x.DataStream.size(); ++j) {
      const Stream& p = x.DataStream[j];
      const Stream& q = y.DataStream[j];
      EXPECT_EQ(p.Name, q.Name);
      EXPECT_EQ(p.ID, q.ID);
      // The numbers are compared as one list, so a mismatch prints all of them side by side.
      EXPECT_EQ(std::vector<int64_t>({p.iBlockGroupCount, p.iBlockOffset, p.iBlockPackingMode, p.iHStart, p.iHStop,
                                      p.iNbrOfChannels, p.iPortEnable, p.iPortFlowMode, p.iSampleInterval,
                                      p.iSampleLength, p.iSubBlockOffset, p.iDataType}),
                std::vector<int64_t>({q.iBlockGroupCount, q.iBlockOffset, q.iBlockPackingMode, q.iHStart, q.iHStop,
                                      q.iNbrOfChannels, q.iPortEnable, q.iPortFlowMode, q.iSampleInterval,
                                      q.iSampleLength, q.iSubBlockOffset, q.iDataType}));
    }
  }
  EXPECT_EQ(a.iInsertPing, b.iInsertPing);
  EXPECT_EQ(a.PingFrameText, b.PingFrameText);
  EXPECT_EQ(a.iInsertSSP, b.iInsertSSP);
  ASSERT_EQ(a.EventList.size(), b.EventList.size());
  for (size_t i = 0; i < a.EventList.size(); ++i) {
    const MsgEvent& x = a.EventList[i];
    const MsgEvent& y = b.EventList[i];
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.Code, y.Code);
    ASSERT_EQ(x.ParameterCount, y.ParameterCount) << x.Name;
    for (int64_t j = 0; j < x.ParameterCount; ++j) {
      EXPECT_EQ(x.ParameterName[j], y.ParameterName[j]);
      EXPECT_EQ(x.ParameterValue[j], y.ParameterValue[j]) << x.Name << " " << j;
      EXPECT_EQ(x.ParameterEdit[j], y.ParameterEdit[j]);
    }
    // These two slots lie beyond the ten parameters, so the loop above passes them by.
    if (x.Name == "Frame Start") {
      EXPECT_EQ(x.ParameterValue[10], y.ParameterValue[10]);
      EXPECT_EQ(x.ParameterValue[11], y.ParameterValue[11]);
    }
    ASSERT_EQ(x.FrameCount, y.FrameCount);
    // Runs up to FrameCount and not to the size of Frames, so both documents need at least that
    // many frames.
    for (int64_t k = 0; k < x.FrameCount; ++k) {
      const Frame& f = x.Frames[k];
      const Frame& g = y.Frames[k];
      EXPECT_EQ(f.Name, g.Name);
      ASSERT_EQ(f.ParameterCount, g.ParameterCount);
      for (int64_t m = 0; m < f.ParameterCount; ++m) {
        EXPECT_EQ(f.ParameterName[m], g.ParameterName[m]);
        EXPECT_EQ(f.ParameterValue[m], g.ParameterValue[m]);
        EXPECT_EQ(f.ParameterEdit[m], g.ParameterEdit[m]);
      }
      EXPECT_EQ(f.TestCriterions, g.TestCriterions);
    }
    EXPECT_EQ(x.TestCriterions, y.TestCriterions);
    EXPECT_EQ(x.strBlockData, y.strBlockData);
  }
  EXPECT_EQ(a.Creator, b.Creator);
  EXPECT_EQ(a.CreationDate, b.CreationDate);
  EXPECT_EQ(a.ModificationDate, b.ModificationDate);
  EXPECT_EQ(a.ScriptDef, b.ScriptDef);
  ASSERT_EQ(a.Devices.size(), b.Devices.size());
  for (size_t d = 0; d < a.Devices.size(); ++d) {
    const Device& x = a.Devices[d];
    const Device& y = b.Devices[d];
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.Logo, y.Logo);
    EXPECT_EQ(std::vector<int>({x.SCP_DevID_0, x.SCP_DevID_1, x.SCP_DevID_2, x.SCP_DevID_3, x.SCP_DevID_4,
                                x.SCP_DevID_5}),
              std::vector<int>({y.SCP_DevID_0, y.SCP_DevID_1, y.SCP_DevID_2, y.SCP_DevID_3, y.SCP_DevID_4,
                                y.SCP_DevID_5}));
    ASSERT_EQ(x.Ports.size(), y.Ports.size());
    for (size_t p = 0; p < x.Ports.size(); ++p) {
      EXPECT_EQ(x.Ports[p].Name, y.Ports[p].Name);
      EXPECT_EQ(x.Ports[p].Logo, y.Ports[p].Logo);
      EXPECT_EQ(x.Ports[p].ID, y.Ports[p].ID);
    }
    ASSERT_EQ(x.Registers.size(), y.Registers.size());
    for (size_t r = 0; r < x.Registers.size(); ++r) {
      EXPECT_EQ(x.Registers[r].Name, y.Registers[r].Name);
      EXPECT_EQ(x.Registers[r].Address, y.Registers[r].Address);
      EXPECT_EQ(x.Registers[r].RW, y.Registers[r].RW);
      EXPECT_EQ(x.Registers[r].BitFieldName, y.Registers[r].BitFieldName);
      EXPECT_EQ(x.Registers[r].BitFieldStartBit, y.Registers[r].BitFieldStartBit);
      EXPECT_EQ(x.Registers[r].BitFieldStopBit, y.Registers[r].BitFieldStopBit);
    }
  }
  EXPECT_EQ(a.ScriptCriterions.size(), b.ScriptCriterions.size());
  // The sizes are only expected to match, not asserted, so the shorter list limits the loop.
  for (size_t c = 0; c < std::min(a.ScriptCriterions.size(), b.ScriptCriterions.size()); ++c) {
    // Three members are compared here, while the criterions of events and frames above are
    // compared as a whole.
    EXPECT_EQ(a.ScriptCriterions[c].Parameter, b.ScriptCriterions[c].Parameter);
    EXPECT_EQ(a.ScriptCriterions[c].Operation, b.ScriptCriterions[c].Operation);
    EXPECT_EQ(a.ScriptCriterions[c].Data, b.ScriptCriterions[c].Data);
  }
  EXPECT_EQ(a.ScriptVar, b.ScriptVar);
}

}  // namespace plomar::scriptfile::test
