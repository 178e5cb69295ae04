#pragma once
#include <string>

#include "libs/kaldren/kaldren.h"
#include "tests/libs/kaldren/ProjectSandbox.h"

namespace kaldren_test {

inline const std::string kMeasurement = QV_SOURCE_DIR "/tests/fixtures/libs/kaldren/MEASDATA.TXT";

// The design the expected values were computed for, with room for extra
// model commands after IDENT and extra compensation commands before END.
inline std::string DesignRecipe(const std::string& ident = "ident 2 40 1", const std::string& model = "",
                                const std::string& compensation = "") {
    return "; test design\n\nuser 7\n" + ident + "\n" + model +
           "filter 2\nplacep 1 -1\nplacer 1 -1.2 0.45\nplacer 1 -0.5\nplacer 1 -0.4\nsolve\n"
           "split 1 -0.72\nqueltp 1 -0.5\n" +
           compensation + "adjkvout 1\nend\n";
}

// The default arguments of the runs: dividers from the measurement, the
// prefilter fully cancelling, GEAR1 256.
inline std::uint16_t RunRecipe(std::int32_t outLoopDiv = 0, std::int32_t intDiv = 0) {
    return Exec_Recipe(outLoopDiv, intDiv, 0.5F, 1.0F, 256);
}

}  // namespace kaldren_test
