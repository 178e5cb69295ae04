// Loading time over growing inputs: a value list whose keys arrive in
// descending order, a program with a label and a jump on every command, and
// a controller listing with a jump on every line. The growth exponent
// against the previous size is 1 for linear time and 2 for quadratic.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "document/CParseControllerProgram.h"
#include "document/CParseProgram.h"
#include "parameters/CSortedList.h"

namespace {

constexpr int kSizes[] = {10000, 20000, 40000, 80000, 100000};

// Fills in the work for n entries and answers whether its result is right.
using Work = std::function<bool(int n)>;

bool DescendingKeys(int n) {
  CSortedList list;
  for (int key = n; key > 0; --key) list.Insert(key, std::to_string(key));
  int count = 0;
  int previous = 0;
  for (std::string text = list.GetFirstText(); !text.empty(); text = list.GetNextText()) {
    if (list.GetCursorKey() <= previous) return false;
    previous = list.GetCursorKey();
    ++count;
  }
  return count == n;
}

bool LabelledProgram(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    const std::string label = ":L" + std::to_string(i);
    text += label + "\n  MA " + std::to_string(i) + "\n\n  J" + label + "\n";
  }
  CParseProgram parser(text);
  const std::string program = parser.GetProgram();
  const auto map = parser.GetLineList();
  const std::string last = "MA " + std::to_string(n - 1) + "\r\nJ" + std::to_string(2 * (n - 1)) + "\r\n";
  return map && map->FindEditorLine(2 * n - 1) == 4 * n - 1 &&
         program.compare(program.size() - last.size(), last.size(), last) == 0;
}

bool JumpListing(int n) {
  std::string listing;
  for (int i = 0; i < n; ++i) {
    listing += 'J';
    listing += std::to_string(n - 1 - i);
    listing += '\r';
  }
  const std::string text = CParseControllerProgram(listing).GetText();
  const std::string first = ":Label000\r\n\tJ:Label" + std::to_string(n - 1) + "\r\n";
  return text.compare(0, first.size(), first) == 0;
}

// The best of a few runs, so that other work on the machine counts less.
double MillisecondsFor(const Work& work, int n, bool& right) {
  constexpr int kRuns = 5;
  double best = 0.0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    right = work(n) && right;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (run == 0 || ms < best) best = ms;
    // Quadratic work takes seconds a run: once is enough to show it.
    if (ms > 2000.0) break;
  }
  return best;
}

bool Measure(const char* legend, const Work& work) {
  std::printf("%s\n  %8s %12s %12s %8s\n", legend, "entries", "ms", "us/entry", "growth");
  bool right = true;
  double previousMs = 0.0;
  int previousN = 0;
  for (const int n : kSizes) {
    const double ms = MillisecondsFor(work, n, right);
    if (previousN == 0) {
      std::printf("  %8d %12.1f %12.3f %8s\n", n, ms, ms * 1000.0 / n, "-");
    } else {
      const double growth = std::log(ms / previousMs) / std::log(static_cast<double>(n) / previousN);
      std::printf("  %8d %12.1f %12.3f %8.2f\n", n, ms, ms * 1000.0 / n, growth);
    }
    previousMs = ms;
    previousN = n;
  }
  if (!right) std::printf("  WRONG RESULT\n");
  return right;
}

}  // namespace

int main() {
  std::printf("growth: log(time ratio) / log(size ratio) against the previous size; 1 linear, 2 quadratic\n");
  bool right = Measure("sorted value list, keys in descending order", DescendingKeys);
  right = Measure("program parser, a label, an empty line and a jump per command", LabelledProgram) && right;
  right = Measure("listing parser, a jump per line to targets in descending order", JumpListing) && right;
  return right ? 0 : 1;
}
