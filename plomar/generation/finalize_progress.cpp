/*
 * Translates the keys of a finalize run into the state its window draws. Handle turns a key into a
 * step mark, log text or a bar change, and returns an action only where the window itself must
 * act; an unknown key changes nothing.
 */
#include "plomar/generation/finalize_progress.h"

namespace plomar::generation {

namespace {

std::string Text(const FinalizeValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  // The variant holds either text or an integer, so once the string test has failed this get
  // cannot throw.
  return std::to_string(std::get<int64_t>(value));
}

}  // namespace

FinalizeProgress::Action FinalizeProgress::Handle(const std::string& key, const FinalizeValue& value,
                                                  int64_t scriptListCount) {
  auto line = [this](const std::string& text) { AppendLine(text); };
  if (key == "CloseFinalize") return Action::kCloseWindow;
  if (key == "TaskOver") {
    // The closing line is left without a line break, which is why AppendLine looks at the log's
    // last character before adding to it.
    log += "\n";
    log += kFinalizeCongratulations;
  } else if (key == "OpenScriptView") {
    return Action::kOpenScriptView;
  } else if (key == "EventListOK") {
    eventListMark = true;
    bar_visible = true;
    // The operation count becomes the bar's full range, matching the operation number that Tick
    // copies into bar_value.
    bar_maximum = scriptListCount;
    bar_value = 0;
    timer_on = true;
  } else if (key == "XMLScriptOK") {
    xmlMark = true;
    bar_visible = false;
    timer_on = false;
  } else if (key == "BRATransactionOK") {
    braMark = true;
  } else if (key == "BRA_NewTransaction") {
    line("Processing BRA transaction " + Text(value));
  } else if (key == "BRA_XMLParsing") {
    line("- Parsing XML file " + Text(value));
  } else if (key == "BRA_XMLParsingError") {
    line("  Error --> File not found");
  } else if (key == "BRA_BlockGeneration") {
    line("- Generating BRA blocks");
  } else if (key == "BRA_StreamError") {
    line("  Error --> Stream does not exist");
  } else if (key == "BRA_FileGeneration") {
    line("- Generating BRA file " + Text(value));
  } else if (key == "BRA_FileGenerationError") {
    line("  Error --> File generation error");
  } else if (key == kRunErrorKey) {
    line("  Error --> " + Text(value));
  }
  return Action::kNone;
}

void FinalizeProgress::AppendLine(const std::string& text) {
  if (!log.empty() && log.back() != '\n') log += '\n';
  log += text;
  log += '\n';
}

void FinalizeProgress::Tick(int64_t currentEvent) {
  // A tick that arrives after "XMLScriptOK" or TaskFinished is ignored, so it cannot move the bar
  // any more.
  if (timer_on) bar_value = currentEvent;
}

}  // namespace plomar::generation
