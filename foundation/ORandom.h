// CRandom: the universal pseudo-random generator with a 97-entry lag table and
// a subtractive carry, in double precision, seeded from the local time. One
// instance, made by the first RandomInt, serves the whole run.
#pragma once

#include <cstdint>
#include <ctime>

#include "foundation/OAlloc.h"

class CRandom : public CBase {
 public:
  // Seeds from the local time (years since 1900 with the seconds and the hours).
  CRandom();
  // Seeds as the clock does at that local time: from its year with its
  // seconds and with its hours.
  explicit CRandom(const std::tm& local);
  // Seeds from the two seed values; values outside 0..31328 and 0..30081 fall
  // back to 1802 and 9373.
  CRandom(int32_t ij, int32_t kl);
  ~CRandom() override = default;

  virtual double Uniform();
  virtual double Normal(double mean, double deviation);
  virtual double UniformRange(double lo, double hi);
  virtual int32_t IntRange(int32_t lo, int32_t hi);

  double u[97];  // entries 1 to 97 at u[0] to u[96]
  double c;
  double cd;
  double cm;
  int16_t i97;
  int16_t j97;

 private:
  void Seed(int32_t ij, int32_t kl);
};

// The single instance; null until the first RandomInt, never released.
extern CRandom* gRandom;

// IntRange of the single instance, made first when there is none.
int32_t RandomInt(int32_t lo, int32_t hi);
