#pragma once
// Loading the unit's host library by name at run time.
#include <filesystem>
#include <functional>
#include <string>

namespace nelvo {

// Looks an entry point up by name; nullptr when it is missing.
using EntryLookup = std::function<void*(const char* name)>;

class UnitLibrary {
 public:
  explicit UnitLibrary(const std::filesystem::path& path);
  ~UnitLibrary();
  UnitLibrary(const UnitLibrary&) = delete;
  UnitLibrary& operator=(const UnitLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void* Lookup(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The library named by QVO_UNIT_LIBRARY, else the simulated unit built beside
// the running program.
std::filesystem::path DefaultUnitLibraryPath();

}  // namespace nelvo
