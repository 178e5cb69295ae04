#pragma once
#include <cstdint>
#include <string>

#include "libs/toolkit/Math.h"
#include "platform/AtomicFileWriter.h"

// The closed-loop frequency response of a finished design, PHASEAMP.TXT.
namespace Phaseamp {

using Math::Complex;
using Comtypes::roots_type;

double PointDist(const Complex& a, const Complex& b);
double AmplitudeAt(const Complex& z, const roots_type& roots);
// Degrees, -90..270.
double AngleDeg(const Complex& z, const Complex& r);
double PhaseAt(const Complex& z, const roots_type& roots);

// Kaldren: n is OutLoopDiv * IntDiv of the run.
void CalcPhaseAmp(const std::string& dir, std::uint16_t n, const roots_type& prefilter,
                  const roots_type& closedLoopZeros, const roots_type& closedLoopPoles);
// kaldren2: also sets Comtypes::Phase98.
void CalcPhaseAmp(const std::string& dir, std::uint16_t intDiv, const roots_type& zeros,
                  const roots_type& poles);

// Shared by both forms.
void OpenPhaseAmpFile(const std::string& dir, platform::AtomicFileWriter& out);
// num / den, refusing a point on a pole.
double AmplitudeRatio(double num, double den);
// Into -360..360; 360 itself stays.
double WrappedPhase(double degrees);
void WritePhaseAmpLine(std::ostream& out, double frequency, double amplitude, double phase);
void ClosePhaseAmpFile(platform::AtomicFileWriter& out);

}  // namespace Phaseamp
