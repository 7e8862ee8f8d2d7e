// Data stream tags: a stream's structure and channel contents, and its start
// and stop within the frames.
#include <charconv>
#include <cmath>
#include <cstring>

#include "nelvo/backend/compiler/compiler_extension.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/traffic_compiler_text.h"

namespace nelvo {

using compiler_text::Format;
using compiler_text::PutU32;
using compiler_text::StartsWith;

void ImportXml::OnDataStream(const TagAttributes& a) {
  currentStream_ = 0;
  streamOpen_ = false;
  const auto id = a.Lower("id");
  const std::string idText = id ? std::string(*id) : std::string();
  uint64_t number = 0;
  bool letter = false;
  if (!idText.empty() && idText[0] >= 'a' && idText[0] <= 'd' && idText.size() > 1 && idText[1] >= '0' &&
      idText[1] <= '9') {
    letter = true;
    number = 10ull * static_cast<uint64_t>(idText[0] - 'a') + ParseAttrNumber(std::string_view(idText).substr(1));
  } else if (!idText.empty()) {
    number = ParseAttrNumber(idText);
  }
  if (number >= kStreamCount) {
    currentStream_ = kNoStream;
    LogError(Format("Datastream id <%s> is past the %u-entry stream table, stream skipped\n", idText.c_str(),
                    static_cast<unsigned>(kStreamCount)));
    return;
  }
  currentStream_ = static_cast<uint32_t>(number);
  streamOpen_ = letter;
  Log(Format("\n\tDATASTREAM  %s ==> %u 0x%02x ---------------\n", idText.c_str(), currentStream_, currentStream_));
}

void ImportXml::OnStructure(const TagAttributes& a) {
  if (!streamOpen_ || currentStream_ >= kStreamCount) return;
  StreamRecord& r = streams_[currentStream_];
  // Named in full where a stream and a channel field share a name: the
  // stream generators, built in one batch with this file, see both.
  using namespace stream_field;
  uint32_t v;
  if (a.GetUInt("channels", v)) r.SetU32(kChannels, v);
  if (a.GetUInt("interval", v)) r.SetU32(kInterval, v);
  if (a.GetUInt("hstart", v)) r.SetU8(kHStart, static_cast<uint8_t>(v));
  if (a.GetUInt("hstop", v)) r.SetU8(kHStop, static_cast<uint8_t>(v));
  if (a.GetUInt("offset", v)) r.SetU32(stream_field::kOffset, v);
  if (a.GetUInt("length", v)) r.SetU32(kLength, v);
  if (a.GetUInt("protocol", v)) r.SetU8(kProtocol, static_cast<uint8_t>(v));
  if (a.GetUInt("blockpackingmode", v)) r.SetU8(kBlockPackingMode, static_cast<uint8_t>(v));
  if (a.GetUInt("blockgroupcount", v)) r.SetU8(kBlockGroupCount, static_cast<uint8_t>(v));
  if (a.GetUInt("suboffset", v)) r.SetU32(kSubOffset, v);
  r.SetU8(kStructureSeen, 1);
}

void ImportXml::OnContent(const TagAttributes& a) {
  if (!streamOpen_ || currentStream_ >= kStreamCount) return;
  StreamRecord& r = streams_[currentStream_];
  const size_t idAt = a.FindSubstring("id=");
  const uint32_t c = idAt == std::string_view::npos ? 0 : a.NumberAt(idAt);
  if (c >= kStreamChannels) {
    LogError(Format("Content channel %u is past the %u-entry channel table, content skipped\n", c,
                    static_cast<unsigned>(kStreamChannels)));
    return;
  }
  using namespace channel_field;
  auto at = [c](size_t field) { return StreamRecord::Channel(c, field); };
  r.SetU32(stream_field::kChannelMask, r.U32(stream_field::kChannelMask) | (1u << c));
  r.SetU8(at(kEnabled), 1);
  const std::string wave = std::string(a.Lower("wave").value_or(""));
  r.SetText(at(kWaveName), kWaveNameBytes, wave);
  const WaveType type = WaveTypeFromName(wave);
  r.SetU8(at(kWaveType), type);
  Log(Format("Wave : %s wavetype %d \n", wave.c_str(), type));
  // Accepted and kept, but its slots would stay empty: the compile must not
  // pass as good.
  if (WaveHasNoGenerator(type)) LogError(Format("Wave %s is not generated, channel %u stays silent\n", wave.c_str(), c));
  r.SetF64(at(kPhase), 0);
  r.SetF64(at(kPrevPhase), 0);
  r.SetF64(at(kPhase2), 0);
  r.SetU8(stream_field::kPrbsState, 255);

  double freq = 1;
  if (a.GetReal("freq", freq)) {
    Log(Format("Freq : %f Hz\n", freq));
  } else {
    freq = 1;
    // PRBS, static levels, files and DTMF digits carry no frequency.
    if (WaveNeedsFrequency(type)) LogError("ERROR Freq, set to 1 Hz!!!!!\n");
  }
  double freq2 = r.F64(at(kFreq2));
  if (type == kWaveDualSine) {
    if (a.GetReal("freq2", freq2)) {
      Log(Format("Freq2 : %f Hz\n", freq2));
    } else {
      freq2 = 1;
      LogError("ERROR Freq2, set to 1 Hz!!!!!\n");
    }
  }
  if (type == kWaveDtmf) {
    static constexpr double kHigh[4] = {1209, 1336, 1477, 1633};
    static constexpr double kLow[4] = {697, 770, 852, 941};
    int row = 3;
    int col = 1;  // the pair of "0"
    const std::string digit = std::string(a.Lower("digit").value_or(""));
    if (digit.size() == 1) {
      const char d = digit[0];
      if (d >= '1' && d <= '9') {
        row = (d - '1') / 3;
        col = (d - '1') % 3;
      } else if (d == '*') {
        row = 3;
        col = 0;
      } else if (d == '#') {
        row = 3;
        col = 2;
      } else if (d == 'a') {
        row = 0;
        col = 3;
      }
    }
    freq = kHigh[col];
    freq2 = kLow[row];
  }
  if (type == kWaveStatic0 || type == kWaveStatic1) freq = 1000;
  r.SetF64(at(kFreq), freq);
  r.SetF64(at(kFreq2), freq2);

  int32_t offset = 0;
  if (a.GetSigned("offset", offset)) {
    r.SetU32(at(channel_field::kOffset), static_cast<uint32_t>(offset));
    Log(Format("Amplitude offset : %d\n", offset));
  }
  const auto format = a.Lower("dataformat");
  if (!format || *format == "2s") {
    r.SetU8(at(kDataFormat), 2);
    Log("Data Format : 2s complement\n");
  } else if (*format == "osm") {
    r.SetU8(at(kDataFormat), 1);
    Log("Data Format : Offset sign-and-magnitude (LPCM)\n");
  } else if (*format == "121") {
    r.SetU8(at(kDataFormat), 0);
    Log("Data Format : one to one \n");
  }
  // dBFS: leading digits, '-' and '.' are kept, the rest cut.
  auto linear = [](std::string_view text, std::string& kept) {
    kept.clear();
    for (char ch : text) {
      if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == ',') {
        kept += ch == ',' ? '.' : ch;
      } else {
        break;
      }
    }
    double db = 0;
    const char* first = kept.c_str();
    std::from_chars(first, first + kept.size(), db);
    const float lin = std::pow(10.0f, static_cast<float>(db) / 20.0f);
    return (lin > 0.0f && lin < 1.0f) ? static_cast<double>(lin) : 1.0;
  };
  std::string kept;
  double amplitude = 1.0;
  const auto amp = a.Lower("amplitude");
  if (amp) {
    amplitude = linear(*amp, kept);
    Log(Format("Amplitude : %s dBFs -> %f \n", kept.c_str(), amplitude));
  }
  double amplitude2 = amplitude;
  if (auto amp2 = a.Lower("amplitude2")) {
    amplitude2 = linear(*amp2, kept);
    Log(Format("Amplitude2 : %s dBFs -> %f \n", kept.c_str(), amplitude2));
  }
  r.SetF64(at(kAmplitude), amplitude);
  r.SetF64(at(kAmplitude2), amplitude2);

  if (auto name = a.Text("filename")) {
    r.SetText(at(kFileName), kFileNameBytes, *name);
    if (type == kWaveTxtFile) {
      Log(Format("Filename : %s\n", std::string(*name).c_str()));
      uint32_t bits = r.U32(stream_field::kLength);
      a.GetUInt("samplesize", bits);
      r.SetU32(at(kSampleSize), bits);
      Log(Format("Channel %u Bitsize = %u \n", c, bits));
      auto endsWith = [&](std::string_view ext) {
        return name->size() >= ext.size() && name->substr(name->size() - ext.size()) == ext;
      };
      char kind = 'B';
      if (endsWith(".asc") || endsWith(".ASC") || endsWith(".txt") || endsWith(".TXT")) {
        kind = 'A';
      } else if (endsWith(".WAV") || endsWith(".wav")) {
        kind = 'W';
        uint32_t chan = 0;
        if (a.GetUInt("chan", chan)) r.SetU8(at(kWavChannel), static_cast<uint8_t>(chan));
      }
      r.SetU8(at(kFileKind), static_cast<uint8_t>(kind));
    }
  }
  streams_.SetDefined(currentStream_);
}

void ImportXml::OnStreamStart(const TagAttributes& a) {
  if (currentStream_ >= kStreamCount) return;
  StreamRecord& r = streams_[currentStream_];
  using namespace stream_field;
  r.SetU8(kRunning, 1);
  r.SetU8(kStarted, 1);
  r.SetU8(kStarted2, 1);
  r.SetU32(kIntervalCopy, r.U32(kInterval));
  std::string data(4 + kStreamRecordBytes + 4, '\0');
  PutU32(data, 0, currentStream_);
  std::memcpy(data.data() + 4, r.data(), kStreamRecordBytes);
  WriteScriptRecord(kScriptStreamStart, data);
  uint32_t enable = 0;
  a.GetUInt("channelenable", enable);
  for (size_t c = 0; c < kStreamChannels; ++c) {
    r.SetU8(StreamRecord::Channel(c, channel_field::kEnabled), (enable >> c) & 1);
  }
  if (r.Text(StreamRecord::Channel(0, channel_field::kWaveName), channel_field::kWaveNameBytes) == "prbs") {
    for (size_t c = 0; c < kStreamChannels; ++c) {
      r.SetText(StreamRecord::Channel(c, channel_field::kWaveName), channel_field::kWaveNameBytes, "prbs");
    }
    r.SetU8(kPrbsState, 255);
  }
  if (extension_ != nullptr) extension_->StartStream(*this, currentStream_);
  for (size_t c = 0; c < kStreamChannels; ++c) Log("Datastream STARTED\n");
}

void ImportXml::OnStreamStop() {
  if (currentStream_ >= kStreamCount) return;
  StreamRecord& r = streams_[currentStream_];
  std::string data(4 + kStreamRecordBytes + 4, '\0');
  PutU32(data, 0, currentStream_);
  std::memcpy(data.data() + 4, r.data(), kStreamRecordBytes);
  WriteScriptRecord(kScriptStreamStop, data);
  r.SetU8(stream_field::kRunning, 0);
  for (size_t c = 0; c < kStreamChannels; ++c) r.SetU8(StreamRecord::Channel(c, channel_field::kEnabled), 0);
  if (extension_ != nullptr) extension_->StopStream(*this, currentStream_);
  Log("Datastream STOPPED\n");
}

}  // namespace nelvo
