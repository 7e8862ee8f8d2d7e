#pragma once
// Builders of hand-made traces and live records for the decoder tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/live_decoder.h"
#include "platform/files.h"

namespace nelvo::test {

inline DecodedControlWord Access(uint8_t op, int device, uint32_t reg, uint8_t data, bool ack = true,
                                 bool nak = false) {
  DecodedControlWord w;
  w.opCode = op;
  w.deviceAddress = static_cast<uint8_t>(device);
  w.registerAddress = reg;
  w.data = data;
  w.staticSync = kStaticSyncValue;
  w.ack = ack;
  w.nak = nak;
  ControlWord::Encode(w);
  return w;
}

inline DecodedControlWord Ping(std::vector<uint8_t> status = {}, bool ssp = false, bool preq = false) {
  DecodedControlWord w;
  w.opCode = kOpPing;
  w.staticSync = kStaticSyncValue;
  w.ack = 1;
  w.ssp = ssp;
  w.preq = preq;
  for (size_t d = 0; d < status.size() && d < 12; ++d) w.slaveStatus[d] = status[d];
  ControlWord::Encode(w);
  return w;
}

// A trace written frame by frame, 20833 ns apart; each frame carries its
// control word in the head and in column 0 of its bits.
class TraceBuilder {
 public:
  explicit TraceBuilder(const std::filesystem::path& path, int columns = 2, int rows = 48)
      : columns_(columns), rows_(rows) {
    writer_.Create(path);
  }
  // bits: the frame's slot values (column 0 rows 0..47 are overwritten by
  // the control word); empty for all 0. payload: the record's payload length
  // when it is not the shape's slot count (a cut or an overlong record).
  void Frame(const DecodedControlWord& w, std::vector<uint8_t> bits = {}, uint32_t flags = 0, int payload = -1) {
    TraceRecordHead h;
    h.kind = kKindFrame;
    h.columns = static_cast<uint8_t>(columns_);
    h.rows = static_cast<uint32_t>(rows_);
    SetTime(h);
    h.flags = flags;
    h.gpi = gpi;
    std::memcpy(h.controlBytes, w.raw, 6);
    bits.resize(static_cast<size_t>(payload >= 0 ? payload : columns_ * rows_));
    std::vector<uint8_t> slots(std::max(kFrameSlots, bits.size()));
    std::copy(bits.begin(), bits.end(), slots.begin());
    ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    cw.PlaceBits(w.raw, columns_);
    writer_.Write(h, slots.data(), bits.size());
    ns_ += 20833;
  }
  void Event(uint8_t kind, uint32_t frameId = 0) {
    TraceRecordHead h;
    h.kind = kind;
    h.frameId = frameId;
    SetTime(h);
    writer_.Write(h, nullptr, 0);
  }
  void End() {
    TraceRecordHead h;
    h.kind = kKindEnd;
    const uint64_t last = ns_ >= 20833 ? ns_ - 20833 : 0;
    h.timeMs = static_cast<uint32_t>(last / 1000000);
    h.timeNs = static_cast<uint32_t>(last % 1000000);
    writer_.Write(h, nullptr, 0);
  }
  void Close() { writer_.Close(); }
  uint64_t now() const { return ns_; }
  uint8_t gpi = 0;

 private:
  void SetTime(TraceRecordHead& h) const {
    h.timeMs = static_cast<uint32_t>(ns_ / 1000000);
    h.timeNs = static_cast<uint32_t>(ns_ % 1000000);
  }
  TraceWriter writer_;
  int columns_;
  int rows_;
  uint64_t ns_ = 0;
};

inline std::vector<IndexRecord> ReadIndex(const std::filesystem::path& path) {
  std::vector<IndexRecord> out;
  IndexFileReader reader;
  if (!reader.Open(path)) return out;
  for (uint64_t i = 0; i < reader.Count(); ++i) {
    IndexRecord r;
    reader.Read(i, r);
    out.push_back(r);
  }
  return out;
}

inline std::vector<uint8_t> LiveRecord(const DecodedControlWord& w, int columns, int rows, uint8_t flags = 0,
                                       uint8_t gpi = 0) {
  LiveMessage m;
  std::memcpy(m.controlBytes, w.raw, 6);
  m.shape = static_cast<uint16_t>((columns & 0x1F) | ((rows & 0x3FF) << 5));
  m.flags = flags;
  m.gpi = gpi;
  std::vector<uint8_t> record(kLiveMessageSize);
  EncodeLiveMessageRecord(m, record.data());
  return record;
}

// The bus tables outlive a decode; each decode here starts from empty ones.
inline void ResetBusTables() {
  BusTables& t = g_busTables;
  for (auto& device : t.devices) device = DeviceEntry{};
  std::memset(t.group1Members, 0, sizeof t.group1Members);
  std::memset(t.group2Members, 0, sizeof t.group2Members);
  std::memset(t.registerWriteImage, 0, sizeof t.registerWriteImage);
  std::memset(t.registerReadImage, 0, sizeof t.registerReadImage);
  std::memset(t.registerAccessFlags, 0, sizeof t.registerAccessFlags);
  std::memset(t.portFlagsAccum, 0, sizeof t.portFlagsAccum);
  t.ClearImages();
  g_lastRegisterAccess = LastRegisterAccess{};
}

}  // namespace nelvo::test
