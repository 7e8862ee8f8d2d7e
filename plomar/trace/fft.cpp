#include "plomar/trace/fft.h"

#include <cmath>
#include <complex>

#include "platform/fft/fft.h"

namespace plomar::FFT {

namespace {

constexpr double kTwoKPi[4] = {6.283185307179586, 12.566370614359172, 18.84955592153876, 25.132741228718345};
constexpr double kThreePi = 9.42477796076938;
constexpr double kQvoGain = 3.16227766;

std::vector<double>& Vector(int which) {
  static std::vector<double> window(kWindowBound + 1, 0.0);
  static std::vector<double> signal(kSignalBound + 1, 0.0);
  static std::vector<double> x(kWindowBound + 1, 0.0);
  static std::vector<double> amp(kWindowBound + 1, 0.0);
  switch (which) {
    case 0: return window;
    case 1: return signal;
    case 2: return x;
    default: return amp;
  }
}

enum class Kind { kBox, kHamming, kHanning, kBartlett, kBartlettHanning, kBlackman, kBlackmanHarris,
                  kBlackmanNuttall, kNutall, kFlatTop, kGauss, kKaiser, kWelch, kQvo, kNone };

Kind KindOf(std::string_view name) {
  static constexpr std::pair<std::string_view, Kind> kNames[] = {
      {"Box", Kind::kBox}, {"Hamming", Kind::kHamming}, {"Hanning", Kind::kHanning},
      {"Bartlett", Kind::kBartlett}, {"Bartlett-Hanning", Kind::kBartlettHanning},
      {"Blackman", Kind::kBlackman}, {"Blackman-Harris", Kind::kBlackmanHarris},
      {"Blackman-Nuttall", Kind::kBlackmanNuttall}, {"Nutall", Kind::kNutall},
      {"Flat Top", Kind::kFlatTop}, {"Gauss", Kind::kGauss}, {"Kaiser", Kind::kKaiser},
      {"Welch", Kind::kWelch}, {"Qvo", Kind::kQvo}};
  for (const auto& [text, kind] : kNames)
    if (text == name) return kind;
  return Kind::kNone;
}

}  // namespace

std::vector<double>& Window_Vect() { return Vector(0); }
std::vector<double>& Signal_Vect() { return Vector(1); }
std::vector<double>& FFT_X() { return Vector(2); }
std::vector<double>& FFT_Amp() { return Vector(3); }

int64_t frac(int64_t n) {
  int64_t r = 1;
  for (int64_t j = 2; j <= n; ++j) r *= j;
  return r;
}

double Bessel0(double x) {
  double s = 1.0;
  for (int64_t k = 1; k <= 10; ++k) {
    const double t = std::pow(x / 2.0, static_cast<double>(2 * k)) / std::pow(static_cast<double>(frac(k)), 2.0);
    s = t + s;
  }
  return s;
}

void ComputeWindow(int64_t count, std::string_view name) {
  const Kind kind = KindOf(name);
  if (kind == Kind::kNone || count < 1 || count > kWindowBound + 1) return;
  std::vector<double>& w = Window_Vect();
  const int64_t d = count - 1;
  const double dd = static_cast<double>(d);
  const double n = static_cast<double>(count);
  const double b3pi = Bessel0(kThreePi);
  // Every formula but Box and Welch divides by N - 1; a single point is the
  // window's peak value instead of a division by zero.
  if (count == 1 && kind != Kind::kBox && kind != Kind::kWelch) {
    w[0] = kind == Kind::kFlatTop ? 4.64 : kind == Kind::kQvo ? kQvoGain : 1.0;
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    const double di = static_cast<double>(i);
    auto c = [&](int k) { return std::cos(kTwoKPi[k - 1] * di / dd); };
    auto kaiser = [&] {
      const double r = static_cast<double>(2 * i) / dd - 1.0;
      return Bessel0(kThreePi * std::sqrt(1.0 - std::pow(r, 2.0))) / b3pi;
    };
    double v = 0.0;
    switch (kind) {
      case Kind::kBox: v = 1.0; break;
      case Kind::kHamming: v = 0.53836 - 0.46164 * c(1); break;
      case Kind::kHanning: v = 0.5 - 0.5 * c(1); break;
      case Kind::kBartlett: v = 1.0 - std::abs(static_cast<double>(2 * i) / dd - 1.0); break;
      case Kind::kBartlettHanning: v = (0.62 - 0.48 * std::abs(di / dd - 0.5)) - 0.38 * c(1); break;
      case Kind::kBlackman: v = (0.42 - 0.5 * c(1)) + 0.08 * c(2); break;
      case Kind::kBlackmanHarris: v = ((0.35875 - 0.48829 * c(1)) + 0.14128 * c(2)) - 0.01168 * c(3); break;
      case Kind::kBlackmanNuttall:
        v = ((0.3635819 - 0.4891775 * c(1)) + 0.1365995 * c(2)) - 0.0106411 * c(3);
        break;
      case Kind::kNutall: v = ((0.355768 - 0.487396 * c(1)) + 0.144232 * c(2)) - 0.012604 * c(3); break;
      case Kind::kFlatTop: v = (((1.0 - 1.93 * c(1)) + 1.29 * c(2)) - 0.388 * c(3)) + 0.032 * c(4); break;
      case Kind::kGauss: {
        const double half = dd / 2.0;
        v = std::exp(-0.5 * std::pow(2.5 * (di - half) / half, 2.0));
        break;
      }
      case Kind::kKaiser: v = kaiser(); break;
      case Kind::kWelch: v = (static_cast<double>(4 * i) / n) * (1.0 - di / n); break;
      case Kind::kQvo: {
        const double k = kaiser();
        v = k * k * kQvoGain;
        break;
      }
      case Kind::kNone: break;
    }
    w[static_cast<size_t>(i)] = v;
  }
}

double* FFTReal(double* data, int64_t n) {
  if (data == nullptr || n < 2) return data;
  // The forward transform has the negative exponent: conjugating before and
  // after gives the positive one without any scaling.
  auto* values = reinterpret_cast<std::complex<double>*>(data);
  const auto count = static_cast<size_t>(n);
  for (size_t k = 0; k < count; ++k) values[k] = std::conj(values[k]);
  platform::ForwardDft(values, count);
  for (size_t k = 0; k < count; ++k) values[k] = std::conj(values[k]);
  return data;
}

}  // namespace plomar::FFT
