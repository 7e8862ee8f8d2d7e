// The XML line buffer and the tone loop ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plomar/generation/xml_text.h"

namespace plomar::generation {
namespace {

TEST(XmlLines, AppendsAndEmpties) {
  XmlLines xml;
  EXPECT_TRUE(xml.WriteText("<a>"));
  EXPECT_TRUE(xml.WriteText(" "));
  EXPECT_EQ(xml.Lines(), (std::vector<std::string>{"<a>", " "}));
  EXPECT_TRUE(xml.WriteText(""));
  EXPECT_TRUE(xml.Lines().empty());
  EXPECT_TRUE(xml.WriteText("<b>"));
  EXPECT_EQ(xml.Lines(), (std::vector<std::string>{"<b>"}));
}

TEST(XmlLines, AFailedAppendIsReported) {
  XmlLines xml(2);
  EXPECT_TRUE(xml.WriteText("1"));
  EXPECT_TRUE(xml.WriteText("2"));
  EXPECT_FALSE(xml.WriteText("3"));
  EXPECT_EQ(xml.Lines(), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(xml.WriteText(""));
  EXPECT_TRUE(xml.WriteText("4"));
}

uint32_t Packed(uint32_t n, uint32_t m) { return m * 65536 + n; }

TEST(ToneRatio, Cases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a;
    double b;
    uint32_t result;
  };
  const Case cases[] = {
      {1000, 48000, Packed(48, 1)},
      {0, 48000, Packed(48, 1)},
      {1100, 48000, 0},
      {19200, 48000, Packed(5, 2)},  // the matching loop length, not floor(b / a)
      {24000, 48000, Packed(2, 1)},  // no loop length of 0 or below is tried
      {1000, 256000, Packed(256, 1)},
      {48000, 48000, Packed(1, 1)},
      {96000, 48000, Packed(1, 2)},
      {1, 256000, 0},   // a loop longer than 16 bits
      {48000, 0.5, 0},  // M beyond 16 bits
      {1000, 0, 0},
      {-1000, 48000, 0},
      {1000, -48000, 0},
      {nan, 48000, 0},
      {1000, nan, 0},
      {1000, std::numeric_limits<double>::infinity(), 0},
      {1, 65540, 0},  // the only match, 65540 frames, needs 17 bits
      {1, 65535, Packed(65535, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(GetXmlNM(c.a, c.b), c.result) << c.a << " Hz at " << c.b;
}

struct Reference {
  int64_t clock;
  int64_t rows;
  int64_t columns;
  int found;
  uint64_t digest;
};
const Reference kReference[] = {
#include "tone_ratio_reference.inc"
};

// Every whole tone up to 48 kHz at the nine boot clocks and common shapes,
// against an exact search of the same loop lengths.
TEST(ToneRatio, MatchesAnExactSearch) {
  for (const Reference& r : kReference) {
    const double rate = 2.0 * static_cast<double>(r.clock) / static_cast<double>(r.rows * r.columns);
    uint64_t h = 0xCBF29CE484222325u;
    int found = 0;
    for (int a = 1; a <= 48000; ++a) {
      const uint32_t v = GetXmlNM(a, rate);
      if (v != 0) ++found;
      for (int k = 0; k < 4; ++k) {
        h ^= (v >> (8 * k)) & 0xFF;
        h *= 0x100000001B3u;
      }
    }
    EXPECT_EQ(found, r.found) << r.clock << " " << r.rows << "x" << r.columns;
    EXPECT_EQ(h, r.digest) << r.clock << " " << r.rows << "x" << r.columns;
  }
}

}  // namespace
}  // namespace plomar::generation
