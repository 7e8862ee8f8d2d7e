// The data-port, statistics and raw exports of MyExport.
#include <cstring>

#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/export/export_io.h"
#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/export/my_export.h"

namespace nelvo {

namespace {


// The marker is stored low byte first, so it reads DD CC BB AA at offset 4 of the file.
constexpr uint32_t kBinaryMarker = 0xAABBCCDD;
constexpr int kPortsPerDevice = 15;
constexpr int kPortCount = 180;

// Width field of the binary file and the bytes a sample takes there.
uint32_t BinaryWidthBits(uint32_t code) {
  // Indexed without a range test: codes are 0 to 4, which PortSampleReader ensures by skipping
  // blocks with higher ones. Code 2 takes three bytes in the port file but is widened to 32 bits
  // here, and a one-bit sample fills a whole byte. The table in BinaryBytes has to stay in step
  // with this one.
  static constexpr uint32_t kBits[5] = {8, 16, 32, 32, 1};
  return kBits[code];
}
size_t BinaryBytes(uint32_t code) {
  static constexpr size_t kBytes[5] = {1, 2, 4, 4, 1};
  return kBytes[code];
}

// Decimal values read as the data view reads them: signed at their width.
int32_t SignedValue(const PortSample& s) { return SampleSignedAtWidth(s.value, static_cast<int>(s.widthCode)); }

}  // namespace

// Kinds outside 4 to 8 return before an output is created, so a file already at the path stays as
// it was.
int MyExport::ExportData() {
  if (settings_.kind >= 4 && settings_.kind <= 7) return ExportDataCsv();
  if (settings_.kind == 8) return ExportDataBinary();
  return kExportUnknownKind;
}

// The head is written before the port files are opened. If they cannot be opened, the export is
// still a complete file with the head alone and is reported as done.
int MyExport::ExportDataCsv() {
  static constexpr const char* kColumns[4] = {
      "; CSV output: frame, bit slot offset, channel, value(hex); \n",
      "; CSV output: frame, bit slot offset, channel, value(dec); \n",
      "; CSV output: value(hex); \n",
      "; CSV output: value(dec); \n",
  };
  // Kinds 4 to 7 become variants 0 to 3: even ones print hex, odd ones signed decimal, and 2 and 3
  // print the value alone. The test below keeps the kColumns index in range if this is called
  // other than through ExportData.
  const int variant = settings_.kind - 4;
  if (variant < 0 || variant > 3) return kExportUnknownKind;
  ExportOutput out;
  if (!out.Create(settings_.path, true)) return kExportNotCreated;
  // dataPort 17, for example, splits into device 1 and port 2.
  const int device = settings_.dataPort / kPortsPerDevice;
  const int port = settings_.dataPort % kPortsPerDevice;
  WriteCsvHead(out, "Data to ");
  out.Printf("; Data stream of Device %d Data port %d\n", device, port);
  out.Text("; \n");
  out.Text(kColumns[variant]);
  out.Text("; \n");
  WriteFrameRangeText(out, settings_, "; ", " \n");
  if (settings_.channel != 0) {
    out.Printf("; For Channel %d \n", settings_.channel);
  } else {
    out.Text("; All Channels \n");
  }
  out.Text("; \n");

  PortSampleReader reader;
  if (reader.Open(tmp_, device, port, FrameRange::Of(settings_))) {
    PortSample s;
    while (reader.Next(s)) {
      if (settings_.channel != 0 && settings_.channel != s.channel) continue;
      switch (variant) {
        case 0:
          out.Printf("%u,%u,%u,%u,0x%08x;\n", s.frame, s.slot, s.flags, s.channel, s.value);
          break;
        case 1:
          out.Printf("%u,%u,%u,%u,%d;\n", s.frame, s.slot, s.flags, s.channel, SignedValue(s));
          break;
        case 2:
          out.Printf("0x%08x;\n", s.value);
          break;
        default:
          out.Printf("%d;\n", SignedValue(s));
          break;
      }
    }
  }
  return out.Close() ? kExportDone : kExportNotCreated;
}

// The file is three 32-bit words (sample count, marker, width in bits) followed by the packed
// values. Three 16-bit samples give 12 + 6 = 18 bytes.
int MyExport::ExportDataBinary() {
  ExportOutput out;
  if (!out.Create(settings_.path, false)) return kExportNotCreated;
  uint8_t head[8];
  // The count is not known until the port has been read, so a zero holds its place until
  // PatchStart overwrites it.
  PutLe32(head, 0);
  PutLe32(head + 4, kBinaryMarker);
  out.Bytes(head, sizeof head);

  uint32_t written = 0;
  // With "all channels" every channel's samples go in, in the order the CSV
  // export lists them.
  PortSampleReader reader;
  if (reader.Open(tmp_, settings_.dataPort / kPortsPerDevice, settings_.dataPort % kPortsPerDevice,
                  FrameRange::Of(settings_))) {
    PortSample s;
    while (reader.Next(s)) {
      if (settings_.channel != 0 && s.channel != settings_.channel) continue;
      uint8_t bytes[4];
      // The width word comes from the first sample that passes the channel filter and has to go
      // out before that sample's value.
      if (written == 0) {
        PutLe32(bytes, BinaryWidthBits(s.widthCode));
        out.Bytes(bytes, 4);
      }
      PutLe32(bytes, s.value);
      // The low byte comes first, so a shorter width writes just the leading bytes. Nothing is
      // lost, because the reader has already masked the value to its width.
      out.Bytes(bytes, BinaryBytes(s.widthCode));
      ++written;
    }
  }
  // With no sample the width word is still written, as 0, so the head keeps its 12 bytes.
  if (written == 0) {
    uint8_t width[4];
    PutLe32(width, 0);
    out.Bytes(width, 4);
  }
  uint8_t count[4];
  PutLe32(count, written);
  out.PatchStart(count, sizeof count);
  return out.Close() ? kExportDone : kExportNotCreated;
}

int MyExport::ExportStatistics() { return ExportStatisticsCsv(); }

// The figures come from the decoder's global counters, not from the port files. Each atomic is
// loaded on its own, so they are not one common snapshot if decoding runs meanwhile.
int MyExport::ExportStatisticsCsv() {
  ExportOutput out;
  if (!out.Create(settings_.path, true)) return kExportNotCreated;
  WriteCsvHead(out, "Statistics to ");
  out.Text("; \n");

  const DecoderStatistics& s = g_decoderStats;
  const struct {
    const char* name;
    double value;
  } totals[] = {
      {"FrameCounter", s.frameCount.load()},
      {"PingCounter", s.pingCount.load()},
      {"NewBoundaryCounter", s.newBoundaryCount.load()},
      {"LostFrameCounter", s.lostRecordCount.load()},
      {"LostSSyncCounter", s.lostStaticSyncCount.load()},
      {"LostDSyncCounter", s.lostDynamicSyncCount.load()},
      {"ParityErrorCounter", s.parityErrorCount.load()},
      {"NoValidOpcodeCounter", s.invalidOpcodeCount.load()},
  };
  for (const auto& t : totals) out.Printf("%s,%.0f;\n", t.name, t.value);

  const struct {
    const char* name;
    const std::atomic<double>* counts;
  } perDevice[] = {
      {"PACKCounter", s.ackCount},         {"NACKCounter", s.nakCount},
      {"NORECounter", s.noReplyCount},     {"MessagesReadCounter", s.readCount},
      {"MessagesWriteCounter", s.writeCount},
  };
  for (const auto& row : perDevice) {
    out.Text(row.name);
    for (int d = 0; d < 16; ++d) out.Printf(",%.0f", row.counts[d].load());
    out.Text("; \n");
  }
  for (int d = 0; d < 16; ++d) {
    out.Printf("RegTouched, %d", d);
    for (int block = 0; block < 16; ++block) out.Printf(",%u", s.registerTouch[d][block].load());
    out.Text("; \n");
  }
  out.Printf("ActiveStreams,%d;\n", ActivePortCount.load());
  for (int i = 0; i < kPortCount; ++i) {
    // Inactive ports get no line, so the stream number has to be read from the line and not from
    // its position.
    if (s.portActive[i].load() != 0) out.Printf("Stream,%d,%.0f;\n", i, ChannelSampleCount[i].load());
  }
  out.Text("; \n");
  return out.Close() ? kExportDone : kExportNotCreated;
}

int MyExport::ExportRaw(int, uint32_t, uint32_t, uint8_t, uint8_t, const std::string&) { return kExportNotServed; }

}  // namespace nelvo
