#include "nelvo/backend/views/lists/synthetic_list.h"
#include "nelvo/backend/views/lists/printf_text.h"

#include <sys/types.h>

#include <cstdio>
#include <limits>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/decode/message_library.h"
#include "platform/files.h"

namespace nelvo::views {

IndexRecordFile::~IndexRecordFile() {
  if (f_ != nullptr) std::fclose(f_);
}

bool IndexRecordFile::Open(const std::filesystem::path& p) { return (f_ = platform::OpenRegular(p, "rb")) != nullptr; }

bool IndexRecordFile::SeekRecord(int64_t n) {
  // A runaway start whose byte offset would not fit fails like a negative
  // one; a start past the end seeks there and reads nothing.
  constexpr int64_t kLastSeekable = std::numeric_limits<off_t>::max() / static_cast<off_t>(kIndexRecordSize);
  if (n >= 0 && n <= kLastSeekable &&
      fseeko(f_, static_cast<off_t>(n) * static_cast<off_t>(kIndexRecordSize), SEEK_SET) == 0) {
    return true;
  }
  fseeko(f_, 0, SEEK_SET);
  return false;
}

bool IndexRecordFile::StepBack(int records) {
  return fseeko(f_, -static_cast<off_t>(records) * static_cast<off_t>(kIndexRecordSize), SEEK_CUR) == 0;
}

bool IndexRecordFile::Read(IndexRecord& r) {
  uint8_t b[kIndexRecordSize];
  if (std::fread(b, 1, sizeof b, f_) != sizeof b) return false;
  r = DecodeIndexRecord(b);
  return true;
}

void DrawGpiRow(RowBuilder& row, const GpiColumns& gpi, uint8_t value, uint8_t previous, bool first) {
  row.Cell(1, "GPI", PrintfText<200>("0x%02x", value & 0x7F));
  row.x += 7;
  for (int k = 0; k < 7; ++k) {
    if (!gpi.enabled[k] || gpi.covered[k]) continue;
    const int v = (value & gpi.lineMask[k]) >> k;
    const int p = (previous & gpi.lineMask[k]) >> k;
    const std::string label = PrintfText<200>("%s  %d wire(s)", gpi.names[k].c_str(), gpi.wires[k] + 1);
    const uint32_t white = Bgr(255, 255, 255);
    if (first) {
      row.ColourCell(white, gpi.colours[k], white, gpi.colours[k], label,
                     PrintfText<200>("%s (0x%02x)", gpi.stateName(k, v).c_str(), v));
      row.x += 7;
    } else if (v != p) {
      row.ColourCell(white, gpi.colours[k], white, gpi.colours[k], label,
                     PrintfText<200>("%s -> %s (0x%02x)", gpi.stateName(k, p).c_str(), gpi.stateName(k, v).c_str(), v));
      row.x += 7;
    }
  }
}

void DrawFrameErrorCells(RowBuilder& row, uint32_t errors) {
  if (errors & 0x4) {
    row.Cell(54, "Static Sync lost once", "");
    row.Skip(1);
  } else if (errors & 0x1) {
    row.Cell(54, "Static Sync", "");
    row.Skip(1);
  }
  if (errors & 0x2) {
    row.Cell(54, "Dynamic Sync", "");
    row.Skip(1);
  }
  if (errors & 0x10) {
    row.Cell(54, "Parity Error", "");
    row.Skip(1);
  }
}

SyntheticOutput BuildMonitorListScreen(const SyntheticInput& in, const TextMeasurer& measure,
                                       const MonitorListRows& rows) {
  SyntheticOutput out;
  out.listStart = in.listStart;
  out.previousListStart = in.previousListStart;
  out.viewListStart = in.listStart;
  out.listPageRows = ((in.height / rows.pageRowsDivisor) * 70) / 100;
  RowBuilder row(out.screen, measure, in.width, in.listTextSize, rows.canvas);
  row.y = rows.topY;

  ListSettings s = in.settings;
  s.kind = rows.kind;
  const ListFile file = MonitorListFile(s, in.counts);
  out.screen.background = s.analyzerMode == 6 ? Bgr(200, 200, 255) : Bgr(220, 220, 220);
  auto scroll = [&](int page = 10) { out.scrollUpdates.push_back({out.listStart, in.height / 200, file.count, page}); };
  scroll(rows.canvas ? in.height / 200 : s.analyzerMode == 6 ? rows.modeSixPage : 10);
  if (!in.fileNameKnown || file.name.empty()) return out;

  const int direction = !rows.skipLostAtTop                   ? 0
                        : in.previousListStart > in.listStart ? -1
                        : in.previousListStart < in.listStart ? 1
                                                              : 0;
  if (rows.skipLostAtTop) out.previousListStart = in.listStart;
  out.viewListStart = in.listStart;

  IndexRecordFile reader;
  if (!reader.Open(file.path(s))) return out;
  if (!reader.SeekRecord(out.listStart) && rows.canvas) return out;

  int64_t lastKHz = -1;
  uint8_t previousGpi = 0;
  bool firstDone = false, firstGpi = true, restored = rows.canvas, scrollMark = false;
  const bool gpiRows = in.showGpi && in.gpi != nullptr && !rows.canvas;
  IndexRecord r;
  while (row.y <= in.height) {
    if (!reader.Read(r)) break;
    ++out.recordsRead;
    if (gpiRows && (firstGpi || r.gpi != previousGpi)) {
      DrawGpiRow(row, *in.gpi, r.gpi, previousGpi, firstGpi);
      row.NewRow();
      firstGpi = false;
    }
    if (!firstDone && r.type == kIdxLostFrame) {
      if (direction == 1) {
        ++out.listStart;
        scrollMark = true;
        continue;
      }
      if (direction == -1 && out.listStart > 1) {
        --out.listStart;
        scrollMark = true;
        if (!reader.StepBack(2)) break;
        continue;
      }
    } else if (scrollMark) {
      scroll();
      scrollMark = false;
    }
    if (!restored) {
      // The port pages show the state of the top row, and only its: a later
      // row's entry, loaded when the top's was loaded already, would show a
      // state the bus reaches frames later on a page that spans a register
      // change, and the other state when the list came from the other side.
      if (static_cast<int>(r.historyIndex) != in.shownHistoryIndex)
        out.historyToRestore = static_cast<int>(r.historyIndex);
      restored = true;
    }
    if (!firstDone) {
      out.haveTop = true;
      out.topMs = r.timeHigh;
      out.topNs = r.timeLow;
      firstDone = true;
    } else {
      out.endMs = r.timeHigh;
      out.endNs = r.timeLow;
    }
    if (rows.drawRecord) {
      if (!rows.drawRecord(row, r)) break;
      if (in.showGpi) previousGpi = r.gpi;
      continue;
    }
    const std::string time = TimeText(r.timeHigh, r.timeLow);
    auto eventRow = [&](const char* label, const char* value) {
      row.RowHead(0, label, value);
      row.Skip(1);
      row.Cell(1, "Timestamp", time);
    };
    // Event types a list leaves to otherRecord switch as type 0 (no case).
    const bool sharedRow = rows.allEventRows || r.type == kIdxFrame || r.type == kIdxReset || r.type == kIdxPause;
    switch (sharedRow ? r.type : uint8_t{0}) {
      case kIdxFrame: {
        if (rows.busFrequencyRows && r.busClock != 0 && int64_t(r.busClock) != lastKHz) {
          row.Cell(5, "Bus Frequency", MhzText(r.busClock));
          row.Skip(1);
          row.NewRow();
          lastKHz = r.busClock;
        }
        if (out.firstFrame == -1) out.firstFrame = r.frameNumber;
        if (!rows.canvas) out.lastFrame = r.frameNumber;
        row.rowError = false;
        DecodedControlWord cw;
        ControlWord::Parse(cw, r.controlBytes);
        const bool frameOnly = !rows.canvas && (r.captureFlags & kCaptureRecovered) != 0;
        uint32_t merged = cw.errors;
        if (!frameOnly) {
          merged |= r.captureFlags;
          if (merged != 0) {
            row.rowError = true;
            row.ErrorBand();
          }
        }
        row.RowHead(0, frameOnly ? "[Frame]" : "Frame", PrintfText<200>("%u", r.frameNumber));
        row.Skip(1);
        row.Cell(1, "Timestamp", time);
        if (rows.frameTail) {
          rows.frameTail(row, cw, r);
          row.rowError = false;
          break;
        }
        if (row.rowError && (merged & ~0x8u) != 0) {
          row.Skip(1);
          DrawFrameErrorCells(row, merged);
          row.rowError = false;
        }
        DrawControlWordFields(row, cw, r);
        row.Skip(3);
        DescribeSyntheticCommand(row, cw, r, in.describe);
        row.rowError = false;
        break;
      }
      case kIdxBoot:
        eventRow("BOOT", "----");
        row.NewRow();
        break;
      case kIdxReset:
        if (rows.allEventRows) r.gpi = previousGpi;
        row.Band(Bgr(255, 255, 100));
        eventRow("RESET", "----");
        row.BusResetBanner();
        row.NewRow();
        break;
      case kIdxPause:
        eventRow("PAUSE", "----");
        row.NewRow();
        break;
      case kIdxTrigger:
        row.MarkBand();
        row.Badge2(8, "TRIG", PrintfText<200>("   %u", r.columns));
        row.Skip(1);
        row.Cell(1, "Timestamp", time);
        row.NewRow();
        break;
      case kIdxClockStop:
        row.Band(Bgr(255, 255, 100));
        eventRow("CLOCK", "STOPPED ");
        row.ClockBanner(34);
        row.NewRow();
        break;
      case kIdxClockRestart:
        row.Band(Bgr(255, 255, 100));
        eventRow("CLOCK", "RESTART");
        row.ClockBanner(35);
        row.NewRow();
        break;
      default:
        if (rows.otherRecord) rows.otherRecord(row, r, time);
        break;
    }
    if (in.showGpi) previousGpi = r.gpi;
  }
  return out;
}

SyntheticOutput BuildSyntheticScreen(const SyntheticInput& in, const TextMeasurer& measure) {
  return BuildMonitorListScreen(in, measure, MonitorListRows{});
}

DescribeContext ProgramDescribeContext() {
  DescribeContext d;
  d.messages = &g_debugMessageTable;
  d.images = ImageView(g_busTables);
  d.logoPath = [](int device) -> std::string {
    if (device < 0 || device >= kBusDevices) return {};
    return g_busTables.devices[device].logoPath;
  };
  return d;
}

void RestoreShownHistory(const std::filesystem::path& folder, int index) {
  if (index < 0) return;
  DataChannelFiles files;
  files.Open(folder);
  if (files.OpenIndex() && files.ReadRecord(static_cast<uint32_t>(index))) ShownHistoryIndex = index;
}

}  // namespace nelvo::views
