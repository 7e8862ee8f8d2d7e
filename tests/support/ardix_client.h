#pragma once
// The automation library as a client sees it, its functions looked up by
// name, and the analyzer program started on the simulated unit beside it.
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>

#include "platform/services.h"

extern char** environ;

namespace qvo::test {

struct ArdixClient {
  using Fn0 = int32_t (*)();
  using FnPath = int32_t (*)(const char*);
  using ExportMsg = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*);
  using HwSet = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  using HwGet = int32_t (*)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                            int32_t*);

  explicit ArdixClient(const char* library) {
    handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    open = Get<Fn0>("QvoZiravOvorOpen");
    version = Get<Fn0>("QvoZiravOvorGetSWVersion");
    connected = Get<Fn0>("QvoZiravOvorHWIsConnected");
    action_status = Get<Fn0>("QvoZiravOvorGetActionStatus");
    record_start = Get<Fn0>("QvoKestrixStartRecordFull");
    record_stop = Get<Fn0>("QvoKestrixStopRecordFull");
    hw_set = Get<HwSet>("QvoZiravOvorHWSetConfig");
    hw_get = Get<HwGet>("QvoZiravOvorHWGetConfig");
    load_xml = Get<FnPath>("QvoZiravOvorTrafficGeneratorLoadXML");
    play = Get<Fn0>("QvoZiravOvorTrafficGeneratorPlay");
    play_stop = Get<Fn0>("QvoZiravOvorTrafficGeneratorStop");
    save_ktr = Get<FnPath>("QvoZiravOvorSaveAsKTR");
    open_ktr = Get<FnPath>("QvoZiravOvorOpenKTR");
    export_msg = Get<ExportMsg>("QvoZiravOvorExportMsg");
  }
  ~ArdixClient() {
    if (handle != nullptr) ::dlclose(handle);
  }
  ArdixClient(const ArdixClient&) = delete;
  ArdixClient& operator=(const ArdixClient&) = delete;

  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(::dlsym(handle, name));
  }
  bool ok() const {
    return open && version && connected && action_status && record_start && record_stop && hw_set && hw_get &&
           load_xml && play && play_stop && save_ktr && open_ktr && export_msg;
  }

  void* handle = nullptr;
  Fn0 open = nullptr, version = nullptr, connected = nullptr, action_status = nullptr;
  Fn0 record_start = nullptr, record_stop = nullptr, play = nullptr, play_stop = nullptr;
  HwSet hw_set = nullptr;
  HwGet hw_get = nullptr;
  FnPath load_xml = nullptr, save_ktr = nullptr, open_ktr = nullptr;
  ExportMsg export_msg = nullptr;
};

// Repeats a call until it gives `want`; the cap (steps of 100 ms) only
// guards against a hang.
template <typename Call>
int32_t Until(Call call, int32_t want, int steps = 300) {
  int32_t got = call();
  for (int i = 0; i < steps && got != want; ++i) {
    platform::SleepMs(100);
    got = call();
  }
  return got;
}

// The analyzer program, started on the simulated unit built beside it and
// ended with SIGTERM.
class NelvoProcess {
 public:
  NelvoProcess() = default;
  ~NelvoProcess() { Stop(); }
  NelvoProcess(const NelvoProcess&) = delete;
  NelvoProcess& operator=(const NelvoProcess&) = delete;

  bool Start(const char* program) {
    ::unsetenv("QVO_UNIT_LIBRARY");
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (::posix_spawn(&pid_, program, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    return pid_ > 0;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace qvo::test
