#pragma once
// The headless half of the finalized script window's "BRA Blocks" page: the
// list of BRA-fed streams, the choice of a stream and its slot map, the texts
// that show one block, the changes the user makes to a block, the progress
// of a build and the writing of the stream's .bra again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/generation/bra_file.h"
#include "plomar/model/bra_block.h"
#include "plomar/model/stream.h"
#include "plomar/model/stream_collection.h"

namespace plomar::generation {

// ---- Transaction list ----
// One BRA-fed stream of the script. The pop-up shows `text`; the stream and
// the path are kept beside it and never read back from the text.
struct BRATransactionEntry {
  std::string text;    // stream definition, " && ", transaction file path
  std::string stream;  // the reference at the head of the definition ("A12"), or the whole definition
  std::string path;    // the transaction file, trimmed
  bool operator==(const BRATransactionEntry&) const = default;
};
// One entry per content whose first channel is fed from a BRA transaction
// file (at least three values, "BRA" in the third, any case), in order.
std::vector<BRATransactionEntry> BRATransactionEntries(const std::vector<Content>& contents);

// ---- Stream choice ----
struct BRAStreamChoice {
  int64_t set = -1;
  int64_t stream = -1;
  bool operator==(const BRAStreamChoice&) const = default;
};

// What a choice needs of the stream library, copied so that a build on a
// worker never reads the library.
struct BRAStreamSource {
  enum class Kind { kNone, kInvalid, kStream };
  Kind kind = Kind::kInvalid;
  int64_t set = -1;
  int64_t stream = -1;
  StreamCollection shape;  // the set's frame codes only; no streams
  Stream definition;
};
// Reads Module1::Streams (UI thread): kNone for an empty reference or
// "NONE" in any case, kInvalid for a reference that names no stream of the
// library (a first character before "A" or after "D", an index not below
// the set's stream count).
BRAStreamSource FindBRAStream(std::string_view reference);

enum class BRASelection { kNone, kSelected, kUnchanged };
// kNone sets the choice to -1, -1 and leaves the map; kSelected sets both;
// kUnchanged (an invalid reference, or a stream whose map cannot be made,
// such as one of sample interval 0) changes neither.
BRASelection SelectStream(BRAStreamSource& source, BRAStreamChoice& choice, Module1::BRASlotMap& map);
// The same straight from the library.
BRASelection SelectStream(std::string_view reference, BRAStreamChoice& choice, Module1::BRASlotMap& map);

// The slot map globals the pictures and the .bra writer read.
Module1::BRASlotMap CurrentSlotMap();
void InstallSlotMap(Module1::BRASlotMap& map);

// ---- One block in the group box ----
inline constexpr int kFooterEntries = 4;  // "None", "ACK", "NAK", "ACK+NAK"
const char* FooterEntryText(int entry);

struct BRAValueTexts {
  bool shown = false;  // false: only the data list was emptied; labels stay
  std::string headerType;
  // The six other labels; "n/a" unless the header type is 3.
  std::string targetDevice, opcode, nbrOfBytes, startAddress, headerCRC, dataCRC;
  bool active = false;                             // header type 3: the rows and the footer below apply
  std::vector<std::vector<std::string>> dataRows;  // ten cells a row; one empty row for no data
  bool write = false;                              // footer pop-up disabled on "None", data-CRC box enabled
  int footerEntry = -1;                            // entry to choose, -1: leave the pop-up as it is
};
// What the group box shows for block `index`; `currentFooter` is the entry
// the footer pop-up shows now.
BRAValueTexts RefreshBRAValue(const BRABlockList& blocks, int64_t index, int currentFooter);

// ---- Changes to the shown block ----
// Checked: the stored CRC inverted; unchecked: the correct CRC. False, with
// nothing changed, when `index` names no block; the data CRC only of a write
// block.
bool CorruptHeaderCRC(BRABlockList& blocks, int64_t index, bool checked);
bool CorruptDataCRC(BRABlockList& blocks, int64_t index, bool checked);
// Entry 0-3 of the footer pop-up stored as entry x 8.
bool SetFooterResponse(BRABlockList& blocks, int64_t index, int entry);

// ---- Build progress ----
struct BRAProgress {
  bool visible = false;
  int maximum = 2;
  int value = 0;
  std::string label;
};
// The progress bar and label after a build key; false for a key that does
// not move them.
bool BRAProgressFor(std::string_view key, BRAProgress& progress);
// The label a build leaves when its transaction file exists but could not
// be read; it stays after the build has ended.
inline constexpr std::string_view kBRAFileNotRead = "File could not be read";

// ---- Regenerate ----
struct BRARegenerate {
  int64_t result = 0;  // SaveBRAFile's, or -4 when nothing was tried
  std::string file;
  std::string message;  // empty when the file was written
};
// Writes BRABlocks over the slot map to the entry's .bra (the finalize run's
// file name). Nothing is written, with a message saying why, while another
// generation runs or when the entry's stream is not the one shown.
BRARegenerate RegenerateBRAFile(const BRATransactionEntry& entry, const BRAStreamChoice& shown);

}  // namespace plomar::generation
