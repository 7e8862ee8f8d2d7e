/*
 * Renders a script document as readable comma-separated text and saves it. ScriptToCsvLines builds
 * the whole text in memory in a fixed order, settings, channel contents, stream sets and events,
 * with an empty line between the blocks. ExportCsvFile hands that list to an atomic write and
 * turns a failure into an error number. Names and values go out as held, without the escape codes
 * of the script format.
 */
#include <cerrno>
#include <string>
#include <vector>

#include "platform/text.h"
#include "plomar/files/script_file.h"

namespace plomar::scriptfile {

std::vector<std::string> ScriptToCsvLines(const ScriptDocument& doc, int major, int minor, int patch) {
  const TrafficSettings& s = doc.Settings;
  std::vector<std::string> out;
  out.push_back("[ZiravOvor][Plomar][Rev " + std::to_string(major) + "." + std::to_string(minor) + "." +
                std::to_string(patch) + "] Event List");
  // The labels bring their own trailing comma, so joining label and value already gives a
  // two-column line.
  auto setting = [&out](const char* label, const std::string& value) { out.push_back(label + value); };
  setting("ZiravOvor signaling level,", std::to_string(s.iSWLevel));
  setting("GPI signaling level,", std::to_string(s.iGPILevel));
  setting("External clock level,", std::to_string(s.iExtClockLevel));
  setting("BusHold,", std::to_string(s.iBusHold));
  setting("Clock source,", std::to_string(s.iClockSource));
  setting("PLL Bypass,", std::to_string(s.iPllBypass));
  setting("Input clock impedance,", std::to_string(s.iClkZin));
  setting("Clock output,", std::to_string(static_cast<unsigned>(s.iClockOutput)));
  setting("Boot frequency (in Hz),", std::to_string(s.iBootFrequency));
  setting("Boot frame shape (columns),", std::to_string(s.iBootCols));
  setting("Boot frame shape (rows),", std::to_string(s.iBootRows));
  setting("GPI connector setup,", std::to_string(s.iPDMSetup));
  setting("Auxiliary frequency (in Hz),", std::to_string(s.iAuxFreq));
  setting("PCM clock mode,", std::to_string(s.iPCMClockMode));
  setting("PCM sample rate,", std::to_string(s.iPCMSampleRate));
  setting("PCM clock divider,", std::to_string(s.iPCMClockDiv));
  out.emplace_back();
  for (size_t i = 0; i < doc.ChannelContent.size(); ++i) {
    const Content& c = doc.ChannelContent[i];
    out.push_back(std::to_string(i) + ", " + c.Name + ", " + c.Summary());
  }
  out.emplace_back();
  for (size_t n = 0; n < doc.Streams.size(); ++n) {
    const StreamCollection& set = doc.Streams[n];
    out.push_back("Stream set " + std::to_string(n) + ", columns=" + std::to_string(set.iFrameColumns) +
                  ", rows=" + std::to_string(set.iFrameRows) + ", Frequency=" + std::to_string(set.iBusFrequency));
    // The held count and the list length may differ, so the smaller one wins: a count of 5 with 3
    // streams prints 3. The sign is tested before the cast because a negative count would turn
    // into a huge unsigned number.
    const size_t count = set.iNumberOfStream > 0
                             ? std::min(static_cast<size_t>(set.iNumberOfStream), set.DataStream.size())
                             : 0;
    for (size_t j = 0; j < count; ++j) {
      const Stream& st = set.DataStream[j];
      std::string line = "- ";
      // The set becomes a letter and the stream a number, so stream 0 of set 1 starts with "-
      // B0/".
      line += static_cast<char>('A' + n);
      line += std::to_string(j) + "/" + st.Name + ", ";
      line += "Length=" + std::to_string(st.iSampleLength) + ", ";
      line += "Interval=" + std::to_string(st.iSampleInterval) + ", ";
      line += "Hstart=" + std::to_string(st.iHStart) + ", ";
      line += "Hstop=" + std::to_string(st.iHStop) + ", ";
      line += "Offset1=" + std::to_string(st.iBlockOffset) + ", ";
      line += "Offset2=" + std::to_string(st.iSubBlockOffset) + ", ";
      line += "BPM=" + std::to_string(st.iBlockPackingMode) + ", ";
      line += "BGC=" + std::to_string(st.iBlockGroupCount) + ", ";
      line += "PFM=" + std::to_string(st.iPortFlowMode) + ", ";
      out.push_back(line);
    }
  }
  out.emplace_back();
  for (const MsgEvent& ev : doc.EventList) out.push_back(ev.Name + ", " + ev.Summary());
  return out;
}

int64_t ExportCsvFile(const std::filesystem::path* path, const ScriptDocument& doc) {
  if (path == nullptr) return kSaveNoFile;
  // Cleared first, so that an error left by an earlier call is not reported as the cause of this
  // one.
  errno = 0;
  if (platform::WriteLinesAtomic(*path, ScriptToCsvLines(doc))) return 0;
  // A write can fail without setting errno; EIO then keeps the result from being 0, which means
  // success.
  return errno != 0 ? errno : EIO;
}

}  // namespace plomar::scriptfile
