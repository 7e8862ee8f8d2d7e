#pragma once
// The platform services as the analyzer's windows provide them: the bell,
// and message boxes shown on the GUI thread whoever asks.
#include "platform/services.h"

namespace nelvo::gui {

class WxBeeper : public platform::Beeper {
 public:
  void Beep(int frequency_hz, int duration_ms) override;
};

// A message is the prompts' box (Prompts().Tell). A message whose answer is
// waited for stands beside the main window, which the user goes on using,
// and closes with it. Either is shown on the GUI thread while a worker that
// sent it goes on.
class WxMessageSink : public platform::MessageSink {
 public:
  void Message(const std::string& text, const std::string& caption) override;
  void MessageThen(const std::string& text, const std::string& caption, std::function<void()> answered) override;
};

// Installs both for the rest of the run.
void InstallWxServices();

}  // namespace nelvo::gui
