#include "nelvo/backend/core/number_parse.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>

namespace nelvo {
namespace {

TEST(NumberParse, ParseNumberTable) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  for (const Case& c : {Case{"0xff", 255}, Case{"10", 10}, Case{"1a", 20}, Case{"x12", 0}, Case{"", 0},
                        Case{"0XAb", 0xAB}, Case{"0x", 0}, Case{"12 34", 12}, Case{"-5", 0},
                        Case{" 7", 0}, Case{"0x100000000", 0}, Case{"4294967295", 0xFFFFFFFFu},
                        Case{"f", 15}, Case{"0x1g", 1}}) {
    EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(NumberParse, ParseNumber32And64SkipBlanks) {
  EXPECT_EQ(ParseNumber32("   0x10"), 16u);
  EXPECT_EQ(ParseNumber32("\t 12"), 12u);
  EXPECT_EQ(ParseNumber32("   "), 0u);
  EXPECT_EQ(ParseNumber64("0x100000000"), 4294967296ull);
  EXPECT_EQ(ParseNumber64("  12345678901"), 12345678901ull);
  EXPECT_EQ(ParseNumber64("0xFFFFFFFFFFFFFFFF"), ~0ull);
}

TEST(NumberParse, ParseHexFieldStopsAfterBitCountOverFourDigits) {
  struct Case {
    const char* text;
    int bits;
    uint32_t value;
  };
  for (const Case& c : {Case{"abc", 8, 0xAB}, Case{"  abc", 12, 0xABC}, Case{"abcz", 32, 0xABC},
                        Case{"9f", 2, 9}, Case{"0x12", 16, 0}, Case{"", 8, 0},
                        Case{"123456789", 32, 0x12345678}}) {
    EXPECT_EQ(ParseHexField(c.text, c.bits), c.value) << c.text << " n=" << c.bits;
  }
}

TEST(NumberParse, ParseHexPairStoresLeastSignificantFirst) {
  std::array<uint8_t, 6> b{};
  EXPECT_EQ(ParseHexPair("0x0102030405AB", b.data()), 0xABu);
  EXPECT_EQ(b, (std::array<uint8_t, 6>{0xAB, 0x05, 0x04, 0x03, 0x02, 0x01}));
  // A short or broken ID fills what it has and leaves the rest 0.
  b.fill(0x77);
  EXPECT_EQ(ParseHexPair("0x0102", b.data()), 0x02u);
  EXPECT_EQ(b, (std::array<uint8_t, 6>{0, 0, 0, 0, 0x02, 0x01}));
  b.fill(0x77);
  EXPECT_EQ(ParseHexPair("0x01zz03040506", b.data()), 0x01u);
  EXPECT_EQ(b, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 0x01}));
}

TEST(NumberParse, BitStrings) {
  struct Case {
    uint64_t value;
    int count;
    const char* bits;
    const char* binary;
  };
  for (const Case& c : {Case{5, 4, "-3-1", "0101"}, Case{0x300, 10, ":9--------", "1100000000"},
                        Case{0, 3, "---", "000"}, Case{0xFF, 0, "", ""}, Case{1, 1, "1", "1"}}) {
    EXPECT_EQ(FormatBitString(c.value, c.count), c.bits);
    EXPECT_EQ(FormatBinaryString(c.value, c.count), c.binary);
  }
  EXPECT_EQ(FormatBinaryString(~0ull, 100).size(), 64u);

  char buf[5];
  std::memset(buf, 'x', sizeof buf);
  FormatBitString(buf, sizeof buf, 5, 4);
  EXPECT_STREQ(buf, "-3-1");
  FormatBinaryString(buf, sizeof buf, 0x1F, 8);  // cut to fit
  EXPECT_STREQ(buf, "0001");
}

}  // namespace
}  // namespace nelvo
