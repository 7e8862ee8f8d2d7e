#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/core/tmp_names.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nelvo/backend/core/buffered_file.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

namespace {

constexpr uint32_t kWordDone = 0x100;
// Rows whose column 0 carries the control word's bits.
constexpr uint32_t kControlWordRows = 48;
constexpr size_t kFileBuffer = 1 << 16;
// Index records read from sf.idx at a time.
constexpr size_t kRecordsPerRead = 2048;

// Extraction state of one channel definition, with its output files.
struct Extraction {
  ChannelDefinition def;
  int channel = 0;  // definition index, for the sample count
  bool valid = false;
  bool started = false;
  bool flowTags = true;
  // Schedule counters.
  uint32_t flowCountdown = 0;
  uint32_t blockOffsetLeft = 0;
  uint64_t windowBitsLeft = 0;
  uint64_t bitsPerWindow = 0;
  uint32_t slotsToWindow = 0;
  uint32_t wordBitsLeft = 0;
  uint32_t groupsLeft = 0;
  uint64_t period = 0;  // word length + sub-block offset (block per channel)
  uint64_t periodPos = 0;
  uint8_t channels[16] = {};
  int channelCount = 0;
  int cursor = 0;
  uint32_t value = 0;
  uint32_t flowBits = 0;  // bit 1 first control slot, bit 0 second
  LowPassState filter[16];
  // Output.
  BufferedWriter idx{kFileBuffer};
  BufferedWriter bin{kFileBuffer};
  uint64_t binBytes = 0;
  // The frame's block: room for the most samples a block can count, so
  // adding one is a plain store.
  std::vector<uint8_t> block = std::vector<uint8_t>(2 + kMaxBlockSamples * 8);
  size_t blockBytes = 0;
  uint32_t blockCount = 0;
  uint32_t valueSize = 0;
  double samples = 0;
  // Slots of the window's columns in a frame of the shape windowShape names,
  // in order; column 0 of the first 48 rows is the control word's and never
  // a port's, whatever the port's window says.
  std::vector<uint16_t> windowSlots;
  uint64_t windowShape = ~0ull;

  void Configure(const ChannelDefinition& d) {
    def = d;
    valid = IsExtractable(def);
    channelCount = 0;
    for (int c = 0; c < 16; ++c) {
      if (def.channelMask & (1u << c)) channels[channelCount++] = static_cast<uint8_t>(c);
    }
    if (channelCount == 0) valid = false;
    period = uint64_t{def.sampleLength} + def.subBlockOffset;
    bitsPerWindow = def.packingMode == 1 ? uint64_t(channelCount) * period
                                         : uint64_t{def.groupCount} * channelCount * def.sampleLength;
    valueSize = def.sampleLength >= 32 ? 4 : (def.sampleLength + 7) / 8;
    if (def.sampleLength == 1) valueSize = 4;
  }

  void ReloadWindow() {
    slotsToWindow = def.interval;
    windowBitsLeft = bitsPerWindow;
    wordBitsLeft = def.sampleLength;
    blockOffsetLeft = def.blockOffset;
    groupsLeft = def.groupCount;
    flowCountdown = def.flowMode != 0 ? 2 : 0;
    periodPos = 0;
    cursor = 0;
    value = 0;
  }

  const std::vector<uint16_t>& WindowSlots(uint32_t n, uint32_t columns) {
    const uint64_t shape = (uint64_t{n} << 32) | (columns << 16) | (uint32_t{def.hStart} << 8) | def.hStop;
    if (shape != windowShape) {
      windowShape = shape;
      windowSlots.clear();
      for (uint32_t slot = 0; slot < n; ++slot) {
        const uint32_t column = slot % columns;
        if (column == 0 && slot / columns < kControlWordRows) continue;
        if (column >= def.hStart && column <= def.hStop) windowSlots.push_back(static_cast<uint16_t>(slot));
      }
    }
    return windowSlots;
  }

  void Start() {
    ReloadWindow();
    if (def.sampleLength == 1) {
      for (auto& f : filter) f = LowPassState{};
    }
    started = true;
  }
};

}  // namespace

std::string PortFileName(int device, int port, const char* ext) {
  return "data_dev_" + std::to_string(device) + "_port_" + std::to_string(port) + ext;
}

// ---------------------------------------------------------------- filter

LowPassCoefficients OneBitLowPass() {
  const double w = 2 * std::numbers::pi / 128;
  const double alpha = std::sin(w) / std::sqrt(2.0);
  const double d = 1 + alpha;
  LowPassCoefficients c;
  c.a1 = -2 * std::cos(w) / d;
  c.a2 = (1 - alpha) / d;
  c.b1 = (1 - std::cos(w)) / d;
  c.b0 = c.b2 = c.b1 / 2;
  return c;
}

uint32_t FilterOneBit(const LowPassCoefficients& c, LowPassState& s, uint32_t bit) {
  const double x = bit;
  const double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
  s.x2 = s.x1;
  s.x1 = x;
  s.y2 = s.y1;
  s.y1 = y;
  // y stays within a few ulps of 0..1, so the product fits 64 bits.
  const double scaled = std::trunc(y * 2147483648.0 - 2147483648.0);
  const int64_t whole = static_cast<int64_t>(std::fmax(-4294967296.0, std::fmin(4294967296.0, scaled)));
  return static_cast<uint32_t>(static_cast<uint64_t>(whole) * 2u) | (bit & 1u);
}

bool IsExtractable(const ChannelDefinition& def) {
  if (!def.enable || def.channelMask == 0 || def.sampleLength == 0 || def.interval == 0) return false;
  // Block-per-channel packing places words by the remainder of a division by
  // this period.
  if (def.packingMode == 1 && uint64_t{def.sampleLength} + def.subBlockOffset == 0) return false;
  return true;
}

std::vector<DataBlockRef> ReadDataChannelIndex(const std::filesystem::path& path) {
  std::vector<DataBlockRef> out;
  std::FILE* f = platform::OpenRegular(path, "rb");
  if (f == nullptr) return out;
  uint8_t rec[8];
  uint64_t high = 0;
  uint32_t lastLow = 0;
  bool any = false;
  while (std::fread(rec, 1, sizeof rec, f) == sizeof rec) {
    DataBlockRef ref;
    ref.frameNumber = GetLe32(rec);
    const uint32_t low = GetLe32(rec + 4);
    if (low != kNoDataBlock) {
      if (any && low < lastLow) high += 0x100000000ull;
      ref.hasData = true;
      ref.offset = high | low;
      lastLow = low;
      any = true;
    }
    out.push_back(ref);
  }
  std::fclose(f);
  return out;
}

// ---------------------------------------------------------------- history

void DataChannelFiles::Open(const std::filesystem::path& folder) {
  Close();
  folder_ = folder.empty() ? platform::Folder("tmp") : folder;
}

void DataChannelFiles::Close() {
  history_.Close();
  reader_.Close();
}

void DataChannelFiles::Reset() {
  Close();
  for (auto& m : PortChannelMask) m = 0;
  g_busTables.ClearImages();
  {
    std::lock_guard<std::mutex> lock(ChannelDefinitionsMutex);
    for (auto& def : g_channelDefinitions) def = ChannelDefinition{};
    UserDataConfigEnable.store(0);
  }
  std::memset(portFlowSeen_, 0, sizeof portFlowSeen_);
  for (auto& m : PortFlowModes) m = 0;
  HistoryCount = 0;

  // Files the analyzer creates empty beside the history.
  for (const char* name : {"dataprop.bin", "dataidx.bin", "data.bin"}) {
    if (std::FILE* f = platform::OpenOwnFile(folder_ / name, "w+b")) std::fclose(f);
  }
  history_.Create(folder_);
  for (int d = 0; d < kBusDevices; ++d) {
    RecordDeviceState(d);
    for (int p = 0; p < kDevicePorts; ++p) {
      RecordPortState(d, p);
      portFlowSeen_[d][p] = 0;
    }
  }
}

void DataChannelFiles::RecordDeviceState(int device) {
  if (device < 0 || device >= kBusDevices) return;
  if (!history_.IsOpen()) return;
  history_.RecordDevice(device, g_busTables.Scp(device));
  HistoryCount.store(history_.count(), std::memory_order_relaxed);
}

void DataChannelFiles::RecordPortState(int device, int port) {
  if (device < 0 || device >= kBusDevices || port < 0 || port >= kDevicePorts) return;
  if (!history_.IsOpen()) return;
  const RegisterImage& image = g_busTables.Port(device, port);
  portFlowSeen_[device][port] |= image.bytes[kPortControl] & 3;
  PortFlowModes[device * kDevicePorts + port] = portFlowSeen_[device][port];
  history_.RecordPort(device, port, image);
  HistoryCount.store(history_.count(), std::memory_order_relaxed);
}

bool DataChannelFiles::OpenIndex() {
  if (!reader_.IsOpen()) {
    history_.Flush();
    return reader_.Open(folder_);
  }
  return true;
}

bool DataChannelFiles::ReadRecord(uint32_t n) {
  if (!OpenIndex()) return false;
  if (!reader_.Load(n)) return false;
  // Views restore history while the file thread may decode: count the ports
  // the decoder has published, not its working table.
  int active = 0;
  for (const auto& port : g_decoderStats.portActive) active += port.load(std::memory_order_relaxed) != 0 ? 1 : 0;
  ActivePortCount = active;
  return true;
}

namespace {

std::filesystem::path DataIndexPath(const std::filesystem::path& folder, int selected) {
  if (selected == 256) return folder / "dataidx.bin";
  char name[32];
  std::snprintf(name, sizeof name, "dataidx_%03d.bin", selected);
  return folder / name;
}

constexpr size_t kDataIndexRecord = 28;

}  // namespace

uint32_t DataChannelFiles::DataIndexCount(int selected) {
  const long long size = platform::FileSize(DataIndexPath(folder_, selected));
  return size > 0 ? static_cast<uint32_t>(static_cast<unsigned long long>(size) / kDataIndexRecord) : 0;
}

uint32_t DataChannelFiles::ReadValue(uint32_t a, uint32_t b, int selected) {
  std::FILE* f = platform::OpenRegular(DataIndexPath(folder_, selected), "rb");
  if (f == nullptr) return 0;
  uint8_t rec[kDataIndexRecord];
  uint32_t n = 0, found = 0;
  while (std::fread(rec, 1, sizeof rec, f) == sizeof rec) {
    if (GetLe32(rec + 20) >= a && GetLe32(rec + 24) >= b) {
      found = n;
      break;
    }
    ++n;
  }
  std::fclose(f);
  return found;
}

// ---------------------------------------------------------------- extraction

namespace {

// Follows each extraction's slot schedule through the frames fed to it and
// writes its .idx record and block per frame.
class FrameExtractor {
 public:
  FrameExtractor() : coeff_(OneBitLowPass()) {}

  void Frame(Extraction& e, uint32_t frameNumber, uint32_t messageFlags, const uint8_t* bits, uint32_t n,
             uint32_t columns);
  static void WriteIdx(Extraction& e, uint32_t frame, uint32_t offset) {
    uint8_t rec[8];
    PutLe32(rec, frame);
    PutLe32(rec + 4, offset);
    e.idx.Put(rec, sizeof rec);
  }

 private:
  // One slot of the window past its block offset, while the window still
  // takes bits.
  void TakeBit(Extraction& e, uint32_t slot, uint32_t bit);

  LowPassCoefficients coeff_;
};

// Frames whose payload the extraction skips: none, or longer than a frame
// shape can be. A frame carries one byte per slot, and the largest shape
// has kMaxFrameBits slots.
constexpr bool ExtractablePayload(uint32_t n) { return n != 0 && n <= kMaxFrameBits; }
constexpr bool ExtractableColumns(uint32_t columns) { return columns != 0 && columns <= 16; }

// Whether a port image's change flags restart a running extraction under the
// definition derived from it: a bank switch, or a change of a register of
// the active bank.
bool RestartsExtraction(const RegisterImage& image, const ChannelDefinition& def) {
  const uint32_t flags = image.Flags();
  const uint32_t bankFlags = def.activeBank() ? (0x1FFu << 17) : (0x1FFu << 8);
  return (flags & kPortFlagBankSwitch) || (flags & bankFlags);
}

// Walks sf.idx and the trace once and feeds every frame to the extractions.
class ExtractionPass {
 public:
  ExtractionPass(std::vector<Extraction*>& list, const DataChannelProgress& progress)
      : list_(list), progress_(progress) {}

  // history: reload port definitions per snapshot (port files), else the
  // definitions stay as given and frames outside [begin, end] carry none.
  int Run(const std::filesystem::path& folder, const std::filesystem::path& tracePath, HistoryReader* history,
          uint32_t begin, uint32_t end);

 private:
  std::vector<Extraction*>& list_;
  DataChannelProgress progress_;
  FrameExtractor frames_;
};

void FrameExtractor::TakeBit(Extraction& e, uint32_t slot, uint32_t bit) {
  if (e.flowCountdown > 0) {
    e.flowBits |= bit << (e.flowCountdown - 1);
    --e.flowCountdown;
    return;
  }
  const ChannelDefinition& def = e.def;
  const uint32_t wl = def.sampleLength;
  --e.windowBitsLeft;
  if (def.packingMode == 1) {
    const bool data = e.periodPos < wl;
    if (++e.periodPos == e.period) e.periodPos = 0;
    if (!data) return;
  }
  // Only the first 32 bits of a longer word fit the value store.
  if (wl - e.wordBitsLeft < 32) e.value = (e.value << 1) | bit;
  if (--e.wordBitsLeft > 0) return;
  const uint32_t ch = e.channels[e.cursor];
  if (e.blockCount < kMaxBlockSamples) {
    uint32_t tag = (slot & 0xFFF) | (ch << 12);
    if (e.flowTags) tag |= e.flowBits << 16;
    const uint32_t v = wl == 1 ? FilterOneBit(coeff_, e.filter[ch], e.value) : e.value;
    // The block has room for 8 bytes per sample: the value goes in whole and
    // only its first valueSize bytes are counted.
    uint8_t* at = e.block.data() + e.blockBytes;
    PutLe32(at, tag);
    PutLe32(at + 4, v);
    e.blockBytes += 4 + e.valueSize;
    ++e.blockCount;
  }
  e.value = 0;
  e.wordBitsLeft = wl;
  if (++e.cursor >= e.channelCount) {
    e.cursor = 0;
    if (e.groupsLeft > 0) --e.groupsLeft;
  }
}

void FrameExtractor::Frame(Extraction& e, uint32_t frameNumber, uint32_t messageFlags, const uint8_t* bits, uint32_t n,
                           uint32_t columns) {
  if (!e.valid) {
    WriteIdx(e, frameNumber, kNoDataBlock);
    return;
  }
  if (!e.started) e.Start();
  if (messageFlags & kMsgAfterSsp) e.ReloadWindow();
  e.flowBits = 0;
  e.blockBytes = 2;
  e.blockCount = 0;
  const ChannelDefinition& def = e.def;
  const bool oneBit = def.sampleLength == 1;
  // The window takes the slots of columns hStart..hStop in every row; the
  // rest only count down to the next window.
  // A plain pointer: stores into the block could alias the vector's own.
  const std::vector<uint16_t>& windowSlotList = e.WindowSlots(n, columns);
  const uint16_t* windowSlots = windowSlotList.data();
  const size_t windowSlotCount = windowSlotList.size();
  size_t next = 0;  // first window slot not yet passed
  uint32_t slot = 0;
  while (slot < n) {
    // Up to the slot that reloads the window (or the frame's end), one
    // window's schedule holds.
    const uint32_t end =
        e.slotsToWindow > 0 ? static_cast<uint32_t>(std::min<uint64_t>(n, uint64_t{slot} + e.slotsToWindow)) : n;
    const size_t stop = std::lower_bound(windowSlots + next, windowSlots + windowSlotCount, end) - windowSlots;
    while (next < stop && e.windowBitsLeft > 0) {
      if (e.blockOffsetLeft > 0) {
        // The block offset's slots take nothing: pass them at once.
        const size_t skip = std::min<size_t>(e.blockOffsetLeft, stop - next);
        e.blockOffsetLeft -= static_cast<uint32_t>(skip);
        next += skip;
        continue;
      }
      const uint32_t s = windowSlots[next++];
      TakeBit(e, s, bits[s] & 1u);
    }
    next = stop;
    if (e.slotsToWindow > 0) {
      e.slotsToWindow -= end - slot;
      if (e.slotsToWindow == 0) e.ReloadWindow();
    }
    slot = end;
  }
  if (e.blockCount == 0) {
    WriteIdx(e, frameNumber, kNoDataBlock);
    return;
  }
  const uint32_t sizeField = oneBit ? 4 : e.valueSize - 1;
  const uint16_t header = static_cast<uint16_t>((sizeField << 12) | e.blockCount);
  e.block[0] = header & 0xFF;
  e.block[1] = header >> 8;
  WriteIdx(e, frameNumber, static_cast<uint32_t>(e.binBytes));
  e.bin.Put(e.block.data(), e.blockBytes);
  e.binBytes += e.blockBytes;
  e.samples += e.blockCount;
}

}  // namespace

bool IsInsertedStoppingFrame(const uint8_t controlBytes[6], uint32_t captureFlags, const uint8_t* bits, uint32_t n) {
  // Only the pause's own frame is all zero: a frame of the script carries
  // its static sync.
  const auto zero = [](uint8_t b) { return b == 0; };
  return (captureFlags & kTraceFlagStaticSyncLost) != 0 && std::all_of(controlBytes, controlBytes + 6, zero) &&
         bits != nullptr && std::all_of(bits, bits + n, zero);
}

bool CarriesStreamData(const IndexRecord& r, const uint8_t* bits, uint32_t n) {
  if (r.type == kIdxFrame) return true;
  // The clock stops behind the frame after the write, whichever it is.
  return r.type == kIdxClockStop && !IsInsertedStoppingFrame(r.controlBytes, r.captureFlags, bits, n);
}

namespace {

int ExtractionPass::Run(const std::filesystem::path& folder, const std::filesystem::path& tracePath,
                        HistoryReader* history, uint32_t begin, uint32_t end) {
  std::FILE* sf = platform::OpenRegular(folder / tmpname::kMessageIndex, "rb");
  TraceReader trace;
  // Traces of the older head form start with 0 or 1, ours with 2.
  if (sf == nullptr || !trace.Open(tracePath, true)) {
    if (sf != nullptr) std::fclose(sf);
    return -4;
  }
  std::setvbuf(sf, nullptr, _IONBF, 0);
  fseeko(sf, 0, SEEK_END);
  const uint64_t total = static_cast<uint64_t>(std::max<off_t>(ftello(sf), 0)) / kIndexRecordSize;
  fseeko(sf, 0, SEEK_SET);

  std::vector<uint8_t> records(kRecordsPerRead * kIndexRecordSize);
  size_t recordsHeld = 0, nextRecord = 0;
  auto readRecord = [&]() -> const uint8_t* {
    if (nextRecord == recordsHeld) {
      recordsHeld = std::fread(records.data(), kIndexRecordSize, kRecordsPerRead, sf);
      nextRecord = 0;
      if (recordsHeld == 0) return nullptr;
    }
    return records.data() + kIndexRecordSize * nextRecord++;
  };
  std::vector<uint8_t> bits(kFileBuffer);
  uint64_t done = 0;
  bool haveHistory = false;
  uint32_t lastHistory = 0;
  while (const uint8_t* raw = readRecord()) {
    if (progress_.abort != nullptr && progress_.abort->load(std::memory_order_relaxed)) break;
    if ((++done & 4095) == 0 && progress_.percent != nullptr && total > 0) {
      progress_.percent->store(static_cast<int>(50 + 50 * done / total), std::memory_order_relaxed);
    }
    // Only frame records carry data; the type byte tells.
    if (raw[0x08] != kIdxFrame && raw[0x08] != kIdxClockStop) continue;
    const IndexRecord r = DecodeIndexRecord(raw);
    TraceRecordHead head;
    if (!trace.SeekTo(r.traceOffset) || trace.NextHead(head) != TraceReadStatus::kRecord || head.kind != kKindFrame) {
      platform::DebugLog("data channels: frame record not found in the trace\n");
      continue;
    }
    const uint32_t n = head.payloadLength;
    if (!ExtractablePayload(n)) continue;
    if (trace.ReadPayload(bits.data(), n) != n) continue;
    if (!CarriesStreamData(r, bits.data(), n)) continue;

    if (history != nullptr && (!haveHistory || r.historyIndex != lastHistory)) {
      if (history->Load(r.historyIndex)) {
        for (Extraction* e : list_) {
          const int d = e->channel / kDevicePorts, p = e->channel % kDevicePorts;
          if (!history->view().portReloaded[d][p]) continue;
          const ChannelDefinition& def = history->definition(e->channel);
          const bool restart = RestartsExtraction(history->view().ports[d][p], def);
          // A new transport restarts the schedule; other changes take effect
          // in the running one.
          e->Configure(def);
          if (!haveHistory || restart) e->started = false;
        }
      }
      haveHistory = true;
      lastHistory = r.historyIndex;
    }

    const uint32_t columns = head.columns;
    for (Extraction* e : list_) {
      if (!ExtractableColumns(columns) || (history == nullptr && (r.frameNumber < begin || r.frameNumber > end))) {
        FrameExtractor::WriteIdx(*e, r.frameNumber, kNoDataBlock);
        continue;
      }
      frames_.Frame(*e, r.frameNumber, r.messageFlags, bits.data(), n, columns);
    }
  }
  std::fclose(sf);
  return 0;
}

// False when a write to either file failed.
bool CloseExtraction(Extraction& e) {
  const bool idx = e.idx.Close();
  const bool bin = e.bin.Close();
  return idx && bin;
}

void FinishProgress(const DataChannelProgress& progress) {
  if (progress.percent != nullptr) progress.percent->store(100);
  if (progress.detail != nullptr) progress.detail->store(-1);
}

void LogActiveChannel(const Extraction& e) {
  char line[160];
  std::snprintf(line, sizeof line, " Data channel %d active   dev %d port %d  channels 0x%02x size of short %d \n",
                e.channel, e.channel / kDevicePorts, e.channel % kDevicePorts, e.def.channelMask,
                static_cast<int>(sizeof(short)));
  platform::DebugLog(line);
}

void PublishExtraction(const Extraction& e) {
  ChannelSampleCount[e.channel].store(e.samples, std::memory_order_relaxed);
  PortChannelMask[e.channel].fetch_or(static_cast<uint8_t>(e.def.channelMask), std::memory_order_relaxed);
}

// Channel c: device x 15 + port.
void RemovePortFiles(const std::filesystem::path& folder, int c) {
  platform::Remove(folder / PortFileName(c / kDevicePorts, c % kDevicePorts, ".idx"));
  platform::Remove(folder / PortFileName(c / kDevicePorts, c % kDevicePorts, ".bin"));
}

void RemovePortFiles(const std::filesystem::path& folder) {
  for (int c = 0; c < kBusDevices * kDevicePorts; ++c) RemovePortFiles(folder, c);
}

}  // namespace

namespace {

// What the decode hands the extraction's thread, in blocks: per frame record
// a head and its payload's slot bits (the extraction reads bit 0 of each
// slot byte), eight slots a byte, and before a frame whose history index
// moved on, the ports whose definition the committed snapshot renews, with
// their images.
enum : uint8_t { kFeedFrame = 1, kFeedPorts = 2 };
struct FeedHead {
  uint32_t frameNumber = 0;
  uint32_t messageFlags = 0;
  uint32_t columns = 0;
  uint16_t count = 0;  // slots of a frame, ports of a port entry
  uint8_t kind = 0;
  uint8_t unused = 0;
};
constexpr size_t kFeedPortBytes = 2 + sizeof(RegisterImage);
static_assert(sizeof(FeedHead) + kHistoryPorts * kFeedPortBytes < kPortBlockBytes);

constexpr size_t PackedSlotBytes(uint32_t n) { return (n + 7) / 8; }
// The largest frame the extraction takes fits a block and its slot count.
static_assert(sizeof(FeedHead) + PackedSlotBytes(kMaxFrameBits) < kPortBlockBytes);
static_assert(kMaxFrameBits <= UINT16_MAX);

// Bit 0 of slot s goes to bit s % 8 of byte s / 8.
void PackSlots(const uint8_t* bits, uint32_t n, uint8_t* out) {
  uint32_t s = 0;
#if defined(__SSE2__)
  for (; s + 16 <= n; s += 16) {
    // Bit 0 of each byte moves to its bit 7, which the mask gathers.
    const __m128i v = _mm_slli_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + s)), 7);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
    *out++ = static_cast<uint8_t>(mask);
    *out++ = static_cast<uint8_t>(mask >> 8);
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; s + 8 <= n; s += 8) {
      uint64_t x;
      std::memcpy(&x, bits + s, 8);
      // Bit 0 of byte k moves to bit 56 + k; no two products meet or carry.
      *out++ = static_cast<uint8_t>(((x & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
    }
  }
  for (; s < n; s += 8) {
    uint8_t b = 0;
    for (uint32_t k = 0; k < 8 && s + k < n; ++k) b |= static_cast<uint8_t>((bits[s + k] & 1u) << k);
    *out++ = b;
  }
}

void UnpackSlots(const uint8_t* packed, uint32_t n, uint8_t* bits) {
  for (uint32_t s = 0; s < n; ++s) bits[s] = (packed[s / 8] >> (s % 8)) & 1u;
}

// The extraction proper, on its own thread. Which ports PortSeen marks is
// known only at the end, so every port is extracted from the first frame its
// definition can be extracted in (the frames before carry no data); the
// ports never marked are dropped at the end, and a marked port never
// extractable gets its empty records then.
class PortExtractor {
 public:
  explicit PortExtractor(const std::filesystem::path& folder) : folder_(folder) {}

  // One block as the decode filled it.
  void Take(const uint8_t* at, size_t size);
  // The files of the ports marked in PortSeen; the count of those ports.
  int Finish();
  // A kept port's file could not be written whole (a full disk).
  bool failed() const { return failed_; }

 private:
  // A port whose image the decode committed anew, or whose device's bank bit
  // changed, gets its definition anew.
  void Reload(int c, const RegisterImage& image);
  void Frame(const FeedHead& h, const uint8_t* bits);
  Extraction& Create(int c);

  std::filesystem::path folder_;
  FrameExtractor frames_;
  bool failed_ = false;
  uint8_t slots_[4096];
  ChannelDefinition defs_[kHistoryPorts];
  std::unique_ptr<Extraction> ports_[kHistoryPorts];
  std::vector<Extraction*> running_;
  // Ports whose definition became extractable while they had no extraction.
  std::vector<uint16_t> waiting_;
  // The frame numbers fed so far, as runs of consecutive numbers: the empty
  // records of a port that starts late.
  std::vector<std::pair<uint32_t, uint32_t>> frameRuns_;
};

void PortExtractor::Take(const uint8_t* at, size_t size) {
  const uint8_t* const end = at + size;
  while (at < end) {
    FeedHead h;
    std::memcpy(&h, at, sizeof h);
    at += sizeof h;
    if (h.kind == kFeedFrame) {
      UnpackSlots(at, h.count, slots_);
      Frame(h, slots_);
      at += PackedSlotBytes(h.count);
      continue;
    }
    for (uint32_t k = 0; k < h.count; ++k, at += kFeedPortBytes) {
      RegisterImage image;
      std::memcpy(image.bytes, at + 2, sizeof image.bytes);
      Reload(at[0] | (at[1] << 8), image);
    }
  }
}

void PortExtractor::Reload(int c, const RegisterImage& image) {
  ChannelDefinition& def = defs_[c];
  def = DeriveChannelDefinition(image, c / kDevicePorts);
  if (Extraction* e = ports_[c].get()) {
    // A new transport restarts the schedule; other changes take effect in
    // the running one.
    const bool restart = RestartsExtraction(image, def);
    e->Configure(def);
    if (restart) e->started = false;
  } else if (IsExtractable(def) && (def.channelMask & 0xFFFF) != 0) {
    waiting_.push_back(static_cast<uint16_t>(c));
  }
}

Extraction& PortExtractor::Create(int c) {
  auto owned = std::make_unique<Extraction>();
  Extraction& e = *owned;
  e.channel = c;
  e.idx.Open(folder_ / PortFileName(c / kDevicePorts, c % kDevicePorts, ".idx"));
  e.bin.Open(folder_ / PortFileName(c / kDevicePorts, c % kDevicePorts, ".bin"));
  e.Configure(defs_[c]);
  for (const auto& [first, count] : frameRuns_) {
    for (uint32_t k = 0; k < count; ++k) FrameExtractor::WriteIdx(e, first + k, kNoDataBlock);
  }
  ports_[c] = std::move(owned);
  running_.push_back(&e);
  return e;
}

void PortExtractor::Frame(const FeedHead& h, const uint8_t* bits) {
  const bool shaped = ExtractableColumns(h.columns);
  if (shaped && !waiting_.empty()) {
    for (const uint16_t c : waiting_) {
      if (ports_[c] == nullptr && IsExtractable(defs_[c]) && (defs_[c].channelMask & 0xFFFF) != 0) Create(c);
    }
    waiting_.clear();
  }
  for (Extraction* e : running_) {
    if (!shaped) {
      FrameExtractor::WriteIdx(*e, h.frameNumber, kNoDataBlock);
    } else {
      frames_.Frame(*e, h.frameNumber, h.messageFlags, bits, h.count, h.columns);
    }
  }
  if (!frameRuns_.empty() && frameRuns_.back().first + frameRuns_.back().second == h.frameNumber) {
    ++frameRuns_.back().second;
  } else {
    frameRuns_.emplace_back(h.frameNumber, 1);
  }
}

int PortExtractor::Finish() {
  int seen = 0;
  for (int c = 0; c < kHistoryPorts; ++c) {
    Extraction* e = ports_[c].get();
    if (g_busTables.portSeen[c / kDevicePorts][c % kDevicePorts]) {
      ++seen;
      if (e == nullptr) e = &Create(c);
      LogActiveChannel(*e);
      PublishExtraction(*e);
      if (!CloseExtraction(*e)) failed_ = true;
    } else if (e != nullptr) {
      CloseExtraction(*e);
      RemovePortFiles(folder_, c);
    }
  }
  return seen;
}

}  // namespace

// The port extraction of a decode: the decode hands each frame record over
// while it holds its payload, with the committed port images the record's
// snapshot names, and a thread of its own extracts. The decode waits only
// when the thread is a whole queue of blocks behind.
class DataChannelFiles::PortPass {
 public:
  PortPass(const std::filesystem::path& folder, CommittedPorts& history, std::function<void()> gate,
           std::atomic<size_t>& queued)
      : history_(history), extractor_(folder), gate_(std::move(gate)), queued_(queued) {
    queued_ = 0;
    filling_ = std::make_unique_for_overwrite<uint8_t[]>(kPortBlockBytes);
    thread_ = std::thread([this] { Run(); });
  }
  ~PortPass() { Stop(); }

  void Frame(const IndexRecord& r, const uint8_t* bits, uint32_t n, uint32_t columns);
  // Waits for the thread to take every frame; then as PortExtractor::Finish.
  int Finish() {
    Stop();
    return extractor_.Finish();
  }
  bool failed() const { return extractor_.failed(); }

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };

  // Queues the ports that the newest committed snapshot renews, as a history
  // reader's Load of it would: the ports whose image changed, or whose
  // device's bank bit changed.
  void QueuePorts();
  uint8_t* Room(size_t size) {
    if (used_ + size > kPortBlockBytes) HandOver();
    uint8_t* at = filling_.get() + used_;
    used_ += size;
    return at;
  }
  void HandOver();
  void Stop();
  void Run();

  // The decode's side.
  CommittedPorts& history_;
  bool haveHistory_ = false;
  uint32_t lastHistory_ = 0;
  bool loaded_ = false;
  uint32_t loadedBankMask_ = 0;
  bool reloaded_[kHistoryPorts] = {};
  std::unique_ptr<uint8_t[]> filling_;
  size_t used_ = 0;
  // The thread's.
  PortExtractor extractor_;
  std::function<void()> gate_;
  // Shared.
  std::atomic<size_t>& queued_;  // full_.size(), for readers on other threads
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable room_;
  std::deque<Block> full_;  // handed over, not yet taken
  std::vector<std::unique_ptr<uint8_t[]>> spare_;
  bool done_ = false;
  std::thread thread_;
};

void DataChannelFiles::PortPass::QueuePorts() {
  if (history_.count == 0) return;
  uint16_t list[kHistoryPorts];
  int count = 0;
  if (!loaded_) {
    for (int c = 0; c < kHistoryPorts; ++c) list[count++] = static_cast<uint16_t>(c);
  } else {
    for (int w = 0; w < 3; ++w) {
      for (uint64_t bits = history_.changed[w]; bits != 0; bits &= bits - 1) {
        const int c = w * 64 + std::countr_zero(bits);
        reloaded_[c] = true;
        list[count++] = static_cast<uint16_t>(c);
      }
    }
    // Nearly every message commits a snapshot; a bank switch is rare.
    const uint32_t bankChanged = (history_.bankMask ^ loadedBankMask_) & ((1u << kBusDevices) - 1);
    for (uint32_t banks = bankChanged; banks != 0; banks &= banks - 1) {
      const int d = std::countr_zero(banks);
      for (int p = 0; p < kDevicePorts; ++p) {
        const int c = d * kDevicePorts + p;
        if (!reloaded_[c]) {
          reloaded_[c] = true;
          list[count++] = static_cast<uint16_t>(c);
        }
      }
    }
    for (int k = 0; k < count; ++k) reloaded_[list[k]] = false;
  }
  std::memset(history_.changed, 0, sizeof history_.changed);
  loadedBankMask_ = history_.bankMask;
  loaded_ = true;
  if (count == 0) return;
  FeedHead h;
  h.kind = kFeedPorts;
  h.count = static_cast<uint16_t>(count);
  uint8_t* at = Room(sizeof h + count * kFeedPortBytes);
  std::memcpy(at, &h, sizeof h);
  at += sizeof h;
  for (int k = 0; k < count; ++k, at += kFeedPortBytes) {
    at[0] = static_cast<uint8_t>(list[k]);
    at[1] = static_cast<uint8_t>(list[k] >> 8);
    std::memcpy(at + 2, history_.images[list[k]].bytes, sizeof(RegisterImage));
  }
}

void DataChannelFiles::PortPass::Frame(const IndexRecord& r, const uint8_t* bits, uint32_t n, uint32_t columns) {
  if (!ExtractablePayload(n)) return;
  if (!haveHistory_ || r.historyIndex != lastHistory_) {
    QueuePorts();
    haveHistory_ = true;
    lastHistory_ = r.historyIndex;
  }
  FeedHead h;
  h.frameNumber = r.frameNumber;
  h.messageFlags = r.messageFlags;
  h.columns = columns;
  h.count = static_cast<uint16_t>(n);
  h.kind = kFeedFrame;
  uint8_t* at = Room(sizeof h + PackedSlotBytes(n));
  std::memcpy(at, &h, sizeof h);
  PackSlots(bits, n, at + sizeof h);
}

void DataChannelFiles::PortPass::HandOver() {
  if (used_ == 0) return;
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return full_.size() < kPortQueueBlocks; });
  full_.push_back(Block{std::move(filling_), used_});
  queued_ = full_.size();
  used_ = 0;
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  work_.notify_one();
  lock.unlock();
  if (!filling_) filling_ = std::make_unique_for_overwrite<uint8_t[]>(kPortBlockBytes);
}

void DataChannelFiles::PortPass::Stop() {
  if (!thread_.joinable()) return;
  HandOver();
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void DataChannelFiles::PortPass::Run() {
  platform::NameThisThread("ports");
  while (true) {
    if (gate_) gate_();
    std::unique_lock lock(mutex_);
    work_.wait(lock, [this] { return !full_.empty() || done_; });
    if (full_.empty()) return;
    Block block = std::move(full_.front());
    full_.pop_front();
    queued_ = full_.size();
    room_.notify_one();
    lock.unlock();
    extractor_.Take(block.bytes.get(), block.size);
    lock.lock();
    spare_.push_back(std::move(block.bytes));
  }
}

int DataChannelFiles::ProcessDataChannels(const std::filesystem::path& tracePath, const DataChannelProgress& progress) {
  RemovePortFiles(folder_);
  history_.Flush();
  std::vector<std::unique_ptr<Extraction>> owned;
  std::vector<Extraction*> list;
  for (int d = 0; d < kBusDevices; ++d) {
    for (int p = 0; p < kDevicePorts; ++p) {
      if (!g_busTables.portSeen[d][p]) continue;
      auto e = std::make_unique<Extraction>();
      e->channel = d * kDevicePorts + p;
      e->idx.Open(folder_ / PortFileName(d, p, ".idx"));
      e->bin.Open(folder_ / PortFileName(d, p, ".bin"));
      list.push_back(e.get());
      owned.push_back(std::move(e));
    }
  }
  ActivePortCount = static_cast<int>(list.size());

  int result = 0;
  if (!list.empty()) {
    // Channel definitions of our own: the views keep theirs.
    std::vector<ChannelDefinition> defs(kChannelDefinitionCount);
    HistoryReader reader(defs.data());
    if (!reader.Open(folder_)) {
      result = -4;
    } else {
      ExtractionPass pass(list, progress);
      result = pass.Run(folder_, tracePath, &reader, 0, 0);
    }
    for (Extraction* e : list) {
      LogActiveChannel(*e);
      PublishExtraction(*e);
      CloseExtraction(*e);
    }
  }
  FinishProgress(progress);
  Close();
  ShownHistoryIndex = -1;
  ViewReloadFlags = ~0u;
  return result;
}

int DataChannelFiles::ProcessUserCfgDataChannel(const std::filesystem::path& tracePath, const ChannelDefinition& def,
                                                uint32_t beginFrame, uint32_t endFrame,
                                                const DataChannelProgress& progress) {
  platform::Remove(folder_ / tmpname::kDataConfigIndex);
  platform::Remove(folder_ / tmpname::kDataConfigBin);
  Extraction e;
  e.channel = kUserChannel;
  e.flowTags = false;
  e.idx.Open(folder_ / tmpname::kDataConfigIndex);
  e.bin.Open(folder_ / tmpname::kDataConfigBin);
  e.Configure(def);
  std::vector<Extraction*> list{&e};
  ExtractionPass pass(list, progress);
  const int result = pass.Run(folder_, tracePath, nullptr, beginFrame, endFrame);
  ChannelSampleCount[kUserChannel].store(e.samples, std::memory_order_relaxed);
  CloseExtraction(e);
  FinishProgress(progress);
  return result;
}

DataChannelFiles::DataChannelFiles() { Open(); }

DataChannelFiles::~DataChannelFiles() { Close(); }

void DataChannelFiles::BeginPortExtraction() {
  portFilesFailed_ = false;
  RemovePortFiles(folder_);
  portHistoryOpen_ = history_.IsOpen();
  pass_ = std::make_unique<PortPass>(folder_, history_.committedPorts(), portGate_, queuedPortBlocks_);
}

void DataChannelFiles::SetPortExtractionGate(std::function<void()> gate) { portGate_ = std::move(gate); }

size_t DataChannelFiles::QueuedPortBlocks() const { return queuedPortBlocks_.load(); }

void DataChannelFiles::ExtractFrame(const IndexRecord& r, const uint8_t* bits, uint32_t n, uint32_t columns) {
  if (pass_ != nullptr && CarriesStreamData(r, bits, n)) pass_->Frame(r, bits, n, columns);
}

int DataChannelFiles::EndPortExtraction(const DataChannelProgress& progress) {
  if (pass_ == nullptr) return 0;
  ActivePortCount = pass_->Finish();
  portFilesFailed_ = pass_->failed();
  pass_.reset();
  FinishProgress(progress);
  Close();
  ShownHistoryIndex = -1;
  ViewReloadFlags = ~0u;
  return portHistoryOpen_ || ActivePortCount.load() == 0 ? 0 : -4;
}

}  // namespace nelvo
