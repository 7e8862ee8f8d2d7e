#include "nelvo/backend/views/data/data_pages.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/core/number_parse.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/views/data/data_samples.h"
#include "platform/files.h"

namespace nelvo {

namespace {

struct PageFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using PageFile = std::unique_ptr<std::FILE, PageFileCloser>;

std::string Printf(const char* format, uint32_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

const char* FlowText(int bits) {
  switch (bits) {
    case 1:
      return "_______ TxReady";
    case 2:
      return "RxReady _______";
    case 3:
      return "RxReady TxReady";
    default:
      return "";
  }
}

std::string ValueText(const SampleEntry& e, uint32_t wordLength) {
  if (e.wide()) return "?";
  if (wordLength == 1) return Printf("%d", e.value & 1);
  uint32_t v = e.value;
  if (e.sizeCode < 3) v &= (1u << (8 * e.valueBytes())) - 1;
  return Printf("0x%08x", v);
}

// Seeks to record i of a .idx file.
bool SeekRecord(std::FILE* f, uint64_t i) {
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  for (uint64_t left = i * 8; left > 0;) {
    const long step = static_cast<long>(std::min<uint64_t>(left, 0x40000000));
    if (std::fseek(f, step, SEEK_CUR) != 0) return false;
    left -= static_cast<uint64_t>(step);
  }
  return true;
}

// Frame number of record i; none past the end.
std::optional<uint32_t> RecordFrame(std::FILE* f, uint64_t i) {
  uint8_t r[4];
  if (!SeekRecord(f, i) || std::fread(r, 1, 4, f) != 4) return std::nullopt;
  return GetLe32(r);
}

}  // namespace

std::vector<SampleRow> BuildSampleRows(const std::filesystem::path& idx, const std::filesystem::path& bin,
                                       uint32_t firstFrame, uint32_t lastFrame, uint32_t wordLength) {
  std::vector<SampleRow> rows;
  if (firstFrame == 0) return rows;
  PageFile index(platform::OpenRegular(idx, "rb"));
  if (!index) return rows;
  PageFile data(platform::OpenRegular(bin, "rb"));
  if (!data) return rows;
  // Record n - 1 holds frame n unless the extraction passed over frames
  // before it (a clock pause's stopping frame, a frame without bits): then
  // the list's first frame lies earlier, found by its frame number.
  const uint64_t first = FirstEntryFrom(firstFrame, uint64_t{firstFrame} - 1,
                                        [&](uint64_t i) { return RecordFrame(index.get(), i); });
  if (!SeekRecord(index.get(), first)) return rows;
  int nextChannel = 0;
  bool started = false;
  SampleBlock block;
  for (;;) {
    uint8_t r[8];
    if (std::fread(r, 1, 8, index.get()) != 8) break;
    const uint32_t frame = GetLe32(r);
    const uint32_t offset = GetLe32(r + 4);
    if (offset != kNoDataBlock) {
      ReadSampleBlock(data.get(), offset, block);
      for (const SampleEntry& e : block.entries) {
        const int c = e.channel();
        if (!started || c < nextChannel) {
          if (rows.size() >= kSampleRowLimit) return rows;
          SampleRow& row = rows.emplace_back();
          row[0] = Printf("%d", frame);
          row[1] = Printf("%d", e.bitOffset());
          row[2] = Printf("%d", wordLength);
          row[3] = FlowText(e.flowBits());
          started = true;
        }
        if (c < 8) rows.back()[4 + size_t(c)] = ValueText(e, wordLength);
        nextChannel = c + 1;
      }
    }
    if (frame > lastFrame) break;
  }
  return rows;
}

RegisterGrid BuildRegisterGrid(const RegisterImage& image, int usedBank) {
  RegisterGrid g;
  const uint32_t flags = image.Flags();
  // IntLastAccessed has no flag of its own and goes with IntMask.
  static constexpr int kCommonBit[8] = {0, 1, 2, 2, 3, 4, 5, 6};
  auto cell = [&](uint8_t b, bool written) {
    RegisterCell c;
    c.text = Printf("%d", b) + Printf(" - 0x%02x", b) + " - 0b" + FormatBinaryString(b, 8);
    c.yellow = written;
    return c;
  };
  for (int row = 0; row < 8; ++row) g.cells[row][0] = cell(image.bytes[row], (flags >> kCommonBit[row]) & 1);
  for (int k = 0; k < 9; ++k) {
    const int row = 8 + k;
    g.cells[row][1] = cell(image.bytes[8 + 2 * k], (flags >> (8 + k)) & 1);
    g.cells[row][2] = cell(image.bytes[9 + 2 * k], (flags >> (17 + k)) & 1);
    g.cells[row][usedBank == 1 ? 2 : 1].green = true;
  }
  return g;
}

RegisterGrid EmptyRegisterGrid() {
  RegisterGrid g;
  for (int row = 0; row < kRegisterRows; ++row) {
    if (row < 8) {
      g.cells[row][0].text = "-";
    } else {
      g.cells[row][1].text = "-";
      g.cells[row][2].text = "-";
    }
  }
  return g;
}

StreamPort StreamPortFrom(int code, const ChannelDefinition& def) {
  StreamPort s;
  s.code = code;
  s.active = def.enable != 0;
  s.interval = def.interval;
  s.offset = def.blockOffset;
  s.hStart = def.hStart;
  s.hStop = def.hStop;
  s.wordLength = def.sampleLength;
  s.groupCount = def.groupCount;
  s.lane = def.lane;
  return s;
}

std::vector<int> NumberStreams(const std::vector<StreamPort>& channels) {
  std::vector<int> number(channels.size(), -1);
  auto same = [](const StreamPort& a, const StreamPort& b) {
    return a.active && b.active && a.interval == b.interval && a.offset == b.offset && a.hStart == b.hStart &&
           a.hStop == b.hStop && a.wordLength == b.wordLength && a.groupCount == b.groupCount && a.lane == b.lane;
  };
  for (size_t i = 0; i < channels.size(); ++i) {
    if (number[i] < 0) number[i] = static_cast<int>(i);
    for (size_t j = i + 1; j < channels.size(); ++j) {
      if (same(channels[i], channels[j])) number[j] = number[i];
    }
  }
  return number;
}

}  // namespace nelvo
