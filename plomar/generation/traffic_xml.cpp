// The traffic XML writer: head, Init block, the operations, the end.
#include "plomar/generation/traffic_xml.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "plomar/generation/bra_file.h"
#include "plomar/generation/flatten.h"
#include "plomar/model/module1.h"
#include "plomar/script/channel_feed.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_checker.h"

namespace plomar::generation {

// ---------------------------------------------------------------- analyzer's reader

const std::vector<std::string_view>& AnalyzerTagNames() {
  // The analyzer's table, in its order: a lower entry found anywhere in a
  // line wins over the line's own tag.
  static const std::vector<std::string_view> kNames = {"generate",
                                                       "comment",
                                                       "creator",
                                                       "creationdate",
                                                       "modificationdate",
                                                       "description",
                                                       "gpio",
                                                       "syncloss",
                                                       "pdm",
                                                       "pxmo",
                                                       "clockpause",
                                                       "pause",
                                                       "swframe",
                                                       "controlword",
                                                       "fpga_read",
                                                       "fpga_write",
                                                       "superframe",
                                                       "guidebyte",
                                                       "guidechannel",
                                                       "framingchannel",
                                                       "rootfreq",
                                                       "frameext",
                                                       "subframemode",
                                                       "whiteningstream",
                                                       "phasingstream",
                                                       "smc",
                                                       "gap",
                                                       "arbitration",
                                                       "prioritycode",
                                                       "arbitrationtype",
                                                       "srcaddress",
                                                       "msgresp",
                                                       "error",
                                                       "eclken",
                                                       "eclk",
                                                       "edata",
                                                       "etxen",
                                                       "etxor",
                                                       "header",
                                                       "messagetype",
                                                       "remaininglen",
                                                       "dsttype",
                                                       "messagecode",
                                                       "msg",
                                                       "primaryintegrity",
                                                       "dstaddress",
                                                       "payload",
                                                       "integrity",
                                                       "response",
                                                       "smcerror",
                                                       "src",
                                                       "format",
                                                       "offset",
                                                       "repeatevery",
                                                       "size",
                                                       "mode",
                                                       "init",
                                                       "logging",
                                                       "clock",
                                                       "vcd",
                                                       "output",
                                                       "board",
                                                       "command",
                                                       "datastream",
                                                       "structure",
                                                       "content",
                                                       "properties",
                                                       "command",
                                                       "boot",
                                                       "clocktoggle",
                                                       "datatoggle",
                                                       "sframes",
                                                       "reset",
                                                       "framerhandover",
                                                       "script",
                                                       "result",
                                                       "fcb",
                                                       "arb",
                                                       "autoresponse",
                                                       "loop",
                                                       "set_trigger",
                                                       "settrigout",
                                                       "set_pin",
                                                       "set_test_pin",
                                                       "set_clock_gear",
                                                       "set_ignore_frame_err",
                                                       "set_ignore_guide_err",
                                                       "start_full_record",
                                                       "stop_full_record",
                                                       "start_mes_record",
                                                       "stop_mes_record",
                                                       "framer",
                                                       "start",
                                                       "stop",
                                                       "user_message"};
  return kNames;
}

// Looks at each "<" in the line, matches the text after it against the table without regard to
// case, and keeps the lowest table entry found. In <Comment="see <generate"/> the inner generate
// is entry 0 and beats comment, entry 1, although it comes later. A line with no match gives a
// default AnalyzerTag, which Checked relies on for elements that are not in the table.
AnalyzerTag FindAnalyzerTag(std::string_view line) {
  const std::string lower = platform::ToLower(line);
  const auto& names = AnalyzerTagNames();
  // Returns the first table entry that the text at this position begins with, or names.size() for
  // none. It is a prefix test, so the table has to list a longer name before its own beginning, as
  // with clockpause before clock and eclken before eclk.
  auto entryAt = [&](size_t at) {
    for (size_t i = 0; i < names.size(); ++i)
      if (lower.compare(at, names[i].size(), names[i]) == 0) return i;
    return names.size();
  };
  size_t best = names.size();
  bool bestStart = false;
  size_t bestAt = 0;
  for (size_t p = lower.find('<'); p != std::string::npos; p = lower.find('<', p + 1)) {
    // A "<" followed by "/" is an end tag, so its name begins one character further on. A "<" that
    // ends the line counts as a start tag with no name.
    const bool start = !(p + 1 < lower.size() && lower[p + 1] == '/');
    const size_t at = start ? p + 1 : p + 2;
    // The bounds test must come first, because string::compare throws when the position lies past
    // the end of the string, and a "<" may be the last character.
    const size_t entry = at < lower.size() ? entryAt(at) : names.size();
    // On a tie in the table a start tag replaces an end tag. Otherwise the earlier one stays, so
    // the position returned is that of the first start tag of the winning name, if it has one.
    if (entry < best || (entry == best && entry < names.size() && start && !bestStart)) {
      best = entry;
      bestStart = start;
      bestAt = p;
    }
  }
  if (best == names.size()) return {};
  return {std::string(names[best]), bestStart, bestAt};
}

std::filesystem::path VcdFileName(const std::optional<std::filesystem::path>& script) {
  if (!script) return platform::Folder("tmp") / "Script.vcd";
  std::filesystem::path p = *script;
  const std::string ext = platform::ToLower(p.extension().string());
  if (ext.empty() || ext == ".vcd") {
    p += ".vcd";
  } else {
    p.replace_extension(".vcd");
  }
  return p;
}

namespace {

// Ends the run with a stage code; why says what stopped it.
struct Stop {
  // Taken from stage_ at the point of the throw, and handed to the caller as the result of
  // Writer::Run.
  int stage;
  std::string why;
};

std::string Dec(int64_t v) { return std::to_string(v); }
int64_t Lead(std::string_view text) { return static_cast<int64_t>(Module1::LeadingDecimal(text)); }
int64_t Value(std::string_view text) { return static_cast<int64_t>(Module1::StringValue(text)); }
bool Same(std::string_view a, std::string_view b) { return platform::EqualsNoCase(a, b); }
// Tests whether word occurs anywhere in text, ignoring case. FrameStart depends on the substring
// match, since "Invalid" also holds "VALID".
bool TrafficXmlHolds(std::string_view text, std::string_view word) {
  return platform::ToUpper(text).find(platform::ToUpper(word)) != std::string::npos;
}
// Reals always carry "."; the analyzer reads "." whatever its locale.
std::string Real(double v) { return feeds::DecimalText(v, "."); }
// Writes day/month/year without leading zeros, so day 5 of month 3 begins with 5/3/. A missing
// date ends the run with the given stage instead of writing an empty value.
std::string DateText(const std::optional<scriptfile::Date>& d, int stage, const char* what) {
  if (!d) throw Stop{stage, std::string("The script has no ") + what};
  return Dec(d->Day) + "/" + Dec(d->Month) + "/" + Dec(d->Year);
}

// Restart delay in the analyzer's 100 ms units, rounded up.
int64_t RestartUnits(int64_t ms) { return ms <= 0 ? 0 : (ms + 99) / 100; }

// Setups outside 0 to 6 give direction 0, so a stored setting out of range cannot index past the
// table.
int64_t GpioDirection(int64_t setup) {
  static constexpr int64_t kCodes[7] = {0x00, 0x04, 0x06, 0x07, 0x04, 0x07, 0x0E};
  return setup >= 0 && setup < 7 ? kCodes[setup] : 0;
}

// The order is significant: DeviceSection pairs name k with PortRegImpl[k] and PortRegPreset[k].
constexpr const char* kPortRegisterNames[9] = {"DPn_ChannelEn",   "DPn_BlockCtrl2",  "DPn_SampleCtrl1",
                                               "DPn_SampleCtrl2", "DPn_OffsetCtrl1", "DPn_OffsetCtrl2",
                                               "DPn_HCtrl",       "DPn_BlockCtrl3",  "DPn_LaneCtrl"};

// One copied text of a line: quoteCut when the analyzer reads its value only
// up to the next double quote.
struct Copied {
  // A view, not a copy: the string behind it has to live until the Checked call returns.
  std::string_view text;
  bool quoteCut = false;
};

// Writes one XML document per Run call, section by section, into the shared line buffer. Failures
// inside the sections are thrown as Stop, or as standard exceptions from checked indexing, and Run
// turns both into a stage code and a message. The sections are order dependent, because they
// advance stage_ and leave state behind for later ones.
class Writer {
 public:
  // Keeps references only, so source, its settings and lines must outlive the writer.
  // source.settings is dereferenced here and must not be null.
  Writer(const XmlSource& source, XmlLines& lines) : s_(source), set_(*source.settings), lines_(lines) {}

  int Run(std::string& why);

 private:
  // Text lines reach the buffer through this method, so a full buffer ends the run at the first
  // line that does not fit, with the stage being written at that moment.
  void Line(std::string_view line) {
    if (!lines_.WriteText(line)) throw Stop{stage_, "The XML line buffer is full"};
  }
  // A line that holds texts copied from the script: written only when the
  // analyzer reads it as written (its own element, whole values, one line).
  void Checked(const std::string& line, std::string_view ownTag, std::initializer_list<Copied> texts);

  void Info();
  void DeviceSection();
  void Settings();
  void Tracking();
  void Streams();
  void ScriptCriteria();
  void Operations();
  void FrameStart(const MsgEvent& e);
  void ControlWords(const MsgEvent& e, int64_t i);
  void StreamCommand(const MsgEvent& e, bool start);

  // Port words of entry k of the contents; copies its stream into work_.
  std::array<std::string, 3> PortWords(const Content& c, bool input, bool& valid);

  const XmlSource& s_;
  const XmlSettings& set_;
  XmlLines& lines_;
  // Number of the section being written: 1 the head of Init, 2 the clock, 3 board and PDM, 4
  // output files, 5 streams and script criterions, 6 the operations, 7 the end. Each section has
  // to set it before its first line, or a failure is reported under the previous number.
  int stage_ = 0;
  // True from the Swframe start tag until its end tag is written. The end tag is not written with
  // the frame itself, because the operations that follow a Frame Start belong inside the element.
  bool frameOpen_ = false;
  // The last stream PortWords could resolve. Settings reads it again after both port calls, so an
  // extra PortWords call in between would change the PCM values.
  Stream work_;
  // The Phy number of the latest Frame Start that gave one. Frames whose text holds "Repeat" write
  // it again, and it is 0 until a frame sets it. lastDynamicSync_ is carried from frame to frame
  // in the same way.
  int64_t lastPhy_ = 0;
  std::string lastDynamicSync_ = "Valid";
};

// Tests run in the order line break, double quote, line length, foreign element, and the first one
// that fails throws before the line is written. The texts list must not be empty, since its first
// entry is named when the length test fails.
void Writer::Checked(const std::string& line, std::string_view ownTag, std::initializer_list<Copied> texts) {
  auto refuse = [&](std::string_view text, const std::string& reason) {
    throw Stop{stage_, "The text \"" + std::string(text) + "\" cannot go into the traffic XML: " + reason};
  };
  for (const Copied& c : texts) {
    if (c.text.find_first_of("\r\n") != std::string_view::npos) refuse(c.text, "it holds a line break");
    // The analyzer's reader takes byte 0x94 for a double quote too.
    if (c.quoteCut && c.text.find_first_of("\"\x94") != std::string_view::npos)
      refuse(c.text, "the analyzer would cut it at its double quote");
  }
  // Measured on the finished line, so the template text around the copied values counts towards
  // the limit as well.
  if (line.size() > kAnalyzerLineLimit) {
    refuse(texts.begin()->text,
           "its line would pass the analyzer's " + std::to_string(kAnalyzerLineLimit) + " characters");
  }
  // Only a "<" of a text can start an element the template does not hold.
  bool angle = false;
  for (const Copied& c : texts) angle = angle || c.text.find('<') != std::string_view::npos;
  AnalyzerTag want;
  // The line must read as its own start tag at its first "<". With an empty ownTag, want stays
  // default, meaning no table entry may be found at all. In a Description, "a <clock" passes
  // because description stands before clock in the table, while "a <comment" is refused because
  // comment stands before description.
  if (angle && !ownTag.empty()) want = {std::string(ownTag), true, line.find('<')};
  if (angle && FindAnalyzerTag(line) != want) {
    std::string_view culprit = texts.begin()->text;
    for (const Copied& c : texts)
      if (c.text.find('<') != std::string_view::npos) culprit = c.text;
    refuse(culprit, "the analyzer would read an element of its own in it");
  }
  Line(line);
}

// Returns 0 when the document is complete, otherwise the stage reached, with the reason in why.
// Lines written before a failure stay in the buffer, so the caller has to look at the result
// before using them.
int Writer::Run(std::string& why) {
  try {
    Line("");
    Line(std::string("<!-- Script generated by Plomar ") + kPlomarVersion + " -->");
    Line(" ");
    Line("<Generate protocol=\"ZiravOvor\" version=\"1.1\" >");
    stage_ = 1;
    Line("<Init>");
    Info();
    DeviceSection();
    Settings();
    Streams();
    ScriptCriteria();
    Line("</Init>");
    Line(" ");
    stage_ = 6;
    Operations();
    stage_ = 7;
    // A frame is closed only by certain later operations, so a script that ends inside a frame
    // still has its Swframe element open here.
    if (frameOpen_) {
      Line("</Swframe>");
      Line(" ");
      frameOpen_ = false;
    }
    Line("<Command>");
    Line("</Command>");
    Line(" ");
    Line("</Generate>");
    stage_ = 0;
  } catch (const Stop& stop) {
    why = stop.why;
    return stop.stage;
  } catch (const std::exception& e) {
    // Reached mainly through the .at() calls, which throw when a stored list is shorter than the
    // counts that refer to it. The message says the script is incomplete, and stage_ tells which
    // section found it.
    why = std::string("The script is incomplete: ") + e.what();
    return stage_;
  }
  return 0;
}

void Writer::Info() {
  Line("    <!-- Script Information -->");
  Line("    <Info>");
  Checked("        <Creator=\"" + set_.strCreator + "\" />", "creator", {{set_.strCreator}});
  Line("        <CreationDate=\"" + DateText(set_.dCreationDate, stage_, "creation date") + "\" />");
  Line("        <ModificationDate=\"" + DateText(set_.dModificationDate, stage_, "modification date") + "\" />");
  for (const std::string& d : set_.strScriptDefArray)
    Checked("        <Description=\"" + d + "\" />", "description", {{d}});
  Line("    </Info>");
  Line(" ");
}

void Writer::DeviceSection() {
  const auto& devices = *s_.devices;
  if (devices.empty()) return;
  Line("    <!-- Device Information -->");
  for (const Device& d : devices) {
    // The file name uses ID bytes 1 to 4 and the DeviceID below uses all six. Bytes 11 22 33 44 55
    // 66 in hex give Dev_2233_4455.xml and 0x112233445566.
    const std::string file = "Dev_" + Module1::CHex(d.SCP_DevID_1) + Module1::CHex(d.SCP_DevID_2) + "_" +
                             Module1::CHex(d.SCP_DevID_3) + Module1::CHex(d.SCP_DevID_4) + ".xml";
    std::string id;
    for (uint8_t b : {d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5})
      id += Module1::CHex(b);
    Checked("    <Device File=\"" + file + "\" Name=\"" + d.Name + "\" DeviceID=\"0x" + id + "\" IconFile=\"" + d.Logo +
                "\">",
            "", {{d.Name}, {d.Logo}});
    for (const DataPort& p : d.Ports) {
      Checked("        <Port ID=\"" + Dec(p.ID) + "\" Type=\"" + Dec(p.Type) + "\" Name=\"" + p.Name +
                  "\" IconFile=\"" + p.Logo + "\" >",
              "", {{p.Name}, {p.Logo}});
      for (size_t k = 0; k < 9; ++k) {
        Line(std::string("            <PortReg Name=\"") + kPortRegisterNames[k] + "\" Implemented=\"" +
             Dec(p.PortRegImpl[k]) + "\" PresetValue=\"0x" + Module1::CHex(p.PortRegPreset[k]) + "\" />");
      }
      Line("        </Port>");
    }
    for (const RegisterRange& r : d.Ranges) {
      Checked("        <Range StartAddress=\"0x" + Module1::CHex16(r.StartAddress) + "\" EndAddress=\"0x" +
                  Module1::CHex16(r.EndAddress) + "\" Name=\"" + r.Name + "\" IconFile=\"" + r.Logo + "\" />",
              "", {{r.Name}, {r.Logo}});
    }
    for (const Register& r : d.Registers) {
      Checked("        <Register Address=\"0x" + Module1::CHex16(r.Address) + "\" Attribute=\"" + r.RW + "\" Name=\"" +
                  r.Name + "\" >",
              "", {{r.RW}, {r.Name}});
      // BitFieldName sets the count. The start and stop bit lists must be at least as long,
      // otherwise .at() throws and the run ends with the "incomplete" message.
      for (size_t k = 0; k < r.BitFieldName.size(); ++k) {
        const std::string& name = r.BitFieldName[k];
        Checked("            <BitField Name=\"" + name + "\" StartBit=\"" + Dec(r.BitFieldStartBit.at(k)) +
                    "\" StopBit=\"" + Dec(r.BitFieldStopBit.at(k)) + "\" />",
                "", {{name}});
      }
      Line("        </Register>");
    }
    Line("    </Device>");
  }
  Line(" ");
}

// Builds the three hexadecimal port words from the stream that slot 0 names and from the port
// settings in the other slots. If the reference resolves to no stream, it returns three "0" texts,
// sets valid to false and leaves work_ as it was.
std::array<std::string, 3> Writer::PortWords(const Content& c, bool input, bool& valid) {
  // The full index counts, as everywhere a stream reference is read.
  const StreamReference ref = ReadStreamReference(c.ParameterValue[0]);
  valid = false;
  if (ref.Set >= 0 && ref.Set <= 3) {
    const StreamCollection& set = s_.streams->at(static_cast<size_t>(ref.Set));
    valid = ref.Stream < set.iNumberOfStream;
    if (valid) work_.CopyFrom(set.DataStream.at(static_cast<size_t>(ref.Stream)));
  }
  if (!valid) return {"0", "0", "0"};
  const Stream& w = work_;
  // A group count of 0 counts as one group (it divides below).
  const int64_t groups = w.iBlockGroupCount == 0 ? 1 : w.iBlockGroupCount;
  // In packing mode 0 the first two bytes are the high and low byte of the block offset: 300 is
  // 0x12C and gives 01 and 2C. In the other modes the first byte carries the sub-block offset
  // instead, and only the low byte of the block offset is kept.
  const int64_t a1 = w.iBlockPackingMode == 0 ? (w.iBlockOffset >> 8) & 0xFF : w.iSubBlockOffset & 0xFF;
  const int64_t a2 = w.iBlockOffset & 0xFF;
  // The start column goes in the upper four bits and the stop column in the lower four, so columns
  // 1 and 7 give 0x17. Both must stay below 16 to keep apart.
  const int64_t a3 = w.iHStart * 16 + StopColumn(w);
  // The interval per block group, cut to a whole number, is stored minus one and reduced to its
  // low byte. With one group and an interval of 512 that is 511, or 0x1FF, which leaves FF here
  // and puts 01 in the third word.
  const int64_t a4 =
      (static_cast<int64_t>(std::trunc(static_cast<double>(w.iSampleInterval) / static_cast<double>(groups))) - 1) &
      0xFF;
  const std::string lane = c.ParameterValue[1];
  // Flow mode starts at bit 3, the group count minus one at bit 1, and the packing mode is bit 0.
  // Flow mode 1 with 2 groups and packing mode 1 gives 8 + 2 + 1 = 0x0B.
  int64_t b1 = w.iPortFlowMode * 8 + (groups - 1) * 2 + w.iBlockPackingMode;
  // Input port only: bit 3 of the lane number moves to bit 7, and the source port mode starts at
  // bit 5. Lane 9 sets 0x80 here, while its low three bits, 1, go into the next byte.
  if (input) b1 += static_cast<int64_t>(static_cast<uint64_t>(Lead(lane)) >> 3) * 128 + set_.iSourcePortMode * 32;
  // The sample length is stored minus one above the three lane bits: length 24 on lane 1 gives 23
  // * 8 + 1 = 0xB9.
  const int64_t b2 = (w.iSampleLength - 1) * 8 + (Value(lane) & 7);
  // Packs slots 10 to 13 as four two-bit fields, lowest first, so each must be 0 to 3 or it runs
  // into its neighbour. The values 1, 2, 0, 3 give 1 + 8 + 0 + 192 = 0xC9.
  const int64_t b3 = Lead(c.ParameterValue[10]) + 4 * Lead(c.ParameterValue[11]) + 16 * Lead(c.ParameterValue[12]) +
                     64 * Lead(c.ParameterValue[13]);
  // One bit per slot from 2 to 9, set when the slot's number is exactly 1. Ones in slots 2 and 4
  // set bits 0 and 2, giving 0x05.
  int64_t b4 = 0;
  for (int k = 1; k <= 8; ++k)
    if (Lead(c.ParameterValue[static_cast<size_t>(k + 1)]) == 1) b4 |= int64_t{1} << (k - 1);
  // The high byte of the undivided interval minus one. The shift is done unsigned, so an interval
  // of 0 yields FF instead of depending on how a negative value is shifted.
  const int64_t word3 = static_cast<int64_t>((static_cast<uint64_t>(w.iSampleInterval - 1) >> 8) & 0xFF);
  using Module1::CHex;
  return {"0x" + CHex(a1) + CHex(a2) + CHex(a3) + CHex(a4), "0x" + CHex(b1) + CHex(b2) + CHex(b3) + CHex(b4),
          "0x000000" + CHex(word3)};
}

void Writer::Settings() {
  Line("    <!-- Analyzer control parameters -->");
  Line("    <Analyzer>");
  Line("        <SyncLoss Ignore=\"" + Dec(set_.iNbrOfIgnoredSyncLoss) + "\" />");
  Line("    </Analyzer>");
  Line(" ");
  Line("    <!-- Enable or Disable logging into import_log.txt -->");
  Line("    <Logging enable=\"0\" />");
  Line(" ");
  stage_ = 2;
  Line("    <!-- Boot clock frequency -->");
  // The flag multiplies the delay, so AutoRestart is 0 when restarting is off. With the flag at 1
  // and a delay of 250 ms, RestartUnits gives (250 + 99) / 100 = 3.
  Line("    <Clock Freq=\"" + Dec(set_.iBootFrequency) + "\" CG=\"" + Dec(set_.iClockGear) + "\" AutoRestart=\"" +
       Dec(set_.flgEnableAutoRestart * RestartUnits(set_.iRestartDelay)) + "\" />");
  Line(" ");
  stage_ = 3;
  // Below 4000000 the frequency is multiplied by a power of two that brings it above 4000000 but
  // not above 8000000, and the PLL value is half of that. 1500000 gives n = 2, multiplier 4 and
  // pll 3000000. From 4000000 upwards the multiplier is 1. Zero or a negative frequency leaves
  // both at 0. PCM clock mode 1 uses the multiplier again below.
  const int64_t f = set_.iPCMFreq;
  int64_t multiplier = 0;
  int64_t pll = 0;
  if (f >= 4000000) {
    multiplier = 1;
    pll = f / 2;
  } else if (f >= 1) {
    const auto n = static_cast<int64_t>(std::log(4000000.0 / static_cast<double>(f)) / std::log(2.0) + 1);
    multiplier = int64_t{1} << n;
    pll = multiplier * f / 2;
  }
  Line("    <!-- Hardware configuration parameters -->");
  Line("    <Board SBLevel=\"" + Dec(set_.iSWLevel) + "\"");
  Line("           TrigLevel=\"" + Dec(set_.iGPILevel) + "\"");
  Line("           ExtClkLevel=\"" + Dec(set_.iExtClockLevel) + "\"");
  Line("           BusHold=\"" + Dec(set_.iBusHold) + "\"");
  Line("           Bypass=\"" + Dec(set_.iPllBypass) + "\"");
  Line("           ClkZin=\"" + Dec(set_.iClkZin) + "\"");
  Line("           ClkOut=\"" + Dec(set_.iClockOutput) + "\"");
  Line("           ClkAux=\"" + Dec(set_.iAuxFreq) + "\"");
  Line("           ClkPLL=\"" + Dec(pll) + "\"");
  Line(set_.iClockSource == 0 ? "           ClkSrc=\"Internal\" />" : "           ClkSrc=\"External\" />");
  Line(" ");
  Line("    <!-- GPIO configuration parameters -->");
  Line("    <GPIO Function=\"" + Dec(set_.iPDMSetup) + "\" BCKI=\"" + Dec(set_.iAuxFreq) + "\" BCKO=\"" + Dec(pll) +
       "\" />");

  const int64_t setup = set_.iPDMSetup;
  const std::vector<Content>& contents = *s_.contents;
  // Every script the program makes begins with its two port contents; a
  // stored one may hold fewer, and the port words need both.
  if (contents.size() < 2) {
    throw Stop{stage_, contents.empty() ? "The script has no PDM input port and no PDM output port content"
                                        : "The script has no PDM output port content"};
  }
  bool inValid = false;
  bool outValid = false;
  const auto in = PortWords(contents.at(0), true, inValid);
  // The output port has to come second: the PCM values below read work_, which then holds the
  // output stream if it is valid, and otherwise the input stream if that one is.
  const auto out = PortWords(contents.at(1), false, outValid);
  // Becomes 1 only when the output port names no usable stream and the setup is 2, 3 or 5. It is
  // written as 192, or 0xC0, in the first byte of PcmCtrl, and it switches off the clock choice
  // below.
  const int64_t top = !outValid && (setup == 2 || setup == 3 || setup == 5) ? 1 : 0;
  int64_t mid = 0;
  if (setup == 4 || setup == 6) {
    // The shape packs a row index in bits 3 to 7 and a column index in bits 0 to 2. The frame's
    // bit count modulo the sample interval goes into PcmCtrl: 48 rows by 2 columns is 96 bits, and
    // an interval of 64 leaves 32. An interval of 0 would divide by zero, so it gives 0.
    const int64_t shape = feeds::GetFrameShape(*s_.scriptList, s_.generation->iBootRows, s_.generation->iBootCols);
    const int64_t bits = Module1::GetRows((shape >> 3) & 0x1F) * Module1::GetColumns(shape & 7);
    mid = work_.iSampleInterval == 0 ? 0 : bits % work_.iSampleInterval;
  }
  int64_t low = 0;
  int64_t dcm = 0;
  // For the lower setups, and when top is set, both the low byte of PcmCtrl and PcmDcm stay 0.
  if (top == 0 && setup >= 4) {
    switch (set_.iPCMClockMode) {
      case 1:
        // The clock modes share one layout: GetClockDiv's code in the low five bits, with 0x20,
        // 0x60 or 0xA0 above it to mark the source of the divider. The mask keeps the code from
        // spilling into those marker bits.
        low = 0x20 + (GetClockDiv(Dec(multiplier)) & 0x1F);
        break;
      case 2:
        low = 0x60 + (GetClockDiv(Dec(set_.iPCMDivider)) & 0x1F);
        break;
      case 0: {
        // Mode 0 programs the ratio of 64 times the sample rate to twice the boot frequency.
        // fSampleRate 48 gives b = 3072000, and a boot frequency of 9600000 gives a = 19200000.
        // Their common divisor is 768000, so n = 4 and m = 25.
        const auto b = static_cast<int64_t>(work_.fSampleRate * 1000 * 64);
        const int64_t a = set_.iBootFrequency * 2;
        // No rate or no boot clock: no ratio to program.
        if (b <= 0 || a <= 0) break;
        const int64_t g = Module1::PGCD(b, a);
        int64_t n = b / g;
        int64_t m = a / g;
        bool flag = true;
        // A whole-number ratio goes through the plain divider in PcmCtrl when GetClockDiv has a
        // code for it, and PcmDcm then stays 0. Without a code both terms are doubled, which keeps
        // the ratio but takes n to 2 for the PcmDcm form: 1/8 becomes 2/16, written as 0x30F01.
        if (n == 1 && m < 129) {
          const int64_t d = GetClockDiv(Dec(m));
          if (d >= 0 && m >= 2) {
            flag = false;
            low = 0xA0 + (d & 0x1F);
          } else {
            n = 2;
            m *= 2;
          }
        }
        // n can still be 1 here only when m is 129 or more, since the branch above either cleared
        // flag or doubled n, apart from the divider case itself. Clearing flag leaves PcmDcm at 0.
        if (n == 1) {
          n = 2;
          flag = false;
        }
        if (n > 256) {
          n = 256;
          flag = false;
        }
        if (m > 256) {
          m = 256;
          flag = false;
        }
        // Both terms are stored minus one, so 1 to 256 fits in a byte. For n = 4 and m = 25 this
        // is 0x30000 + 24 * 256 + 3 = 0x31803.
        dcm = flag ? 0x30000 + ((m - 1) & 0xFF) * 256 + ((n - 1) & 0xFF) : 0;
        break;
      }
      default:
        break;
    }
  }
  // PcmCtrl is joined from three parts in a fixed order: the top byte, mid as 16 bits, and the low
  // byte. Changing the width of one part would shift the others.
  Line("    <PDM gpidirection=\"0x" + Module1::CHex(GpioDirection(setup)) + "\" InputPort1=\"" + in[0] +
       "\" InputPort2=\"" + in[1] + "\" InputPort3=\"" + in[2] + "\" OutputPort1=\"" + out[0] + "\" OutputPort2=\"" +
       out[1] + "\" OutputPort3=\"" + out[2] + "\" PcmCtrl=\"0x" + Module1::CHex(top * 192) + Module1::CHex16(mid) +
       Module1::CHex(low) + "\" PcmDcm=\"0x" + Module1::CHex32(dcm) + "\" />");
  Tracking();
}

void Writer::Tracking() {
  if (set_.flgPxMOTrack == 1)
    Line("    <PXMO TrackSlave=\"" + Dec(set_.iTrackAddress) + "\" TrackPort=\"" + Dec(set_.iTrackPort) + "\" />");
  Line(" ");
  stage_ = 4;
  const std::string name = VcdFileName(set_.FileToSave).string();
  // With VCD output off, the same information is still written, but inside an XML comment. The
  // line then starts no table element, which is why its ownTag is empty.
  if (set_.flgEnableVCD == 0) {
    Checked("    <!-- Output Format=\"VCD\" FileName=\"" + name + "\" /-->", "", {{name, true}});
  } else {
    Checked("    <Output Format=\"VCD\" FileName=\"" + name + "\" />", "output", {{name, true}});
  }
  Line("    <VCD Module=\"testbench1\" ");
  Line("         NRZIDataChar=\"!\" ");
  Line("         ClockChar=\"@\" ");
  Line("         LogicalDataChar=\"$\" ");
  Line("         DataTxEnaChar=\"_\" ");
  Line("         ClockTxEnaChar=\"*\" ");
  Line("         FrameSyncChar=\"+\" ");
  Line("         SFrameStartChar=\"-\" ");
  Line("         timedc=\"8000\" />");
  Line(" ");
  const struct {
    const std::optional<std::filesystem::path>& file;
    const char* comment;
    const char* element;
  } kFiles[] = {{set_.fileUserMsg, "   <!-- User defined message library -->", "User_Msg"},
                {set_.fileI2CScript, "   <!-- I2C configuration script file -->", "I2C"},
                {set_.fileUserDLL, "   <!-- User Control DLL -->", "DLL"},
                {set_.fileUserRegister, "   <!-- User Register Definition file -->", "REG"}};
  for (const auto& f : kFiles) {
    // An unset file drops its heading comment as well as its element.
    if (!f.file) continue;
    const std::string path = f.file->string();
    Line(f.comment);
    Checked(std::string("   <") + f.element + " FileName=\"" + path + "\" />", "", {{path}});
  }
}

// Writes one DataStream element per content from index 2 on, since the first two contents are the
// port settings handled in Settings. It is more than a writer: the N and M computed for waveforms
// are stored back into the source's contents.
void Writer::Streams() {
  stage_ = 5;
  std::vector<Content>& contents = *s_.contents;
  for (size_t i = 2; i < contents.size(); ++i) {
    Content& c = contents[i];
    const std::string& def = c.ParameterValue[0];
    const std::string id = def.substr(0, 2);
    const StreamReference ref = ReadStreamReference(def);
    if (ref.Set < 0 || ref.Set > 3 || !ref.HasIndex)
      throw Stop{stage_, "The stream definition \"" + def + "\" names no library stream"};
    // The analyzer's stream Id has one digit: index 10 would be read as
    // another set's stream.
    if (ref.Stream >= 10)
      throw Stop{stage_, "The stream \"" + def + "\" has an index of 10 or more, which the analyzer cannot address"};
    const StreamCollection& set = s_.streams->at(static_cast<size_t>(ref.Set));
    if (ref.Stream >= set.iNumberOfStream)
      throw Stop{stage_, "The stream definition \"" + def + "\" names no library stream"};
    const Stream& st = set.DataStream.at(static_cast<size_t>(ref.Stream));
    // The channel loop below indexes the parameter slots directly up to ParameterCount, so the
    // count has to be checked before it runs.
    if (c.ParameterCount > Content::kParameterSlots)
      throw Stop{stage_, "The stream \"" + def + "\" has more channels than its content holds"};
    Checked("   <!-- Stream " + def + " -->", "", {{def}});
    Line("   <DataStream Id=\"" + id + "\">");
    // Slots 0 and 1 hold the stream definition and the lane, so the channels begin at slot 2. A
    // ParameterCount of 5 means 3 channels, with ChID 0 to 2 taken from slots 2 to 4.
    Line("      <Structure Channels=\"" + Dec(c.ParameterCount - 2) + "\" Interval=\"" + Dec(st.iSampleInterval) +
         "\" Hstart=\"" + Dec(st.iHStart) + "\" Hstop=\"" + Dec(StopColumn(st)) + "\" Offset=\"" + Dec(st.iBlockOffset) +
         "\" Length=\"" + Dec(st.iSampleLength) + "\" Protocol=\"" + Dec(st.iPortFlowMode) + "\" BlockPackingMode=\"" +
         Dec(st.iBlockPackingMode) + "\" BlockGroupCount=\"" + Dec(st.iBlockGroupCount) + "\" SubOffset=\"" +
         Dec(st.iSubBlockOffset) + "\" Lane=\"" + Dec(Value(c.ParameterValue[1])) + "\" />");
    for (int64_t j = 0; j + 2 < c.ParameterCount; ++j) {
      const size_t k = static_cast<size_t>(j + 2);
      const feeds::Feed f = feeds::ReadFeed(c.ParameterValue[k]);
      const std::string head = "      <Content ChID=\"" + Dec(j) + "\" ";
      switch (f.Kind) {
        case feeds::FeedKind::File:
          Checked(head + "Wave=\"txt_file\" Filename=\"" + f.Path + "\" />", "content", {{f.Path, true}});
          break;
        case feeds::FeedKind::Bra: {
          const std::string name = Module1::BRAFileName(f.Path, id);
          Checked(head + "Wave=\"bra_file\" Filename=\"" + name + "\" />", "content", {{name, true}});
          break;
        }
        case feeds::FeedKind::TestPattern:
          Line(head + "Wave=\"" + feeds::kPatternTexts[f.Pattern] + "\" />");
          break;
        case feeds::FeedKind::Waveform: {
          std::string wave = feeds::kWaveformNames[f.Waveform];
          // Waveform 0 gets a different name when samples are one bit long. The other waveforms
          // keep theirs at every length.
          if (f.Waveform == 0 && st.iSampleLength == 1) wave = "pdm_sine";
          const double hertz = f.HasFrequency ? f.FrequencyHz : 0;
          uint32_t n = 0;
          uint32_t m = 0;
          const double rate = feeds::SetFrameRate(set);
          // Without a frequency, or with a frame rate of 0, N and M stay 0 and are still written
          // and stored, so values from an earlier run do not linger in the content.
          if (f.HasFrequency && rate != 0) {
            const uint32_t r = GetXmlNM(hertz, rate);
            n = feeds::PackedN(r);
            m = feeds::PackedM(r);
          }
          c.N[k] = n;
          c.M[k] = m;
          Line(head + "Wave=\"" + wave + "\" Freq=\"" + Real(hertz) + "\" N=\"" + Dec(n) + "\" M=\"" + Dec(m) +
               "\" Amplitude=\"" + Real(feeds::LeadingNumber(f.Amplitude)) + "dBFs\" />");
          break;
        }
        // A channel without a feed still gets its element, so the ChID numbers run without a gap.
        case feeds::FeedKind::None:
          Line(head + " />");
          break;
      }
    }
    Line("   </DataStream>");
    Line(" ");
  }
}

void Writer::ScriptCriteria() {
  const auto& criteria = *s_.scriptCriterions;
  const auto& logs = *s_.dataLog;
  if (criteria.empty() && logs.empty()) return;
  Line(" ");
  Line("   <!-- Script Criterions -->");
  Line("   <check>");
  for (const Criterion& c : criteria) {
    Line("      <criterion type=\"Single\" parameter=\"" + Module1::GetScriptParameterName(c.Parameter) +
         "\" operation=\"" + Module1::GetOperationName(c.Operation) + "\" value=\"" + Dec(c.Data) + "\" mask=\"" +
         Dec(c.Mask) + "\" >");
  }
  for (const ChannelLog& l : logs) {
    Checked("      <criterion type=\"channel\" device=\"" + Dec(l.DeviceAddress) + "\" port=\"" + Dec(l.DataPort) +
                "\" compare=\"" + l.Compare + "\" start=\"" + Dec(l.StartFrame) + "\" end=\"" + Dec(l.EndFrame) +
                "\" >",
            "", {{l.Compare}});
  }
  Line("   </check>");
  Line(" ");
}

// Writes the operations in list order. A negative scriptListCount means the whole list, and a
// count larger than the list makes list.at() throw, which Run reports under stage 6.
void Writer::Operations() {
  const std::vector<MsgEvent>& list = *s_.scriptList;
  const int64_t count = s_.scriptListCount < 0 ? static_cast<int64_t>(list.size()) : s_.scriptListCount;
  for (int64_t i = 0; i < count; ++i) {
    // Stored before the operation is handled, so after a failure it still holds the index of the
    // operation that stopped the run.
    if (s_.currentEvent != nullptr) s_.currentEvent->store(i);
    const MsgEvent& e = list.at(static_cast<size_t>(i));
    const std::string& name = e.Name;
    const std::string frameComment = "<!-- Event #" + Dec(i) + " : " + name + " -->";
    const std::string commandComment = "   " + frameComment;
    const auto& v = e.ParameterValue;
    // Frame Start, RESET, Clock Pause and both loop operations call this first, because their
    // elements must not land inside an open Swframe. The remaining operations do not, and are
    // written within the current frame.
    auto closeFrame = [&](bool blank) {
      if (!frameOpen_) return false;
      Line("</Swframe>");
      if (blank) Line(" ");
      frameOpen_ = false;
      return true;
    };
    // Names are compared without regard to case. A name that matches none of the branches writes
    // nothing and raises no error.
    if (Same(name, "Frame Start")) {
      closeFrame(true);
      frameOpen_ = true;
      Line(frameComment);
      FrameStart(e);
    } else if (Same(name, "RESET")) {
      closeFrame(true);
      Line(" ");
      Line(frameComment);
      Checked("<Reset Nbc=\"" + v[0] + "\" />", "reset", {{v[0], true}});
      Line(" ");
    } else if (Same(name, "Clock Pause")) {
      closeFrame(false);
      Line(" ");
      Line(frameComment);
      Line("<ClockPause Restart=\"" + Dec(Value(v[0])) + "\" Stopping=\"" + Dec(Lead(v[1])) + "\"/>");
      Line(" ");
    } else if (Same(name, "Loop Begin")) {
      closeFrame(true);
      Line(" ");
      Line(frameComment);
      if (!checker::LoopCountPlayable(v[0])) {
        throw Stop{stage_, "The Loop Begin count \"" + v[0] +
                               "\" cannot go into the traffic XML: the analyzer plays \"Infinite\", \"-1\" or 1 to " +
                               Dec(checker::kAnalyzerLoopCountMax) + " loops"};
      }
      Checked("<Loop Repeat=\"" + v[0] + "\" >", "loop", {{v[0], true}});
      Line(" ");
    } else if (Same(name, "Loop End")) {
      closeFrame(true);
      Line(frameComment);
      Line("</Loop>");
      Line(" ");
    } else if (Same(name, "PING") || Same(name, "WRITE") || Same(name, "READ") || Same(name, "USER DEFINED")) {
      Line(commandComment);
      ControlWords(e, i);
    } else if (Same(name, "Comment")) {
      Checked("   <Comment=\"" + v[0] + "\"/>", "comment", {{v[0]}});
    } else if (Same(name, "Set Clock Gear")) {
      Line(commandComment);
      Line("   <Clock CG=\"" + Dec(Value(v[0])) + "\" />");
    } else if (Same(name, "PDM Enable")) {
      Line(commandComment);
      Line("   <PDM Enable=\"" + Dec(Value(v[0])) + "\" />");
    } else if (Same(name, "Data Line Error")) {
      Line(commandComment);
      Line("   <Error>");
      // The data error and the transmit enable cover the same slots. The value of the first comes
      // from the operation, while the second is fixed at 1.
      Line("       <EData StartSlot=\"" + Dec(Value(v[0])) + "\" EndSlot=\"" + Dec(Value(v[1])) + "\" Val=\"" +
           Dec(Value(v[2])) + "\" />");
      Line("       <ETxEN StartSlot=\"" + Dec(Value(v[0])) + "\" EndSlot=\"" + Dec(Value(v[1])) + "\" Val=\"1\" />");
      Line("   </Error>");
    } else if (Same(name, "Start Stream") || Same(name, "Stop Stream")) {
      Line(commandComment);
      StreamCommand(e, Same(name, "Start Stream"));
    }
  }
}

void Writer::FrameStart(const MsgEvent& e) {
  const auto& v = e.ParameterValue;
  const int64_t rows = Module1::GetRows(Lead(v[1]));
  const int64_t cols = Module1::GetColumns(Lead(v[2]));
  const std::string& ds = v[6];
  // A text without "valid" in it is a number, cut to its low four bits, so 18 is written as 2. A
  // text that holds the word but equals none of the forms below keeps the value of the previous
  // frame.
  if (!TrafficXmlHolds(ds, "VALID")) {
    lastDynamicSync_ = Dec(Value(ds) & 15);
  } else if (Same(ds, "Valid")) {
    lastDynamicSync_ = "Valid";
  } else if (Same(ds, "Invalid - 1 bit error")) {
    lastDynamicSync_ = "Invalid1";
  } else if (Same(ds, "Invalid - 2 bit errors") || Same(ds, "Invalid")) {
    lastDynamicSync_ = "Invalid2";
  }
  if (!TrafficXmlHolds(v[5], "Repeat")) lastPhy_ = Lead(v[5]);
  const std::optional<int64_t> read = RepeatValue(v[0]);
  if (!read || *read < 0 || *read > checker::kAnalyzerFrameRepeatMax) {
    throw Stop{stage_, "The Frame Start operation has Repeat \"" + v[0] + "\": the analyzer's generator plays 0 to " +
                           Dec(checker::kAnalyzerFrameRepeatMax) + " repeats"};
  }
  // Repeat 0 is accepted as input but written as 1, so the frame is played once.
  int64_t repeat = *read;
  if (repeat == 0) repeat = 1;
  Checked("<Swframe Repeat=\"" + Dec(repeat) + "\" rows=\"" + Dec(rows) + "\" cols=\"" + Dec(cols) + "\" preq=\"" +
              Dec(Value(v[3])) + "\" StaticSync=\"" + Dec(Value(v[4])) + "\" Phy=\"" + Dec(lastPhy_) +
              "\" DynamicSync=\"" + lastDynamicSync_ + "\" Parity=\"" + v[7] + "\" nak=\"" + Dec(Value(v[8])) +
              "\" ack=\"" + Dec(Value(v[9])) + "\" >",
          "swframe", {{v[7], true}});
}

void Writer::ControlWords(const MsgEvent& e, int64_t) {
  const auto& v = e.ParameterValue;
  const std::string& name = e.Name;
  if (Same(name, "PING")) {
    int stat = -1;  // the slave whose status is overridden
    for (int n = 0; n < 12; ++n)
      if (Same(v[3], "Slv_Stat" + Dec(n))) stat = n;
    // Any other override text plays as "None": the element is always closed.
    std::string tail;
    // All twelve attributes are written each time, with 3 for the overridden slave and 0 for the
    // others. "Slv_Stat4" thus changes slvstat4 alone.
    for (int n = 0; n < 12; ++n) tail += " slvstat" + Dec(n) + "=\"" + (n == stat ? "3" : "0") + "\"";
    Line("   <controlword opcode=\"0\" ssp=\"" + Dec(Value(v[0])) + "\" breq=\"" + Dec(Value(v[1])) + "\" brel=\"" +
         Dec(Value(v[2])) + "\" ReservedBitInPing=\"0\"" + tail + " />");
  } else if (Same(name, "WRITE") || Same(name, "READ")) {
    const bool write = Same(name, "WRITE");
    // The data field holds one byte: a WRITE sends the value's low byte.
    const int64_t data = write ? Value(v[2]) & 0xFF : Value(v[2]);
    Line(std::string("   <controlword opcode=\"") + (write ? "3" : "2") + "\" DeviceAddress=\"" + Dec(Value(v[0])) +
         "\" RegisterAddress=\"0x" + Module1::CHex16(Value(v[1])) + "\" Data=\"0x" + Module1::CHex(data) + "\" />");
  } else {
    Line("   <controlword opcode=\"" + Dec(Value(v[0])) + "\" Reserved1=\"" + Dec(Value(v[1])) + "\" Reserved2=\"" +
         Dec(Value(v[2])) + "\" />");
    // USER DEFINED leaves here, so test criterions are written only for PING, WRITE and READ.
    return;
  }
  if (e.TestCriterions.empty()) return;
  Line("   <!-- Test Criterions -->");
  Line("   <check>");
  for (const Criterion& c : e.TestCriterions) {
    Line("      <criterion type=\"" + Module1::GetTypeName(c.Type) + "\" parameter=\"" +
         Module1::GetParameterName(c.Parameter) + "\" operation=\"" + Module1::GetOperationName(c.Operation) +
         "\" value=\"" + Dec(c.Data) + "\" mask=\"" + Dec(c.Mask) + "\" />");
  }
  Line("   </check>");
}

// Writes a start or stop for one stream, identified by the first two characters of its reference.
// The index limit above 9 matters because those two characters leave room for a single digit.
void Writer::StreamCommand(const MsgEvent& e, bool start) {
  const auto& v = e.ParameterValue;
  const StreamReference ref = ReadStreamReference(v[0]);
  // "None" would be read as stream A0; an index of 10 or more as another
  // set's stream.
  if (ref.Set < 0 || ref.Set > 3 || !ref.HasIndex)
    throw Stop{stage_, "The " + e.Name + " operation names no stream (\"" + v[0] + "\")"};
  if (ref.Stream >= 10)
    throw Stop{stage_, "The stream \"" + v[0] + "\" has an index of 10 or more, which the analyzer cannot address"};
  const std::string id = v[0].substr(0, 2);
  Line("   <DataStream Id=\"" + id + "\" >");
  if (start) {
    if (e.ParameterCount > MsgEvent::kParameterSlots)
      throw Stop{stage_, "The Start Stream operation has more channels than it holds"};
    int64_t mask = 0;
    // Channel j is switched by slot j + 1, and its number is shifted to bit j, so each slot should
    // hold 0 or 1 to keep to its own bit. Slots 1, 0, 1 give a mask of 0x5.
    for (int64_t j = 0; j + 2 <= e.ParameterCount; ++j) mask += Lead(v[static_cast<size_t>(j + 1)]) << j;
    Line("      <Start ChannelEnable=\"0x" + Module1::CHex(mask) + "\" />");
  } else {
    Line("      <Stop/>");
  }
  Line("   </DataStream>");
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  // A failed write keeps the earlier file whole; the temporary one goes.
  platform::AtomicFile out(path);
  for (const std::string& line : lines) {
    // Lines end in CR LF. Returning here skips Commit, and that is what leaves the target file
    // untouched.
    if (!out.Write(line) || !out.Write("\r\n")) return false;
  }
  return out.Commit();
}

}  // namespace

// Builds the document in lines and, if a path is given, saves it. The result is 0, the stage from
// Writer::Run, or kXmlFileFailed. Because Streams stores N and M into the contents, a call also
// changes the source's data.
int GenerateXML(const XmlSource& source, XmlLines& lines, const std::optional<std::filesystem::path>& file,
                std::string* why) {
  std::string reason;
  Writer writer(source, lines);
  int result = writer.Run(reason);
  // The file is touched only after a complete run, so a script that fails halfway does not replace
  // an earlier good file.
  if (result == 0 && file && !WriteFile(*file, lines.Lines())) {
    result = kXmlFileFailed;
    reason = "The traffic XML cannot be written to " + file->string();
  }
  // Assigned on success too, when it clears whatever text the caller's string held before.
  if (why != nullptr) *why = reason;
  return result;
}

}  // namespace plomar::generation
