// Numbers in cell texts: one reading rule for the event list and the model.
#include <gtest/gtest.h>

#include <string>

#include "plomar/model/module1.h"
#include "plomar/workspace/cell_values.h"

namespace plomar::workspace::test {
namespace {

struct Case {
  const char* text;
  uint64_t value;
};

// An "x" switches to hexadecimal and whatever stands before it is dropped, so "12x10" gives 16;
// without one the text is decimal. Leading zeros do not count towards the 64 bits:
// "0x0000000000000000001F" is 31, while a value that needs 17 digits becomes 0x8000000000000000.
TEST(CellValues, StringValueTable) {
  const Case cases[] = {
      {"", 0},
      {"0x1F", 31},
      {"0x1f", 31},
      {"x10", 16},
      {"12x10", 16},
      {"0xFFFFFFFF", 4294967295u},
      {"0x123456789", 0x123456789ULL},
      {"0x0000000000000000001F", 31},
      {"0x0123456789ABCDEF", 0x0123456789ABCDEFULL},
      {"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFULL},
      {"0x10000000000000000", 0x8000000000000000ULL},  // past 64 bits
      {"0x00010000000000000000", 0x8000000000000000ULL},
      {"255", 255},
      {"12345678901", 12345678901ULL},  // decimal texts are read whole
      {"-1", 0xFFFFFFFFFFFFFFFFULL},
  };
  for (const Case& c : cases) EXPECT_EQ(Module1::StringValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(CellValues, StringValueAgreesWithPythonInt) {
  const Case cases[] = {
#include "tests/plomar/workspace/string_value_reference.inc"
  };
  // Guards against a shortened reference table, which the loop below would pass without a word.
  ASSERT_GT(std::size(cases), 100u);
  for (const Case& c : cases) EXPECT_EQ(Module1::StringValue(c.text), c.value) << '"' << c.text << '"';
}

// Blanks around the number are ignored, and a second pair of parentheses has no effect: "(0x10)
// and (2)" gives 16.
TEST(CellValues, GetMessageParameter) {
  const Case cases[] = {
      {"Message (  0x40  )", 64},
      {"Message (17)", 17},
      {"(0x10) and (2)", 16},
      {"0x20)", 32},       // no "(": what stands before the ")"
      {"Message (5", 0},   // no ")"
      {"a ) b (3", 0},     // ")" before "("
      {"()", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetMessageParameter(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace plomar::workspace::test
