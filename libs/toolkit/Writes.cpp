/*
 * Writes polynomials, factor lists and transfer functions as report text. Write_Transfer prints
 * numerator over denominator and then the factors of both, which it computes through Find_Roots
 * while writing.
 */
#include "libs/toolkit/Writes.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "libs/toolkit/Math.h"

namespace Writes {

std::string Fixed(double value, int width, int decimals) {
    std::ostringstream text;
    // Keeps the decimal point and leaves out digit grouping whatever the global locale is.
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(decimals) << std::setw(width) << value;
    return text.str();
}

void WritePolynf(std::ostream& out, const Comtypes::Polynomium& p) {
    for (int k = 1; k <= p.Degree + 1; ++k) {
        out << Fixed(p.at(k), 12, 6);
    }
}

void WriteRoots(std::ostream& out, const Comtypes::roots_type& roots) {
    out << LineEnd;
    for (int k = 1; k <= roots.Count; ++k) {
        out << "    (";
        WritePolynf(out, roots.at(k));
        out << " )" << LineEnd;
    }
    out << LineEnd << LineEnd;
}

void Write_Transfer(std::ostream& out, const Comtypes::Polynomium& num,
                    const Comtypes::Polynomium& den) {
    out << LineEnd;
    WritePolynf(out, num);
    out << LineEnd;
    // Twelve dashes for each denominator coefficient, the width WritePolynf gives a number: degree
    // 2 draws 36.
    for (int k = 0; k <= den.Degree; ++k) {
        out << "------------";
    }
    out << LineEnd;
    WritePolynf(out, den);
    out << LineEnd << LineEnd << LineEnd;
    Comtypes::roots_type roots;
    out << "Zeroes:" << LineEnd;
    // Find_Roots throws on a leading coefficient of 0 when the degree is above 0; the fraction has
    // been written to out by then.
    Math::Find_Roots(num, roots);
    WriteRoots(out, roots);
    out << LineEnd << "Poles: " << LineEnd;
    Math::Find_Roots(den, roots);
    WriteRoots(out, roots);
}

}  // namespace Writes
