#include "nelvo/backend/compiler/traffic_compiler.h"

// The compile's frame: logs, the line reader, the image and script output
// and the dispatch of each tag to its family's handler (the handlers are in
// traffic_compiler_{settings,frames,loops,streams}.cpp).
#include <algorithm>
#include <bit>
#include <cstring>

#include "nelvo/backend/compiler/compiler_extension.h"
#include "nelvo/backend/compiler/traffic_compiler_text.h"
#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/core/tmp_names.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nelvo {

std::atomic<int> g_CompileReadProgress{0};
std::atomic<int> g_CompileFrameProgress{0};

using compiler_text::Format;
using compiler_text::PutU32;
using compiler_text::StartsWith;

namespace {

constexpr std::string_view kLogVersionLine = "Kestrix Ver. 1.43 29-10-2017";
constexpr size_t kMaxLine = 511;
constexpr size_t kJoinLimit = 512;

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

// Bytes that stop a line's copy: line ends, NUL (dropped) and 0x94 (a
// typographic quote).
constexpr bool IsLineStop(char c) { return c == '\r' || c == '\n' || c == '\0' || c == '\x94'; }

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
    // The compile's own logs: never written through a link or into a FIFO.
    logFiles_[i] = platform::OpenOwnFile(logPaths_[i], "wb");
    WriteLogText(logFiles_[i], "", std::string(kLogVersionLine) + "\n\n");
  }
}

void ImportXml::Log(std::string_view text) {
  if (!logging_) return;
  for (size_t i : {0u, 2u}) {
    if (logFiles_[i] == nullptr && !(i == 2 && logPaths_[2] == logPaths_[0])) {
      logFiles_[i] = platform::OpenOwnFile(logPaths_[i], "ab");
    }
    std::FILE* f = logFiles_[i] != nullptr ? logFiles_[i] : logFiles_[i - 2];
    WriteLogText(f, "\t", text);
  }
}

// Into both import_log.txt files whether logging is on or not; not an error.
void ImportXml::LogWarning(std::string_view text) {
  for (size_t i : {0u, 2u}) {
    if (logFiles_[i] == nullptr && !(i == 2 && logPaths_[2] == logPaths_[0])) {
      logFiles_[i] = platform::OpenOwnFile(logPaths_[i], "ab");
    }
    std::FILE* f = logFiles_[i] != nullptr ? logFiles_[i] : logFiles_[i - 2];
    WriteLogText(f, "WARNING - ", text);
  }
}

void ImportXml::LogError(std::string_view text) {
  for (size_t i = 0; i < logFiles_.size(); ++i) {
    const bool shared = i >= 2 && logPaths_[i] == logPaths_[i - 2];
    if (logFiles_[i] == nullptr && !shared) logFiles_[i] = platform::OpenOwnFile(logPaths_[i], "ab");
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

  xml_ = platform::OpenRegular(xmlPath_, "rb");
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
      // The image is full: the rest is not compiled.
      if (imageFull_) break;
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
    case TagKind::SyncLoss:
    case TagKind::Pdm:
    case TagKind::Pxmo:
    case TagKind::Logging:
    case TagKind::Framer:
    case TagKind::FpgaRead:
    case TagKind::FpgaWrite:
      OnBusSetting(kind, a);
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
    case TagKind::Accepted:
      return;
    case TagKind::Unknown: {
      const size_t p = lower.find('<');
      Log(Format("UNKNOWN XML TAG %s\n", std::string(written.substr(p == std::string_view::npos ? 0 : p)).c_str()));
      return;
    }
  }
}

}  // namespace nelvo
