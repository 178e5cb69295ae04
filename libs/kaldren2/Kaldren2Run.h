#pragma once
#include <cstdint>

#include "libs/kaldren/RecipeInterpreter.h"
#include "libs/kaldren2/Kaldren2MeasData.h"

namespace kaldren {

// One ITune: the current-loop filter designed by a recipe, with its report,
// warnings, root locus, frequency response and eight-word image.
class Kaldren2Run : public RecipeInterpreter {
public:
    Kaldren2Run(const ProjectFolder& project, RecipeReader& recipe, RunReport& report,
                std::int32_t intDiv);

    // After the commands: the image, the closing lines, PHASEAMP.TXT and
    // PARAMS.BIN.
    void Complete();

    static constexpr std::int32_t HighestOrder = 2;  // four samples

private:
    bool Execute(std::int32_t code) override;
    void Ident();
    void CorrectModel();
    void End();
    std::uint16_t Divider() const;

    std::int32_t intDiv_;
    Kaldren2MeasData meas_;
    Comtypes::Polynomium closedLoopZeros_, closedLoopPoles_;
};

}  // namespace kaldren
