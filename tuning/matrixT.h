#pragma once
#include <vector>

#include "tuning/matrix_error.h"

namespace math {

// A small dense matrix with a Gauss solver, sized for the auto-tune systems.
// Rows are separate blocks, so a pivot exchange swaps two rows without copying.
template <class T>
class matrixT {
public:
  matrixT(unsigned rows, unsigned cols);
  matrixT(const matrixT& other) = default;
  matrixT& operator=(const matrixT& other) { return Assign(other); }

  T& operator()(unsigned row, unsigned col);
  const T& operator()(unsigned row, unsigned col) const;

  unsigned Rows() const { return m_nRows; }
  unsigned Cols() const { return m_nCols; }

  matrixT& Assign(const matrixT& other);
  // Keeps the elements that existed and zeroes the new ones.
  void SetSize(unsigned rows, unsigned cols);
  // Keeps the overlapping block; new elements are undefined.
  void Resize(unsigned rows, unsigned cols);

  // X with this * X = B; throws matrix_error when the sizes do not fit or a
  // pivot column is all zero.
  matrixT Solve(const matrixT& B) const;

private:
  int FindPivot(unsigned column);
  void EliminateBelow(unsigned k);
  void CheckIndex(unsigned row, unsigned col) const;

  std::vector<std::vector<T>> m_ppRows;
  unsigned m_nRows = 0;
  unsigned m_nCols = 0;
};

extern template class matrixT<float>;

}  // namespace math
