/*
 * Runs the script checker with the window's current settings and stores its findings in the
 * window's properties. The settings are gathered anew for each check, and the test-criteria
 * refresh follows once the store's lock is released.
 */
#include "plomar/workspace/script_check.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/numbers.h"
#include "plomar/generation/block_expansion.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"

namespace plomar::workspace {

checker::CheckerSettings CheckerSettingsOf(const MainProperties& p, const std::string& scriptVariables) {
  checker::CheckerSettings s;
  s.iPDMSetup = p.iPDMSetup.load();
  s.flgEnableAutoRestart = p.flgEnableAutoRestart.load();
  s.iBootRows = p.iBootRows.load();
  s.iBootCols = p.iBootCols.load();
  s.scriptVariables = !platform::Trim(scriptVariables).empty();
  if (!scriptVariables.empty()) {
    // The text is parsed once. The callback holds the pairs by shared pointer, so they live as
    // long as any copy of the settings, and copying those does not copy the list.
    auto pairs = std::make_shared<const std::vector<generation::NameValue>>(generation::ParsePairs(scriptVariables));
    s.substituteVariables = [pairs](MsgEvent& e) { generation::SubstitutePairs(e, *pairs); };
  }
  return s;
}

void SpotErrors(MainProperties& p, ListRows& rows, const std::string& scriptVariables,
                const std::function<void()>& refreshCriterions) {
  checker::CheckResult result;
  {
    // One hold covers the check and the storing of both result lists, so they belong to the same
    // script state.
    std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
    result = checker::SpotErrors(rows, Messages::EventList, CheckerSettingsOf(p, scriptVariables));
    p.strEventError = std::move(result.strEventError);
    p.iEventErrorID = std::move(result.iEventErrorID);
  }
  // The refresh runs the check again itself; it takes the lock on its own.
  if (Module1::flgShowCriterionOpen == 1 && Module1::flgNoReentry == 0 && refreshCriterions) refreshCriterions();
}

}  // namespace plomar::workspace
