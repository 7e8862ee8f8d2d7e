#include "plomar/generation/bra_page_model.h"

#include <cstdio>

#include "platform/base.h"
#include "platform/numbers.h"
#include "plomar/generation/bra_frame_layout.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/model/module1.h"

namespace plomar::generation {

namespace {

constexpr size_t kFeedPrefix = 10;  // "BRA: File="

// The reference at the head of a stream definition ("A12" of "A12 - Mic");
// a definition without one ("None") is kept whole, so that it reads as what
// it is.
std::string HeadReference(const std::string& definition) {
  const StreamReference ref = ReadStreamReference(definition);
  if (!ref.HasIndex) return std::string(platform::Trim(definition));
  return definition.substr(0, ref.Length);
}

}  // namespace

std::vector<BRATransactionEntry> BRATransactionEntries(const std::vector<Content>& contents) {
  std::vector<BRATransactionEntry> entries;
  for (const Content& c : contents) {
    if (c.ParameterCount < 3 || platform::FindNoCase(c.ParameterValue[2], "BRA") == std::string::npos) continue;
    const std::string& feed = c.ParameterValue[2];
    BRATransactionEntry e;
    e.path = std::string(platform::Trim(feed.size() > kFeedPrefix ? std::string_view(feed).substr(kFeedPrefix) : ""));
    e.stream = HeadReference(c.ParameterValue[0]);
    e.text = c.ParameterValue[0] + " && " + e.path;
    entries.push_back(std::move(e));
  }
  return entries;
}

BRAStreamSource FindBRAStream(std::string_view reference) {
  BRAStreamSource source;
  if (reference.empty() || platform::EqualsNoCase(reference, "NONE")) {
    source.kind = BRAStreamSource::Kind::kNone;
    return source;
  }
  int64_t set = 0;
  int64_t index = 0;
  if (!Module1::ParseBRAStream(std::string(reference), set, index)) return source;
  if (set >= static_cast<int64_t>(Module1::Streams.size()) || !Module1::Streams[static_cast<size_t>(set)]) {
    return source;
  }
  const StreamCollection& collection = *Module1::Streams[static_cast<size_t>(set)];
  if (index >= collection.iNumberOfStream || index >= static_cast<int64_t>(collection.DataStream.size())) return source;
  source.kind = BRAStreamSource::Kind::kStream;
  source.set = set;
  source.stream = index;
  source.shape.iFrameRows = collection.iFrameRows;
  source.shape.iFrameColumns = collection.iFrameColumns;
  source.definition = collection.DataStream[static_cast<size_t>(index)];
  return source;
}

BRASelection SelectStream(BRAStreamSource& source, BRAStreamChoice& choice, Module1::BRASlotMap& map) {
  switch (source.kind) {
    case BRAStreamSource::Kind::kNone:
      choice = {};
      return BRASelection::kNone;
    case BRAStreamSource::Kind::kInvalid:
      return BRASelection::kUnchanged;
    case BRAStreamSource::Kind::kStream:
      break;
  }
  if (!Module1::MakeSlotMap(source.definition, source.shape, map)) return BRASelection::kUnchanged;
  choice = {source.set, source.stream};
  return BRASelection::kSelected;
}

BRASelection SelectStream(std::string_view reference, BRAStreamChoice& choice, Module1::BRASlotMap& map) {
  BRAStreamSource source = FindBRAStream(reference);
  return SelectStream(source, choice, map);
}

Module1::BRASlotMap CurrentSlotMap() {
  Module1::BRASlotMap map;
  map.rows = Module1::iFrameRows;
  map.columns = Module1::iFrameCols;
  map.frames = Module1::iMaxNbFrames;
  map.bits = Module1::iFrameBits;
  return map;
}

void InstallSlotMap(Module1::BRASlotMap& map) {
  Module1::iFrameRows = map.rows;
  Module1::iFrameCols = map.columns;
  Module1::iMaxNbFrames = map.frames;
  Module1::iFrameBits.swap(map.bits);
}

const char* FooterEntryText(int entry) {
  static const char* const kTexts[kFooterEntries] = {"None", "ACK", "NAK", "ACK+NAK"};
  return entry >= 0 && entry < kFooterEntries ? kTexts[entry] : "";
}

namespace {

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

// "0x5A", or "(Err)0x5A" when the stored CRC is not the one computed.
std::string CrcText(uint8_t stored, uint8_t computed, bool checked) {
  return (checked && stored != computed ? "(Err)0x" : "0x") + Module1::CHex(stored);
}

}  // namespace

BRAValueTexts RefreshBRAValue(const BRABlockList& blocks, int64_t index, int currentFooter) {
  BRAValueTexts t;
  if (!HasBlock(blocks, index)) return t;
  const BRABlockView b = blocks[static_cast<size_t>(index)];
  const auto h = [&](size_t k) -> uint8_t { return k < b.Header.size() ? b.Header[k] : 0; };
  t.shown = true;
  const int type = h(0) >> 6;
  t.headerType = type > 0 ? "Active" : "Idle";
  if (type != 3) {
    t.targetDevice = t.opcode = t.nbrOfBytes = t.startAddress = t.headerCRC = t.dataCRC = "n/a";
    return t;
  }
  t.active = true;
  t.targetDevice = std::to_string((h(0) >> 2) & 0x0F);
  t.write = (h(0) & 0x02) != 0;
  t.opcode = t.write ? "Write" : "Read";
  t.nbrOfBytes = std::to_string((h(0) & 1) * 256 + h(1));
  const uint64_t address = uint64_t{h(2)} << 24 | uint64_t{h(3)} << 16 | uint64_t{h(4)} << 8 | h(5);
  t.startAddress = "0x" + Hex(address);
  t.headerCRC = CrcText(b.HeaderCRC, Module1::GetCRC(b.Header), true);
  t.dataCRC = CrcText(b.DataCRC, Module1::GetCRC(b.DataBytes), t.write);
  t.dataRows.resize(b.DataBytes.empty() ? 1 : (b.DataBytes.size() - 1) / 10 + 1);
  for (size_t k = 0; k < b.DataBytes.size(); ++k) t.dataRows[k / 10].push_back("0x" + Module1::CHex(b.DataBytes[k]));
  if (t.write) {
    t.footerEntry = 0;
  } else {
    // A response with no entry of its own (32 or more) leaves the pop-up.
    const double q = b.FooterResponse / 8.0;
    const int entry = b.FooterResponse / 8;
    if (q != currentFooter && entry < kFooterEntries) t.footerEntry = entry;
  }
  return t;
}

bool CorruptHeaderCRC(BRABlockList& blocks, int64_t index, bool checked) {
  if (!HasBlock(blocks, index)) return false;
  BRABlockList::Record& r = blocks.record(static_cast<size_t>(index));
  r.HeaderCRC = checked ? static_cast<uint8_t>(255 - r.HeaderCRC)
                        : Module1::GetCRC(std::span<const uint8_t>(r.Header.data(), r.HeaderSize));
  return true;
}

bool CorruptDataCRC(BRABlockList& blocks, int64_t index, bool checked) {
  if (!HasBlock(blocks, index)) return false;
  BRABlockList::Record& r = blocks.record(static_cast<size_t>(index));
  // A read block's data CRC is the device's to send.
  if (r.HeaderSize < 1 || (r.Header[0] & 0x02) == 0) return false;
  r.DataCRC = checked ? static_cast<uint8_t>(255 - r.DataCRC) : Module1::GetCRC(blocks.Data(r));
  return true;
}

bool SetFooterResponse(BRABlockList& blocks, int64_t index, int entry) {
  if (!HasBlock(blocks, index) || entry < 0 || entry >= kFooterEntries) return false;
  blocks.record(static_cast<size_t>(index)).FooterResponse = static_cast<uint8_t>(entry * 8);
  return true;
}

bool BRAProgressFor(std::string_view key, BRAProgress& progress) {
  if (key == "StartProcess") {
    progress = {true, 2, 0, "Load XML..."};
  } else if (key == "LoadPackets") {
    progress = {true, 2, 1, "Build BRA Blocks..."};
  } else if (key == "BuildBlocks") {
    progress = {true, 2, 2, "Finished..."};
  } else if (key == "EndProcess") {
    progress = {false, 2, 0, ""};
  } else {
    return false;
  }
  return true;
}

BRARegenerate RegenerateBRAFile(const BRATransactionEntry& entry, const BRAStreamChoice& shown) {
  BRARegenerate out;
  out.result = -4;
  GenerationClaim claim;
  if (!claim.held()) {
    out.message = "Another generation is running: the BRA file was not written.";
    return out;
  }
  int64_t set = 0;
  int64_t index = 0;
  out.file = Module1::BRAFileName(entry.path, entry.stream);
  if (entry.path.empty() || out.file.empty() || !Module1::ParseBRAStream(entry.stream, set, index)) {
    out.message = "\"" + entry.stream + "\" names no stream of the library: the BRA file was not written.";
    return out;
  }
  if (shown.set != set || shown.stream != index) {
    out.message = "The blocks shown are not those of stream " + entry.stream + ": the BRA file was not written.";
    return out;
  }
  const auto target = platform::NativePath(out.file);
  if (Module1::BRAFileReadOnly(target)) {
    out.message = "The BRA file " + out.file + " is read-only: it was not written.";
    return out;
  }
  out.result = Module1::SaveBRAFile(target);
  if (out.result != 0) out.message = "The BRA file " + out.file + " could not be written.";
  return out;
}

}  // namespace plomar::generation
