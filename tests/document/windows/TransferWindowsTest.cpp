/*
 * Drives the windows that accompany sending and getting a program, mostly through CTransferWindows
 * and sometimes by building a dialog directly. Widgets are looked up by object name, then clicked
 * or read. A modal window holds up the test until it is answered, so the code that acts on it is
 * queued beforehand and runs in the window's own event loop. The progress and line count windows
 * instead belong to a returned handle: dropping it closes the window, and the widget is deleted
 * later, which the tests force before checking that it is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/COnlineEditor.h"
#include "document/windows/CDlgGetProgram.h"
#include "document/windows/CGetOrKeepDlg.h"
#include "document/windows/CProgSentDlg.h"
#include "document/windows/CProgSentSaveOnline.h"
#include "document/windows/CSendProgramProgressDlg.h"
#include "document/windows/CSendWithProgramDlg.h"
#include "document/windows/CTransferWindows.h"
#include "document/IGetProgramLines.h"
#include "document/ISendProgramProgress.h"
#include "machines/CMachine.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"

namespace {

using apptest::WhenItOpens;
using Action = ITransferWindows::ProgramSentAction;

// Deferred deletes otherwise wait for an event loop to handle them. The null receiver covers every
// object, and the event type leaves other posted events alone.
void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Reports the name that was not found, so that a missing widget can be told from one with a wrong
// value.
template <typename T>
T* Child(QWidget& window, const char* name) {
  T* child = window.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Counts its aborts; may end (drop its progress window) inside one.
class AbortCounter : public CMachine {
public:
  AbortCounter() : CMachine(nullptr, 0) {}
  void OnAnswer(const std::string&, const std::string&) override {}
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override {}
  void Start() override {}
  void OnAbort() override {
    // Counted before the handle is dropped, so the test sees the abort even when the operation
    // ends inside it.
    ++aborts;
    if (endOnAbort) progress.reset();
  }
  int aborts = 0;
  bool endOnAbort = false;
  // The machine owns its progress window through this handle, as a running operation would;
  // resetting it is what closes the window.
  std::unique_ptr<ISendProgramProgress> progress;
};

// The handle is only an interface, so the widget itself is searched for among the top-level
// windows. Hidden ones are passed over, since a closed window may still await its deletion.
CSendProgramProgressDlg* OpenProgressWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CSendProgramProgressDlg*>(w); d && d->isVisible()) return d;
  return nullptr;
}

TEST(TransferWindows, TheProgressWindowAbortsItsOperationButOnlyTheOperationClosesIt) {
  CTransferWindows windows;
  // Declared after windows and so destroyed first: a progress handle still held is released while
  // the CTransferWindows exists.
  AbortCounter machine;
  machine.progress = windows.OpenProgress(&machine);
  // Turns null by itself when the widget is deleted, which lets the end of the test ask whether it
  // is gone without touching freed memory.
  QPointer<CSendProgramProgressDlg> window = OpenProgressWindow();
  ASSERT_FALSE(window.isNull());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->windowTitle(), "Sending program");
  EXPECT_EQ(Child<QProgressBar>(*window, "id1402")->value(), 0);
  EXPECT_EQ(Child<QProgressBar>(*window, "id1398")->value(), 0);

  // Each of the four ways out has to reach OnAbort exactly once and leave the window open, because
  // endOnAbort is false here and the operation goes on.
  QTest::keyClick(window, Qt::Key_Escape);
  QTest::keyClick(window, Qt::Key_Return);
  QTest::mouseClick(Child<QPushButton>(*window, "id1044"), Qt::LeftButton);
  window->close();
  EXPECT_EQ(machine.aborts, 4) << "Escape, Enter, Abort and the close box";
  EXPECT_TRUE(window->isVisible());

  machine.progress->SetCaption(true);
  machine.progress->SetProgramProgress(40);
  // Beyond the end of the bar on purpose: 130 has to show as 100.
  machine.progress->SetParameterProgress(130);
  machine.progress->DisableParameters();
  machine.progress->DisableAbort(true);
  EXPECT_EQ(window->windowTitle(), "Getting program");
  EXPECT_EQ(Child<QProgressBar>(*window, "id1402")->value(), 40);
  EXPECT_EQ(Child<QProgressBar>(*window, "id1398")->value(), 100);
  EXPECT_FALSE(Child<QProgressBar>(*window, "id1398")->isEnabled());
  EXPECT_FALSE(Child<QLabel>(*window, "id1445")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(*window, "id1044")->isEnabled());

  // Hiding happens at once but deletion comes later, so visibility is checked before the deferred
  // deletes are run and the pointer after.
  machine.progress.reset();
  EXPECT_FALSE(window->isVisible()) << "the window goes with its owner";
  DeleteLater();
  EXPECT_TRUE(window.isNull());
}

TEST(TransferWindows, AnOperationMayEndInsideTheWindowsOwnAbort) {
  CTransferWindows windows;
  AbortCounter machine;
  machine.endOnAbort = true;
  machine.progress = windows.OpenProgress(&machine);
  QPointer<CSendProgramProgressDlg> window = OpenProgressWindow();
  ASSERT_FALSE(window.isNull());
  // The click calls OnAbort, which drops the handle while the button is still handling the mouse
  // event. The widget therefore has to outlive the click: it is hidden now and deleted only by
  // DeleteLater below.
  QTest::mouseClick(Child<QPushButton>(*window, "id1044"), Qt::LeftButton);
  EXPECT_EQ(machine.aborts, 1);
  EXPECT_FALSE(window->isVisible());
  DeleteLater();
  EXPECT_TRUE(window.isNull());
}

// Unlike the progress window this one has no abort, so the keys and the close box must do nothing
// at all; only dropping the handle takes it away.
TEST(TransferWindows, TheLineCountWindowCountsAndIgnoresEnterAndEscape) {
  CTransferWindows windows;
  auto lines = windows.OpenLineCount();
  QPointer<CDlgGetProgram> window;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CDlgGetProgram*>(w); d && d->isVisible()) window = d;
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(window->windowTitle(), "Getting Program...");
  EXPECT_EQ(Child<QLabel>(*window, "line")->text(), "Controller line 0");
  lines->SetLine(17);
  EXPECT_EQ(Child<QLabel>(*window, "line")->text(), "Controller line 17");
  QTest::keyClick(window, Qt::Key_Escape);
  QTest::keyClick(window, Qt::Key_Return);
  window->close();
  EXPECT_TRUE(window->isVisible());
  lines.reset();
  DeleteLater();
  EXPECT_TRUE(window.isNull());
}

TEST(TransferWindows, TheTransferChoiceIsTitledByWhatGoesWhere) {
  struct Case {
    bool withProgram;
    bool sending;
    const char* title;
    const char* group;
  };
  // The two flags act separately: sending picks "Send" or "Get" in the title and the group,
  // withProgram picks how the title ends.
  const Case cases[] = {{true, true, "Send With Program", "Select what to Send"},
                        {true, false, "Get With Program", "Select what to Get"},
                        {false, true, "Send With Parameters", "Select what to Send"},
                        {false, false, "Get With Parameters", "Select what to Get"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    CSendWithProgramDlg dialog;
    // Both flags are set before show, so the title and the group text are read with the choice
    // already made.
    dialog.m_WithProgram = c.withProgram ? 1 : 0;
    dialog.m_Sending = c.sending ? 1 : 0;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), c.title);
    EXPECT_EQ(dialog.findChild<QGroupBox*>()->title(), c.group);
  }
}

TEST(TransferWindows, TheTransferChoiceGivesTheCheckedBoxesOnOkOnly) {
  CTransferWindows windows;
  ITransferWindows::TransferChoiceSetup setup;
  // Greys the setup box, so the click on it further down must leave choice.setup false.
  setup.setupEnabled = false;
  setup.userRegistersEnabled = true;
  setup.xRegistersEnabled = true;
  // Shows up in the label of the box as the end of the range, "R0 - R31".
  setup.highestUserRegister = 31;
  ITransferWindows::TransferChoice choice;
  // Queued first, because the question below returns only after the window has been answered.
  WhenItOpens("id6", [](QWidget& window) {
    EXPECT_EQ(Child<QCheckBox>(window, "id1170")->text(), "User-registers (R0 - R31)");
    EXPECT_FALSE(Child<QCheckBox>(window, "id1169")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(window, "id1443")->isEnabled());
    Child<QCheckBox>(window, "id1170")->click();
    Child<QCheckBox>(window, "id1169")->click();  // greyed: no effect
  });
  ASSERT_TRUE(windows.AskTransferChoice(setup, choice));
  EXPECT_FALSE(choice.setup);
  EXPECT_TRUE(choice.userRegisters);
  EXPECT_FALSE(choice.xRegisters);

  // A fresh choice, so that nothing ticked in the first round can hide or fake a result. A box is
  // ticked before cancelling, and Any() must still be false.
  ITransferWindows::TransferChoice cancelled;
  WhenItOpens("IDCANCEL", [](QWidget& window) {
    EXPECT_TRUE(Child<QPushButton>(window, "IDCANCEL")->isVisible());
    Child<QCheckBox>(window, "id1443")->click();
  });
  EXPECT_FALSE(windows.AskTransferChoice(setup, cancelled));
  EXPECT_FALSE(cancelled.Any());
}

TEST(TransferWindows, TheProgramSentQuestionGivesItsButtonAndThePowerUpChoice) {
  struct Case {
    const char* button;  // nullptr: Escape
    bool presetYes;
    const char* radio;   // clicked before the button, or nullptr
    Action action;
    bool runAtPowerUp;
  };
  // The expected power-up choice is the radio clicked, or else the preset: a preset of yes with
  // id1349 clicked gives false, and with no click stays true. Cancel and Escape both mean
  // kContinue, yet they hand the radio's state back as well.
  const Case cases[] = {
      {"id4", false, nullptr, Action::kSave, false},
      {"id1346", true, nullptr, Action::kSaveAndReset, true},
      {"id1347", false, "id1001", Action::kSaveOnlineEditor, true},
      {"id1348", true, "id1349", Action::kRunProgram, false},
      {"id1344", false, nullptr, Action::kOnlineEditor, false},
      {"IDCANCEL", false, "id1001", Action::kContinue, true},
      {nullptr, true, "id1349", Action::kContinue, false},
  };
  CTransferWindows windows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button ? c.button : "Escape");
    // Goes in as the preset and comes back as the user's choice, so it is set anew for each case.
    bool runAtPowerUp = c.presetYes;
    // Runs inside the dialog's event loop, where the dialog is the active modal widget. Capturing
    // the case by reference works because the question blocks until this has answered it.
    QTimer::singleShot(0, [&c] {
      QWidget* window = QApplication::activeModalWidget();
      ASSERT_NE(window, nullptr);
      // id1001 is the yes and id1349 the no; exactly one of them has to reflect the preset before
      // anything is clicked.
      EXPECT_EQ(Child<QRadioButton>(*window, "id1001")->isChecked(), c.presetYes);
      EXPECT_EQ(Child<QRadioButton>(*window, "id1349")->isChecked(), !c.presetYes);
      if (c.radio) Child<QRadioButton>(*window, c.radio)->click();
      if (c.button) QTest::mouseClick(Child<QPushButton>(*window, c.button), Qt::LeftButton);
      else QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(windows.AskProgramSent(false, runAtPowerUp), c.action);
    EXPECT_EQ(runAtPowerUp, c.runAtPowerUp);
  }
}

TEST(TransferWindows, TheProgramSentQuestionSaysWhetherTheProgramIsSaved) {
  CProgSentSaveOnline dialog;
  auto* text = Child<QLabel>(dialog, "id1190");
  EXPECT_TRUE(text->text().startsWith("The program is sent\n\nThe Program can be saved"));
  // Replaces the opening sentence of the text, so the same dialog serves programs that are already
  // saved.
  dialog.SetProgramSaved();
  EXPECT_TRUE(text->text().startsWith("The program is sent and saved in non-volatile memory\n\n"));
  // Without a preset no radio is chosen, and none is made up on the way out.
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_FALSE(Child<QRadioButton>(dialog, "id1001")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "id1349")->isChecked());
    dialog.close();
  });
  EXPECT_EQ(dialog.exec(), CProgSentSaveOnline::kCancel);
  // -1 stands for no choice, distinct from both a yes and a no.
  EXPECT_EQ(dialog.m_RunAtPowerUp, -1);
}

TEST(TransferWindows, TheNoticeClosesItselfWhenItsSecondIsOver) {
  CTransferWindows windows;
  // Proves that the queued checks really ran; without it a notice that never opened would pass.
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Child<QLabel>(*window, "id1308")->text(), "Program read");
    auto* timer = Child<QTimer>(*window, "closeTimer");
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    // The length is read from the timer instead of waited for.
    EXPECT_EQ(timer->interval(), 1000);
    shown = true;
    // Fires the timeout by hand, so the notice closes at once and the test does not last a full
    // second.
    QMetaObject::invokeMethod(timer, "timeout");
  });
  windows.ShowProgramNotice("Program read");
  EXPECT_TRUE(shown);
  // The notice has to be gone as soon as the call returns, with no modal window left to block the
  // frame.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(TransferWindows, GetOrKeepGivesTheDocumentsCodes) {
  struct Case {
    const char* button;  // nullptr: Escape
    int result;
  };
  const Case cases[] = {{"id1142", CGetOrKeepDlg::kGetSetup},
                        {"id1141", CGetOrKeepDlg::kKeepSetup},
                        {"id1143", CGetOrKeepDlg::kCancel},
                        {nullptr, CGetOrKeepDlg::kCancel}};
  // Compared with plain numbers because the cases below use the constants themselves and would not
  // notice if their values changed.
  EXPECT_EQ(CGetOrKeepDlg::kGetSetup, 8);
  EXPECT_EQ(CGetOrKeepDlg::kKeepSetup, 7);
  EXPECT_EQ(CGetOrKeepDlg::kCancel, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button ? c.button : "Escape");
    CGetOrKeepDlg dialog;
    QTimer::singleShot(0, &dialog, [&] {
      if (c.button) QTest::mouseClick(Child<QPushButton>(dialog, c.button), Qt::LeftButton);
      else QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.exec(), c.result);
    // Still readable after exec, since the dialog lives on the stack and is only hidden by then.
    EXPECT_EQ(dialog.windowTitle(), "Save Program");
  }
}

TEST(TransferWindows, WithAMainFrameTheWindowsSitAboveItAndTheEditorToggles) {
  CTransferWindows windows;
  windows.ToggleOnlineEditor();  // no frame yet: nothing to toggle
  apptest::FrameHarness h;
  h.MakeFrame();
  AbortCounter machine;
  machine.progress = windows.OpenProgress(&machine);
  ASSERT_NE(OpenProgressWindow(), nullptr);
  // With a main frame present the progress window is its child, which keeps it above the frame.
  EXPECT_EQ(OpenProgressWindow()->parentWidget(), h.frame.get());
  machine.progress.reset();
  DeleteLater();

  // The starting state is read rather than assumed: one toggle has to change it and a second has
  // to restore it.
  const bool shown = h.frame->OnlineEditor()->isVisible();
  windows.ToggleOnlineEditor();
  EXPECT_NE(h.frame->OnlineEditor()->isVisible(), shown);
  windows.ToggleOnlineEditor();
  EXPECT_EQ(h.frame->OnlineEditor()->isVisible(), shown);
}

}  // namespace
