/*
 * Renders criteria as text and keeps the displayed rows in step with Module1::ScriptCriterions.
 * Adding goes through the list first: the value is validated, converted and appended, then the
 * rows are rebuilt from the list. Deleting takes the same index out of rows and list, which holds
 * only while both match, so that is checked beforehand.
 */
#include "plomar/script/script_criteria.h"

#include <vector>

#include "platform/numbers.h"
#include "plomar/model/module1.h"

namespace plomar {

std::string ScriptCriterionText(const Criterion& c) {
  return Module1::GetScriptParameterName(c.Parameter) + " " + Module1::GetOperationName(c.Operation) + " 0x" +
         Module1::CHex(c.Data);
}

const std::vector<std::string>& ScriptParameterNames() {
  // Built on the first call and kept, so later calls return a reference to the same vector.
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
  // Equal sizes come first, so the loop below never asks for a row that does not exist.
  if (static_cast<size_t>(rows.RowCount()) != list.size()) return false;
  for (size_t i = 0; i < list.size(); ++i)
    if (rows.CellRef(static_cast<int>(i), 0) != ScriptCriterionText(list[i])) return false;
  return true;
}

bool CriterionNumber(std::string_view text) {
  text = platform::Trim(text);
  if (text.empty()) return true;
  size_t i = 0;
  bool hex = false;
  if (text[0] == 'x' || text[0] == 'X') {
    hex = true;
    i = 1;
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    i = 2;
  }
  // A bare prefix, "x" or "0x", has no digits and is refused, unlike empty text.
  if (i == text.size()) return false;
  size_t significant = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && letter)) return false;
    // Leading zeros do not count towards the limit: "0x00FF" has two significant digits, and "0"
    // has none.
    if (significant > 0 || c != '0') ++significant;
  }
  // No wrap: at most 16 hexadecimal or 18 decimal digits.
  return significant <= (hex ? 16u : 18u);
}

std::string CriterionNumberRefusal(std::string_view value) {
  return "The criterion value \"" + std::string(value) + "\" is not a number: type decimal digits, or hexadecimal ones after 0x.";
}


bool AddScriptCriterion(ui::RowModel& rows, int64_t parameter, int64_t operation, std::string_view value,
                        const std::function<void()>& edited, std::string* refused) {
  if (!CriterionNumber(value)) {
    if (refused != nullptr) *refused = CriterionNumberRefusal(value);
    return false;
  }
  // CriterionNumber trimmed only its own view, so the value is trimmed again here.
  const int64_t data = static_cast<int64_t>(Module1::StringValue(platform::Trim(value)));
  Module1::ScriptCriterions.emplace_back();
  Criterion& c = Module1::ScriptCriterions.back();
  c.Parameter = parameter;
  c.Operation = operation;
  c.Data = data;
  if (edited) edited();
  RefreshScriptCriterions(rows);
  return true;
}

bool ScriptCriterionKeyDown(ui::RowModel& rows, int key, const std::function<void()>& edited) {
  const int r = rows.ListIndex();
  if (r < 0 || (key != 127 && key != 8)) return false;
  // The index r serves both containers; matching size and texts keep it within the list for the
  // erase below.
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
