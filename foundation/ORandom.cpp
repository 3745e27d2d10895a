// CRandom.
#include "foundation/ORandom.h"

#include <cmath>
#include <ctime>

#include "foundation/OFail.h"

static const char kUnit[] = "ORandom";

CRandom* gRandom = nullptr;

namespace {

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

CRandom::CRandom() : CRandom(LocalNow()) {}

CRandom::CRandom(const std::tm& local) {
  // Year 124 with second 30 gives ij 154, and with hour 23 kl 2852, both within the ranges Seed
  // accepts.
  auto ij = static_cast<int16_t>(local.tm_year + local.tm_sec);
  auto kl = static_cast<int16_t>(local.tm_year * local.tm_hour);
  Seed(ij, kl);
}

CRandom::CRandom(int32_t ij, int32_t kl) { Seed(ij, kl); }

void CRandom::Seed(int32_t ij, int32_t kl) {
  if (ij < 0 || ij > 31328 || kl < 0 || kl > 30081) {
    ij = 1802;
    kl = 9373;
  }
  // The limits above keep i and j in 2..178, k in 1..178 and l in 0..168; the fallback pair gives
  // 12, 34, 56 and 78.
  int32_t i = (ij / 177) % 177 + 2;
  int32_t j = ij % 177 + 2;
  int32_t k = (kl / 169) % 178 + 1;
  int32_t l = kl % 169;
  // Each entry is built from 24 bits, highest first, so it is a multiple of 2^-24 below 1.
  for (double& entry : u) {
    double s = 0.0, t = 0.5;
    for (int n = 0; n < 24; n++) {
      int32_t m = ((i * j) % 179 * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t *= 0.5;
    }
    entry = s;
  }
  c = 362436.0 / 16777216.0;
  cd = 7654321.0 / 16777216.0;
  cm = 16777213.0 / 16777216.0;
  // The two indexes start 64 apart and step down together, wrapping from 1 to 97, so a call
  // changes both the table and their place in it.
  i97 = 97;
  j97 = 33;
}

double CRandom::Uniform() {
  double uni = u[i97 - 1] - u[j97 - 1];
  // A difference of 0 also moves up to 1, so the entry stored back is above 0 and at most 1.
  if (uni <= 0.0) uni += 1.0;
  u[i97 - 1] = uni;
  if (--i97 == 0) i97 = 97;
  if (--j97 == 0) j97 = 97;
  c -= cd;
  if (c < 0.0) c += cm;
  uni -= c;
  if (uni < 0.0) uni += 1.0;
  return uni;
}

double CRandom::Normal(double mean, double deviation) {
  for (;;) {
    double uu = Uniform(), v = Uniform();
    // A zero uu would break the division and the logarithm; the pair 1, 1 gives q of about 0.43,
    // which is rejected, so new numbers are drawn.
    if (uu <= 0.0 || v <= 0.0) uu = v = 1.0;
    v = 1.7156 * (v - 0.5);
    double x = uu - 0.449871;
    double y = std::fabs(v) + 0.386595;
    double q = x * x + y * (0.196 * y - 0.25472 * x);
    // Ratio of uniforms: the two bounds on q settle nearly all points, and the logarithm is needed
    // only between them.
    if (q < 0.27597) return mean + deviation * v / uu;
    if (q > 0.27846) continue;
    if (v * v <= -4.0 * std::log(uu) * uu * uu) return mean + deviation * v / uu;
  }
}

double CRandom::UniformRange(double lo, double hi) { return lo + Uniform() * (hi - lo); }

int32_t CRandom::IntRange(int32_t lo, int32_t hi) {
  // Both ends count: 1 to 6 gives 6, and a Uniform of 0.5 then yields 1 + 3 = 4.
  auto range = static_cast<int32_t>(static_cast<uint32_t>(int64_t(hi) - lo + 1));
  return static_cast<int32_t>(int64_t(lo) + static_cast<int64_t>(Uniform() * range));
}

int32_t RandomInt(int32_t lo, int32_t hi) {
  if (!gRandom) {
    gRandom = new CRandom();
  }
  return gRandom->IntRange(lo, hi);
}
