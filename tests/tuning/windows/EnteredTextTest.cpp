// What the user gives a field lands as the field shows it: in the set file,
// the program, the recipe, the dialog's result or on the wire. A pasted text
// keeps to one line in a one-line field, and a letter Latin-1 lacks never
// shows, whether it came by a key, an input method or a paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/CDlgPollListAdd.h"
#include "app/CDoskeyEdit.h"
#include "app/CMyFileOpen95Dlg.h"
#include "app/COnlineEditor.h"
#include "app/CStatusDlg.h"
#include "app/CTermEdit.h"
#include "app/FileNames.h"
#include "document/windows/CFindReplaceDlg.h"
#include "parameters/CParameters.h"
#include "setup/windows/CDlgKdv2xManInit.h"
#include "setup/windows/CKDV20Proppage1.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/setup/windows/KDV20PageFixture.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CEditRecipeDlg.h"

namespace {

constexpr int kFileNew = 57600;
constexpr int kOnlineEditor = 16390;
// The simulated controller's address. The set copy, the status window and the online editor all
// use it, so what they send reaches the simulator.
constexpr std::uint8_t kAddress = 5;

// A new value needs a branch in NameOf, Open and Landed, and a place in the field lists below.
// Shown needs one too if its widget is neither a QLineEdit nor a QPlainTextEdit.
enum class Field {
  kMainDescription,  // the KDV20 Main page's Description, into the set file
  kSaveDescription,  // the set save dialog's Description
  kReplaceWith,      // Find/Replace's replace text, into the program
  kManInit,          // the mixed field setup's fields
  kCommandLine,      // the status window's command line, onto the wire
  kPollEntry,        // the poll list's new command
  kProgramEditor,
  kRecipeEditor,     // into recipe.txt
  kTerminal,         // onto the wire
};

// The names become parts of test names, where GoogleTest takes only letters, digits and
// underscores.
const char* NameOf(Field field) {
  switch (field) {
    case Field::kMainDescription: return "main_description";
    case Field::kSaveDescription: return "save_description";
    case Field::kReplaceWith: return "replace_with";
    case Field::kManInit: return "man_init";
    case Field::kCommandLine: return "command_line";
    case Field::kPollEntry: return "poll_entry";
    case Field::kProgramEditor: return "program_editor";
    case Field::kRecipeEditor: return "recipe_editor";
    case Field::kTerminal: return "terminal";
  }
  return "";
}

// The most a field takes, where it keeps less than Qt's own limit.
int LimitOf(Field field) {
  if (field == Field::kSaveDescription) return static_cast<int>(CMyFileOpen95Dlg::kMaxDescription);
  if (field == Field::kCommandLine) return CTermEdit::kMaxLine;
  // QLineEdit's default maximum. It is more than the 10000 characters of the longest pasted case,
  // so that text stays whole in these fields.
  return 32767;
}

const Field kOneLineFields[] = {Field::kMainDescription, Field::kSaveDescription, Field::kReplaceWith,
                                Field::kManInit,         Field::kCommandLine,     Field::kPollEntry};
// Adds the three fields of several lines, which take typed letters but are left out of the paste
// tests, where a text has to end at its first line break.
const Field kEveryField[] = {Field::kMainDescription, Field::kSaveDescription, Field::kReplaceWith,
                             Field::kManInit,         Field::kCommandLine,     Field::kPollEntry,
                             Field::kProgramEditor,   Field::kRecipeEditor,    Field::kTerminal};

// A test opens one field, gives it text, reads what it shows and then lets it land. Open keeps the
// window it made in a member, and Landed works on that same member, so both must be called with
// the same field.
class EnteredText : public ::testing::Test {
protected:
  // The clipboard belongs to the whole process, so a text left on it could be pasted by a later
  // test.
  ~EnteredText() override { QGuiApplication::clipboard()->clear(); }

  // Shown and empty; the widget that takes the text.
  QWidget* Open(Field field) {
    // Each branch gives null when something on the way is missing, and the tests stop on that
    // before they use the widget.
    switch (field) {
      case Field::kMainDescription: {
        if (!StartFrame()) return nullptr;
        // The page edits this copy of the controller's set, and the set file is later written from
        // it.
        set = d.h.frame->Bus()->CopyCommandList(kAddress);
        if (!set) return nullptr;
        page = std::make_unique<CKDV20Proppage1>();
        page->AttachParameters(set.get(), &sheet);
        page->SetOnline(false);
        page->show();
        // The page fills its fields while the event loop runs. Clearing the description before
        // that is done would let the page's own text come back into it.
        if (!d.h.RunUntil([&] { return page->IsRead(); }, 5000)) return nullptr;
        return Cleared(page->findChild<QLineEdit*>("id1033"));
      }
      case Field::kSaveDescription:
        saveDialog = std::make_unique<CMyFileOpen95Dlg>(false, "set", QString(), "Parameter set (*.set)");
        saveDialog->show();
        return Cleared(saveDialog->findChild<QLineEdit*>("id1109"));
      case Field::kReplaceWith: {
        if (!StartFrame()) return nullptr;
        d.Command(kFileNew);
        // The document is a single X and X is what is searched for, so after replacing all, the
        // document is exactly the text of the replace field.
        d.View()->setPlainText("X");
        CFindReplaceDlg* dialog = CFindReplaceDlg::Open(*d.View(), true);
        dialog->findChild<QLineEdit*>("findWhat")->setText("X");
        findReplace = dialog;
        return Cleared(dialog->findChild<QLineEdit*>("replaceWith"));
      }
      case Field::kManInit:
        manInit = std::make_unique<CDlgKdv2xManInit>();
        manInit->show();
        // The same field that Landed reads back as Field(1) once the dialog is accepted.
        return manInit->findChild<QLineEdit*>("id1537");
      case Field::kCommandLine:
        if (!StartFrame()) return nullptr;
        d.h.frame->ToggleStatusWindow();
        d.h.frame->StatusWindow()->SetAddress(kAddress);
        return d.h.frame->StatusWindow()->CommandLine();
      case Field::kPollEntry:
        pollEntry = std::make_unique<CDlgPollListAdd>(nullptr);
        pollEntry->show();
        return pollEntry->findChild<QLineEdit*>("id1446");
      case Field::kProgramEditor:
        if (!StartFrame()) return nullptr;
        d.Command(kFileNew);
        return d.View();
      case Field::kRecipeEditor:
        // The file is made empty before the editor opens it, so what it shows afterwards is only
        // the user's text.
        apptest::DocumentHarness::Write(project.filePath("recipe.txt"), "");
        recipe = std::make_unique<CEditRecipeDlg>(nullptr, project.path().toStdString() + "/");
        recipe->show();
        return recipe->findChild<QPlainTextEdit*>("id1262");
      case Field::kTerminal:
        if (!StartFrame()) return nullptr;
        d.h.frame->Command(kOnlineEditor)->trigger();
        d.h.frame->OnlineEditor()->SetAddress(kAddress);
        return d.h.frame->OnlineEditor()->Terminal();
    }
    return nullptr;
  }

  // May be called again at no cost: a running frame is kept. The simulator goes on the line before
  // the start, so the controller is there from the frame's first traffic on.
  bool StartFrame() {
    if (d.h.frame) return true;
    d.h.line.Attach(kdv);
    return d.Start();
  }

  // Passes a null on, so a missing widget is reported by the test and not by a crash here.
  static QLineEdit* Cleared(QLineEdit* line) {
    if (line) line->clear();
    return line;
  }

  // What the field shows of the user's text; for the terminal, the line being typed.
  static QString Shown(Field field, QWidget& widget) {
    // The casts below are not checked at run time: the terminal has to be a CTermEdit and whatever
    // is left a QPlainTextEdit.
    if (auto* line = qobject_cast<QLineEdit*>(&widget)) return line->text();
    if (field == Field::kTerminal) return static_cast<CTermEdit&>(widget).TypedLine();
    return static_cast<QPlainTextEdit&>(widget).toPlainText();
  }

  // What reached the file, the dialog's result or the controller, as text.
  QString Landed(Field field, QWidget& widget) {
    // Finishes the entry the way the user would, by Return, by accepting the dialog or by its
    // button, and reads the result behind the field, not the widget. It changes state: dialogs are
    // accepted and lines are sent, so the shown text must be read before it.
    switch (field) {
      case Field::kMainDescription: {
        // Return ends the edit, which brings the text from the field into the set that is written
        // next.
        QTest::keyClick(&widget, Qt::Key_Return);
        return NameLineOfSetFile();
      }
      case Field::kSaveDescription:
        saveDialog->accept();
        return Latin1Text(saveDialog->m_szDescription);
      case Field::kReplaceWith:
        findReplace->ReplaceAll();
        return Latin1Text(d.View()->EditorText());
      case Field::kManInit:
        manInit->accept();
        return Latin1Text(manInit->Field(1));
      case Field::kPollEntry: return pollEntry->Command();
      case Field::kProgramEditor: return Latin1Text(d.View()->EditorText());
      case Field::kRecipeEditor: {
        // Presses the real save button, then reads the file as raw bytes, so line ends and letters
        // are compared as they were stored.
        recipe->findChild<QPushButton*>(QStringLiteral("id%1").arg(CEditRecipeDlg::kSave))->click();
        QFile file(project.filePath("recipe.txt"));
        if (!file.open(QIODevice::ReadOnly)) return "(not read)";
        const QByteArray bytes = file.readAll();
        return Latin1Text(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      }
      case Field::kCommandLine:
      case Field::kTerminal: {
        // The count before Return tells a new line from the earlier traffic. The wait also lasts
        // until the bus is idle, so that the last line received is the complete result of this
        // Return.
        const std::size_t before = d.h.line.Received().size();
        QTest::keyClick(&widget, Qt::Key_Return);
        d.h.RunUntil([&] { return d.h.line.Received().size() > before && !d.h.frame->Bus()->IsBusy(); });
        if (d.h.line.Received().size() == before) return "(nothing sent)";
        return Latin1Text(d.h.line.Received().back());
      }
    }
    return {};
  }

  // On the wire a line is as the bus makes it of a command; the shown text,
  // typed again by hand, makes the line the user's text has to.
  QString AsLanded(Field field, QWidget& widget, const QString& shown) {
    // Outside the wire fields the shown text is itself what has to land. For the wire fields this
    // sends a second line, so the first one must have been fetched before.
    if (field != Field::kCommandLine && field != Field::kTerminal) return shown;
    if (auto* line = qobject_cast<QLineEdit*>(&widget)) {
      line->setText(shown);
    } else {
      for (const QChar c : shown) {
        // One press for each character, with no key code: the terminal has to take the letter from
        // the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
      }
    }
    return Landed(field, widget);
  }

  // The set as the next open reads it: its name line, and nothing after it
  // that the set did not hold before.
  QString NameLineOfSetFile() {
    std::ostringstream written;
    set->WriteSetText(written, false);
    std::istringstream lines(written.str());
    std::string line;
    QString name = "(no name line)";
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      // getline takes the line feed away and leaves the carriage return. For "NAME=Axis 1\r", 12
      // characters long, the part from 5 with length 12 - 6 = 6 is "Axis 1".
      if (line.rfind("NAME=", 0) == 0) name = Latin1Text(line.substr(5, line.size() - 6));
    }
    // A line break inside the name would split it, and the written set would have one line more
    // than an unedited one.
    EXPECT_EQ(count, LinesOfSet()) << "the name brought no line of its own";
    return name;
  }

  // Counts in a second copy fetched from the bus, not in the edited one, so the user's text has no
  // part in the number.
  int LinesOfSet() {
    auto copy = d.h.frame->Bus()->CopyCommandList(kAddress);
    std::ostringstream written;
    copy->WriteSetText(written, false);
    const std::string text = written.str();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

  // The order of the members matters, since they are destroyed from the last to the first. The
  // windows go before the harness and its frame, the page before the set and the sheet it is
  // attached to, and the simulator after the line it is attached to.
  sim::SimKdv2x kdv{"KDV20P", kAddress};
  apptest::DocumentHarness d;
  QTemporaryDir project;
  std::unique_ptr<CParameters> set;
  apptest::SheetStub sheet;
  std::unique_ptr<CKDV20Proppage1> page;
  std::unique_ptr<CMyFileOpen95Dlg> saveDialog;
  // Not owned here, unlike the other dialogs: it is only remembered between Open and Landed.
  CFindReplaceDlg* findReplace = nullptr;
  std::unique_ptr<CDlgKdv2xManInit> manInit;
  std::unique_ptr<CDlgPollListAdd> pollEntry;
  std::unique_ptr<CEditRecipeDlg> recipe;
};

// Ctrl+V, the field's own menu, and a drop from another program.
enum class PasteRoute { kKeys, kMenu, kDrop };

const char* NameOf(PasteRoute route) {
  switch (route) {
    case PasteRoute::kKeys: return "keys";
    case PasteRoute::kMenu: return "menu";
    case PasteRoute::kDrop: return "drop";
  }
  return "";
}

// Brings the same text in by each route, so a filter that sits only on the paste keys would show
// up as a failure of the menu or the drop.
void Paste(QLineEdit& line, PasteRoute route, const QString& text) {
  switch (route) {
    case PasteRoute::kKeys:
      QGuiApplication::clipboard()->setText(text);
      QTest::keyClick(&line, Qt::Key_V, Qt::ControlModifier);
      // Else QTest leaves Ctrl held for the frames made after.
      QTest::keyRelease(&line, Qt::Key_V);
      return;
    case PasteRoute::kMenu: {
      QGuiApplication::clipboard()->setText(text);
      // Qt hands the menu over to the caller, so it is deleted here.
      std::unique_ptr<QMenu> menu(line.createStandardContextMenu());
      // Qt names the menu's actions only in later versions; the paste action shows the paste keys.
      const QString keys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
      for (QAction* action : menu->actions())
        if (action->objectName() == "edit-paste" || action->text().endsWith('\t' + keys)) action->trigger();
      return;
    }
    case PasteRoute::kDrop: {
      // The events hold only a pointer to the data. They are sent, not posted, so each is handled
      // before the data goes out of scope.
      QMimeData data;
      data.setText(text);
      // Enter, move and drop come in the order a real drag sends them.
      QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&line, &enter);
      QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&line, &move);
      QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&line, &drop);
      return;
    }
  }
}

struct PastedCase {
  const char* name;
  QString text;
  // The test cuts this to LimitOf the field before it compares, so one case serves the short and
  // the long fields.
  QString shown;  // in a field that takes that much
};

const QString kLong = QString("0123456789").repeated(1000);

// A text is kept up to its first line break, whether that is a carriage return with a line feed or
// a line feed alone. In the last case the first two letters are in Latin-1 and stay, and the other
// two are not and go.
const PastedCase kPasted[] = {
    {"several_lines", "Axis 1\r\nVM=1234\r\n", "Axis 1"},
    {"lone_line_feeds", "Axis 1\nVM=1234", "Axis 1"},
    {"ten_thousand_characters", kLong, kLong},
    {"letters_latin1_lacks", QString::fromUtf8("\u00e4\u00df\u20ac\u4e2d"), QString::fromUtf8("\u00e4\u00df")},
};

// Failures then show the case by name instead of the bytes of the struct or ten thousand digits.
void PrintTo(const PastedCase& c, std::ostream* os) { *os << c.name; }

class PastedLine : public EnteredText,
                   public ::testing::WithParamInterface<std::tuple<Field, PasteRoute, PastedCase>> {};

TEST_P(PastedLine, LandsAsTheFieldShowsIt) {
  const auto& [field, route, c] = GetParam();
  auto* line = qobject_cast<QLineEdit*>(Open(field));
  ASSERT_NE(line, nullptr);
  line->setFocus();
  Paste(*line, route, c.text);
  const QString shown = Shown(field, *line);
  // A field with a limit of n characters has to show the first n of the long text, neither
  // refusing it nor taking more.
  EXPECT_EQ(shown, c.shown.left(LimitOf(field)));
  // Landed comes before AsLanded, which for the wire fields types the shown text and sends it
  // again.
  const QString landed = Landed(field, *line);
  EXPECT_EQ(landed, AsLanded(field, *line, shown));
}

// Gives names such as replace_with_menu_lone_line_feeds. They have to differ within the suite, so
// each part needs its own name for every value.
std::string PastedName(const ::testing::TestParamInfo<PastedLine::ParamType>& info) {
  return std::string(NameOf(std::get<0>(info.param))) + "_" + NameOf(std::get<1>(info.param)) + "_" +
         std::get<2>(info.param).name;
}

// Every field with every route and every text: 6 * 3 * 4 = 72 tests.
INSTANTIATE_TEST_SUITE_P(EveryOneLineField, PastedLine,
                         ::testing::Combine(::testing::ValuesIn(kOneLineFields),
                                            ::testing::Values(PasteRoute::kKeys, PasteRoute::kMenu, PasteRoute::kDrop),
                                            ::testing::ValuesIn(kPasted)),
                         PastedName);

// A key or an input method brings the letter; the field refuses it there.
enum class TypeRoute { kKeys, kInputMethod };

// An input method delivers the whole text in one event, while the keys deliver one character at a
// time. A check made only on key presses would therefore miss the first route.
void Type(QWidget& widget, TypeRoute route, const QString& text) {
  if (route == TypeRoute::kInputMethod) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&widget, &commit);
    return;
  }
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&widget, &press);
  }
}

class TypedLetters : public EnteredText, public ::testing::WithParamInterface<std::tuple<Field, TypeRoute>> {};

TEST_P(TypedLetters, ALetterLatin1LacksIsRefusedAndNoneLandsAsAQuestionMark) {
  const auto& [field, route] = GetParam();
  QWidget* widget = Open(field);
  ASSERT_NE(widget, nullptr);
  widget->setFocus();
  Type(*widget, route, QString::fromUtf8("MA 100 // 5 \u20ac\u4e2d \u00e9"));
  const QString shown = Shown(field, *widget);
  // Only the two letters go. The space before them and the one after them stay, so two spaces
  // stand together.
  EXPECT_EQ(shown, QString::fromUtf8("MA 100 // 5  \u00e9"));
  // Carriage returns are taken out on both sides, so the letters are compared and not the line
  // ends.
  QString landed = Landed(field, *widget).remove('\r');
  EXPECT_EQ(landed, AsLanded(field, *widget, shown).remove('\r'));
}

std::string TypedName(const ::testing::TestParamInfo<TypedLetters::ParamType>& info) {
  return std::string(NameOf(std::get<0>(info.param))) +
         (std::get<1>(info.param) == TypeRoute::kKeys ? "_keys" : "_input_method");
}

INSTANTIATE_TEST_SUITE_P(EveryField, TypedLetters,
                         ::testing::Combine(::testing::ValuesIn(kEveryField),
                                            ::testing::Values(TypeRoute::kKeys, TypeRoute::kInputMethod)),
                         TypedName);

// As the window system hands a drop to the control under the pointer: to the
// first that takes drops, from that control up. False when none takes it.
bool DropOn(QWidget& under, const QMimeData& data) {
  QWidget* target = &under;
  // What lies under the pointer in a scroll area is its viewport, so the search for a taker starts
  // there.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
  while (target && !target->acceptDrops()) target = target->parentWidget();
  if (!target) return false;
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A drag that is refused on entering or moving never ends in a drop, so the later events are not
  // sent.
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// A field, or a control of its window that shows no text of its own (named).
struct DropCase {
  const char* name;
  Field field;
  // Looked up by object name in the field's window. Null means the drop goes on the field itself.
  const char* control = nullptr;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

// The two cases with a control name drop beside the field, on the address of the online editor and
// on the output of the status window.
const DropCase kDrops[] = {
    {"terminal", Field::kTerminal},
    {"online_editor_address", Field::kTerminal, "id1386"},
    {"status_command_line", Field::kCommandLine},
    {"status_output", Field::kCommandLine, "id1578"},
    {"program_editor", Field::kProgramEditor},
    {"recipe_editor", Field::kRecipeEditor},
    {"main_description", Field::kMainDescription},
    {"save_description", Field::kSaveDescription},
    {"replace_with", Field::kReplaceWith},
    {"man_init", Field::kManInit},
    {"poll_entry", Field::kPollEntry},
};

class DroppedFile : public EnteredText, public ::testing::WithParamInterface<DropCase> {};

// A file manager offers the file both as a link and as its text.
TEST_P(DroppedFile, OpensAsADocumentAndLandsInNoFieldNorOnTheLine) {
  const DropCase& c = GetParam();
  QWidget* field = Open(c.field);
  ASSERT_NE(field, nullptr);
  // Some fields open without a frame, but the documents and the line looked at below need one. If
  // Open has started it already, this does nothing.
  ASSERT_TRUE(StartFrame());
  QWidget* under = c.control ? field->window()->findChild<QWidget*>(c.control) : field;
  ASSERT_NE(under, nullptr) << c.control;
  const QString path = d.Path("dropped.txt");
  apptest::DocumentHarness::Write(path, "MA 100\r\n");
  const QString shownBefore = Shown(c.field, *field);
  const QString addressBefore = d.h.frame->OnlineEditor()->findChild<QLineEdit*>("id1386")->text();
  const std::size_t documentsBefore = d.documents->Windows().size();
  // Traffic from the opening must be over before the list is emptied, or it would be taken for
  // something the drop sent.
  d.h.RunUntil([&] { return !d.h.frame->Bus()->IsBusy(); });
  d.h.line.ClearReceived();

  QMimeData data;
  // The link and the text are both offered, so a field that took the text would show the file's
  // link and fail the comparison below.
  data.setUrls({QUrl::fromLocalFile(path)});
  data.setText(QUrl::fromLocalFile(path).toString() + "\r\n");
  EXPECT_TRUE(DropOn(*under, data));
  // Gives a late opening of the document, or a late line on the wire, time to happen before the
  // checks.
  d.h.RunFor(500);

  // Stops the test when no document came, since the next check asks for the newest one.
  ASSERT_EQ(d.documents->Windows().size(), documentsBefore + 1);
  // The canonical path has links resolved, so a temporary directory that is reached through a link
  // still compares equal.
  EXPECT_EQ(d.Doc()->GetPathName(), QFileInfo(path).canonicalFilePath());
  EXPECT_EQ(Shown(c.field, *field), shownBefore);
  EXPECT_EQ(d.h.frame->OnlineEditor()->findChild<QLineEdit*>("id1386")->text(), addressBefore);
  EXPECT_EQ(d.h.line.Received(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryTextWindow, DroppedFile, ::testing::ValuesIn(kDrops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
