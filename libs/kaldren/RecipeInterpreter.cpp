/*
 * Runs a recipe command by command, building up a filter design in the members. Identify supplies
 * B_, A_ and their root lists; Reduce shrinks them, the PLACE commands and DampOsc multiply
 * factors into the requirements, and Solve computes the missing filter parts from both. Split and
 * CollectForwardZeros then share out the zeros that Solve leaves. State carries over from one
 * command to the next, so their order in the recipe matters. Report text goes to the toolkit's
 * shared stream f, while doubtful results are flagged in report_.
 */
#include "libs/kaldren/RecipeInterpreter.h"

#include <cmath>

#include "libs/kaldren/PlantIdentification.h"
#include "libs/kaldren/RecipeCodes.h"
#include "libs/kaldren/RunError.h"
#include "libs/kaldren/TuneFlags.h"
#include "libs/toolkit/Writes.h"
#include "platform/AtomicFileWriter.h"

namespace kaldren {

namespace {

using Comtypes::f;
using Comtypes::Polynomium;
using Comtypes::roots_type;
using Writes::LineEnd;

void WriteRootsSection(const std::string& heading, const roots_type& roots) {
    f << heading;
    Writes::WriteRoots(f, roots);
}

void Append(roots_type& to, const roots_type& from) {
    for (int k = 1; k <= from.Count; ++k) {
        to.Append(from.at(k));
    }
}

}  // namespace

RecipeInterpreter::RecipeInterpreter(const ProjectFolder& project, RecipeReader& recipe,
                                     RunReport& report, SolveLayout layout)
    : project_(project), recipe_(recipe), report_(report), layout_(layout) {}

// Shared commands are tried first and the rest go to the derived class, END included, so its
// closing work is done before the loop returns. A recipe without END leaves through the RunError
// of ReadCommand.
void RecipeInterpreter::RunCommands() {
    for (;;) {
        const std::int32_t code = recipe_.ReadCommand();
        if (!ExecuteShared(code)) {
            Execute(code);
        }
        if (code == RecipeCodes::End) {
            return;
        }
    }
}

bool RecipeInterpreter::ExecuteShared(std::int32_t code) {
    switch (code) {
        case RecipeCodes::Reduce: Reduce(); return true;
        case RecipeCodes::Filter:
            recipe_.ReadArgument();
            filterOrder_ = recipe_.Word();
            f << LineEnd << LineEnd;
            return true;
        // The PLACE commands multiply their list into what is already there, so repeated commands
        // add factors: two first-order lists give degree 2.
        case RecipeCodes::PlaceZ: fixedZeros_ = Product(fixedZeros_, recipe_.ReadList()); return true;
        case RecipeCodes::PlaceP: filterPoles_ = Product(filterPoles_, recipe_.ReadList()); return true;
        case RecipeCodes::PlaceR: placedPoles_ = Product(placedPoles_, recipe_.ReadList()); return true;
        case RecipeCodes::Split: Split(); return true;
        case RecipeCodes::DampOsc: DampOsc(); return true;
        case RecipeCodes::ExpectZ:
            Expect(savedB_, TuneFlags::ExpectedZeroNotFound, TuneFlags::ExpectedZeroNotFoundText);
            return true;
        case RecipeCodes::ExpectP:
            Expect(savedA_, TuneFlags::ExpectedPoleNotFound, TuneFlags::ExpectedPoleNotFoundText);
            return true;
        case RecipeCodes::Solve: Solve(); return true;
        default: return false;
    }
}

std::int32_t RecipeInterpreter::ReadOrder(std::int32_t highest) {
    recipe_.ReadArgument();
    const std::int32_t order = recipe_.Word();
    if (order < 1 || order > highest) {
        throw RunError("SYSTEM ORDER " + std::to_string(order) +
                       " NOT SUPPORTED BY THE MEASUREMENT (1 TO " + std::to_string(highest) + ")");
    }
    return order;
}

void RecipeInterpreter::Identify(std::int32_t order, float u, const Comtypes::Vector& y) {
    // The polynomials and their root lists are set together because Reduce and DampOsc work on the
    // lists, but Solve on B_ and A_.
    IdentifyPlant(order, u, y, B_, A_);
    zeroList_ = Roots(B_);
    poleList_ = Roots(A_);
}

void RecipeInterpreter::SaveModel() {
    savedB_ = B_;
    savedA_ = A_;
}

Polynomium RecipeInterpreter::Product(const Polynomium& a, const Polynomium& b) const {
    Polynomium product;
    Math::PolMul(a, b, product);
    return product;
}

roots_type RecipeInterpreter::Roots(const Polynomium& p) const {
    roots_type roots;
    Math::Find_Roots(p, roots);
    return roots;
}

void RecipeInterpreter::WritePolynomialSection(const std::string& heading, const Polynomium& p) {
    f << heading << LineEnd << LineEnd;
    Writes::WritePolynf(f, p);
    f << LineEnd;
    Writes::WriteRoots(f, Roots(p));
}

void RecipeInterpreter::Reduce() {
    // The root list holds no gain, so the leading coefficient is kept before B_ is rebuilt from
    // its roots.
    const auto gain = static_cast<float>(B_.at(1));
    recipe_.ReadArgument();
    const std::int32_t count = recipe_.Word();
    // No model has more roots to cancel; a count far beyond that would run
    // for billions of rounds and overflow the order.
    if (count < 0 || count > Comtypes::MaxDegree) {
        throw RunError("REDUCTION BY ORDER " + std::to_string(count) + " NOT SUPPORTED");
    }
    const float tolerance = recipe_.ReadFirstOfList();
    for (std::int32_t i = 0; i < count; ++i) {
        if (!Math::Reduce(zeroList_, poleList_, tolerance)) {
            report_.Flag(TuneFlags::ReductionNotPossible, TuneFlags::ReductionNotPossibleText);
        }
    }
    order_ -= count;
    Math::MulRoots(gain, zeroList_, B_);
    Math::MulRoots(1.0F, poleList_, A_);
    f << LineEnd << LineEnd << "Reduction by order " << count << ":" << LineEnd << LineEnd;
    Writes::Write_Transfer(f, B_, A_);
    SaveModel();
}

// Splits a factor of degree 1 or 2, given as two or three values, out of filterZeroList_ for
// backwardZeros_. Solve sets both afresh, so a SPLIT placed before SOLVE has no lasting effect.
void RecipeInterpreter::Split() {
    const Polynomium target = recipe_.ReadList();
    if (target.Degree < 1 || target.Degree > 2) {
        throw RunError("SPLIT NEEDS A FIRST- OR SECOND-ORDER FACTOR");
    }
    Math::SplitOut(target, filterZeroList_, backwardZeros_);
}

// Adds a scaled copy of a plant oscillation to the wanted closed-loop poles. The first three
// values tell FindOsc what to look for among the plant poles; the fourth is the scale r.
void RecipeInterpreter::DampOsc() {
    const Polynomium list = recipe_.ReadList();
    if (list.Degree != 3) {
        throw RunError("DAMPOSC NEEDS FOUR VALUES");
    }
    const double r = list.at(4);
    Polynomium found;
    Math::FindOsc(Polynomium::Of({list.at(1), list.at(2), list.at(3)}), poleList_, found);
    // Scaling the coefficients by 1, r and r squared multiplies both roots by r: with r = 0.5, z^2
    // - 1.6z + 0.8 becomes z^2 - 0.8z + 0.2.
    found.at(2) *= r;
    found.at(3) *= r * r;
    placedPoles_ = Product(placedPoles_, found);
}

void RecipeInterpreter::Expect(Polynomium& saved, std::uint16_t bit, const char* line) {
    Polynomium expected = recipe_.ReadList();
    // The last value is the tolerance. For 1, -0.5, 0.01 the degree drops from 2 to 1, leaving z -
    // 0.5, and ClearUnused then wipes the 0.01 still stored behind it.
    const auto tolerance = static_cast<float>(expected.at(expected.Degree + 1));
    --expected.Degree;
    if (expected.Degree < 1) {
        return;  // only a tolerance: nothing is expected
    }
    expected.ClearUnused();
    roots_type plant = Roots(saved);
    roots_type wanted = Roots(expected);
    // A plant without such roots has none to match.
    if (plant.Count == 0 || !Math::Reduce(wanted, plant, tolerance)) {
        report_.Flag(bit, line);
    }
    // Stores the roots left after matching, so the next EXPECT of this kind searches only those.
    // The leading coefficient becomes 1; B_ and A_ are not touched.
    Math::MulRoots(1.0F, plant, saved);
}

// Prints the requirements, computes the missing parts, then prints and stores the result. The
// requirements come out before filterPoles_ takes in addPoles_, so the report shows the given
// poles apart from the computed ones.
void RecipeInterpreter::Solve() {
    if (layout_.formFeedBeforeRequirements) {
        f << '\f';
    }
    f << "******************** REQUIREMENTS ********************" << LineEnd << LineEnd;
    f << "FILTERORDER = " << filterOrder_ << LineEnd << LineEnd;
    WriteRootsSection("Number of Fixed Zeroes: " + std::to_string(fixedZeros_.Degree) + ":",
                      Roots(fixedZeros_));
    WriteRootsSection("Number of Fixed Poles:  " + std::to_string(filterPoles_.Degree) + ":",
                      Roots(filterPoles_));
    WriteRootsSection("Number of Closed Loop Poles:  " + std::to_string(placedPoles_.Degree) + ":",
                      Roots(placedPoles_));
    // A reduction that removed more than the model held leaves no plant of this order.
    if (A_.Degree != order_ || B_.Degree >= A_.Degree) {
        throw RunError("PLANT MODEL DOES NOT MATCH SYSTEM ORDER " + std::to_string(order_));
    }
    Math::SolveUnknownFilter(order_, filterOrder_, fixedZeros_, filterPoles_, B_, A_, placedPoles_,
                             addZeros_, addPoles_, addClosedLoopPoles_);
    f << "******************* SOLUTION *************************" << LineEnd << LineEnd;
    WriteRootsSection("Number of Additional Zeroes: " + std::to_string(addZeros_.Degree) + ":",
                      Roots(addZeros_));
    WriteRootsSection("Number of Additional Poles:  " + std::to_string(addPoles_.Degree) + ":",
                      Roots(addPoles_));
    WriteRootsSection("Number of Additional Closed Loop Poles:  " +
                          std::to_string(addClosedLoopPoles_.Degree) + ":",
                      Roots(addClosedLoopPoles_));
    CheckSolution();
    f << '\f' << "**************** IMPLEMENTATION **********************" << LineEnd << LineEnd;
    filterPoles_ = Product(filterPoles_, addPoles_);
    WritePolynomialSection("TOTAL FILTER POLES: " + std::to_string(filterPoles_.Degree), filterPoles_);
    const Polynomium totalZeros = Product(fixedZeros_, addZeros_);
    f << "TOTAL FILTER ZEROES: " << totalZeros.Degree << LineEnd << LineEnd;
    Writes::WritePolynf(f, totalZeros);
    f << LineEnd;
    for (int i = 0; i < layout_.emptyLinesAfterTotalZeros; ++i) {
        f << LineEnd;
    }
    WriteRootLoci(Product(totalZeros, B_), Product(filterPoles_, A_));
    // A root list has no gain, so the leading coefficient of addZeros_ is kept as a constant
    // polynomial until CollectForwardZeros passes it on. With no SPLIT and a value of 2.5,
    // backwardZeros_ ends as 1 and the forward zeros get gain 2.5.
    backwardZeros_ = Polynomium::Of({addZeros_.at(1)});
    filterZeroList_ = Roots(fixedZeros_);
    Append(filterZeroList_, Roots(addZeros_));
}

// Only sets flags, so Solve goes on to its implementation section whatever is found.
void RecipeInterpreter::CheckSolution() {
    if (Math::WarnErr(addZeros_) || Math::WarnErr(fixedZeros_)) {
        report_.Flag(TuneFlags::FilterZeroOutside, TuneFlags::FilterZeroOutsideText);
    }
    if (Math::WarnErr(addPoles_) || Math::WarnErr(filterPoles_)) {
        report_.Flag(TuneFlags::FilterPoleOutside, TuneFlags::FilterPoleOutsideText);
    }
    if (Math::WarnErr(addClosedLoopPoles_) || Math::WarnErr(placedPoles_)) {
        report_.Flag(TuneFlags::ClosedLoopPoleOutside, TuneFlags::ClosedLoopPoleOutsideText);
    }
    if (Math::SignErr(addZeros_)) {
        report_.Flag(TuneFlags::ClosedLoopSignNegative, TuneFlags::ClosedLoopSignNegativeText);
    }
}

// Writes the numerator, then the denominator, each as its degree followed by degree + 1
// coefficients: degree 2 takes four lines. The degree shows where the second polynomial starts.
void RecipeInterpreter::WriteRootLoci(const Polynomium& num, const Polynomium& den) const {
    const std::string path = project_.File("ROOTLOCI.TXT");
    platform::AtomicFileWriter out(path);
    for (const Polynomium* p : {&num, &den}) {
        out << p->Degree << LineEnd;
        for (int k = 1; k <= p->Degree + 1; ++k) {
            out << Writes::Fixed(p->at(k), 15, 8) << LineEnd;
        }
    }
    if (!out.Commit()) {
        throw RunError("ERROR WRITING " + path);
    }
}

// Moves the gain of the backward zeros to the forward ones. For 2.5z - 0.5 the sum s is 2, the
// backward part becomes 1.25z - 0.25, which is 1 at z = 1, and forwardZeros_ is built with gain 2.
void RecipeInterpreter::CollectForwardZeros() {
    const double s = backwardZeros_.SumOfCoefficients();
    // At z = 1 a polynomial equals the sum of its coefficients; a zero sum, as from z - 1, cannot
    // be divided out.
    if (s == 0.0 || !std::isfinite(s)) {
        throw RunError("BACKWARD ZEROES HAVE NO GAIN AT Z = 1");
    }
    for (int k = 1; k <= backwardZeros_.Degree + 1; ++k) {
        backwardZeros_.at(k) /= s;
    }
    Math::MulRoots(static_cast<float>(s), filterZeroList_, forwardZeros_);
}

}  // namespace kaldren
