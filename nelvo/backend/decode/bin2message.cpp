#include "nelvo/backend/decode/bin2message.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "nelvo/backend/core/text_digits.h"
#include "platform/base.h"
#include "platform/services.h"

namespace nelvo {

// The decoder's own copy of the statistics: counted without atomics and
// published now and then and at the end.
struct Bin2Message::Stats {
  double writeCount[16] = {}, readCount[16] = {}, ackCount[16] = {}, nakCount[16] = {}, noReplyCount[16] = {};
  double noReplyTotal = 0;
  double pingCount = 0, invalidOpcodeCount = 0, frameCount = 0, lostRecordCount = 0;
  double lostStaticSyncCount = 0, lostDynamicSyncCount = 0, parityErrorCount = 0;
  uint32_t registerTouch[16][16] = {};
  double sliceFrames[kTimeSlices] = {}, sliceCommands[kTimeSlices] = {}, sliceSyncErrors[kTimeSlices] = {},
         sliceDynSyncErrors[kTimeSlices] = {}, sliceParityErrors[kTimeSlices] = {}, sliceAcks[kTimeSlices] = {},
         sliceNaks[kTimeSlices] = {}, sliceNoReplies[kTimeSlices] = {}, sliceOpcodeErrors[kTimeSlices] = {},
         sliceResets[kTimeSlices] = {}, sliceLost[kTimeSlices] = {};
  uint8_t sliceClockMarks[kTimeSlices] = {};
  uint64_t triggerTime[2] = {};
  bool slicesValid = false;
};

namespace {

// How the status note of a cut trace begins.
const std::string kCutNote = "Trace cut: ";
const std::string kDiskFullNote = "Disk full: ";

constexpr uint32_t kCaptureErrorBits = kErrStaticSync | kErrDynamicSync | kErrParity;
constexpr uint32_t kPublishEvery = 8192;

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%H:%M:%S", &tm);
  return text;
}

void Log(const char* format, const std::string& value) {
  char line[160];
  std::snprintf(line, sizeof line, format, value.c_str());
  platform::DebugLog(line);
}

template <size_t N>
void Store(std::atomic<double> (&to)[N], const double (&from)[N]) {
  for (size_t i = 0; i < N; ++i) to[i].store(from[i], std::memory_order_relaxed);
}

}  // namespace

DecodeControl DecodeControl::Global() { return {&ProgressPercent, &ProgressDetail, &AbortAll}; }

Bin2Message::Bin2Message(const std::filesystem::path& folder)
    : folder_(folder.empty() ? platform::Folder("tmp") : folder), stats_(new Stats), pointStats_(new Stats) {
  data_.Open(folder_);
  tracker_.SetSink(this);
  tracker_.SetComponent(&component_);
  controlWord_.SetBuffers(payload_, nullptr, nullptr);
  control_ = DecodeControl::Global();
}

Bin2Message::~Bin2Message() {
  delete stats_;
  delete pointStats_;
}

// ---------------------------------------------------------------- state

void Bin2Message::ResetDecodeState() {
  component_.ClearDevices();
  timeHigh_ = timeLow_ = 0;
  clockStopped_ = false;
  slice_ = 0;
  endKnown_ = false;
  endTime_ = sliceStart_ = sliceWidth_ = 0;
  tracker_.ResetDecodeState();
  sspSeen_ = false;
  frameCounter_ = 0;
  frameNumber_ = 1;
  offset_ = 0;
  std::memset(slotCounters_, 0, sizeof slotCounters_);
  std::memset(previousStatus_, 0, sizeof previousStatus_);
  *stats_ = Stats{};
  for (auto& c : ChannelSampleCount) c.store(0, std::memory_order_relaxed);
  columns_ = 2;
  rows_ = 48;
  sinceSync_ = sinceSyncBytes_ = 0;
  inSync_ = false;
  point_ = 0;
  Publish();
  // The port flags above came from the previous trace; the history reset
  // that follows clears their source.
  for (auto& active : g_decoderStats.portActive) active.store(0, std::memory_order_relaxed);
}

void Bin2Message::Publish() { Publish(*stats_, tracker_.bankSwitchCount); }

void Bin2Message::Publish(const Stats& s, double bankSwitches) {
  DecoderStatistics& g = g_decoderStats;
  Store(g.writeCount, s.writeCount);
  Store(g.readCount, s.readCount);
  Store(g.ackCount, s.ackCount);
  Store(g.nakCount, s.nakCount);
  Store(g.noReplyCount, s.noReplyCount);
  g.noReplyTotal.store(s.noReplyTotal, std::memory_order_relaxed);
  g.pingCount.store(s.pingCount, std::memory_order_relaxed);
  g.invalidOpcodeCount.store(s.invalidOpcodeCount, std::memory_order_relaxed);
  g.bankSwitchCount.store(bankSwitches, std::memory_order_relaxed);
  g.frameCount.store(s.frameCount, std::memory_order_relaxed);
  g.lostRecordCount.store(s.lostRecordCount, std::memory_order_relaxed);
  g.lostStaticSyncCount.store(s.lostStaticSyncCount, std::memory_order_relaxed);
  g.lostDynamicSyncCount.store(s.lostDynamicSyncCount, std::memory_order_relaxed);
  g.parityErrorCount.store(s.parityErrorCount, std::memory_order_relaxed);
  g.newBoundaryCount.store(0, std::memory_order_relaxed);
  for (int d = 0; d < 16; ++d) {
    for (int b = 0; b < 16; ++b) g.registerTouch[d][b].store(s.registerTouch[d][b], std::memory_order_relaxed);
  }
  for (int d = 0; d < kBusDevices; ++d) {
    for (int p = 0; p < kDevicePorts; ++p) {
      g.portActive[d * kDevicePorts + p].store(g_busTables.portSeen[d][p] ? 1 : 0, std::memory_order_relaxed);
    }
  }
  Store(g.sliceFrames, s.sliceFrames);
  Store(g.sliceCommands, s.sliceCommands);
  Store(g.sliceSyncErrors, s.sliceSyncErrors);
  Store(g.sliceDynSyncErrors, s.sliceDynSyncErrors);
  Store(g.sliceParityErrors, s.sliceParityErrors);
  Store(g.sliceAcks, s.sliceAcks);
  Store(g.sliceNaks, s.sliceNaks);
  Store(g.sliceNoReplies, s.sliceNoReplies);
  Store(g.sliceOpcodeErrors, s.sliceOpcodeErrors);
  Store(g.sliceResets, s.sliceResets);
  Store(g.sliceLost, s.sliceLost);
  for (int i = 0; i < kTimeSlices; ++i) g.sliceClockMarks[i].store(s.sliceClockMarks[i], std::memory_order_relaxed);
  g.triggerTime[0].store(s.triggerTime[0], std::memory_order_relaxed);
  g.triggerTime[1].store(s.triggerTime[1], std::memory_order_relaxed);
  g.slicesValid.store(s.slicesValid ? 1 : 0, std::memory_order_release);
}

// ---------------------------------------------------------------- files

void Bin2Message::OpenIndexFiles(bool liveView) {
  // The history reset also clears the device and port images and PortSeen.
  data_.Open(folder_);
  data_.Reset();
  index_.Open(folder_, liveView);
  historyIndex_ = NewestSnapshot();
}

uint32_t Bin2Message::NewestSnapshot() {
  // The snapshots taken since the last index record are never named: only
  // the newest is written.
  data_.history().Commit();
  const uint32_t count = data_.history().count();
  return count > 0 ? count - 1 : 0;
}

void Bin2Message::CloseIndexFiles() {
  data_.Close();
  index_.Close();
}

void Bin2Message::FlushFiles() {
  // The snapshots first: the records name them.
  data_.history().Flush();
  index_.Flush();
}

void Bin2Message::PublishPoint() {
  // The counts are told once the files hold their records and the snapshots
  // they name; a point not yet written is asked again at the next one.
  if (point_ != 0) {
    if (!data_.history().Written(pointHistory_) || !index_.PublishCounts(point_)) return;
    Publish(*pointStats_, pointBankSwitches_);
  }
  *pointStats_ = *stats_;
  pointBankSwitches_ = tracker_.bankSwitchCount;
  pointHistory_ = data_.history().HandOverWritten();
  point_ = index_.HandOver();
}

void Bin2Message::WriteSearchLine(uint32_t timeHigh, uint32_t timeLow, std::string_view text) {
  index_.WriteSearchLine(timeHigh, timeLow, text);
}

void Bin2Message::RecordDeviceState(int device) { data_.RecordDeviceState(device); }
void Bin2Message::RecordPortState(int device, int port) { data_.RecordPortState(device, port); }
void Bin2Message::SearchLine(std::string_view text) { WriteSearchLine(timeHigh_, timeLow_, text); }

void Bin2Message::FillCommon(IndexRecord& r) {
  r.historyIndex = historyIndex_;
  std::memcpy(r.slotCounters, slotCounters_, sizeof slotCounters_);
  r.bankMask = tracker_.currentBankMask;
  r.previousBankMask = tracker_.previousBankMask;
  r.enumeratedMask = g_busTables.EnumeratedMask();
  r.accessDeviceMask = tracker_.accessDeviceMask;
}

void Bin2Message::WriteRecord(IndexRecord& r) {
  index_.Write(r);
  historyIndex_ = NewestSnapshot();
}

void Bin2Message::WriteEventRecord(const TraceRecordHead& head, uint8_t type, uint32_t eventValue) {
  IndexRecord r;
  r.traceOffset = offset_;
  r.type = type;
  r.payloadLength = head.payloadLength;
  r.frameNumber = frameNumber_;
  r.columns = eventValue;
  r.shapeColumns = static_cast<uint8_t>(eventValue);
  r.timeHigh = head.timeMs;
  r.timeLow = head.timeNs;
  r.captureFlags = head.flags;
  r.gpi = head.gpi;
  FillCommon(r);
  WriteRecord(r);
}

void Bin2Message::WriteFrameRecord(uint8_t type, const TraceRecordHead& head, bool live, uint32_t liveShape,
                                   uint8_t liveFlags) {
  IndexRecord r;
  r.type = type;
  r.frameNumber = frameNumber_;
  r.accessBits = tracker_.accessBits;
  r.messageFlags = tracker_.messageFlags;
  std::memcpy(r.controlBytes, wordBytes_, 6);
  r.gpi = head.gpi;
  r.timeHigh = timeHigh_;
  r.timeLow = timeLow_;
  if (live) {
    r.columns = liveShape;
    r.rows = liveFlags;
    r.shapeColumns = liveShape & 0x1F;
    r.shapeRows = (liveShape >> 5) & 0x3FF;
    r.captureFlags = word_.errors;
  } else {
    r.traceOffset = offset_;
    r.columns = static_cast<uint32_t>(columns_);
    r.rows = rows_;
    r.shapeColumns = static_cast<uint8_t>(columns_);
    r.shapeRows = rows_;
    r.captureFlags = head.flags;
  }
  FillCommon(r);
  // The record names the snapshot committed before this message's own.
  // The frame after a clock-stop write too: the extraction tells the
  // pause's stopping frame from a frame of the script.
  if ((type == kIdxFrame || type == kIdxClockStop) && !live && data_.ExtractingPorts()) {
    data_.ExtractFrame(r, payload_, head.payloadLength, head.columns);
  }
  WriteRecord(r);
}

// ---------------------------------------------------------------- frames

void Bin2Message::DecodeAccess(bool write) {
  const DecodedControlWord& w = word_;
  uint32_t& flags = tracker_.messageFlags;
  const int dev = w.deviceAddress & 15;
  Stats& s = *stats_;
  flags |= write ? kMsgWrite : kMsgRead;
  (write ? s.writeCount : s.readCount)[dev] += 1;
  if (const uint32_t block = w.registerAddress >> 8; block < 16) s.registerTouch[dev][block] += 1;
  if (w.ack) {
    s.ackCount[dev] += 1;
    flags |= kMsgAck;
  } else {
    flags |= kMsgNoAck;
  }
  if (w.nak) {
    s.nakCount[dev] += 1;
    flags |= kMsgNak;
  }
  if (!w.ack && !w.nak) s.noReplyCount[dev] += 1, s.noReplyTotal += 1;
  if (w.preq) {
    flags |= kMsgPreq;
    SearchLine("preq");
  }
  // "%s,da=%d,da=0x%01x,ra=%u,ra=0x%04x,data=%d,data=0x%02x,ack=%d,nak=%d"
  char line[128];
  char* at = PutText(line, write ? "write,da=" : "read,da=");
  at = PutDecimal(at, static_cast<uint64_t>(dev));
  at = PutText(at, ",da=0x");
  at = PutHex(at, static_cast<uint64_t>(dev));
  at = PutText(at, ",ra=");
  at = PutDecimal(at, w.registerAddress);
  at = PutText(at, ",ra=0x");
  at = PutHex(at, w.registerAddress, 4);
  at = PutText(at, ",data=");
  at = PutDecimal(at, w.data);
  at = PutText(at, ",data=0x");
  at = PutHex(at, w.data, 2);
  at = PutText(at, ",ack=");
  at = PutDecimal(at, w.ack);
  at = PutText(at, ",nak=");
  at = PutDecimal(at, w.nak);
  SearchLine(std::string_view(line, static_cast<size_t>(at - line)));
  if (!w.nak) tracker_.TrackAccess(w, frameCounter_, columns_, timeHigh_, timeLow_);
}

void Bin2Message::DecodePing() {
  const DecodedControlWord& w = word_;
  uint32_t& flags = tracker_.messageFlags;
  Stats& s = *stats_;
  if (w.ssp) {
    flags |= kMsgStreamSync;
    SearchLine("ssp");
    sspSeen_ = true;
  }
  if (w.breq) SearchLine("breq");
  if (w.brel) SearchLine("busrel");
  if (w.ack) {
    s.ackCount[15] += 1;
    flags |= kMsgAck;
  } else {
    flags |= kMsgNoAck;
  }
  if (w.nak) {
    s.nakCount[15] += 1;
    flags |= kMsgNak;
  }
  if (!w.ack && !w.nak) s.noReplyCount[15] += 1, s.noReplyTotal += 1;
  if (w.preq) {
    flags |= kMsgPreq;
    SearchLine("preq");
  }
  for (int d = 0; d < kBusDevices; ++d) {
    const uint8_t status = w.slaveStatus[d];
    if (status != previousStatus_[d]) {
      flags |= kMsgSlaveStatusChanged;
      char line[64];
      std::snprintf(line, sizeof line, "slavestatus=changed,da=%d,da=0x%01x", d, d);
      SearchLine(line);
      if ((previousStatus_[d] == 0 && status == 1) || status == 0) flags |= kMsgEnumeration;
    }
    if (status == 2) {
      flags |= kMsgInterrupt;
      char line[64];
      std::snprintf(line, sizeof line, "slavestatus[%d]=%d", d, 2);
      SearchLine(line);
    }
    previousStatus_[d] = status;
  }
  flags |= kMsgPing;
  s.pingCount += 1;
}

void Bin2Message::WriteErrorLines() {
  static constexpr struct {
    uint32_t bit;
    const char* text;
  } kLines[] = {{kErrStaticSync, "error static sync"}, {kErrLostSyncOnce, "error lost sync once"},
                {kErrDynamicSync, "error dynamic sync"}, {kErrNak, "error nak"},
                {kErrParity, "error parity"},           {kErrOpcode, "error opcode"}};
  for (const auto& l : kLines) {
    if (!(word_.errors & l.bit)) continue;
    SearchLine(l.text);
    if (l.bit != kErrNak) tracker_.messageFlags |= kMsgError;
  }
}

int Bin2Message::DecodeWord(const TraceRecordHead& head, bool live, uint32_t liveShape, uint8_t liveFlags) {
  ControlWord::Parse(word_, wordBytes_);
  if (live) {
    if (liveFlags & 0x01) word_.errors |= kErrParity;
    if (liveFlags & 0x02) word_.errors |= kErrDynamicSync;
    if (liveFlags & 0x04) word_.errors |= kErrStaticSync;
  } else {
    word_.errors |= head.flags & kCaptureErrorBits;
  }
  if (sspSeen_) {
    tracker_.messageFlags |= kMsgAfterSsp;
    sspSeen_ = false;
  }
  switch (word_.opCode) {
    case kOpWrite: DecodeAccess(true); break;
    case kOpRead: DecodeAccess(false); break;
    case kOpPing: DecodePing(); break;
    default:
      SearchLine("opcode=invalid");
      stats_->invalidOpcodeCount += 1;
      break;
  }
  WriteErrorLines();

  if (live && (liveFlags & 0x80)) {
    // A bus reset before this message.
    IndexRecord r;
    r.type = kIdxReset;
    r.frameNumber = frameNumber_;
    r.columns = liveShape;
    r.rows = liveFlags;
    r.shapeColumns = liveShape & 0x1F;
    r.shapeRows = (liveShape >> 5) & 0x3FF;
    r.gpi = head.gpi;
    r.timeHigh = timeHigh_;
    r.timeLow = timeLow_;
    r.captureFlags = word_.errors;
    FillCommon(r);
    WriteRecord(r);
  }

  // The stopping frame a clock pause inserts is no frame of any port's
  // schedule: the slot counters, which place a port's window, pass over it.
  bool stoppingFrame = false;
  if (tracker_.clockStopFrame != 0 && frameCounter_ == tracker_.clockStopFrame) {
    tracker_.clockStopFrame = 0;
    clockStopped_ = true;
    if (!live) {
      stats_->sliceClockMarks[slice_] |= 1;
      SearchLine("clock,clock stop");
      stoppingFrame = IsInsertedStoppingFrame(wordBytes_, head.flags, payload_, head.payloadLength);
    }
    WriteFrameRecord(kIdxClockStop, head, live, liveShape, liveFlags);
  } else {
    if (clockStopped_) {
      clockStopped_ = false;
      if (!live) {
        stats_->sliceClockMarks[slice_] |= 2;
        SearchLine("clock,clock restart start");
      }
      WriteFrameRecord(kIdxClockRestart, head, live, liveShape, liveFlags);
    }
    WriteFrameRecord(kIdxFrame, head, live, liveShape, liveFlags);
  }

  if (!live) {
    const uint32_t slots = static_cast<uint32_t>(columns_) * rows_;
    for (int d = 0; d < kBusDevices; ++d) {
      if ((word_.opCode == kOpPing && word_.ssp) || (tracker_.bankSwitchedMask & (1u << d))) {
        slotCounters_[d] = 0;
      } else if (!stoppingFrame) {
        slotCounters_[d] += slots;
      }
    }
  }
  return 1;
}

int Bin2Message::DecodeFrame(const TraceRecordHead& head) {
  tracker_.ClearMessage();
  if (columns_ > kMaxFrameColumns) return 0;
  std::memcpy(wordBytes_, head.controlBytes, 6);
  return DecodeWord(head, false, 0, 0);
}

int Bin2Message::DecodeFrameBits(const TraceRecordHead& head) {
  tracker_.ClearMessage();
  if (columns_ > kMaxFrameColumns) return 0;
  std::memset(wordBytes_, 0, 6);
  controlWord_.GatherBits(wordBytes_, columns_);
  return DecodeWord(head, false, 0, 0);
}

void Bin2Message::CountFrameRecord(int slice) {
  stats_->frameCount += 1;
  stats_->sliceFrames[slice] += 1;
}

void Bin2Message::CountSlices() {
  Stats& s = *stats_;
  const DecodedControlWord& w = word_;
  const int i = slice_;
  if (w.opCode != kOpPing) s.sliceCommands[i] += 1;
  if (w.errors & (kErrStaticSync | kErrLostSyncOnce)) {
    s.sliceSyncErrors[i] += 1;
    s.lostStaticSyncCount += 1;
  }
  if (w.errors & kErrDynamicSync) {
    s.sliceDynSyncErrors[i] += 1;
    s.lostDynamicSyncCount += 1;
  }
  if (w.errors & kErrParity) {
    s.sliceParityErrors[i] += 1;
    s.parityErrorCount += 1;
  }
  if (w.ack) s.sliceAcks[i] += 1;
  if (w.nak) s.sliceNaks[i] += 1;
  if (!w.ack && !w.nak) s.sliceNoReplies[i] += 1;
  if (w.errors & kErrOpcode) s.sliceOpcodeErrors[i] += 1;
}

// ---------------------------------------------------------------- whole trace

void Bin2Message::UpdateSlice(uint64_t t) {
  if (!endKnown_) return;
  if (sliceWidth_ == 0) {
    // Slices span the trace from its first record to its end record.
    if (endTime_ + 1 > t) sliceWidth_ = (endTime_ - t + 1) / kTimeSlices;
    if (sliceWidth_ == 0) return;
    sliceStart_ = t;
  }
  const uint64_t index = t > sliceStart_ ? (t - sliceStart_) / sliceWidth_ : 0;
  slice_ = static_cast<int>(index > kTimeSlices - 1 ? kTimeSlices - 1 : index);
}

int Bin2Message::ParseRec(const std::filesystem::path& tracePath) { return Parse(tracePath, false); }

int Bin2Message::ParseMessages(const std::filesystem::path& tracePath) { return Parse(tracePath, true); }

int Bin2Message::Parse(const std::filesystem::path& tracePath, bool legacy) {
  std::lock_guard lock(liveMutex_);
  live_ = false;
  if (!legacy) Log("ParseRec Start time = %s\n\n", LocalTimeText());
  ResetDecodeState();
  portExtractionResult_ = 0;
  data_.history().KeepCommittedPorts(extractPorts_);
  OpenIndexFiles(false);
  // An earlier trace's cut is not this one's.
  EndTraceNote();

  TraceReader reader;
  if (!reader.Open(tracePath, legacy)) {
    CloseIndexFiles();
    if (!legacy) Log("ParseSFRec End time = %s\n", LocalTimeText());
    return -4;
  }
  if (extractPorts_) data_.BeginPortExtraction();
  // With the extraction in this pass, the decode's progress is the whole
  // job's.
  const int progressScale = extractPorts_ ? 2 : 1;
  const uint64_t size = reader.size();
  TraceRecordHead end;
  if (reader.ReadEndRecord(end)) {
    endKnown_ = true;
    endTime_ = end.TimeNsTotal();
    stats_->slicesValid = true;
  }
  reader.Rewind();

  TraceRecordHead head;
  uint64_t records = 0;
  uint64_t cutAt = 0;  // number of the record the file ends in, 0 when whole
  bool aborted = false;
  uint64_t stoppedAt = 0;  // the record the decode stopped at when a write failed
  TraceStartTime.Store(0, 0);
  while (true) {
    if (control_.abort != nullptr && control_.abort->load(std::memory_order_relaxed)) {
      aborted = true;
      break;
    }
    const TraceReadStatus status = reader.NextHead(head, &offset_);
    if (status != TraceReadStatus::kRecord) {
      if (status != TraceReadStatus::kEnd) cutAt = records + 1;
      break;
    }
    const uint32_t n = head.payloadLength;
    if ((++records & 1023) == 0) {
      const uint64_t pos = reader.position();
      const int percent = size > 1000000 ? static_cast<int>(pos / 20 / (size / 1000))
                                         : static_cast<int>(50 * pos / (size ? size : 1));
      if (control_.percent != nullptr) control_.percent->store(progressScale * percent, std::memory_order_relaxed);
      if (control_.detail != nullptr) control_.detail->store(2 * percent, std::memory_order_relaxed);
      if ((records & (kPublishEvery - 1)) == 0) {
        // A file that cannot be written any more (a full disk) ends the
        // decode: what follows would be lost anyway.
        if (index_.failed() || data_.history().failed()) {
          stoppedAt = records;
          break;
        }
        PublishPoint();
      }
    }
    if (records == 1) {
      TraceStartTime.Store(head.timeMs, head.timeNs);
    }
    UpdateSlice(head.TimeNsTotal());

    if (!legacy) {
      if (head.kind == kKindUnframed && inSync_) {
        char line[96];
        std::snprintf(line, sizeof line, "In SYNC = %llu frame records now getting Lost\n",
                      static_cast<unsigned long long>(sinceSync_));
        platform::DebugLog(line);
        inSync_ = false;
        sinceSync_ = sinceSyncBytes_ = 0;
      } else if (head.kind == kKindFrame && !inSync_) {
        char line[96];
        std::snprintf(line, sizeof line, "LOST = %llu frame records (%llu bytes) now found Sync\n",
                      static_cast<unsigned long long>(sinceSync_), static_cast<unsigned long long>(sinceSyncBytes_));
        platform::DebugLog(line);
        inSync_ = true;
        sinceSync_ = sinceSyncBytes_ = 0;
      }
      ++sinceSync_;
      sinceSyncBytes_ += n;
    }

    Stats& s = *stats_;
    if (head.kind == kIdxReset) {
      s.sliceResets[slice_] += 1;
      WriteSearchLine(head.timeMs, head.timeNs, "reset,bus_reset");
    }
    bool stop = false;
    switch (head.kind) {
      case kIdxFrame: {
        CountFrameRecord(slice_);
        ++frameCounter_;
        columns_ = head.columns;
        rows_ = head.rows;
        timeHigh_ = head.timeMs;
        timeLow_ = head.timeNs;
        if (n > kFrameSlots) {
          reader.SkipPayload();
          break;
        }
        // Only the part the last frame used can hold old bits.
        if (payloadUsed_ > n) std::memset(payload_ + n, 0, payloadUsed_ - n);
        payloadUsed_ = n;
        if (reader.ReadPayload(payload_, n) != n) {
          cutAt = records;
          stop = true;
          break;
        }
        const int decoded = legacy ? DecodeFrameBits(head) : DecodeFrame(head);
        if (decoded == 1) {
          CountSlices();
          ++frameNumber_;
        }
        break;
      }
      case 13:
        reader.SkipPayload();
        break;
      case kIdxGap:
        timeHigh_ = head.timeMs;
        timeLow_ = head.timeNs;
        WriteSearchLine(head.timeMs, head.timeNs, "gap");
        break;
      case kIdxReset:
        WriteSearchLine(head.timeMs, head.timeNs, "reset");
        WriteEventRecord(head, head.kind, head.frameId);
        break;
      case kIdxLostFrame:
        s.lostRecordCount += 1;
        s.sliceLost[slice_] += 1;
        WriteEventRecord(head, head.kind, head.frameId);
        break;
      case kIdxUnknown:
        WriteEventRecord(head, head.kind, 0);
        break;
      case kIdxTrigger:
        WriteSearchLine(head.timeMs, head.timeNs, "trigger");
        if (head.frameId == 1 || head.frameId == 2) s.triggerTime[head.frameId - 1] = head.TimeNsTotal();
        WriteEventRecord(head, head.kind, head.frameId);
        break;
      default:
        WriteEventRecord(head, head.kind, head.frameId);
        break;
    }
    if (stop) break;
    reader.SkipPayload();
  }

  // The final end record: current time and the newest snapshot, as every
  // record names one; the views load it with the last page.
  {
    IndexRecord r;
    r.traceOffset = reader.position();
    r.type = kIdxEnd;
    r.timeHigh = timeHigh_;
    r.timeLow = timeLow_;
    r.historyIndex = historyIndex_;
    index_.Write(r);
  }
  reader.Close();
  if (control_.percent != nullptr) control_.percent->store(50 * progressScale);
  if (control_.detail != nullptr) control_.detail->store(100);
  TraceEndTime.Store(timeHigh_, timeLow_);
  FlushFiles();
  Publish();
  CloseIndexFiles();
  bool filesFailed = index_.failed() || data_.history().failed();
  if (data_.ExtractingPorts()) {
    portExtractionResult_ = data_.EndPortExtraction({control_.percent, control_.detail, control_.abort});
    filesFailed = filesFailed || data_.PortFilesFailed();
  }
  if (!legacy) Log("ParseSFRec End time = %s\n", LocalTimeText());
  if (aborted) return kDecodeAborted;
  if (filesFailed) {
    // What was written stays shown; a decode whose lists are cut short by
    // the disk is not a finished one. The note is short enough for the
    // status bar; the log names the folder.
    const std::string name = tracePath.filename().string();
    const std::string note = kDiskFullNote + name +
                             (stoppedAt != 0 ? " decoded only to record " + std::to_string(stoppedAt)
                                             : " decoded, its files cut short");
    platform::DebugLog((note + " (files in " + folder_.string() + ")\n").c_str());
    SetStatusNote(note);
    return kDecodeFilesNotWritten;
  }
  if (cutAt != 0) {
    // The frames before the cut stay shown; the user must know the rest is
    // missing, without a box that would stop an automated run.
    const std::string note = kCutNote + tracePath.filename().string() + " ends in record " +
                             std::to_string(cutAt);
    platform::DebugLog((note + "\n").c_str());
    SetStatusNote(note);
    return kDecodeTraceCut;
  }
  return 0;
}

int Bin2Message::ProcessDataChannels(const std::filesystem::path& tracePath) {
  DataChannelProgress progress{control_.percent, control_.detail, control_.abort};
  return data_.ProcessDataChannels(tracePath, progress);
}

void EndTraceNote() {
  const std::string note = StatusNote();
  if (note.rfind(kCutNote, 0) == 0 || note.rfind(kDiskFullNote, 0) == 0) SetStatusNote("");
}

int DecodeTraceFile(const std::filesystem::path& tracePath, const DecodeControl& control, bool legacyHeads,
                    const std::filesystem::path& folder) {
  auto decoder = std::make_unique<Bin2Message>(folder);
  decoder->SetControl(control);
  decoder->SetPortExtraction(true);
  const int result = legacyHeads ? decoder->ParseMessages(tracePath) : decoder->ParseRec(tracePath);
  // A cut trace still shows the data of the records before the cut.
  if (result != 0 && result != kDecodeTraceCut) return result;
  // An extraction cut short is not a finished decode.
  if (control.abort != nullptr && control.abort->load()) return kDecodeAborted;
  const int channels = decoder->portExtractionResult();
  return channels != 0 ? channels : result;
}

}  // namespace nelvo
