#pragma once
#include <cstdint>

#include "libs/kaldren/ProjectFolder.h"
#include "libs/kaldren/RecipeReader.h"
#include "libs/kaldren/RunReport.h"
#include "libs/toolkit/Math.h"

namespace kaldren {

// How the two libraries lay out the report of SOLVE.
struct SolveLayout {
    bool formFeedBeforeRequirements = true;
    int emptyLinesAfterTotalZeros = 3;
};

// The recipe commands that Kaldren and kaldren2 execute alike; each library
// adds its own identification, end and remaining commands.
class RecipeInterpreter {
public:
    virtual ~RecipeInterpreter() = default;
    RecipeInterpreter(const RecipeInterpreter&) = delete;
    RecipeInterpreter& operator=(const RecipeInterpreter&) = delete;

    // Executes commands up to and including END.
    void RunCommands();

protected:
    RecipeInterpreter(const ProjectFolder& project, RecipeReader& recipe, RunReport& report,
                      SolveLayout layout);

    // The library's own commands; false for a code it passes over.
    virtual bool Execute(std::int32_t code) = 0;

    // IDENT's plant order, refused beyond what the measurement determines.
    std::int32_t ReadOrder(std::int32_t highest);
    // B, A and their factor lists from the step-response equations.
    void Identify(std::int32_t order, float u, const Comtypes::Vector& y);
    void SaveModel();
    // END: the backward zeros at unit gain, the other zeros forward.
    void CollectForwardZeros();

    Comtypes::Polynomium Product(const Comtypes::Polynomium& a, const Comtypes::Polynomium& b) const;
    Comtypes::roots_type Roots(const Comtypes::Polynomium& p) const;
    // "<title><degree>:", an empty line, the coefficients and the factors.
    void WritePolynomialSection(const std::string& title, const Comtypes::Polynomium& p);

    const ProjectFolder& project_;
    RecipeReader& recipe_;
    RunReport& report_;

    std::int32_t order_ = 0;
    std::int32_t filterOrder_ = 0;
    Comtypes::Polynomium fixedZeros_ = Comtypes::Polynomium::Neutral();
    Comtypes::Polynomium filterPoles_ = Comtypes::Polynomium::Neutral();
    Comtypes::Polynomium placedPoles_ = Comtypes::Polynomium::Neutral();
    Comtypes::Polynomium B_, A_, savedB_, savedA_;
    Comtypes::roots_type zeroList_, poleList_;
    Comtypes::Polynomium addZeros_, addPoles_, addClosedLoopPoles_;
    Comtypes::roots_type filterZeroList_;
    Comtypes::Polynomium backwardZeros_ = Comtypes::Polynomium::Neutral();
    Comtypes::Polynomium forwardZeros_ = Comtypes::Polynomium::Neutral();

private:
    bool ExecuteShared(std::int32_t code);
    void Reduce();
    void Split();
    void DampOsc();
    void Expect(Comtypes::Polynomium& saved, std::uint16_t bit, const char* line);
    void Solve();
    void CheckSolution();
    void WriteRootLoci(const Comtypes::Polynomium& num, const Comtypes::Polynomium& den) const;

    SolveLayout layout_;
};

}  // namespace kaldren
