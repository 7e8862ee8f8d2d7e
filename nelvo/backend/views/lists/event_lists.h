#pragma once
// One screen of the lists of the decoder's event index files: Bank/SSP
// (bank and SSP counter of every device per ping and bank write),
// Enumeration, Interrupt and Errors. Laid out by the monitor lists' shared
// loop, from the list start, reading only the records that fit; no bus
// frequency rows, and only reset and pause events (and the Bank/SSP list's
// triggers) get rows.
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

// The cells after the time of a Bank/SSP message row; ends the row for a
// ping or a write (and for any other opcode, which gets no cells).
void DrawBankCells(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& r);

// The screen of list kind in.settings.kind: kListBankSsp, kListEnumeration,
// kListInterrupt or kListErrors (the Interrupt list describes its commands
// as the Application list does). Other kinds give an empty screen.
SyntheticOutput BuildEventListScreen(const SyntheticInput& in, const TextMeasurer& measure);

// The canvas twins (view 1): same rows, cells invisible, 33-pixel pitch, no
// GPI rows, history restore or trigger row. Kinds 8, 9 and 10 (the canvas
// has no Errors list). The canvas stores `listStart` as the kind's start,
// and as its scroll position when a record was read (haveTop).
SyntheticOutput BuildCanvasEventList(const SyntheticInput& in, const TextMeasurer& measure);

}  // namespace nelvo::views
