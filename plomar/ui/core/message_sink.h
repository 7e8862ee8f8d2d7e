#pragma once
// The program's message sink: what back-end code reports through
// platform::GetMessageSink() becomes a message box on the UI thread, unless
// the program is told to stay quiet (a remote command runs), when it goes to
// standard error as without a window: nothing may then wait for a click.
#include <functional>
#include <string>

#include "platform/services.h"

namespace plomar::ui {

class DialogMessageSink : public platform::MessageSink {
 public:
  // `quiet` is asked at each message; an empty one never is quiet.
  explicit DialogMessageSink(std::function<bool()> quiet) : quiet_(std::move(quiet)) {}
  void Message(const std::string& text, const std::string& caption) override;

 private:
  std::function<bool()> quiet_;
};

}  // namespace plomar::ui
