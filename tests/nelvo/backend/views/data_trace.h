#pragma once
// A decoded trace written straight into a tmp folder for the data view:
// sf.idx frame records, the register history of its data ports and their
// data-channel .idx/.bin files. One sample per channel and frame.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/decode/register_history.h"

namespace nelvo::test {

struct DataTracePort {
  int device = 1, port = 1;
  uint32_t channelMask = 0b11;
  int valueBytes = 2;  // 1-4
  uint8_t flowMode = 0;
};

struct DataTraceSpec {
  uint32_t frames = 100;
  uint32_t columns = 16, rows = 48;
  std::vector<DataTracePort> ports;
  // Value of channel c of port entry i in frame f (1-based), as stored.
  std::function<uint32_t(size_t i, int c, uint32_t f)> value = [](size_t, int, uint32_t) { return 0u; };
  // Frames from this one on use bank 1 (0: never).
  uint32_t bankSwitchFrame = 0;
  // Frames carrying a ping with the SSP bit (0: none).
  uint32_t sspEvery = 0;
  // Time of frame 0 in ns; frames follow every 20,833 ns.
  uint64_t startNs = 0;
  // The stopping frame a clock pause inserted (0: none): its record is of
  // type 34 and the extraction gave it no entry; the next frame's type 2
  // record follows a type 35 one.
  uint32_t stoppingFrame = 0;
};

inline void WriteDataTrace(const std::filesystem::path& folder, const DataTraceSpec& spec) {
  RegisterHistory history;
  history.Create(folder);
  auto image = [&](const DataTracePort& p, bool bank1) {
    RegisterImage img;
    img.bytes[4] = p.flowMode;
    img.bytes[5] = static_cast<uint8_t>(p.valueBytes * 8 - 1);
    img.bytes[8] = img.bytes[9] = static_cast<uint8_t>(p.channelMask);
    img.bytes[12] = img.bytes[13] = 63;  // interval 64
    img.bytes[26] = bank1 ? 0b110 : 0;
    return img;
  };
  // Every port has an image, as after a decoder's history reset.
  for (int d = 0; d < kBusDevices; ++d)
    for (int p = 0; p < kDevicePorts; ++p) history.RecordPort(d, p, RegisterImage{});
  for (const DataTracePort& p : spec.ports) history.RecordPort(p.device, p.port, image(p, false));
  history.Commit();
  if (spec.bankSwitchFrame != 0) {
    for (const DataTracePort& p : spec.ports) history.RecordPort(p.device, p.port, image(p, true));
    history.Commit();
  }
  history.Close();

  std::FILE* sf = std::fopen((folder / "sf.idx").c_str(), "wb");
  std::vector<std::FILE*> idx, bin;
  std::vector<uint32_t> offsets(spec.ports.size(), 0);
  for (const DataTracePort& p : spec.ports) {
    idx.push_back(std::fopen((folder / PortFileName(p.device, p.port, ".idx")).c_str(), "wb"));
    bin.push_back(std::fopen((folder / PortFileName(p.device, p.port, ".bin")).c_str(), "wb"));
  }
  std::vector<uint8_t> rec(kIndexRecordSize * 4096);
  size_t used = 0;
  std::vector<uint8_t> block;
  for (uint32_t f = 1; f <= spec.frames; ++f) {
    IndexRecord r;
    r.type = f == spec.stoppingFrame ? kIdxClockStop : kIdxFrame;
    r.frameNumber = f;
    r.columns = spec.columns;
    r.rows = spec.rows;
    r.historyIndex = spec.bankSwitchFrame != 0 && f >= spec.bankSwitchFrame ? 1 : 0;
    const uint64_t ns = spec.startNs + uint64_t{f} * 20833;
    r.timeHigh = static_cast<uint32_t>(ns / 1000000);
    r.timeLow = static_cast<uint32_t>(ns % 1000000);
    r.busClock = 12288;
    if (spec.sspEvery != 0 && f % spec.sspEvery == 0) r.controlBytes[0] = 0x04;  // ping, SSP set
    if (f == spec.stoppingFrame) r.captureFlags = kTraceFlagStaticSyncLost;
    auto put = [&](const IndexRecord& record) {
      EncodeIndexRecord(record, rec.data() + used);
      used += kIndexRecordSize;
      if (used == rec.size()) std::fwrite(rec.data(), 1, used, sf), used = 0;
    };
    if (spec.stoppingFrame != 0 && f == spec.stoppingFrame + 1) {
      IndexRecord restart = r;
      restart.type = kIdxClockRestart;
      put(restart);
    }
    put(r);
    if (f == spec.stoppingFrame) continue;
    for (size_t i = 0; i < spec.ports.size(); ++i) {
      const DataTracePort& p = spec.ports[i];
      block.clear();
      int count = 0;
      for (int c = 0; c < 8; ++c) count += (p.channelMask >> c) & 1;
      const uint16_t head = static_cast<uint16_t>((p.valueBytes - 1) << 12 | count);
      block.push_back(uint8_t(head)), block.push_back(uint8_t(head >> 8));
      int slot = 0;
      for (int c = 0; c < 8; ++c) {
        if (((p.channelMask >> c) & 1) == 0) continue;
        const uint32_t desc = uint32_t(100 + 20 * slot++) | uint32_t(c) << 12 | (p.flowMode != 0 ? (f % 2 + 1) << 16 : 0);
        for (int k = 0; k < 4; ++k) block.push_back(uint8_t(desc >> (8 * k)));
        const uint32_t v = spec.value(i, c, f);
        for (int k = 0; k < p.valueBytes; ++k) block.push_back(uint8_t(v >> (8 * k)));
      }
      const uint32_t ref[2] = {f, offsets[i]};
      std::fwrite(ref, 4, 2, idx[i]);
      std::fwrite(block.data(), 1, block.size(), bin[i]);
      offsets[i] += static_cast<uint32_t>(block.size());
    }
  }
  std::fwrite(rec.data(), 1, used, sf);
  std::fclose(sf);
  for (std::FILE* f : idx) std::fclose(f);
  for (std::FILE* f : bin) std::fclose(f);
}

}  // namespace nelvo::test
