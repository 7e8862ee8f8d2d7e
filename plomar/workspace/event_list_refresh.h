#pragma once
// Bringing the event list's rows in line with the script after something
// outside the list changed: the stream library or a clock setting.
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store_view.h"

namespace plomar::workspace {

// Rewrites the summary column of every operation row from the script and
// rebuilds the child rows of each expanded one (collapse, then expand, which
// the list's expand handling refills), so each row stays as expanded as it
// was. A row whose column 0 names no operation is passed over.
void EventListRefresh(ListRows& rows);

// After a clock setting changed: stream references take the library's
// current names, every operation's frames are rebuilt in list order, and the
// rows are refreshed.
void RefreshPcmoClock(ListRows& rows, const MacroSettings& settings);

}  // namespace plomar::workspace
