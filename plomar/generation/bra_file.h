#pragma once
// BRA transaction files turned into the .bra frame image that the analyzer's
// traffic generator plays for a data-port stream: the packet reader, the block
// builder, the stream's slot map and the file writer.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/bra_block.h"
#include "plomar/model/stream.h"
#include "plomar/model/stream_collection.h"

namespace plomar::Module1 {

// ---- Transaction file reader ----
// Bounds that keep a hostile file from taking memory without end: the data
// bytes of all packets of one file, and the bytes of one value file.
inline constexpr int64_t kMaxBRAPayloadBytes = int64_t{1} << 24;

// Reads the transaction file into a new packet list and swaps it into
// BRAPacket when the whole file has been read. 0 on success; -4 (nothing
// changed) for an empty path, a missing or unreadable file, a value file that
// is missing or unreadable, or a file whose data pass kMaxBRAPayloadBytes.
int64_t LoadBRAPackets(const std::filesystem::path& file);
// The same into `packets` (replaced only on success), leaving BRAPacket alone.
int64_t ReadBRAPackets(const std::filesystem::path& file, std::vector<BRA>& packets);
// The same, from the text of a transaction file; value files are still read
// from disk.
int64_t ParseBRAPackets(std::string_view text, std::vector<BRA>& packets);
// A value file's bytes; false when the file cannot be read or is too large.
bool LoadTextValues(const std::string& path, std::vector<uint8_t>& values);
bool LoadBinaryValues(const std::string& path, std::vector<uint8_t>& values);
// True when a value-file path names a binary file (extension "bin").
bool IsBinaryValueFile(std::string_view path);

// ---- Stream names and file names ----
// A stream name such as "A3" or "B12": set 0-3 and its full index in the set.
bool ParseBRAStream(const std::string& stream, int64_t& set, int64_t& index);
// The .bra file of a stream fed by a transaction file: the path with one
// trailing ".xml" (any case) removed, then "-", the stream name and ".bra".
// Empty when the stream name names no set and stream.
std::string BRAFileName(std::string_view transactionPath, const std::string& stream);

// ---- Block builder ----
// The device address of the first "CONFIGURE DATA PORT" operation of the
// script whose stream is `stream`; 0 when none.
int64_t GetSlaveAddress(const std::string& stream);

inline constexpr int64_t kBRAInvalidStream = -1;
inline constexpr int64_t kBRANoCapacity = -2;
inline constexpr int64_t kBRATooManyBlocks = -3;
// Blocks a build may make; far more than a bench file needs.
inline constexpr int64_t kMaxBRABlocks = int64_t{1} << 22;

// Pure form of the builder: the blocks of `packets` for a stream whose frames
// own capacity[k mod P] bits. Returns the number of packets skipped because no
// block can carry them (write or read with NV 0, a bytes-per-block of 0 or
// below -1, a device number 16 to 254, or no frame with room for data) or the
// reader marked them Unbuildable (left unclosed, a write short of NB values), or
// kBRATooManyBlocks when more than maxBlocks would be made.
int64_t BuildBlocks(const std::vector<BRA>& packets, const std::vector<uint16_t>& capacity, uint8_t slave,
                    BRABlockList& blocks, int64_t maxBlocks = kMaxBRABlocks);
// Builds the blocks of BRAPacket for a stream and swaps them, with the
// stream's capacities, into BRABlocks and iCapacity. Returns the skipped
// packet count (0 when all went in), or kBRAInvalidStream (nothing changed),
// kBRANoCapacity or kBRATooManyBlocks (BRABlocks emptied). Callers treat any
// result but 0 as a failed transaction file.
int64_t BuildBRABlocks(const std::string& stream, uint8_t slave);

// ---- Slot map and writer ----
// Slot maps larger than this are refused.
inline constexpr int64_t kMaxSlotMapEntries = int64_t{1} << 24;
// The slot map of one stream: `frames` successive frames of rows x columns
// slot values, frame after frame, row after row (what iFrameBits holds).
struct BRASlotMap {
  int64_t rows = 48;
  int64_t columns = 2;
  int64_t frames = 1;
  std::vector<uint32_t> bits = std::vector<uint32_t>(2, 0);
};
// The map of `stream` in the frame shape of `set`. False, with `map` left as
// it was, for a bad row or column code, a sample interval of 0 or below, or a
// map over kMaxSlotMapEntries. Rebuilds the stream's bit map.
bool MakeSlotMap(Stream& stream, const StreamCollection& set, BRASlotMap& map);
// Fills iFrameRows, iFrameCols, iMaxNbFrames and iFrameBits for a stream.
// False, with nothing changed, for a name that names no stream, a bad column
// code, a sample interval of 0 or a map over kMaxSlotMapEntries.
bool PrepareSlotMap(const std::string& stream);
// Writes BRABlocks over the slot map to `file` (through a temporary file that
// replaces it when complete). 0, or -4 for an empty path, a target that may
// not be written (a read-only file is kept as it is) or any failure.
int64_t SaveBRAFile(const std::filesystem::path& file);
// Whether `file` is an existing file that may not be replaced.
bool BRAFileReadOnly(const std::filesystem::path& file);
// The image itself: one 16-bit word per frame row, most significant byte first.
bool RenderBRAImage(const BRABlockList& blocks, const std::vector<uint32_t>& frameBits, int64_t rows, int64_t columns,
                    int64_t mapFrames, std::vector<uint8_t>& image);

}  // namespace plomar::Module1
