// The shared transform against the plain definition of the DFT.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "platform/fft/fft.h"

namespace {

using Values = std::vector<std::complex<double>>;

// Sums every bin directly in O(n²) steps, with a negative exponent and no 1/n factor, so the
// expected values owe nothing to the transform under test.
Values PlainDft(const Values& x) {
  const std::size_t n = x.size();
  Values out(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    // Taking j * k modulo n keeps the angle within one turn, where rounding is small: for n = 1000
    // and j = k = 999, 998001 % 1000 leaves 1.
    for (std::size_t j = 0; j < n; ++j)
      sum += x[j] * std::polar(1.0, -2 * std::numbers::pi * double(j * k % n) / double(n));
    out[k] = sum;
  }
  return out;
}

Values RandomValues(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  Values x(n);
  for (auto& v : x) v = {d(gen), d(gen)};
  return x;
}

TEST(ForwardDft, MatchesThePlainDefinitionForEverySize) {
  for (std::size_t n : {1u, 2u, 3u, 8u, 12u, 64u, 1000u, 1024u}) {
    Values x = RandomValues(n, unsigned(n));
    // Must come before the transform, which overwrites x in place.
    const Values want = PlainDft(x);
    ASSERT_TRUE(platform::ForwardDft(x.data(), n)) << n;
    for (std::size_t k = 0; k < n; ++k) {
      // The tolerance grows with the size: 1e-9 for n = 1, about 1e-6 for n = 1024.
      EXPECT_NEAR(x[k].real(), want[k].real(), 1e-9 * double(n)) << n << " bin " << k;
      EXPECT_NEAR(x[k].imag(), want[k].imag(), 1e-9 * double(n)) << n << " bin " << k;
    }
  }
}

TEST(ForwardDft, IsUnscaledAndPutsASineInItsBin) {
  const std::size_t n = 256;
  Values x(n);
  for (std::size_t j = 0; j < n; ++j) x[j] = std::cos(2 * std::numbers::pi * 10 * double(j) / double(n));
  ASSERT_TRUE(platform::ForwardDft(x.data(), n));
  // A real cosine splits evenly between bins 10 and 256 - 10 = 246, so each holds 128; scaling by
  // 1/n would give 0.5.
  EXPECT_NEAR(std::abs(x[10]), n / 2.0, 1e-9);
  EXPECT_NEAR(std::abs(x[n - 10]), n / 2.0, 1e-9);
  EXPECT_NEAR(std::abs(x[11]), 0, 1e-9);
}

TEST(ForwardDft, RefusesNoData) {
  Values x(4, 1.0);
  EXPECT_FALSE(platform::ForwardDft(nullptr, 4));
  EXPECT_FALSE(platform::ForwardDft(x.data(), 0));
  EXPECT_EQ(x[0], std::complex<double>(1.0));
}

TEST(ForwardDft, ThreadsSharingASizeGetTheirOwnResults) {
  std::vector<Values> inputs, outputs;
  for (unsigned t = 0; t < 4; ++t) inputs.push_back(RandomValues(512, 100 + t));
  outputs = inputs;
  std::vector<std::thread> threads;
  // Each thread transforms its own element in place, so outputs must not be resized before the
  // joins.
  for (auto& out : outputs) threads.emplace_back([&out] { platform::ForwardDft(out.data(), out.size()); });
  for (auto& t : threads) t.join();
  for (std::size_t t = 0; t < inputs.size(); ++t) {
    Values alone = inputs[t];
    platform::ForwardDft(alone.data(), alone.size());
    // Compared exactly, since the same input run alone should give identical bits.
    EXPECT_EQ(outputs[t], alone) << t;
  }
}

}  // namespace
