#pragma once
// Viewer file (.vsf): a block of filler bytes and then the trace file, each
// byte combined with a repeating key, so a trace can be handed to the viewer
// without being a plain trace file.
#include <filesystem>
#include <string>

namespace nelvo {

class Vsf {
 public:
  static constexpr long kFillerSize = 3804;
  static constexpr int kKeySize = 62;

  Vsf() = default;
  virtual ~Vsf() = default;

  // 1 when done; 0 when the trace cannot be read or the viewer file cannot
  // be written (an earlier viewer file of that name is then kept).
  int Save(const std::filesystem::path& trace, const std::filesystem::path& viewer);

  // 1 when done; 0 when the viewer file cannot be read, the trace cannot be
  // written, the viewer file is shorter than the filler, or what it holds is
  // not a sequence of whole trace records (the trace is then left as it was).
  int Load(const std::filesystem::path& viewer, const std::filesystem::path& trace);
};

}  // namespace nelvo
