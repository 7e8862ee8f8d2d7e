#pragma once
// The description of a decoded command inside a list row: response tag,
// ping with its slaves, meaning tags, address, register and bit-field cells,
// and the message library's named values.
#include <functional>
#include <string>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/message_library.h"
#include "nelvo/backend/views/lists/list_rows.h"
#include "nelvo/backend/views/lists/register_descriptions.h"

namespace nelvo::views {

struct DescribeContext {
  const DebugMessageTable* messages = nullptr;
  RegisterImageView images;
  // Part logo file of a device number; empty when it has none.
  std::function<std::string(int device)> logoPath;
};

// Second line of a Synthetic (and Search) row; ends the row.
void DescribeSyntheticCommand(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& record,
                              const DescribeContext& ctx);
// The Enumeration and Errors lists' descriptions: the Synthetic layout
// without register cells; the Enumeration one names a reserved opcode only.
void DescribeEnumerationCommand(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& record,
                                const DescribeContext& ctx);
void DescribeErrorCommand(RowBuilder& row, const DecodedControlWord& cw, const IndexRecord& record,
                          const DescribeContext& ctx);

// The command of an Application (and Interrupt) row at the columns of the
// text size: meaning tags, message library texts, attached slaves only.
// Ends the row, except after a message that replaces the description.
void DescribeApplicationCommand(RowBuilder& row, const DecodedControlWord& cw, int listTextSize,
                                const DescribeContext& ctx);

// The "Qvo MESSAGE" cell of a named write or read: draws it, ends the row and
// returns the value's flag (1 or 3); 0 and nothing drawn when the command
// does not address the message register with a named value.
uint32_t DrawMessageCell(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx);

void DrawRegisterCells(RowBuilder& row, const DecodedControlWord& cw, bool showDeviceAddress,
                       const DescribeContext& ctx);
void DrawBitFieldCells(RowBuilder& row, const DecodedControlWord& cw, const RegisterDescription& d);

// The control-word field cells of a frame row; ORs the record's flags into
// cw.errors after the "PREQ" cell and ends the row.
void DrawControlWordFields(RowBuilder& row, DecodedControlWord& cw, const IndexRecord& record);

// The command of a frame view's frame row: the Exploded description (opcode
// tag, address cells, all slave cells of a ping) and, for reads and writes,
// the register cells without the device address. Ends the row.
void DescribeFrameCommand(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx);
// The Exploded list's description: the frame view's without the register
// cells. Ends the row.
void DescribeExplodedCommand(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx);

// The second row of a Detailed list frame: as the frame view's, with the
// ping tag "Ping " and the SSP bit always shown (badge when set, else a cell
// with 0). Ends the row.
void DescribeDetailedCommand(RowBuilder& row, const DecodedControlWord& cw, const DescribeContext& ctx);

// The command of a generator script's frame row, every piece at the current
// x; ends the row.
void DescribeScriptCommand(RowBuilder& row, DecodedControlWord cw, const DescribeContext& ctx);

// True when the file starts like a GIF picture (other formats draw nothing).
bool LooksLikeGif(const std::string& path);

}  // namespace nelvo::views
