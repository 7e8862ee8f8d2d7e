/*
 * Turns a script document into the lines of a script file and saves them with an atomic write.
 * ScriptToLines calls the section writers in a fixed order, and they all append to one list. The
 * layout carries no field names, so the order and number of lines must agree with what the reader
 * takes. The full form keeps everything; otherwise frame criteria, masks, block data and the
 * script variable are left out and the save date replaces both stored dates.
 */
#include <cerrno>
#include <string>
#include <vector>

#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/files/script_file.h"
#include "plomar/files/stream_library.h"

namespace plomar::scriptfile {

namespace {

// For lines the reader takes whole: no separators need a code, and blanks at the edges survive as
// they are.
std::string Text(const std::string& text) { return EscapeValue(text, "", false); }
std::string Num(int64_t value) { return std::to_string(value); }
std::string DateText(const Date& d) { return Num(d.Day) + "/" + Num(d.Month) + "/" + Num(d.Year); }

// Limits a held count to the entries that exist: 12 with 10 slots gives 10, and -1 gives 0. The
// sign is tested before the cast to an unsigned type.
size_t Bounded(int64_t count, size_t size) {
  return count > 0 ? std::min(static_cast<size_t>(count), size) : 0;
}

// The count line of entries written: a count of 0 or below stays as held
// (nothing follows either way), so what was read writes back the same.
std::string CountLine(int64_t count, size_t written) {
  return Num(count > 0 ? static_cast<int64_t>(written) : count);
}

void WriteSettings(const ScriptDocument& doc, const WriteOptions& o, std::vector<std::string>& out) {
  const TrafficSettings& s = doc.Settings;
  out.push_back("[ZiravOvor][Plomar][Rev " + std::to_string(o.Major) + "." + std::to_string(o.Minor) + "." +
                std::to_string(o.Patch) + "] Event List");
  for (int64_t v : {s.iSWLevel, s.iGPILevel, s.iExtClockLevel, s.iBusHold, s.iClockSource, s.iPllBypass,
                    s.iClkZin}) {
    out.push_back(Num(v));
  }
  out.push_back(std::to_string(static_cast<unsigned>(s.iClockOutput)));
  for (int64_t v : {s.iBootFrequency, s.iBootCols, s.iBootRows, s.iPDMSetup}) out.push_back(Num(v));
  out.push_back(std::to_string(s.iAuxFreq));
  for (int64_t v : {s.iNbrOfIgnoredSyncLoss, s.iPCMClockMode, s.iPCMSampleRate, s.iPCMClockDiv, s.flgPxMOTrack,
                    s.iTrackAddress, s.iTrackPort, s.flgEnableAutoRestart, s.iRestartDelay, s.iSourcePortMode,
                    s.iClockGear}) {
    out.push_back(Num(v));
  }
}

void WriteContents(const ScriptDocument& doc, std::vector<std::string>& out) {
  out.push_back(Num(static_cast<int64_t>(doc.ChannelContent.size())));
  for (size_t i = 0; i < doc.ChannelContent.size(); ++i) {
    const Content& c = doc.ChannelContent[i];
    out.push_back(Text(c.Name));
    const size_t count = Bounded(c.ParameterCount, Content::kParameterSlots);
    out.push_back(CountLine(c.ParameterCount, count));
    for (size_t j = 0; j < count; ++j) {
      out.push_back(Text(c.ParameterName[j]));
      // "[" would start the feed's loop suffix on reading.
      std::string value = EscapeValue(c.ParameterValue[j], "[", false);
      // Only entries from index 2 on carry loop values, and there only the parameters from index 2
      // on. The blank before the bracket matters, because the reader drops one character there:
      // "Sine" with 3 and 4 starts "Sine [3/4=".
      if (i >= 2 && j >= 2) {
        // Real numbers always with '.', so no separator is ever deleted.
        value += " [" + std::to_string(c.M[j]) + "/" + std::to_string(c.N[j]) + "=" +
                 platform::FormatReal(c.Frequency[j]) + "]";
      }
      out.push_back(value);
      out.push_back(std::to_string(static_cast<unsigned>(c.ParameterEdit[j])));
    }
  }
}

// Names, values and edits are parallel arrays with at least slots elements each. Event parameters
// have a loop of their own, since their values need commas coded.
void WriteParameters(int64_t count, size_t slots, const std::string* names, const std::string* values,
                     const int64_t* edits, std::vector<std::string>& out) {
  const size_t n = Bounded(count, slots);
  out.push_back(CountLine(count, n));
  for (size_t j = 0; j < n; ++j) {
    out.push_back(Text(names[j]));
    out.push_back(Text(values[j]));
    out.push_back(Num(edits[j]));
  }
}

void WriteEvents(const ScriptDocument& doc, const WriteOptions& o, std::vector<std::string>& out) {
  out.push_back(Num(doc.iInsertPing));
  out.push_back(Text(doc.PingFrameText));
  out.push_back(Num(doc.iInsertSSP));
  // Fills the reserved line that the reader skips before the event count.
  out.push_back("0");
  out.push_back(Num(static_cast<int64_t>(doc.EventList.size())));
  for (const MsgEvent& ev : doc.EventList) {
    out.push_back(Text(ev.Name));
    out.push_back(Text(ev.Code));
    const size_t count = Bounded(ev.ParameterCount, MsgEvent::kParameterSlots);
    out.push_back(CountLine(ev.ParameterCount, count));
    const bool frameStart = o.Form == SaveForm::Full && ev.Name == "Frame Start";
    for (size_t j = 0; j < count; ++j) {
      out.push_back(Text(ev.ParameterName[j]));
      // The reader cuts operation values at commas: a value keeps its own.
      if (frameStart && (j == 1 || j == 2)) {
        out.push_back(EscapeValue(ev.ParameterValue[j], ",", true) + "," +
                      EscapeValue(ev.ParameterValue[j + 9], ",", true));
      } else {
        out.push_back(EscapeValue(ev.ParameterValue[j], ",", false));
      }
      out.push_back(Num(ev.ParameterEdit[j]));
    }
    // WriteCriteria uses the same bound, and the two must stay alike.
    const size_t frames = Bounded(ev.FrameCount, ev.Frames.size());
    out.push_back(CountLine(ev.FrameCount, frames));
    for (size_t k = 0; k < frames; ++k) {
      const Frame& f = ev.Frames[k];
      out.push_back(Text(f.Name));
      WriteParameters(f.ParameterCount, Frame::kParameterSlots, f.ParameterName.data(), f.ParameterValue.data(),
                      f.ParameterEdit.data(), out);
    }
  }
}

void WriteInformation(const ScriptDocument& doc, const WriteOptions& o, std::vector<std::string>& out) {
  out.push_back(Text(doc.Creator));
  out.push_back(DateText(o.Form == SaveForm::Full ? doc.CreationDate : o.SaveDate));
  out.push_back(DateText(o.Form == SaveForm::Full ? doc.ModificationDate : o.SaveDate));
  std::vector<std::string> pieces;
  size_t start = 0;
  // Cuts the description at carriage returns, which the reader puts back. An empty description
  // still gives one empty piece, so the index line is 0 and one empty line follows.
  for (;;) {
    const size_t cr = doc.ScriptDef.find('\r', start);
    pieces.push_back(doc.ScriptDef.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
  out.push_back(Num(static_cast<int64_t>(pieces.size()) - 1));
  for (const std::string& piece : pieces) out.push_back(Text(piece));
}

void WriteDevices(const ScriptDocument& doc, std::vector<std::string>& out) {
  // Lists here are announced by their highest index, so an empty one gives -1. For the device list
  // itself the reader takes -1 as no list and keeps the devices it already holds.
  out.push_back(Num(static_cast<int64_t>(doc.Devices.size()) - 1));
  for (const Device& d : doc.Devices) {
    out.push_back(Text(d.Name));
    out.push_back(Text(d.Logo));
    for (uint8_t b : {d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5}) {
      out.push_back(std::to_string(static_cast<unsigned>(b)));
    }
    out.push_back(Num(static_cast<int64_t>(d.Ports.size()) - 1));
    for (const DataPort& p : d.Ports) {
      out.push_back(Text(p.Name));
      out.push_back(Text(p.Logo));
      out.push_back(Num(p.ID));
    }
    out.push_back(Num(static_cast<int64_t>(d.Registers.size()) - 1));
    for (const Register& r : d.Registers) {
      out.push_back(Text(r.Name));
      out.push_back(std::to_string(r.Address));
      out.push_back(Text(r.RW));
      // Bit fields without both positions cannot be written whole.
      const size_t fields = std::min({r.BitFieldName.size(), r.BitFieldStartBit.size(), r.BitFieldStopBit.size()});
      out.push_back(Num(static_cast<int64_t>(fields) - 1));
      for (size_t k = 0; k < fields; ++k) {
        out.push_back(Text(r.BitFieldName[k]));
        out.push_back(std::to_string(static_cast<unsigned>(r.BitFieldStartBit[k])));
        out.push_back(std::to_string(static_cast<unsigned>(r.BitFieldStopBit[k])));
      }
    }
  }
}

// Builds "operation,frame,type,parameter,operation code,data" with an optional mask at the end.
// Without the mask the line has six fields, and the reader fills in 255.
std::string CriterionLine(size_t op, int64_t frame, const Criterion& c, bool mask) {
  std::string line = Num(static_cast<int64_t>(op)) + "," + Num(frame) + "," + Num(c.Type) + "," + Num(c.Parameter) +
                     "," + Num(c.Operation) + "," + Num(c.Data);
  if (mask) line += "," + Num(c.Mask);
  return line;
}

// Writes the closing sections, each ended by "++++": operation criteria, script criteria and, in
// the full form only, block entries and the script variable. An empty section still needs its end
// line, or the reader would take the next section for it.
void WriteCriteria(const ScriptDocument& doc, const WriteOptions& o, std::vector<std::string>& out) {
  const bool full = o.Form == SaveForm::Full;
  for (size_t i = 0; i < doc.EventList.size(); ++i) {
    const MsgEvent& ev = doc.EventList[i];
    // Frame -1 marks a criterion of the event itself.
    for (const Criterion& c : ev.TestCriterions) out.push_back(CriterionLine(i, -1, c, full));
    if (!full) continue;
    // Only the frames the event section wrote: the reader refuses a
    // criterion of a frame it has not read.
    for (size_t k = 0; k < Bounded(ev.FrameCount, ev.Frames.size()); ++k) {
      for (const Criterion& c : ev.Frames[k].TestCriterions) {
        out.push_back(CriterionLine(i, static_cast<int64_t>(k), c, true));
      }
    }
  }
  out.push_back("++++");
  for (const Criterion& c : doc.ScriptCriterions) {
    out.push_back(Num(c.Parameter) + "," + Num(c.Operation) + "," + Num(c.Data));
  }
  out.push_back("++++");
  if (!full) return;
  for (size_t i = 0; i < doc.EventList.size(); ++i) {
    for (const std::string& entry : doc.EventList[i].strBlockData) {
      // The reader splits at ":" and trims the entry.
      out.push_back(Num(static_cast<int64_t>(i)) + ":" + EscapeValue(entry, ":", true));
    }
  }
  out.push_back("++++");
  // A variable of exactly "++++" is coded by EscapeValue, so it cannot be mistaken for the end
  // line.
  out.push_back(Text(doc.ScriptVar));
  out.push_back("++++");
}

}  // namespace

// The stream library block has to stand between the contents and the events, where the reader
// looks for it. The document is only read, and the result holds one string per line.
std::vector<std::string> ScriptToLines(const ScriptDocument& doc, const WriteOptions& options) {
  std::vector<std::string> out;
  WriteSettings(doc, options, out);
  WriteContents(doc, out);
  AppendStreamLibraryLines(doc.Streams, out);
  WriteEvents(doc, options, out);
  WriteInformation(doc, options, out);
  WriteDevices(doc, out);
  WriteCriteria(doc, options, out);
  return out;
}

int64_t SaveScriptFile(const std::filesystem::path* path, const ScriptDocument& doc, const WriteOptions& options) {
  // The two forms report a missing path with different codes.
  if (path == nullptr) return options.Form == SaveForm::Full ? kSaveNoFile : kSaveNoFileFinalized;
  const std::vector<std::string> lines = ScriptToLines(doc, options);
  // Reset after the lines are built and right before the write, so only an error raised during the
  // write is returned.
  errno = 0;
  if (platform::WriteLinesAtomic(*path, lines)) return 0;
  // Keeps a failed write from returning 0 when errno was not set.
  return errno != 0 ? errno : EIO;
}

}  // namespace plomar::scriptfile
