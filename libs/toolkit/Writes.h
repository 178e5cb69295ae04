#pragma once
#include <ostream>
#include <string>

#include "libs/toolkit/Comtypes.h"

// The report writers; the runs pass Comtypes::f.
namespace Writes {

inline constexpr const char* LineEnd = "\r\n";

// value in fixed-point with `decimals` decimals, right-aligned in `width`
// characters; the field grows when the value needs more.
std::string Fixed(double value, int width, int decimals);

void WritePolynf(std::ostream& out, const Comtypes::Polynomium& p);
void WriteRoots(std::ostream& out, const Comtypes::roots_type& roots);
void Write_Transfer(std::ostream& out, const Comtypes::Polynomium& num,
                    const Comtypes::Polynomium& den);

}  // namespace Writes
