#pragma once
// One screen of the lists of the decoder's event index files: Bank/SSP
// (bank and SSP counter of every device per ping and bank write),
// Enumeration, Interrupt and Errors. Laid out like the Synthetic list, from
// the list start, reading only the records that fit.
#include <functional>

#include "nelvo/backend/views/synthetic_list.h"

namespace nelvo::views {

// A list's description of a message (after its head and time cells); ends
// the row.
using CommandDescriber = std::function<void(RowBuilder&, const DecodedControlWord&, const IndexRecord&,
                                            const DescribeContext&)>;

// The cells after the time of a Bank/SSP message row; ends the row for a
// ping or a write (and for any other opcode, which gets no cells).
void DrawBankCells(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& r);

// The screen of list kind in.settings.kind: kListBankSsp, kListEnumeration,
// kListInterrupt or kListErrors. The Interrupt list describes its messages
// with `interruptDescriber` (the Application list's builder); without one
// its message rows end after the time. Other kinds give an empty screen.
SyntheticOutput BuildEventListScreen(const SyntheticInput& in, const TextMeasurer& measure,
                                     const CommandDescriber& interruptDescriber = {});

// The canvas twins (view 1): same rows, cells invisible, 33-pixel pitch, no
// GPI rows, history restore or trigger row. Kinds 8, 9 and 10 (the canvas
// has no Errors list). `listStart` of the result is the kind's stored start
// and the scroll position.
SyntheticOutput BuildCanvasEventList(const SyntheticInput& in, const TextMeasurer& measure);

}  // namespace nelvo::views
