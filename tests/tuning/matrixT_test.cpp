/*
 * Checks math::matrixT<float>: solving linear systems, the texts of its exceptions, resizing, and
 * copying. Make and Numbered build matrices with known entries, and SolveError turns an exception
 * into a string so that failures can be compared in a table.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tuning/matrixT.h"

namespace {

using Matrix = math::matrixT<float>;

// Fills row by row; values must hold at least rows * cols numbers, because the iterator is not
// checked against the end.
Matrix Make(unsigned rows, unsigned cols, std::initializer_list<float> values) {
  Matrix m(rows, cols);
  auto it = values.begin();
  for (unsigned i = 0; i < rows; ++i)
    for (unsigned j = 0; j < cols; ++j) m(i, j) = *it++;
  return m;
}

std::string SolveError(const Matrix& A, const Matrix& B) {
  try {
    A.Solve(B);
  } catch (const math::matrix_error& e) {
    return e.what();
  }
  return "no error";
}

// A(0,0) is 0, so elimination cannot start without exchanging rows. The two columns of B are
// independent right-hand sides with the solutions (1, 2, 3) and (4, -1, 0.5); the first row gives
// 2 * 2 + 1 * 3 = 7.
TEST(MatrixSolve, ZeroDiagonalIsSolvedAfterARowExchange) {
  // The only non-zero entry of the first column is small and below the diagonal.
  const Matrix A = Make(3, 3, {0, 2, 1,  //
                               0.25f, 1, 0,  //
                               0, 1, 4});
  const Matrix B = Make(3, 2, {7, -1.5f,  //
                               2.25f, 0,  //
                               14, 1});
  const Matrix X = A.Solve(B);
  ASSERT_EQ(X.Rows(), 3u);
  ASSERT_EQ(X.Cols(), 2u);
  EXPECT_NEAR(X(0, 0), 1, 1e-5);
  EXPECT_NEAR(X(1, 0), 2, 1e-5);
  EXPECT_NEAR(X(2, 0), 3, 1e-5);
  EXPECT_NEAR(X(0, 1), 4, 1e-5);
  EXPECT_NEAR(X(1, 1), -1, 1e-5);
  EXPECT_NEAR(X(2, 1), 0.5f, 1e-5);
}

TEST(MatrixSolve, LeavesTheOperandsUnchanged) {
  // A swaps the two rows, so X is B upside down and exact comparison works. Solving needs a row
  // exchange, which would show in A or B if it were done in place.
  const Matrix A = Make(2, 2, {0, 1, 1, 0});
  const Matrix B = Make(2, 1, {3, 4});
  const Matrix X = A.Solve(B);
  EXPECT_EQ(X(0, 0), 4);
  EXPECT_EQ(X(1, 0), 3);
  EXPECT_EQ(A(0, 0), 0);
  EXPECT_EQ(A(1, 0), 1);
  EXPECT_EQ(B(0, 0), 3);
}

TEST(MatrixSolve, FailuresCarryTheirTexts) {
  struct Case {
    const char* legend;
    Matrix A;
    Matrix B;
    const char* text;
  };
  // The first case passes the first pivot and fails at the second, where the column holds 0 from
  // the diagonal down. The last two fail on their dimensions, before any pivot matters.
  const Case cases[] = {
      {"zero column from the diagonal down", Make(3, 3, {1, 2, 3, 0, 0, 1, 0, 0, 2}), Make(3, 1, {1, 2, 3}),
       "matrixT::Solve(): Singular matrix!"},
      {"all-zero first column", Make(2, 2, {0, 1, 0, 2}), Make(2, 1, {1, 1}), "matrixT::Solve(): Singular matrix!"},
      {"right-hand side one row short", Make(4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
       Make(3, 1, {1, 2, 3}), "matrixT::Solve():Inconsistent matrices!"},
      {"not square", Make(2, 3, {1, 0, 0, 0, 1, 0}), Make(2, 1, {1, 2}), "matrixT::Solve():Inconsistent matrices!"},
  };
  for (const Case& c : cases) EXPECT_EQ(SolveError(c.A, c.B), c.text) << c.legend;
}

TEST(MatrixIndex, OutsideThrowsWithItsText) {
  Matrix m(2, 3);
  // The last pair uses the largest unsigned value, which is what an index of -1 turns into.
  for (auto [row, col] : {std::pair{2u, 0u}, {0u, 3u}, {static_cast<unsigned>(-1), 0u}}) {
    try {
      m(row, col) = 1;
      ADD_FAILURE() << row << "," << col << " was accepted";
    } catch (const math::matrix_error& e) {
      EXPECT_STREQ(e.what(), "matrixT::operator(): Index out of range!");
    }
  }
  EXPECT_NO_THROW(m(1, 2) = 1);
}

// For n up to 10 each entry is distinct and tells its position, such as 21 at (2, 0), so a block
// copied with the wrong row stride is noticed.
Matrix Numbered(unsigned n) {
  Matrix m(n, n);
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = 0; j < n; ++j) m(i, j) = static_cast<float>(10 * i + j + 1);
  return m;
}

TEST(MatrixSize, GrowingKeepsTheOldBlockAndZeroesTheRest) {
  Matrix m = Numbered(3);
  m.SetSize(5, 5);
  ASSERT_EQ(m.Rows(), 5u);
  ASSERT_EQ(m.Cols(), 5u);
  for (unsigned i = 0; i < 5; ++i)
    for (unsigned j = 0; j < 5; ++j)
      EXPECT_EQ(m(i, j), i < 3 && j < 3 ? static_cast<float>(10 * i + j + 1) : 0.0f) << i << "," << j;
}

TEST(MatrixSize, ShrinkingKeepsTheTopLeftBlock) {
  Matrix m = Numbered(6);
  m.SetSize(4, 4);
  ASSERT_EQ(m.Rows(), 4u);
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) EXPECT_EQ(m(i, j), static_cast<float>(10 * i + j + 1));
  EXPECT_THROW(m(4, 0), math::matrix_error);
}

TEST(MatrixSize, ResizeToAColumnKeepsTheFirstColumn) {
  Matrix m = Numbered(3);
  m.Resize(4, 1);
  ASSERT_EQ(m.Rows(), 4u);
  ASSERT_EQ(m.Cols(), 1u);
  EXPECT_EQ(m(0, 0), 1);
  EXPECT_EQ(m(2, 0), 21);
}

TEST(MatrixAssign, TakesTheOthersSizeAndValues) {
  Matrix target(6, 6);
  const Matrix source = Make(2, 1, {7, 8});
  target = source;
  ASSERT_EQ(target.Rows(), 2u);
  ASSERT_EQ(target.Cols(), 1u);
  EXPECT_EQ(target(1, 0), 8);
  // Writing to target after the copy shows that the two do not share storage; assigning target to
  // itself must then keep its values.
  Matrix copy(target);
  target(1, 0) = 0;
  EXPECT_EQ(copy(1, 0), 8);
  target.Assign(target);
  EXPECT_EQ(target(0, 0), 7);
}

}  // namespace
