/*
 * Decodes live records one at a time into the decoder's state and output files while a live
 * session runs. ParseLive starts the session by setting live_, AddMessage decodes a record and
 * publishes at intervals, and Flush or DiscardLive ends it. The public steps share liveMutex_;
 * DecodeLiveMessage takes no lock itself and relies on AddMessage holding it. AddMessage, ShowLive
 * and Flush do nothing outside a session.
 */
#include "nelvo/backend/decode/live_decoder.h"

#include <cstring>
#include <mutex>

#include "nelvo/backend/decode/bin2message.h"
#include "platform/services.h"

namespace nelvo {

LiveMessage DecodeLiveMessageRecord(const uint8_t record[kLiveMessageSize]) {
  LiveMessage m;
  for (int i = 0; i < 6; ++i) m.controlBytes[i] = record[17 - i];
  // Low byte first: bytes 0x43, 0x01 give shape 0x0143, which is 3 columns and 10 rows.
  m.shape = static_cast<uint16_t>(record[18] | (record[19] << 8));
  m.flags = record[22];
  m.gpi = record[23];
  return m;
}

void EncodeLiveMessageRecord(const LiveMessage& m, uint8_t record[kLiveMessageSize]) {
  std::memset(record, 0, kLiveMessageSize);
  for (int i = 0; i < 6; ++i) record[17 - i] = m.controlBytes[i];
  record[18] = m.shape & 0xFF;
  record[19] = m.shape >> 8;
  record[22] = m.flags;
  record[23] = m.gpi;
}

namespace {
// Files are flushed for the views at most this often, not after every
// message.
constexpr int64_t kLiveFlushMs = 100;
}  // namespace

void Bin2Message::ParseLive() {
  std::lock_guard lock(liveMutex_);
  ResetDecodeState();
  data_.history().KeepCommittedPorts(false);
  OpenIndexFiles(true);
  offset_ = 0;
  live_ = true;
  lastLiveFlushMs_ = platform::MonotonicMs();
}

int Bin2Message::AddMessage(const uint8_t record[kLiveRecordSize], uint32_t timeHigh, uint32_t timeLow) {
  std::lock_guard lock(liveMutex_);
  if (!live_) return 0;
  // Both progress counters cycle through 0..98, as a live session has no known length. Starting
  // from 0, the 99th message takes detail back to 0 and moves percent on by one. Without a detail
  // counter, percent does not move either.
  int detail = control_.detail != nullptr ? control_.detail->load(std::memory_order_relaxed) + 1 : 0;
  if (detail > 98) {
    detail = 0;
    if (control_.percent != nullptr) {
      int percent = control_.percent->load(std::memory_order_relaxed) + 1;
      if (percent > 98) percent = 0;
      control_.percent->store(percent, std::memory_order_relaxed);
    }
  }
  if (control_.detail != nullptr) control_.detail->store(detail, std::memory_order_relaxed);
  CountFrameRecord(0);
  ++frameCounter_;
  if (DecodeLiveMessage(record, timeHigh, timeLow) == 1) ++frameNumber_;
  // The interval is checked only when a message arrives, so messages before a pause wait for the
  // next one, ShowLive or Flush to be published.
  const int64_t now = platform::MonotonicMs();
  if (now - lastLiveFlushMs_ >= kLiveFlushMs) {
    lastLiveFlushMs_ = now;
    Publish();
    FlushFiles();
  }
  return 0;
}

int Bin2Message::DecodeLiveMessage(const uint8_t record[kLiveRecordSize], uint32_t timeHigh, uint32_t timeLow) {
  const LiveMessage m = DecodeLiveMessageRecord(record);
  tracker_.ClearMessage();
  timeHigh_ = timeHigh;
  timeLow_ = timeLow;
  std::memcpy(wordBytes_, m.controlBytes, 6);
  columns_ = m.columns();
  rows_ = static_cast<uint32_t>(m.rows());
  TraceRecordHead head;
  head.gpi = m.gpi;
  DecodeWord(head, true, m.shape, m.flags);
  return 1;
}

void Bin2Message::ShowLive() {
  std::lock_guard lock(liveMutex_);
  if (!live_) return;
  lastLiveFlushMs_ = platform::MonotonicMs();
  Publish();
  FlushFiles();
}

bool Bin2Message::LiveFilesFailed() {
  std::lock_guard lock(liveMutex_);
  return live_ && (index_.failed() || data_.history().failed());
}

std::optional<WriteFailure> Bin2Message::LiveFilesFailure() {
  std::lock_guard lock(liveMutex_);
  if (!live_) return std::nullopt;
  // When both have failed, the index failure is the one reported.
  if (auto f = index_.failure()) return f;
  return data_.history().failure();
}

void Bin2Message::DiscardLive() {
  std::lock_guard lock(liveMutex_);
  if (live_) CloseIndexFiles();
  live_ = false;
  // Created anew, the files are empty.
  OpenIndexFiles(true);
  CloseIndexFiles();
}

void Bin2Message::Flush() {
  std::lock_guard lock(liveMutex_);
  if (!live_) return;
  live_ = false;
  // The last decoded message's time becomes the end of the trace.
  TraceEndTime.Store(timeHigh_, timeLow_);
  Publish();
  CloseIndexFiles();
}

}  // namespace nelvo
