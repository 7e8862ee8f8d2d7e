#pragma once
// The automation library as a client sees it, its functions looked up by
// name, and the analyzer program started on the simulated unit beside it.
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/support/wait.h"

extern char** environ;

namespace qvo::test {

struct ArdixClient {
  using Fn0 = int32_t (*)();
  using FnPath = int32_t (*)(const char*);
  using ExportMsg = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*);
  // Kind offset, first and last frame, all frames, data port, channel, path.
  using ExportData = ExportMsg;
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
    live_start = Get<Fn0>("QvoKestrixStartRecordMessages");
    live_stop = Get<Fn0>("QvoKestrixStopRecordMessages");
    hw_set = Get<HwSet>("QvoZiravOvorHWSetConfig");
    hw_get = Get<HwGet>("QvoZiravOvorHWGetConfig");
    load_tg = Get<FnPath>("QvoZiravOvorTrafficGeneratorLoadTG");
    load_xml = Get<FnPath>("QvoZiravOvorTrafficGeneratorLoadXML");
    play = Get<Fn0>("QvoZiravOvorTrafficGeneratorPlay");
    play_stop = Get<Fn0>("QvoZiravOvorTrafficGeneratorStop");
    save_ktr = Get<FnPath>("QvoZiravOvorSaveAsKTR");
    open_ktr = Get<FnPath>("QvoZiravOvorOpenKTR");
    export_msg = Get<ExportMsg>("QvoZiravOvorExportMsg");
    export_data = Get<ExportData>("QvoZiravOvorExportData");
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
    return open && version && connected && action_status && record_start && record_stop && live_start &&
           live_stop && hw_set && hw_get && load_tg && load_xml && play && play_stop && save_ktr && open_ktr &&
           export_msg && export_data;
  }

  void* handle = nullptr;
  Fn0 open = nullptr, version = nullptr, connected = nullptr, action_status = nullptr;
  Fn0 record_start = nullptr, record_stop = nullptr, play = nullptr, play_stop = nullptr;
  Fn0 live_start = nullptr, live_stop = nullptr;  // the live view's start and stop
  HwSet hw_set = nullptr;
  HwGet hw_get = nullptr;
  FnPath load_tg = nullptr, load_xml = nullptr, save_ktr = nullptr, open_ktr = nullptr;
  ExportMsg export_msg = nullptr;
  ExportData export_data = nullptr;
};

// Repeats a call until it gives `want`, and returns what it gave last; the
// limit only guards against a hang.
template <typename Call>
int32_t Until(Call call, int32_t want, std::chrono::milliseconds limit = kPatience) {
  int32_t got = call();
  WaitUntil([&] { return got == want || (got = call()) == want; }, limit, std::chrono::milliseconds(100));
  return got;
}

// The analyzer program, started on the simulated unit built beside it and
// ended with SIGTERM. Its debug lines go to a file in the base folder, where
// a test reads when the unit's generator has played its image to the end.
class NelvoProcess {
 public:
  NelvoProcess() = default;
  ~NelvoProcess() { Stop(); }
  NelvoProcess(const NelvoProcess&) = delete;
  NelvoProcess& operator=(const NelvoProcess&) = delete;

  bool Start(const char* program) {
    ::unsetenv("QVO_UNIT_LIBRARY");
    log_ = platform::BaseFolder() / "nelvo_debug.log";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("QVO_DEBUG_LOG=", 0) != 0) env.emplace_back(*e);
    env.push_back("QVO_DEBUG_LOG=" + log_.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (::posix_spawn(&pid_, program, nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
    return pid_ > 0;
  }
  // How often the generator has come to the end of its image so far.
  int GeneratorEnds() const {
    const std::string log = platform::ReadFile(log_).value_or("");
    int n = 0;
    for (size_t at = log.find("STOP TG"); at != std::string::npos; at = log.find("STOP TG", at + 1)) ++n;
    return n;
  }
  // Ends the program as a crash would: no clean-up of its own.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Holds the program where it is, and lets it go on: a test looks at its
  // files while it cannot move on.
  void Pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  void Resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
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
  std::filesystem::path log_;
};

}  // namespace qvo::test
