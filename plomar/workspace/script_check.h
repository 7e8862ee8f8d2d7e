#pragma once
// The main window's whole-script check: the checker run with the window's
// traffic settings over the script and the event list rows, its two result
// lists kept in the window's properties.
#include <functional>
#include <string>

#include "plomar/script/script_checker.h"
#include "plomar/script/script_store_view.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

// The settings of the window that the checks read; register names are
// substituted from `scriptVariables`, the text the next generation takes.
checker::CheckerSettings CheckerSettingsOf(const MainProperties& p, const std::string& scriptVariables);

// Checks Messages::EventList as `rows` shows it, holding the store's lock;
// p.strEventError and p.iEventErrorID receive the results. refreshCriterions
// is the test-criteria window's refresh (run only when that window is open
// and did not start this check itself).
void SpotErrors(MainProperties& p, ListRows& rows, const std::string& scriptVariables,
                const std::function<void()>& refreshCriterions = {});

}  // namespace plomar::workspace
