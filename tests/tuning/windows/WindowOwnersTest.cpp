/*
 * Checks window ownership in a Qt main frame: each modeless window must have the right parent, so
 * that the window system keeps it in front. A fixture attaches a simulated controller, builds and
 * shows the frame, and waits for the bus scan to finish. A table then pairs a function that opens
 * a window with one that names its expected owner. One test runs each row alone in a fresh
 * fixture; the other opens the rows together and follows the parents of each visible window up to
 * the frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QPointer>

#include "app/CDlgPollList.h"
#include "app/CMainFrame.h"
#include "app/CModelessProgressDlg.h"
#include "app/COnlineEditor.h"
#include "app/CStatusDlg.h"
#include "document/windows/CSendProgramProgressDlg.h"
#include "document/windows/CTransferWindows.h"
#include "document/ISendProgramProgress.h"
#include "link/CControllerBus.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CMotorSetupWizardSheet.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/tuning/windows/DolvimarWizardKit.h"
#include "tests/app/FrameHarness.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CCurrentFilterWindows.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/COptimizeCurrentFilterDlg.h"
#include "tuning/windows/CProfileProgressDlg.h"
#include "tuning/windows/CProfileWindowMaker.h"
#include "tuning/windows/CScanDlg.h"
#include "tuning/windows/DolvimarSheetMaker.h"
#include "tuning/operations/ICurrentFilterWindows.h"

namespace {

// Searches by runtime type and returns the first match, or null when there is none. Qt lists
// hidden top-level widgets too, so callers that need the window on screen also test isVisible().
template <typename T>
T* TopLevel() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(w)) return found;
  }
  return nullptr;
}

// The frame with a KDV2x on the line and every window maker QV installs.
class WindowOwners : public ::testing::Test {
public:
  void SetUp() override {
    h.line.Attach(kdv);
    h.MakeFrame();
    h.frame->SetParameterSheetFactory(&sheets);
    h.frame->SetProfileWindowMaker(&profileWindows);
    h.frame->SetMotorSetupWizardMaker([](CMainFrame& f) { return new CMotorSetupWizardSheet("Hello", &f, 0); });
    // A timeout here is fatal, so googletest skips the test body but still runs TearDown.
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000));
    h.frame->show();
  }
  void TearDown() override {
    if (recipeSheet) recipeSheet->DestroyWindow();
    sendProgress.reset();
    filterProgress.reset();
    // The sheets member is declared after the harness and so is destroyed before it; clearing the
    // pointer keeps the frame from holding a dead factory.
    if (h.frame) h.frame->SetParameterSheetFactory(nullptr);
  }

  apptest::FrameHarness h;
  sim::SimKdv2x kdv{"KDV20P", 0};
  CSetupSheetFactory sheets;
  CProfileWindowMaker profileWindows;
  dolvimartest::RecordingOperation recipeOperation;
  // Stays null unless the recipe wizard was opened, which is why TearDown tests it first.
  IDolvimarSheet* recipeSheet = nullptr;
  std::unique_ptr<ISendProgramProgress> sendProgress;
  std::unique_ptr<ICurrentFilterProgress> filterProgress;
};

struct OwnerCase {
  const char* legend;
  // Opens the window the way QV does and gives it back.
  std::function<QWidget*(WindowOwners&)> open;
  // The window it must stay above.
  std::function<QWidget*(WindowOwners&)> owner;
};

// googletest finds this overload by argument-dependent lookup and prints the legend in place of
// the raw bytes of the struct.
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.legend; }

class OwnerOf : public WindowOwners, public ::testing::WithParamInterface<OwnerCase> {};

QWidget* MainWindow(WindowOwners& t) { return t.h.frame.get(); }

QWidget* OpenProfile(WindowOwners& t) {
  apptest::FrameHarness& h = t.h;
  h.frame->ToggleProfile();
  // The wait result is dropped: if no window appeared in time, the lookup below gives null and the
  // caller's ASSERT_NE fails.
  h.RunUntil([] { return TopLevel<CScanDlg>() && TopLevel<CScanDlg>()->isVisible(); }, 5000);
  return TopLevel<CScanDlg>();
}

const OwnerCase kOwners[] = {
    {"OnlineEditor",
     [](WindowOwners& t) -> QWidget* {
       t.h.frame->ToggleOnlineEditor();
       return t.h.frame->OnlineEditor();
     },
     MainWindow},
    {"ControllerStatus",
     [](WindowOwners& t) -> QWidget* {
       t.h.frame->ToggleStatusWindow();
       return t.h.frame->StatusWindow();
     },
     MainWindow},
    {"PollList",
     [](WindowOwners& t) -> QWidget* {
       t.h.frame->TogglePollList();
       return t.h.frame->PollList();
     },
     MainWindow},
    {"ParameterSheet",
     [](WindowOwners& t) -> QWidget* {
       apptest::FrameHarness& h = t.h;
       h.frame->ToggleParameterSheet(0, 0);
       h.RunUntil([] { return TopLevel<CKDV20Dlg>() && TopLevel<CKDV20Dlg>()->isVisible(); }, 5000);
       return TopLevel<CKDV20Dlg>();
     },
     MainWindow},
    {"ProfileWindow", OpenProfile, MainWindow},
    {"ProfileProgress",
     [](WindowOwners& t) -> QWidget* {
       QWidget* profile = OpenProfile(t);
       // findChild also finds a separate dialog, because a window with a parent is still its
       // QObject child.
       return profile ? profile->findChild<CProfileProgressDlg*>() : nullptr;
     },
     [](WindowOwners&) -> QWidget* { return TopLevel<CScanDlg>(); }},
    {"DocumentSaveProgress",
     [](WindowOwners& t) -> QWidget* {
       t.h.frame->OpenProgressWindow();
       return t.h.frame->ProgressWindow();
     },
     MainWindow},
    {"SendProgramProgress",
     [](WindowOwners& t) -> QWidget* {
       // The progress object is kept in the fixture so that it outlives this lambda. The argument
       // is null, yet the main window is still expected as owner.
       t.sendProgress = CTransferWindows().OpenProgress(nullptr);
       return TopLevel<CSendProgramProgressDlg>();
     },
     MainWindow},
    {"MotorSetupWizard",
     [](WindowOwners& t) -> QWidget* {
       t.h.frame->ToggleMotorSetupWizard();
       return t.h.frame->MotorSetupWizard();
     },
     MainWindow},
    {"RecipeTuningWizard",
     [](WindowOwners& t) -> QWidget* {
       t.recipeSheet = CreateDolvimarSheet(t.recipeOperation, *t.h.frame);
       // The operation gets its sheet before the sheet is shown.
       t.recipeOperation.sheet = t.recipeSheet;
       t.recipeSheet->Show();
       return TopLevel<CKDV20DolvimarSheet>();
     },
     MainWindow},
    {"CurrentFilterProgress",
     [](WindowOwners& t) -> QWidget* {
       t.filterProgress = CCurrentFilterWindows(t.h.frame.get()).CreateProgressWindow();
       return TopLevel<COptimizeCurrentFilterDlg>();
     },
     MainWindow},
};

// A window without an owner falls behind the main window at the first click on it.
TEST_P(OwnerOf, AModelessWindowStaysAboveTheWindowThatOwnsIt) {
  QWidget* window = GetParam().open(*this);
  ASSERT_NE(window, nullptr);
  // An embedded child widget has a parent too, so the parent check below means little unless this
  // is a real window.
  EXPECT_TRUE(window->isWindow());
  EXPECT_FALSE(window->isModal());
  // Looked up after opening, since the owner may be a window that open() has just created, as with
  // ProfileProgress.
  QWidget* owner = GetParam().owner(*this);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(window->parentWidget(), owner);
  // The window system keeps only a dialog above the window it belongs to.
  EXPECT_EQ(window->windowType(), Qt::Dialog);
}

// The legend becomes the end of the test name, as in
// QV/OwnerOf.AModelessWindowStaysAboveTheWindowThatOwnsIt/PollList, so legends must be unique and
// use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(QV, OwnerOf, ::testing::ValuesIn(kOwners),
                         [](const auto& info) { return std::string(info.param.legend); });

// Whatever else is open, every window on the screen leads back to the main window.
TEST_F(WindowOwners, EveryOpenWindowLeadsBackToTheMainWindow) {
  for (const OwnerCase& c : kOwners) {
    // Its open function would call ToggleProfile a second time.
    if (std::string(c.legend) == "ProfileProgress") continue;  // the profile window is open already
    ASSERT_NE(c.open(*this), nullptr) << c.legend;
  }
  // Shown explicitly because the loop below passes over hidden windows.
  TopLevel<CScanDlg>()->findChild<CProfileProgressDlg*>()->show();
  int seen = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == h.frame.get() || !w->isVisible()) continue;
    ++seen;
    // Each step goes to the window that holds the parent, and the walk ends at one without a
    // parent. The profile progress dialog, for example, goes to CScanDlg and then to the frame.
    QWidget* root = w;
    while (root->parentWidget()) root = root->parentWidget()->window();
    EXPECT_EQ(root, h.frame.get()) << w->metaObject()->className() << " \"" << w->windowTitle().toStdString()
                                   << "\" stands alone";
  }
  // Ten rows are opened above, and this floor keeps the test from passing merely because few
  // windows were visible to check.
  EXPECT_GE(seen, 10);
}

}  // namespace
