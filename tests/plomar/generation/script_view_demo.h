#pragma once
// A small finalized script for the window's tests: a Frame Start, a macro of
// 2 parameters and 3 frames (the last "Set SSP"), a Comment, a Loop End and a
// WRITE with a test criterion, then `reads` READs and `xml_lines` XML lines.
#include <memory>
#include <string>

#include "plomar/generation/finalized_script_rows.h"

namespace plomar::test {

inline MsgEvent ScriptViewOp(const std::string& name, const std::string& code = "1") {
  MsgEvent e(name);
  e.Code = code;
  return e;
}

inline MsgEvent ScriptViewFrameStart(const std::string& repeat, const std::string& rows = "0 - 48 Rows",
                                     const std::string& cols = "0 - 2 Columns") {
  MsgEvent e = ScriptViewOp("Frame Start", "2");
  e.ParameterCount = 3;
  e.ParameterName[0] = "Repeat";
  e.ParameterName[1] = "Row Control (ROW)";
  e.ParameterName[2] = "Column Control (COL)";
  e.ParameterValue[0] = repeat;
  e.ParameterValue[1] = rows;
  e.ParameterValue[2] = cols;
  return e;
}

inline generation::FinalizedScriptPtr ScriptViewDemo(size_t xml_lines = 0, int reads = 0) {
  auto s = std::make_shared<generation::FinalizedScript>();
  s->operations.push_back(ScriptViewFrameStart("1"));
  MsgEvent macro = ScriptViewOp("USER DEFINED");
  macro.ParameterCount = 2;
  macro.ParameterName[0] = "Device (DEV)";
  macro.ParameterValue[0] = "14 - Master";
  macro.ParameterName[1] = "Data";
  macro.ParameterValue[1] = "0x12";
  macro.FrameCount = 3;
  macro.Frames = {Frame("WRITE"), Frame("PING"), Frame("Set SSP")};
  macro.Frames[2].ParameterCount = 1;
  macro.Frames[2].ParameterName[0] = "Period (P)";
  macro.Frames[2].ParameterValue[0] = "4";
  s->operations.push_back(macro);
  s->operations.push_back(ScriptViewOp("Comment", "8"));
  s->operations.push_back(ScriptViewOp("Loop End", "3"));
  MsgEvent w = ScriptViewOp("WRITE");
  w.TestCriterions.resize(1);
  s->operations.push_back(w);
  for (int i = 0; i < reads; ++i) s->operations.push_back(ScriptViewOp("READ"));
  for (size_t i = 0; i < xml_lines; ++i) s->xml.push_back("<line n=\"" + std::to_string(i) + "\"/>");
  return s;
}

}  // namespace plomar::test
