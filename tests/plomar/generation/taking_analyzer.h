#pragma once
// An analyzer that takes every line handed over, as a hand-over's poll hook:
// a command it finds gets its busy file (taken); on a later poll it is done
// with it (busy and command file gone). The line a hand-over wrote stays
// readable in __cmd.txt until the next hand-over polls.
#include "platform/files.h"
#include "plomar/generation/analyzer_link.h"

namespace plomar::test {

inline void TakeHandedOverLine() {
  if (platform::Exists(generation::AnalyzerBusyFile())) {
    platform::Remove(generation::AnalyzerBusyFile());
    platform::Remove(generation::AnalyzerCommandFile());
  } else if (platform::Exists(generation::AnalyzerCommandFile())) {
    platform::AtomicWrite(generation::AnalyzerBusyFile(), "BUSY");
  }
}

}  // namespace plomar::test
