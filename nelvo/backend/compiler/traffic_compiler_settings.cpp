// Tags of the init block and board settings: script information, clock,
// board levels, VCD names and output, bus settings, register accesses, and
// the init block's end.
#include <algorithm>
#include <cstring>

#include "nelvo/backend/compiler/compiler_extension.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/traffic_compiler_text.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace nelvo {

using compiler_text::Format;
using compiler_text::PutU32;
using compiler_text::StartsWith;

void ImportXml::ResetForGenerate() {
  StartLogs();
  vcd_ = VcdNames{};
  creator_.clear();
  creationDate_.clear();
  modificationDate_.clear();
  for (auto& d : descriptions_) d.clear();
  nextDescription_ = 0;
  framesEmitted_ = 0;
  busClock_ = 1000000;
  slotPs_ = 5e11 / busClock_;
  nbc_ = kDefaultNbc;
  repeat_ = 1;
  inLoop_ = false;
  currentStream_ = kNoStream;
  streamOpen_ = false;
  timeMs_ = timeNs_ = 0;
  lastRecordMs_ = lastRecordNs_ = 0;
  frameRecords_ = true;
  framerMode_ = 1;
  framerOff_ = false;
  gear_ = 1;
  logging_ = true;
  cols_ = 2;
  rows_ = 48;
  frameShapeValid_ = true;
  dynIndex_ = 1;
  regs_.TrackSlave = 14;
  regs_.TrackPort = 1;
  hw_.AutoRestart = 0;
  Log("Generate!\n");
}

void ImportXml::OnInfo(TagKind kind, const TagAttributes& a) {
  const char* name = "comment";
  switch (kind) {
    case TagKind::Creator:
      name = "creator";
      break;
    case TagKind::CreationDate:
      name = "creationdate";
      break;
    case TagKind::ModificationDate:
      name = "modificationdate";
      break;
    case TagKind::Description:
      name = "description";
      break;
    default:
      break;
  }
  const size_t v = a.Find(name);
  if (v == std::string_view::npos) return;
  // Up to the last double quote of the line: inner quotes are kept.
  const std::string_view written = a.written();
  const size_t lastQuote = written.rfind('"');
  std::string text(written.substr(v, lastQuote != std::string_view::npos && lastQuote >= v ? lastQuote - v
                                                                                            : std::string_view::npos));
  if (text.size() > kInfoTextBytes - 1) text.resize(kInfoTextBytes - 1);
  switch (kind) {
    case TagKind::Creator:
      creator_ = text;
      Log(Format("Creator         : %s\n", text.c_str()));
      WriteInfoRecord(kScriptCreator, text);
      break;
    case TagKind::CreationDate:
      creationDate_ = text;
      Log(Format("Creation date     : %s\n", text.c_str()));
      WriteInfoRecord(kScriptCreationDate, text);
      break;
    case TagKind::ModificationDate:
      modificationDate_ = text;
      Log(Format("Modification date: %s\n", text.c_str()));
      WriteInfoRecord(kScriptModificationDate, text);
      break;
    case TagKind::Description: {
      const int slot = nextDescription_;
      descriptions_[static_cast<size_t>(slot)] = text;
      nextDescription_ = (slot + 1) % kMaxDescriptions;
      Log(Format("Description [%d]: %s\n", slot, text.c_str()));
      WriteInfoRecord(kScriptDescription, text);
      break;
    }
    default:
      Log(Format("Creator         : %s\n", text.c_str()));
      WriteInfoRecord(kScriptComment, text);
      break;
  }
}

void ImportXml::OnClock(const TagAttributes& a) {
  uint32_t gear;
  if (a.GetUInt("cg", gear)) {
    gear_ = gear == 0 ? 1 : gear;
    Log(Format("Clock Gear-> %u \n", gear_));
  }
  uint32_t freq;
  if (a.GetUInt("freq", freq)) {
    if (freq == 0) {
      LogError("ERROR Freq 0 Hz, bus clock unchanged\n");
    } else {
      busClock_ = freq;
      hw_.BusClock = freq;
      slotPs_ = 5e11 / freq;
      Log(Format("Freq %u Hz (taken from TAG 'freq=')\n", freq));
    }
  }
  hw_.AutoRestart = 0;
  if (a.GetUInt("autorestart", hw_.AutoRestart)) {
    Log("Auto Clock Restart (0=disabled, x = x * 100ms\n");
  }
}

void ImportXml::OnBoard(const TagAttributes& a) {
  uint32_t v;
  if (a.GetUInt("sblevel", v)) {
    // Written in mV by the script builder; 12, 18 and 33 are level codes.
    hw_.PhyLevel = v < 100 ? v * 100 : v;
    levelCode_ = static_cast<uint8_t>(hw_.PhyLevel / 100);
    sawLevel_ = true;
    Log(Format("Set PhyLevel  Value -> to %u mV \n", hw_.PhyLevel));
  }
  if (a.GetUInt("triglevel", hw_.TrigLevel)) {
    Log(Format("Set GPILevel - triglevel  Value -> to   %u mV \n", hw_.TrigLevel));
  }
  if (a.GetUInt("extclklevel", hw_.ExtClockLevel)) {
    Log(Format("Set ExtClockLevel Value -> to    %u mV \n", hw_.ExtClockLevel));
  }
  if (a.GetFlag("bushold", hw_.BusHold)) {
    Log(Format("Set DataBusHold Value -> to        [0x%x] \n", hw_.BusHold));
  }
  if (a.GetFlag("bypass", hw_.Bypass)) {
    Log(Format("Set bypass Value -> to        [0x%x] \n", hw_.Bypass));
  }
  if (a.GetFlag("clkzin", hw_.ClockInput50Ohm)) {
    Log(Format("Set clkzin (0 = 1M and 1 = 50Ohm) Value -> to  [%d] \n", hw_.ClockInput50Ohm));
  }
  if (a.GetByte("clkout", hw_.ClockOutSelect)) {
    Log(Format("Set ClkOutSel (0 = bus clock is outputted on SMA and 1 = auxiliary clock (formerly BCKI) is "
               "outputted to SMA) Value -> to  [%d] \n",
               hw_.ClockOutSelect));
  }
  if (a.GetUInt("clkaux", hw_.AuxClock)) Log(Format("Set clkaux Value -> to  %u Hz \n", hw_.AuxClock));
  if (a.GetUInt("clkpll", hw_.PllClock)) Log(Format("Set clkPll Value -> to  %u Hz \n", hw_.PllClock));
  if (auto src = a.Text("clksrc")) {
    hw_.ClockSourceExternal = platform::EqualsNoCase(*src, "external") ? 1 : 0;
    Log(Format("Set Clock Source to        [%s] \n", std::string(*src).c_str()));
  }
}

void ImportXml::OnVcd(const TagAttributes& a) {
  Log("VCD defines ------------ \n");
  vcd_.element = true;
  struct Label {
    const char* attr;
    std::string VcdNames::*field;
    const char* line;
  };
  static const Label kLabels[] = {
      {"nrzidatalabel", &VcdNames::nrziData, "NRZIDataLabel    [%s] \n"},
      {"logicaldatalabel", &VcdNames::logicalData, "LogicalDataLabel [%s] \n"},
      {"clocklabel", &VcdNames::clock, "ClockLabel       [%s] \n"},
      {"clocktxenalabel", &VcdNames::clockTxEna, "ClockTxEnaLabel  [%s] \n"},
      {"datatxenalabel", &VcdNames::dataTxEna, "DataTxEnaLabel   [%s] \n"},
      {"datatxorlabel", &VcdNames::dataTxOr, "DataTxOrLabel    [%s] \n"},
      {"paritysynclabel", &VcdNames::paritySync, "paritysynclabel   [%s] \n"},
      {"framestartlabel", &VcdNames::frameStart, "FrameStartLabel [%s] \n"},
  };
  for (const auto& l : kLabels) {
    if (auto v = a.Text(l.attr)) {
      vcd_.*l.field = std::string(*v);
      Log(Format(l.line, (vcd_.*l.field).c_str()));
    }
  }
  if (auto v = a.Text("module")) {
    vcd_.module = std::string(*v);
  } else {
    vcd_.module = "Vmt:Data";
  }
  Log(Format("Module           [%s] \n", vcd_.module.c_str()));
  struct Char {
    const char* attr;
    VcdNames::Id VcdNames::*field;
    const char* line;
  };
  static const Char kChars[] = {
      {"nrzidatachar", &VcdNames::nrziDataChar, "NRZIDataChar    [%c] \n"},
      {"clockchar", &VcdNames::clockChar, "ClockChar       [%c] \n"},
      {"logicaldatachar", &VcdNames::logicalDataChar, "LogicalDataChar [%c] \n"},
      {"datatxenachar", &VcdNames::dataTxEnaChar, "DataTxEnaChar   [%c] \n"},
      {"clocktxenachar", &VcdNames::clockTxEnaChar, "ClockTxEnaChar  [%c] \n"},
      {"datatxorchar", &VcdNames::dataTxOrChar, "DataTxOrChar    [%c] \n"},
      {"bootchar", &VcdNames::bootChar, "BootChar        [%c] \n"},
      {"framesyncchar", &VcdNames::frameSyncChar, "FrameSyncChar   [%c] \n"},
      {"paritystartchar", &VcdNames::parityStartChar, "ParityStartChar [%c] \n"},
  };
  for (const auto& c : kChars) {
    VcdNames::Id& id = vcd_.*c.field;
    id.present = a.GetChar(c.attr, id.c);
    if (id.present) Log(Format(c.line, id.c));
  }
  a.GetUInt("timedc", vcd_.timeDcPs);
}

void ImportXml::OnOutput(const TagAttributes& a) {
  const auto format = a.Lower("format");
  if (!format) return;
  const auto name = a.Text("filename");
  if (StartsWith(*format, "vcd")) {
    vcd_.enabled = true;
    const std::string file = name ? std::string(*name) : std::string();
    const size_t slash = file.rfind('\\');
    vcd_.folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
    vcd_.fileName = slash == std::string::npos ? file : file.substr(slash + 1);
  } else if (StartsWith(*format, "bin") && name && !name->empty()) {
    // Created empty only where nothing stands: an existing file of that
    // name is left as it is, and a link there is never followed.
    if (std::FILE* f = platform::CreateNewFile(platform::NativePath(*name))) std::fclose(f);
  }
}

void ImportXml::OnBusSetting(TagKind kind, const TagAttributes& a) {
  switch (kind) {
    case TagKind::Gpio:
      if (a.GetUInt("function", hw_.Function)) {
        hw_.FunctionActive = (hw_.Function >= 1 && hw_.Function <= 5) ? 1 : 0;
      }
      return;
    case TagKind::SyncLoss:
      a.GetUInt("ignore", regs_.Ignore);
      return;
    case TagKind::Pdm:
      if (a.Has("gpidirection")) {
        a.GetUInt("inputport1", regs_.InputPort1);
        a.GetUInt("inputport2", regs_.InputPort2);
        a.GetUInt("inputport3", regs_.InputPort3);
        a.GetUInt("outputport1", regs_.OutputPort1);
        a.GetUInt("outputport2", regs_.OutputPort2);
        a.GetUInt("outputport3", regs_.OutputPort3);
        a.GetUInt("gpienable", regs_.GpiEnable);
        a.GetUInt("gpidirection", regs_.GpiDirection);
        a.GetUInt("pcmctrl", regs_.PcmCtrl);
        a.GetUInt("pcmdcm", regs_.PcmDcm);
      } else if (auto v = a.Lower("enable")) {
        pdmEnabled_ = StartsWith(*v, "1");
      }
      return;
    case TagKind::Pxmo:
      a.GetUInt("trackslave", regs_.TrackSlave);
      a.GetUInt("trackport", regs_.TrackPort);
      regs_.TrackSet = 0;
      return;
    case TagKind::Logging:
      if (auto v = a.Lower("enable")) logging_ = StartsWith(*v, "1");
      return;
    case TagKind::Framer:
      if (auto v = a.Lower("status")) {
        if (*v == "ext" || *v == "external") {
          framerMode_ = 10;
        } else if (*v == "0" || *v == "disabled" || *v == "inactive") {
          framerMode_ = 0;
          framerOff_ = true;
        } else {
          framerMode_ = 1;
        }
        host_->SetFramerMode(framerMode_);
      }
      return;
    case TagKind::FpgaRead: {
      uint32_t address;
      if (a.GetUInt("address", address)) lastRead_ = host_->ReadFpgaRegister(address);
      return;
    }
    case TagKind::FpgaWrite: {
      uint32_t address = 0;
      uint32_t value = 0;
      if (a.GetUInt("address", address) && a.GetUInt("data", value)) host_->WriteFpgaRegister(address, value);
      return;
    }
    default:
      return;
  }
}

void ImportXml::OnInitEnd() {
  for (size_t i = 0; i < kStreamCount; ++i) {
    if (!streams_.defined(i)) continue;
    std::string data(4 + kStreamRecordBytes + 4, '\0');
    PutU32(data, 0, static_cast<uint32_t>(i));
    std::memcpy(data.data() + 4, streams_[i].data(), kStreamRecordBytes);
    WriteScriptRecord(kScriptStreamDefined, data);
    WriteScriptRecord(kScriptStreamDefinedCopy, data);
  }
  std::string summary(92, '\0');
  PutU32(summary, 0, hw_.BusClock);
  PutU32(summary, 4, hw_.PhyLevel);
  summary[8] = static_cast<char>(hw_.BusHold);
  if (vcd_.enabled) {
    summary[9] = 'v';
    std::memcpy(summary.data() + 10, vcd_.fileName.data(), std::min<size_t>(vcd_.fileName.size(), 92 - 11));
  }
  WriteScriptRecord(kScriptInitSummary, summary);
  if (framerOff_) host_->SetFramerOff();
  if (vcd_.enabled && extension_ != nullptr) extension_->VcdCreate(*this);
  Log("End of INIT\n\n");
  host_->StoreSettings(hw_, regs_);
  host_->PushConfiguration();
}

}  // namespace nelvo
