// Block expansion: block sections repeated per entry, script variables, and
// the block structures that lose operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generation_fixture.h"
#include "plomar/generation/block_expansion.h"
#include "plomar/script/script_store.h"

namespace plomar::test {
namespace {

using generation::BlockExpansion;
using generation::ExpandBlocks;
using List = std::vector<std::string>;

// Run expands a script into blockList and returns it as short texts, so a test compares plain
// lists. On the way it records which macros were handed to the recompute callback, and `found`
// keeps the positions of faulty Block Begins. The small builders make the operations that the
// scripts consist of.
class Blocks : public GenerationTest {
 protected:
  // Each entry is one text of NAME=value pairs and stands for one repetition of the block.
  static MsgEvent Begin(const List& entries) {
    MsgEvent e = Make(Messages::F_BlockBegin);
    e.strBlockData = entries;
    return e;
  }
  static MsgEvent End() { return Make(Messages::F_BlockEnd); }
  // A WRITE whose three values are given as they stand.
  static MsgEvent Wv(const std::string& device, const std::string& reg, const std::string& data) {
    // W takes the device last, so the order changes here.
    return W(reg, data, device);
  }
  static MsgEvent Page(const std::string& device, const std::string& page) {
    MsgEvent e = Make(Messages::F_SetPageAddress);
    e.ParameterValue[0] = device;
    e.ParameterValue[1] = page;
    return e;
  }
  // "NAME(v0,v1,v2)" of a WRITE, the name of anything else; macros "!" when
  // recomputed.
  static std::string Text(const MsgEvent& e) {
    if (e.Name == "WRITE") {
      return "W(" + e.ParameterValue[0] + "," + e.ParameterValue[1] + "," + e.ParameterValue[2] + ")";
    }
    // Code "5" marks the macros; their first two values are enough to see a substitution.
    if (e.Code == "5") return e.Name + "(" + e.ParameterValue[0] + "," + e.ParameterValue[1] + ")";
    return e.Name;
  }

  // The callback only appends, so `recomputed` is emptied by hand. blockList is not: tests that
  // call Run several times rely on ExpandBlocks replacing its contents.
  List Run(const std::vector<MsgEvent>& script, const std::string& vars = {}) {
    recomputed.clear();
    // The callback turns the event into text at the moment of the call, so `recomputed` shows the
    // values the macro had when it was recomputed.
    found = ExpandBlocks(
        script, vars, [this](MsgEvent& e) { recomputed.push_back(Text(e)); }, blockList);
    List out;
    for (const MsgEvent& e : blockList) out.push_back(Text(e));
    return out;
  }

  std::vector<MsgEvent> blockList;
  BlockExpansion found;
  List recomputed;
};

// Pairs are applied from left to right, each to the result of the one before. "P=Q,Q=R" turns P
// into Q and then into R, while "Q=R,P=Q" finds no Q at first and stops at Q.
TEST_F(Blocks, ScriptVariablesOutsideBlocks) {
  struct Case {
    const char* what;
    std::string vars;
    std::string value;
    std::string result;
  };
  const Case cases[] = {
      {"no variables", "", "DEV", "DEV"},
      {"replaced", "DEV=3", "DEV", "3"},
      {"letter case of the name is ignored", "dev=3", "1 DeV", "1 3"},
      {"blanks around name and value go", "  DEV =  3 4  ", "DEV", "3 4"},
      {"the first occurrence only", "A=x", "DATA", "DxTA"},
      {"chained pairs", "P=Q,Q=R", "P", "R"},
      {"the other order", "Q=R,P=Q", "P", "Q"},
      {"further = belong to the value", "K=a=b", "K", "a=b"},
      {"pieces without = are ignored", "junk, K=1,,", "K", "1"},
      {"an empty name replaces nothing", "=9", "12", "12"},
  };
  for (const Case& c : cases) {
    // The register and data texts contain none of the names in the table, so they must come out
    // unchanged.
    EXPECT_EQ(Run({Wv(c.value, "0x0000", "0x00")}, c.vars), (List{"W(" + c.result + ",0x0000,0x00)"})) << c.what;
  }

  // Names are plain text: the x of a hexadecimal value is a letter like any other.
  EXPECT_EQ(Run({Wv("1", "0x0010", "0x00")}, "X=7"), (List{"W(1,070010,0700)"}));
  // The example of DEV and REG.
  EXPECT_EQ(Run({Wv("DEV", "REG", "0x01")}, "DEV=3, REG=0x40"), (List{"W(3,0x40,0x01)"}));
}

// The callback runs for macros only, and only where a substitution pass took place.
TEST_F(Blocks, MacrosAreRecomputedWhenTheirValuesMayHaveChanged) {
  // No variable text: copied as they are.
  EXPECT_EQ(Run({Page("1 - Device 1", "0x0102")}), (List{"SET PAGE ADDRESS(1 - Device 1,0x0102)"}));
  // Without variable text there is no pass, so the macro keeps what it had.
  EXPECT_TRUE(recomputed.empty());
  // A text without any pair still switches the pass on.
  Run({Page("1 - Device 1", "0x0102"), W()}, "nothing here");
  // One entry only: the WRITE beside the macro is not handed over.
  EXPECT_EQ(recomputed, (List{"SET PAGE ADDRESS(1 - Device 1,0x0102)"}));
  // Inside a block every macro copy is recomputed, after its substitution.
  Run({Begin({"PG=0x0203", "none"}), Page("1 - Device 1", "PG"), End()});
  // The second entry, "none", has no pair. Its copy keeps PG and is recomputed all the same,
  // although no script variables were given.
  EXPECT_EQ(recomputed, (List{"SET PAGE ADDRESS(1 - Device 1,0x0203)", "SET PAGE ADDRESS(1 - Device 1,PG)"}));
}

// A block is collected from Block Begin on and written at Block End, once per entry.
TEST_F(Blocks, BlockSections) {
  struct Case {
    const char* what;
    std::vector<MsgEvent> script;
    std::string vars;
    List out;
    // Index of the faulty Block Begin in the script, counted from 0; -1 when there is none.
    int64_t unclosed;
    int64_t nested;
  };
  // Two cases depend on what happens to the collected operations. Block End does not clear them,
  // so a second End writes W(1) and W(2) again after the X that stands outside. A Block Begin does
  // clear them, so in the nested case the operation for D=1 is gone and only D=7 and D=8 give
  // output.
  const Case cases[] = {
      {"one WRITE per entry, with the entry's pairs",
       {Wv("DEV", "REG", "0x00"), Begin({"DEV=1,VAL=0x10", "DEV=2,VAL=0x20"}), Wv("DEV", "0x48", "VAL"), End()},
       "DEV=3, REG=0x40",
       {"W(3,0x40,0x00)", "W(1,0x48,0x10)", "W(2,0x48,0x20)"},
       -1,
       -1},
      {"script variables do not reach inside blocks",
       {Begin({"K=1"}), Wv("DEV", "0x0", "K"), End()},
       "DEV=3",
       {"W(DEV,0x0,1)"},
       -1,
       -1},
      {"an empty entry list drops the block", {W(), Begin({}), Wv("1", "0x1", "0x1"), End(), R()}, "", {"W(15 - Broadcast,0x0000,0x00)", "READ"}, -1, -1},
      {"an entry without a pair copies the block once",
       {Begin({"nothing"}), Wv("D", "0x1", "0x1"), End()},
       "",
       {"W(D,0x1,0x1)"},
       -1,
       -1},
      {"a Block End without a Block Begin adds nothing", {Wv("1", "0x1", "0x1"), End()}, "", {"W(1,0x1,0x1)"}, -1, -1},
      {"a second Block End repeats the last block",
       {Begin({"D=1", "D=2"}), Wv("D", "0x1", "0x1"), End(), Wv("X", "0x2", "0x2"), End()},
       "",
       {"W(1,0x1,0x1)", "W(2,0x1,0x1)", "W(X,0x2,0x2)", "W(1,0x1,0x1)", "W(2,0x1,0x1)"},
       -1,
       -1},
      {"a nested Block Begin drops what the outer block collected",
       {Begin({"D=1"}), Wv("D", "0x1", "0x1"), Begin({"D=7", "D=8"}), Wv("D", "0x2", "0x2"), End(), R()},
       "",
       {"W(7,0x2,0x2)", "W(8,0x2,0x2)", "READ"},
       -1,
       2},
      {"an unclosed Block Begin loses the rest",
       {R(), Begin({"D=1"}), Wv("D", "0x1", "0x1"), W()},
       "",
       {"READ"},
       1,
       -1},
      {"letter case of the markers is ignored",
       [] {
         // The markers are found by their Name, so the names are changed after the events are
         // built.
         MsgEvent b = Begin({"D=5"});
         b.Name = "block begin";
         MsgEvent e = End();
         e.Name = "BLOCK END";
         return std::vector<MsgEvent>{b, Wv("D", "0x1", "0x1"), e};
       }(),
       "",
       {"W(5,0x1,0x1)"},
       -1,
       -1},
  };
  for (const Case& c : cases) {
    // Run has to come first; it fills `found` for the checks that follow.
    EXPECT_EQ(Run(c.script, c.vars), c.out) << c.what;
    EXPECT_EQ(found.unclosedBegin, c.unclosed) << c.what;
    EXPECT_EQ(found.nestedBegin, c.nested) << c.what;
    EXPECT_EQ(found.ok(), c.unclosed < 0 && c.nested < 0) << c.what;
  }
}

// This script has both faults: the Begin at 2 opens inside the block of 0, and the Begin at 5 is
// not closed.
TEST_F(Blocks, FaultsAreNamedAndTheScriptStaysUntouched) {
  const std::vector<MsgEvent> script{Begin({"D=1"}), Wv("D", "0x1", "0x1"), Begin({"D=2"}), W(), End(), Begin({})};
  Run(script);
  // With both faults present the text names the nested one.
  EXPECT_EQ(found.Describe(), "Block Begin at operation 2 opens inside the block of operation 0");
  Run({W(), Begin({"D=1"})});
  EXPECT_EQ(found.Describe(), "Block Begin at operation 1 has no Block End");
  Run({W()});
  EXPECT_EQ(found.Describe(), "");
  // Copies only: the script's own values stay.
  Run(script, "D=9");
  // The entry D=1 and the variable D=9 both name this value, yet the script still holds D.
  EXPECT_EQ(script[1].ParameterValue[0], "D");
  // The editor's clipboard is not the expansion's scratch list.
  Messages::CopyList = {R()};
  // The script has blocks to collect, so an expansion that used CopyList for them would overwrite
  // the READ placed there.
  Run(script);
  ASSERT_EQ(Messages::CopyList.size(), 1u);
  EXPECT_EQ(Messages::CopyList[0].Name, "READ");
}

}  // namespace
}  // namespace plomar::test
