#include "nelvo/backend/compiler/traffic_compiler.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/compiler/compiler_extension.h"
#include "nelvo/backend/core/generator_file.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/random.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nelvo {

std::atomic<int> g_CompileReadProgress{0};
std::atomic<int> g_CompileFrameProgress{0};

namespace {

constexpr std::string_view kLogVersionLine = "Kestrix Ver. 1.43 29-10-2017";
constexpr size_t kMaxLine = 511;
constexpr size_t kJoinLimit = 512;
constexpr uint32_t kMaxErrorSlot = 1535;

// Tags begun on a line: a '<' before a name or a '/', outside quoted values
// (comments and the XML declaration are no tags).
size_t TagsOnLine(std::string_view text) {
  size_t n = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted || text[i] != '<' || i + 1 >= text.size()) continue;
    const char c = text[i + 1];
    if (c == '/' || (c >= 'a' && c <= 'z') || c == '_') ++n;
  }
  return n;
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

void WriteLogText(std::FILE* f, std::string_view prefix, std::string_view text) {
  if (f == nullptr) return;
  std::string out(prefix);
  out.reserve(prefix.size() + text.size() + 8);
  for (char c : text) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  std::fwrite(out.data(), 1, out.size(), f);
}

void PutU32(std::string& s, size_t at, uint32_t v) { PutLe32(reinterpret_cast<uint8_t*>(s.data()) + at, v); }

// Bytes that stop a line's copy: line ends, NUL (dropped) and 0x94 (a
// typographic quote).
constexpr bool IsLineStop(char c) { return c == '\r' || c == '\n' || c == '\0' || c == '\x94'; }

// Inline, a literal prefix is compared as the constant it is.
[[gnu::always_inline]] inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The name of a tag kind as the error-insertion log lines spell it.
const char* ErrorInsertionName(TagKind kind) {
  switch (kind) {
    case TagKind::Eclk:
      return "ECLK";
    case TagKind::Eclken:
      return "ECLKEnable";
    case TagKind::Edata:
      return "EDATA";
    case TagKind::Etxen:
      return "ETX Enable";
    default:
      return "ETXOR";
  }
}

}  // namespace

ImportXml::ImportXml(CompilerHost* host, CompilerExtension* extension)
    : host_(host != nullptr ? host : &defaultHost_),
      extension_(extension),
      data_(kMaxFrameSlots, 0),
      driven_(kMaxFrameSlots, 0),
      clockLevel_(kMaxFrameSlots, 0),
      clockEnable_(kMaxFrameSlots, 0),
      txor_(kMaxFrameSlots, 0) {
  codec_.Clear();
  xmlPath_ = "generate.xml";
  xmlFolder_ = platform::Folder("tmp");
  const auto base = platform::BaseFolder();
  logPaths_ = {base / "import_log.txt", base / "import_error.txt", xmlFolder_ / "import_log.txt",
               xmlFolder_ / "import_error.txt"};
}

ImportXml::~ImportXml() {
  FlushLogs();
  for (auto& f : logFiles_) {
    if (f != nullptr) std::fclose(f);
    f = nullptr;
  }
  if (xml_ != nullptr) std::fclose(xml_);
}

void ImportXml::SetXmlPath(std::string_view path) {
  xmlPath_ = platform::NativePath(path);
  xmlFolder_ = xmlPath_.has_parent_path() ? xmlPath_.parent_path() : platform::BaseFolder();
  logPaths_[2] = xmlFolder_ / "import_log.txt";
  logPaths_[3] = xmlFolder_ / "import_error.txt";
}

int ImportXml::GetErrors(std::string& errorFile) const {
  errorFile = logPaths_[1].string();
  return static_cast<int>(errors_);
}

// ---------------------------------------------------------------- logging

void ImportXml::StartLogs() {
  for (size_t i = 0; i < logFiles_.size(); ++i) {
    if (logFiles_[i] != nullptr) std::fclose(logFiles_[i]);
    logFiles_[i] = nullptr;
  }
  for (size_t i = 0; i < logFiles_.size(); ++i) {
    // The second pair may name the same files as the first: one handle each.
    if (i >= 2 && logPaths_[i] == logPaths_[i - 2]) continue;
    logFiles_[i] = platform::Open(logPaths_[i], "wb");
    WriteLogText(logFiles_[i], "", std::string(kLogVersionLine) + "\n\n");
  }
}

void ImportXml::Log(std::string_view text) {
  if (!logging_) return;
  for (size_t i : {0u, 2u}) {
    if (logFiles_[i] == nullptr && !(i == 2 && logPaths_[2] == logPaths_[0])) {
      logFiles_[i] = platform::Open(logPaths_[i], "ab");
    }
    std::FILE* f = logFiles_[i] != nullptr ? logFiles_[i] : logFiles_[i - 2];
    WriteLogText(f, "\t", text);
  }
}

// Into both import_log.txt files whether logging is on or not; not an error.
void ImportXml::LogWarning(std::string_view text) {
  for (size_t i : {0u, 2u}) {
    if (logFiles_[i] == nullptr && !(i == 2 && logPaths_[2] == logPaths_[0])) {
      logFiles_[i] = platform::Open(logPaths_[i], "ab");
    }
    std::FILE* f = logFiles_[i] != nullptr ? logFiles_[i] : logFiles_[i - 2];
    WriteLogText(f, "WARNING - ", text);
  }
}

void ImportXml::LogError(std::string_view text) {
  for (size_t i = 0; i < logFiles_.size(); ++i) {
    const bool shared = i >= 2 && logPaths_[i] == logPaths_[i - 2];
    if (logFiles_[i] == nullptr && !shared) logFiles_[i] = platform::Open(logPaths_[i], "ab");
    std::FILE* f = logFiles_[i] != nullptr ? logFiles_[i] : (shared ? logFiles_[i - 2] : nullptr);
    WriteLogText(f, "ERROR - ", text);
  }
  ++errors_;
}

void ImportXml::LogElementError(std::string_view text) {
  for (const auto& seen : elementErrors_) {
    if (seen == text) return;
  }
  elementErrors_.emplace_back(text);
  LogError(text);
}

void ImportXml::FlushLogs() {
  for (auto* f : logFiles_) {
    if (f != nullptr) std::fflush(f);
  }
}

// ---------------------------------------------------------------- compile

void ImportXml::Compile(int& out) {
  out = 0;
  streams_.Clear();
  errors_ = 0;
  pdmEnabled_ = false;
  imageAddress_ = 0;
  imageFull_ = false;
  inLoop_ = false;
  sawLevel_ = false;
  host_->LoadSettings(hw_, regs_);

  paths_.traceSws = tmpname::BesideXml(xmlPath_, "sws");
  paths_.traceBin = tmpname::BesideXml(xmlPath_, "bin");
  paths_.traceDsc = tmpname::BesideXml(xmlPath_, "dsc");
  paths_.tgFile = tmpname::BesideXml(xmlPath_, "tg");
  loops_.Clear();

  const auto tmp = platform::Folder("tmp");
  if (!script_.Open(tmp / tmpname::kScriptIndex, tmp / tmpname::kScriptStream)) {
    LogError(Format("Cannot create the script files in <%s>\n", tmp.string().c_str()));
    return;
  }
  // The image goes straight into the generator file, behind room for the
  // header that the loop table completes at the end. Without the file the
  // compile goes on, and its end says the generator file was not written.
  tgFile_ = std::make_unique<platform::AtomicFile>(paths_.tgFile);
  image_.Attach(tgFile_->ok() ? tgFile_->file() : nullptr);
  const std::array<uint8_t, kTgHeaderBytes> headerRoom{};
  image_.Put(headerRoom.data(), headerRoom.size());
  host_->SetPaths(paths_);

  // Preamble.
  const std::array<uint8_t, kImagePreambleBytes> preamble = [] {
    std::array<uint8_t, kImagePreambleBytes> p{};
    p.fill(kPreambleByte);
    return p;
  }();
  AppendImage(preamble.data(), preamble.size());

  codec_.SetBuffers(data_.data(), driven_.data(), txor_.data());
  framesEmitted_ = 0;
  g_CompileReadProgress = 0;

  xml_ = platform::Open(xmlPath_, "rb");
  if (xml_ != nullptr) {
    const long long size = platform::FileSize(xmlPath_);
    xmlSize_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    readBuffer_.assign((1 << 16) + 1, 0);
    readPos_ = readEnd_ = 0;
    readConsumed_ = 0;
    std::string_view line;
    std::string_view next;
    std::string spill, nextSpill, joined;
    std::string lower;
    // An element is complete when its last '>' is not inside a value.
    auto complete = [](std::string_view text) {
      const size_t gt = text.rfind('>');
      return gt != std::string_view::npos && !(gt + 1 < text.size() && text[gt + 1] == '"');
    };
    // The shown percentage is stored when it changes, not on every line.
    uint64_t nextPercentAt = 0;
    uint32_t lineNumber = 0;
    while (ReadLine(line, spill)) {
      ++lineNumber;
      const uint32_t firstLine = lineNumber;
      if (xmlSize_ > 0 && readConsumed_ >= nextPercentAt) {
        const uint64_t percent = std::min<uint64_t>(100, readConsumed_ * 100 / xmlSize_);
        g_CompileReadProgress.store(static_cast<int>(percent), std::memory_order_relaxed);
        nextPercentAt = ((percent + 1) * xmlSize_ + 99) / 100;
      }
      // A plain loop: the '<' is mostly the line's first byte, found before a
      // library search is set up.
      if (std::find(line.begin(), line.end(), '<') == line.end()) continue;
      // Join continuation lines until the element's closing '>'; the line is
      // copied first, as reading on may refill the buffer it lies in.
      if (line.size() < kJoinLimit && !complete(line)) {
        joined.assign(line);
        while (joined.size() < kJoinLimit && !complete(joined) && ReadLine(next, nextSpill)) {
          ++lineNumber;
          joined += next;
        }
        line = joined;
      }
      // The buffer only grows: resized to each line's length, it would clear
      // the bytes it gains for every longer line.
      if (lower.size() < line.size()) lower.resize(line.size());
      std::transform(line.begin(), line.end(), lower.begin(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
      });
      const std::string_view lowered(lower.data(), line.size());
      // One element per line is read: say so when a line holds more (after
      // the tag, which may be the one that starts the logs).
      const bool severalTags = TagsOnLine(lowered) > 1;
      auto warnSeveral = [&] {
        if (severalTags)
          LogWarning(Format("line %u holds more than one tag; only the first known one is read\n", firstLine));
      };
      const auto match = FindTrafficTag(lowered);
      if (!match) {
        warnSeveral();
        continue;
      }
      HandleTag(lowered, line, match->kind, parserState_, match->start);
      if (match->start) {
        // "<x .../>" as a formatting tool writes empty elements: its end too,
        // for the elements whose end does something.
        switch (match->kind) {
          case TagKind::Generate:
          case TagKind::Init:
          case TagKind::DataStream:
          case TagKind::Swframe:
          case TagKind::Loop:
            if (EndsSelfClosing(lowered, match->position)) HandleTag(lowered, line, match->kind, parserState_, false);
            break;
          default:
            break;
        }
      }
      warnSeveral();
    }
    std::fclose(xml_);
    xml_ = nullptr;
  }
  if (extension_ != nullptr) extension_->VcdClose(*this);

  // End record: its time fields repeat those of the last record.
  {
    ScriptRecordContext ctx;
    ctx.timeMs = lastRecordMs_;
    ctx.timeNs = lastRecordNs_;
    ctx.inLoop = inLoop_ ? 1 : 0;
    std::memcpy(ctx.controlWord.data(), cw_.raw, 6);
    script_.Write(kScriptEnd, {}, ctx, false);
  }
  script_.Close();
  bool imageOk = image_.Close();
  if (!script_.ok()) LogError("Cannot write the script files\n");

  const CompilerTgState state = host_->TgState();
  GeneratorFileHeader header;
  header.flags = 0;
  header.levelCode = state.levelCode;
  if (sawLevel_) header.levelCode = levelCode_;
  header.levelCodeCopy = state.levelCodeCopy;
  header.boardState = state.boardState;
  header.busHold = hw_.BusHold;
  header.stateWord = state.stateWord;
  header.loops = loops_;
  if (!imageOk || !FinishGeneratorFile(*tgFile_, header)) {
    LogError(Format("Cannot write the generator file <%s>\n", paths_.tgFile.string().c_str()));
  }
  tgFile_.reset();
  if (extension_ != nullptr) extension_->CloseSampleFiles(*this);

  host_->StoreSettings(hw_, regs_);
  host_->SetScriptEndTime(timeMs_, timeNs_);
  g_CompileReadProgress = 100;
  FlushLogs();
}

bool ImportXml::FillReadBuffer() {
  readPos_ = 0;
  // The byte past the data is a NUL: a look at the byte that ended a search
  // at the data's end sees no stale line end.
  readEnd_ = std::fread(readBuffer_.data(), 1, readBuffer_.size() - 1, xml_);
  readBuffer_[readEnd_] = '\0';
  return readEnd_ > 0;
}

size_t ImportXml::NextLineStop(size_t limit) {
  const char* const bytes = readBuffer_.data();
  size_t at = readPos_;
#ifdef __SSE2__
  // Sixteen bytes at a time against the four stop bytes: a line is a hundred
  // bytes or so, and the library's search for a set of bytes is slower.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  const __m128i quote = _mm_set1_epi8('\x94');
  for (; at + 16 <= limit; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                       _mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, quote)));
    // Bit i of the mask: byte i of the block is a stop.
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  while (at < limit && !IsLineStop(bytes[at])) ++at;
  return at;
}

size_t ImportXml::PastLineFeed(size_t at, unsigned char end) const {
  // "\r\n" ends one line: the empty line between the two would be skipped.
  return end == '\r' && at < readEnd_ && readBuffer_[at] == '\n' ? at + 1 : at;
}

bool ImportXml::ReadLine(std::string_view& line, std::string& spill) {
  if (readPos_ < readEnd_) {
    const size_t limit = std::min(readEnd_, readPos_ + kMaxLine);
    const size_t end = NextLineStop(limit);
    const size_t length = end - readPos_;
    const unsigned char stop = static_cast<unsigned char>(readBuffer_[end]);
    // A full-length line, or one ended by a line end before the buffer's end.
    if (length >= kMaxLine || (end < readEnd_ && (stop == '\r' || stop == '\n'))) {
      line = std::string_view(readBuffer_.data() + readPos_, length);
      // Worked out first, so that each member is written once a line.
      const size_t next = length < kMaxLine ? PastLineFeed(end + 1, stop) : end;
      readConsumed_ += next - readPos_;
      readPos_ = next;
      return true;
    }
  }
  // A line across the buffer's end or with bytes to drop or replace.
  const bool any = ReadLinePieces(spill);
  line = spill;
  return any;
}

bool ImportXml::ReadLinePieces(std::string& line) {
  line.clear();
  bool any = false;
  while (true) {
    if (readPos_ == readEnd_ && !FillReadBuffer()) return any;
    any = true;
    // The run of bytes kept as they are, up to the line's limit, in one go.
    const size_t limit = std::min(readEnd_, readPos_ + (kMaxLine - line.size()));
    const size_t end = NextLineStop(limit);
    line.append(readBuffer_.data() + readPos_, end - readPos_);
    readConsumed_ += end - readPos_;
    readPos_ = end;
    if (line.size() >= kMaxLine) return true;
    if (readPos_ == readEnd_) continue;
    const unsigned char c = static_cast<unsigned char>(readBuffer_[readPos_++]);
    ++readConsumed_;
    if (c == '\r' || c == '\n') {
      const size_t next = PastLineFeed(readPos_, c);
      readConsumed_ += next - readPos_;
      readPos_ = next;
      return true;
    }
    if (c == 0) continue;
    line.push_back('"');  // 0x94, a typographic quote
    if (line.size() >= kMaxLine) return true;
  }
}

// ---------------------------------------------------------------- output

bool ImportXml::ReserveImage(uint64_t bytes) {
  if (static_cast<uint64_t>(imageAddress_) + bytes <= kMaxImageBytes) return true;
  if (!imageFull_) {
    imageFull_ = true;
    LogError(Format("Generator image full (max = %u bytes), the rest is not compiled\n",
                    static_cast<unsigned>(kMaxImageBytes)));
  }
  return false;
}

bool ImportXml::AppendImage(const uint8_t* bytes, size_t n) {
  if (n == 0) return true;
  if (!ReserveImage(n)) return false;
  image_.Put(bytes, n);
  imageAddress_ += static_cast<uint32_t>(n);
  return true;
}

void ImportXml::AppendRepeated(uint8_t byte, uint64_t count) {
  if (!ReserveImage(count)) return;
  std::array<uint8_t, 4096> chunk;
  chunk.fill(byte);
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, chunk.size()));
    AppendImage(chunk.data(), n);
    count -= n;
  }
}

void ImportXml::WriteScriptRecord(uint8_t kind, std::string_view data) {
  ScriptRecordContext ctx;
  ctx.timeMs = lastRecordMs_ = timeMs_;
  ctx.timeNs = lastRecordNs_ = timeNs_;
  ctx.inLoop = inLoop_ ? 1 : 0;
  std::memcpy(ctx.controlWord.data(), cw_.raw, 6);
  script_.Write(kind, data, ctx);
}

void ImportXml::WriteInfoRecord(uint8_t kind, const std::string& text) {
  std::string data(kInfoTextBytes, '\0');
  std::memcpy(data.data(), text.data(), std::min(text.size(), kInfoTextBytes - 1));
  WriteScriptRecord(kind, data);
}

// ---------------------------------------------------------------- tags

void ImportXml::HandleTag(std::string_view lower, std::string_view written, TagKind kind, int& parserState,
                          bool start) {
  if (!start) {
    switch (kind) {
      case TagKind::Generate:
        if (extension_ != nullptr) extension_->VcdClose(*this);
        Log("End\n");
        parserState = 0;
        return;
      case TagKind::Init:
        OnInitEnd();
        return;
      case TagKind::DataStream:
        streamOpen_ = false;
        Log("Datastream END ------------\n\n");
        return;
      case TagKind::Swframe:
        EmitFrames();
        parserState = 5;
        return;
      case TagKind::Loop:
        OnLoopEnd();
        return;
      case TagKind::Unknown: {
        const size_t p = lower.find("</");
        Log(Format("UNKNOWN XML TAG %s\n", std::string(written.substr(p == std::string_view::npos ? 0 : p)).c_str()));
        return;
      }
      default:
        return;
    }
  }
  // End tags carry no attributes: only start tags are indexed.
  const TagAttributes a(lower, written);
  switch (kind) {
    case TagKind::Generate:
      ResetForGenerate();
      parserState = 5;
      return;
    case TagKind::Init:
      Log("-------  INIT ------\n");
      WriteInfoRecord(kScriptDescription, Format("Script filename   : %s\n", xmlPath_.string().c_str()));
      return;
    case TagKind::Comment:
    case TagKind::Creator:
    case TagKind::CreationDate:
    case TagKind::ModificationDate:
    case TagKind::Description:
      OnInfo(kind, a);
      return;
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
    case TagKind::Clock:
      OnClock(a);
      return;
    case TagKind::Vcd:
      OnVcd(a);
      return;
    case TagKind::Output:
      OnOutput(a);
      return;
    case TagKind::Board:
      OnBoard(a);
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
    case TagKind::DataStream:
      OnDataStream(a);
      return;
    case TagKind::Structure:
      OnStructure(a);
      return;
    case TagKind::Content:
      OnContent(a);
      return;
    case TagKind::Start:
      OnStreamStart(a);
      return;
    case TagKind::Stop:
      OnStreamStop();
      return;
    case TagKind::Swframe:
      OnFrameStart(a);
      parserState = 10;
      return;
    case TagKind::ControlWord:
      OnControlWord(a);
      return;
    case TagKind::Reset:
      OnReset(a);
      return;
    case TagKind::ClockPause:
      OnClockPause(a);
      return;
    case TagKind::Loop:
      OnLoopStart(a);
      return;
    case TagKind::Eclk:
    case TagKind::Eclken:
    case TagKind::Edata:
    case TagKind::Etxen:
    case TagKind::Etxor:
      OnErrorInsertion(kind, a);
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
    case TagKind::Accepted:
      return;
    case TagKind::Unknown: {
      const size_t p = lower.find('<');
      Log(Format("UNKNOWN XML TAG %s\n", std::string(written.substr(p == std::string_view::npos ? 0 : p)).c_str()));
      return;
    }
  }
}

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
    // Created empty; an existing file of that name is left as it is.
    const auto path = platform::NativePath(*name);
    if (!platform::Exists(path)) {
      if (std::FILE* f = platform::Open(path, "wb")) std::fclose(f);
    }
  }
}

// ---------------------------------------------------------------- frames

void ImportXml::ResetSlotArrays() {
  // Slots past the frame (and past the control word's 48 rows) are never read.
  // OnFrameStart keeps them within the arrays. (Told that bound, the compiler
  // clears the arrays with `rep stos`, which takes several times as long for
  // a frame's hundred slots as the library's memset.)
  const size_t used = static_cast<size_t>(std::max<uint32_t>(rows_, 48)) * cols_;
  std::fill_n(data_.begin(), used, 0);
  std::fill_n(driven_.begin(), used, 0);
  slotsClear_ = true;
  // The tx-or and clock arrays feed only the VCD file, which the extension
  // writes: without one they are not kept.
  if (extension_ == nullptr) return;
  std::fill_n(txor_.begin(), used, 0);
  // The clock is high in even slots: copied from a pattern made once.
  static const std::vector<uint8_t> kClockPattern = [] {
    std::vector<uint8_t> p(kMaxFrameSlots);
    for (size_t s = 0; s < p.size(); ++s) p[s] = (s & 1) ? 0 : 1;
    return p;
  }();
  std::copy_n(kClockPattern.begin(), used, clockLevel_.begin());
  std::fill_n(clockEnable_.begin(), used, 1);
}

void ImportXml::OnFrameStart(const TagAttributes& a) {
  elementErrors_.clear();
  errorMarker_ = false;
  randDevice_.on = randRegister_.on = randData_.on = false;
  cw_.preq = cw_.nak = cw_.ack = 0;
  a.GetFlag("preq", cw_.preq);
  a.GetFlag("nak", cw_.nak);
  a.GetFlag("ack", cw_.ack);
  a.GetFlag("phy", cw_.phySync);
  parityValid_ = true;
  if (auto p = a.Lower("parity")) {
    if (!p->empty() && p->front() >= 'a' && p->front() <= 'z' && p->front() != 'v') parityValid_ = false;
  }
  cw_.parity = parityValid_ ? 1 : 0;
  const auto ss = a.Lower("staticsync");
  if (!ss || StartsWith(*ss, "a")) {
    cw_.staticSync = kStaticSyncValue;
  } else {
    cw_.staticSync = ParseAttrNumber(*ss);
    if (logging_) Log(Format("!! Forced Static Sync --> 0x%03x \n", cw_.staticSync));
  }
  const auto ds = a.Lower("dynamicsync");
  if (!ds || StartsWith(*ds, "v") || StartsWith(*ds, "a")) {
    dynMode_ = kDynAuto;
  } else if (StartsWith(*ds, "invalid1")) {
    dynMode_ = kDynInvalid1;
  } else if (StartsWith(*ds, "invalid2")) {
    dynMode_ = kDynInvalid2;
  } else if (StartsWith(*ds, "invalid")) {
    dynMode_ = kDynForced;
    dynForced_ = 0;
  } else {
    dynMode_ = kDynForced;
    dynForced_ = static_cast<uint8_t>(ParseAttrNumber(*ds));
  }
  a.GetUInt("repeat", repeat_);
  uint32_t rows = rows_;
  uint32_t cols = cols_;
  a.GetUInt("rows", rows);
  a.GetUInt("cols", cols);
  // The slot arrays hold 4096 slots, and the control word needs 48 rows of
  // column 0 whatever the frame's own row count.
  const uint64_t slots = static_cast<uint64_t>(rows) * cols;
  const uint64_t reach = static_cast<uint64_t>(std::max<uint32_t>(rows, 48)) * cols;
  if (slots == 0) {
    // Nothing to place and nothing to play: the repeat count would spin idle.
    frameShapeValid_ = false;
    LogError(Format("Frame of %u rows x %u cols has no slots, frame skipped\n", rows, cols));
  } else if (slots > kMaxFrameSlots || reach > kMaxFrameSlots) {
    frameShapeValid_ = false;
    LogError(Format("Frame of %u rows x %u cols exceeds %u slots, frame skipped\n", rows, cols,
                    static_cast<unsigned>(kMaxFrameSlots)));
  } else {
    frameShapeValid_ = true;
    rows_ = rows;
    cols_ = cols;
  }
  ResetSlotArrays();
}

void ImportXml::OnControlWord(const TagAttributes& a) {
  // The address and data fields are each a number, or "rand" with the min
  // and max that follow it. A random range with no value between its ends
  // skips the whole control word, so the ranges are read and checked before
  // anything changes; then the fields go straight into the control word
  // (a copy written byte by byte and read back whole stalls the processor).
  struct Field {
    std::string_view name;  // its length known here: no count of its letters per lookup
    RandomRange& range;
    uint32_t defaultMax;  // of a random range; also the mask of a number
  };
  const Field fields[3] = {
      {"deviceaddress", randDevice_, 255}, {"registeraddress", randRegister_, 0xFFFF}, {"data", randData_, 255}};
  size_t values[3];        // offset of each value, or npos when missing
  RandomRange randoms[3];  // the ranges of those that are "rand"
#pragma GCC unroll 3
  for (size_t i = 0; i < 3; ++i) {
    const size_t v = values[i] = a.Find(fields[i].name);
    if (v == std::string_view::npos || !StartsWith(a.lower().substr(v), "rand")) continue;
    RandomRange& range = randoms[i];
    range = {true, 0, fields[i].defaultMax};
    const size_t mn = a.Find("min", v);
    const size_t mx = a.Find("max", v);
    if (mn != std::string_view::npos) range.min = a.NumberAt(mn);
    if (mx != std::string_view::npos) range.max = a.NumberAt(mx);
    if (range.max <= range.min) {
      // No value lies between them: a draw would divide by zero.
      LogError(Format("Random range of %s: max %u is not above min %u, control word skipped\n", fields[i].name.data(),
                      range.max, range.min));
      return;
    }
  }

  DecodedControlWord& w = cw_;
  w.breq = w.ssp = w.brel = w.pingReserved = 0;
  std::fill(std::begin(w.slaveStatus), std::end(w.slaveStatus), 0);
  w.invalidAddress = 0;
  w.invalidData = 0;
  a.GetFlag("breq", w.breq);
  a.GetFlag("ssp", w.ssp);
  a.GetFlag("brel", w.brel);
  a.GetFlag("reservedbitinping", w.pingReserved);
  static constexpr std::string_view kSlaveStatus[12] = {"slvstat0", "slvstat1", "slvstat2",  "slvstat3",
                                                    "slvstat4", "slvstat5", "slvstat6",  "slvstat7",
                                                    "slvstat8", "slvstat9", "slvstat10", "slvstat11"};
  // A missing name costs a look at one free slot of the line's name table,
  // far less than searching the line for "slvstat" first. Unrolled, the loop
  // looks the names up as the constants they are.
#pragma GCC unroll 12
  for (int i = 0; i < 12; ++i) {
    uint32_t s;
    if (a.GetUInt(kSlaveStatus[i], s)) w.slaveStatus[i] = static_cast<uint8_t>(s & 3);
  }
  if (auto op = a.Lower("opcode")) {
    if (StartsWith(*op, "read")) {
      w.opCode = kOpRead;
    } else if (StartsWith(*op, "write")) {
      w.opCode = kOpWrite;
    } else if (StartsWith(*op, "ping")) {
      w.opCode = kOpPing;
    } else {
      w.opCode = static_cast<uint8_t>(ParseAttrNumber(*op) & 7);
    }
  }
  uint32_t r;
  if (a.GetUInt("reserved1", r)) w.invalidAddress = r & 0xFFFFF;
  if (a.GetUInt("reserved2", r)) w.invalidData = r & 0xFF;

  // A missing field keeps its number or range; a number ends the range.
  uint32_t numbers[3] = {w.deviceAddress, w.registerAddress, w.data};
  for (size_t i = 0; i < 3; ++i) {
    if (values[i] == std::string_view::npos) continue;
    if (randoms[i].on) {
      fields[i].range = randoms[i];
    } else {
      fields[i].range.on = false;
      numbers[i] = a.NumberAt(values[i]) & fields[i].defaultMax;
    }
  }
  w.deviceAddress = static_cast<uint8_t>(numbers[0]);
  w.registerAddress = numbers[1];
  w.data = static_cast<uint8_t>(numbers[2]);
}

void ImportXml::EmitFrames() {
  const uint32_t repeat = repeat_;
  repeat_ = 1;
  if (!frameShapeValid_) return;
  const uint64_t frameBytes = FrameImageBytes(rows_, cols_, gear_);
  if (frameBytes > kFrameBufferBytes) {
    LogElementError(Format("Frame of %u rows x %u cols at clock gear %u needs %llu bytes, more than the "
                           "%u-byte frame buffer: frame skipped\n",
                           rows_, cols_, gear_, static_cast<unsigned long long>(frameBytes),
                           static_cast<unsigned>(kFrameBufferBytes)));
    return;
  }
  const size_t slots = static_cast<size_t>(rows_) * cols_;
  const bool wrongParity = this->wrongParity();
  // A frame's play time in ns, the same for every repeat (slotPs_ follows
  // the bus clock wherever that is set).
  const double frameNs = static_cast<double>(slots) * slotPs_ / 1000.0;
  for (uint32_t k = 0; k < repeat; ++k) {
    if (!ReserveImage(frameBytes)) break;
    g_CompileFrameProgress.store(static_cast<int>(static_cast<uint64_t>(k) * 100 / repeat), std::memory_order_relaxed);
    if (!slotsClear_) {
      std::fill_n(data_.begin(), slots, 0);
      std::fill_n(driven_.begin(), slots, 0);
    }
    slotsClear_ = false;
    if (cw_.opCode == kOpRead || cw_.opCode == kOpWrite) {
      if (randDevice_.on) {
        cw_.deviceAddress = static_cast<uint8_t>(
            randDevice_.min + static_cast<uint32_t>(platform::Rand15()) % (randDevice_.max - randDevice_.min));
      }
      if (randRegister_.on) {
        cw_.registerAddress =
            randRegister_.min + static_cast<uint32_t>(platform::Rand15()) % (randRegister_.max - randRegister_.min);
      }
      if (randData_.on) {
        cw_.data = static_cast<uint8_t>(randData_.min +
                                        static_cast<uint32_t>(platform::Rand15()) % (randData_.max - randData_.min));
      }
    }
    const uint8_t entry = g_DynamicSyncTable[dynIndex_];
    switch (dynMode_) {
      case kDynAuto:
        cw_.dynamicSync = entry;
        break;
      case kDynInvalid1:
        cw_.dynamicSync = entry ^ 1;
        break;
      case kDynInvalid2:
        cw_.dynamicSync = entry ^ 3;
        break;
      case kDynForced:
        cw_.dynamicSync = dynForced_;
        break;
    }
    dynIndex_ = NextDynamicSyncIndex(dynIndex_);
    ControlWord::Encode(cw_);
    codec_.PlaceBits(cw_.raw, static_cast<int>(cols_));
    if (extension_ != nullptr) extension_->FillStreams(*this);
    if (k == 0 && frameRecords_) {
      ScriptRecordContext ctx;
      ctx.timeMs = lastRecordMs_ = timeMs_;
      ctx.timeNs = lastRecordNs_ = timeNs_;
      ctx.inLoop = inLoop_ ? 1 : 0;
      std::memcpy(ctx.controlWord.data(), cw_.raw, 6);
      script_.WriteFrame({rows_, cols_, framesEmitted_, repeat},
                         std::string_view(reinterpret_cast<const char*>(data_.data()), slots), ctx);
    }
    // Encoded straight into the image's buffer; without a generator file
    // only the address moves on.
    static_assert(kFrameBufferBytes < BufferedWriter::kDefaultCapacity, "a frame fits the image's buffer");
    if (uint8_t* room = image_.Extend(static_cast<size_t>(frameBytes))) {
      EncodeFrame(data_.data(), rows_, cols_, gear_, wrongParity, room);
    }
    imageAddress_ += static_cast<uint32_t>(frameBytes);
    if (extension_ != nullptr) extension_->VcdFrame(*this);
    ++framesEmitted_;
    const double ns = std::trunc(static_cast<double>(timeNs_) + frameNs);
    const uint64_t total = static_cast<uint64_t>(ns);
    timeMs_ += static_cast<uint32_t>(total / 1000000);
    timeNs_ = static_cast<uint32_t>(total % 1000000);
  }
  g_CompileFrameProgress.store(0, std::memory_order_relaxed);
}

void ImportXml::OnReset(const TagAttributes& a) {
  Log("\n\tBUS RESET   Nbc=xxx \n");
  a.GetUInt("nbc", nbc_);
  Log(Format("\n\tBUS RESET Ncb %u \n", nbc_));
  if (vcd_.enabled && extension_ != nullptr) extension_->VcdBusReset(*this);
  AppendRepeated(kBusResetByte, nbc_);
  WriteScriptRecord(kScriptBusReset, {});
}

void ImportXml::OnClockPause(const TagAttributes& a) {
  uint32_t restart;
  if (!a.GetUInt("restart", restart)) return;
  uint32_t stopping = 0;
  a.GetUInt("stopping", stopping);
  Log(Format("\n\tClock Pause Nr of Frames to wait = %u  insert stopping frame %u\n", restart, stopping));
  const uint64_t frame = static_cast<uint64_t>(rows_) * cols_ / 2;
  if (ReserveImage(frame * ((stopping == 1 ? 1 : 0) + static_cast<uint64_t>(restart)))) {
    if (stopping == 1) AppendRepeated(kPauseStopByte, frame);
    AppendRepeated(kPauseIdleByte, frame * restart);
  }
  std::string data(8, '\0');
  PutU32(data, 0, restart);
  PutU32(data, 4, stopping);
  WriteScriptRecord(kScriptClockPause, data);
}

void ImportXml::OnLoopStart(const TagAttributes& a) {
  loopRepeats_ = 0;
  loopStart_ = imageAddress_;
  auto v = a.Lower("repeat");
  if (!v) return;
  if (StartsWith(*v, "infinite") || StartsWith(*v, "-1")) {
    loopRepeats_ = kLoopForever;
  } else {
    loopRepeats_ = ParseAttrNumber(*v);
  }
  if (loopRepeats_ == 0) return;
  if (loopRepeats_ == kLoopForever) {
    Log(Format("LOOP START   start address 0x%x, loops = INFINITE SetTrigger (%d), NextIdx = %d\n", loopStart_, 0,
               loops_.count));
  } else {
    Log(Format("LOOP START   start address 0x%x, loops = %u SetTrigger (%d), NextIdx = %d\n", loopStart_,
               loopRepeats_, 0, loops_.count));
  }
  std::string data(4, '\0');
  PutU32(data, 0, loopRepeats_);
  WriteScriptRecord(kScriptLoopStart, data);
  inLoop_ = true;
}

void ImportXml::OnLoopEnd() {
  if (loops_.count >= static_cast<int>(kMaxLoops) || loopRepeats_ == 0) {
    LogError(Format("Too much entries for the LCB block (max = %d) or m_StartLoopNumber is 0?? (%u)\n",
                    static_cast<int>(kMaxLoops), loopRepeats_));
    return;
  }
  LoopControlEntry& e = loops_.entries[static_cast<size_t>(loops_.count)];
  e.CompareAddress = imageAddress_;
  e.GoToAddress = loopStart_;
  e.Loops = loopRepeats_;
  Log(Format("LOOP END  g_LCB[ %d].CompareAddress = 0x%x, g_LCB[ g_LCBIdx].GoToAddress 0x%x, loops = %u\n",
             loops_.count, e.CompareAddress, e.GoToAddress, e.Loops));
  inLoop_ = false;
  WriteScriptRecord(kScriptLoopEnd, {});
  ++loops_.count;
  // An end without a new start must not repeat the same entry.
  loopRepeats_ = 0;
}

void ImportXml::OnErrorInsertion(TagKind kind, const TagAttributes& a) {
  const int which = static_cast<int>(kind) - static_cast<int>(TagKind::Eclken);
  ErrorInsertionTable& table = errorTables_[static_cast<size_t>(which)];
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t val = 0;
  a.GetUInt("startslot", first);
  a.GetUInt("endslot", last);
  first = std::min(first, kMaxErrorSlot);
  last = std::min(last, kMaxErrorSlot);
  uint32_t set = 0;
  uint32_t clear = 0;
  if (a.GetUInt("val", val)) {
    set = val;
    clear = ~val & 0xF;
  }
  a.GetUInt("set", set);
  a.GetUInt("clr", clear);
  set &= 0xF;
  clear &= 0xF;
  for (uint32_t s = first; s <= last; ++s) {
    uint8_t& sb = table.set[s / 2];
    uint8_t& cb = table.clear[s / 2];
    if (s & 1) {
      sb = static_cast<uint8_t>((sb & 0xF0) | set);
      cb = static_cast<uint8_t>((cb & 0xF0) | clear);
    } else {
      sb = static_cast<uint8_t>((sb & 0x0F) | (set << 4));
      cb = static_cast<uint8_t>((cb & 0x0F) | (clear << 4));
    }
  }
  errorMarker_ = true;
  Log(Format("\n\tError insert %s StartSlot %u EndSlot %u Val 0x%1x Set 0x%1x Clear 0x%1x\n",
             ErrorInsertionName(kind), first, last, val, set, clear));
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

// ---------------------------------------------------------------- streams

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
  using namespace stream_field;
  uint32_t v;
  if (a.GetUInt("channels", v)) r.SetU32(kChannels, v);
  if (a.GetUInt("interval", v)) r.SetU32(kInterval, v);
  if (a.GetUInt("hstart", v)) r.SetU8(kHStart, static_cast<uint8_t>(v));
  if (a.GetUInt("hstop", v)) r.SetU8(kHStop, static_cast<uint8_t>(v));
  if (a.GetUInt("offset", v)) r.SetU32(kOffset, v);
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
    r.SetU32(at(kOffset), static_cast<uint32_t>(offset));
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
