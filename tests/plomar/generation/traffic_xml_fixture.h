/*
 * Builds input for the traffic XML writer from small pieces. Op turns a name and a list of texts
 * into an event, and the frame, write, read and ping helpers call it with defaults for their
 * slots. XmlInputs owns what the writer reads and starts with an empty list, two port contents and
 * one stream. MakeRich widens such an object in place. Source hands out pointers into it, so the
 * XmlInputs has to outlive the source and stay where it is.
 */
#pragma once
// Inputs of the traffic XML writer built by hand: a flat list, the two PDM
// port contents and stream rows, a stream library, devices and settings.
// Shared by the writer's own tests and the analyzer cross-checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "plomar/generation/traffic_xml.h"

namespace plomar::test {

// The catalogue's category of an operation name, which the flattening reads.
inline std::string CodeOf(const std::string& name) {
  if (name == "WRITE" || name == "READ" || name == "PING" || name == "USER DEFINED") return "1";
  if (name == "Frame Start") return "2";
  if (name == "Start Stream" || name == "Stop Stream" || name == "PDM Enable" || name == "Log Begin" ||
      name == "Log End")
    return "3";
  if (name == "Comment") return "4";
  if (name == "Loop Begin" || name == "Loop End" || name == "RESET" || name == "Clock Pause") return "6";
  if (name == "Set SSP") return "7";
  // Names outside the table get an empty category, as "Data Line Error" and "Set Clock Gear" do in
  // MakeRich.
  return "";
}

inline MsgEvent Op(const std::string& name, std::initializer_list<std::string> values = {}) {
  MsgEvent e(name);
  e.Code = CodeOf(name);
  size_t k = 0;
  // Values fill the slots from 0 with no bound check here, so the list must fit ParameterValue.
  // The count is the number given: {"0x5", "1", "2"} makes 3, no values make 0.
  for (const std::string& v : values) e.ParameterValue[k++] = v;
  e.ParameterCount = static_cast<int64_t>(k);
  return e;
}
inline MsgEvent FrameOp(const std::string& repeat = "1", const std::string& rows = "0 - 48 Rows",
                        const std::string& cols = "0 - 2 Columns") {
  return Op("Frame Start",
            {repeat, rows, cols, "0 - No", "0xB1", "Repeat - previous value", "Valid", "Valid", "0 - No", "0 - No"});
}
// The arguments run register, data, device, but the slots run device, register, data:
// WriteOp("0x0010", "0x5A", "1 - Device 1") puts "1 - Device 1" in slot 0 and "0x0010" in slot 1.
inline MsgEvent WriteOp(const std::string& reg = "0x0046", const std::string& data = "0x02",
                        const std::string& device = "15 - Broadcast") {
  return Op("WRITE", {device, reg, data});
}
inline MsgEvent ReadOp(const std::string& reg = "0x0046", const std::string& data = "0x00",
                       const std::string& device = "1 - Device 1") {
  return Op("READ", {device, reg, data});
}
inline MsgEvent PingOp(const std::string& override = "None") {
  return Op("PING", {"0 - No", "0 - No", "0 - No", override});
}

// Both directions share one layout: slots 2 to 9 are eight switches, all off, and slots 10 to 13
// are four channel choices whose text depends on the direction.
inline Content PortContent(bool input) {
  Content c;
  c.Name = input ? "Set PDM Input Port" : "Set PDM Output Port";
  c.ParameterCount = 14;
  c.ParameterValue[0] = "None";
  c.ParameterValue[1] = "0 - Primary Data Lane 0";
  for (size_t k = 2; k < 10; ++k) c.ParameterValue[k] = "0 - Deactivate";
  for (size_t k = 10; k < 14; ++k) c.ParameterValue[k] = input ? "0 - Ch1=SDI1.A & Ch2=SDI1.B" : "0 - Ch1 & Ch2 DDR";
  return c;
}
// Feeds start at slot 2, behind the stream label and the lane, and the count includes those two:
// two feeds give 4.
inline Content StreamContent(const std::string& def, std::initializer_list<std::string> feeds,
                             const std::string& lane = "0 - Primary Data Lane 0") {
  Content c;
  c.Name = "Set TG Stream";
  c.ParameterValue[0] = def;
  c.ParameterValue[1] = lane;
  size_t k = 2;
  for (const std::string& f : feeds) c.ParameterValue[k++] = f;
  c.ParameterCount = static_cast<int64_t>(k);
  return c;
}

// 16-bit samples every 64 slots, two channels: the stream of the examples.
inline Stream MicStream() {
  Stream s;
  s.Name = "Mic";
  s.iSampleInterval = 64;
  s.iHStart = 1;
  s.iHStop = 1;
  s.iBlockOffset = 0;
  s.iSampleLength = 16;
  s.iBlockGroupCount = 1;
  s.iNbrOfChannels = 2;
  s.fSampleRate = 48;
  return s;
}

struct XmlInputs {
  std::vector<MsgEvent> list;
  int64_t count = -1;
  // The input port has to stay first: MakeRich edits it as contents[0] and appends its stream rows
  // from index 2.
  std::vector<Content> contents{PortContent(true), PortContent(false)};
  std::vector<StreamCollection> streams = std::vector<StreamCollection>(5);
  std::vector<Device> devices;
  std::vector<Criterion> criteria;
  std::vector<ChannelLog> logs;
  generation::XmlSettings settings;
  generation::GenerationSettings generation;

  XmlInputs() {
    settings.strCreator = "Tester";
    settings.dCreationDate = scriptfile::Date{5, 3, 2018};
    settings.dModificationDate = scriptfile::Date{1, 1, 2019};
    settings.FileToSave = std::filesystem::path("/scripts/test.lst");
    settings.iClockGear = 1;
    // Set A: 12.288 MHz, 48 rows x 2 columns, 256000 frames/s.
    streams[0].iBusFrequency = 12288000;
    streams[0].DataStream = {MicStream()};
    // This count is separate from the vector and is kept equal to its size by hand; MakeRich sets
    // it to 2 after adding a stream.
    streams[0].iNumberOfStream = 1;
  }

  generation::XmlSource Source() {
    generation::XmlSource s;
    s.scriptList = &list;
    // The count is copied while the other fields point into this object: a later change to the
    // list shows through the source, a later change to count needs a new call.
    s.scriptListCount = count;
    s.contents = &contents;
    s.streams = &streams;
    s.devices = &devices;
    s.scriptCriterions = &criteria;
    s.dataLog = &logs;
    s.settings = &settings;
    s.generation = &generation;
    return s;
  }
};

// A device with two ports, a range and registers with bit fields.
inline Device RichDevice() {
  Device d("Codec");
  d.Logo = "codec.png";
  d.SCP_DevID_0 = 0x10;
  d.SCP_DevID_1 = 0x02;
  d.SCP_DevID_2 = 0xA0;
  d.SCP_DevID_3 = 0x00;
  d.SCP_DevID_4 = 0x05;
  d.SCP_DevID_5 = 0x0B;
  DataPort p;
  p.ID = 1;
  p.Type = 0;
  p.Name = "Mic In";
  p.Logo = "mic.png";
  for (size_t k = 0; k < 9; ++k) {
    // Even slots get 1 and odd ones 0, while the presets rise in fives from 0 to 40, so a value
    // written for the wrong slot shows up.
    p.PortRegImpl[k] = k % 2 == 0 ? 1 : 0;
    p.PortRegPreset[k] = static_cast<uint8_t>(k * 5);
  }
  d.Ports.push_back(p);
  DataPort q;
  q.ID = 2;
  q.Type = 2;
  q.Name = "Spk Out";
  d.Ports.push_back(q);
  RegisterRange r;
  r.StartAddress = 0x40;
  r.EndAddress = 0x12345;
  r.Name = "Bank 0";
  r.Logo = "bank.png";
  d.Ranges.push_back(r);
  Register reg;
  reg.Address = 0x5;
  reg.RW = "RW";
  reg.Name = "Gain";
  // The three lists go together by index: Left covers bits 0 to 3, Right bits 4 to 7.
  reg.BitFieldName = {"Left", "Right"};
  reg.BitFieldStartBit = {0, 4};
  reg.BitFieldStopBit = {3, 7};
  d.Registers.push_back(reg);
  Register plain;
  plain.Address = 0x46;
  plain.RW = "R";
  plain.Name = "Status";
  d.Registers.push_back(plain);
  return d;
}

// Every operation kind, every feed kind the analyzer plays, criteria and
// logs, PCM mode, tracking, VCD and a support file.
inline void MakeRich(XmlInputs& in, const std::string& dataFile, const std::string& braTransactions) {
  // Quotes, an ampersand and an angle bracket have a meaning in XML markup, so this text needs
  // escaping in the output.
  in.settings.strScriptDefArray = {"Rich script", "with \"quotes\" & <angles"};
  in.settings.iNbrOfIgnoredSyncLoss = 3;
  in.settings.flgEnableAutoRestart = 1;
  in.settings.iRestartDelay = 150;
  in.settings.iPDMSetup = 4;
  in.settings.iPCMClockMode = 0;
  in.settings.iAuxFreq = 6144000;
  in.settings.iPCMFreq = 3072000;
  in.settings.flgPxMOTrack = 1;
  in.settings.iTrackAddress = 3;
  in.settings.iTrackPort = 5;
  in.settings.flgEnableVCD = 1;
  in.settings.FileToSave = std::filesystem::path("/scripts/rich.lst");
  in.settings.fileUserRegister = std::filesystem::path("/scripts/regs.txt");
  in.devices = {RichDevice()};
  in.contents[0].ParameterValue[0] = "A0 - Mic";
  in.contents[0].ParameterValue[2] = "1 - Activate";
  in.contents[0].ParameterValue[3] = "1 - Activate";
  Stream one = MicStream();
  one.Name = "Bits";
  one.iSampleLength = 1;
  one.iSampleInterval = 32;
  one.iHStart = 0;
  one.iHStop = 0;
  one.iNbrOfChannels = 1;
  // Bits lands behind Mic at index 1 of the first set, which is what its label "A1 - Bits" refers
  // to. Because this appends, a second call on the same inputs would add Bits and the stream rows
  // again while the count stays 2.
  in.streams[0].DataStream.push_back(one);
  in.streams[0].iNumberOfStream = 2;
  in.contents.push_back(StreamContent("A0 - Mic", {"Sine: 1.000000kHz; -10dBFs", "PRBS"}));
  in.contents.push_back(StreamContent("A1 - Bits", {"Sine: 2.000000kHz; -6.5dBFs"}));
  Stream wide = MicStream();
  wide.Name = "Wide";
  wide.iSampleInterval = 128;
  wide.iNbrOfChannels = 4;
  in.streams[1].iBusFrequency = 12288000;
  in.streams[1].iFrameRows = 0;
  in.streams[1].iFrameColumns = 1;
  in.streams[1].DataStream = {wide};
  in.streams[1].iNumberOfStream = 1;
  // Wide has four channels and its row four feeds, one for each. Both arguments go into the feed
  // texts as given; no file is opened here.
  in.contents.push_back(
      StreamContent("B0 - Wide", {"File: " + dataFile, "Static0", "Static1", "BRA: File=" + braTransactions}));
  Criterion c;
  c.Parameter = 1;
  c.Data = 16;
  in.criteria = {c};
  ChannelLog log;
  log.DeviceAddress = 1;
  log.DataPort = 1;
  log.Compare = "PRBS";
  log.StartFrame = 2;
  log.EndFrame = 6;
  in.logs = {log};

  MsgEvent w = WriteOp("0x0046", "0x0012");
  Criterion ack;
  ack.Parameter = 14;
  ack.Data = 1;
  Criterion stat;
  stat.Type = 1;
  stat.Parameter = 3;
  stat.Operation = 1;
  stat.Data = -1;
  // These two criteria travel with this one write, apart from the list in in.criteria.
  w.TestCriterions = {ack, stat};
  MsgEvent start = Op("Start Stream", {"A0 - Mic", "1 - Activate", "1 - Activate"});
  MsgEvent pcm = FrameOp("1", "3 - 64 rows", "3 - 8 columns");
  // Slots 5 and 6 replace the fixed texts FrameOp put there. Changes to w and pcm must come before
  // the list is built, since the list takes copies.
  pcm.ParameterValue[5] = "1 - High PHY";
  pcm.ParameterValue[6] = "Invalid - 1 bit error";
  // Order matters for the paired operations: the log opens before the stream starts and closes
  // after the loop ends, and the loop encloses one frame and one ping.
  in.list = {Op("Comment", {"Begin of SET FRAME SHAPE"}),
             FrameOp("4"),
             w,
             Op("Comment", {"End of SET FRAME SHAPE"}),
             Op("Set SSP", {"0"}),
             FrameOp(),
             ReadOp("0x0060", "0x01C4"),
             FrameOp(),
             PingOp("Slv_Stat3"),
             FrameOp(),
             Op("USER DEFINED", {"0x5", "1", "2"}),
             Op("Log Begin", {"1 - Device 1", "1 - Data Port 1", "PRBS"}),
             pcm,
             start,
             Op("PDM Enable", {"1 - Enabled"}),
             Op("Loop Begin", {"3"}),
             FrameOp(),
             PingOp(),
             Op("Loop End"),
             Op("Log End"),
             Op("RESET", {"2048"}),
             Op("Clock Pause", {"4", "1 - Yes"}),
             FrameOp(),
             Op("Data Line Error", {"3", "7", "0xFF"}),
             Op("Set Clock Gear", {"0x1"}),
             Op("Stop Stream", {"A0 - Mic"}),
             FrameOp("2"),
             WriteOp("0x0010", "0x5A", "1 - Device 1")};
}

}  // namespace plomar::test
