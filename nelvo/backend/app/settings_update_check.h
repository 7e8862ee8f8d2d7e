#pragma once
// The update check behind the main window's title: fetches the version text
// from the configured address in the background, with a time-out, so that
// start-up never waits for the network.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace nelvo::settings {

inline constexpr const char* kVersionLine = "Kestrix Ver. 1.43 29-10-2017";

// The leading digits of the first four characters of the reply; 0 when none.
unsigned ParseVersionReply(std::string_view reply);

// The window title for version number `version` (0: no newer version known).
std::string BuildTitle(unsigned version, std::string_view web_url);

// Body of an http:// GET, or empty on any failure or after `timeout_ms`.
std::string HttpGet(const std::string& url, int timeout_ms);

// Runs one check on its own thread; `done` receives the version number
// (0 on failure) on that thread. An empty address starts nothing. The
// destructor joins the thread.
class UpdateCheck {
 public:
  UpdateCheck() = default;
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  bool Start(const std::string& url, int timeout_ms, std::function<void(unsigned)> done);

 private:
  std::thread thread_;
};

}  // namespace nelvo::settings
