#pragma once
#include <array>

namespace Comtypes {

// Unknowns the equation matrix holds: Kaldren builds with 16, kaldren2 with 8.
inline constexpr int MatrixUnknowns = QV_TOOLKIT_UNKNOWNS;

// A linear system stored column-wise: block j holds the coefficients of
// unknown j in every equation, the block after the last unknown the
// right-hand sides. Blocks and rows are 1-based.
class EquationMatrix {
public:
    static constexpr int Rows = MatrixUnknowns;
    static constexpr int Blocks = MatrixUnknowns + 1;

    double& at(int block, int row);
    double at(int block, int row) const;

    // Sets blocks 1..blocks, rows 1..rows to 0.
    void Clear(int blocks, int rows);
    void SwapRows(int a, int b, int blocks);

private:
    std::array<double, Blocks * Rows> values_{};
};

}  // namespace Comtypes
