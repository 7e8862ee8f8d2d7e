#include "plomar/script/script_criteria.h"

#include <vector>

#include "plomar/model/module1.h"

namespace plomar {

std::string ScriptCriterionText(const Criterion& c) {
  return Module1::GetScriptParameterName(c.Parameter) + " " + Module1::GetOperationName(c.Operation) + " 0x" +
         Module1::CHex(c.Data);
}

const std::vector<std::string>& ScriptParameterNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (int64_t code = 0; code <= 17; ++code) v.push_back(Module1::GetScriptParameterName(code));
    return v;
  }();
  return names;
}

void RefreshScriptCriterions(ui::RowModel& rows) {
  rows.RemoveAllRows();
  for (const Criterion& c : Module1::ScriptCriterions) rows.AddRow(ScriptCriterionText(c));
}

bool ScriptCriterionsShown(const ui::RowModel& rows) {
  const auto& list = Module1::ScriptCriterions;
  if (static_cast<size_t>(rows.RowCount()) != list.size()) return false;
  for (size_t i = 0; i < list.size(); ++i)
    if (rows.CellRef(static_cast<int>(i), 0) != ScriptCriterionText(list[i])) return false;
  return true;
}

void AddScriptCriterion(ui::RowModel& rows, int64_t parameter, int64_t operation, std::string_view value,
                        const std::function<void()>& edited) {
  const int64_t data = static_cast<int64_t>(Module1::StringValue(value));
  Module1::ScriptCriterions.emplace_back();
  Criterion& c = Module1::ScriptCriterions.back();
  c.Parameter = parameter;
  c.Operation = operation;
  c.Data = data;
  if (edited) edited();
  RefreshScriptCriterions(rows);
}

bool ScriptCriterionKeyDown(ui::RowModel& rows, int key, const std::function<void()>& edited) {
  const int r = rows.ListIndex();
  if (r < 0 || (key != 127 && key != 8)) return false;
  if (!ScriptCriterionsShown(rows)) {
    RefreshScriptCriterions(rows);
    return false;
  }
  rows.RemoveRow(r);
  Module1::ScriptCriterions.erase(Module1::ScriptCriterions.begin() + r);
  if (edited) edited();
  return false;
}

}  // namespace plomar
