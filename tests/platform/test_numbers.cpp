/*
 * Checks number parsing and formatting, the text helpers that ignore case, the 15-bit random
 * generator and the replaceable services. Several number tests run a table of inputs through one
 * function and print the input on failure, so the failing row can be found. Two tests hold a
 * CommaLocale for their whole body, because the C library's own conversions follow the global
 * locale. The random test seeds the generator before each sequence it checks, so its results do
 * not depend on earlier draws.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>

#include "platform/fakes.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "platform/services.h"

namespace {

// Switches the C locale to one with ',' as decimal separator, when the
// machine has one; the numbers must not care.
class CommaLocale {
 public:
  // setlocale returns null for a locale the machine lacks and leaves the current one as it was, so
  // the loop goes on to the next name. If none exists nothing changes, and active() lets the test
  // find that out.
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) break;
    }
  }
  bool active() const { return std::localeconv()->decimal_point[0] == ','; }
  // A C program starts in the "C" locale, so this hands later tests the state they would have had
  // without this object.
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
};

}  // namespace

TEST(Numbers, ParseRealAcceptsBothSeparators) {
  // Without a comma locale the table still runs, in the plain one: both separators must be
  // accepted either way.
  CommaLocale locale;
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},     {"1,5", true, 1.5},   {" -2,25 ", true, -2.25}, {"+3", true, 3},
      {"1e3", true, 1000},    {"0", true, 0},       {"", false, 0},           {"abc", false, 0},
      {"1.2.3", false, 0},    {"1,2,3", false, 0},  {"1.5x", false, 0},       {"nan", false, 0},
      {"inf", false, 0},      {"1.", true, 1},      {",5", true, 0.5},
  };
  for (const auto& c : cases) {
    // -99 is no row's expected value, so finding it afterwards shows that a refused text leaves
    // the output untouched.
    double v = -99;
    EXPECT_EQ(platform::ParseReal(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(v, -99) << c.text;
    }
  }
}

TEST(Numbers, FormatRealAlwaysUsesDot) {
  CommaLocale locale;
  // Under a locale with '.' the checks below would pass without proving anything about the
  // separator.
  if (!locale.active()) GTEST_SKIP() << "no locale with ',' as decimal separator";
  EXPECT_EQ(platform::FormatReal(1.5, 2), "1.50");
  EXPECT_EQ(platform::FormatReal(-0.125, 3), "-0.125");
  EXPECT_EQ(platform::FormatReal(12288000.0, 0), "12288000");
  EXPECT_EQ(platform::FormatReal(0.1), "0.1");
  // With no number of decimals given, the text must carry enough digits to read back as the very
  // same double, hence EXPECT_EQ without a tolerance.
  double back = 0;
  ASSERT_TRUE(platform::ParseReal(platform::FormatReal(1.0 / 3.0), back));
  EXPECT_EQ(back, 1.0 / 3.0);
}

TEST(Numbers, ShownRealKeepsFewDecimalsAndItsWidth) {
  // The width is met by giving up decimals: 3510.857 takes 8 characters, 3510.86 takes 7, and
  // "3510.9" fits the 6. Digits before the point are kept even when they exceed the width, as
  // 123456.75 at width 2 shows. Trailing zeros go, and -0.0001 rounds to "0" without a minus sign.
  struct Case {
    double value;
    int decimals;
    size_t width;
    const char* text;
  };
  for (const Case& c : {Case{34.90909090909091, 3, 10, "34.909"}, Case{48.093933463796475, 3, 5, "48.09"},
                        Case{48.0, 3, 10, "48"}, Case{176.4, 3, 10, "176.4"}, Case{3510.857142857143, 3, 6, "3510.9"},
                        Case{123456.75, 3, 2, "123457"}, Case{-0.0001, 3, 10, "0"}, Case{0.75, 3, 0, "1"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::ShownReal(c.value, c.decimals, c.width), c.text);
  }
  EXPECT_EQ(platform::ShownReal(std::numeric_limits<double>::infinity(), 3, 4), "inf");
}

TEST(Numbers, ParseIntRejectsJunkAndOverflow) {
  int64_t v = 7;
  EXPECT_TRUE(platform::ParseInt(" 42 ", v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(platform::ParseInt("-9223372036854775808", v));
  // One above INT64_MAX. The same digits after a minus sign, in the check before, are exactly
  // INT64_MIN and fit.
  EXPECT_FALSE(platform::ParseInt("9223372036854775808", v));
  EXPECT_FALSE(platform::ParseInt("12a", v));
  EXPECT_FALSE(platform::ParseInt("", v));
}

TEST(Numbers, CaseHelpers) {
  EXPECT_EQ(platform::ToLower("DirectHEX.txt"), "directhex.txt");
  EXPECT_EQ(platform::ToUpper("dev_00ab"), "DEV_00AB");
  EXPECT_TRUE(platform::EqualsNoCase("LoadXML", "loadxml"));
  EXPECT_FALSE(platform::EqualsNoCase("abc", "abcd"));
  EXPECT_EQ(platform::FindNoCase("Block Begin", "BLOCK"), 0u);
  // The first match counts whatever its case: REG at 2 comes before the exact "reg" at 7.
  EXPECT_EQ(platform::FindNoCase("x=REG, reg", "reg"), 2u);
  EXPECT_EQ(platform::FindNoCase("ab", "abc"), std::string_view::npos);
  EXPECT_EQ(platform::FindNoCase("abc", ""), 0u);
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange) {
  platform::SeedRand(1);
  // The classic generator's first values for seed 1.
  EXPECT_EQ(platform::Rand15(), 41);
  EXPECT_EQ(platform::Rand15(), 18467);
  EXPECT_EQ(platform::Rand15(), 6334);
  platform::SeedRand(12345);
  std::vector<int> first;
  for (int i = 0; i < 100; ++i) first.push_back(platform::Rand15());
  platform::SeedRand(12345);
  std::set<int> distinct;
  for (int i = 0; i < 100; ++i) {
    int v = platform::Rand15();
    EXPECT_EQ(v, first[i]);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 32767);
    distinct.insert(v);
  }
  // A generator stuck on a few values would pass the range checks; this catches it while allowing
  // some repeats in 100 draws.
  EXPECT_GT(distinct.size(), 90u);
}

TEST(Services, FakesRecordAndDefaultsComeBack) {
  {
    // The fakes serve only while this object lives. The end of the block brings the defaults back,
    // which the Beep after it relies on.
    platform::ScopedServices fakes;
    platform::GetBeeper().Beep(880, 100);
    platform::GetMessageSink().Message("No board", "Nelvo");
    ASSERT_EQ(fakes.beeper.beeps().size(), 1u);
    EXPECT_EQ(fakes.beeper.beeps()[0], std::make_pair(880, 100));
    ASSERT_EQ(fakes.sink.messages().size(), 1u);
    EXPECT_EQ(fakes.sink.messages()[0].text, "No board");
  }
  platform::GetBeeper().Beep(1, 1);  // silent default, must not crash
  EXPECT_GE(platform::MonotonicUs(), platform::MonotonicMs());
}

TEST(Numbers, LeadingDecimalRefusesOrWrapsPastSixtyFourBits) {
  using platform::Overflow;
  // kWrap keeps the low 64 bits and reads them as signed: 18446744073709551615 is 2^64 - 1 and
  // becomes -1, one more becomes 0. Text without a digit right after the optional sign, such as "-
  // 5", yields 0 in both modes, so an empty result stands for overflow alone.
  struct Case {
    const char* text;
    std::optional<int64_t> refused;  // Overflow::kRefuse
    int64_t wrapped;                 // Overflow::kWrap
  };
  const Case cases[] = {
      {"", 0, 0},
      {"  \t42 - Name", 42, 42},
      {"+7x", 7, 7},
      {"-12", -12, -12},
      {"- 5", 0, 0},
      {"9223372036854775807", INT64_MAX, INT64_MAX},
      {"-9223372036854775808", INT64_MIN, INT64_MIN},
      {"9223372036854775808", std::nullopt, INT64_MIN},
      {"18446744073709551615", std::nullopt, -1},
      {"18446744073709551616", std::nullopt, 0},
      {"-18446744073709551617", std::nullopt, -1},
      {"99999999999999999999999999", std::nullopt, static_cast<int64_t>(15908979783594147839ull)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::LeadingDecimal(c.text, Overflow::kRefuse), c.refused) << c.text;
    EXPECT_EQ(platform::LeadingDecimal(c.text, Overflow::kWrap), c.wrapped) << c.text;
  }
}

TEST(Numbers, LeadingDecimalAsCommandLinesReadIt) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // Leading zeros do not count towards overflow, so 42 behind a long run of them is accepted. The
  // limit depends on the sign: 9223372036854775808 is refused as a positive number but fits after
  // a minus.
  for (const Case& c : {Case{"12abc", 12}, Case{" \t-7,", -7}, Case{"+3", 3}, Case{"", 0}, Case{"-", 0},
                        Case{"x1", 0}, Case{"0000000000000000000000000000042", 42},
                        Case{"9223372036854775807", INT64_MAX}, Case{"-9223372036854775808", INT64_MIN},
                        Case{"9223372036854775808", std::nullopt}, Case{"-9223372036854775809", std::nullopt},
                        Case{"18446744073709551616", std::nullopt},
                        Case{"99999999999999999999999999999999", std::nullopt}}) {
    EXPECT_EQ(platform::LeadingDecimal(c.text, platform::Overflow::kRefuse), c.value) << '"' << c.text << '"';
  }
}
