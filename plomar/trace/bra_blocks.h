#pragma once
// The BRA Blocks page of the trace parser without its window: a data-port-0
// stream cut into one block per frame, the class rows with their counts, the
// texts that describe one block and the CSV export of every block.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plomar/model/bra_block.h"
#include "plomar/model/device.h"
#include "plomar/model/stream.h"
#include "plomar/trace/frame_list.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

// Positions of the bit buffer a frame's stream bits are gathered into: every
// slot of the largest frame shape (256 rows x 16 columns).
inline constexpr int64_t kBRABitPositions = 4096;

// Appends one block per frame of the stream's range to its BRABlocks and sets
// flgBRA. `address` is the device number whose SSPs start the slot pattern.
// Frames missing from `frames`, rows, lanes and columns the frames lack and
// slots past the slot map read 0; a stream without slot map gives idle
// blocks; positions past the buffer (503 to 511 bytes) read 0.
void ExtractBRABlocks(const FrameList& frames, uint8_t address, Stream& stream);

// The stream the three page indexes name, or nullptr when they name none.
Stream* FindBRAStream(TraceModel& model, int64_t slave, int64_t port, int64_t stream);
const Stream* FindBRAStream(const TraceModel& model, int64_t slave, int64_t port, int64_t stream);

// Cuts the named stream once (while its flgBRA is 0) and sorts its blocks
// into classes. False, and nothing changed, when the indexes name no stream.
bool CutBRAStream(TraceModel& model, int64_t slave, int64_t port, int64_t stream);

// ---- Stream choice ----
// "Slave n (Ea=0x<six ID bytes>), Stream k" for every stream of every port
// numbered 0, devices, ports and streams in model order.
std::vector<std::string> DP0StreamRows(const TraceModel& model);
struct BRAChoice {
  int8_t slave = -1;
  int8_t port = -1;
  int64_t stream = -1;
};
// The indexes a row text names: the device by its number, its first port
// numbered 0 and the stream index, in full. Nothing when they name no stream
// (a row of an earlier trace, say).
std::optional<BRAChoice> ResolveDP0Row(const TraceModel& model, const std::string& text);

// The rows the stream pop-up holds at a time. A toolkit pop-up takes time
// that grows faster than its row count, so a longer list is offered as
// ranges of 256, 65,536, ... rows: one row per range ("Slave 2
// (Ea=0x000000000000), Streams 0 to 255"), whose choice offers that range's
// rows (or ranges again), with "All streams" first to go back to the whole
// list.
inline constexpr size_t kDP0RowsShown = 256;
inline constexpr const char* kDP0AllStreamsRow = "All streams";
class DP0RowPager {
 public:
  // The whole list, as DP0StreamRows gives it; the top level is shown.
  void Reset(std::vector<std::string> rows);
  const std::vector<std::string>& Shown() const { return shown_; }
  // True when the text is a range row or "All streams" of the rows shown:
  // Shown() then holds the rows it opens.
  bool Open(const std::string& text);

 private:
  void Show(size_t first, size_t end, bool top);
  std::vector<std::string> all_;
  std::vector<std::string> shown_;
  // The rows of `all_` each range row of `shown_` stands for.
  std::vector<std::pair<std::string, std::pair<size_t, size_t>>> ranges_;
};

// ---- Class choice ----
// "All (n)" always, then one row per class that is not empty.
std::vector<std::string> BRAStatsRows(const Stream& stream);
// Class code of a row text: 0 all, 1 idle, 2 write, 3 read, 4 bad write,
// 5 bad read; -1 for a text of no class.
int64_t BRAClassOfRow(const std::string& text);
// Number of blocks the class code steps through (0 for an unknown code).
size_t BRAClassSize(const Stream& stream, int64_t code);
// Block number at position p of the class, or -1 outside it.
int64_t BRAClassBlock(const Stream& stream, int64_t code, int64_t position);

// ---- Texts of one block ----
struct BRABlockTexts {
  std::string FrameID;
  std::string HeaderType;
  std::string TargetDevice;
  std::string OpCode;
  std::string NbrOfBytes;
  std::string StartAddress;
  std::string HeaderCRC;
  std::string HeaderResponse;
  std::string DataCRC;
  std::string FooterResponse;
  // The data bytes, eight cells to a row; cells after the last byte empty.
  std::vector<std::array<std::string, 8>> DataRows;
};

// The texts of the block at position `index` of its stream.
BRABlockTexts DescribeBRABlock(const BRABlockView& block, uint32_t index);
// The eight field texts the page shows for a block it does not decode (and
// after a reset): HeaderType and FrameID are left empty.
BRABlockTexts BRANotDecodedTexts();
// " (ACK + NAK)" and the like for bits 3-5 of a response byte; bit 5 reads
// NotReady in a header response and Result in a footer response.
std::string BRAResponseSuffix(uint8_t response, bool footer);

// ---- CSV export ----
// Writes every block of the named stream as CSV lines (CR LF). 0 done; -1 no
// file given; -2 the stream is not found, the target is no writable regular
// file (a device, a pipe) or writing failed: the file is written aside and
// replaces the target only when complete, so an existing file is left as it
// was on every failure.
int64_t FileSaveBRABlocks(const TraceModel& model, int64_t slave, int64_t port, int64_t stream,
                          const std::filesystem::path& file);
// The same for a stream at hand.
int64_t FileSaveBRABlocks(const Stream& stream, const std::filesystem::path& file);

}  // namespace plomar
