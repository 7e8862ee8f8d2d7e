// The data-port extraction that a decode does in its own pass against the
// extraction in a pass of its own over sf.idx, the trace and the history
// read back (ProcessDataChannels after ParseRec or ParseMessages): every
// file, count, mask and debug line must be the same. And the decode reads
// the trace once; the history's writer puts its pieces in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nelvo/backend/core/background_writer.h"
#include "nelvo/backend/decode/bin2message.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/support/bytes_read.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace nelvo::port_extraction_test {
namespace {

using test::Access;
using test::Ping;

const std::filesystem::path kDescription =
    std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/core/Dev_025D_0711.xml";

class LineLog : public platform::LogSink {
 public:
  void Line(std::string_view line) override {
    std::lock_guard lock(mutex_);
    if (line.rfind(" Data channel", 0) == 0) lines.emplace_back(line);
  }
  std::vector<std::string> lines;

 private:
  std::mutex mutex_;
};

struct Rng {
  uint32_t state;
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

// Port registers the generator writes, with values that make extractable
// definitions likely: short words, one window a row or a frame.
DecodedControlWord PortWrite(Rng& rng, int device, int port) {
  static constexpr uint8_t kRegs[] = {0x02, 0x03, 0x04, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                      0x28, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x00};
  const uint8_t low = kRegs[rng.Below(sizeof kRegs)];
  uint8_t data = static_cast<uint8_t>(rng.Next());
  switch (low & 0x0F) {
    case 0x03: data = low == 0x03 ? static_cast<uint8_t>(rng.Below(20)) : data; break;  // word length
    case 0x00: data = static_cast<uint8_t>(rng.Below(4) == 0 ? 0 : 1 + rng.Below(15)); break;  // channels
    case 0x02: data = static_cast<uint8_t>(rng.Below(2) ? 95 : rng.Below(24)); break;  // sample interval
    case 0x04: data = static_cast<uint8_t>(rng.Below(40)); break;                       // offset
    case 0x06: data = static_cast<uint8_t>(rng.Below(2) ? 0x11 : rng.Next() & 0x33); break;  // columns
    default: break;
  }
  if (low == 0x04) data &= 0x03;  // port control: flow mode
  return Access(kOpWrite, device, (static_cast<uint32_t>(port) << 8) | low, data);
}

struct TraceShape {
  uint32_t seed = 1;
  bool legacy = false;
  int frames = 3000;
  int rows = 48;  // of the frames that are not 4 x 64
};

// Enumerates device 5 as the described part (its ports 1 and 3 active from
// their presets), sets up ports of devices 1 to 3 with random layouts, then
// mixes pings with SSPs, further port writes, channel changes, bank switches
// (of one device and of all), one-bit and wider words, other frame shapes,
// a frame without bits and event records. Port 1 of device 5 is accessed
// only near the end.
void WriteTrace(const std::filesystem::path& path, const TraceShape& shape) {
  TraceWriter writer;
  ASSERT_TRUE(writer.Create(path));
  Rng rng{shape.seed};
  std::vector<DecodedControlWord> words;
  words.push_back(Ping({1}));
  const uint8_t id[5] = {0x10, 0x02, 0x5D, 0x07, 0x11};
  for (int k = 0; k < 5; ++k) words.push_back(Access(kOpRead, 0, 0x50 + k, id[k]));
  words.push_back(Access(kOpWrite, 0, 0x46, 0x05));
  // Port 3 of device 1: a one-bit word a row in column 1.
  for (const auto& [reg, data] : std::vector<std::pair<uint32_t, uint8_t>>{
           {0x0303, 0}, {0x0322, 1}, {0x0326, 0x11}, {0x0320, 0x01}}) {
    words.push_back(Access(kOpWrite, 1, reg, data));
  }
  for (int i = 0; i < 40; ++i) words.push_back(PortWrite(rng, 1 + static_cast<int>(rng.Below(3)), 1 + rng.Below(2)));
  words.push_back(Ping({1, 1}, true));
  const int setup = static_cast<int>(words.size());
  for (int i = setup; i < shape.frames; ++i) {
    const uint32_t pick = rng.Below(100);
    if (i == shape.frames - 200) {
      words.push_back(Access(kOpRead, 5, 0x0100, 0x00));  // port 1 of device 5 seen at last
    } else if (pick < 6) {
      words.push_back(PortWrite(rng, 1 + static_cast<int>(rng.Below(3)), rng.Below(5)));
    } else if (pick < 8) {
      words.push_back(Access(kOpWrite, 1 + rng.Below(3), 0x0120 + 0x10 * rng.Below(2) + (rng.Below(2) << 8),
                             static_cast<uint8_t>(rng.Below(4))));
    } else if (pick < 9) {
      const int device = rng.Below(3) == 0 ? 15 : 1 + static_cast<int>(rng.Below(3));
      words.push_back(Access(kOpWrite, device, rng.Below(2) ? 0x70 : 0x60, 0));
    } else if (pick < 10) {
      words.push_back(Access(kOpWrite, 1 + rng.Below(3), 0x0F03, static_cast<uint8_t>(rng.Below(16))));
    } else if (pick < 13) {
      words.push_back(Ping({1, 1, 1, 1}, true));
    } else if (pick < 18) {
      words.push_back(Access(kOpRead, 1 + rng.Below(3), 0x1000 + rng.Below(64), 0));
    } else {
      words.push_back(Ping({1, 1, 1, 1}));
    }
  }
  uint64_t ns = 0;
  std::vector<uint8_t> slots(kFrameSlots);
  auto put = [&](TraceRecordHead h, const uint8_t* payload, size_t length) {
    h.timeMs = static_cast<uint32_t>(ns / 1000000);
    h.timeNs = static_cast<uint32_t>(ns % 1000000);
    if (shape.legacy) {
      h.type = 1;
      ASSERT_TRUE(writer.WriteLegacy(h, payload, length));
    } else {
      ASSERT_TRUE(writer.Write(h, payload, length));
    }
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t form = i % 500 == 300 ? 1 : (i % 700 == 450 ? 2 : 0);
    const int columns = form == 1 ? 4 : (form == 2 ? 8 : 2);
    const int rows = form == 1 ? 64 : shape.rows;
    const size_t n = i % 900 == 611 ? 0 : static_cast<size_t>(columns * rows);
    std::fill(slots.begin(), slots.end(), 0);
    for (size_t s = 0; s < n; ++s) slots[s] = rng.Next() & 1;
    ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    cw.PlaceBits(words[i].raw, columns);
    TraceRecordHead h;
    h.kind = kKindFrame;
    h.columns = static_cast<uint8_t>(columns);
    h.rows = static_cast<uint32_t>(rows);
    std::memcpy(h.controlBytes, words[i].raw, 6);
    put(h, slots.data(), n);
    ns += 20833;
    if (i % 400 == 123) {
      TraceRecordHead e;
      e.kind = i % 800 == 123 ? kIdxLostFrame : kKindTrigger;
      e.frameId = 1;
      put(e, nullptr, 0);
    }
  }
  TraceRecordHead end;
  end.kind = kKindEnd;
  put(end, nullptr, 0);
  writer.Close();
}

struct Outcome {
  int result = 0;
  std::map<std::string, std::string> files;
  std::vector<std::string> lines;
  std::vector<double> samples;
  std::vector<int> masks;
  int activePorts = 0;
  int percent = 0, detail = 0, shownHistory = 0;
};

Outcome Collect(const std::filesystem::path& folder, int result, const LineLog& log, int percent, int detail) {
  Outcome o;
  o.result = result;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    o.files[entry.path().filename().string()] = platform::ReadFile(entry.path()).value_or("(unreadable)");
  }
  o.lines = log.lines;
  for (int c = 0; c < kBusDevices * kDevicePorts; ++c) {
    o.samples.push_back(ChannelSampleCount[c].load());
    o.masks.push_back(PortChannelMask[c].load());
  }
  o.activePorts = ActivePortCount.load();
  o.percent = percent;
  o.detail = detail;
  o.shownHistory = ShownHistoryIndex.load();
  return o;
}

// One pass (DecodeTraceFile) or two (the decode, then ProcessDataChannels).
Outcome Decode(const std::filesystem::path& trace, const std::filesystem::path& folder, bool legacy, bool onePass) {
  test::ResetBusTables();
  std::filesystem::create_directories(folder);
  LineLog log;
  platform::SetLogSink(&log);
  std::atomic<int> percent{0}, detail{0};
  std::atomic<bool> abort{false};
  const DecodeControl control{&percent, &detail, &abort};
  ShownHistoryIndex = 7;
  int result = 0;
  if (onePass) {
    result = DecodeTraceFile(trace, control, legacy, folder);
  } else {
    Bin2Message decoder(folder);
    decoder.SetControl(control);
    result = legacy ? decoder.ParseMessages(trace) : decoder.ParseRec(trace);
    if (result == 0) result = decoder.ProcessDataChannels(trace);
  }
  platform::SetLogSink(nullptr);
  return Collect(folder, result, log, percent.load(), detail.load());
}

uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Frame number of the first .idx record with a block; 0 when none.
uint32_t FirstDataFrame(const std::string& idx) {
  for (size_t at = 0; at + 8 <= idx.size(); at += 8) {
    uint32_t frame = 0, offset = 0;
    std::memcpy(&frame, idx.data() + at, 4);
    std::memcpy(&offset, idx.data() + at + 4, 4);
    if (offset != kNoDataBlock) return frame;
  }
  return 0;
}

TEST(PortExtraction, OnePassWritesWhatTheSeparatePassWrote) {
  const TraceShape shapes[] = {{1, false, 3000}, {2, false, 4000}, {3, true, 3000}, {4, false, 2500}};
  for (const TraceShape& shape : shapes) {
    SCOPED_TRACE("seed " + std::to_string(shape.seed) + (shape.legacy ? " older heads" : ""));
    qvo::test::TempBase base;
    std::filesystem::copy_file(kDescription, base / "libs/Dev_025D_0711.xml");
    const auto trace = base / "trace.ktr";
    WriteTrace(trace, shape);
    const Outcome two = Decode(trace, base / "two", shape.legacy, false);
    const Outcome one = Decode(trace, base / "one", shape.legacy, true);

    EXPECT_EQ(one.result, 0);
    EXPECT_EQ(two.result, 0);
    ASSERT_EQ(one.files.size(), two.files.size());
    for (const auto& [name, bytes] : two.files) {
      const auto it = one.files.find(name);
      ASSERT_NE(it, one.files.end()) << "missing " << name;
      EXPECT_EQ(it->second.size(), bytes.size()) << name;
      EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
    EXPECT_EQ(one.lines, two.lines);
    EXPECT_EQ(one.samples, two.samples);
    EXPECT_EQ(one.masks, two.masks);
    EXPECT_EQ(one.activePorts, two.activePorts);
    EXPECT_EQ(one.percent, 100);
    EXPECT_EQ(one.detail, -1);
    EXPECT_EQ(one.shownHistory, -1);
    EXPECT_EQ(two.shownHistory, -1);

    // The traces show what they are for: several ports with data, one of
    // them one-bit, the described port active from its presets long before
    // it is accessed, the other described port never accessed and so
    // without files.
    int withData = 0;
    for (const auto& [name, bytes] : two.files) {
      if (name.rfind("data_dev_", 0) == 0 && name.ends_with(".bin") && !bytes.empty()) ++withData;
    }
    EXPECT_GE(withData, 3);
    const std::string& oneBit = two.files.at("data_dev_1_port_3.bin");
    ASSERT_GE(oneBit.size(), 2u);
    EXPECT_EQ(Le16(oneBit, 0) >> 12, 4);
    const uint32_t presetData = FirstDataFrame(two.files.at("data_dev_5_port_1.idx"));
    EXPECT_GT(presetData, 0u);
    EXPECT_LT(presetData, static_cast<uint32_t>(shape.frames / 2));
    EXPECT_FALSE(two.files.count("data_dev_5_port_3.idx"));
  }
}

// An aborted decode ends its extraction with it: no port keeps the files of
// the trace decoded before, whose history the decode has replaced.
TEST(PortExtraction, AbortedDecodeLeavesNoPortFilesOfTheTraceBefore) {
  qvo::test::TempBase base;
  std::filesystem::copy_file(kDescription, base / "libs/Dev_025D_0711.xml");
  const auto trace = base / "trace.ktr";
  WriteTrace(trace, TraceShape{5, false, 1500});
  const auto folder = base / "out";
  ASSERT_EQ(Decode(trace, folder, false, true).result, 0);
  ASSERT_TRUE(platform::Exists(folder / "data_dev_1_port_3.idx"));
  std::atomic<bool> abort{true};
  std::atomic<int> percent{0}, detail{0};
  test::ResetBusTables();
  EXPECT_EQ(DecodeTraceFile(trace, DecodeControl{&percent, &detail, &abort}, false, folder), kDecodeAborted);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_NE(entry.path().filename().string().rfind("data_dev_", 0), 0u) << entry.path();
  }
  EXPECT_EQ(percent.load(), 100);
  EXPECT_EQ(detail.load(), -1);
}

// The extraction runs on a thread beside the decode: held before it takes
// anything, the decode goes on until the queue holds its bound of blocks and
// then waits for it; let go, it writes what the separate pass wrote.
TEST(PortExtraction, DecodeGoesOnWhileTheExtractionIsHeld) {
  qvo::test::TempBase base;
  std::filesystem::copy_file(kDescription, base / "libs/Dev_025D_0711.xml");
  const auto trace = base / "trace.ktr";
  // Far more frames than the queue holds; most of them of a slot count that
  // is no multiple of 8.
  const TraceShape shape{6, false, 40000, 47};
  WriteTrace(trace, shape);
  const Outcome two = Decode(trace, base / "two", false, false);

  test::ResetBusTables();
  const auto folder = base / "one";
  std::filesystem::create_directories(folder);
  LineLog log;
  platform::SetLogSink(&log);
  std::atomic<int> percent{0}, detail{0};
  std::atomic<bool> abort{false};
  ShownHistoryIndex = 7;
  std::mutex gateMutex;
  std::condition_variable gateOpened;
  bool open = false;
  int result = -1;
  std::atomic<bool> finished{false};
  {
    Bin2Message decoder(folder);
    decoder.SetControl(DecodeControl{&percent, &detail, &abort});
    decoder.SetPortExtraction(true);
    decoder.dataChannels().SetPortExtractionGate([&] {
      std::unique_lock lock(gateMutex);
      gateOpened.wait(lock, [&] { return open; });
    });
    std::thread decode([&] {
      result = decoder.ParseRec(trace);
      if (result == 0) result = decoder.portExtractionResult();
      finished = true;
    });
    size_t most = 0;
    const bool full = qvo::test::WaitUntil([&] {
      most = std::max(most, decoder.dataChannels().QueuedPortBlocks());
      return most >= kPortQueueBlocks || finished;
    });
    EXPECT_TRUE(full);
    EXPECT_EQ(most, kPortQueueBlocks);
    // The decode cannot end before the extraction has taken its frames.
    EXPECT_FALSE(finished);
    EXPECT_EQ(decoder.dataChannels().QueuedPortBlocks(), kPortQueueBlocks);
    {
      std::lock_guard lock(gateMutex);
      open = true;
    }
    gateOpened.notify_all();
    decode.join();
  }
  platform::SetLogSink(nullptr);
  const Outcome one = Collect(folder, result, log, percent.load(), detail.load());

  EXPECT_EQ(one.result, 0);
  EXPECT_EQ(two.result, 0);
  ASSERT_EQ(one.files.size(), two.files.size());
  for (const auto& [name, bytes] : two.files) {
    const auto it = one.files.find(name);
    ASSERT_NE(it, one.files.end()) << "missing " << name;
    EXPECT_TRUE(it->second == bytes) << name << " differs";
  }
  EXPECT_EQ(one.lines, two.lines);
  EXPECT_EQ(one.samples, two.samples);
  EXPECT_EQ(one.masks, two.masks);
  EXPECT_EQ(one.activePorts, two.activePorts);
  EXPECT_EQ(one.percent, 100);
  EXPECT_EQ(one.detail, -1);
  int withData = 0;
  for (const auto& [name, bytes] : two.files) {
    if (name.rfind("data_dev_", 0) == 0 && name.ends_with(".bin") && !bytes.empty()) ++withData;
  }
  EXPECT_GE(withData, 3);
}

using qvo::test::BytesRead;

TEST(PortExtraction, DecodeReadsTheTraceOnce) {
  qvo::test::TempBase base;
  test::ResetBusTables();
  const auto trace = base / "trace.ktr";
  {
    test::TraceBuilder t(trace, 2, 48);
    std::vector<uint8_t> bits(96);
    t.Frame(Access(kOpWrite, 1, 0x0303, 15));
    t.Frame(Access(kOpWrite, 1, 0x0322, 95));
    t.Frame(Access(kOpWrite, 1, 0x0326, 0x11));
    t.Frame(Access(kOpWrite, 1, 0x0320, 0x01));
    t.Frame(Ping({}, true));
    for (int i = 0; i < 30000; ++i) {
      for (size_t s = 1; s < bits.size(); s += 2) bits[s] = (i + s) % 3 == 0;
      t.Frame(Ping(), bits);
    }
    t.End();
    t.Close();
  }
  const uint64_t size = std::filesystem::file_size(trace);
  const auto folder = base / "out";
  std::filesystem::create_directories(folder);
  const uint64_t before = BytesRead();
  ASSERT_EQ(DecodeTraceFile(trace, DecodeControl{}, false, folder), 0);
  const uint64_t read = BytesRead() - before;
  ASSERT_TRUE(platform::Exists(folder / "data_dev_1_port_3.bin"));
  EXPECT_GE(read, size);
  // The trace once, and no index or history file read back.
  EXPECT_LT(read, size + size / 10) << "trace " << size << " bytes";
}

}  // namespace
}  // namespace nelvo::port_extraction_test

namespace nelvo::port_extraction_test {
namespace {

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + i / 251);
  return s;
}

TEST(BackgroundWriter, WritesEveryPieceInOrderAndFlushShowsIt) {
  qvo::test::TempBase base;
  const auto path = base / "out.bin";
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  const std::string bytes = Pattern(10000);
  BackgroundWriter w(64);
  w.Attach(f);
  // Pieces smaller and larger than the buffer, across its ends.
  size_t at = 0;
  for (size_t n : {1u, 63u, 64u, 65u, 200u, 7u}) {
    w.Put(bytes.data() + at, n);
    at += n;
  }
  ASSERT_TRUE(w.Flush());
  EXPECT_EQ(platform::ReadFile(path).value_or(""), bytes.substr(0, at));
  w.Put(bytes.data() + at, bytes.size() - at);
  EXPECT_TRUE(w.Detach());
  std::fclose(f);
  EXPECT_EQ(platform::ReadFile(path).value_or(""), bytes);
}

TEST(BackgroundWriter, AFullDiskIsReported) {
  qvo::test::TempBase base;
  qvo::test::SmallFileSystem fs(base / "small", "64k");
  if (!fs.ok()) GTEST_SKIP() << "no tmpfs";
  std::FILE* f = std::fopen((fs.path() / "out.bin").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  std::setvbuf(f, nullptr, _IONBF, 0);
  BackgroundWriter w(4096);
  w.Attach(f);
  const std::string bytes = Pattern(200000);
  w.Put(bytes.data(), bytes.size());
  EXPECT_FALSE(w.Flush());
  EXPECT_TRUE(w.failed());
  EXPECT_FALSE(w.Detach());
  std::fclose(f);
}

// The ticket of a flush tells, without waiting, whether its bytes are in the
// file: not while the file (a pipe nobody reads) takes nothing, yes once it
// is read; and a write that fails counts as done, with the failure kept.
TEST(BackgroundWriter, TicketsTellWithoutWaitingWhatIsWritten) {
  qvo::test::TempBase base;
  const auto pipe = base / "gate";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::FILE* f = std::fopen(pipe.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  std::setvbuf(f, nullptr, _IONBF, 0);
  const int gate = ::open(pipe.c_str(), O_RDONLY);
  ASSERT_GE(gate, 0);
  const std::string bytes = Pattern(3 * static_cast<size_t>(::fcntl(gate, F_GETPIPE_SZ)));
  BackgroundWriter w(bytes.size());
  w.Attach(f);
  EXPECT_TRUE(w.Written(w.BeginFlush()));  // nothing put
  w.Put(bytes.data(), bytes.size());
  const uint64_t ticket = w.BeginFlush();
  EXPECT_FALSE(w.Written(ticket));
  std::string got;
  char chunk[4096];
  while (got.size() < bytes.size()) {
    const ssize_t n = ::read(gate, chunk, sizeof chunk);
    ASSERT_GT(n, 0);
    got.append(chunk, static_cast<size_t>(n));
  }
  EXPECT_TRUE(qvo::test::WaitUntil([&] { return w.Written(ticket); }));
  EXPECT_EQ(got, bytes);
  EXPECT_FALSE(w.failed());
  EXPECT_TRUE(w.Detach());
  std::fclose(f);
  ::close(gate);

  qvo::test::SmallFileSystem fs(base / "small", "64k");
  if (!fs.ok()) GTEST_SKIP() << "no tmpfs";
  std::FILE* full = std::fopen((fs.path() / "out.bin").c_str(), "w+b");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  BackgroundWriter v(4096);
  v.Attach(full);
  const std::string more = Pattern(200000);
  v.Put(more.data(), more.size());
  const uint64_t last = v.BeginFlush();
  EXPECT_TRUE(qvo::test::WaitUntil([&] { return v.Written(last); }));
  EXPECT_TRUE(v.failed());
  EXPECT_FALSE(v.Detach());
  std::fclose(full);
}

}  // namespace
}  // namespace nelvo::port_extraction_test
