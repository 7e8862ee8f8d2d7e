/*
 * Turns the records of a compiled script into one short string each, in record order, so that two
 * scripts can be compared token by token. A frame takes its shape from the record's head and its
 * command from the control word in the index entry; the other kinds take their numbers from the
 * data.
 */
#pragma once
// What the analyzer's compiler made of a traffic XML, as tokens: frames with
// their control word, loops, resets, pauses, stream starts and stops.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nelvo/backend/core/control_word.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"

namespace plomar::test {

// The digits are a minimum width: 0x46 with 4 gives 0046, and a longer value is not cut.
inline std::string FrameHex(uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, v);
  return text;
}

// The records of the generator script that play: frames with their control
// word, loops, resets, pauses, stream starts and stops.
inline std::vector<std::string> Played(const nelvo::test::Compiled& c) {
  std::vector<std::string> out;
  for (const auto& r : c.records) {
    switch (r.kind) {
      case nelvo::kScriptFrame: {
        nelvo::DecodedControlWord w;
        uint8_t raw[6];
        // The control word starts at byte 36 of the index entry. The copy checks no length, so the
        // entry must hold at least 42 bytes.
        std::memcpy(raw, r.index.data() + 36, 6);
        nelvo::ControlWord::Parse(w, raw);
        // With 48, 4 and 1 in the head, a write of 0x5A to register 0x46 of device 1 gives
        // "F48x4*1 W1:0046=5A".
        std::string t = "F" + std::to_string(nelvo::test::U32(r.head, 4)) + "x" +
                        std::to_string(static_cast<uint8_t>(r.head[2])) + "*" +
                        std::to_string(nelvo::test::U32(r.head, 28)) + " ";
        if (w.opCode == nelvo::kOpWrite || w.opCode == nelvo::kOpRead) {
          t += (w.opCode == nelvo::kOpWrite ? "W" : "R") + std::to_string(w.deviceAddress) + ":" +
               FrameHex(w.registerAddress, 4) + "=" + FrameHex(w.data, 2);
        } else if (w.opCode == nelvo::kOpPing) {
          t += "P";
          // Zero states are left out and the rest follow without a separator: 1 for device 1 and 2
          // for device 3 give "Ps1=1s3=2".
          for (int n = 0; n < 12; ++n)
            if (w.slaveStatus[n] != 0) t += "s" + std::to_string(n) + "=" + std::to_string(w.slaveStatus[n]);
        } else {
          t += "U" + std::to_string(w.opCode);
        }
        out.push_back(t);
        break;
      }
      case nelvo::kScriptBusReset:
        out.push_back("RESET");
        break;
      case nelvo::kScriptClockPause:
        out.push_back("PAUSE " + std::to_string(nelvo::test::U32(r.data, 0)) + "/" +
                      std::to_string(nelvo::test::U32(r.data, 4)));
        break;
      case nelvo::kScriptLoopStart:
        out.push_back("LOOP " + std::to_string(nelvo::test::U32(r.data, 0)));
        break;
      case nelvo::kScriptLoopEnd:
        out.push_back("END");
        break;
      case nelvo::kScriptStreamStart:
        out.push_back("START " + std::to_string(nelvo::test::U32(r.data, 0)));
        break;
      case nelvo::kScriptStreamStop:
        out.push_back("STOP " + std::to_string(nelvo::test::U32(r.data, 0)));
        break;
      // Other kinds leave no token, so a token's index need not be its record's index.
      default:
        break;
    }
  }
  return out;
}

}  // namespace plomar::test
