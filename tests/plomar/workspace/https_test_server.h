#pragma once
// A local HTTPS server for the update check's tests: a test CA and a server
// certificate for 127.0.0.1 and localhost made with openssl, and
// update_server.py serving a folder on a free port of 127.0.0.1.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait.h"

extern char** environ;

namespace qvo::test {

class HttpsTestServer {
 public:
  // Makes the CA and certificate in `folder` (once) and serves `root`.
  bool Start(const std::filesystem::path& folder, const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    folder_ = folder;
    if (!fs::exists(folder / "server.pem") && !MakeCertificates(folder)) return false;
    const fs::path portfile = folder / ("port" + std::to_string(serial_++));
    fs::remove(portfile);
    const std::string script = std::string(QVO_TEST_DATA) + "/../plomar/workspace/update_server.py";
    std::vector<std::string> args = {
        "python3",     script,           (folder / "server.pem").string(), (folder / "server.key").string(),
        root.string(), portfile.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The system interpreter starts fastest; any python3 on the path serves.
    const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (posix_spawnp(&pid_, python, nullptr, nullptr, argv.data(), environ) != 0) return false;
    qvo::test::WaitUntil([&] { return fs::exists(portfile); }, qvo::test::kPatience, std::chrono::milliseconds(50));
    std::ifstream(portfile) >> port_;
    return port_ > 0;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = 0;
    }
  }
  ~HttpsTestServer() { Stop(); }

  int port() const { return port_; }
  std::string Url(const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_);
  }
  std::string CaFile() const { return (folder_ / "ca.pem").string(); }

 private:
  static bool MakeCertificates(const std::filesystem::path& d) {
    const std::string q = "'" + d.string() + "'";
    const std::string cmd =
        "cd " + q +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=QvoTestCA"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
        " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1"
        " && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n' > ext.cnf"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
        " -extfile ext.cnf) >/dev/null 2>&1";
    return std::system(("(" + cmd).c_str()) == 0;
  }

  std::filesystem::path folder_;
  pid_t pid_ = 0;
  int port_ = 0;
  static inline int serial_ = 0;
};

}  // namespace qvo::test
