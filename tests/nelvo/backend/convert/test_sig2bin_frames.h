#pragma once
// Builds bus bit streams from known frames and reads traces back, for the
// import tests.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nelvo/backend/convert/import_sig_samples.h"
#include "nelvo/backend/convert/sig2bin.h"
#include "nelvo/backend/core/trace_file.h"

namespace nelvo::test {

struct Cw {
  uint8_t b[6] = {};
};

// Control word: opcode, register, data; static sync 0xB1 in byte 3. The
// dynamic sync is filled in by the stream builder.
inline Cw MakeCw(int opcode, unsigned reg, unsigned data, bool nak = false) {
  Cw cw;
  cw.b[0] = static_cast<uint8_t>((opcode & 7) << 4 | 0x01);  // device 1
  cw.b[1] = static_cast<uint8_t>(reg >> 8);
  cw.b[2] = static_cast<uint8_t>(reg);
  cw.b[3] = 0xB1;
  cw.b[4] = static_cast<uint8_t>(data >> 1);
  cw.b[5] = static_cast<uint8_t>((data & 1) << 7 | (nak ? 0x02 : 0x00));
  return cw;
}
inline Cw CwPing() { return MakeCw(0, 0, 0); }
inline Cw Write(unsigned reg, unsigned data) { return MakeCw(3, reg, data); }

struct FrameSpec {
  int cols;
  int rows;
  Cw cw;
  int dyn;              // dynamic sync value (rows 41..44)
  bool static_sync = true;
};

// Frame bits in bus order: row by row, each row column by column. Column 0
// carries the control word; the other columns a pattern that cannot look
// like a static sync.
inline std::vector<uint8_t> FrameBits(const FrameSpec& f, unsigned seed) {
  std::vector<uint8_t> bits(static_cast<size_t>(f.cols) * f.rows, 0);
  Cw cw = f.cw;
  cw.b[5] = static_cast<uint8_t>((cw.b[5] & 0x87) | (f.dyn & 0x0F) << 3);
  if (!f.static_sync) cw.b[3] = 0x00;
  for (int r = 0; r < 48 && r < f.rows; ++r) bits[static_cast<size_t>(r) * f.cols] = (cw.b[r / 8] >> (7 - r % 8)) & 1;
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 1; c < f.cols; ++c) {
      // Only even rows carry data ones, so no column shows 1,0,1,1,0,0,0,1.
      bits[static_cast<size_t>(r) * f.cols + c] = (r % 2 == 0) && ((r / 2 + c + seed) % 3 == 0);
    }
  }
  return bits;
}

// Frames with a following dynamic sync; a write to 0x60 changes the shape of
// the frames after it, as on the bus.
struct Stream {
  std::vector<FrameSpec> frames;
  std::vector<uint8_t> bits;
  std::vector<size_t> starts;  // bit index of each frame
  // When set, every bit outside the control word is drawn from it, as audio
  // payload: it shows a static sync by chance here and there.
  std::mt19937* payload = nullptr;

  void Ones(size_t n) { bits.insert(bits.end(), n, 1); }
  void Add(const FrameSpec& f) {
    starts.push_back(bits.size());
    frames.push_back(f);
    auto fb = FrameBits(f, static_cast<unsigned>(frames.size()));
    if (payload != nullptr) {
      for (size_t i = 0; i < fb.size(); ++i) {
        if (i % static_cast<size_t>(f.cols) != 0 || i / static_cast<size_t>(f.cols) >= 48) fb[i] = (*payload)() & 1;
      }
    }
    bits.insert(bits.end(), fb.begin(), fb.end());
  }
  // n frames of the given shape and command, dynamic sync from `dyn_index`.
  int AddRun(int n, int cols, int rows, const Cw& cw, int dyn_index) {
    for (int i = 0; i < n; ++i) {
      Add(FrameSpec{cols, rows, cw, g_DynamicSyncTable[dyn_index]});
      dyn_index = dyn_index >= 15 ? 1 : dyn_index + 1;
    }
    return dyn_index;
  }
};

// NRZI: a 1 toggles the line, a 0 keeps it; the line starts low.
inline std::vector<int> Nrzi(const std::vector<uint8_t>& bits) {
  std::vector<int> levels;
  levels.reserve(bits.size());
  int level = 0;
  for (uint8_t b : bits) {
    if (b) level ^= 1;
    levels.push_back(level);
  }
  return levels;
}

// A logic-analyser export: a title, a column line, then sample,level.
inline void WriteLaText(const std::filesystem::path& path, const std::vector<uint8_t>& bits,
                        const char* eol = "\r\n") {
  std::ofstream out(path, std::ios::binary);
  out << "Logic export" << eol << "Sample,SW_DATA" << eol;
  size_t i = 0;
  for (int level : Nrzi(bits)) out << i++ << "," << level << eol;
}

// A VCD as sigrok-cli writes a capture at 1 GHz: clock edge k at 20 ns plus
// k slots of `slot_ns`, rounded to the nanosecond, the data line set 5 ns
// before its edge.
inline void WriteSigrokVcd(const std::filesystem::path& path, const std::vector<uint8_t>& bits, double slot_ns) {
  std::ofstream out(path, std::ios::binary);
  out << "$timescale 1 ns $end\n$scope module libsigrok $end\n$var wire 1 ! sw_clock $end\n"
         "$var wire 1 \" sw_data $end\n$upscope $end\n$enddefinitions $end\n#0 0! 0\"\n";
  int clock = 0, data = 0;
  size_t k = 0;
  auto edge = [&](size_t n) { return 20 + static_cast<uint64_t>(static_cast<double>(n) * slot_ns + 0.5); };
  for (int level : Nrzi(bits)) {
    if (level != data) out << "#" << edge(k) - 5 << " " << (data = level) << "\"\n";
    out << "#" << edge(k++) << " " << (clock ^= 1) << "!\n";
  }
  for (int i = 0; i < 8; ++i) out << "#" << edge(k++) << " " << (clock ^= 1) << "!\n";
}

// One .si1 record per clock edge, `slot_ns` apart.
inline void WriteSi1(const std::filesystem::path& path, const std::vector<uint8_t>& bits, uint64_t slot_ns) {
  std::ofstream out(path, std::ios::binary);
  uint32_t clock = 0;
  uint64_t t = 0;
  for (int level : Nrzi(bits)) {
    clock ^= kSampleClockBit;
    unsigned char rec[kSampleRecordSize];
    PutLe32(rec, clock | (level ? kSampleDataBit : 0));
    PutLe32(rec + 4, static_cast<uint32_t>(t / 1000000));
    PutLe32(rec + 8, static_cast<uint32_t>(t % 1000000));
    out.write(reinterpret_cast<const char*>(rec), sizeof rec);
    t += slot_ns;
  }
}

struct ReadBack {
  std::vector<TraceRecord> records;
  TraceReadStatus status = TraceReadStatus::kIoError;
  std::vector<TraceRecord> Kind(uint8_t kind) const {
    std::vector<TraceRecord> out;
    for (const auto& r : records)
      if (r.head.kind == kind) out.push_back(r);
    return out;
  }
};

inline ReadBack ReadTrace(const std::filesystem::path& path) {
  ReadBack rb;
  TraceReader reader;
  if (!reader.Open(path)) return rb;
  TraceRecord rec;
  while ((rb.status = reader.Next(rec)) == TraceReadStatus::kRecord) rb.records.push_back(rec);
  return rb;
}

// Every frame of the stream comes back as one record with its shape and bits,
// and the trace ends with the end record.
inline void ExpectFrames(const ReadBack& rb, const Stream& s, uint32_t flags = 0) {
  ASSERT_EQ(rb.status, TraceReadStatus::kEnd);
  auto frames = rb.Kind(kKindFrame);
  ASSERT_EQ(frames.size(), s.frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const FrameSpec& f = s.frames[i];
    EXPECT_EQ(frames[i].head.columns, f.cols);
    EXPECT_EQ(frames[i].head.rows, static_cast<uint32_t>(f.rows));
    EXPECT_EQ(frames[i].head.payloadLength, static_cast<uint32_t>(f.cols * f.rows));
    EXPECT_EQ(frames[i].head.flags, flags);
    EXPECT_EQ(frames[i].head.frameId, 0u);
    for (uint8_t b : frames[i].head.controlBytes) EXPECT_EQ(b, 0);
    std::vector<uint8_t> want(s.bits.begin() + static_cast<long>(s.starts[i]),
                              s.bits.begin() + static_cast<long>(s.starts[i] + f.cols * f.rows));
    EXPECT_EQ(frames[i].payload, want);
  }
  ASSERT_FALSE(rb.records.empty());
  EXPECT_EQ(rb.records.back().head.kind, kKindEnd);
}

}  // namespace nelvo::test
