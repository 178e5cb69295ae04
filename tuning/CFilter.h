#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>

#include "tuning/matrixT.h"

// The auto-tune calculation: fits a discrete plant model to one measured step
// response and designs the velocity-loop (VPAR) and position-loop (PPAR)
// filter coefficients of a KDV2x controller, with an optional prefilter.
class CFilter {
public:
  static constexpr std::size_t kDataSize = 33;

  CFilter();
  virtual ~CFilter() = default;

  // data: entry 0 the number of samples, 1 the test torque, 2.. the samples.
  // Throws CVelantro_error when a system cannot be solved or the design gives
  // no finite coefficients; the report is written only on success.
  void Calculate(float poleRadius, int prefilterLevel, int vfactor, std::span<const float, kDataSize> data,
                 bool prefilterOn);

  // Coefficient 5..27 of the set; 0 outside.
  float GetPpar(std::uint8_t index) const;
  float GetVpar(std::uint8_t index) const;

  // z^2 + a z + b: the two roots, smaller magnitude first; false (and the
  // common real part twice) when they are complex.
  static bool Roots(float a, float b, float out[2]);
  // z^3 + a1 z^2 + a2 z + a3: a real root t and the quadratic z^2 + out[1] z +
  // out[2] left after dividing it out. t is 0 only when the coefficients are
  // not finite.
  static bool CubicRoot(float a1, float a2, float a3, float out[3]);

  // "tuneresult.txt" in the current directory; says "Error saving tuneresult",
  // the file and the reason when it cannot be written.
  void WriteReport() const;
  void WriteReportText(std::ostream& archive) const;

  // The fitted models, for the report and for checks.
  float B0() const { return m_fB0; }
  float B1() const { return m_fB1; }
  float A1() const { return m_fA1; }
  float A2() const { return m_fA2; }
  float P1() const { return m_fP1; }
  float P2() const { return m_fP2; }
  bool ThirdOrderFailed() const { return m_bThirdOrderFailed != 0; }
  bool ComplexPolesThird() const { return m_bComplexPolesThird != 0; }
  bool ComplexZerosThird() const { return m_bComplexZerosThird != 0; }

private:
  using Matrix = math::matrixT<float>;

  static bool Bisect(float a1, float a2, float a3, float lo, float hi, float& root);

  void FillSeries(std::span<const float, kDataSize> data);
  void BuildModelSystem(int unknowns);
  void SolveModelSystem(int unknowns);
  void FactorThirdOrder();
  void DesignVelocityLoop(int vfactor);
  void DesignPositionLoop(float poleRadius, int vfactor);
  void DesignPrefilter(float poleRadius, int prefilterLevel, bool prefilterOn);
  void SetCommonGain();
  bool DesignIsFinite() const;

  void WriteMotorData(std::ostream& archive) const;
  void WriteSamples(std::ostream& archive) const;
  void WriteThirdOrder(std::ostream& archive) const;
  void WriteSecondOrder(std::ostream& archive) const;
  void WritePositionFilter(std::ostream& archive) const;

  float Y(int i) const { return m_afVelocity[3 + i]; }
  float U(int i) const { return m_afTorque[2 + i]; }

  std::array<float, 32> m_afVelocity{};
  std::array<float, 32> m_afTorque{};
  Matrix m_A{6, 6};
  Matrix m_B{6, 6};
  Matrix m_X{6, 6};

  float m_fB0 = 0, m_fB1 = 0, m_fA1 = 0, m_fA2 = 0;
  float m_fB0Third = 0, m_fB1Third = 0, m_fB2Third = 0;
  float m_fA1Third = 0, m_fA2Third = 0, m_fA3Third = 0;
  int m_bThirdOrderFailed = 0;

  float m_fP1 = 0, m_fP2 = 0;
  float m_fPole1Third = 0, m_fPole2Third = 0, m_fPole3Third = 0;
  float m_fDeflatedA1 = 0, m_fDeflatedA2 = 0;
  int m_bComplexPolesThird = 0;
  float m_fGainThird = 0;
  float m_fZero1Third = 0, m_fZero2Third = 0;
  int m_bComplexZerosThird = 0;
  int m_nVfactor = 0;

  float m_fC0 = 0, m_fC1 = 0, m_fC2 = 0, m_fC3 = 0, m_fX4 = 0;
  float m_fGainRatio = 0;
  float m_fN = 0;
  float m_fW = 0, m_fWPrev = 0;

  // Each group runs from its highest number down: m_afVparF[0] is VPAR10.
  std::array<float, 6> m_afVparF{};
  std::array<float, 6> m_afVelDenF{};
  std::array<int, 6> m_anVparI{};
  std::array<float, 4> m_afVelNumF{};
  std::array<int, 4> m_anVparI2{};
  float m_fGain = 0;
  std::uint32_t m_nGain = 0;
  std::array<float, 6> m_afPparF{};
  std::array<float, 6> m_afPosDenF{};
  std::array<int, 6> m_anPparI{};
  std::array<float, 4> m_afPosNumF{};
  std::array<int, 4> m_anPparI2{};
  std::array<float, 6> m_afPrefilterF{};
  std::array<int, 6> m_anPrefilter{};
};
