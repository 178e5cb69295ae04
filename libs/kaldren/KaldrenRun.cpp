/*
 * Carries out a recipe's commands, reports on them and turns the result into the parameter image.
 * State builds up in the member polynomials: Ident sets the plant model, the list commands
 * multiply factors into the compensations, and End scales the forward zeros and designs the
 * prefilter. Complete then writes the files from what End left, so it must follow the commands.
 * Polynomial coefficients count from 1, image words from 0.
 */
#include "libs/kaldren/KaldrenRun.h"

#include <cmath>

#include "libs/kaldren/InputFile.h"
#include "libs/kaldren/RecipeCodes.h"
#include "libs/kaldren/ReportNumbers.h"
#include "libs/kaldren/RunError.h"
#include "libs/kaldren/TError.h"
#include "libs/kaldren/TuneFlags.h"
#include "libs/toolkit/Phaseamp.h"
#include "libs/toolkit/Writes.h"

namespace kaldren {

namespace {

using Comtypes::f;
using Comtypes::Polynomium;
using Writes::Fixed;
using Writes::LineEnd;

// Parameter image slots: first and last word of each group.
constexpr int kForwardFirst = 1, kForwardLast = 6;
constexpr int kPolesFirst = 7, kPolesLast = 12;
constexpr int kBackwardFirst = 13, kBackwardLast = 16;
constexpr int kKvoutWord = 17;
constexpr int kPrefilterFirst = 18, kPrefilterLast = 28;
constexpr int kGear1Word = 29;
// Word 0 takes the report flags, and BuildImage sets nothing beyond the GEAR1 word.
constexpr int kImageWords = 32;

}  // namespace

KaldrenRun::KaldrenRun(const ProjectFolder& project, RecipeReader& recipe, RunReport& report,
                       const RecipeArguments& arguments)
    : RecipeInterpreter(project, recipe, report, SolveLayout{true, 3}), args_(arguments) {}

// Returns false for a code it does not handle and has then read none of its arguments. A handled
// command must read all of its own, or the rest would be taken for the next command.
bool KaldrenRun::Execute(std::int32_t code) {
    switch (code) {
        case RecipeCodes::User:
            recipe_.ReadArgument();
            f << "USER = " << recipe_.Word() << LineEnd << LineEnd;
            return true;
        case RecipeCodes::Ident: Ident(); return true;
        // The list is multiplied into what is already there, so repeated commands add factors.
        // AdjKvout, in contrast, replaces its target each time.
        case RecipeCodes::QueltP: compensatedPoles_ = Product(compensatedPoles_, recipe_.ReadList()); return true;
        case RecipeCodes::QueltZ: compensatedZeros_ = Product(compensatedZeros_, recipe_.ReadList()); return true;
        case RecipeCodes::QueltM: prefilter_ = Product(prefilter_, recipe_.ReadList()); return true;
        case RecipeCodes::AdjKvout: kvoutTarget_ = recipe_.ReadFirstOfList(); return true;
        case RecipeCodes::End: End(); return true;
        default: return false;
    }
}

// Reads the order and the measurement, settles the two dividers, then identifies and saves the
// model. The dividers chosen here are used again in PhaseAmpDivider.
void KaldrenRun::Ident() {
    f << "****************** MEASUREMENTS **********************" << LineEnd << LineEnd;
    order_ = ReadOrder(HighestOrder);
    f << "Defined System Order = " << order_ << LineEnd << LineEnd;
    recipe_.ReadArgument();  // the longest sample time is QV's
    recipe_.ReadArgument();  // IntDiv too; read here, so it is never taken for a command
    const std::string path = project_.File("MEASDATA.TXT");
    InputFile file;
    if (!KaldrenMeasData::Read(file, path, meas_)) {
        report_.Warn("");
        // The warnings go to the report before the throw, because the exception itself carries
        // only the flag.
        report_.Warn(file.Refusal("ERROR:  FILE NOT FOUND: " + path));
        throw TError(TuneFlags::FileNotFound);
    }
    f << "Used T_SOLL by measurement 1: " << Fixed(meas_.tSoll1, 7, 1) << LineEnd;
    f << "Used T_SOLL by measurement 2: " << Fixed(meas_.tSoll2, 7, 1) << LineEnd;
    // A divider of 0 from the caller means the one stored with the measurement; any other value
    // takes precedence over the file. The same holds for intDiv below.
    if (args_.outLoopDiv == 0) {
        args_.outLoopDiv = meas_.outLoopDiv;
    }
    f << "Used OutLoopDiv by measurement: " << args_.outLoopDiv << LineEnd;
    if (args_.intDiv == 0) {
        args_.intDiv = meas_.intDiv;
    }
    f << "Used IntDiv by measurement: " << args_.intDiv << LineEnd;
    f << "Used PeakCurrent by measurement: " << Fixed(meas_.peakCurrent, 5, 1) << " A" << LineEnd;
    f << "Used AC-Bandwidth by measurement: " << meas_.BandwidthLabel() << LineEnd << LineEnd << LineEnd;
    const float u = meas_.StepHeight();
    const Comtypes::Vector y = meas_.Response();
    WriteMeasurements(y, u);
    Identify(order_, u, y);
    f << '\f' << LineEnd;
    f << "***************** TRANSFER FUNCTION ******************" << LineEnd << LineEnd;
    Writes::Write_Transfer(f, B_, A_);
    SaveModel();
}

void KaldrenRun::WriteMeasurements(const Comtypes::Vector& y, float u) {
    for (int m = 0; m < 2; ++m) {
        f << "Samples, measurement " << m + 1 << ":" << LineEnd << LineEnd;
        for (int i = 1; i <= 10; ++i) {
            // Samples are numbered through both measurements: the first of measurement 2 is
            // printed as 11 and comes from sums[10].
            f << Integer(i + 10 * m, 5) << ":" << Fixed(meas_.sums[i - 1 + 10 * m], 12, 2) << LineEnd;
        }
        f << LineEnd;
    }
    f << "Torque1 - Torque2: " << Fixed(u, 7, 1) << LineEnd << LineEnd;
    f << "Samples, measurement 1 - 2:" << LineEnd << LineEnd;
    for (int i = 1; i <= 10; ++i) {
        f << Integer(i, 5) << ":" << Fixed(y[i - 1], 12, 2) << LineEnd;
    }
    f << LineEnd;
}

// The order matters: AdjustKvout rescales the collected forward zeros, and both the report
// sections and the prefilter design work on the rescaled ones.
void KaldrenRun::End() {
    CollectForwardZeros();
    AdjustKvout();
    WriteEndSections();
    DesignPrefilter();
    recipe_.Close();
}

void KaldrenRun::AdjustKvout() {
    // Written as a negation so that a NaN target also ends here, with the forward zeros unscaled
    // and the neutral factor 1024.
    if (!(kvoutTarget_ > 0.0F)) {
        kvout_ = 1024;
        return;
    }
    // The sum of the coefficients is the polynomial's value at z = 1. With a sum of 0.5 and a
    // target of 2, k is 4; the scaled coefficients then add up to 2 and kv becomes 256, so
    // coefficients times kv stay the same.
    const auto gainAtOne = static_cast<float>(forwardZeros_.SumOfCoefficients());
    const float k = kvoutTarget_ / gainAtOne;
    // A gain of 0 makes k infinite or NaN, which must not reach the coefficients.
    if (!std::isfinite(k) || k == 0.0F) {
        throw RunError("FORWARD ZEROES HAVE NO GAIN AT Z = 1");
    }
    for (int i = 1; i <= forwardZeros_.Degree + 1; ++i) {
        forwardZeros_.at(i) *= k;
    }
    double kv = 1024.0 / k;
    // The two scalings cancel, so x is the size of the first coefficient as it was before the loop
    // above.
    const double x = std::abs(forwardZeros_.at(1) * kv / 1024.0);
    if (x < 0.06) {
        report_.Warn("WARNING: Follow-error overflow expected: ");
        double r = 0.066 / x;
        // The correction sets how much of the full increase is applied. For x = 0.033 the full
        // factor is 2; a correction of 0.5 makes r 1.5, so a GEAR1 of 300 drops to 200 while KVOUT
        // grows by half and their product is kept.
        r = (r - 1.0) * args_.overflowCorrection + 1.0;
        const std::int32_t gear1 = ParameterImage::Round(args_.gear1 / r);
        report_.Warn("     Overflow Correction Factor = " + Fixed(args_.overflowCorrection, 5, 2));
        report_.Warn("     KVOUT increased by factor: " + Fixed(r, 6, 2));
        report_.Warn("     GEAR1 reduced from " + Integer(args_.gear1, 6) + " to " + Integer(gear1, 6));
        args_.gear1 = gear1;
        kv *= r;
    }
    // Tested after the overflow correction, so the limit also holds for an increased value.
    if (kv > 32000.0) {
        report_.Warn("ERROR: KVOUT = " + Fixed(kv, 12, 1) + "  ( TRUNCATED TO 32000 )");
        kvout_ = 32000;
        return;
    }
    kvout_ = ParameterImage::Round(kv);
}

void KaldrenRun::WriteEndSections() {
    f << LineEnd;
    WritePolynomialSection("NUMBER OF FORWARD ZEROES: " + std::to_string(forwardZeros_.Degree) + ":",
                           forwardZeros_);
    f << "KVOUT = " << kvout_ << LineEnd << "GEAR1 = " << args_.gear1 << LineEnd << LineEnd << LineEnd
      << LineEnd;
    WritePolynomialSection("NUMBER OF BACKWARD ZEROES:  " + std::to_string(backwardZeros_.Degree) + ":",
                           backwardZeros_);
    f << "BACKWARD ZEROES * 16:" << LineEnd << LineEnd;
    WriteSixteenths(backwardZeros_);
}

void KaldrenRun::DesignPrefilter() {
    f << '\f' << "********************** PREFILTER ************************" << LineEnd << LineEnd;
    // Both products are kept as members because Complete needs their roots again for the phase and
    // amplitude calculation.
    closedLoopZeros_ = Product(forwardZeros_, B_);
    closedLoopPoles_ = Product(addClosedLoopPoles_, placedPoles_);
    const Comtypes::roots_type zeroRoots = Roots(closedLoopZeros_);
    const Comtypes::roots_type poleRoots = Roots(closedLoopPoles_);
    WritePolynomialSection("NUMBER OF CLOSED LOOP ZEROES: " + std::to_string(closedLoopZeros_.Degree),
                           closedLoopZeros_);
    f << LineEnd;
    WritePolynomialSection("NUMBER OF CLOSED LOOP POLES: " + std::to_string(closedLoopPoles_.Degree),
                           closedLoopPoles_);
    f << LineEnd;
    // Reported before the design call, because prefilter_ still holds the manual factors here and
    // the finished prefilter is read from the same member afterwards.
    const std::pair<const char*, const Polynomium*> compensations[] = {
        {"COMPENSATED POLES: ", &compensatedPoles_},
        {"COMPENSATED ZEROES: ", &compensatedZeros_},
        {"COMPENSATED MANUALLY: ", &prefilter_}};
    for (const auto& [title, p] : compensations) {
        f << title << p->Degree << ":" << LineEnd << LineEnd;
        Writes::WritePolynf(f, *p);
        f << LineEnd << LineEnd;
    }
    Math::DesignPrefilter(compensatedZeros_, compensatedPoles_, zeroRoots, args_.prefilterFraction,
                          poleRoots, prefilter_);
    f << "PREFILTER:" << LineEnd << LineEnd;
    Writes::WritePolynf(f, prefilter_);
    f << LineEnd;
    Writes::WriteRoots(f, Roots(prefilter_));
    f << LineEnd << "PREFILTER * 16:" << LineEnd << LineEnd;
    WriteSixteenths(prefilter_);
}

// round(16 c) for all coefficients but the last, then what makes them sum
// to 16; huge coefficients need the sum in 64 bits.
void KaldrenRun::WriteSixteenths(const Polynomium& p) {
    std::int64_t sum = 0;
    for (int k = 1; k <= p.Degree; ++k) {
        const std::int32_t word = ParameterImage::Round(16.0 * p.at(k));
        f << Integer(word, 12);
        sum += word;
    }
    // For 1.04, -0.53 and 0.49 the words are 17, -8 and 16 - 9 = 7, although 0.49 alone would
    // round to 8. A polynomial of degree 0 gives the single word 16.
    f << Integer(16 - sum, 12) << LineEnd << LineEnd << LineEnd;
}

// Puts coefficient fromCoefficient into firstWord and the following ones after it. The words are
// added to sum, which the caller has to clear before each group whose last word depends on it.
void KaldrenRun::StoreCoefficients(ParameterImage& image, int firstWord, const Polynomium& p,
                                   int fromCoefficient, int toCoefficient, double scale, double limit,
                                   std::int32_t& sum) {
    for (int k = fromCoefficient; k <= toCoefficient; ++k) {
        const std::int32_t word = ParameterImage::Quantised(p.at(k), scale, limit, report_);
        image[firstWord + k - fromCoefficient] = word;
        sum += word;
    }
}

ParameterImage KaldrenRun::BuildImage() {
    ParameterImage image(kImageWords);
    std::int32_t sum = 0;
    // Six words hold the coefficients of a polynomial up to degree 5. A group that does not fit is
    // left out of the image.
    if (ParameterImage::Fits(forwardZeros_, 0, kForwardLast - kForwardFirst, report_)) {
        StoreCoefficients(image, kForwardFirst, forwardZeros_, 1, forwardZeros_.Degree + 1, 4096.0,
                          7.99, sum);
    }
    const int m = filterPoles_.Degree;
    if (ParameterImage::Fits(filterPoles_, 1, kPolesLast - kPolesFirst + 1, report_)) {
        sum = 0;
        // The first coefficient is not stored, and the last word is not quantised but derived
        // below.
        StoreCoefficients(image, kPolesFirst, filterPoles_, 2, m, 4096.0, 7.99, sum);
        // The words are stored negated, while sum keeps the original signs. For coefficients 1,
        // -1.5 and 0.5, sum is -6144, the first word becomes 6144 and the last 4096 - 6144 =
        // -2048; together they make 4096.
        for (int w = kPolesFirst; w < kPolesFirst + m - 1; ++w) {
            image[w] = -image[w];
        }
        image[kPolesFirst + m - 1] = 4096 + sum;  // the quantised poles keep their root at z = 1
    }
    const std::pair<int, const Polynomium*> sixteenthGroups[] = {
        {kBackwardFirst, &backwardZeros_}, {kPrefilterFirst, &prefilter_}};
    for (const auto& [first, p] : sixteenthGroups) {
        const int last = first == kBackwardFirst ? kBackwardLast : kPrefilterLast;
        if (ParameterImage::Fits(*p, 0, last - first, report_)) {
            sum = 0;
            StoreCoefficients(image, first, *p, 1, p->Degree, 16.0, 2047.0, sum);
            // The last coefficient is replaced by the remainder, as in WriteSixteenths, so the
            // group adds up to exactly 16 despite the rounding.
            image[first + p->Degree] = 16 - sum;
        }
    }
    // Read after the groups are stored, since Fits and Quantised are given the report and flags
    // raised there belong in the image.
    image[0] = report_.Flags();
    image[kKvoutWord] = kvout_;
    image[kGear1Word] = args_.gear1;
    return image;
}

std::uint16_t KaldrenRun::PhaseAmpDivider() const {
    // Multiplied in 64 bits so that the range test sees the true product: 300 * 300 is 90000,
    // which 16 bits would turn into 24464.
    const long long n = static_cast<long long>(args_.outLoopDiv) * args_.intDiv;
    // A product beyond 16 bits would wrap to another sample rate.
    if (n < 1 || n > 65535) {
        throw RunError("OutLoopDiv * IntDiv = " + std::to_string(n) + " OUTSIDE 1 TO 65535");
    }
    return static_cast<std::uint16_t>(n);
}

void KaldrenRun::Complete() {
    // Computed first, so that dividers out of range throw before the report is finished or a file
    // is written.
    const std::uint16_t divider = PhaseAmpDivider();
    const ParameterImage image = BuildImage();
    // BuildImage can still add to the report, so the report is finished only after it.
    report_.Finish();
    image.Write(project_.File("PARAMS.BIN"));
    Phaseamp::CalcPhaseAmp(project_.Path(), divider, Roots(prefilter_),
                           Roots(closedLoopZeros_), Roots(closedLoopPoles_));
}

}  // namespace kaldren
