/*
 * Packs the packets of a BRA transaction into blocks, one block per frame of a stream, and lays
 * out the slot map over which the stream repeats. BuildBlocks and MakeSlotMap take their input as
 * arguments, while BuildBRABlocks and PrepareSlotMap find the stream by name, call them and swap
 * the results into Module1's globals. A name that finds no stream returns before any swap.
 * Capacity rules the packing: 10 bytes of a frame go to header, CRCs and responses, and data gets
 * the rest.
 */
#include <algorithm>
#include <mutex>

#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/script/stream_library_upkeep.h"

namespace plomar::Module1 {

namespace {

// The stream of the library that a name points at, or nullptr.
Stream* FindStream(const std::string& name, StreamCollection** set_out = nullptr) {
  int64_t set = 0;
  int64_t index = 0;
  if (!ParseBRAStream(name, set, index)) return nullptr;
  if (set >= static_cast<int64_t>(Streams.size()) || !Streams[static_cast<size_t>(set)]) return nullptr;
  StreamCollection& collection = *Streams[static_cast<size_t>(set)];
  // The declared count and the vector's length are separate values, so both must hold. The pointer
  // returned refers into DataStream and lasts only while that vector is not resized.
  if (index >= collection.iNumberOfStream || index >= static_cast<int64_t>(collection.DataStream.size())) {
    return nullptr;
  }
  if (set_out != nullptr) *set_out = &collection;
  return &collection.DataStream[static_cast<size_t>(index)];
}

bool EndsWithXml(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view tail = path.substr(path.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'x' && (tail[2] | 0x20) == 'm' && (tail[3] | 0x20) == 'l';
}

}  // namespace

bool ParseBRAStream(const std::string& stream, int64_t& set, int64_t& index) {
  size_t length = 0;
  return scriptfile::ParseStreamReference(stream, set, index, length);
}

std::string BRAFileName(std::string_view transactionPath, const std::string& stream) {
  int64_t set = 0;
  int64_t index = 0;
  if (!ParseBRAStream(stream, set, index)) return {};
  std::string name(transactionPath);
  // With "run.XML" and stream "B12", the name is cut to "run" and becomes "run-B12.bra".
  if (EndsWithXml(name)) name.resize(name.size() - 4);
  name += '-';
  name += static_cast<char>('A' + set);
  name += std::to_string(index);
  name += ".bra";
  return name;
}

int64_t GetSlaveAddress(const std::string& stream) {
  int64_t set = 0;
  int64_t index = 0;
  if (!ParseBRAStream(stream, set, index)) return 0;
  std::lock_guard<std::recursive_mutex> lock(Messages::StoreLock());
  for (const MsgEvent& e : Messages::EventList) {
    if (e.Name != "CONFIGURE DATA PORT") continue;
    int64_t s = 0;
    int64_t i = 0;
    // Parsed set and index are compared, not the text, so two spellings that parse alike match;
    // the first match wins.
    if (ParseBRAStream(e.ParameterValue[4], s, i) && s == set && i == index) {
      return static_cast<int64_t>(LeadingDecimal(e.ParameterValue[0]));
    }
  }
  return 0;
}

int64_t BuildBlocks(const std::vector<BRA>& packets, const std::vector<uint16_t>& capacity, uint8_t slave,
                    BRABlockList& blocks, int64_t maxBlocks) {
  // Cleared before any return, so no block of an earlier build survives. After kBRATooManyBlocks
  // the blocks made so far remain, and BuildBRABlocks and RunBRABuild clear them.
  blocks.clear();
  const size_t period = capacity.size();
  if (period == 0) return kBRANoCapacity;
  const bool any_room = std::any_of(capacity.begin(), capacity.end(), [](uint16_t bits) { return bits / 8 > 10; });
  // One allocation for the records and one for the bytes: blocks of a data
  // packet follow from its bytes and the mean room of a frame, idle packets
  // count their own. Reserving touches no memory, so a guess too high costs
  // nothing.
  double room = 0;
  for (uint16_t bits : capacity) room += bits / 8 > 10 ? bits / 8 - 10 : 0;
  room /= static_cast<double>(period);
  double estimate = 0;
  size_t bytes = 0;
  for (const BRA& p : packets) {
    // With NB 100, a mean room of 10, NV 2 and NI 1 the estimate is 100 / 10 * 1.5 + 1 = 16
    // blocks. BytesPerBlock is not counted, so small blocks can exceed it.
    estimate += p.NB != 0 && room > 0
                    ? p.NB / room * (1.0 + static_cast<double>(p.NI) / std::max<uint32_t>(p.NV, 1)) + 1
                    : p.NV;
    bytes += p.NB;
  }
  blocks.reserve(static_cast<size_t>(std::min<double>(estimate, static_cast<double>(maxBlocks))),
                 std::min<size_t>(bytes, static_cast<size_t>(kMaxBRAPayloadBytes) * 2));
  // The frame of the next block, equal to blocks.size() mod period. It runs on across packets: a
  // packet starts in the frame after the last block, not in frame 0.
  size_t f = 0;
  int64_t skipped = 0;
  // Appends a block of n data bytes in the next frame; nullptr past maxBlocks.
  auto next_block = [&](size_t n) -> BRABlockList::Record* {
    if (static_cast<int64_t>(blocks.size()) >= maxBlocks) return nullptr;
    BRABlockList::Record* b = &blocks.Append(n);
    f = f + 1 == period ? 0 : f + 1;
    return b;
  };

  for (const BRA& packet : packets) {
    if (packet.Unbuildable) {
      ++skipped;
      continue;
    }
    std::string cmd = packet.Cmd;
    for (char& c : cmd) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (cmd == "IDLE") {
      // Tested before adding, in 64 bits, so a huge NV is refused at once instead of after filling
      // the list.
      if (static_cast<int64_t>(blocks.size()) + packet.NV > maxBlocks) return kBRATooManyBlocks;
      for (uint32_t k = 0; k < packet.NV; ++k) {
        if (next_block(0) == nullptr) return kBRATooManyBlocks;
      }
      continue;
    }
    const bool write = cmd == "WRITE";
    const uint32_t device = packet.SID == 255 ? slave : packet.SID;
    // Packets that would add blocks without end, or headers whose device
    // number runs into the header type, are left out.
    if (packet.NB > 0 &&
        (packet.NV == 0 || packet.BytesPerBlock == 0 || packet.BytesPerBlock < -1 || device > 15 || !any_room)) {
      ++skipped;
      continue;
    }
    uint32_t remaining = packet.NB;
    uint32_t address = packet.iStartAddress;
    int64_t size = packet.BytesPerBlock;
    size_t value = 0;
    uint32_t active = 0;
    uint32_t gap = 0;
    while (remaining > 0) {
      const size_t frame = f;
      if (active < packet.NV) {
        const int64_t bytes_in_frame = capacity[frame] / 8;
        // A frame too small for data still needs a block, so an empty one holds its place; it does
        // not count towards NV.
        if (bytes_in_frame <= 10) {
          if (next_block(0) == nullptr) return kBRATooManyBlocks;
        } else {
          // The count field has 9 bits, so a block carries at most 511 bytes.
          const int64_t frame_room = std::min<int64_t>(bytes_in_frame - 10, 511);
          int64_t n = frame_room;
          if (size != -1) {
            // The reduced size is kept for the rest of the packet: with a size of 32 and rooms of
            // 20 then 40, both blocks carry 20 bytes.
            if (frame_room < size) size = frame_room;
            n = size;
          }
          n = std::min<int64_t>(n, remaining);
          BRABlockList::Record* b = next_block(static_cast<size_t>(n));
          if (b == nullptr) return kBRATooManyBlocks;
          // The first byte holds type 3 in its top two bits, the device in the next four, the
          // write bit, then bit 8 of the count. A read of 300 bytes from device 5 gives 0xD5,
          // 0x2C.
          b->Header = {static_cast<uint8_t>(0xC0 + 4 * device + (write ? 2 : 0) + ((n >> 8) & 1)),
                       static_cast<uint8_t>(n & 0xFF),
                       static_cast<uint8_t>(address >> 24),
                       static_cast<uint8_t>(address >> 16),
                       static_cast<uint8_t>(address >> 8),
                       static_cast<uint8_t>(address)};
          b->HeaderCRC = GetCRC(b->Header);
          b->HeaderResponse = 0;
          // Values past those the packet holds (a packet whose closing line
          // was missing) go out as 0: the new bytes are zeros already.
          const std::span<uint8_t> data = blocks.Data(*b);
          if (value < packet.RegValue.size()) {
            const size_t have = std::min<size_t>(data.size(), packet.RegValue.size() - value);
            std::copy_n(packet.RegValue.begin() + static_cast<std::ptrdiff_t>(value), have, data.begin());
          }
          value += static_cast<size_t>(n);
          b->DataCRC = write ? GetCRC(data) : 0;
          b->FooterResponse = write ? 0 : 8;
          address += static_cast<uint32_t>(n);
          remaining -= static_cast<uint32_t>(n);
          ++active;
        }
        // With NI 0 no gap follows, so active must restart here; otherwise the branch below would
        // add empty blocks until maxBlocks.
        if (packet.NI == 0 && active >= packet.NV) active = 0;
      } else {
        if (next_block(0) == nullptr) return kBRATooManyBlocks;
        // NV 2 and NI 1 give data, data, empty, data, data, empty. No gap follows the last data
        // byte, because the loop ends there.
        if (gap < packet.NI && ++gap == packet.NI) {
          gap = 0;
          active = 0;
        }
      }
    }
  }
  return skipped;
}

int64_t BuildBRABlocks(const std::string& stream, uint8_t slave) {
  StreamCollection* collection = nullptr;
  Stream* s = FindStream(stream, &collection);
  if (s == nullptr) return kBRAInvalidStream;
  std::vector<uint16_t> capacity;
  const int64_t columns = GetColumns(collection->iFrameColumns);
  // A bad column code leaves capacity empty, which BuildBlocks answers with kBRANoCapacity.
  if (columns > 0) StreamCapacity(*s, GetRows(collection->iFrameRows), columns, capacity);
  BRABlockList blocks;
  const int64_t result = BuildBlocks(BRAPacket, capacity, slave, blocks);
  if (result < 0) blocks.clear();
  BRABlocks.swap(blocks);
  iCapacity.swap(capacity);
  return result;
}

bool MakeSlotMap(Stream& stream, const StreamCollection& set, BRASlotMap& map) {
  const int64_t rows = GetRows(set.iFrameRows);
  const int64_t columns = GetColumns(set.iFrameColumns);
  const int64_t interval = stream.iSampleInterval;
  // A stream without a sample interval has no repeat period.
  if (columns <= 0 || rows <= 0 || interval <= 0) return false;
  const int64_t slots = rows * columns;
  // The least number of whole frames that is also a whole number of intervals: 48 x 2 = 96 slots
  // with an interval of 64 give 64 / 32 = 2 frames, which is 192 slots or 3 intervals.
  const int64_t frames = interval / PGCD(slots, interval);
  if (frames <= 0 || frames > kMaxSlotMapEntries / slots) return false;
  std::vector<uint32_t> bits(static_cast<size_t>(slots * frames), 0);
  stream.BuildChannel(bits, columns, frames * rows);
  map.rows = rows;
  map.columns = columns;
  map.frames = frames;
  map.bits.swap(bits);
  return true;
}

bool PrepareSlotMap(const std::string& stream) {
  StreamCollection* collection = nullptr;
  Stream* s = FindStream(stream, &collection);
  if (s == nullptr) return false;
  // Filled aside first, so a refused map changes no global; the four set below describe one map
  // and must change together.
  BRASlotMap map;
  if (!MakeSlotMap(*s, *collection, map)) return false;
  iFrameRows = map.rows;
  iFrameCols = map.columns;
  iMaxNbFrames = map.frames;
  iFrameBits.swap(map.bits);
  return true;
}

}  // namespace plomar::Module1
