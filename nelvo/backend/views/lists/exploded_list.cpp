/*
 * Shows one message in full: its rows in the list, and a diagram of labelled boxes with the
 * control word's bits underneath. BuildExplodedScreen lets the shared list loop read records
 * through a callback that draws clock events and frames and remembers the last record and the
 * frame. Once the loop is done, the remembered frame's raw bytes are laid out from constant field
 * tables, scaled to the panel width and given text sizes that fit.
 */
#include "nelvo/backend/views/lists/exploded_list.h"

#include <algorithm>
#include <cstdio>

namespace nelvo::views {

namespace {

enum class Digits : uint8_t {
  kOne,    // one bit: the digit and a blank
  kRun,    // one digit text per bit, `step` apart
  kPairs,  // one text, the bits in pairs
};

struct Field {
  const char* label;
  int x, width, style;
  int high, low;  // control-word bits, 47..0
  int digitX, step;
  Digits digits;
};

// These bits open every diagram, and the boxes end at 70 + 60 = 130, where each of the tables
// below begins. Within a table a box likewise starts where the one before it ends, so a changed
// width means moving all that follow.
constexpr Field kCommonFields[] = {
    {"PREQ", 30, 40, 9, 47, 47, 45, 0, Digits::kOne},
    {"Opcode", 70, 60, 9, 46, 44, 80, 11, Digits::kRun},
};

constexpr Field kAccessFields[] = {
    {"Device Address", 130, 100, 9, 43, 40, 150, 11, Digits::kRun},
    {"Register Address", 230, 200, 9, 39, 24, 240, 11, Digits::kRun},
    {"Static Sync", 430, 110, 89, 23, 16, 440, 11, Digits::kRun},
    {"Phy sync", 540, 60, 9, 15, 15, 560, 0, Digits::kOne},
    {"Data", 600, 110, 9, 14, 7, 610, 11, Digits::kRun},
    {"Dynamic Sync", 710, 90, 90, 6, 3, 720, 11, Digits::kRun},
    {"Parity", 800, 40, 88, 2, 2, 815, 0, Digits::kOne},
    {"NAK", 840, 40, 88, 1, 1, 855, 0, Digits::kOne},
    {"ACK", 880, 40, 29, 0, 0, 895, 0, Digits::kOne},
};

constexpr Field kPingFields[] = {
    {"Reserved", 130, 60, 88, 43, 43, 155, 0, Digits::kOne},
    {"SSP", 190, 45, 9, 42, 42, 208, 0, Digits::kOne},
    {"Bus REQ", 235, 55, 9, 41, 41, 255, 0, Digits::kOne},
    {"Bus REL", 290, 50, 9, 40, 40, 310, 0, Digits::kOne},
    {"Slave status 11 --> 4", 340, 240, 88, 39, 24, 350, 0, Digits::kPairs},
    {"Static Sync", 580, 110, 89, 23, 16, 590, 11, Digits::kRun},
    {"Phy sync", 690, 60, 9, 15, 15, 715, 0, Digits::kOne},
    {"Slave status 3 --> 0", 750, 125, 88, 14, 7, 760, 0, Digits::kPairs},
    {"Dynamic Sync", 875, 90, 90, 6, 3, 895, 11, Digits::kRun},
    {"Parity", 965, 40, 88, 2, 2, 980, 0, Digits::kOne},
    {"NAK", 1005, 40, 88, 1, 1, 1020, 0, Digits::kOne},
    {"ACK", 1045, 40, 9, 0, 0, 1060, 0, Digits::kOne},
};

// Reserved opcodes: bits 6-0 are not shown.
constexpr Field kReservedFields[] = {
    {"Reserved", 130, 320, 9, 43, 24, 140, 15, Digits::kRun},
    {"Static Sync", 450, 120, 9, 23, 15, 460, 11, Digits::kRun},
    {"Reserved", 570, 140, 9, 14, 7, 580, 15, Digits::kRun},
};

// Control-word bit b (47..0) of the six stored bytes, byte 0 holding 47..40.
int Bit(const uint8_t bytes[6], int b) { return (bytes[5 - b / 8] >> (b % 8)) & 1; }

// Appends to the diagram, so the common fields and an opcode's own fields can be laid out one
// after the other into the same output.
template <size_t N>
void LayOut(const Field (&fields)[N], const uint8_t bytes[6], BitDiagram& out) {
  for (const Field& f : fields) {
    out.boxes.push_back({f.x, kBitBoxY, f.width, f.style, f.label});
    switch (f.digits) {
      case Digits::kOne:
        out.digits.push_back({f.digitX, kBitDigitsY, std::to_string(Bit(bytes, f.high)) + " "});
        break;
      case Digits::kRun:
        // The opcode's bits 46, 45 and 44 land at x = 80, 91 and 102.
        for (int b = f.high, x = f.digitX; b >= f.low; --b, x += f.step)
          out.digits.push_back({x, kBitDigitsY, std::to_string(Bit(bytes, b))});
        break;
      case Digits::kPairs: {
        std::string text;
        for (int b = f.high; b >= f.low; --b) {
          text += static_cast<char>('0' + Bit(bytes, b));
          // A blank follows the second bit of each pair except the last, so bits 14 to 7 holding
          // 01011000 read "01 01 10 00".
          if ((f.high - b) % 2 == 1 && b != f.low) text += ' ';
        }
        out.digits.push_back({f.digitX, kBitDigitsY, text});
        break;
      }
    }
  }
}

void ClockRow(RowBuilder& row, const IndexRecord& r) {
  row.Band(Bgr(255, 255, 100));
  row.RowHead(0, "CLOCK", r.type == kIdxClockStop ? "STOPPED" : "RESTART");
  row.Skip(1);
  row.Cell(1, "Timestamp", TimeText(r.timeHigh, r.timeLow));
  row.ClockBanner(r.type);
  row.NewRow();
}

// The message's cells, an empty line and its description. Only the decoded
// word's own flags (static sync, NAK, opcode) band the row; the record's
// flags show in the field cells alone.
void MessageRows(RowBuilder& row, const IndexRecord& r, const DescribeContext& describe) {
  DecodedControlWord cw;
  ControlWord::Parse(cw, r.controlBytes);
  // Must come before DrawControlWordFields, which ORs the record's flags into cw.errors and would
  // make them band the row too.
  if (cw.errors != 0) row.ErrorBand();
  char head[16];
  std::snprintf(head, sizeof head, "%u", r.frameNumber);
  row.RowHead(0, "Frame", head);
  row.Skip(1);
  row.Cell(1, "Timestamp", TimeText(r.timeHigh, r.timeLow));
  row.Skip(1);
  DrawControlWordFields(row, cw, r);
  // DrawControlWordFields has already ended its row, so this second call makes the empty line.
  row.NewRow();
  row.Skip(2);
  DescribeExplodedCommand(row, cw, describe);
  row.rowError = false;
}

}  // namespace

// The word is parsed only to choose the table by opcode; the digits come from the raw bytes.
BitDiagram LayOutBitDiagram(const uint8_t controlBytes[6]) {
  DecodedControlWord cw;
  ControlWord::Parse(cw, controlBytes);
  BitDiagram out;
  LayOut(kCommonFields, controlBytes, out);
  if (cw.opCode == kOpRead || cw.opCode == kOpWrite) LayOut(kAccessFields, controlBytes, out);
  else if (cw.opCode == kOpPing) LayOut(kPingFields, controlBytes, out);
  else LayOut(kReservedFields, controlBytes, out);
  return out;
}

void NarrowBitDiagram(BitDiagram& diagram, int right) {
  int end = 0;
  for (const BitFieldBox& b : diagram.boxes) end = std::max(end, b.x + b.width);
  // A diagram that already fits stays as it is. The test also covers one without boxes, where end
  // is 0 and the scaling would divide by zero.
  if (end <= right || end <= 0 || right <= 0) return;
  // Edges are scaled, not widths, so neighbouring boxes still meet.
  const auto scale = [&](int x) { return static_cast<int>(static_cast<int64_t>(x) * right / end); };
  for (BitFieldBox& b : diagram.boxes) {
    // The new x is held back until the width is worked out from the old one. With end 920 and
    // right 500, the box from 70 to 130 becomes 38 to 70, width 32, and the next box, once at 130,
    // starts at 70 as well.
    const int x = scale(b.x);
    b.width = scale(b.x + b.width) - x;
    b.x = x;
  }
  for (BitDigits& d : diagram.digits) d.x = scale(d.x);
}

void FitBitDiagram(BitDiagram& diagram, const TextMeasurer& measure) {
  auto fit = [&](const std::string& text, int& points, int room) {
    while (points > 5 && measure.Width(text, points, false) > room) --points;
  };
  for (BitFieldBox& b : diagram.boxes) fit(b.label, b.points, b.width - 6);
  // A digit ends before its box's edge and before the next digit in it;
  // the digits of a box then take the smallest size among them.
  for (const BitFieldBox& b : diagram.boxes) {
    // The right edge is excluded, so a digit on a shared edge belongs to the right-hand box only.
    const auto inBox = [&](const BitDigits& d) { return d.x >= b.x && d.x < b.x + b.width; };
    int smallest = 0;
    for (BitDigits& d : diagram.digits) {
      if (!inBox(d)) continue;
      // In the unscaled opcode box, from 70 to 130, the digit at 80 may reach 90, just before the
      // one at 91, while the last, at 102, may reach 128.
      int end = b.x + b.width - 2;
      for (const BitDigits& e : diagram.digits)
        if (e.x > d.x && inBox(e)) end = std::min(end, e.x - 1);
      fit(d.text, d.points, end - d.x);
      smallest = smallest == 0 ? d.points : std::min(smallest, d.points);
    }
    // A second pass, because the smallest size is known only after every digit of the box has been
    // fitted.
    for (BitDigits& d : diagram.digits)
      if (inBox(d)) d.points = smallest;
  }
}

ExplodedOutput BuildExplodedScreen(const SyntheticInput& in, const TextMeasurer& measure) {
  ExplodedOutput out;
  // The input is const, so GPI rows are switched off in a copy.
  SyntheticInput noGpi = in;
  noGpi.showGpi = false;

  // Every record read becomes the top and the end of what the list shows.
  IndexRecord last, message;
  MonitorListRows rows;
  rows.kind = kListExploded;
  rows.skipLostAtTop = false;
  rows.topY = 20;
  rows.drawRecord = [&](RowBuilder& row, const IndexRecord& r) {
    // Kept for record types that draw nothing as well, since the list's top and end times are
    // taken from it after the loop.
    last = r;
    switch (r.type) {
      case kIdxClockStop:
      case kIdxClockRestart:
        ClockRow(row, r);
        return true;
      case kIdxFrame:
        MessageRows(row, r, in.describe);
        message = r;
        out.exploded = true;
        return false;
      default:
        return true;
    }
  };
  out.list = BuildMonitorListScreen(noGpi, measure, rows);

  for (ScrollSetting& s : out.list.scrollUpdates) s.thumb = 1;
  // Without a top, last may still be a default record, so its times are not used.
  if (out.list.haveTop) {
    out.list.topMs = out.list.endMs = last.timeHigh;
    out.list.topNs = out.list.endNs = last.timeLow;
  }
  if (out.exploded) {
    out.list.firstFrame = out.list.lastFrame = message.frameNumber;
    out.diagram = LayOutBitDiagram(message.controlBytes);
    // Left of the scroll bar, however narrow the panel.
    NarrowBitDiagram(out.diagram, in.width - kListScrollBarWidth - 1);
    // Comes after the narrowing, because the text has to fit the final box widths. Sizes stop at 5
    // points, so a long label in a very narrow box can still be wider than its room.
    FitBitDiagram(out.diagram, measure);
  }
  return out;
}

}  // namespace nelvo::views
