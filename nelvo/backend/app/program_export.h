#pragma once
// The export writer as the program runs it: the current export settings,
// the decoder files in tmp, and the program's version line and addresses.
#include "nelvo/backend/export/my_export.h"

namespace nelvo {

MyExport ProgramExport();

}  // namespace nelvo
