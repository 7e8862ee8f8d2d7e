/*
 * Writes the message exports: a CSV list of decoded messages, a CSV list of raw control words, or
 * an HTML page. Dispatch picks the writer from the kind; each one creates its output, writes a
 * head, streams the message index once and filters record by record, then lets Close decide the
 * result. The HTML writer lends its output to the box helpers through out_, so these can run only
 * while ExportHtml is active. Inside a table row the helpers rely on an open cell: boxes go into
 * it, and NextCell ends it and starts the next.
 */
#include "nelvo/backend/export/my_export.h"

#include <cstring>

#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/export/export_io.h"
#include "nelvo/backend/core/export_style_table.h"
#include "platform/base.h"

namespace nelvo {

namespace {


constexpr uint32_t kTypePing = 1;
constexpr uint32_t kTypeWrite = 2;
constexpr uint32_t kTypeRead = 4;
// One bit for each of the 16 device addresses. A selection with all 16 boxes checked equals this
// mask and is treated in ExportHtml like "all devices".
constexpr uint32_t kAllDeviceMask = 0xFFFF;
// Page titles are held to the length of a path.
constexpr size_t kTitleLimit = 255;

// Any value other than the three known opcodes counts as reserved.
bool IsReserved(uint8_t opCode) { return opCode != kOpPing && opCode != kOpRead && opCode != kOpWrite; }

uint32_t DeviceMask(const ExportSettings& s) { return s.allDevices != 0 ? kAllDeviceMask : s.deviceMask; }

// The bound on device keeps the shift defined, since shifting a 32-bit value by 32 or more is not.
bool HasDevice(uint32_t mask, uint32_t device) { return device < 32 && (mask & (1u << device)) != 0; }

// Cut to the limit without splitting a UTF-8 sequence.
std::string Shortened(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[cut] is the first byte to go. With a limit of 255 and a two-byte character at positions
  // 254 and 255, the cut moves back to 254 and the character is dropped whole.
  size_t cut = limit;
  while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

// The host part of a web address: the text a link to it shows.
std::string SiteName(const std::string& address) {
  // Takes what follows "://" up to the next slash; an address with neither is shown whole.
  std::string_view s = address;
  if (const size_t scheme = s.find("://"); scheme != std::string_view::npos) s.remove_prefix(scheme + 3);
  if (const size_t slash = s.find('/'); slash != std::string_view::npos) s = s.substr(0, slash);
  return std::string(s);
}

}  // namespace

MyExport::MyExport(const ExportSettings& settings, std::filesystem::path tmp, ExportHeader header)
    : settings_(settings),
      tmp_(std::move(tmp)),
      header_(std::move(header)) {}

MyExport::~MyExport() = default;

// The word in `what` is placed directly before "CSV", so it has to be empty or end in a blank, as
// "Data to " does. Each line starts with a semicolon like the rest of the head.
void MyExport::WriteCsvHead(ExportOutput& out, const char* what) const {
  out.Printf("; Export %sCSV file from ZiravOvor %s   \n", what, settings_.path.c_str());
  out.Printf(";  %s\n", header_.versionLine.c_str());
  out.Printf("; %s %s\n", header_.webAddress.c_str(), header_.mailAddress.c_str());
  out.Text("; \n");
}

DecodedControlWord MyExport::DecodeControlWord(const uint8_t bytes[6]) {
  DecodedControlWord word;
  ControlWord::Parse(word, bytes);
  return word;
}

// Handles kinds 0 to 3 only. The data kinds 4 to 8 are served by ExportData and give the
// unknown-kind result here, before any file is created.
int MyExport::Dispatch() {
  switch (settings_.kind) {
    case 0: return ExportMessages();
    case 1: return ExportControlWords();
    case 2: return ExportHtml();
    case 3: return kExportDone;  // the application view: nothing to write
    default: return kExportUnknownKind;
  }
}

// ---------------------------------------------------------------- CSV

int MyExport::ExportMessages() {
  ExportOutput out;
  if (!out.Create(settings_.path, true)) return kExportNotCreated;
  WriteCsvHead(out, "");
  out.Text("; Function(Read/Write), Device Address, Register Address, Data, Time stamp\n");
  out.Text("; \n");
  out.Text("; \n");
  WriteFrameRangeText(out, settings_, "; ", " \n");
  if (settings_.allDevices) {
    out.Text("; All devices \n");
  } else {
    out.Printf("; Device selection bit map 0x%04x \n", settings_.deviceMask);
  }

  const FrameRange range = FrameRange::Of(settings_);
  const uint32_t mask = DeviceMask(settings_);
  const uint32_t types = settings_.messageTypes & 0xFF;
  IndexRecordStream index;
  // The result can be ignored: without the index file Next returns false at once, and the export
  // consists of its head alone.
  index.Open(tmp_ / tmpname::kMessageIndex);
  IndexRecord r;
  while (index.Next(r)) {
    // The index also holds records that are not frames, such as resets and triggers; this list
    // leaves them out.
    if (r.type != kIdxFrame || !range.Contains(r.frameNumber)) continue;
    const DecodedControlWord w = DecodeControlWord(r.controlBytes);
    switch (w.opCode) {
      case kOpPing:
        // The time is one decimal number split in two, with timeLow as its last six digits. 1234
        // and 56 print as 1234000056, and without the zero padding the digits would shift. Pings
        // are filtered by type only, as the device mask is not applied to them.
        if (types & kTypePing) out.Printf("Ping, %u%06u\n", r.timeHigh, r.timeLow);
        break;
      case kOpRead:
      case kOpWrite: {
        const bool write = w.opCode == kOpWrite;
        // Reads and writes have to pass both the type filter and the device mask.
        if (!(types & (write ? kTypeWrite : kTypeRead)) || !HasDevice(mask, w.deviceAddress)) break;
        out.Printf("%s,0x%x,0x%04x,0x%02x, %u%06u\n", write ? "Write" : "Read", w.deviceAddress,
                   w.registerAddress, w.data, r.timeHigh, r.timeLow);
        break;
      }
      // Reserved opcodes leave no line in this list.
      default:
        break;
    }
  }
  return out.Close() ? kExportDone : kExportNotCreated;
}

int MyExport::ExportControlWords() {
  ExportOutput out;
  if (!out.Create(settings_.path, true)) return kExportNotCreated;
  WriteCsvHead(out, "");
  out.Text("; Control word, Time stamp (ns)\n");
  out.Text("; \n");

  // Every frame record when all frames are asked for, past 0x7FFFFFFF too.
  const FrameRange range = FrameRange::Of(settings_);
  IndexRecordStream index;
  index.Open(tmp_ / tmpname::kMessageIndex);
  IndexRecord r;
  while (index.Next(r)) {
    if (r.type != kIdxFrame || (!settings_.allFrames && !range.Contains(r.frameNumber))) continue;
    const uint8_t* c = r.controlBytes;
    // The six bytes are printed undecoded in stored order as one hex number, so reserved opcodes
    // appear here too.
    out.Printf("0x%02x%02x%02x%02x%02x%02x, %u%06u\n", c[0], c[1], c[2], c[3], c[4], c[5], r.timeHigh, r.timeLow);
  }
  return out.Close() ? kExportDone : kExportNotCreated;
}

// ---------------------------------------------------------------- HTML

int MyExport::ExportHtml() {
  ExportOutput out;
  if (!out.Create(settings_.path, true)) return kExportNotCreated;
  // The box helpers write through this pointer, so it has to be set before WriteHtmlHeader.
  out_ = &out;
  title_ = Shortened("Synthetic View - " + settings_.path, kTitleLimit);
  WriteHtmlHeader(title_);

  WriteFrameRangeText(out, settings_, "", " <br>");
  if (settings_.allDevices) {
    out.Text("All devices <br>");
  } else {
    out.Text("Device selection: ");
    for (int d = 0; d < 16; ++d) {
      if (HasDevice(settings_.deviceMask, static_cast<uint32_t>(d))) out.Printf("%d, ", d);
    }
  }
  out.Text(" <br>");

  const FrameRange range = FrameRange::Of(settings_);
  const uint32_t mask = DeviceMask(settings_);
  const uint32_t types = settings_.messageTypes & 0xFF;
  bool inRangeSeen = false;
  IndexRecordStream index;
  index.Open(tmp_ / tmpname::kMessageIndex);
  IndexRecord r;
  while (index.Next(r)) {
    // Resets and triggers are not tested against the range here; they are written once some record
    // in the range has been seen. A reset that is itself the first such record only sets the flag
    // further down.
    if ((r.type == kIdxReset || r.type == kIdxTrigger) && inRangeSeen) {
      out.Text("<table><tr><td>\n\n");
      WriteTitleBox(0, r.type == kIdxReset ? "RESET" : "TRIGGER");
      out.Text("</td><td>\n");
      WriteTimestampBox(r);
      out.Text("</td></tr></table>\n\n");
      continue;
    }
    if (!range.Contains(r.frameNumber)) continue;
    inRangeSeen = true;
    if (r.type != kIdxFrame) continue;

    const DecodedControlWord w = DecodeControlWord(r.controlBytes);
    bool take = false;
    if (w.opCode == kOpPing) {
      take = (types & kTypePing) != 0;
    } else if (mask == kAllDeviceMask) {
      if (w.opCode == kOpRead) take = (types & kTypeRead) != 0;
      if (w.opCode == kOpWrite) take = (types & kTypeWrite) != 0;
    } else {
      // A reserved opcode is placed by the device field of its word.
      take = HasDevice(mask, r.controlBytes[0] & 0x0Fu);
    }
    if (!take) continue;

    out.Text("<table><tr><td>\n\n");
    char frame[16];
    std::snprintf(frame, sizeof frame, "%u", r.frameNumber);
    WritePairBox(0, "Frame", frame);
    out.Text("</td><td>\n");
    WriteTimestampBox(r);
    // Errors found while decoding the word and flags stored with the record are shown together.
    WriteSyncCells(w.errors | r.captureFlags);
    WriteMessageCells(w);
    out.Text("</td></tr></table>\n\n");
  }
  out.Text("</body></html>\n\n");
  // The output is a local object, so the pointer must not outlive this call.
  out_ = nullptr;
  return out.Close() ? kExportDone : kExportNotCreated;
}

// Ends with all its tables closed, so the range text that follows stands directly in the page
// body.
void MyExport::WriteHtmlHeader(const std::string& title) {
  ExportOutput& out = *out_;
  out.Printf(
      "<html>\n<head>\n<title> %s </title>\n </head>\n <body LINK=\"#ff2020\" VLINK=\"#ff2020\" "
      "HLINK=\"#ff2020\" BGCOLOR=\"#d0d0d0\">\n\n",
      title.c_str());
  out.Text("<table frame=\"box\">\n");
  out.Printf("<tr><td bgcolor=\"#%x\">\n", 0xF0F0F0u);
  out.Printf("<FONT FACE=\"verdana\" SIZE=\"2\" COLOR=\"#%x\">\n", 0u);
  out.Text("This file has being generated by <br>\n");
  out.Printf("Qvo  %s<br>\n", header_.versionLine.c_str());
  out.Printf("<a href=\"%s\"> %s </a><br>\n", header_.webAddress.c_str(), SiteName(header_.webAddress).c_str());
  out.Printf("<br> %s<br>\n", title.c_str());
  out.Text("</td></tr>\n");
  out.Text("</table>\n");
}

// Needs a cell that is already open in the current row, because it closes that one first.
void MyExport::NextCell() { out_->Text("</td><td>\n"); }

// Writes a complete small table nested in the current cell. The caller decides whether a new cell
// follows.
void MyExport::WriteTitleBox(int style, const char* caption) {
  const StyleEntry& s = StyleTable(style);
  ExportOutput& out = *out_;
  out.Text("<table frame=\"box\">\n");
  out.Printf("<tr colspan=\"2\"><td bgcolor=\"#%06x\" ALIGN=\"center\">\n", HtmlColour(s.box));
  out.Printf("<FONT FACE=verdana SIZE=\"1\" COLOR=\"#%06x\">\n", HtmlColour(s.text));
  out.Printf("<br>&nbsp&nbsp%s&nbsp&nbsp<br>\n", caption);
  out.Text("</td></tr>\n");
  out.Text("</table> \n");
}

namespace {

// Each row takes its own background and text colour from the style entry. quotedFace changes only
// the quoting of the second font name, not the content.
void WriteTwoRowBox(ExportOutput& out, const StyleEntry& s, const char* upper, const char* lower,
                    bool quotedFace) {
  out.Text("<table frame=\"box\">\n");
  out.Printf("<tr><td bgcolor=\"#%06x\" ALIGN=\"center\">\n", HtmlColour(s.box));
  out.Printf("<FONT FACE=verdana SIZE=\"1\" COLOR=\"#%06x\">\n", HtmlColour(s.text));
  out.Printf("%s\n", upper);
  out.Text("</td></tr>\n");
  out.Printf("<tr><td bgcolor=\"#%06x\" ALIGN=\"center\">\n", HtmlColour(s.box2));
  if (quotedFace) {
    out.Printf("<FONT FACE=\"verdana\" SIZE=\"1\" COLOR=\"#%06x\">\n", HtmlColour(s.text2));
  } else {
    out.Printf("<FONT FACE=verdana SIZE=\"1\" COLOR=\"#%06x\">\n", HtmlColour(s.text2));
  }
  out.Printf("%s\n", lower);
  out.Text("</td></tr>\n");
  out.Text("</table> \n");
}

}  // namespace

void MyExport::WritePairBox(int style, const char* upper, const char* lower) {
  WriteTwoRowBox(*out_, StyleTable(style), upper, lower, false);
}

void MyExport::WriteInfoBox(int style, const char* caption, const char* value) {
  WriteTwoRowBox(*out_, StyleTable(style), caption, value, true);
}

// Groups the nanoseconds in thousands: timeHigh 1234567 and timeLow 89012 print as
// "1234.567.089.012 ns". The first group is not padded and may have more than three digits.
void MyExport::WriteTimestampBox(const IndexRecord& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%03u.%03u.%03u ns", r.timeHigh / 1000, r.timeHigh % 1000, r.timeLow / 1000,
                r.timeLow % 1000);
  WriteInfoBox(1, "Timestamp", text);
}

void MyExport::WriteSyncCells(uint32_t flags) {
  // A record whose only flag is the NAK gets no cell here, since WriteMessageCells shows the NAK
  // itself.
  if ((flags & ~kErrNak) == 0) return;
  NextCell();
  // The lost-once flag takes precedence, so at most one static sync box appears; a dynamic sync
  // box may follow it.
  if (flags & kErrLostSyncOnce) {
    WriteInfoBox(54, "Static Sync lost once", "");
    NextCell();
  } else if (flags & kErrStaticSync) {
    WriteInfoBox(54, "Static Sync", "");
    NextCell();
  }
  if (flags & kErrDynamicSync) {
    WriteInfoBox(54, "Dynamic Sync", "");
    NextCell();
  }
}

// The order of the tests matters: the bank switch and enumeration registers lie inside the control
// port range and have to be caught first. A write to 0x60 is therefore a bank switch, while a read
// of it shows as control port.
void MyExport::WriteAccessRegion(const DecodedControlWord& w, bool write) {
  const uint32_t r = w.registerAddress;
  // Registers from 0x1000 up get no region box, which also limits the port number below to 15.
  if (r >= 0x1000) return;
  char port[32];
  if (write && r == 0x60) {
    WritePairBox(71, "BANK SWITCH", "--> 0");
  } else if (write && r == 0x70) {
    WritePairBox(71, "BANK SWITCH", "--> 1");
  } else if (w.deviceAddress == 0 && (write ? r == 0x46 : (r >= 0x50 && r <= 0x55))) {
    WriteTitleBox(71, "ENUMERATION");
  } else if ((r & 0xFF) <= 0x40) {
    std::snprintf(port, sizeof port, "PORT %u", r / 256);
    WritePairBox(86, "DATA", port);
  } else if (r >= 0x40 && r <= 0x80) {
    WriteTitleBox(50, "CONTROL PORT");
  } else {
    // Returning here skips the NextCell below, so an access without a region box leaves no empty
    // cell.
    return;
  }
  NextCell();
}

// The first cell shows the answer to the word; what follows depends on the opcode. The row itself
// is opened and closed by ExportHtml.
void MyExport::WriteMessageCells(const DecodedControlWord& w) {
  NextCell();
  // Both answers can be set at once, as different devices may respond to the same word, so this
  // case is tested before the single ones.
  if (w.ack && w.nak) {
    WritePairBox(77, " ACK ", " NAK ");
  } else if (w.ack) {
    WritePairBox(29, "", " ACK ");
  } else if (w.nak) {
    WritePairBox(30, "", " NAK ");
  } else {
    WritePairBox(53, "", "NORE");
  }
  NextCell();

  // The remaining fields are not shown for a reserved opcode, so the row ends after this box.
  if (IsReserved(w.opCode)) {
    WritePairBox(41, "Reserved", "Opcode");
    return;
  }
  char value[32];
  if (w.opCode == kOpPing) {
    if (w.ssp) {
      WriteTitleBox(91, "SSP");
      NextCell();
    }
    if (w.preq) {
      WritePairBox(76, "Ping", "REQ");
      NextCell();
    }
    WriteTitleBox(78, "PING ");
    NextCell();
    if (w.ssp) {
      std::snprintf(value, sizeof value, "%d", w.ssp);
      WriteInfoBox(4, "SSP", value);
      NextCell();
    }
    std::snprintf(value, sizeof value, "%d", w.breq);
    WriteInfoBox(4, "Bus REQ", value);
    NextCell();
    std::snprintf(value, sizeof value, "%d", w.brel);
    WriteInfoBox(4, "Bus REL", value);
    NextCell();
    static constexpr const char* kStatus[4] = {"Not_Present", "Attached_OK", "Alert", "Reserved"};
    for (int d = 0; d < 12; ++d) {
      // Keeping two bits holds the index inside kStatus and the style within 72 to 75. Status 2,
      // for example, shows "Alert" in style 74.
      const int status = w.slaveStatus[d] & 3;
      char caption[16];
      std::snprintf(caption, sizeof caption, "Slave %d", d);
      WriteInfoBox(72 + status, caption, kStatus[status]);
      NextCell();
    }
    return;
  }

  const bool write = w.opCode == kOpWrite;
  // Adds its own cell change when it writes a box, so the next box can follow directly either way.
  WriteAccessRegion(w, write);
  if (w.preq) {
    WritePairBox(76, "PING", "REQ");
    NextCell();
  }
  WriteTitleBox(write ? 80 : 79, write ? "WRITE" : "READ");
  NextCell();
  std::snprintf(value, sizeof value, "%d (0x%x)", w.deviceAddress, w.deviceAddress);
  WriteInfoBox(4, "Device Address", value);
  NextCell();
  std::snprintf(value, sizeof value, "0x%04x", w.registerAddress);
  WriteInfoBox(4, "RegisterAddress", value);
  NextCell();
  std::snprintf(value, sizeof value, "0x%02x", w.data);
  // No NextCell after the last box, since ExportHtml closes this cell together with the row.
  WriteInfoBox(4, "Data", value);
}

}  // namespace nelvo
