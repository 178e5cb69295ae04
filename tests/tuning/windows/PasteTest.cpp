// Every field of QV that takes a paste, with whatever the clipboard holds: the
// field survives and keeps only what it can hold. In the X server run the
// texts come from another X client, the clipboard can have no owner at all,
// and its owner can hang.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/CDlgPollListAdd.h"
#include "app/CDoskeyEdit.h"
#include "app/COnlineEdit.h"
#include "app/COnlineEditor.h"
#include "app/CStatusDlg.h"
#include "app/CTermEdit.h"
#include "tests/app/ClipboardOwner.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CEditRecipeDlg.h"

namespace {

constexpr int kFileNew = 57600;
constexpr int kOnlineEditor = 16390;

enum class Field { kTerminal, kCommandLine, kProgramEditor, kNumericField, kRecipeEditor, kPollEntry };

// What a field keeps of a paste: the terminal types it, the editors keep its
// lines, the command fields their first line (the command line no more than
// the terminal takes of a line), the numeric field the number.
enum Keeps { kTyped, kLines, kOneLine, kCommand, kNumber, kKinds };

Keeps KeepsOf(Field field) {
  switch (field) {
    case Field::kTerminal: return kTyped;
    case Field::kProgramEditor:
    case Field::kRecipeEditor: return kLines;
    case Field::kCommandLine: return kCommand;
    case Field::kPollEntry: return kOneLine;
    case Field::kNumericField: return kNumber;
  }
  return kLines;
}

const char* NameOf(Field field) {
  switch (field) {
    case Field::kTerminal: return "terminal";
    case Field::kCommandLine: return "command_line";
    case Field::kProgramEditor: return "program_editor";
    case Field::kNumericField: return "numeric_field";
    case Field::kRecipeEditor: return "recipe_editor";
    case Field::kPollEntry: return "poll_entry";
  }
  return "";
}

enum class Offer {
  kNoFormat,   // data that offer nothing at all
  kNoOwner,    // no program owns the clipboard
  kText,       // another program offers the text
  kHungOwner,  // its owner never answers (X server only)
};

struct PasteCase {
  const char* name;
  Offer offer;
  QString text;
  std::array<QString, kKinds> kept;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  // What the terminal sends of it: each line break enters a line.
  std::vector<std::string> entered;
};

const QString kLong = QString("0123456789").repeated(1000);

const PasteCase kCases[] = {
    {"empty_ctrl_v", Offer::kNoFormat, "", {}, Qt::Key_V, Qt::ControlModifier, {}},
    {"empty_shift_insert", Offer::kNoFormat, "", {}, Qt::Key_Insert, Qt::ShiftModifier, {}},
    {"no_owner_ctrl_v", Offer::kNoOwner, "", {}, Qt::Key_V, Qt::ControlModifier, {}},
    {"no_owner_shift_insert", Offer::kNoOwner, "", {}, Qt::Key_Insert, Qt::ShiftModifier, {}},
    {"hung_owner", Offer::kHungOwner, "MO", {}, Qt::Key_V, Qt::ControlModifier, {}},
    {"cr_lf", Offer::kText, "XA1=5\r\nMO\r\n", {"", "XA1=5\nMO\n", "XA1=5", "XA1=5", "15"}, Qt::Key_V,
     Qt::ControlModifier, {"XA1=5", "MO"}},
    {"lines_and_a_typed_rest", Offer::kText, "XA1=5\nMO\nPX", {"PX", "XA1=5\nMO\nPX", "XA1=5", "XA1=5", "15"},
     Qt::Key_V, Qt::ControlModifier, {"XA1=5", "MO"}},
    {"ten_thousand_characters", Offer::kText, kLong, {kLong, kLong, kLong, kLong.left(CTermEdit::kMaxLine), kLong},
     Qt::Key_Insert, Qt::ShiftModifier, {}},
    {"letters_outside_ascii", Offer::kText, QString::fromUtf8("Gr\u00fc\u00dfe \u03a9 12,5"),
     {QString::fromUtf8("Gr\u00fc\u00dfe  12,5"), QString::fromUtf8("Gr\u00fc\u00dfe  12,5"),
      QString::fromUtf8("Gr\u00fc\u00dfe  12,5"), QString::fromUtf8("Gr\u00fc\u00dfe  12,5"), "12.5"},
     Qt::Key_V, Qt::ControlModifier, {}},
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

const Field kFields[] = {Field::kTerminal,     Field::kCommandLine,  Field::kProgramEditor,
                         Field::kNumericField, Field::kRecipeEditor, Field::kPollEntry};

// How long another X client may take to be heard of.
constexpr int kOwnerMs = 5000;

bool UnderX() { return QGuiApplication::platformName() == "xcb"; }

// QTest leaves the modifier of its last key as the application's keyboard
// state, which a frame made later would take for Ctrl held at its start.
void PasteKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(widget, key, modifiers);
  QTest::keyRelease(widget, key);
}

// Output of the controller that arrives after the paste.
const char* const kOutput = "PX=1";

class PasteFields : public ::testing::Test {
protected:
  ~PasteFields() override { QGuiApplication::clipboard()->clear(); }

  // Shown, holding nothing; the widget that takes the keys.
  QWidget* Open(Field field) {
    switch (field) {
      case Field::kTerminal:
        if (!StartFrame()) return nullptr;
        d.h.frame->Command(kOnlineEditor)->trigger();
        d.h.frame->OnlineEditor()->SetAddress(5);
        sentBefore = kdv.Commands().size();
        return d.h.frame->OnlineEditor()->Terminal();
      case Field::kCommandLine:
        if (!StartFrame()) return nullptr;
        d.h.frame->ToggleStatusWindow();
        return d.h.frame->StatusWindow()->CommandLine();
      case Field::kProgramEditor:
        if (!StartFrame()) return nullptr;
        d.Command(kFileNew);
        return d.View();
      case Field::kNumericField:
        number = std::make_unique<COnlineEdit>();
        number->show();
        return number.get();
      case Field::kRecipeEditor:
        apptest::DocumentHarness::Write(project.filePath("recipe.txt"), "");
        recipe = std::make_unique<CEditRecipeDlg>(nullptr, project.path().toStdString() + "/");
        recipe->show();
        return recipe->findChild<QPlainTextEdit*>("id1262");
      case Field::kPollEntry:
        pollEntry = std::make_unique<CDlgPollListAdd>(nullptr);
        pollEntry->show();
        return pollEntry->findChild<QLineEdit*>("id1446");
    }
    return nullptr;
  }

  bool StartFrame() {
    d.h.line.Attach(kdv);
    return d.Start();
  }

  void Offer(const PasteCase& c) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (c.offer) {
      case Offer::kNoFormat:
        clipboard->setMimeData(new QMimeData);
        return;
      case Offer::kNoOwner:
        clipboard->clear();
        ASSERT_FALSE(clipboard->ownsClipboard());
        ASSERT_TRUE(clipboard->mimeData() == nullptr || clipboard->mimeData()->formats().isEmpty());
        return;
      case Offer::kText:
        if (!UnderX()) {
          clipboard->setText(c.text);
          return;
        }
        [[fallthrough]];
      case Offer::kHungOwner:
        QCoreApplication::processEvents();
        owner = std::make_unique<apptest::ClipboardOwner>(c.text, c.offer == Offer::kText);
        ASSERT_TRUE(owner->Owns());
        ASSERT_TRUE(HearsOfOwner(c.offer == Offer::kText)) << "QV hears of the new owner before the user pastes";
        ASSERT_FALSE(clipboard->ownsClipboard());
        return;
    }
  }

  // Only as it hears of the new owner does QV take the server's time the
  // owner holds requests against; a request of an earlier time is refused.
  static bool HearsOfOwner(bool answers) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QSignalSpy changed(clipboard, &QClipboard::changed);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kOwnerMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      if (changed.isEmpty()) continue;
      if (!answers || !clipboard->mimeData()->formats().isEmpty()) return true;
    }
    return false;
  }

  // What the field holds; for the terminal, what stands after the output
  // that arrived since, which is the typed line.
  QString Kept(Field field, QWidget& widget) {
    if (auto* line = qobject_cast<QLineEdit*>(&widget)) return line->text();
    auto& editor = static_cast<QPlainTextEdit&>(widget);
    if (field != Field::kTerminal) return editor.toPlainText();
    auto& terminal = static_cast<CTermEdit&>(widget);
    terminal.AppendText(kOutput, true);
    const QString text = terminal.toPlainText();
    const QString output = QString(kOutput) + '\n';
    EXPECT_TRUE(text.endsWith(output + terminal.TypedLine())) << "the output goes before the typed rest";
    return terminal.TypedLine();
  }

  // The lines the controller received since the terminal opened.
  std::vector<std::string> Entered() {
    d.h.RunUntil([&] { return !d.h.frame->Bus()->IsBusy(); });
    return std::vector<std::string>(kdv.Commands().begin() + static_cast<std::ptrdiff_t>(sentBefore),
                                    kdv.Commands().end());
  }
  std::size_t sentBefore = 0;

  sim::SimKdv2x kdv{"KDV20P", 5};
  apptest::DocumentHarness d;
  QTemporaryDir project;
  std::unique_ptr<COnlineEdit> number;
  std::unique_ptr<CEditRecipeDlg> recipe;
  std::unique_ptr<CDlgPollListAdd> pollEntry;
  std::unique_ptr<apptest::ClipboardOwner> owner;
};

class PasteTest : public PasteFields, public ::testing::WithParamInterface<std::tuple<Field, PasteCase>> {};

TEST_P(PasteTest, TheFieldSurvivesAndKeepsWhatItTakes) {
  const auto& [field, c] = GetParam();
  if (c.offer == Offer::kHungOwner && !UnderX()) GTEST_SKIP() << "only another X client can hang";
  QWidget* widget = Open(field);
  ASSERT_NE(widget, nullptr);
  widget->setFocus();
  ASSERT_NO_FATAL_FAILURE(Offer(c));
  PasteKey(widget, c.key, c.modifiers);
  EXPECT_EQ(Kept(field, *widget), c.kept[KeepsOf(field)]);
  if (field == Field::kTerminal) {
    EXPECT_EQ(Entered(), c.entered) << "every line shown as entered was sent, in order";
  }
}

std::string CaseName(const ::testing::TestParamInfo<PasteTest::ParamType>& info) {
  return std::string(NameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryField, PasteTest, ::testing::Combine(::testing::ValuesIn(kFields), ::testing::ValuesIn(kCases)),
                         CaseName);

struct CaretCase {
  const char* name;
  const char* held;
  int selectionStart;
  int selectionEnd;
  const char* pasted;
  const char* kept;
  int caret;
};

// The status window's command line keeps one command, as the poll list's entry does.
TEST_F(PasteFields, OnlyTheFirstLineGoesInAtTheCaretAndTheRestOfTheCommandLineStays) {
  const CaretCase cases[] = {
      {"into the middle", "abcd", 2, 2, "X\r\nY", "abXcd", 3},
      {"over a selection", "abcd", 1, 3, "X\nY\nZ", "aXd", 2},
      {"a lone carriage return ends the line", "", 0, 0, "X\rY", "X", 1},
      {"a line break first leaves the field as it was", "ab", 2, 2, "\r\nX", "ab", 2},
      {"control characters go", "", 0, 0, "A\tB\x01" "C", "ABC", 3},
  };
  auto* line = qobject_cast<QLineEdit*>(Open(Field::kCommandLine));
  ASSERT_NE(line, nullptr);
  for (const CaretCase& c : cases) {
    SCOPED_TRACE(c.name);
    line->setText(c.held);
    line->setSelection(c.selectionStart, c.selectionEnd - c.selectionStart);
    QGuiApplication::clipboard()->setText(c.pasted);
    PasteKey(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), c.kept);
    EXPECT_EQ(line->cursorPosition(), c.caret);
  }
}

}  // namespace
