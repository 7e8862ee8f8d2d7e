#pragma once
// Fixture of the capture tests: the board thread and the write thread on the
// simulated unit with a stepped clock, traffic compiled from XML, and the
// frames read back from the converted trace.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/core/bus_parity.h"
#include "nelvo/backend/core/compiler_script_files.h"
#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/core/raw_record.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/file_thread.h"
#include "nelvo/backend/session/write_thread.h"
#include "nelvo/backend/unit/board_generator.h"
#include "platform/base.h"
#include "platform/files.h"
#include "tests/nelvo/backend/unit/test_board_support.h"

namespace qvo::test {

// Whole raw records behind the header of a raw capture file, up to the
// first one cut short.
inline size_t WholeRawRecords(const std::filesystem::path& path) {
  const std::string raw = platform::ReadFile(path).value_or("");
  const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
  size_t records = 0;
  for (size_t at = nelvo::kRawHeaderBytes; at + nelvo::kRawHeadBytes <= raw.size(); ++records) {
    const size_t length = nelvo::RawDataBytes(bytes + at) + nelvo::kRawHeadBytes + nelvo::kRawTailBytes;
    if (at + length > raw.size() || std::memcmp(bytes + at + length - 3, nelvo::kRawMarker, 3) != 0) break;
    at += length;
  }
  return records;
}

struct SimClock {
  SimClock() {
    void* h = Sim().handle;
    setStepped = reinterpret_cast<void (*)(int)>(h ? ::dlsym(h, "qvosim_SetSteppedClock") : nullptr);
    step = reinterpret_cast<void (*)(uint64_t)>(h ? ::dlsym(h, "qvosim_Step") : nullptr);
    framesSeen = reinterpret_cast<uint64_t (*)()>(h ? ::dlsym(h, "qvosim_FramesSeen") : nullptr);
    stepOnAccess =
        reinterpret_cast<void (*)(uint32_t, uint64_t)>(h ? ::dlsym(h, "qvosim_StepOnAccess") : nullptr);
  }
  void (*setStepped)(int) = nullptr;
  void (*step)(uint64_t) = nullptr;
  uint64_t (*framesSeen)() = nullptr;
  void (*stepOnAccess)(uint32_t, uint64_t) = nullptr;
};

inline SimClock& Clock() {
  static SimClock clock;
  return clock;
}

// A frame as the trace or the image holds it.
struct BusFrame {
  uint32_t rows = 0, cols = 0;
  std::string bits;  // one '0'/'1' per slot
  bool operator==(const BusFrame&) const = default;
};

inline void PrintTo(const BusFrame& f, std::ostream* os) { *os << f.rows << "x" << f.cols << " " << f.bits; }

inline uint32_t GetU32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}

// The frames the compiler emitted, in play order: the script files give the
// sequence (frames with their repeat counts, loops, resets), the image their
// bits. A loop's body plays as often as its count says. The PAR slot holds
// what the unit puts on the bus: the parity bit computed over the frames in
// play order, inverted where the image marks wrong parity.
// The records of the compiler's script file: frames with their repeat
// counts, loops (count in `loops`), resets and clock pauses (frames to wait
// in `loops`, the stopping frame flag).
struct ScriptRec {
  uint8_t kind;
  uint32_t rows, cols, repeat, loops, stopping;
};
inline std::vector<ScriptRec> ReadScriptRecords(const std::filesystem::path& tmp) {
  const std::string sws = platform::ReadFile(tmp / "script.sws").value_or("");
  std::vector<ScriptRec> recs;
  for (size_t at = 0; at + 44 <= sws.size();) {
    const uint32_t length = GetU32(sws, at + 8);
    ScriptRec r{static_cast<uint8_t>(sws[at + 1]), GetU32(sws, at + 4), static_cast<uint8_t>(sws[at + 2]),
                GetU32(sws, at + 28), length >= 4 ? GetU32(sws, at + 44) : 0,
                length >= 8 ? GetU32(sws, at + 48) : 0};
    recs.push_back(r);
    at += 44 + length;
  }
  return recs;
}

inline std::vector<BusFrame> EmittedFrames(const std::filesystem::path& tmp, const nelvo::GeneratorProgram& program) {
  using Rec = ScriptRec;
  const std::vector<Rec> recs = ReadScriptRecords(tmp);
  std::vector<BusFrame> out;
  uint32_t addr = nelvo::kImagePreambleBytes;
  nelvo::BusParity parity;
  auto play = [&](size_t from, size_t to, auto& self) -> void {
    for (size_t i = from; i < to; ++i) {
      const Rec& r = recs[i];
      if (r.kind == nelvo::kScriptFrame) {
        for (uint32_t k = 0; k < r.repeat; ++k) {
          BusFrame f{r.rows, r.cols, {}};
          for (uint32_t b = 0; b < r.rows * r.cols / 2; ++b) {
            const uint8_t byte = program.image[addr + b];
            f.bits += (byte & 1) ? '1' : '0';
            f.bits += (byte & 0x10) ? '1' : '0';
          }
          const size_t parSlot = nelvo::BusParity::ParSlot(r.cols);
          if (f.bits.size() > parSlot) {
            // Wrong parity: bit 2 of the nibble of row 44, column 1.
            const size_t marker = nelvo::BusParity::WindowStart(r.cols);
            const bool wrong = ((program.image[addr + marker / 2] >> (4 * (marker % 2))) & 4) != 0;
            std::vector<uint8_t> slots(f.bits.size());
            for (size_t s = 0; s < slots.size(); ++s) slots[s] = f.bits[s] == '1';
            const uint8_t par =
                parity.Frame(slots.data(), r.rows, r.cols,
                             wrong ? nelvo::BusParity::Par::kInverted : nelvo::BusParity::Par::kComputed);
            f.bits[parSlot] = static_cast<char>('0' + (par ^ (wrong ? 1 : 0)));
          }
          addr += r.rows * r.cols / 2;
          out.push_back(f);
        }
      } else if (r.kind == nelvo::kScriptBusReset) {
        addr += nelvo::kDefaultNbc;
      } else if (r.kind == nelvo::kScriptClockPause) {
        // Frames to wait (the loops field) plus the stopping frame, of the
        // shape last played.
        const uint32_t slots = out.empty() ? 96 : out.back().rows * out.back().cols;
        addr += (r.loops + (r.stopping == 1 ? 1 : 0)) * slots / 2;
      } else if (r.kind == nelvo::kScriptLoopStart) {
        size_t end = i + 1;
        while (end < to && recs[end].kind != nelvo::kScriptLoopEnd) ++end;
        const uint32_t start = addr;
        for (uint32_t n = 0; n < r.loops; ++n) {
          addr = start;
          self(i + 1, end, self);
        }
        i = end;
      }
    }
  };
  play(0, recs.size(), play);
  return out;
}

struct TraceContents {
  std::vector<BusFrame> frames;
  std::vector<nelvo::TraceRecordHead> heads;  // every record, in order
  int Count(uint8_t kind) const {
    int n = 0;
    for (const auto& h : heads) n += h.kind == kind;
    return n;
  }
};

inline TraceContents ReadTrace(const std::filesystem::path& path) {
  TraceContents t;
  nelvo::TraceReader reader;
  if (!reader.Open(path)) return t;
  nelvo::TraceRecord rec;
  while (reader.Next(rec) == nelvo::TraceReadStatus::kRecord) {
    t.heads.push_back(rec.head);
    if (rec.head.kind != nelvo::kKindFrame) continue;
    BusFrame f{rec.head.rows, rec.head.columns, {}};
    for (uint8_t b : rec.payload) f.bits += (b & 1) ? '1' : '0';
    t.frames.push_back(f);
  }
  return t;
}

// Stands in for the live decoder: keeps what it was handed.
struct RecordingLiveSink : nelvo::LiveMessageSink {
  void Reset() override { ++resets; }
  void AddMessage(const uint8_t record[nelvo::kLiveRecordBytes], uint32_t ms, uint32_t ns) override {
    // A held sink stands for a decoder that lags behind the capture.
    if (hold.load()) ++held;
    while (hold.load()) platform::SleepMs(1);
    std::lock_guard<std::mutex> lock(mutex);
    records.emplace_back(reinterpret_cast<const char*>(record), nelvo::kLiveRecordBytes);
    times.push_back(uint64_t{ms} * 1000000u + ns);
  }
  void Flush() override { ++flushes; }
  // Stands for the live decoder's files: discarding them frees the room
  // the file `files` takes.
  void Discard() override {
    ++discards;
    if (!files.empty()) platform::Remove(files);
  }
  uint64_t FilesBytes() override {
    return files.empty() ? 0 : static_cast<uint64_t>(std::max(platform::FileSize(files), 0LL));
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return records.size();
  }
  std::mutex mutex;
  std::vector<std::string> records;
  std::vector<uint64_t> times;
  std::atomic<int> resets{0}, flushes{0}, discards{0};
  std::filesystem::path files;
  std::atomic<bool> hold{false};
  std::atomic<int> held{0};  // messages that met the sink held
};

// The control word column of a frame, as 6 bytes.
inline std::string ControlWordOf(const BusFrame& f) {
  std::string cw(6, '\0');
  for (int r = 0; r < 48; ++r) {
    if (f.bits[static_cast<size_t>(r) * f.cols] == '1') cw[r / 8] = static_cast<char>(cw[r / 8] | (0x80 >> (r % 8)));
  }
  return cw;
}

class CaptureTest : public BoardSimTest {
 protected:
  void SetUp() override {
    BoardSimTest::SetUp();
    ASSERT_NE(Clock().step, nullptr);
    Sim().SetLogging(0);
    Clock().setStepped(1);
    nelvo::TriggerFired = 0;
    nelvo::Trigger1Time = 0;
    nelvo::Trigger2Time = 0;
    nelvo::FrameRingOverruns = 0;
    board_ = std::make_unique<nelvo::BoardThread>(
        std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY)));
    board_->SetWriteThread(&writer_);
    board_->Init();
    writer_.Init();
    ASSERT_TRUE(board_->RequestOpen());
    ASSERT_TRUE(WaitFor([&] { return board_->BoardOpen(); }));
    ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  }
  void TearDown() override {
    if (board_) board_->Shutdown();
    writer_.Join();
    Clock().setStepped(0);
    BoardSimTest::TearDown();
  }

  std::filesystem::path Tmp() const { return base_.path() / "tmp"; }

  // Compiles traffic XML with the given body into a program; with a host
  // (the board's, as the analyzer's LoadXML has it) the clock settings reach
  // the unit, with an extension (LoadXML's stream generators) streams play.
  nelvo::GeneratorProgram Compile(const std::string& body, const std::string& init = "",
                                  nelvo::CompilerHost* host = nullptr, nelvo::CompilerExtension* extension = nullptr) {
    const std::filesystem::path xml = Tmp() / "traffic.xml";
    std::string doc = "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" + init + "</Init>\r\n" +
                      body + "</Generate>\r\n";
    EXPECT_TRUE(platform::AtomicWrite(xml, doc));
    nelvo::ImportXml compiler(host, extension);
    compiler.SetXmlPath(xml.string());
    int out = 0;
    compiler.Compile(out);
    nelvo::GeneratorProgram program;
    EXPECT_TRUE(nelvo::LoadGeneratorProgram(Tmp() / "traffic.tg", program));
    return program;
  }

  // Plays the program and steps the unit until the generator has ended.
  void Play(const nelvo::GeneratorProgram& program) {
    board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
    ASSERT_TRUE(board_->RequestGenerator());
    ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
    // Bus time for the whole image, loops included, in small steps.
    for (int i = 0; i < 10000 && nelvo::GeneratorStopped.load() == 0; ++i) {
      Clock().step(2'000'000);
      WaitFor([&] { return CaughtUp(); });
      platform::SleepMs(1);
    }
  }

  // The board thread has copied what the unit wrote (to its copy threshold).
  bool CaughtUp() const {
    const uint32_t w = Sim().Peek(nelvo::reg::GB_WR_CURRENT_REG) - nelvo::reg::kFrameRingBase;
    const uint32_t r = nelvo::FrameReadOffset.load();
    return !board_->Recording() || (w + nelvo::reg::kRingSize - r) % nelvo::reg::kRingSize < (64u << 10);
  }

  // Stops the recording and converts it as the file thread does.
  TraceContents StopAndConvert() {
    EXPECT_EQ(board_->StopRecording(), 1);
    nelvo::FileThread files(&writer_, board_.get());
    files.Start();
    EXPECT_TRUE(files.Post(nelvo::kFileJobConvertRecording, nelvo::RecordFilePath()));
    EXPECT_TRUE(WaitFor([&] { return files.Finished() == 1; }));
    return ReadTrace(Tmp() / "grabdata.ktr");
  }

  RecordingLiveSink sink_;
  nelvo::WriteThread writer_{&sink_};
  std::unique_ptr<nelvo::BoardThread> board_;
};

}  // namespace qvo::test
