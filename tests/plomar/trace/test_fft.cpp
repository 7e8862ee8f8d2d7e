/*
 * Checks the window table, the Bessel series and the in-place transform against fixed numbers.
 * ComputeWindow writes into one table that FFT shares between calls, and the helper copies the
 * leading values out so that a later call cannot change a result already taken. One test reads the
 * shared table directly, because it is about what earlier calls left there. The transform works on
 * interleaved real and imaginary pairs, so n points take 2n doubles.
 */
#include "plomar/trace/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace plomar {
namespace {

std::vector<double> Window(int64_t count, const char* name) {
  FFT::ComputeWindow(count, name);
  const auto& w = FFT::Window_Vect();
  // A refused name or count leaves the table as it was, so the copy would then hold values of an
  // earlier window.
  return {w.begin(), w.begin() + count};
}

TEST(FFTWindow, QvoOfEightMatchesItsTableToNineDecimals) {
  const double expected[] = {0.000001186, 0.015993378, 0.569837546, 2.634398742,
                             2.634398742, 0.569837546, 0.015993378, 0.000001186};
  const auto w = Window(8, "Qvo");
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(w[i], expected[i], 5e-10) << i;
}

TEST(FFTWindow, EndsCentresAndMeansOfTheTable) {
  struct Case {
    const char* name;
    int64_t count;
    int64_t index;
    double value;
    double tolerance;
  };
  // Bessel0 at 3 pi, tested further down. The Kaiser end value is its reciprocal, 1 / 1632.61 =
  // 0.000612515, and the Qvo end value is 3.16227766 over its square, about 1.186e-6, as in the
  // eight-point table above.
  const double b3pi = 1632.6121374079912;
  // Welch is not symmetric here: index 7 of 8 gives 1 - ((7 - 4) / 4)^2 = 0.4375, while index 0
  // gives 0.
  const Case cases[] = {
      {"Box", 4, 3, 1.0, 0.0},
      {"Hanning", 9, 0, 0.0, 1e-15},
      {"Hanning", 9, 8, 0.0, 1e-15},
      {"Bartlett", 9, 0, 0.0, 0.0},
      {"Bartlett", 9, 4, 1.0, 0.0},
      {"Bartlett", 9, 8, 0.0, 0.0},
      {"Welch", 8, 0, 0.0, 0.0},
      {"Welch", 8, 7, 0.4375, 0.0},
      {"Flat Top", 9, 0, 0.004, 1e-14},
      {"Flat Top", 9, 4, 4.64, 1e-14},
      {"Flat Top", 9, 8, 0.004, 1e-14},
      {"Gauss", 9, 0, 0.0439369, 5e-8},
      {"Gauss", 9, 8, 0.0439369, 5e-8},
      {"Kaiser", 9, 0, 0.00061251535, 5e-12},
      {"Kaiser", 9, 4, 1.0, 1e-15},
      {"Qvo", 9, 4, 3.16227766, 1e-15},
      {"Qvo", 1000, 0, 3.16227766 / (b3pi * b3pi), 1e-20},
      {"Hamming", 9, 0, 0.53836 - 0.46164, 1e-15},
  };
  for (const Case& c : cases) {
    const auto w = Window(c.count, c.name);
    EXPECT_NEAR(w[static_cast<size_t>(c.index)], c.value, c.tolerance) << c.name << " " << c.count << " " << c.index;
  }
  const auto qvo = Window(16384, "Qvo");
  EXPECT_NEAR(std::accumulate(qvo.begin(), qvo.end(), 0.0) / 16384.0, 0.92001, 5e-6);
}

TEST(FFTWindow, UnknownNamesAndShorterWindowsKeepWhatWasThere) {
  Window(16, "Box");
  Window(8, "Bartlett");
  const auto& w = FFT::Window_Vect();
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[8], 1.0);  // left over from the longer window
  EXPECT_EQ(w[15], 1.0);
  // Names are case-sensitive, and a count of 0 or beyond the bound is refused whole: an accepted
  // Box would have set w[0] to 1.
  FFT::ComputeWindow(8, "qvo");
  FFT::ComputeWindow(0, "Box");
  FFT::ComputeWindow(FFT::kWindowBound + 2, "Box");
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[FFT::kWindowBound], 0.0);
}

TEST(FFTWindow, ASinglePointIsFinite) {
  for (const char* name : {"Box", "Hamming", "Hanning", "Bartlett", "Bartlett-Hanning", "Blackman", "Blackman-Harris",
                           "Blackman-Nuttall", "Nutall", "Flat Top", "Gauss", "Kaiser", "Welch", "Qvo"}) {
    EXPECT_TRUE(std::isfinite(Window(1, name)[0])) << name;
  }
  EXPECT_EQ(Window(1, "Welch")[0], 0.0);
  EXPECT_EQ(Window(1, "Box")[0], 1.0);
}

TEST(FFTBessel, TruncatedSeriesAndFactorials) {
  EXPECT_EQ(FFT::Bessel0(0.0), 1.0);
  EXPECT_DOUBLE_EQ(FFT::Bessel0(1.0), 1.2660658777520082);
  EXPECT_DOUBLE_EQ(FFT::Bessel0(9.42477796076938), 1632.6121374079912);
  EXPECT_EQ(FFT::frac(0), 1);
  EXPECT_EQ(FFT::frac(1), 1);
  EXPECT_EQ(FFT::frac(10), 3628800);
}

TEST(FFTReal, SmallTransformsFixValuesAndTheExponentSign) {
  struct Case {
    std::vector<double> in;  // interleaved
    std::vector<double> out;
  };
  // The second case fixes the sign: an impulse at index 1 of 4 gives 1, i, -1, -i, which is exp(+2
  // pi i k / 4). The first shows that nothing is scaled, since bin 0 is the plain sum 10.
  const Case cases[] = {
      {{1, 0, 2, 0, 3, 0, 4, 0}, {10, 0, -2, -2, -2, 0, -2, 2}},
      {{0, 0, 1, 0, 0, 0, 0, 0}, {1, 0, 0, 1, -1, 0, 0, -1}},
      {{0, 1, 0, 0}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<double> data = c.in;
    data.push_back(7.0);  // beyond 2n: untouched
    const int64_t n = static_cast<int64_t>(c.in.size() / 2);
    EXPECT_EQ(FFT::FFTReal(data.data(), n), data.data());
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_NEAR(data[i], c.out[i], 1e-12) << n << " " << i;
    EXPECT_EQ(data.back(), 7.0);
  }
  std::vector<double> one = {3.0, 4.0};
  FFT::FFTReal(one.data(), 1);
  EXPECT_EQ(one, (std::vector<double>{3.0, 4.0}));
  EXPECT_EQ(FFT::FFTReal(nullptr, 8), nullptr);
}

}  // namespace
}  // namespace plomar
