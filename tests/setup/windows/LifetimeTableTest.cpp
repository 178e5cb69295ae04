/*
 * Measures an operation once undisturbed by counting the commands that reach the simulated line,
 * then repeats it with one object deleted at a chosen step of that count. A row of kRows pairs the
 * function that starts the operation with the object to delete. StartRun builds a new controller,
 * frame and document for a run, Delete removes the object, and EndRun takes the harness down while
 * the controller still stands. AnswerTransfer handles the modal windows and AgreeingQuestions the
 * questions, so a run goes on without a user.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "link/CController.h"
#include "parameters/CParameters.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/app/LifetimeSteps.h"
#include "tests/app/ModalAnswers.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

// Every long operation a window starts, with each object it points at
// deleted at each step on the simulated line: nothing freed is touched (the
// address sanitizer says so), the operation ends, the line falls quiet and
// no lock stays held.
namespace {

using apptest::DocumentHarness;

constexpr int kParms = 1002, kSend = 1003, kGetProgram = 1004, kCompare = 32903;
// These are button ids on the sheet, not document commands: 1003 here finds the button named
// "id1003", while kSend with the same number goes to OnCommand.
constexpr int kSheetGet = 1085, kSheetSend = 1003;

// Yes to whatever is asked, but a document that closes is not saved.
class AgreeingQuestions : public platform::IQuestions {
public:
  platform::Answer Ask(const std::string& text, const std::string&, platform::Buttons buttons,
                       platform::Icon) override {
    // Tested before the buttons, because a save question that offers Yes, No and Cancel would
    // otherwise be answered Yes below.
    if (text.find("Save changes") != std::string::npos) return platform::Answer::No;
    return buttons == platform::Buttons::YesNo || buttons == platform::Buttons::YesNoCancel ? platform::Answer::Yes
                                                                                            : platform::Answer::Ok;
  }
};

// The transfer windows as they open: the setup goes with a program, nothing
// follows a send, a sent set is saved in the controller, and the
// self-closing notice closes at once.
bool AnswerTransfer(QWidget& window) {
  // A zero interval lets the timer fire on the next pass of the event loop, and the early return
  // keeps the button search away from this window.
  if (auto* notice = window.findChild<QTimer*>("closeTimer")) {
    notice->start(0);
    return true;
  }
  if (auto* setup = window.findChild<QCheckBox*>("id1169")) setup->setChecked(true);
  // The first id found wins, so a window with both id1347 and id6 is cancelled. IDOK is the
  // fallback when none of the three is there.
  const char* button = window.findChild<QPushButton*>("id1347") ? "IDCANCEL"
                       : window.findChild<QPushButton*>("id6")  ? "id6"
                       : window.findChild<QPushButton*>("id4")  ? "id4"
                                                                : "IDOK";
  apptest::ModalAnswers::Click(window, button);
  return true;
}

// Finds the sheet by its title among the visible top-level dialogs, and gives null when none is
// showing.
QDialog* Sheet() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(window))
      if (dialog->isVisible() && (dialog->windowTitle().startsWith("KDV2xx Parameter Setup") ||
                                  dialog->windowTitle().startsWith("TQx3x Parameter Setup")))
        return dialog;
  return nullptr;
}

// A failed ASSERT leaves only this function, so the caller carries on with the failure recorded
// and nothing clicked.
void ClickOnSheet(int id) {
  QDialog* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  auto* button = sheet->findChild<QPushButton*>(QString("id%1").arg(id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// A new value needs a case in Delete, which removes the object, and one in Name, which labels the
// test.
enum class Victim { kDocument, kSet, kSheet, kActivePage, kMainWindow };

const char* Name(Victim victim) {
  switch (victim) {
    case Victim::kDocument: return "the_document";
    case Victim::kSet: return "its_set";
    case Victim::kSheet: return "the_sheet";
    case Victim::kActivePage: return "the_active_page";
    case Victim::kMainWindow: return "the_main_window";
  }
  return "";
}

// The operation text serves only as a label. Together with the victim it must be unique in the
// table, since the pair becomes the test's name and GoogleTest refuses duplicates.
struct Row {
  const char* operation;
  Victim victim;
  std::function<void(DocumentHarness&)> start;
  bool tqx3x = false;  // a document of the TQx3x family on a TQN3x controller
};

void WithProgram(DocumentHarness& d) { d.View()->SetEditorText("MA=100\r\nWT=50\r\nMR=5\r\nMA=0\r\n"); }

void GetProgram(DocumentHarness& d) { d.Doc()->OnCommand(kGetProgram); }
void SendProgram(DocumentHarness& d) {
  WithProgram(d);
  d.Doc()->OnCommand(kSend);
}
void CompareProgram(DocumentHarness& d) {
  WithProgram(d);
  d.Doc()->OnCommand(kCompare);
}
// The command has to open the sheet before it returns, because ClickOnSheet looks for a visible
// one straight away.
void SheetGet(DocumentHarness& d) {
  d.Doc()->OnCommand(kParms);
  ClickOnSheet(kSheetGet);
}

void SheetSend(DocumentHarness& d) {
  d.Doc()->OnCommand(kParms);
  ClickOnSheet(kSheetSend);
}

// The type is changed before the sheet is asked for, so that the sheet opens for the new type.
void TQx3xSheet(DocumentHarness& d, int button) {
  d.Doc()->ChangeControllerType("TQN3x");
  d.Doc()->OnCommand(kParms);
  ClickOnSheet(button);
}
void TQx3xSheetGet(DocumentHarness& d) { TQx3xSheet(d, kSheetGet); }
void TQx3xSheetSend(DocumentHarness& d) { TQx3xSheet(d, kSheetSend); }

// CQVDoc keeps the sheet maker beyond a single document, so the destructor takes it back before
// sheets_ is destroyed.
class LifetimeTableTest : public ::testing::TestWithParam<Row> {
protected:
  LifetimeTableTest() { CQVDoc::SetSheetMaker(&sheets_); }
  ~LifetimeTableTest() override { CQVDoc::SetSheetMaker(nullptr); }

  // Members are destroyed from the last to the first, so the controller outlives the harness whose
  // line it is attached to. The agreeing questions go before the harness, which is why EndRun has
  // to unhook them.
  struct Run {
    std::unique_ptr<sim::SimController> controller;
    std::unique_ptr<DocumentHarness> d;
    AgreeingQuestions agreeing;
    std::unique_ptr<apptest::LifetimeSteps> steps;
  };

  // A new document on a fresh frame, the operation started.
  std::unique_ptr<Run> StartRun() {
    auto run = std::make_unique<Run>();
    if (GetParam().tqx3x) {
      run->controller = std::make_unique<sim::SimTQx3x>("TQN31", 0);
    } else {
      run->controller = std::make_unique<sim::SimKdv2x>("KDV20P", 0);
    }
    run->d = std::make_unique<DocumentHarness>();
    DocumentHarness& d = *run->d;
    d.h.line.Attach(*run->controller);
    EXPECT_TRUE(d.Start());
    // Switched only now, so starting the harness still runs with the harness's own questions.
    platform::SetQuestions(&run->agreeing);
    d.Command(57600);
    run->steps = std::make_unique<apptest::LifetimeSteps>(d.h, [&d] { return d.h.line.Received().size(); });
    // Marked after the start-up and the new document, so that their traffic is not taken for the
    // operation's.
    run->steps->Mark();
    GetParam().start(d);
    return run;
  }
  // Puts the harness's questions back first, then deletes the harness while the controller is
  // still alive.
  static void EndRun(Run& run) {
    platform::SetQuestions(&run.d->h.questions);
    run.d.reset();
  }

  // Removes the victim the way the program itself would where there is such a way, and by plain
  // deletion otherwise.
  void Delete(DocumentHarness& d, Victim victim) const {
    switch (victim) {
      case Victim::kDocument:
        d.Window()->close();
        break;
      case Victim::kSet:
        // Picks the family the row is not using, KDV2xx for a TQx3x row and TQN3x for the others,
        // so the type really changes.
        d.Doc()->ChangeControllerType(GetParam().tqx3x ? "KDV2xx" : "TQN3x");
        break;
      case Victim::kSheet:
        // The same command opens a sheet when there is none, so it is sent only while one exists.
        if (d.Doc()->HasSheet()) d.Doc()->OnCommand(kParms);
        break;
      case Victim::kActivePage:
        // By this step the sheet may already be closed, and then there is no page to delete.
        if (QDialog* sheet = Sheet())
          if (auto* stack = sheet->findChild<QStackedWidget*>()) delete stack->currentWidget();
        break;
      case Victim::kMainWindow:
        // The frame lets go of the document manager before it is deleted, and the documents go
        // last.
        d.h.frame->SetDocumentManager(nullptr);
        d.h.frame.reset();
        d.documents.reset();
        break;
    }
    // Objects handed to deleteLater would otherwise linger until a later pass of the event loop.
    // Flushing them here makes the victim go at this very step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CSetupSheetFactory sheets_;
  apptest::ModalAnswers answers_{AnswerTransfer};
};

TEST_P(LifetimeTableTest, DeletingWhatTheOperationPointsAtAtEachStep) {
  std::size_t commands = 0;
  {
    auto run = StartRun();
    ASSERT_TRUE(run->d->RunUntilIdle(30000));
    commands = run->steps->Sent();
    EndRun(*run);
  }
  // With no commands counted there would be no step to delete at, and the test would pass without
  // checking anything.
  ASSERT_GT(commands, 0u);
  apptest::LifetimeSteps::ForEach(commands, [&](std::size_t step, const std::string& where) {
    auto run = StartRun();
    DocumentHarness& d = *run->d;
    run->steps->RunTo(step, 30000);
    Delete(d, GetParam().victim);
    run->steps->ExpectAllEnded([&] { return d.Idle(); }, 15000, where, 0);
    EndRun(*run);
  });
}

// The sheet and its active page appear as victims only in the sheet rows, since the program
// operations open no sheet. Rows that leave out the last field run on the KDV20P controller.
const Row kRows[] = {
    {"program_get", Victim::kDocument, GetProgram},
    {"program_get", Victim::kSet, GetProgram},
    {"program_get", Victim::kMainWindow, GetProgram},
    {"program_send", Victim::kDocument, SendProgram},
    {"program_send", Victim::kMainWindow, SendProgram},
    {"program_send", Victim::kSet, SendProgram},
    {"program_compare", Victim::kDocument, CompareProgram},
    {"program_compare", Victim::kMainWindow, CompareProgram},
    {"sheet_get", Victim::kSheet, SheetGet},
    {"sheet_get", Victim::kActivePage, SheetGet},
    {"sheet_get", Victim::kDocument, SheetGet},
    {"sheet_get", Victim::kSet, SheetGet},
    {"sheet_get", Victim::kMainWindow, SheetGet},
    {"sheet_send", Victim::kSheet, SheetSend},
    {"sheet_send", Victim::kActivePage, SheetSend},
    {"sheet_send", Victim::kDocument, SheetSend},
    {"sheet_send", Victim::kSet, SheetSend},
    {"sheet_send", Victim::kMainWindow, SheetSend},
    {"tqx3x_sheet_get", Victim::kSheet, TQx3xSheetGet, true},
    {"tqx3x_sheet_get", Victim::kActivePage, TQx3xSheetGet, true},
    {"tqx3x_sheet_get", Victim::kDocument, TQx3xSheetGet, true},
    {"tqx3x_sheet_get", Victim::kSet, TQx3xSheetGet, true},
    {"tqx3x_sheet_get", Victim::kMainWindow, TQx3xSheetGet, true},
    {"tqx3x_sheet_send", Victim::kSheet, TQx3xSheetSend, true},
    {"tqx3x_sheet_send", Victim::kActivePage, TQx3xSheetSend, true},
    {"tqx3x_sheet_send", Victim::kDocument, TQx3xSheetSend, true},
    {"tqx3x_sheet_send", Victim::kSet, TQx3xSheetSend, true},
    {"tqx3x_sheet_send", Victim::kMainWindow, TQx3xSheetSend, true},
};

// The label joins both parts of the row, for example "sheet_get_deleting_its_set", and may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, LifetimeTableTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.operation) + "_deleting_" + Name(info.param.victim);
                         });

}  // namespace
