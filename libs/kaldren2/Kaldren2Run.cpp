/*
 * Runs the current-loop variant of a recipe and packs the resulting filter into an eight-word
 * image. Execute handles the commands that differ here: Ident reads the measurement, identifies a
 * model and corrects it, and End builds the closed-loop polynomials. Complete depends on both, as
 * it uses the encoder counts and divider from Ident and the polynomials from End.
 */
#include "libs/kaldren2/Kaldren2Run.h"

#include <cmath>

#include "libs/kaldren/InputFile.h"
#include "libs/kaldren/ParameterImage.h"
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

constexpr std::int32_t kMissingInput = 256;
constexpr int kImageWords = 8;

}  // namespace

Kaldren2Run::Kaldren2Run(const ProjectFolder& project, RecipeReader& recipe, RunReport& report,
                         std::int32_t intDiv)
    : RecipeInterpreter(project, recipe, report, SolveLayout{false, 1}), intDiv_(intDiv) {}

bool Kaldren2Run::Execute(std::int32_t code) {
    switch (code) {
        case RecipeCodes::User:
        case RecipeCodes::QueltP:
        case RecipeCodes::QueltZ:
        case RecipeCodes::QueltM:
        case RecipeCodes::AdjKvout:
            recipe_.SkipToLineEnd();  // no prefilter, KVOUT or GEAR1 here
            return true;
        case RecipeCodes::Ident: Ident(); return true;
        case RecipeCodes::End: End(); return true;
        // False tells the caller that the command was not handled here.
        default: return false;
    }
}

void Kaldren2Run::Ident() {
    f << "****************** MEASUREMENTS **********************" << LineEnd << LineEnd;
    order_ = ReadOrder(HighestOrder);
    f << "Defined System Order = " << order_ << LineEnd;
    recipe_.ReadArgument();  // the longest sample time is QV's
    recipe_.ReadArgument();  // IntDiv too; read here, so it is never taken for a command
    const std::string path = project_.File("MEASDATA.TXT");
    InputFile file;
    if (!Kaldren2MeasData::Read(file, path, meas_)) {
        report_.Warn("");
        report_.Warn(file.Refusal("ERROR:  FILE NOT FOUND: " + path));
        throw TError(kMissingInput);
    }
    f << "Used U_MEAS by measurement: " << Fixed(meas_.uMeas, 7, 1) << LineEnd;
    // The divider from the file is stored in the member because CorrectModel and Divider read it
    // later; a nonzero value from the caller wins over the file.
    if (intDiv_ == 0) {
        intDiv_ = meas_.intDiv;
    }
    // Must be set before CorrectModel, which uses it as the d of its numerator: 8 for divider 1,
    // otherwise 2.
    Comtypes::DefZero = intDiv_ == 1 ? 8.0F : 2.0F;
    f << "Used IntDiv by measurement: " << intDiv_ << LineEnd;
    f << "Encodercounts per el. period: " << Integer(meas_.encoderCounts, 8) << LineEnd;
    f << "Used AC-Bandwidth by measurement: " << meas_.BandwidthLabel() << LineEnd << LineEnd;
    f << "Samples, measurement:" << LineEnd << LineEnd;
    for (int i = 1; i <= 4; ++i) {
        f << Integer(i, 5) << ":" << Fixed(meas_.samples[i - 1], 12, 2) << LineEnd;
    }
    f << LineEnd;
    Identify(order_, meas_.uMeas, meas_.samples);
    f << "********** CALCULATED TRANSFER FUNCTION **************" << LineEnd << LineEnd;
    Writes::Write_Transfer(f, B_, A_);
    f << LineEnd << "********** CORRECTED TRANSFER FUNCTION **************" << LineEnd << LineEnd;
    CorrectModel();
    Writes::Write_Transfer(f, B_, A_);
    SaveModel();
}

// The fixed structure whose step response of height U_MEAS passes through
// the third sample; the factor lists stay those of the identified model.
void Kaldren2Run::CorrectModel() {
    const double d = Comtypes::DefZero;
    const double y3 = meas_.samples[2];
    double c = 0.0;
    if (intDiv_ == 1) {
        // For a step of height U the model gives y(k) = 1.2 y(k-1) - 0.2 y(k-2) + c (u(k-1) + d
        // u(k-2)). Its first responses are cU, (2.2 + d)cU and (3.44 + 2.2d)cU, and the third is
        // set equal to y3. With d = 8 the factor is 21.04.
        c = y3 / ((2.2 * d + 3.44) * meas_.uMeas);
        A_ = Polynomium::Of({1.0, -1.2, 0.2});
    } else if (intDiv_ == 4) {
        // Here y(k) = y(k-1) + c (u(k-1) + d u(k-2)), which gives cU, (2 + d)cU and (3 + 2d)cU.
        // With d = 2, c is y3 / (7U). A change to A_ needs this factor derived anew.
        c = y3 / ((2.0 * d + 3.0) * meas_.uMeas);
        A_ = Polynomium::Of({1.0, -1.0, 0.0});
    } else {
        // Any other divider keeps the identified model unchanged.
        return;
    }
    // A uMeas of 0 makes c infinite or NaN, which must not get into B_.
    if (!std::isfinite(c)) {
        throw RunError("CORRECTED MODEL HAS NO FINITE GAIN");
    }
    B_ = Polynomium::Of({c, c * d});
}

void Kaldren2Run::End() {
    CollectForwardZeros();
    f << LineEnd;
    WritePolynomialSection("NUMBER OF FORWARD ZEROES: " + std::to_string(forwardZeros_.Degree) + ":",
                           forwardZeros_);
    f << LineEnd;
    WritePolynomialSection("NUMBER OF BACKWARD ZEROES:  " + std::to_string(backwardZeros_.Degree) + ":",
                           backwardZeros_);
    recipe_.Close();
    // Kept in members because Complete needs the roots of both after the commands have finished.
    closedLoopZeros_ = Product(forwardZeros_, B_);
    closedLoopPoles_ = Product(addClosedLoopPoles_, placedPoles_);
}

std::uint16_t Kaldren2Run::Divider() const {
    // A divider beyond 16 bits would wrap to another sample rate.
    if (intDiv_ < 1 || intDiv_ > 65535) {
        throw RunError("IntDiv = " + std::to_string(intDiv_) + " OUTSIDE 1 TO 65535");
    }
    return static_cast<std::uint16_t>(intDiv_);
}

void Kaldren2Run::Complete() {
    // The divider and the encoder counts, which divide word 7, are checked before anything is
    // written, so a bad value ends the run without a new PARAMS.BIN.
    const std::uint16_t divider = Divider();
    if (meas_.encoderCounts == 0) {
        throw RunError("ENCODER COUNTS PER ELECTRICAL PERIOD ARE 0");
    }
    ParameterImage image(kImageWords);
    // Word 0 is a snapshot: a bit set further down is in the value ITune returns but not in the
    // image.
    image[0] = report_.Flags();
    // Words 2 and 4 are checked before 3 and 5.
    if (ParameterImage::Fits(forwardZeros_, 0, 0, report_)) {
        image[1] = ParameterImage::Quantised(forwardZeros_.at(1), 4096.0, 7.99, report_);
    }
    const bool polesFit = ParameterImage::Fits(filterPoles_, 0, 2, report_);
    const bool zerosFit = ParameterImage::Fits(backwardZeros_, 0, 2, report_);
    // Pole coefficients 2 and 3 go to words 2 and 3, and zero coefficients 1 and 2 to words 4 and
    // 5. A polynomial that does not fit has its two words skipped.
    for (int k = 2; k <= 3; ++k) {
        if (polesFit) {
            image[k] = ParameterImage::Quantised(filterPoles_.at(k), -4096.0, 7.99, report_);
        }
        if (zerosFit) {
            image[k + 2] = ParameterImage::Quantised(backwardZeros_.at(k - 1), 64.0, 511.0, report_);
        }
    }
    // Taken from the quantised words, so that words 4, 5 and 6 add up to exactly 64, the scale of
    // the zeros, whatever the rounding did. With 40 and 10 in words 4 and 5 it is 14.
    image[6] = 64 - image[4] - image[5];
    report_.Finish();
    Phaseamp::CalcPhaseAmp(project_.Path(), divider, Roots(closedLoopZeros_), Roots(closedLoopPoles_));
    image[7] = ParameterImage::Round(-Comtypes::Phase98 / meas_.encoderCounts * 72680.0);
    image.Write(project_.File("PARAMS.BIN"));
}

}  // namespace kaldren
