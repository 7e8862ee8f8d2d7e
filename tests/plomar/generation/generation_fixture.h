/*
 * Builds single script operations through the catalogue's own functions and turns lists of
 * operations into short strings that are easy to compare. Each builder takes a copy of what the
 * catalogue added last and sets parameters by index in that copy, so the shared store keeps the
 * catalogue's values. SetUp has to run first, since it prepares the store and creates the
 * prototypes.
 */
#pragma once
// Operations built through the catalogue, and a compact text of a flat list.
#include <string>
#include <vector>

#include "plomar/generation/flatten.h"
#include "plomar/script/catalogue.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::test {

class GenerationTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Messages::CreatePrototypes();
  }

  // `build` must leave its new operation at the end of EventList, because the last entry is what
  // gets copied. Nothing here takes that entry out again, so the list grows with each call.
  static MsgEvent Make(void (*build)()) {
    build();
    return Messages::EventList.back();
  }
  static MsgEvent FS(const std::string& repeat = "1") {
    MsgEvent e = Make(Messages::F_FrameBegin);
    e.ParameterValue[0] = repeat;
    return e;
  }
  // A Frame Start told apart by its Static Sync text.
  static MsgEvent Labelled(const std::string& label, const std::string& repeat = "1") {
    MsgEvent e = FS(repeat);
    e.ParameterValue[4] = label;
    return e;
  }
  // The device comes last among the arguments but goes into parameter 0, ahead of register and
  // data.
  static MsgEvent W(const std::string& reg = "0x0000", const std::string& data = "0x00",
                    const std::string& device = "15 - Broadcast") {
    MsgEvent e = Make(Messages::F_Write);
    e.ParameterValue[0] = device;
    e.ParameterValue[1] = reg;
    e.ParameterValue[2] = data;
    return e;
  }
  static MsgEvent R() { return Make(Messages::F_Read); }
  static MsgEvent Ping() { return Make(Messages::F_Ping); }
  static MsgEvent User() { return Make(Messages::F_UserDef); }
  static MsgEvent SSP(const std::string& period) {
    MsgEvent e = Make(Messages::F_SetSSP);
    e.ParameterValue[0] = period;
    return e;
  }
  static MsgEvent LB() { return Make(Messages::F_LoopBegin); }
  static MsgEvent LE() { return Make(Messages::F_LoopEnd); }
  static MsgEvent Loop(const std::string& count) {
    MsgEvent e = Make(Messages::F_LoopBegin);
    e.ParameterValue[0] = count;
    return e;
  }
  static MsgEvent Reset() { return Make(Messages::F_BusReset); }
  static MsgEvent Pause() { return Make(Messages::F_ClockPause); }
  static MsgEvent Stream() { return Make(Messages::F_StartStream); }
  static MsgEvent LogB() { return Make(Messages::F_LogBegin); }
  static MsgEvent LogE() { return Make(Messages::F_LogEnd); }
  static MsgEvent Note(const std::string& text) {
    MsgEvent e = Make(Messages::F_AddComment);
    e.ParameterValue[0] = text;
    return e;
  }

  // "F<repeat>" (or the label given to Labelled, "/<repeat>" after it unless 1), "PING" ("PING*" when it
  // carries the SSP), "WRITE@<register>", "SSP<period>", "#<comment>", else
  // the name.
  static std::string Token(const MsgEvent& e) {
    const auto& v = e.ParameterValue;
    if (e.Name == "Frame Start") {
      // With "0xB1" or no text in parameter 4, a repeat of 3 gives "F3"; Labelled("A", "3") gives
      // "A/3" and Labelled("A") just "A".
      if (v[4] == "0xB1" || v[4].empty()) return "F" + v[0];
      return v[0] == "1" ? v[4] : v[4] + "/" + v[0];
    }
    if (e.Name == "PING") return v[0] == "1 - Yes" ? "PING*" : "PING";
    // Device and data are left out, so writes that differ only there give the same token.
    if (e.Name == "WRITE") return v[1] == "0x0000" ? "WRITE" : "WRITE@" + v[1];
    if (e.Code == "7") return "SSP" + v[0];
    if (e.Code == "4") return "#" + v[0];
    return e.Name;
  }
  static std::vector<std::string> Tokens(const std::vector<MsgEvent>& list) {
    std::vector<std::string> out;
    for (const MsgEvent& e : list) out.push_back(Token(e));
    return out;
  }

  generation::GenerationSettings settings;
};

}  // namespace plomar::test
