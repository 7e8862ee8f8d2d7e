/*
 * Draws one decoded control word as tags, badges and cells of a list row. The Describe functions
 * draw the response tag first, branch on ping, read or write, and any other opcode, and finish by
 * ending the row. The Synthetic, Enumeration, Errors and Application descriptions pull their
 * pieces to fixed columns through At, while the others let each piece follow the last. Nothing is
 * kept between calls: the drawing position lives in the row, and names, images and logos come
 * through the context.
 */
#include "nelvo/backend/views/lists/command_description.h"
#include "nelvo/backend/views/lists/printf_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace nelvo::views {

namespace {

void ResponseTag(RowBuilder& row, const DecodedControlWord& cw) {
  if (cw.ack && cw.nak) row.PillPair(77, " ACK ", " NAK ");
  else if (cw.ack) row.Pill(29, "", " ACK ");
  else if (cw.nak) row.Pill(30, "", " NAK ");
  else row.Pill(53, "", "NORE");
  row.Skip(1);
}

// A column's place, unless what the row already holds reaches well past it
// (an error row's cells in a large list font): then the row goes on after
// it, and no box is drawn over another's text. Rounded badges and tags may
// share a few pixels of their corners, as the columns have them at the
// large text size.
void At(RowBuilder& row, int x) {
  // With x = 320, a row standing at 326 is pulled back to 320, while one at 327 stays where it is.
  // A row still left of x moves right to it.
  constexpr int kSharedCorner = 6;
  row.x = row.x > x + kSharedCorner ? row.x : x;
}

void PreqBadge(RowBuilder& row, const DecodedControlWord& cw) {
  if (!cw.preq) return;
  row.Badge2(76, "PING", "REQ");
  row.Skip(1);
}

// Meaning tags of the Enumeration, Errors and Synthetic builders; the script
// view writes the control port's tag on two lines.
void MeaningTags(RowBuilder& row, const DecodedControlWord& cw, bool twoLineControlPort = false) {
  const uint32_t a = cw.registerAddress;
  if (a >= 0x1000) return;
  const bool write = cw.opCode == kOpWrite, read = cw.opCode == kOpRead;
  // Single addresses are tested before the ranges, because 0x46, 0x50 to 0x55, 0x60 and 0x70 also
  // lie in 0x40 to 0x7F and would otherwise become CONTROL PORT, as a read of 0x60 does. The DATA
  // test looks at the low byte alone: 0x0312 gives PORT 3, while 0x0145 matches nothing and
  // returns without a gap.
  if (write && a == 0x60) row.Tag(71, "BANK SWITCH", "--> 0");
  else if (write && a == 0x70) row.Tag(71, "BANK SWITCH", "--> 1");
  else if ((write && a == 0x46 && cw.deviceAddress == 0) || (read && a >= 0x50 && a <= 0x55 && cw.deviceAddress == 0))
    row.Tag(71, "ENUMERATION", "");
  else if ((a & 0xFF) < 0x40) row.Tag(86, "DATA", PrintfText<160>("PORT %d", int(a >> 8)));
  else if (a >= 0x40 && a <= 0x7F && twoLineControlPort) row.Tag(87, "CONTROL", "PORT");
  else if (a >= 0x40 && a <= 0x7F) row.Tag(50, "CONTROL PORT", "");
  else return;
  row.Skip(1);
}

void AddressCells(RowBuilder& row, const DecodedControlWord& cw) {
  row.Cell(4, "Device Address", PrintfText<160>("%d (0x%x)", cw.deviceAddress, cw.deviceAddress));
  row.Skip(1);
  row.Cell(4, "RegisterAddress", PrintfText<160>("0x%04x", cw.registerAddress));
  row.Skip(1);
  row.Cell(4, "Data", PrintfText<160>("0x%02x", cw.data));
  row.Skip(1);
}

void ReservedFull(RowBuilder& row, const DecodedControlWord& cw) {
  row.Tag(41, "Reserved", PrintfText<160>("Opcode 0x%02x", cw.opCode));
  row.Skip(1);
  row.Cell(4, "Reserved1", PrintfText<160>("0x%04x", cw.invalidAddress));
  row.Skip(1);
  row.Cell(4, "Reserved2", PrintfText<160>("0x%02x", cw.invalidData));
  row.Skip(1);
}

// Indexed by a slave's two status bits, which also pick the cell style as 72 plus the status:
// status 2 gives Alert in style 74. Names and styles must keep the same order, and users mask with
// 3 to stay inside the array.
const char* const kSlaveStatus[4] = {"Not_Present", "Attached_OK", "Alert", "Reserved"};

// A ping's bus request and release and the twelve slaves' status.
void BusRequestAndSlaves(RowBuilder& row, const DecodedControlWord& cw) {
  row.Cell(4, "Bus REQ", PrintfText<160>("%d", cw.breq));
  row.Cell(4, "Bus REL", PrintfText<160>("%d", cw.brel));
  row.Skip(1);
  for (int s = 0; s < 12; ++s) {
    const int st = cw.slaveStatus[s] & 3;
    row.Cell(72 + st, PrintfText<160>("Slave %d", s), kSlaveStatus[st]);
  }
}

}  // namespace

// Reads just four bytes, so GIF87a and GIF89a files both pass and a shorter file fails the count.
// An empty path or a file that cannot be opened gives false, so callers need not check the path
// first.
bool LooksLikeGif(const std::string& path) {
  if (path.empty()) return false;
  std::FILE* f = platform::OpenRegular(path, "rb");
  if (f == nullptr) return false;
  char head[4] = {};
  const bool ok = std::fread(head, 1, 4, f) == 4 && std::memcmp(head, "GIF8", 4) == 0;
  std::fclose(f);
  return ok;
}

namespace {

// No branch names kErrors: it is the layout left when neither the register cells of kSynthetic nor
// the short reserved tag of kEnumeration applies.
enum class Variant { kSynthetic, kEnumeration, kErrors };

// The builders of the Synthetic, Enumeration and Errors lists: one layout;
// only the Synthetic one adds register cells, and the Enumeration one shows
// a reserved opcode in its short form.
void DescribeAtColumns(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx, Variant v) {
  const int L = row.leftMargin;
  ResponseTag(row, cw);
  if (cw.opCode == kOpPing) {
    if (cw.ssp) {
      At(row, L + 285);
      row.Badge(91, "SSP");
      row.Skip(1);
    }
    At(row, L + 320);
    PreqBadge(row, cw);
    At(row, L + 355);
    row.Tag(78, "Ping ", "");
    row.Skip(1);
    if (cw.ssp) {
      row.Cell(4, "SSP", PrintfText<160>("%d", cw.ssp));
      row.Skip(1);
    }
    BusRequestAndSlaves(row, cw);
  } else if (cw.opCode == kOpRead || cw.opCode == kOpWrite) {
    MeaningTags(row, cw);
    // The meaning tags differ in width, so At sets PREQ to its column, or leaves it where a long
    // tag ended. A Synthetic read has this column five pixels further right than a write.
    At(row, L + (cw.opCode == kOpRead && v == Variant::kSynthetic ? 325 : 320));
    PreqBadge(row, cw);
    At(row, L + 355);
    row.Tag(cw.opCode == kOpRead ? 79 : 80, cw.opCode == kOpRead ? "Read" : "Write", "");
    row.Skip(1);
    AddressCells(row, cw);
    if (v == Variant::kSynthetic) {
      row.Skip(1);
      DrawRegisterCells(row, cw, false, ctx);
    }
  } else {
    At(row, L + 320);
    PreqBadge(row, cw);
    At(row, L + 355);
    if (v == Variant::kEnumeration) {
      row.Tag(41, "Reserved", "");
      row.Skip(1);
    } else {
      ReservedFull(row, cw);
    }
  }
  row.NewRow();
}

}  // namespace

void DescribeSyntheticCommand(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& /*record*/,
                              const DescribeContext& ctx) {
  DescribeAtColumns(row, cw, ctx, Variant::kSynthetic);
}

void DescribeEnumerationCommand(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& /*record*/,
                                const DescribeContext& ctx) {
  DescribeAtColumns(row, cw, ctx, Variant::kEnumeration);
}

void DescribeErrorCommand(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& /*record*/,
                          const DescribeContext& ctx) {
  DescribeAtColumns(row, cw, ctx, Variant::kErrors);
}

void DescribeApplicationCommand(RowBuilder& row, const DecodedControlWord& cw, int listTextSize,
                                const DescribeContext& ctx) {
  const int L = row.leftMargin;
  // Sizes other than 1 and 2 use the same columns as DescribeAtColumns. Size 2 with a left margin
  // of 10 puts the SSP, PREQ and command columns at 195, 235 and 275.
  const int a = L + (listTextSize == 1 ? 235 : listTextSize == 2 ? 185 : 285);
  const int b = L + (listTextSize == 1 ? 270 : listTextSize == 2 ? 225 : 320);
  const int c = L + (listTextSize == 1 ? 295 : listTextSize == 2 ? 265 : 355);
  ResponseTag(row, cw);
  if (cw.opCode == kOpPing) {
    if (cw.ssp) {
      At(row, a);
      row.Badge(91, "SSP");
      row.Skip(1);
    }
    At(row, b);
    PreqBadge(row, cw);
    At(row, c);
    row.Tag(78, "Ping ", "");
    row.Skip(1);
    if (cw.breq || cw.brel) {
      row.Cell(4, "Bus REQ", PrintfText<160>("%d", cw.breq));
      row.Cell(4, "Bus REL", PrintfText<160>("%d", cw.brel));
      row.Skip(1);
    }
    // Only the slaves that are there and well or asking for attention.
    for (int s = 0; s < 12; ++s) {
      const int st = cw.slaveStatus[s] & 3;
      if (st == 1 || st == 2) row.Cell(72 + st, PrintfText<160>("Slave %d", s), kSlaveStatus[st]);
    }
  } else if (cw.opCode == kOpRead || cw.opCode == kOpWrite) {
    // A named message replaces the description (flag 1) or comes first on a
    // row of its own (flag 3).
    const uint32_t flag = DrawMessageCell(row, cw, ctx);
    // DrawMessageCell has already ended the row, so this return must not end it again. Flag 1
    // lacks the bit of value 2 and stops here, flag 3 has it and goes on, and 0 means nothing was
    // drawn, so the description continues on the same row.
    if (flag != 0 && (flag & 2) == 0) return;
    MeaningTags(row, cw, true);
    At(row, b);
    PreqBadge(row, cw);
    At(row, c);
    row.Tag(cw.opCode == kOpRead ? 79 : 80, cw.opCode == kOpRead ? "Read" : "Write", "");
    row.Skip(1);
    DrawRegisterCells(row, cw, true, ctx);
  } else {
    At(row, b);
    PreqBadge(row, cw);
    At(row, c);
    ReservedFull(row, cw);
  }
  row.NewRow();
}

uint32_t DrawMessageCell(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx) {
  if (ctx.messages == nullptr) return 0;
  const DebugMessageTable& t = *ctx.messages;
  if (!t.Matches(cw.deviceAddress, cw.registerAddress, cw.data)) return 0;
  const char* name = t.Name(cw.data);
  // The length is bounded by the slot size, so a name that fills its slot without a closing zero
  // is not read past its end.
  const std::string text = ExpandDebugMessageName(std::string_view(name, strnlen(name, kDebugMessageNameSize)),
                                                  ctx.images);
  row.Cell(58, "Qvo MESSAGE", text);
  row.NewRow();
  return t.flags[cw.data & 0xFF];
}

void DrawBitFieldCells(RowBuilder& row, const DecodedControlWord& cw, const RegisterDescription& d) {
  // k is both the index in the description and the field's lowest bit. For data 0xB4, a field at k
  // = 4 of width 3 gives 0xB4 >> 4 = 0xB, masked with 7 to 3. Entries of width 0 or of a kind
  // outside 1 to 3 draw nothing; the other kinds select styles 82 to 84.
  for (int k = 0; k < 8; ++k) {
    const BitFieldDescription& f = d.fields[k];
    if (f.width == 0 || f.kind < 1 || f.kind > 3) continue;
    const int v = (cw.data >> k) & ((1 << f.width) - 1);
    row.Cell(81 + static_cast<int>(f.kind), f.name, PrintfText<160>("%d (0x%x) ", v, v));
  }
}

void DrawRegisterCells(RowBuilder& row, const DecodedControlWord& cw, bool showDeviceAddress,
                       const DescribeContext& ctx) {
  // Calling an empty std::function throws, so logoPath is tested first. A path it returns is
  // opened again on each call, as nothing is cached here.
  if (ctx.logoPath) {
    const std::string logo = ctx.logoPath(cw.deviceAddress);
    if (LooksLikeGif(logo)) {
      row.Logo(logo);
      row.Skip(1);
    }
  }
  if (showDeviceAddress) {
    row.Cell(4, "DA", PrintfText<160>("%d", cw.deviceAddress));
    row.Skip(1);
  }
  const uint32_t a = cw.registerAddress;
  if (a > 0xFFF) {
    row.Cell(4, "Reg Addr", PrintfText<160>("%d (0x%04x)", a, a));
    row.Cell(4, "Data", PrintfText<160>("%d (0x%02x)", cw.data, cw.data));
    return;
  }
  if (cw.deviceAddress == 14) {
    row.Cell(67, "MONITOR", "MONITOR");
    return;
  }
  // The address is at most 0xFFF here, so page runs from 0 to 15. For example, 0x0325 is page 3,
  // offset 0x25: the cells read Data Port 3 and Bank 0 in style 66, with the description from
  // DataPortRegisters(0x25).
  const uint32_t page = a >> 8, off = a & 0xFF;
  std::string block, bank;
  int style = 67;
  // Preset to the reserved description because d is dereferenced below for every address, also in
  // the branches that look nothing up.
  const RegisterDescription* d = &ReservedRegister();
  const char* bankOf = off < 0x20 ? "Generic" : off < 0x30 ? "Bank 0" : "Bank 1";
  if (off >= 0xC0) {
    block = "Implementation defined";
    bank = off < 0xE0 ? "Generic" : off < 0xF0 ? "Bank 0" : "Bank 1";
  } else if (page == 0 && off < 0x40) {
    block = "Data Port 0";
    bank = bankOf;
    style = off < 0x20 ? 67 : 66;
    d = &DataPort0Registers(off);
  } else if (page == 0 && off < 0x80) {
    // Only page 0 has this block. Just its Bank 1 part, 0x70 to 0x7F, takes style 66, where the
    // data ports use that style for both banks.
    block = "SCP";
    bank = off < 0x60 ? "Generic" : off < 0x70 ? "Bank 0" : "Bank 1";
    style = off < 0x70 ? 67 : 66;
    d = &DataPort0Registers(off);
  } else if (page != 0 && off < 0x40) {
    block = PrintfText<160>("Data Port %d", int(page));
    bank = bankOf;
    style = off < 0x20 ? 67 : 66;
    d = &DataPortRegisters(off);
  } else {
    // Reached by offsets 0x80 to 0xBF on page 0 and 0x40 to 0xBF on the other pages.
    block = "Reserved";
  }
  row.Cell(style, block, bank);
  row.Cell(67, d->name, PrintfText<160>("0x%02x", cw.data));
  DrawBitFieldCells(row, cw, *d);
}

void DrawControlWordFields(RowBuilder& row, DecodedControlWord& cw, const IndexRecord& record) {
  const uint8_t* b = record.controlBytes;
  row.Skip(1);
  row.Cell(2, "Control Word", PrintfText<160>("0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x", b[0], b[1], b[2], b[3], b[4], b[5]));
  row.Skip(1);
  row.Cell(4, "PREQ", PrintfText<160>("%d", cw.preq));
  // A caller that wants the decoded flags alone must read cw.errors before this call.
  cw.errors |= record.captureFlags;
  // Taken after the merge, so a flag from the record colours its cell just like a decoded one.
  // Bits 0x1 and 0x4 mark static sync, 0x2 dynamic sync, 0x8 NAK, 0x10 parity and 0x20 the opcode.
  // Both 0x1 and 0x4 give style 54, but only 0x4 changes the label.
  const uint32_t e = cw.errors;
  row.Skip(1);
  row.Cell((e & 0x5) ? 54 : 4, (e & 0x4) ? "Static Sync lost once" : "Static Sync", PrintfText<160>("0x%03x", cw.staticSync));
  row.Skip(1);
  row.Cell((e & 0x2) ? 54 : 4, "Dynamic Sync", PrintfText<160>("%d (0x%01x)", cw.dynamicSync, cw.dynamicSync));
  row.Skip(1);
  row.Cell(4, "PHY sync", PrintfText<160>("%d", cw.phySync));
  row.Skip(1);
  std::string op;
  switch (cw.opCode) {
    case kOpPing: op = PrintfText<160>("%d Ping", cw.opCode); break;
    case kOpRead: op = PrintfText<160>("%d Read", cw.opCode); break;
    case kOpWrite: op = PrintfText<160>("%d Write", cw.opCode); break;
    default: op = PrintfText<160>("%d (0x%0x) Reserved", cw.opCode, cw.opCode);
  }
  row.Cell((e & 0x20) ? 54 : 4, "Opcode", op);
  row.Skip(1);
  row.Cell((e & 0x10) ? 54 : 4, "PAR", PrintfText<160>("%d", cw.parity));
  row.Skip(1);
  row.Cell((e & 0x8) ? 54 : 4, "NAK", PrintfText<160>("%d", cw.nak));
  row.Skip(1);
  row.Cell(4, "ACK", PrintfText<160>("%d", cw.ack));
  row.NewRow();
}

namespace {

// The frame view's, the Detailed and the Exploded list's descriptions: they differ
// in the ping tag's text, how the SSP bit shows and whether register cells follow.
void DescribeWholeCommand(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx, bool detailed,
                          bool registerCells = true) {
  ResponseTag(row, cw);
  PreqBadge(row, cw);
  if (cw.opCode == kOpPing) {
    row.Tag(78, detailed ? "Ping " : "Ping", "");
    row.Skip(1);
    // A detailed row shows a set bit as the badge and a clear one as a cell with 0. The other
    // lists show a cell when the bit is set and nothing when it is clear.
    if (detailed && cw.ssp) {
      row.Badge(91, "SSP");
      row.Skip(1);
    } else if (detailed || cw.ssp) {
      row.Cell(4, "SSP", PrintfText<160>("%d", cw.ssp));
      row.Skip(1);
    }
    BusRequestAndSlaves(row, cw);
  } else if (cw.opCode == kOpRead || cw.opCode == kOpWrite) {
    // Only the bank switch and enumeration meanings here.
    const uint32_t a = cw.registerAddress;
    const bool write = cw.opCode == kOpWrite;
    // The comma joins a tag and its gap into one statement, which keeps the else chain whole and
    // adds the gap only when a tag is drawn.
    if (write && a == 0x60) row.Tag(71, "BANK SWITCH", "--> 0"), row.Skip(1);
    else if (write && a == 0x70) row.Tag(71, "BANK SWITCH", "--> 1"), row.Skip(1);
    else if (cw.deviceAddress == 0 && ((write && a == 0x46) || (!write && a >= 0x50 && a <= 0x55)))
      row.Tag(71, "ENUMERATION", ""), row.Skip(1);
    row.Tag(write ? 80 : 79, write ? "Write" : "Read", "");
    row.Skip(1);
    AddressCells(row, cw);
    if (registerCells) {
      row.Skip(1);
      DrawRegisterCells(row, cw, false, ctx);
    }
  } else {
    ReservedFull(row, cw);
  }
  row.NewRow();
}

}  // namespace

void DescribeFrameCommand(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx) {
  DescribeWholeCommand(row, cw, ctx, false);
}

void DescribeDetailedCommand(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx) {
  DescribeWholeCommand(row, cw, ctx, true);
}

void DescribeExplodedCommand(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx) {
  DescribeWholeCommand(row, cw, ctx, false, false);
}

void DescribeScriptCommand(RowBuilder& row, DecodedControlWord cw, const DescribeContext& ctx) {
  ResponseTag(row, cw);
  if (cw.opCode == kOpWrite || cw.opCode == kOpRead) {
    const bool read = cw.opCode == kOpRead;
    MeaningTags(row, cw, true);
    PreqBadge(row, cw);
    row.Tag(read ? 79 : 80, read ? "Read" : "Write", "");
    row.Skip(1);
    row.Cell(4, "Device Address", PrintfText<160>("%d (0x%x)", cw.deviceAddress, cw.deviceAddress));
    row.Skip(1);
    row.Cell(4, "RegisterAddress", PrintfText<160>("0x%04x", cw.registerAddress));
    row.Skip(1);
    // A script's read has no answer yet.
    if (read) cw.data = 0;
    // The register cells below still work from cw.data, which is 0 for a read by now, so they
    // print 0x00 and zero bit fields instead of a leftover value. The word was passed by value, so
    // the caller's copy keeps its data.
    row.Cell(4, "Data", read ? " ?? " : PrintfText<160>("0x%02x", cw.data));
    row.Skip(1);
    DrawRegisterCells(row, cw, false, ctx);
  } else if (cw.opCode == kOpPing) {
    row.Tag(78, "Ping", "");
    row.Skip(1);
    if (cw.ssp) {
      row.Cell(4, "SSP", PrintfText<160>("%d", cw.ssp));
      row.Skip(1);
    }
    // BusRequestAndSlaves does not fit here, because the Phy sync cell stands between the bus
    // cells and the slaves.
    row.Cell(4, "Bus REQ", PrintfText<160>("%d", cw.breq));
    row.Cell(4, "Bus REL", PrintfText<160>("%d", cw.brel));
    row.Skip(1);
    row.Cell(4, "Phy sync", PrintfText<160>("%d", cw.phySync));
    row.Skip(1);
    for (int s = 0; s < 12; ++s) {
      const int st = cw.slaveStatus[s] & 3;
      row.Cell(72 + st, PrintfText<160>("Slave %d", s), kSlaveStatus[st]);
    }
  } else {
    ReservedFull(row, cw);
  }
  row.NewRow();
}

}  // namespace nelvo::views
