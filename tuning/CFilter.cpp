/*
 * Computes motor controller parameters from a measured step response. Calculate fits a
 * second-order model to the samples by solving linear equations, designs the velocity loop, the
 * position loop and the prefilter from it, and writes a text report; a third-order fit serves the
 * report alone. Each step leaves its results in members that later steps read, so the order in
 * Calculate matters. Coefficients are held as floats and as scaled whole numbers, and GetPpar and
 * GetVpar return them by parameter number.
 */
#include "tuning/CFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>

#include "platform/AtomicFileWriter.h"
#include "platform/Files.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"
#include "tuning/AutoTuneValues.h"
#include "tuning/CVelantro_error.h"

namespace {

// The series hold 32 entries: three zeros before the test, then the samples
// and the zero torque after the last one.
constexpr int kMaxSamples = 29;
constexpr float kGainLimit = 7.999f;
constexpr std::int64_t kWordMin = -32768;
constexpr std::int64_t kWordMax = 32767;

// Toward zero like a plain conversion, but saturating, so a runaway value can
// never overflow before it is limited.
std::int64_t Trunc(double v) {
  // clamp passes NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -1e15, 1e15));
}

std::int64_t RoundHalfUp(float v) { return Trunc(static_cast<double>(v) + 0.5); }

int LimitWord(std::int64_t v) { return static_cast<int>(std::clamp(v, kWordMin, kWordMax)); }

int ToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

float LimitGain(float v) { return std::clamp(v, -kGainLimit, kGainLimit); }

template <class Group>
auto& Slot(Group& group, int highest, int number) {
  // Groups are stored with the highest number first: in a group ending at 16, number 11 is element
  // 5 and number 16 is element 0.
  return group[static_cast<std::size_t>(highest - number)];
}

template <class Group>
bool AllFinite(const Group& group) {
  return std::all_of(group.begin(), group.end(), [](float v) { return std::isfinite(v); });
}

int SampleCount(float n) {
  // Written as a negation so that NaN also gives 0. The cap is tested before the cast, so a huge
  // count never reaches the conversion; 8.7 becomes 8.
  if (!(n > 0)) return 0;
  return n >= kMaxSamples ? kMaxSamples : static_cast<int>(n);
}

float Cubic(float a1, float a2, float a3, float z) { return ((z + a1) * z + a2) * z + a3; }

// Multiplied as doubles so that two tiny float values cannot underflow to 0 and hide the change.
bool ChangesSign(float fa, float fb) { return static_cast<double>(fa) * fb < 0; }

math::matrixT<float> SolveDesign(const math::matrixT<float>& A, const math::matrixT<float>& B) {
  try {
    return A.Solve(B);
  } catch (const math::matrix_error&) {
    throw CVelantro_error("Error in filter::Solve");
  }
}

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// "%c %6.4f" of a coefficient: its sign, then its magnitude.
char SignOf(double v) { return v >= 0 ? '+' : '-'; }
// "(z %c %6.4f)" of a root p shows z - p.
char RootSign(double p) { return SignOf(-p); }

std::string ReportDate(const platform::LocalTime& t) {
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  return Format("%i/%i/%i %i:%02i:%02i %s", t.month, t.day, t.year, hour12, t.minute, t.second,
                t.hour < 12 ? "AM" : "PM");
}

}  // namespace

CFilter::CFilter() = default;

void CFilter::Calculate(float poleRadius, int prefilterLevel, int vfactor, std::span<const float, kDataSize> data,
                        bool prefilterOn) {
  FillSeries(data);
  m_nVfactor = vfactor;
  BuildModelSystem(4);
  SolveModelSystem(4);
  m_bThirdOrderFailed = 0;
  // A failed third-order fit is noted for the report and the design goes on. A CVelantro_error
  // from the second-order fit above ends Calculate instead.
  try {
    BuildModelSystem(6);
    SolveModelSystem(6);
  } catch (const CVelantro_error&) {
    m_bThirdOrderFailed = 1;
  }

  float poles[2];
  // Roots puts the smaller magnitude first, so m_fP2 is the larger pole. A complex pair arrives as
  // a double real root at -a1/2.
  Roots(m_fA1, m_fA2, poles);
  m_fP1 = poles[0];
  m_fP2 = poles[1];
  if (!m_bThirdOrderFailed) FactorThirdOrder();

  // The velocity loop comes first: DesignPositionLoop ends by setting the common gain and dividing
  // the velocity gains by it too.
  DesignVelocityLoop(vfactor);
  DesignPositionLoop(poleRadius, vfactor);
  DesignPrefilter(poleRadius, prefilterLevel, prefilterOn);
  // A plant without direct gain (b0 = 0) or a degenerate solution gives
  // infinite or undefined coefficients; they must not reach the controller.
  if (!DesignIsFinite()) throw CVelantro_error("Error in filter::Calculate");
  // Reached only with finite coefficients, so a failed design leaves an earlier report as it was.
  WriteReport();
}

void CFilter::FillSeries(std::span<const float, kDataSize> data) {
  m_afVelocity.fill(0.0f);
  m_afTorque.fill(0.0f);
  const int n = SampleCount(data[0]);
  for (int i = 0; i < n; ++i) {
    // Torque starts at entry 2 and velocity at entry 3, so a sample sits one step after the torque
    // that goes with it. data holds the count in element 0, the torque in 1 and the samples from 2
    // on.
    m_afTorque[static_cast<std::size_t>(2 + i)] = data[1];
    m_afVelocity[static_cast<std::size_t>(3 + i)] = data[static_cast<std::size_t>(i + 2)];
  }
}

void CFilter::BuildModelSystem(int unknowns) {
  if (unknowns != 4 && unknowns != 6) return;
  const unsigned n = static_cast<unsigned>(unknowns);
  m_A.SetSize(n, n);
  m_X.SetSize(n, 1);
  m_B.SetSize(n, 1);
  const int inputs = unknowns / 2;
  // Row i states Y(i) = b0 U(i) + b1 U(i-1) + ... - a1 Y(i-1) - a2 Y(i-2) - ... There are as many
  // rows as unknowns, so the equations are met exactly rather than averaged. With 6 unknowns, row
  // 0 asks for Y(-3), so negative indexes must stay valid.
  for (int i = 0; i < unknowns; ++i) {
    const unsigned row = static_cast<unsigned>(i);
    m_B(row, 0) = Y(i);
    for (int j = 0; j < inputs; ++j) {
      m_A(row, static_cast<unsigned>(j)) = U(i - j);
      m_A(row, static_cast<unsigned>(inputs + j)) = -Y(i - 1 - j);
    }
  }
}

void CFilter::SolveModelSystem(int unknowns) {
  if (unknowns != 4 && unknowns != 6) return;
  try {
    m_X = m_A.Solve(m_B);
  } catch (const math::matrix_error&) {
    throw CVelantro_error("Error in filter::Solve");
  }
  // The b coefficients come before the a coefficients, matching the column order in
  // BuildModelSystem.
  if (unknowns == 4) {
    m_fB0 = m_X(0, 0);
    m_fB1 = m_X(1, 0);
    m_fA1 = m_X(2, 0);
    m_fA2 = m_X(3, 0);
    return;
  }
  m_fB0Third = m_X(0, 0);
  m_fB1Third = m_X(1, 0);
  m_fB2Third = m_X(2, 0);
  m_fA1Third = m_X(3, 0);
  m_fA2Third = m_X(4, 0);
  m_fA3Third = m_X(5, 0);
}

// Solves z^2 + a z + b = 0, smaller magnitude first. a = -1.5 and b = 0.56 give d = 0.01 and the
// roots 0.7 and 0.8.
bool CFilter::Roots(float a, float b, float out[2]) {
  float d = a * a - 4 * b;
  const bool real = !(d < 0);
  // A negative discriminant is set to 0, which yields -a/2 twice; the false result lets a caller
  // keep the quadratic form instead.
  if (!real) d = 0;
  float r1 = (-a - std::sqrt(d)) / 2;
  float r2 = (-a + std::sqrt(d)) / 2;
  if (std::fabs(r1) > std::fabs(r2)) std::swap(r1, r2);
  out[0] = r1;
  out[1] = r2;
  return real;
}

// Bisection for a root of the cubic between lo and hi; false without a sign change there.
bool CFilter::Bisect(float a1, float a2, float a3, float lo, float hi, float& root) {
  if (!ChangesSign(Cubic(a1, a2, a3, lo), Cubic(a1, a2, a3, hi))) return false;
  for (;;) {
    const float mid = (lo + hi) / 2;
    root = mid;
    // Far from 0 the floats are too coarse for 1e-6: stop when the interval cannot be split.
    if (mid == lo || mid == hi) return true;
    if (ChangesSign(Cubic(a1, a2, a3, mid), Cubic(a1, a2, a3, hi)))
      lo = mid;
    else
      hi = mid;
    if (hi - lo <= 1e-6) return true;
  }
}

bool CFilter::CubicRoot(float a1, float a2, float a3, float out[3]) {
  float t = 0;
  // A fit whose last sample is cut off usually has one pole far outside
  // [-10, 10] and two inside, so there is no sign change there; every root
  // lies within 1 + max |a|, and that interval always has one.
  if (!Bisect(a1, a2, a3, -10, 10, t)) {
    const float bound = 1 + std::max({std::fabs(a1), std::fabs(a2), std::fabs(a3)});
    if (!Bisect(a1, a2, a3, -bound, bound, t)) t = 0;
  }
  // Dividing the cubic by (z - t) leaves z^2 + (a1 + t) z + a2 + t (a1 + t). With a1 = -0.8, a2 =
  // 0.17 and t = 0.5 that is z^2 - 0.3 z + 0.02, whose roots are 0.1 and 0.2.
  out[0] = t;
  out[1] = a1 + t;
  out[2] = a2 + t * out[1];
  return true;
}

void CFilter::FactorThirdOrder() {
  float cubic[3];
  CubicRoot(m_fA1Third, m_fA2Third, m_fA3Third, cubic);
  m_fPole1Third = cubic[0];
  m_fDeflatedA1 = cubic[1];
  m_fDeflatedA2 = cubic[2];

  float roots[2];
  if (Roots(m_fDeflatedA1, m_fDeflatedA2, roots)) {
    m_fPole2Third = roots[0];
    m_fPole3Third = roots[1];
    // The pole of largest magnitude is moved to m_fPole1Third. largest is a copy of one of the
    // three magnitudes, so the exact float comparison finds it.
    const float largest =
        std::max({std::fabs(m_fPole1Third), std::fabs(m_fPole2Third), std::fabs(m_fPole3Third)});
    if (std::fabs(m_fPole2Third) == largest)
      std::swap(m_fPole2Third, m_fPole1Third);
    else if (std::fabs(m_fPole3Third) == largest)
      std::swap(m_fPole3Third, m_fPole1Third);
    m_bComplexPolesThird = 0;
  } else {
    m_bComplexPolesThird = 1;
  }

  // The leading coefficient becomes the gain and the numerator is scaled to start with 1.
  // m_fB0Third is overwritten last because both divisions need it; if it is 0 the coefficients
  // stay unscaled.
  if (m_fB0Third != 0) {
    m_fGainThird = m_fB0Third;
    m_fB2Third = m_fB2Third / m_fB0Third;
    m_fB1Third = m_fB1Third / m_fB0Third;
    m_fB0Third = 1.0f;
  } else {
    m_fGainThird = 0;
  }
  if (Roots(m_fB1Third, m_fB2Third, roots)) {
    m_fZero1Third = roots[0];
    m_fZero2Third = roots[1];
    m_bComplexZerosThird = 0;
  } else {
    m_bComplexZerosThird = 1;
  }
}

namespace {

// 256 / VFACTOR; VFACTOR is a power of two 1..256, and anything outside is
// taken at the nearest end rather than dividing by zero.
int GearFactor(int vfactor) { return 256 / std::clamp(vfactor, 1, 256); }

}  // namespace

void CFilter::DesignVelocityLoop(int vfactor) {
  const float b0 = m_fB0, b1 = m_fB1, p1 = m_fP1, p2 = m_fP2;
  const float rho = 0.8f;
  const int k = GearFactor(vfactor);
  const float q = b1 / b0;

  Matrix A(3, 3), B(3, 1);
  // The rows compare coefficients in (z - 1)(z - p2)(z + x2) + (x0 z - x1)(z + q) = z (z - rho)^2.
  // This puts two closed-loop poles at rho = 0.8 and one at 0, with an integrator in the
  // controller; p1 takes no part here.
  const float rows[3][3] = {{1, 0, 1}, {q, -1, -1 - p2}, {0, -q, p2}};
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 3; ++j) A(i, j) = rows[i][j];
  B(0, 0) = 1 + p2 - 2 * rho;
  B(1, 0) = rho * rho - p2;
  B(2, 0) = 0;
  const Matrix x = SolveDesign(A, B);
  const float x0 = x(0, 0), x1 = x(1, 0), x2 = x(2, 0);

  const float t = x1 / x0;
  const float g = x0 / b0;
  // Scaling by s makes the two feedforward terms sum to 1, as s - s t = 1; the factor is taken
  // back out of the gain v5.
  const float s = 1 / (1 - t);
  m_afVelNumF = {0, 0, -s * t, s};
  m_afVelDenF = {0, 0, 0, 0, -x2, x2 - 1};

  m_afVparF.fill(0.0f);
  float v5 = g / s;
  float v6 = v5 * p1;
  Slot(m_afVparF, 10, 5) = LimitGain(k * v5);
  Slot(m_afVparF, 10, 6) = LimitGain(k * v6);

  // The second word is taken as the rest to 4096, so truncation cannot disturb the sum: x2 = 0.25
  // gives 3072 and 1024.
  const std::int64_t v11 = Trunc(-m_afVelDenF[5] * 4096);
  const std::int64_t v17 = Trunc(s) * 16;
  m_anVparI.fill(0);
  Slot(m_anVparI, 16, 11) = LimitWord(v11);
  Slot(m_anVparI, 16, 12) = LimitWord(4096 - v11);
  m_anVparI2.fill(0);
  Slot(m_anVparI2, 20, 17) = LimitWord(v17);
  Slot(m_anVparI2, 20, 18) = LimitWord(16 - v17);
}

void CFilter::DesignPositionLoop(float poleRadius, int vfactor) {
  const float b0 = m_fB0, b1 = m_fB1, p1 = m_fP1, p2 = m_fP2;
  const float r = poleRadius;
  const int k = GearFactor(vfactor);
  const float q = b1 / b0;

  Matrix A(5, 5), B(5, 1);
  // The rows compare coefficients in (z - 1)^2 (z - p2)(z^2 + x4 z + w) + (z + q)(x0 z^3 + x1 z^2
  // + x2 z + x3) = z^3 (z - r)^2. The double factor z - 1 gives the controller two integrators,
  // and two closed-loop poles land at poleRadius.
  const float rows[5][5] = {{1, 0, 0, 0, 1},
                            {q, 1, 0, 0, -2 - p2},
                            {0, q, 1, 0, 2 * p2 + 1},
                            {0, 0, q, 1, -p2},
                            {0, 0, 0, q, 0}};
  Matrix x(5, 1);
  m_fW = 0.4f;
  // The weight of the second factor follows x4 until it settles; four rounds do.
  for (int round = 0; round < 4; ++round) {
    const float w = m_fW;
    for (unsigned i = 0; i < 5; ++i)
      for (unsigned j = 0; j < 5; ++j) A(i, j) = rows[i][j];
    B(0, 0) = (p2 + 2) - 2 * r;
    B(1, 0) = r * r - 2 * p2 - 1 - w;
    B(2, 0) = (2 + p2) * w + p2;
    B(3, 0) = -(2 * p2 + 1) * w;
    B(4, 0) = p2 * w;
    x = SolveDesign(A, B);
    m_fX4 = x(4, 0);
    // Keeps the weight this solution was computed with; m_fW becomes the one for the next round.
    // The coefficients below and the report must pair m_fX4 with m_fWPrev.
    m_fWPrev = w;
    const double ratio = m_fX4 / 1.73;
    m_fW = static_cast<float>(ratio * ratio);
  }

  m_fC0 = x(0, 0);
  m_fC1 = x(1, 0) / m_fC0;
  m_fC2 = x(2, 0) / m_fC0;
  m_fC3 = x(3, 0) / m_fC0;
  m_fGainRatio = m_fC0 / b0;
  // m_fN scales 1 + c1 + c2 + c3 to a sum of 1; p5 is divided by it so that the overall gain stays
  // the same.
  m_fN = 1 / (1 + m_fC1 + m_fC2 + m_fC3);
  const float w = m_fWPrev;
  const float x4 = m_fX4;

  const float p5 = m_fGainRatio / m_fN;
  const float p6 = -p1 * p5;

  // d0 to d3 are the negated coefficients of (z - 1)^2 (z^2 + x4 z + w) below z^4, and they sum to
  // 1.
  const float d0 = 2 - x4;
  const float d1 = 2 * x4 - w - 1;
  const float d2 = 2 * w - x4;
  const float d3 = -w;
  m_afPosDenF = {0, 0, d3, d2, d1, d0};

  const float n0 = m_fN;
  const float n1 = m_fN * m_fC1;
  const float n2 = m_fN * m_fC2;
  const float n3 = -(n0 + n1 + n2 - 1);
  m_afPosNumF = {n3 * 16, n2 * 16, n1 * 16, n0 * 16};

  m_afPparF.fill(0.0f);
  Slot(m_afPparF, 10, 5) = k * p5;
  Slot(m_afPparF, 10, 6) = k * p6;

  // Rounded running sums make the four feedback terms add up to 4096 exactly.
  const float e1 = 1 - d0;
  const float e2 = e1 - d1;
  float e3 = e2 - d2;
  // 1 + e1 + e2 + e3 is 0 in exact arithmetic, so this only folds the float rounding error into
  // e3. With x4 = 0.4 and w = 0.05 the sums are -0.6, -0.35 and -0.05.
  e3 = e3 + (1 + e1 + e2 + e3);
  const std::int64_t r1 = RoundHalfUp(e1 * 4096), r2 = RoundHalfUp(e2 * 4096), r3 = RoundHalfUp(e3 * 4096);
  m_anPparI.fill(0);
  Slot(m_anPparI, 16, 11) = LimitWord(4096 - r1);
  Slot(m_anPparI, 16, 12) = LimitWord(r1 - r2);
  Slot(m_anPparI, 16, 13) = LimitWord(r2 - r3);
  Slot(m_anPparI, 16, 14) = LimitWord(r3);

  // The first three words are truncated and the fourth takes the rest, keeping the sum at 16:
  // 20.7, -6.3 and 3.9 become 20, -6 and 3, leaving -1.
  const std::int64_t f17 = Trunc(m_afPosNumF[3]), f18 = Trunc(m_afPosNumF[2]), f19 = Trunc(m_afPosNumF[1]);
  Slot(m_anPparI2, 20, 17) = LimitWord(f17);
  Slot(m_anPparI2, 20, 18) = LimitWord(f18);
  Slot(m_anPparI2, 20, 19) = LimitWord(f19);
  Slot(m_anPparI2, 20, 20) = LimitWord(16 - (f17 + f18 + f19));

  SetCommonGain();
}

void CFilter::SetCommonGain() {
  float& p5 = Slot(m_afPparF, 10, 5);
  float& p6 = Slot(m_afPparF, 10, 6);
  float gain = p5 + p6;
  if (gain >= 1.0f) gain = static_cast<float>(p5 / 0.7);
  const float scaled = gain * 1024;
  // NaN, negative and oversized values all select the largest word, which also keeps them away
  // from the cast. The lower bound of 32 keeps m_fGain at 0.03125 or more, so the divisions below
  // cannot hit 0.
  if (std::isnan(scaled) || scaled < 0 || scaled >= 32768)
    m_nGain = 32767;
  else
    m_nGain = std::max<std::uint32_t>(static_cast<std::uint32_t>(scaled), 32);
  // Taken back from the truncated word, so the divided gains match the gain word rather than the
  // unrounded sum. p5 = 2.8 and p6 = -2.1 give word 716, a gain of 0.6992 and about 4.004 and
  // -3.003.
  m_fGain = static_cast<float>(m_nGain) / 1024;

  p5 = LimitGain(p5 / m_fGain);
  p6 = LimitGain(p6 / m_fGain);
  // The velocity gains were limited before the common gain was known.
  Slot(m_afVparF, 10, 5) /= m_fGain;
  Slot(m_afVparF, 10, 6) /= m_fGain;
}

void CFilter::DesignPrefilter(float poleRadius, int prefilterLevel, bool prefilterOn) {
  m_afPrefilterF.fill(0.0f);
  m_anPrefilter.fill(0);
  if (!prefilterOn) {
    // Off means pass through: 16 is 1.0 in the scale of these words, and the others stay 0.
    Slot(m_anPrefilter, 27, 22) = 16;
    return;
  }
  const float r = poleRadius;
  const float q = m_fB1 / m_fB0;
  float e = q / (1 + q);
  e = static_cast<float>(e * (0.02 * prefilterLevel - 1));
  const float h = 1 / ((1 - r) * (1 - r));
  // f0 to f2 are the first three coefficients of ((1 + e) z - e)(z - r)^2, divided by (1 - r)^2 so
  // that all four sum to 1. The fourth is not computed; word 25 gets it as the rest to 16. r = 0.5
  // and e = 0 give 4, -4 and 1, so the words are 64, -64, 16 and 0.
  const float f0 = (1 + e) * h;
  const float f1 = (-e - (2 * r) * (1 + e)) * h;
  const float f2 = ((2 * r) * e + (r * r) * (1 + e)) * h;
  m_afPrefilterF = {0, 0, 0, f2, f1, f0};

  const std::int64_t i22 = Trunc(16 * f0), i23 = Trunc(16 * f1), i24 = Trunc(16 * f2);
  Slot(m_anPrefilter, 27, 22) = ToInt(i22);
  Slot(m_anPrefilter, 27, 23) = ToInt(i23);
  Slot(m_anPrefilter, 27, 24) = ToInt(i24);
  Slot(m_anPrefilter, 27, 25) = ToInt(16 - i22 - i23 - i24);
}

// Tests the floats because the whole-number words would hide a bad design: Trunc turns NaN into 0
// and clamps infinity.
bool CFilter::DesignIsFinite() const {
  return AllFinite(m_afVparF) && AllFinite(m_afVelDenF) && AllFinite(m_afVelNumF) && AllFinite(m_afPparF) &&
         AllFinite(m_afPosDenF) && AllFinite(m_afPosNumF) && AllFinite(m_afPrefilterF);
}

namespace {

// Word 5..27 of one coefficient set; the common gain and the prefilter are shared by both.
float SetWord(std::uint8_t index, const std::array<float, 6>& gains, const std::array<int, 6>& feedback,
              const std::array<int, 4>& feedforward, std::uint32_t gain, const std::array<int, 6>& prefilter) {
  if (index >= 5 && index <= 10) return Slot(gains, 10, index);
  if (index >= 11 && index <= 16) return static_cast<float>(Slot(feedback, 16, index));
  if (index >= 17 && index <= 20) return static_cast<float>(Slot(feedforward, 20, index));
  if (index == 21) return static_cast<float>(gain);
  if (index >= 22 && index <= 27) return static_cast<float>(Slot(prefilter, 27, index));
  return 0.0f;
}

}  // namespace

float CFilter::GetPpar(std::uint8_t index) const {
  return SetWord(index, m_afPparF, m_anPparI, m_anPparI2, m_nGain, m_anPrefilter);
}

float CFilter::GetVpar(std::uint8_t index) const {
  return SetWord(index, m_afVparF, m_anVparI, m_anVparI2, m_nGain, m_anPrefilter);
}

void CFilter::WriteReport() const {
  const std::string path = platform::PathForWriting(platform::CurrentDirectory(), "tuneresult.txt");
  platform::AtomicFileWriter file(path);
  if (file.IsOpen()) {
    WriteReportText(file);
    if (file.Commit()) return;
  }
  platform::ShowFileFailure("Error saving tuneresult", path, file.Error());
}

void CFilter::WriteReportText(std::ostream& archive) const {
  archive << Format("[Autotuning results date: %s]\r\n", ReportDate(platform::Clock().Now()).c_str()) << "\r\n";
  WriteMotorData(archive);
  WriteSamples(archive);
  WriteThirdOrder(archive);
  WriteSecondOrder(archive);
  WritePositionFilter(archive);
}

void CFilter::WriteMotorData(std::ostream& archive) const {
  // Read at report time, so the values must be set before Calculate runs. CP and STIME are kept in
  // hundredths: 200 prints as 2.0 for CP.
  const AutoTuneValues& vital = VitalValues();
  archive << Format("Peak current                     (CP) = %6.1f\r\n", vital.vitalCp / 100.0)
          << Format("Pulses pr. electric period       (PR) = %i\r\n", static_cast<int>(vital.vitalPr))
          << Format("Sample time\t\t\t\t\t(STIME)\t= %6.2f\r\n", vital.vitalTs / 100.0)
          << Format("Max current filter frequency(MAXFREQ) = %i\r\n", static_cast<int>(vital.vitalMaxFreq))
          << "\r\n"
          << "\r\n";
}

void CFilter::WriteSamples(std::ostream& archive) const {
  archive << "measureing data - mean values:\r\n"
          << "\r\n"
          << " Sample   T_SOLL        V_IST        Delta   \r\n"
          << "----------------------------------------------\r\n";
  // Starts at 1 because each row needs the entry before it. The first measured sample is entry 3,
  // so rows 1 and 2 show zero velocity.
  for (int i = 1; i <= 8; ++i) {
    const float velocity = m_afVelocity[static_cast<std::size_t>(i)];
    const float delta = velocity - m_afVelocity[static_cast<std::size_t>(i - 1)];
    archive << Format("   %i        %6.2f      %6.2f        %6.2f      \r\n", i,
                      m_afTorque[static_cast<std::size_t>(i)], velocity, delta);
  }
  archive << "\r\n"
          << "\r\n";
}

void CFilter::WriteThirdOrder(std::ostream& archive) const {
  if (m_bThirdOrderFailed) {
    archive << "\r\n"
            << "\r\n"
            << "3.Order equation system was singular.  \r\n"
            << "\r\n"
            << "\r\n";
    return;
  }
  const std::string factoredNumerator =
      Format("V_IST     %6.4f(z %c %6.4f)(z %c %6.4f)\r\n", m_fGainThird, RootSign(m_fZero1Third),
             std::fabs(m_fZero1Third), RootSign(m_fZero2Third), std::fabs(m_fZero2Third));
  const std::string factoredDenominator =
      Format("%s%c %6.4f)(z %c %6.4f)\r\n",
             Format("T_SOLL   (z %c %6.4f)(z ", RootSign(m_fPole1Third), std::fabs(m_fPole1Third)).c_str(),
             RootSign(m_fPole2Third), std::fabs(m_fPole2Third), RootSign(m_fPole3Third), std::fabs(m_fPole3Third));

  archive << "3.order System transfer function:\r\n";
  if (!m_bComplexPolesThird && !m_bComplexZerosThird) {
    archive << "\r\n"
            << "\r\n"
            << factoredNumerator << "------ = ------------------------------------------\r\n"
            << factoredDenominator << "\r\n"
            << "\r\n";
    return;
  }
  if (m_bComplexPolesThird) archive << "Warning! Complex Poles \r\n";
  if (m_bComplexZerosThird) archive << "Warning! Complex zeros - Discriminant was set to zero\r\n";
  archive << "\r\n";
  // Complex zeros leave m_fZero1Third and m_fZero2Third without new values, so the polynomial
  // coefficients are printed instead of factors.
  if (m_bComplexZerosThird)
    archive << Format("V_IST     %6.4fz^2 %c %6.4fz %c %6.4f\r\n", m_fB0Third, SignOf(m_fB1Third),
                      std::fabs(m_fB1Third), SignOf(m_fB2Third), std::fabs(m_fB2Third));
  else
    archive << factoredNumerator;
  archive << "------ = ---------------------------------------------\r\n";
  if (m_bComplexPolesThird)
    archive << Format("%s(z^2 %c %6.4fz %c %6.4f)\r\n",
                      Format("T_SOLL   (z %c %6.4f) ", RootSign(m_fPole1Third), std::fabs(m_fPole1Third)).c_str(),
                      SignOf(m_fDeflatedA1), std::fabs(m_fDeflatedA1), SignOf(m_fDeflatedA2),
                      std::fabs(m_fDeflatedA2));
  else
    archive << factoredDenominator;
  archive << "\r\n"
          << "\r\n";
}

void CFilter::WriteSecondOrder(std::ostream& archive) const {
  archive << "2.order System transfer function:\r\n"
          << "\r\n"
          << "\r\n"
          << Format("V_IST     %6.4f (z + %6.4f)\r\n", m_fB0, m_fB1 / m_fB0)
          << "------ = ------------------------\r\n"
          << Format("%s%c %6.4f)\r\n",
                    Format("T_SOLL   (z %c %6.4f)(z ", RootSign(m_fP2), std::fabs(m_fP2)).c_str(), RootSign(m_fP1),
                    std::fabs(m_fP1))
          << "\r\n"
          << "\r\n"
          << Format("Encoder gear                (VFACTOR) = %i\r\n", m_nVfactor);
}

void CFilter::WritePositionFilter(std::ostream& archive) const {
  const std::string denominator = Format("X(z)      (z^2 -2z +1)(z^2 %c  %6.4fz %c  %6.4f)", SignOf(m_fX4),
                                         std::fabs(m_fX4), SignOf(m_fWPrev), std::fabs(m_fWPrev));
  archive << "2.order system Filter transfer function:\r\n"
          << "\r\n"
          << "\r\n"
          << Format("Y(z)      %6.4f (z %c %6.4f)(z^3 %c %6.4fz^2 %c %6.4fz %c %6.4f)\r\n", m_fGainRatio,
                    RootSign(m_fP1), std::fabs(m_fP1), SignOf(m_fC1), std::fabs(m_fC1), SignOf(m_fC2),
                    std::fabs(m_fC2), SignOf(m_fC3), std::fabs(m_fC3))
          << "------ = --------------------------------------------------------------\r\n"
          << denominator << "\r\n"
          << "\r\n"
          << "\r\n"
          << "Filter transfer function split into feedforward and feedback filters:\r\n"
          << "\r\n"
          << "\r\n";

  const int n17 = Slot(m_anPparI2, 20, 17), n18 = Slot(m_anPparI2, 20, 18);
  const int n19 = Slot(m_anPparI2, 20, 19), n20 = Slot(m_anPparI2, 20, 20);
  // The gain is divided by m_fN because the feedforward words printed beside it already contain
  // that factor, times 16.
  const std::string feedback =
      Format("Y(z)      %6.4f (z %c %6.4f)z^3  ", m_fGainRatio / m_fN, RootSign(m_fP1), std::fabs(m_fP1));
  archive << Format("%s                    %iz^3 %c %iz^2 %c %iz %c %i\r\n", feedback.c_str(), n17, SignOf(n18),
                    std::abs(n18), SignOf(n19), std::abs(n19), SignOf(n20), std::abs(n20))
          << "------ = ---------------------------------------- * ---------------------------------\r\n"
          << denominator << "                z^3";
}
