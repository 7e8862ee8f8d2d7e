/*
 * Turns the four stream sets into text lines and back, for library files and for the same block
 * inside script files. The lines carry no keys, so a value is known only by its position, and
 * writer and reader must keep the same order. LineSource hands out the lines and throws
 * LineFailure when they run out; StreamLibraryFromLines turns that into a result code and a line
 * number. Sets are read into a copy that replaces the caller's only at the end.
 */
#include "plomar/files/stream_library.h"

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/model/module1.h"
#include "plomar/files/script_file.h"

namespace plomar::scriptfile {

namespace {

// Writes the low 24 bits, highest hex digit first, after a fixed "&h00": 0x12AB0F becomes
// "&h0012AB0F". Higher bits are dropped.
std::string ColorText(Color color) {
  static const char* kHex = "0123456789ABCDEF";
  std::string text = "&h00";
  for (int shift = 20; shift >= 0; shift -= 4) text.push_back(kHex[(color >> shift) & 0xF]);
  return text;
}

// The colour of stream j of a loaded set.
Color PaletteColor(size_t j) {
  // An index past the palette gets the colour of a fresh Stream instead of reading beyond the end.
  if (j < Module1::ColorSet.size()) return Module1::ColorSet[j];
  return Stream().SlotColor;
}

}  // namespace

// The reference points into the caller's vector, which must outlive it. A read past the end names
// the line after the last: with 20 lines it throws 21.
const std::string& LineSource::Next() {
  if (pos_ >= lines_.size()) throw LineFailure{lines_.size() + 1};
  return lines_[pos_++];
}

// Text without digits uses up its line and gives 0, so a wrong word does not stop a read, but a
// missing line does.
int64_t LineSource::NextInt() { return LineInteger(Next()); }

int64_t LineInteger(const std::string& text) { return static_cast<int64_t>(Module1::LeadingDecimal(text)); }

// StreamLibraryFromLines searches for these marks and takes the version from between "[Rev" and
// the next "]", so both must change together.
std::string StreamLibraryHeader(int major, int minor, int patch) {
  return "[ZiravOvor][Plomar][Rev " + std::to_string(major) + "." + std::to_string(minor) + "." +
         std::to_string(patch) + "] Stream Library";
}

void AppendStreamLibraryLines(const StreamSets& sets, std::vector<std::string>& lines) {
  for (const StreamCollection& set : sets) {
    // The count line says how many stream blocks follow, never more than
    // the readers take: a saved library always loads again. A count of 0 or
    // below stays as it is (a set without streams).
    const size_t count = set.iNumberOfStream > 0
                             ? std::min({static_cast<size_t>(set.iNumberOfStream), set.DataStream.size(),
                                         static_cast<size_t>(kMaxStreamsPerSet)})
                             : 0;
    // A count of 5 with only 3 entries in DataStream is written as 3, if the limit allows that
    // many; -1 is written as -1 and no stream follows.
    lines.push_back(std::to_string(set.iNumberOfStream > 0 ? static_cast<int64_t>(count) : set.iNumberOfStream));
    lines.push_back(std::to_string(set.iBusFrequency));
    lines.push_back(std::to_string(set.iFrameColumns));
    lines.push_back(std::to_string(set.iFrameRows));
    for (size_t j = 0; j < count; ++j) {
      const Stream& s = set.DataStream[j];
      lines.push_back(EscapeValue(s.Name, "", false));
      lines.push_back(ColorText(s.SlotColor));
      lines.push_back(std::to_string(static_cast<unsigned>(s.ID)));
      // This order is the file format: ReadStreamLibraryBlock assigns the same twelve fields in
      // the same sequence.
      for (int64_t v : {s.iBlockGroupCount, s.iBlockOffset, s.iBlockPackingMode, s.iHStart, s.iHStop,
                        s.iNbrOfChannels, s.iPortEnable, s.iPortFlowMode, s.iSampleInterval,
                        s.iSampleLength, s.iSubBlockOffset, s.iDataType}) {
        lines.push_back(std::to_string(v));
      }
    }
  }
}

// With sets null the lines are still read and checked, so the source ends up just behind the block
// and damage is found as in a real read. Each set is stored as soon as it is complete, so a
// failure in the third leaves the first two replaced; a caller that needs all or nothing passes a
// copy.
void ReadStreamLibraryBlock(LineSource& source, StreamSets* sets, bool withSampleRate) {
  for (size_t i = 0; i < 4; ++i) {
    StreamCollection set;
    set.iNumberOfStream = source.NextInt();
    set.iBusFrequency = source.NextInt();
    set.iFrameColumns = source.NextInt();
    set.iFrameRows = source.NextInt();
    // A count past the palette cannot be filed; a count past the file ends
    // at its last line either way.
    if (set.iNumberOfStream > kMaxStreamsPerSet) source.Fail();
    for (int64_t j = 0; j < set.iNumberOfStream; ++j) {
      Stream s;
      s.Name = UnescapeValue(source.Next());
      source.Next();  // colour: stream j takes palette colour j
      s.SlotColor = PaletteColor(static_cast<size_t>(j));
      // Only the low 8 bits are kept: 300 becomes 44.
      s.ID = static_cast<uint8_t>(source.NextInt());
      s.iBlockGroupCount = source.NextInt();
      s.iBlockOffset = source.NextInt();
      s.iBlockPackingMode = source.NextInt();
      s.iHStart = source.NextInt();
      s.iHStop = source.NextInt();
      s.iNbrOfChannels = source.NextInt();
      s.iPortEnable = source.NextInt();
      s.iPortFlowMode = source.NextInt();
      s.iSampleInterval = source.NextInt();
      s.iSampleLength = source.NextInt();
      s.iSubBlockOffset = source.NextInt();
      s.iDataType = source.NextInt();
      // The file has no line for this, so each loaded stream starts enabled.
      s.Enable = 1;
      // A zero interval would give an infinite rate: leave it 0.
      if (withSampleRate && s.iSampleInterval != 0) {
        // Worked in double, so nothing is cut off on the way: group count 1, bus frequency
        // 24576000 and interval 512 give 0.002 * 24576000 / 512 = 96.
        s.fSampleRate = ((0.002 * static_cast<double>(s.iBlockGroupCount)) *
                         static_cast<double>(set.iBusFrequency)) /
                        static_cast<double>(s.iSampleInterval);
      }
      if (sets != nullptr) set.DataStream.push_back(std::move(s));
    }
    if (sets != nullptr) (*sets)[i] = std::move(set);
  }
}

namespace {

// Position of needle at or after from, npos when absent.
size_t Find(const std::string& text, const std::string& needle, size_t from = 0) {
  return text.find(needle, from);
}

}  // namespace

LibraryLoad StreamLibraryFromLines(const std::vector<std::string>& lines, StreamSets& sets) {
  LibraryLoad load;
  if (lines.empty()) {
    load.Result = kLibraryFormat;
    return load;
  }
  const std::string& header = lines[0];
  if (Find(header, "[ZiravOvor]") == std::string::npos || Find(header, "[Plomar]") == std::string::npos ||
      Find(header, "Stream Library") == std::string::npos) {
    load.Result = kLibraryFormat;
    return load;
  }
  const size_t rev = Find(header, "[Rev");
  // The result stays kLibraryOk here; callers must look at HeaderOnly to know that no sets came.
  if (rev == std::string::npos) {
    load.HeaderOnly = true;
    return load;
  }
  const size_t close = Find(header, "]", rev);
  // The 4 skips "[Rev" itself: "[Rev 1.2.3]" gives "1.2.3" after trimming. Without a closing
  // bracket the rest of the line is taken.
  std::string version = header.substr(rev + 4, close == std::string::npos ? std::string::npos : close - rev - 4);
  version = std::string(platform::Trim(version));
  // Only the first character decides: "1.7.2" goes on, "2.0.0" or a blank version is refused.
  if (version.empty() || version[0] != '1') {
    load.Result = kLibraryRevision;
    return load;
  }
  StreamSets loaded = sets;
  // Starts behind the header, yet failed lines are still counted from the top of the file.
  LineSource source(lines, 1);
  try {
    // The file stores no rate: it comes from the set's bus clock, as in a
    // script file.
    ReadStreamLibraryBlock(source, &loaded, true);
  } catch (const LineFailure& failure) {
    load.Result = kLibraryDamaged;
    load.FailedLine = failure.Line;
    return load;
  }
  // Lines left over after the fourth set are not looked at.
  sets = std::move(loaded);
  return load;
}

LibraryLoad LoadStreamLibrary(const std::filesystem::path* path, StreamSets& sets) {
  LibraryLoad load;
  std::vector<std::string> lines;
  if (path == nullptr || !platform::Exists(*path)) {
    load.Result = kLibraryNotFound;
    return load;
  }
  // A folder, device or pipe is no library.
  if (!platform::IsRegularFile(*path)) {
    load.Result = kLibraryFormat;
    return load;
  }
  if (!platform::ReadLines(*path, lines)) {
    load.Result = kLibraryNotFound;
    return load;
  }
  return StreamLibraryFromLines(lines, sets);
}

std::vector<std::string> StreamLibraryToLines(const StreamSets& sets) {
  std::vector<std::string> lines;
  // The major version must begin with 1, or StreamLibraryFromLines refuses the file.
  lines.push_back(StreamLibraryHeader(kVersionMajor, kVersionMinor, kVersionPatch));
  AppendStreamLibraryLines(sets, lines);
  return lines;
}

int64_t SaveStreamLibrary(const std::filesystem::path* path, const StreamSets& sets) {
  if (path == nullptr) return kLibraryNoFileSave;
  // Cleared first, so that an error left by an earlier call is not reported as this one's.
  errno = 0;
  if (platform::WriteLinesAtomic(*path, StreamLibraryToLines(sets))) return kLibraryOk;
  // A failed write that set no errno gives EIO, as returning 0 would read as success.
  return errno != 0 ? errno : EIO;
}

}  // namespace plomar::scriptfile
