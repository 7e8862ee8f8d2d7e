/*
 * Parses the lines of a script file into a document, with the layout chosen by the revision in the
 * header. LoadScriptFile reads the file and passes the lines to LinesToScript, which checks the
 * header and lets a Reader fill a copy of the current document; the copy takes over only when the
 * whole read succeeds. The Reader takes lines in file order from one shared source, so a section
 * must consume exactly its own lines, even those it discards, or the next one starts in the wrong
 * place. Damaged input surfaces as a LineFailure and becomes a result with the failing line
 * number.
 */
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/files/script_file.h"
#include "plomar/files/stream_library.h"

namespace plomar::scriptfile {

namespace {

std::string TrimText(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

// Returns at least one piece, so callers may use the first without a check. Empty pieces are kept:
// "a,,b" gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Counts that are never negative in a file the writer made.
size_t Count(int64_t value) { return value > 0 ? static_cast<size_t>(value) : 0; }

// Makes one pass over one file. When appending, the settings, channel contents and ping fields are
// read past and dropped, and the events are added behind those already held; the sections after
// the events are applied in both modes. The document and the options are held by reference and
// must outlive the reader.
class Reader {
 public:
  Reader(const std::vector<std::string>& lines, ScriptDocument& doc, const ReadOptions& options,
         int64_t revision)
      : src_(lines, 1), doc_(doc), opt_(options), rev_(revision) {}

  void Run(LoadResult& result) {
    // Index of the first event that comes from this file. Later sections number operations from 0
    // within the file, so with 3 events already held, operation 0 means event 3.
    start_ = opt_.Append ? doc_.EventList.size() : 0;
    if (!opt_.Append) {
      doc_.EventList.clear();
      doc_.ScriptCriterions.clear();
    }
    // 10100 stands for revision 1.1.0. Below it the stream definitions sit inside the setup block,
    // and there is no separate contents section to read.
    if (rev_ < 10100) {
      LegacySetup();
    } else {
      Setup();
      Contents();
    }
    ReadStreamLibraryBlock(src_, opt_.Append ? nullptr : &doc_.Streams, true);
    Events();
    // Files up to revision 1.0.3 end after the events. Creator and description are cleared for
    // them, since the working copy would otherwise keep those of the document held before.
    if (rev_ > 10003) {
      Information();
      result.DevicesReplaced = DeviceSection();
      // Each of these sections runs to a "++++" line. Files up to revision 10225 lack the
      // operation criteria, and asking for them there would swallow the script criteria instead.
      if (rev_ > 10225) Section([this](const std::string& l) { OperationCriterion(l); });
      Section([this](const std::string& l) { ScriptCriterion(l); });
      Section([this](const std::string& l) { BlockEntry(l); });
      Section([this](const std::string& l) {
        // The closing line also reaches the rule, so it has to be skipped here or it would replace
        // the variable. The other rules drop it because it has too few fields.
        if (l != "++++") doc_.ScriptVar = UnescapeValue(l);
      });
    } else {
      doc_.Creator.clear();
      doc_.ScriptDef.clear();
    }
  }

 private:
  int64_t Int() { return src_.NextInt(); }
  const std::string& Line() { return src_.Next(); }

  void LegacySetup() {
    // Must equal the number of lines read one by one below: 13 at first, one more for iClkZin from
    // 10003 and one more for iNbrOfIgnoredSyncLoss from 10005. A field added there needs a change
    // here, or appending loses its place.
    const size_t setupLines = rev_ < 10003 ? 13 : (rev_ < 10005 ? 14 : 15);
    if (opt_.Append) {
      for (size_t i = 0; i < setupLines; ++i) Line();
      const size_t streams = Count(Int());
      for (size_t i = 0; i < streams; ++i) {
        Line();
        const size_t channels = Count(Int());
        for (size_t j = 0; j < channels; ++j) Line();
      }
      return;
    }
    TrafficSettings& s = doc_.Settings;
    s.iSWLevel = Int();
    s.iGPILevel = Int();
    s.iExtClockLevel = Int();
    s.iBusHold = Int();
    s.iClockSource = Int();
    s.iPllBypass = Int();
    // When the line is absent, the field keeps the value of the document held before the load.
    if (rev_ > 10002) s.iClkZin = Int();
    s.iBootFrequency = Int();
    Line();  // obsolete
    s.iBootCols = Int();
    s.iBootRows = Int();
    s.iPDMSetup = Int();
    s.iAuxFreq = static_cast<uint32_t>(Int());
    Line();  // obsolete
    if (rev_ > 10004) s.iNbrOfIgnoredSyncLoss = Int();
    s.iClockOutput = 0;
    s.iClockGear = 0;  // the old layout has no gear line
    doc_.ChannelContent.clear();
    // The defaults come first and the streams of the file are added behind them.
    if (opt_.DefaultPortContents) doc_.ChannelContent = opt_.DefaultPortContents();
    const size_t streams = Count(Int());
    for (size_t i = 0; i < streams; ++i) {
      Content c;
      c.Name = "Set TG Stream";
      c.ParameterName[0] = "Stream Definition (S)";
      c.ParameterValue[0] = UnescapeValue(Line());
      c.ParameterEdit[0] = 1;
      c.ParameterName[1] = "Data Lane (L)";
      c.ParameterValue[1] = "0 - Primary Data Lane 0";
      c.ParameterEdit[1] = 1;
      const int64_t channels = Int();
      // Two slots go to the fixed parameters, so the channels must fit into the rest; this is
      // checked before the loop writes into the slots.
      if (channels > Content::kParameterSlots - 2) src_.Fail();
      // With 3 channels the count is 5, and slots 2 to 4 are named Channel 0 to Channel 2.
      c.ParameterCount = channels + 2;
      for (int64_t j = 2; j < c.ParameterCount; ++j) {
        const std::string n = std::to_string(j - 2);
        c.ParameterName[j] = "Channel " + n + " feed (Ch" + n + ")";
        c.ParameterValue[j] = UnescapeValue(Line());
        c.ParameterEdit[j] = 1;
      }
      // A negative channel count must not hide the two fixed parameters: -1 gives a count of 1,
      // which is raised to 2.
      if (c.ParameterCount < 2) c.ParameterCount = 2;
      doc_.ChannelContent.push_back(std::move(c));
    }
  }

  void Setup() {
    // Later tests overwrite earlier ones, so the highest threshold passed decides: revision 10227
    // goes through 14, 17, 20 and 22 to end at 23. Each total must match the number of lines read
    // below for that revision.
    size_t lines = 14;
    if (rev_ > 10206) lines = 17;
    if (rev_ > 10219) lines = 20;
    if (rev_ > 10220) lines = 22;
    if (rev_ > 10226) lines = 23;
    if (rev_ > 10228) lines = 24;
    if (opt_.Append) {
      for (size_t i = 0; i < lines; ++i) Line();
      return;
    }
    TrafficSettings& s = doc_.Settings;
    s.iSWLevel = Int();
    s.iGPILevel = Int();
    s.iExtClockLevel = Int();
    s.iBusHold = Int();
    s.iClockSource = Int();
    s.iPllBypass = Int();
    s.iClkZin = Int();
    s.iClockOutput = static_cast<uint8_t>(Int());
    s.iBootFrequency = Int();
    s.iBootCols = Int();
    s.iBootRows = Int();
    s.iPDMSetup = Int();
    s.iAuxFreq = static_cast<uint32_t>(Int());
    s.iNbrOfIgnoredSyncLoss = Int();
    const bool pcm = rev_ > 10206;
    // Settings newer than the file get fixed defaults here, not the values of the document held
    // before. The conditional also keeps Int from consuming a line that belongs to the next
    // section.
    s.iPCMClockMode = pcm ? Int() : 0;
    s.iPCMSampleRate = pcm ? Int() : 2;
    s.iPCMClockDiv = pcm ? Int() : 6;
    const bool track = rev_ > 10219;
    s.flgPxMOTrack = track ? Int() : 0;
    s.iTrackAddress = track ? Int() : 1;
    s.iTrackPort = track ? Int() : 1;
    const bool restart = rev_ > 10220;
    s.flgEnableAutoRestart = restart ? Int() : 0;
    s.iRestartDelay = restart ? Int() : 200;
    s.iSourcePortMode = rev_ > 10226 ? Int() : 0;
    s.iClockGear = rev_ > 10228 ? Int() : 0;
  }

  // Takes apart a value with a loop suffix: "Sine [3/4=1000.5]" gives the value "Sine", M 3, N 4
  // and the frequency 1000.5. The first "[" starts the suffix, which is why the writer codes that
  // character inside a value. A line without one sets only the value.
  void ValueLine(Content& c, size_t j, const std::string& line) {
    const size_t p = line.find('[');
    if (p == std::string::npos) {
      c.ParameterValue[j] = UnescapeValue(line);
      return;
    }
    // Drops one character before the bracket, the blank that the writer puts there; a bracket at
    // the very start leaves an empty value.
    c.ParameterValue[j] = UnescapeValue(line.substr(0, p > 0 ? p - 1 : 0));
    const size_t q = line.find('/', p);
    const size_t r = line.find('=', p);
    const size_t t = line.find(']', p);
    // A delimiter that is missing or out of order yields an empty piece, so no position outside
    // the line is used.
    auto cut = [&line](size_t from, size_t to) {
      if (from == std::string::npos || to == std::string::npos || to < from) return std::string();
      return line.substr(from, to - from);
    };
    c.M[j] = static_cast<uint32_t>(LineInteger(cut(p + 1, q)));
    c.N[j] = static_cast<uint32_t>(LineInteger(cut(q == std::string::npos ? q : q + 1, r)));
    double frequency = 0.0;
    // Whatever a failed parse leaves behind, the stored frequency is 0.
    if (!platform::ParseReal(cut(r == std::string::npos ? r : r + 1, t), frequency)) frequency = 0.0;
    c.Frequency[j] = frequency;
  }

  void Contents() {
    if (opt_.Append) {
      const size_t count = Count(Int());
      for (size_t i = 0; i < count; ++i) {
        Line();
        const size_t parameters = Count(Int());
        // A parameter takes three lines, its name, value and edit flag, so 2 parameters skip 6
        // lines.
        for (size_t j = 0; j < 3 * parameters; ++j) Line();
      }
      return;
    }
    doc_.ChannelContent.clear();
    const size_t count = Count(Int());
    for (size_t i = 0; i < count; ++i) {
      Content c;
      c.Name = UnescapeValue(Line());
      c.ParameterCount = Int();
      // The slots are limited, so a larger count is refused before anything is stored. A negative
      // count passes, reads no parameters and stays in the field as it was read.
      if (c.ParameterCount > Content::kParameterSlots) src_.Fail();
      for (size_t j = 0; j < Count(c.ParameterCount); ++j) {
        c.ParameterName[j] = UnescapeValue(Line());
        ValueLine(c, j, Line());
        c.ParameterEdit[j] = static_cast<uint8_t>(Int());
      }
      doc_.ChannelContent.push_back(std::move(c));
    }
  }

  // Puts the automator values in place of their tags, only when replacement is switched on. The
  // first occurrence of a tag is replaced, and tags without "%" are ignored. The tags are applied
  // one after another to the same text, so a later tag can match inside a value inserted earlier.
  std::string Tags(const std::string& line) const {
    if (opt_.AutomatorReplace != 1) return line;
    std::string out = line;
    for (const auto& [tag, value] : opt_.AutomatorTags) {
      if (tag.find('%') == std::string::npos) continue;
      const size_t at = out.find(tag);
      if (at != std::string::npos) out.replace(at, tag.size(), value);
    }
    return out;
  }

  void Events() {
    if (!opt_.Append) {
      doc_.iInsertPing = Int();
      doc_.PingFrameText = UnescapeValue(Line());
      doc_.iInsertSSP = Int();
    } else {
      Line();
      Line();
      Line();
    }
    Line();  // reserved
    const size_t count = Count(Int());
    for (size_t i = 0; i < count; ++i) {
      MsgEvent ev;
      ev.Name = UnescapeValue(Line());
      ev.Code = UnescapeValue(Line());
      ev.ParameterCount = Int();
      if (ev.ParameterCount > MsgEvent::kParameterSlots) src_.Fail();
      for (size_t j = 0; j < Count(ev.ParameterCount); ++j) {
        ev.ParameterName[j] = UnescapeValue(Line());
        // Tags are replaced before the comma test and before decoding. A comma brought in by a tag
        // value therefore splits the parameter, while one written as "&#44;" stays part of the
        // text.
        const std::string value = Tags(Line());
        if (value.find(',') == std::string::npos) {
          ev.ParameterValue[j] = UnescapeValue(value);
        } else {
          // The second half of a split value lives nine slots higher, so that slot must exist as
          // well. For parameter 1, "5, 7" stores "5" in slot 1 and "7" in slot 10; pieces after
          // the second are ignored.
          if (j + 9 >= MsgEvent::kParameterSlots) src_.Fail();
          const std::vector<std::string> pieces = Split(value, ',');
          // Trimming comes before decoding, so blanks written as codes at the edges survive.
          ev.ParameterValue[j] = UnescapeValue(TrimText(pieces[0]));
          ev.ParameterValue[j + 9] = UnescapeValue(TrimText(pieces[1]));
        }
        ev.ParameterEdit[j] = Int();
      }
      ev.FrameCount = Int();
      for (size_t k = 0; k < Count(ev.FrameCount); ++k) {
        Frame f;
        f.Name = UnescapeValue(Line());
        f.ParameterCount = Int();
        if (f.ParameterCount > Frame::kParameterSlots) src_.Fail();
        for (size_t m = 0; m < Count(f.ParameterCount); ++m) {
          f.ParameterName[m] = UnescapeValue(Line());
          f.ParameterValue[m] = UnescapeValue(Tags(Line()));
          f.ParameterEdit[m] = Int();
        }
        ev.Frames.push_back(std::move(f));
      }
      Convert(ev);
      // The macro callback runs after the conversion, so it gets the event in its current form,
      // and before the event joins the list, so the document passed along does not contain it yet.
      if (opt_.AutomatorReplace == 1 && opt_.ExpandMacro) opt_.ExpandMacro(ev, doc_);
      doc_.EventList.push_back(std::move(ev));
    }
  }

  // Brings an event from an older revision to the current form, chosen by its name. The tests are
  // independent and run in order, so a "PING" from before 10201 first gets its two parameters
  // reordered and then its fourth one added.
  void Convert(MsgEvent& ev) {
    if (rev_ < 10203 && ev.Name == "ACTIVATE CLOCK STOP") {
      // The insert position is one past the first frame, which exists only if the list is not
      // empty.
      if (ev.Frames.empty()) src_.Fail();
      Frame ping;
      ping.CopyFrom(opt_.DumPingCmd);
      ev.Frames.insert(ev.Frames.begin() + 1, std::move(ping));
      // Fits an event read with two frames. One read with a single frame now holds two, and the
      // cap at the end of this method lowers the count to match.
      ev.FrameCount = 3;
    }
    if (rev_ < 10201 && ev.Name == "PING") {
      ev.ParameterName[0] = "Stream Sync Point (SSP)";
      ev.ParameterName[1] = "Bus Request (BREQ)";
      // The two parameters changed places: the names are set for the new order, so the values have
      // to follow.
      std::swap(ev.ParameterValue[0], ev.ParameterValue[1]);
    }
    if (rev_ < 10201 && ev.Name == "SET FRAME SHAPE") {
      if (ev.Frames.empty()) src_.Fail();
      ev.ParameterName[4] = "SSP Period (P)";
      ev.ParameterValue[4] = "0";
      ev.ParameterEdit[4] = 1;
      ev.ParameterCount = 5;
      ev.Frames.emplace_back();
      // At least one frame was there before the append, so index 1 exists.
      ev.Frames[1].CopyFrom(opt_.DumSSP);
      ev.FrameCount = 2;
    }
    if (rev_ < 10234 && ev.Name == "PING") {
      ev.ParameterName[3] = "Slv_Stat Override (OVR)";
      ev.ParameterValue[3] = "None";
      ev.ParameterCount = 4;
    }
    if (rev_ < 10218 && ev.Name == "Frame Start") {
      ev.ParameterEdit[5] = 0;
      ev.ParameterEdit[6] = 1;
    }
    // The frame list and its count agree for everything after the load.
    if (ev.FrameCount > static_cast<int64_t>(ev.Frames.size())) ev.FrameCount = static_cast<int64_t>(ev.Frames.size());
  }

  // Expects day, month and year in that order, separated by "/". Fewer than three parts end the
  // load as damaged; parts after the third are ignored.
  static void SetDate(Date& date, const std::string& line, LineSource& src) {
    const std::vector<std::string> parts = Split(line, '/');
    if (parts.size() < 3) src.Fail();
    date.Day = LineInteger(parts[0]);
    date.Month = LineInteger(parts[1]);
    date.Year = LineInteger(parts[2]);
  }

  void Information() {
    doc_.Creator = UnescapeValue(Line());
    SetDate(doc_.CreationDate, Line(), src_);
    SetDate(doc_.ModificationDate, Line(), src_);
    // This is the highest line index, not a count: 2 means three lines, joined with a carriage
    // return between them, and -1 means none.
    const int64_t highest = Int();
    std::string text;
    for (int64_t i = 0; i <= highest; ++i) {
      text += UnescapeValue(Line());
      if (i < highest) text += '\r';
    }
    doc_.ScriptDef = text;
  }

  // Returns true when the file brought its own device list. If the input ends here, the line is
  // empty or the index is negative, the devices already held stay in place.
  bool DeviceSection() {
    if (src_.AtEnd()) return false;
    const std::string& first = Line();
    if (first.empty()) return false;
    const int64_t highest = LineInteger(first);
    if (highest < 0) return false;
    std::vector<Device> devices;
    for (int64_t u = 0; u <= highest; ++u) {
      Device d;
      d.Name = UnescapeValue(Line());
      d.Logo = UnescapeValue(Line());
      d.SCP_DevID_0 = static_cast<uint8_t>(Int());
      d.SCP_DevID_1 = static_cast<uint8_t>(Int());
      d.SCP_DevID_2 = static_cast<uint8_t>(Int());
      d.SCP_DevID_3 = static_cast<uint8_t>(Int());
      d.SCP_DevID_4 = static_cast<uint8_t>(Int());
      d.SCP_DevID_5 = static_cast<uint8_t>(Int());
      // Ports, registers and bit fields are also announced by their highest index, so the loops
      // include the upper bound: 1 means two entries, -1 none.
      const int64_t ports = Int();
      for (int64_t j = 0; j <= ports; ++j) {
        DataPort p;
        p.Name = UnescapeValue(Line());
        p.Logo = UnescapeValue(Line());
        p.ID = Int();
        d.Ports.push_back(std::move(p));
      }
      const int64_t registers = Int();
      for (int64_t j = 0; j <= registers; ++j) {
        Register r;
        r.Name = UnescapeValue(Line());
        r.Address = static_cast<uint32_t>(Int());
        r.RW = UnescapeValue(Line());
        const int64_t fields = Int();
        for (int64_t m = 0; m <= fields; ++m) {
          r.BitFieldName.push_back(UnescapeValue(Line()));
          r.BitFieldStartBit.push_back(static_cast<uint8_t>(Int()));
          r.BitFieldStopBit.push_back(static_cast<uint8_t>(Int()));
        }
        d.Registers.push_back(std::move(r));
      }
      devices.push_back(std::move(d));
    }
    doc_.Devices = std::move(devices);
    return true;
  }

  // Passes each line to the rule, up to and including the closing "++++". The end of the input
  // also ends the section, so files that stop early still load.
  template <typename Rule>
  void Section(Rule rule) {
    std::string current;
    while (current != "++++" && !src_.AtEnd()) {
      current = Line();
      rule(current);
    }
  }

  // Turns an operation number of the file into the event it means, shifted by start_. Negative
  // numbers are refused before the cast, which would make them huge. The reference points into the
  // event list and holds only while that list does not grow.
  MsgEvent& Operation(int64_t n) {
    if (n < 0) src_.Fail();
    const size_t index = start_ + static_cast<size_t>(n);
    if (index >= doc_.EventList.size()) src_.Fail();
    return doc_.EventList[index];
  }

  // Adds a test criterion to an event, or to one of its frames when the second field is 0 or more.
  // "2,-1,1,0,3,8" goes to event 2 itself; lines with fewer than six fields are skipped.
  void OperationCriterion(const std::string& line) {
    const std::vector<std::string> f = Split(line, ',');
    if (f.size() < 6) return;
    MsgEvent& ev = Operation(LineInteger(f[0]));
    const int64_t k = LineInteger(f[1]);
    if (k >= static_cast<int64_t>(ev.Frames.size())) src_.Fail();
    std::vector<Criterion>& target = k < 0 ? ev.TestCriterions : ev.Frames[static_cast<size_t>(k)].TestCriterions;
    Criterion c;
    c.Type = LineInteger(f[2]);
    c.Parameter = LineInteger(f[3]);
    c.Operation = LineInteger(f[4]);
    c.Data = LineInteger(f[5]);
    // The mask is the optional seventh field; without it all eight low bits count.
    c.Mask = f.size() == 7 ? LineInteger(f[6]) : 255;
    target.push_back(c);
  }

  // Fields are parameter, operation and data. Type and mask are not in the line and keep what a
  // new Criterion starts with.
  void ScriptCriterion(const std::string& line) {
    const std::vector<std::string> f = Split(line, ',');
    if (f.size() != 3) return;
    Criterion c;
    c.Parameter = LineInteger(f[0]);
    c.Operation = LineInteger(f[1]);
    c.Data = LineInteger(f[2]);
    doc_.ScriptCriterions.push_back(c);
  }

  // Adds one block data entry to the event named before the colon. A colon inside the entry has to
  // be written as a code, since a line with more than two parts is skipped.
  void BlockEntry(const std::string& line) {
    const std::vector<std::string> parts = Split(line, ':');
    if (parts.size() != 2) return;
    Operation(LineInteger(parts[0])).strBlockData.push_back(UnescapeValue(TrimText(parts[1])));
  }

  LineSource src_;
  ScriptDocument& doc_;
  const ReadOptions& opt_;
  int64_t rev_;
  size_t start_ = 0;
};

}  // namespace

namespace {

// A number of the version text by the integer line rule (blanks, sign,
// digits, the rest ignored), or nothing when its digits overflow.
std::optional<int64_t> VersionNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Checked at each digit, so an oversized number is reported instead of wrapping round.
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, text[i] - '0', &value)) {
      return std::nullopt;
    }
  }
  return negative ? -value : value;
}

}  // namespace

// Packs a version into one comparable number: "1.2.34" gives 1 * 10000 + 2 * 100 + 34 = 10234.
// Missing parts count as 0 and an empty version gives 0; the result is empty when a part or the
// sum overflows.
std::optional<int64_t> RevisionOf(const std::string& version) {
  if (version.empty()) return 0;
  // Only the first character is taken as the major number.
  const std::optional<int64_t> major = VersionNumber(version.substr(0, 1));
  const size_t p1 = version.find('.');
  std::optional<int64_t> minor = 0;
  std::optional<int64_t> patch = 0;
  if (p1 != std::string::npos) {
    const size_t p2 = version.find('.', p1 + 1);
    minor = VersionNumber(version.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1));
    if (p2 != std::string::npos) patch = VersionNumber(version.substr(p2 + 1));
  }
  int64_t revision = 0;
  int64_t part = 0;
  if (!major || !minor || !patch || __builtin_mul_overflow(*major, 10000, &revision) ||
      __builtin_mul_overflow(*minor, 100, &part) || __builtin_add_overflow(revision, part, &revision) ||
      __builtin_add_overflow(revision, *patch, &revision)) {
    return std::nullopt;
  }
  return revision;
}

LoadResult LinesToScript(const std::vector<std::string>& lines, ScriptDocument& current, const ReadOptions& options) {
  LoadResult result;
  const std::string header = lines.empty() ? std::string() : lines[0];
  if (header.find("[ZiravOvor]") == std::string::npos || header.find("[Plomar]") == std::string::npos) {
    result.Result = kLoadFormat;
    return result;
  }
  // A header with both tags but no revision is reported through HeaderOnly, and the document stays
  // untouched.
  const size_t r = header.find("[Rev");
  if (r == std::string::npos) {
    result.HeaderOnly = true;
    return result;
  }
  const size_t e = header.find(']', r);
  // Skips the four characters of "[Rev", so "[Rev 1.2.34]" gives "1.2.34" after trimming. Without
  // a closing bracket the rest of the line is used.
  const std::string version =
      TrimText(header.substr(r + 4, e == std::string::npos ? std::string::npos : e - r - 4));
  if (version.empty() || version[0] != '1') {
    result.Result = kLoadRevision;
    return result;
  }
  const std::optional<int64_t> revision = RevisionOf(version);
  if (!revision) {
    // A revision number no integer holds: no layout can be chosen for it.
    result.Result = kLoadDamaged;
    result.FailedLine = 1;
    return result;
  }
  result.Revision = *revision;
  // Works on a copy, so a failure halfway leaves the caller's document unchanged. Starting from
  // the current content also gives append mode its existing events.
  ScriptDocument loaded = current;
  Reader reader(lines, loaded, options, result.Revision);
  try {
    reader.Run(result);
  } catch (const LineFailure& failure) {
    result.Result = kLoadDamaged;
    result.FailedLine = static_cast<int64_t>(failure.Line);
    // The flag may already be set when a later section fails, but the new devices are discarded
    // with the copy.
    result.DevicesReplaced = false;
    return result;
  }
  current = std::move(loaded);
  return result;
}

LoadResult LoadScriptFile(const std::filesystem::path* path, ScriptDocument& current, const ReadOptions& options) {
  std::vector<std::string> lines;
  LoadResult result;
  if (path == nullptr || !platform::Exists(*path)) {
    result.Result = kLoadNotFound;
    return result;
  }
  // A folder, device or pipe is no script.
  if (!platform::IsRegularFile(*path)) {
    result.Result = kLoadFormat;
    return result;
  }
  // A file that exists but cannot be read gets the same result as one that is absent.
  if (!platform::ReadLines(*path, lines)) {
    result.Result = kLoadNotFound;
    return result;
  }
  return LinesToScript(lines, current, options);
}

}  // namespace plomar::scriptfile
