#pragma once
// The "Slaves" page of the trace parser: the window's manufacturer table,
// loaded as the window opens, and the read-only list of enumerated slaves,
// rebuilt after every load or import. Its rows come from
// plomar/trace/slaves_list; this file puts them into the list and draws the
// list's lines.
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

// Empties the list and fills it anew from the captured devices; a failure
// part way keeps the rows made before it and says so.
void RefreshSlaveListBox(KtrParser& parser);

// Wires the page into every trace parser window made from now on (the
// parser's Created and RefreshPages hooks).
void InstallSlavesPage();

}  // namespace plomar::viewers
