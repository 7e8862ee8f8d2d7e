#pragma once
// The criteria of the whole script (Module1::ScriptCriterions) as the test
// criteria window's second tab lists them: one row of text per criterion,
// paired with its criterion by index.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/criterion.h"
#include "plomar/ui/core/row_model.h"

namespace plomar {

// "Nbr of ACK = 0x00": the counter's name, the comparison and the value.
std::string ScriptCriterionText(const Criterion& c);
// The 18 counter names in code order, as the parameter pop-up lists them.
const std::vector<std::string>& ScriptParameterNames();

// Whether a criterion value text holds a number that reads as typed:
// decimal digits, or hexadecimal ones after "x" or "0x", no wrap; empty is 0.
bool CriterionNumber(std::string_view text);
// The message that refuses such a text.
std::string CriterionNumberRefusal(std::string_view value);

// Refills the rows from Module1::ScriptCriterions; no row stays selected.
void RefreshScriptCriterions(ui::RowModel& rows);
// True when the rows show Module1::ScriptCriterions as it stands.
bool ScriptCriterionsShown(const ui::RowModel& rows);
// Appends a criterion from the entry row (codes as the pop-ups' indexes,
// the value as typed) and refills the rows. `edited` marks the script as
// changed, as every change of its criteria does. A value that is no number
// (decimal digits, or hexadecimal ones after "x" or "0x"; empty is 0) adds
// nothing: false, with `refused` saying why.
bool AddScriptCriterion(ui::RowModel& rows, int64_t parameter, int64_t operation, std::string_view value,
                        const std::function<void()>& edited = {}, std::string* refused = nullptr);
// Delete (127) or Backspace (8) removes the selected row and its criterion.
// Rows that no longer show the script's criteria (the script was replaced)
// are refilled instead, so a stale row never removes another criterion.
// Always false: the list's own key handling follows.
bool ScriptCriterionKeyDown(ui::RowModel& rows, int key, const std::function<void()>& edited = {});

}  // namespace plomar
