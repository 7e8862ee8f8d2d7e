#include "nelvo/backend/unit/board_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

namespace nelvo {

UnitLibrary::UnitLibrary(const std::filesystem::path& path) {
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* text = ::dlerror();
    error_ = text != nullptr ? text : "cannot load " + path.string();
  }
}

UnitLibrary::~UnitLibrary() {
  // The library stays loaded for the life of the process: the unit's own
  // threads and handles may outlive the board object that loaded it.
}

void* UnitLibrary::Lookup(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

namespace {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace

std::filesystem::path DefaultUnitLibraryPath() {
  const char* named = std::getenv("QVO_UNIT_LIBRARY");
  if (named != nullptr && *named != '\0') return named;
  return ProgramFolder() / "libsim.so";
}

}  // namespace nelvo
