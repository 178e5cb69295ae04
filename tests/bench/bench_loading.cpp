// Loading time over growing inputs: a value list whose keys arrive in descending order, a
// program with a label and a jump on every command, a controller listing with a jump on
// every line, a text file opened as a program document (read, put in its editor, parsed),
// and a recipe script opened in the recipe editor. For each the growth exponent against the
// previous size and over the whole range, smallest to largest: 1 for linear time, 2 for
// quadratic. Fails when a result is wrong or the growth over the whole range is above 1.5.
//
//   bench_loading [largest text in lines, 1000000 unless given]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "app/CMainFrame.h"
#include "app/CRegistry.h"
#include "document/windows/CDocumentManager.h"
#include "document/CParseControllerProgram.h"
#include "document/CParseProgram.h"
#include "document/windows/CQVChildFrame.h"
#include "document/windows/CQVView.h"
#include "parameters/CSortedList.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"
#include "tuning/windows/CEditRecipeDlg.h"
#include "tests/bench/BenchKit.h"

namespace {

constexpr double kGrowthLimit = 1.5;
const std::vector<int> kSizes = {10000, 20000, 40000, 80000, 100000};

// Fills in the work for n entries and answers whether its result is right.
using Work = std::function<bool(int n)>;
// What a run leaves (a window, a document) goes untimed before the next.
using Tidy = std::function<void()>;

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

// Four lines a command: its label, the command, an empty line and a jump to the label.
std::string Program(int commands) {
  std::string text;
  for (int i = 0; i < commands; ++i) {
    const std::string label = ":L" + std::to_string(i);
    text += label + "\n  MA " + std::to_string(i) + "\n\n  J" + label + "\n";
  }
  return text;
}

bool LabelledProgram(int n) {
  CParseProgram parser(Program(n));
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

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every message answered with OK; a question is a wrong result.
class Messages : public platform::IQuestions {
public:
  Messages() { platform::SetQuestions(this); }
  ~Messages() override { platform::SetQuestions(nullptr); }
  platform::Answer Ask(const std::string& text, const std::string&, platform::Buttons buttons, platform::Icon) override {
    texts.push_back(text);
    return buttons == platform::Buttons::Ok ? platform::Answer::Ok : platform::Answer::Cancel;
  }
  std::vector<std::string> texts;
};

// A *.txt of n lines (a program, CR LF) opened as a document in the frame, its window
// shown; the window goes again before the next run.
class DocumentImport {
public:
  DocumentImport(CMainFrame& frame, const QString& folder) : documents_(&frame), folder_(folder) {
    frame.SetDocumentManager(&documents_);
  }
  bool operator()(int n) {
    const QString path = folder_ + QStringLiteral("/import%1.txt").arg(n);
    if (made_ != n) {
      std::string text;
      for (const char c : Program(n / 4)) {
        if (c == '\n') text += '\r';
        text += c;
      }
      WriteFile(path.toStdString(), text);
      made_ = n;
    }
    const bool opened = documents_.OpenDocument(path);
    QApplication::processEvents();
    CQVChildFrame* window = documents_.Active();
    return opened && window && window->View()->LineCount() == 4 * (n / 4) + 1;
  }
  void Close() {
    documents_.CloseAllDocuments();
    QApplication::processEvents();
  }

private:
  CDocumentManager documents_;
  QString folder_;
  int made_ = 0;
};

// A recipe script of n lines in the project folder, opened in the recipe editor and shown.
class RecipeEditorLoad {
public:
  explicit RecipeEditorLoad(const QString& folder) : folder_(folder.toStdString() + "/") {}
  bool operator()(int n) {
    if (made_ != n) {
      std::string text;
      for (int i = 0; i < n; ++i) text += "CP" + std::to_string(i % 10) + " = " + std::to_string(i) + ".5\r\n";
      WriteFile(folder_ + "recipe.txt", text);
      made_ = n;
    }
    dialog_ = std::make_unique<CEditRecipeDlg>(nullptr, folder_);
    dialog_->show();
    QApplication::processEvents();
    auto* editor = dialog_->findChild<QPlainTextEdit*>(QStringLiteral("id%1").arg(CEditRecipeDlg::kEditor));
    return editor && editor->blockCount() == n + 1;
  }
  void Close() { dialog_.reset(); }

private:
  std::string folder_;
  std::unique_ptr<CEditRecipeDlg> dialog_;
  int made_ = 0;
};

// The best of a few runs, so that other work on the machine counts less.
double MillisecondsFor(const Work& work, const Tidy& tidy, int n, bool& right) {
  constexpr int kRuns = 5;
  double best = 0.0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    right = work(n) && right;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (tidy) tidy();
    if (run == 0 || ms < best) best = ms;
    // Slow work takes seconds a run: once is enough to show it.
    if (ms > 2000.0) break;
  }
  return best;
}

double Growth(double ms, double fromMs, int n, int fromN) {
  return std::log(ms / fromMs) / std::log(static_cast<double>(n) / fromN);
}

bool Measure(const char* legend, const Work& work, const std::vector<int>& sizes, const Tidy& tidy = {}) {
  std::printf("%s\n  %8s %12s %12s %8s\n", legend, "entries", "ms", "us/entry", "growth");
  bool right = true;
  double firstMs = 0.0;
  double previousMs = 0.0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int n = sizes[i];
    const double ms = MillisecondsFor(work, tidy, n, right);
    if (i == 0) {
      firstMs = ms;
      std::printf("  %8d %12.1f %12.3f %8s\n", n, ms, ms * 1000.0 / n, "-");
    } else {
      std::printf("  %8d %12.1f %12.3f %8.2f\n", n, ms, ms * 1000.0 / n, Growth(ms, previousMs, n, sizes[i - 1]));
    }
    previousMs = ms;
  }
  const double whole = Growth(previousMs, firstMs, sizes.back(), sizes.front());
  const bool linear = whole <= kGrowthLimit;
  std::printf("  growth from %d to %d: %.2f, limit %.2f%s\n", sizes.front(), sizes.back(), whole, kGrowthLimit,
              linear ? "" : "  TOO STEEP");
  if (!right) std::printf("  WRONG RESULT\n");
  return right && linear;
}

std::vector<int> TextSizes(int largest) {
  std::vector<int> sizes;
  for (int n = 10000; n < largest; n *= 10) sizes.push_back(n);
  sizes.push_back(largest);
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int largest = argc > 1 ? std::max(std::atoi(argv[1]), 20000) : 1000000;
  QTemporaryDir scratch;
  CRegistry::SetStoreFolder(scratch.path());
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  ::setenv("QV_LOG", (scratch.path() + "/qv.log").toLocal8Bit().constData(), 1);
  bench::PointPorts("/nonexistent/ttyS0");
  Messages messages;

  std::printf("growth: log(time ratio) / log(size ratio); 1 linear, 2 quadratic\n");
  bool right = Measure("sorted value list, keys in descending order", DescendingKeys, kSizes);
  right = Measure("program parser, a label, an empty line and a jump per command", LabelledProgram, kSizes) && right;
  right = Measure("listing parser, a jump per line to targets in descending order", JumpListing, kSizes) && right;
  {
    CMainFrame frame(std::string(QV_BUILD_PROGRAM_DIR) + "/", false);
    frame.show();
    DocumentImport import(frame, scratch.path());
    right = Measure(
                "a program text (lines) opened as a document: read, shown in its editor, parsed",
                [&](int n) { return import(n); }, TextSizes(largest), [&] { import.Close(); }) &&
            right;
    frame.SetDocumentManager(nullptr);
  }
  RecipeEditorLoad recipe(scratch.path());
  right = Measure(
              "a recipe script (lines) opened in the recipe editor", [&](int n) { return recipe(n); },
              TextSizes(largest), [&] { recipe.Close(); }) &&
          right;
  // No port is the only message a run may show.
  for (const std::string& t : messages.texts) {
    if (t.rfind("No COM-ports available!!!", 0) == 0) continue;
    std::printf("unexpected message: %s\n", t.c_str());
    right = false;
  }
  return right ? 0 : 1;
}
