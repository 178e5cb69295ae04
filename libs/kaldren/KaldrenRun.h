#pragma once
#include <cstdint>

#include "libs/kaldren/KaldrenMeasData.h"
#include "libs/kaldren/ParameterImage.h"
#include "libs/kaldren/RecipeInterpreter.h"

namespace kaldren {

// The arguments of Exec_Recipe.
struct RecipeArguments {
    std::int32_t outLoopDiv = 0;
    std::int32_t intDiv = 0;
    float prefilterFraction = 0.0F;
    float overflowCorrection = 0.0F;
    std::int32_t gear1 = 0;
};

// One Exec_Recipe: the position filter designed by a recipe, with its
// report, warnings, root locus, frequency response and parameter image.
class KaldrenRun : public RecipeInterpreter {
public:
    KaldrenRun(const ProjectFolder& project, RecipeReader& recipe, RunReport& report,
               const RecipeArguments& arguments);

    // After the commands: the image, the closing lines, PARAMS.BIN and
    // PHASEAMP.TXT.
    void Complete();

    static constexpr std::int32_t HighestOrder = 5;  // ten differences of the two measurements

private:
    bool Execute(std::int32_t code) override;
    void Ident();
    void WriteMeasurements(const Comtypes::Vector& y, float u);
    void End();
    void AdjustKvout();
    void WriteEndSections();
    void DesignPrefilter();
    ParameterImage BuildImage();
    void StoreCoefficients(ParameterImage& image, int firstWord, const Comtypes::Polynomium& p,
                           int fromCoefficient, int toCoefficient, double scale, double limit,
                           std::int32_t& sum);
    void WriteSixteenths(const Comtypes::Polynomium& p);
    std::uint16_t PhaseAmpDivider() const;

    RecipeArguments args_;
    KaldrenMeasData meas_;
    Comtypes::Polynomium compensatedZeros_ = Comtypes::Polynomium::Neutral();
    Comtypes::Polynomium compensatedPoles_ = Comtypes::Polynomium::Neutral();
    Comtypes::Polynomium prefilter_ = Comtypes::Polynomium::Neutral();
    Comtypes::Polynomium closedLoopZeros_, closedLoopPoles_;
    float kvoutTarget_ = 0.0F;
    std::int32_t kvout_ = 1024;
};

}  // namespace kaldren
