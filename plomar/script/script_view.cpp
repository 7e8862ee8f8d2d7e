/*
 * Holds the one script view pointer that callers share, null until set.
 */
#include "plomar/script/script_view.h"

namespace plomar::Messages {

namespace {
ScriptView* current_view = nullptr;
}  // namespace

void SetView(ScriptView* view) { current_view = view; }
ScriptView* View() { return current_view; }

}  // namespace plomar::Messages
