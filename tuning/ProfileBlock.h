#pragma once
#include <array>
#include <cstdint>

// One motion-profile capture as it travels from the profile operation to
// the profile window: ten header words and four curves of 2,000 entries.
struct ProfileBlock {
  static constexpr int kEntries = 2000;
  static constexpr std::int32_t kRateConstant = 19531;

  // Channel bits of m_nChannelMask.
  static constexpr std::int32_t kTorque = 1;
  static constexpr std::int32_t kPower = 2;
  static constexpr std::int32_t kPositionError = 4;
  static constexpr std::int32_t kVelocity = 8;

  std::int32_t m_nCb2Flag = 0;
  std::int32_t m_nReserved1 = 0;
  std::int32_t m_nReserved2 = 0;
  std::int32_t m_nPol = 0;
  std::int32_t m_nRateConstant = kRateConstant;
  float m_fSampleTime = 0;
  std::int32_t m_nVfactor = 0;
  std::int32_t m_nSampleCount = 0;
  std::int32_t m_nChannelMask = 0;
  std::int32_t m_nPr = 0;
  std::array<std::int32_t, kEntries> m_anGraph1{};
  std::array<std::int32_t, kEntries> m_anGraph2{};
  std::array<std::int32_t, kEntries> m_anExtra{};
  std::array<float, kEntries> m_afTime{};
};

// Turns a received capture's raw controller units into display units, in
// place: velocity in RPM, position error in pulses, torque in percent.
// mask is the channel choice the capture was started with.
void ConvertProfileBlock(ProfileBlock& block, std::int32_t mask);
