/*
 * Turns the two script files into a drawable screen. ScriptFileReader walks the fixed-size index
 * records in order; each gives a control word and an offset into the second file, where a head
 * and, for some record types, a payload are read. BuildScriptView feeds the resulting steps one by
 * one to Step, which picks the row layout by record type and advances the shared RowBuilder until
 * the screen height is passed. Text lines and loop bars are collected beside the cells. A step
 * whose head or payload cannot be read is still shown, with less detail.
 */
#include "nelvo/backend/views/lists/script_view.h"
#include "nelvo/backend/views/lists/printf_text.h"

#include <cmath>
#include <cstring>
#include <system_error>

#include "nelvo/backend/core/compiler_script_files.h"
#include "nelvo/backend/core/compiler_streams.h"
#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/le_bytes.h"
#include "platform/files.h"

namespace nelvo::views {
namespace {

// Next reads head fields up to the 4 bytes at offset 40, so 44 is the least this can be; the
// payload starts right behind it.
constexpr size_t kHead = 44;
// The stride of the index file: Seek multiplies by it, Next reads that much at a time and
// ScriptRecordCount divides by it.
constexpr size_t kIndex = 136;

// A zero-terminated text within field [offset, offset + width).
std::string ScriptViewFieldText(const uint8_t* base, size_t offset, size_t width) {
  // strnlen stops at width, so an unterminated field gives exactly its width bytes and nothing of
  // the field behind it.
  const char* p = reinterpret_cast<const char*>(base + offset);
  return std::string(p, strnlen(p, width));
}

// Collects the bytes from the highest down, so the result does not depend on the host's byte
// order; memcpy then reinterprets the bits without breaking aliasing rules.
double LeDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The tens pick the letter and the units the digit: 0 gives "id = A0" and 23 gives "id = C3".
std::string StreamId(uint32_t id) { return PrintfText<200>("id = %c%d", static_cast<char>('A' + id / 10), int(id % 10)); }

}  // namespace

// These sizes must cover all that DecodeScriptPayload reads for the same type. Type 20, for
// example, takes two 4-byte numbers, two single bytes and an 82-byte file name, 92 in all. With 0
// nothing is read and payloadRead stays false.
size_t ScriptPayloadSize(uint8_t recordType) {
  switch (recordType) {
    case 7: return 8;
    case 20: return 92;
    case 21: case 22: case 23: case 24: return 3888;
    case 26: case 27: case 28: case 29: case 32: return 256;
    case 30: return 4;
    default: return 0;
  }
}

// Writes only the members of the step's own kind and leaves the rest alone, which is why Next
// resets the step first. recordType must already be set, and the buffer must hold the full size,
// as no length is passed.
void DecodeScriptPayload(ScriptStep& s, const uint8_t* p) {
  switch (s.recordType) {
    case 7:
      s.pauseStop = GetLe32(p);
      s.pauseEmpty = GetLe32(p + 4);
      break;
    case 20:
      s.busFrequency = GetLe32(p);
      s.busMillivolts = GetLe32(p + 4);
      s.busHold = p[8];
      s.vcdFlag = p[9];
      s.vcdFile = ScriptViewFieldText(p, 10, 92 - 10);
      break;
    case 21: case 22: case 23: case 24: {
      // The stream number, then the compiler's stream record as it stands.
      using namespace stream_field;
      const uint8_t* r = p + 4;
      ScriptStream& st = s.stream;
      st.id = GetLe32(p);
      st.channels = GetLe32(r + kChannels);
      st.interval = GetLe32(r + kInterval);
      st.hStart = r[kHStart];
      st.hStop = r[kHStop];
      st.offset = GetLe32(r + kOffset);
      st.length = GetLe32(r + kLength);
      st.protocol = r[kProtocol];
      st.packingMode = r[kBlockPackingMode];
      st.groupCount = r[kBlockGroupCount];
      st.subOffset = GetLe32(r + kSubOffset);
      // All eight channels are copied, present or not; StreamDefinition later skips those whose
      // enabled byte was not exactly 1.
      for (size_t k = 0; k < 8; ++k) {
        using namespace channel_field;
        const uint8_t* c = r + StreamRecord::Channel(k, 0);
        ScriptStreamChannel& ch = st.channel[k];
        ch.present = c[kEnabled] == 1;
        ch.textFile = ScriptViewFieldText(c, kFileName, kFileNameBytes);
        ch.wave = ScriptViewFieldText(c, kWaveName, kWaveNameBytes);
        ch.sourceKind = c[kWaveType];
        ch.frequency = LeDouble(c + kFreq);
        ch.amplitude = LeDouble(c + kAmplitude);
      }
      break;
    }
    case 26: case 27: case 28: case 29: case 32:
      s.text = ScriptViewFieldText(p, 0, 256);
      break;
    case 30:
      s.loopValue = GetLe32(p);
      break;
    default:
      break;
  }
}

// Closes earlier files first, so a reader can be reopened. When the second file is missing the
// result is still true: ReadSws then fails for each step, and only the index data is left.
bool ScriptFileReader::Open(const std::filesystem::path& idxPath, const std::filesystem::path& swsPath) {
  Close();
  idx_ = platform::OpenRegular(idxPath, "rb");
  if (idx_ == nullptr) return false;
  sws_ = platform::OpenRegular(swsPath, "rb");
  return true;
}

// Clearing the pointers lets Close run again, as it does when the destructor follows an explicit
// call.
void ScriptFileReader::Close() {
  if (idx_ != nullptr) std::fclose(idx_);
  if (sws_ != nullptr) std::fclose(sws_);
  idx_ = sws_ = nullptr;
}

// Record 3 starts at byte 408. The product is formed in off_t, not in 32 bits. Seeking past the
// end of the file can succeed; the next read then comes up short and Next returns false.
bool ScriptFileReader::Seek(uint32_t n) {
  return idx_ != nullptr && fseeko(idx_, static_cast<off_t>(n) * static_cast<off_t>(kIndex), SEEK_SET) == 0;
}

// Seeks to an absolute offset each time, because steps may point anywhere in the file. A partial
// read counts as failure, though the buffer may then be partly filled.
bool ScriptFileReader::ReadSws(uint8_t* buffer, size_t length, uint64_t offset) {
  if (sws_ == nullptr || fseeko(sws_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, length, sws_) == length;
}

bool ScriptFileReader::Next(ScriptStep& step) {
  // Reset before the read, so nothing of the previous step survives in a reused object, even when
  // false is returned.
  step = ScriptStep{};
  uint8_t index[kIndex];
  if (idx_ == nullptr || std::fread(index, 1, kIndex, idx_) != kIndex) return false;
  step.recordOffset = GetLe32(index);
  std::memcpy(step.controlWord.data(), index + 36, 6);
  uint8_t head[kHead] = {};
  // A short read may have filled part of the head, so it is zeroed again. The record type is then
  // 0, which has no payload and which Step shows through its default row.
  if (!ReadSws(head, kHead, step.recordOffset)) std::memset(head, 0, kHead);
  step.recordType = head[1];
  step.columns = head[2];
  step.rows = GetLe32(head + 4);
  step.timeMs = GetLe32(head + 12);
  step.timeNs = GetLe32(head + 16);
  step.frameNumber = GetLe32(head + 20);
  step.repeatIndex = GetLe32(head + 24);
  step.repeatCount = GetLe32(head + 28);
  step.inLoop = head[36];
  step.generatorErrors = GetLe32(head + 40);
  const size_t size = ScriptPayloadSize(step.recordType);
  if (size != 0) {
    std::vector<uint8_t> payload(size);
    // The offset is widened before the head size is added, so a record near 4 GiB does not wrap
    // round. On failure the step is still returned, and payloadRead tells Step to leave out the
    // payload cells.
    if (ReadSws(payload.data(), size, uint64_t{step.recordOffset} + kHead)) {
      step.payloadRead = true;
      DecodeScriptPayload(step, payload.data());
    }
  }
  return true;
}

namespace {

// Moves down a fixed 20 instead of a row pitch. The line goes straight to out.texts and not
// through RowBuilder, so it is added for the canvas too.
void TextLine(ScriptScreen& out, RowBuilder& row, std::string text) {
  out.texts.push_back({row.x + 10, row.y - 2, std::move(text)});
  row.y += 20;
  row.x = 5;
}

// Leaves its last row open; Step adds the NewRow when it meets a type 24 record.
void StreamDefinition(RowBuilder& row, const ScriptStream& st) {
  row.RowHead(98, "Datastream", StreamId(st.id));
  row.Skip(1);
  row.Cell(22, "Channels", PrintfText<200>("%d", st.channels));
  row.Cell(22, "Interval", PrintfText<200>("%d", st.interval));
  row.Cell(22, "Hstart", PrintfText<200>("%d", st.hStart));
  row.Cell(22, "Hstop", PrintfText<200>("%d", st.hStop));
  row.Cell(22, "Offset", PrintfText<200>("%d", st.offset));
  row.Cell(22, "Length", PrintfText<200>("%d", st.length));
  row.Cell(22, "Protocol", PrintfText<200>("%d", st.protocol));
  row.Cell(22, "BlockPackingMode", PrintfText<200>("%d", st.packingMode));
  // Shows the stored count and the count plus one: 3 reads "3 -> 4".
  row.Cell(22, "BlockGroupCount", PrintfText<200>("%d -> %d", st.groupCount, st.groupCount + 1));
  row.Cell(22, "Suboffset", PrintfText<200>("%d", st.subOffset));
  for (int k = 0; k < 8; ++k) {
    const ScriptStreamChannel& ch = st.channel[k];
    if (!ch.present) continue;
    row.NewRow();
    row.Cell(22, "Channel", PrintfText<200>("%d", k));
    if (ch.sourceKind == 12) {
      row.Cell(22, "Data Text File", ch.textFile);
    } else {
      row.Cell(22, "Wave", ch.wave);
      row.Cell(22, "Frequency", PrintfText<200>("%f Hz", ch.frequency));
      // Converts a linear amplitude to decibels: 1.0 gives 0 dB, 0.5 about -6.02 dB, and 0 gives
      // minus infinity.
      row.Cell(22, "Amplitude", PrintfText<200>("%f dB", 20.0 * std::log10(ch.amplitude)));
    }
  }
}

void FrameRow(RowBuilder& row, const ScriptStep& s, bool indent, const DescribeContext& ctx) {
  row.rowError = false;
  DecodedControlWord cw;
  ControlWord::Parse(cw, s.controlWord.data());
  // Only the first pass of a repeated frame gets the REPEAT row. NewRow begins another row, so the
  // loop indent that BuildScriptView applied has to be added again.
  if (s.repeatCount > 1 && s.repeatIndex == 0) {
    row.Cell(37, "REPEAT", PrintfText<200>("%u", s.repeatCount));
    row.NewRow();
    if (indent) row.Skip(5);
  }
  // The band goes in before the cells because items are painted in order. Generator errors alone
  // add cells below but no band.
  if (cw.errors != 0) row.ErrorBand();
  row.RowHead(0, "Frame", PrintfText<200>("%u", s.frameNumber + 1));
  row.Skip(1);
  row.Cell(1, "Timestamp", TimeText(s.timeMs, s.timeNs));
  row.Skip(1);
  row.Cell(12, "Frame shape", PrintfText<200>("%u rows x %d cols", s.rows, s.columns));
  row.Skip(1);
  auto error = [&](const char* label) {
    row.Cell(54, label, "");
    row.Skip(1);
  };
  if (cw.errors & kErrStaticSync) error("Static Sync");
  if (s.generatorErrors & kGeneratorDynamicSync1) error("Dynamic Sync 1 bit error");
  if (s.generatorErrors & kGeneratorDynamicSync2) error("Dynamic Sync 2 bits error");
  if (s.generatorErrors & kGeneratorParityError) error("Parity error");
  DescribeScriptCommand(row, cw, ctx);
}

// Leaves the row open so that PAUSE can append its cells; the caller must end it with NewRow.
void TimedHead(RowBuilder& row, const char* head, const ScriptStep& s) {
  row.RowHead(0, head, "----");
  row.Skip(1);
  row.Cell(1, "Timestamp", TimeText(s.timeMs, s.timeNs));
}

void Step(ScriptScreen& out, RowBuilder& row, const ScriptStep& s, bool indent, const DescribeContext& ctx) {
  switch (s.recordType) {
    case 2: FrameRow(row, s, indent, ctx); break;
    case 5: TimedHead(row, "BOOT", s); row.NewRow(); break;
    case 6: TimedHead(row, "RESET", s); row.NewRow(); break;
    case 7:
      TimedHead(row, "PAUSE", s);
      if (s.payloadRead) {
        row.Skip(1);
        row.Cell(12, "stop frames", PrintfText<200>("stop frames %u", s.pauseStop));
        row.Skip(1);
        row.Cell(12, "empty frames", PrintfText<200>("empty frames %u", s.pauseEmpty));
      }
      row.NewRow();
      break;
    // These types draw nothing and take no height, yet BuildScriptView still counts them and uses
    // their times.
    case 11: case 19: break;
    case 17: row.RowHead(96, "END", ""); row.NewRow(); break;
    case 20:
      row.RowHead(96, "Initialization", "");
      row.Skip(1);
      if (s.payloadRead) {
        row.Cell(22, "Frequency", PrintfText<200>("%d Hz", s.busFrequency));
        // 1050 millivolts reads "1.050 V"; the three-digit padding keeps the zero.
        row.Cell(22, "BusLevel", PrintfText<200>("%d.%03d V", s.busMillivolts / 1000, s.busMillivolts % 1000));
        row.Cell(22, "BusHold", s.busHold ? "On" : "Off");
        if (s.vcdFlag == 'v') row.Cell(22, "VCD output", s.vcdFile);
      }
      row.NewRow();
      break;
    case 21: case 22:
      if (s.payloadRead) {
        row.RowHead(98, s.recordType == 21 ? "Start Datastream" : "Stop Datastream", StreamId(s.stream.id));
        row.NewRow();
      }
      break;
    case 23:
      if (s.payloadRead) StreamDefinition(row, s.stream);
      break;
    case 24: row.NewRow(); break;
    case 26: if (s.payloadRead) TextLine(out, row, "Creator           : " + s.text); break;
    case 27: if (s.payloadRead) TextLine(out, row, "Creation date     : " + s.text); break;
    case 28: if (s.payloadRead) TextLine(out, row, "Modification date : " + s.text); break;
    case 29: case 32: if (s.payloadRead) TextLine(out, row, s.text); break;
    case 30:
      if (s.payloadRead) {
        // The stored value is one less than the count shown: 3 reads "Loops = 4". The endless
        // marker is tested first, so it is not shown as a number.
        row.RowHead(97, "LOOP BEGIN", s.loopValue == kEndlessLoop ? "Inifite" : PrintfText<200>("Loops = %u", s.loopValue + 1));
        row.NewRow();
      }
      break;
    // Setting x back to 5 drops the loop indent, so the end row lines up with the left edge.
    case 31: row.x = 5; row.RowHead(97, "LOOP END", ""); row.NewRow(); break;
    default:
      row.RowHead(1, "Type", PrintfText<200>("type = %d", s.recordType));
      row.Skip(1);
      row.Cell(1, "Timestamp", TimeText(s.timeMs, s.timeNs));
      row.NewRow();
      break;
  }
}

}  // namespace

ScriptScreen BuildScriptView(const ScriptViewInput& in, const TextMeasurer& measure, const DescribeContext& ctx) {
  ScriptScreen out;
  out.rows.background = Bgr(255, 255, 235);
  ScriptFileReader reader;
  if (!reader.Open(in.idxPath, in.swsPath)) return out;
  out.opened = true;
  // The list falls back to the first record when the seek fails, while the canvas returns an empty
  // screen with opened already true.
  if (!reader.Seek(in.listStart)) {
    if (in.canvas || !reader.Seek(0)) return out;
  }
  RowBuilder row(out.rows, measure, in.width, in.listTextSize, in.canvas);
  row.x = 5;
  row.y = 10;
  int barTop = 0;
  ScriptStep s;
  // The height is tested before Next, so no step is read that would not be laid out. A row
  // starting exactly at the height is still built.
  while (row.y <= in.height && reader.Next(s)) {
    const bool loop = s.inLoop != 0 && !in.canvas;
    if (loop) {
      row.Skip(5);
      barTop = row.y;
    }
    // The first step sets the start time and each later one overwrites the end time, so with a
    // single step lastMs and lastNs stay 0.
    if (out.stepsShown == 0) {
      out.firstMs = s.timeMs;
      out.firstNs = s.timeNs;
    } else {
      out.lastMs = s.timeMs;
      out.lastNs = s.timeNs;
    }
    ++out.stepsShown;
    Step(out, row, s, loop, ctx);
    // With barTop 10 and the next row at 43, the bar runs from 5 to 43. The next one starts at 38,
    // so consecutive bars overlap by 5 and look unbroken. LOOP END gets none.
    if (loop && s.recordType != 31) {
      out.loopBars.push_back({15, barTop - 5, 20, row.y - barTop + 5});
      barTop = row.y;
    }
  }
  return out;
}

// Integer division drops a partial last record, so 300 bytes count as 2; a file whose size cannot
// be read counts as 0.
uint64_t ScriptRecordCount(const std::filesystem::path& idx) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(idx, ec);
  return ec ? 0 : size / kIndex;
}

}  // namespace nelvo::views
