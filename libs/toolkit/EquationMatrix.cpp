/*
 * Maps 1-based block and row numbers onto one flat array and refuses positions outside it. Clear
 * and SwapRows go through the same check as single accesses.
 */
#include "libs/toolkit/EquationMatrix.h"

#include <string>
#include <utility>

#include "libs/toolkit/ToolkitError.h"

namespace Comtypes {

namespace {

int IndexOf(int block, int row) {
    if (block < 1 || block > EquationMatrix::Blocks || row < 1 || row > EquationMatrix::Rows) {
        throw ToolkitError("equation matrix holds at most " + std::to_string(MatrixUnknowns) +
                           " unknowns");
    }
    // With 16 rows, block 2, row 3 is element 1 * 16 + 2 = 18.
    return (block - 1) * EquationMatrix::Rows + (row - 1);
}

}  // namespace

double& EquationMatrix::at(int block, int row) { return values_[IndexOf(block, row)]; }

double EquationMatrix::at(int block, int row) const { return values_[IndexOf(block, row)]; }

// Cells outside the given area keep their values from the previous system.
void EquationMatrix::Clear(int blocks, int rows) {
    for (int j = 1; j <= blocks; ++j) {
        for (int i = 1; i <= rows; ++i) {
            at(j, i) = 0.0;
        }
    }
}

void EquationMatrix::SwapRows(int a, int b, int blocks) {
    for (int j = 1; j <= blocks; ++j) {
        std::swap(at(j, a), at(j, b));
    }
}

}  // namespace Comtypes
