#pragma once
// The generator stream list of the Traffic Initialization page over its row
// model: which row shows which content and parameter, expanding rows,
// committing an in-place edit, the keys, and the contextual menus. Stream
// definitions name a library stream of Module1::Streams by set letter and
// its full index ("A12 - Mic").
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/stream_collection.h"
#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/row_model.h"
#include "plomar/workspace/row_model_rows.h"

namespace plomar::workspace {

inline constexpr const char* kTypedFeed = "Sine: 1kHz; -3dBFs";
inline constexpr const char* kMenuFeed = "Sine: 1kHz; -10dBFs";

// The content row above (or at) a row: StreamRow -1 and Content 0 when none.
struct StreamRowKey {
  int StreamRow = -1;
  int64_t Content = 0;
  int64_t Parameter = -1;  // row - StreamRow - 1; -1 on the stream row itself
};
StreamRowKey FindStreamRow(const ui::RowModel& rows, int row);
// The top-level row of content k, or -1.
int ContentRow(const ui::RowModel& rows, int64_t k);

// Shows parameter p of content k again: its row when the content's row is
// expanded, and the content's summary. Rows are found from the model, so
// the selection does not matter.
void ShowContentParameter(ui::RowModel& rows, const std::vector<Content>& contents, int64_t k, int64_t p);

// The library stream a definition names: a capital set letter A-D and the
// stream's full index (no digit reads as 0). Null when it names none.
const Stream* DefinitionStream(std::string_view text, int64_t& set, int64_t& index);
// Sets content c's stream definition from text. A found stream is written
// as its code and name; a TG stream then shows one feed per channel (at
// most 14), empty feeds getting defaultFeed. A port takes a stream of the
// connector mode's sample length only (PCM modes 2 bits and more, PDM modes
// 1 bit). Otherwise the definition is "None", a TG stream drops to its two
// fixed parameters and a port keeps its count. True when a stream was set.
bool SetStreamDefinition(Content& c, std::string_view text, int64_t pdmSetup, const std::string& defaultFeed);
bool IsTgStream(const Content& c);

// Adds the parameter rows of the content shown at row (the expand hook).
void ExpandStreamRow(ui::RowModel& rows, const std::vector<Content>& contents, int row);
// A click in column 2 of a parameter row starts editing it (true); column 2
// of a content row is set back to a default cell.
bool StreamCellClick(ui::RowModel& rows, int row, int column);
// Commits the text of an edited parameter row into its content; the stream
// definition is checked and the content's row rebuilt. False when the row
// is no parameter row of an existing content.
bool CommitStreamEdit(ui::RowModel& rows, std::vector<Content>& contents, int row, const std::string& text,
                      int64_t pdmSetup);

// Delete or Backspace removes a selected TG stream row (content 2 and up);
// Escape clears the selection. True when the list changed.
bool StreamListKey(ui::RowModel& rows, std::vector<Content>& contents, int key);

// The contextual menu for the cell under the pointer (row -1 for none):
// library streams, channel states, "Source Selector", set-ups and lanes.
// An entry's name holds its text; its caption doubles "&".
void BuildStreamMenu(ui::MenuItem& base, const ui::RowModel& rows, const std::vector<Content>& contents, int row,
                     int column, int64_t pdmSetup);
struct MenuChoice {
  bool Applied = false;         // a content changed
  bool SourceSelector = false;  // open the feed selector on Content, Channel
  int64_t Content = 0;
  int64_t Channel = 0;
  std::string StoredValue;  // the parameter's value afterwards
};
// Applies a chosen entry's text to the parameter of the selected row.
MenuChoice ApplyStreamMenuChoice(ui::RowModel& rows, std::vector<Content>& contents, int selectedRow,
                                 const std::string& text, int64_t pdmSetup);

}  // namespace plomar::workspace
