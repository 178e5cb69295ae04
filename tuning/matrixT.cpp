/*
 * Dense matrix storage with Gaussian elimination. Solve works on a widened copy holding the matrix
 * and the right-hand sides, so neither operand changes; FindPivot and EliminateBelow reduce that
 * copy column by column before back substitution. m_nRows and m_nCols must match the row vectors
 * at all times, because the inner loops index without checks.
 */
#include "tuning/matrixT.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace math {

template <class T>
matrixT<T>::matrixT(unsigned rows, unsigned cols)
    : m_ppRows(rows, std::vector<T>(cols)), m_nRows(rows), m_nCols(cols) {}

template <class T>
void matrixT<T>::CheckIndex(unsigned row, unsigned col) const {
  if (row >= m_nRows || col >= m_nCols) throw matrix_error("matrixT::operator(): Index out of range!");
}

template <class T>
T& matrixT<T>::operator()(unsigned row, unsigned col) {
  CheckIndex(row, col);
  return m_ppRows[row][col];
}

template <class T>
const T& matrixT<T>::operator()(unsigned row, unsigned col) const {
  CheckIndex(row, col);
  return m_ppRows[row][col];
}

template <class T>
matrixT<T>& matrixT<T>::Assign(const matrixT& other) {
  if (this == &other) return *this;
  if (m_nRows != other.m_nRows || m_nCols != other.m_nCols) Resize(other.m_nRows, other.m_nCols);
  for (unsigned i = 0; i < m_nRows; ++i) std::copy_n(other.m_ppRows[i].begin(), m_nCols, m_ppRows[i].begin());
  return *this;
}

template <class T>
void matrixT<T>::SetSize(unsigned rows, unsigned cols) {
  // Read before Resize overwrites them: growing 2x2 to 3x3 must clear rows 0 and 1 from column 2,
  // but row 2 from column 0.
  const unsigned oldRows = m_nRows;
  const unsigned oldCols = m_nCols;
  if (rows != m_nRows || cols != m_nCols) Resize(rows, cols);
  for (unsigned i = 0; i < rows; ++i) {
    const unsigned firstNew = i < oldRows ? std::min(oldCols, cols) : 0;
    std::fill(m_ppRows[i].begin() + firstNew, m_ppRows[i].end(), T(0));
  }
}

template <class T>
void matrixT<T>::Resize(unsigned rows, unsigned cols) {
  if (rows == m_nRows && cols == m_nCols) return;
  // Built before any member changes, so a failed allocation leaves the matrix as it was.
  std::vector<std::vector<T>> fresh(rows, std::vector<T>(cols));
  const unsigned keepRows = std::min(m_nRows, rows);
  const unsigned keepCols = std::min(m_nCols, cols);
  for (unsigned i = 0; i < keepRows; ++i) std::copy_n(m_ppRows[i].begin(), keepCols, fresh[i].begin());
  m_ppRows = std::move(fresh);
  m_nRows = rows;
  m_nCols = cols;
}

// The row with the largest magnitude in the column, the first of equal ones;
// -1 when the column is zero from the diagonal down.
template <class T>
int matrixT<T>::FindPivot(unsigned column) {
  double best = -1.0;
  unsigned row = column;
  for (unsigned i = column; i < m_nRows; ++i) {
    const double magnitude = std::fabs(m_ppRows[i][column]);
    if (magnitude > best && magnitude != 0.0) {
      best = magnitude;
      row = i;
    }
  }
  if (m_ppRows[row][column] == T(0)) return -1;
  // 0 means no exchange was needed; a swapped row is always below the diagonal, so its index is at
  // least 1.
  if (row == column) return 0;
  std::swap(m_ppRows[row], m_ppRows[column]);
  return static_cast<int>(row);
}

template <class T>
void matrixT<T>::EliminateBelow(unsigned k) {
  std::vector<T>& pivotRow = m_ppRows[k];
  // Copied, because the first pass of the loop turns pivotRow[k] into 1. Columns left of k are
  // already zero and are skipped.
  const T divisor = pivotRow[k];
  for (unsigned j = k; j < m_nCols; ++j) pivotRow[j] /= divisor;
  for (unsigned i = k + 1; i < m_nRows; ++i) {
    std::vector<T>& row = m_ppRows[i];
    const T factor = row[k];
    for (unsigned j = k; j < m_nCols; ++j) row[j] -= factor * pivotRow[j];
  }
}

template <class T>
matrixT<T> matrixT<T>::Solve(const matrixT& B) const {
  const unsigned n = m_nRows;
  const unsigned m = m_nCols;
  const unsigned q = B.m_nCols;
  if (n != m || m != B.m_nRows) throw matrix_error("matrixT::Solve():Inconsistent matrices!");

  matrixT work(n, m + q);
  for (unsigned i = 0; i < n; ++i) {
    std::copy_n(m_ppRows[i].begin(), m, work.m_ppRows[i].begin());
    std::copy_n(B.m_ppRows[i].begin(), q, work.m_ppRows[i].begin() + m);
  }
  for (unsigned k = 0; k < n; ++k) {
    if (work.FindPivot(k) == -1) throw matrix_error("matrixT::Solve(): Singular matrix!");
    work.EliminateBelow(k);
  }

  matrixT X(B.m_nRows, q);
  for (unsigned c = 0; c < q; ++c) {
    // Bottom row first, since each unknown needs those below it. For rows (0 2), (4 2) and right
    // side 6, 10 the swap and elimination give (1 0.5 | 2.5), (0 1 | 3), so x1 = 3 and x0 = 2.5 -
    // 0.5 * 3 = 1.
    for (unsigned i = n; i-- > 0;) {
      const std::vector<T>& row = work.m_ppRows[i];
      T value = row[m + c];
      for (unsigned j = i + 1; j < m; ++j) value -= row[j] * X.m_ppRows[j][c];
      X.m_ppRows[i][c] = value;
    }
  }
  return X;
}

// The member definitions live here, so another element type needs its own instantiation.
template class matrixT<float>;

}  // namespace math
