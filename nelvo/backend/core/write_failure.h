#pragma once
// Why a write of one of the program's files failed. The errno is known only
// at the failing call (open, write, fflush, fclose, on the thread that made
// it), so it is kept there with the failure.
#include <cerrno>
#include <string>

namespace nelvo {

struct WriteFailure {
  std::string file;  // the file's name, as a note names it
  int error = 0;     // errno at the failing call; 0 where it gave none
  // The room ran out; otherwise the file could not be written.
  bool DiskFull() const { return error == ENOSPC || error == EDQUOT; }
};

}  // namespace nelvo
