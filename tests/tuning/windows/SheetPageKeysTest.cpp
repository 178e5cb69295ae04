/*
 * Opens a parameter sheet of one of two controller families at a given page, sends one key to a
 * control on it, and checks that the tab header, the page stack and the checked tab agree on the
 * page that results. Open makes the frame, waits for its scan to end and then toggles the sheet;
 * Sheet and Tabs search beneath that frame, so they need Open first. The cases at the end supply
 * the family, the key and both page indices.
 */
#include <gtest/gtest.h>

#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include "app/CMainFrame.h"
#include "link/CControllerBus.h"
#include "setup/windows/CDlgTQx3x.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CKDV20TabHeader.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/KDV20Pages.h"
#include "tests/app/FrameHarness.h"
#include "tuning/windows/KDV20TuningPages.h"

namespace {

// Both page indices count from 0. The legend becomes part of the test's name, so it must be unique
// and hold letters, digits or underscores.
struct PageKeyCase {
  const char* legend;
  const char* family;
  int from;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int to;
};

void PrintTo(const PageKeyCase& c, std::ostream* os) { *os << c.legend; }

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The sheets as the frame opens them when no controller answers: every page shows the set.
class SheetPageKeys : public ::testing::TestWithParam<PageKeyCase> {
protected:
  // All eight pages, the tuning pages too, as QV has them.
  SheetPageKeys() { SetKDV20TuningPageMaker(CreateKDV20TuningPage); }
  // Members go in reverse order, which would destroy the factory before the harness and its frame.
  // The frame is therefore detached from the factory and destroyed here, while both still exist.
  ~SheetPageKeys() override {
    if (h.frame) h.frame->SetParameterSheetFactory(nullptr);
    h.frame.reset();
    SetKDV20TuningPageMaker(nullptr);
  }
  QWidget* Open(const char* family, int page) {
    h.MakeFrame();
    h.frame->SetParameterSheetFactory(&factory);
    h.frame->Settings().SetControllerFamily(family);
    h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000);
    h.frame->ToggleParameterSheet(0, page);
    // The result of the wait is dropped: a sheet that never came is returned as null, which the
    // test asserts against before it calls Tabs.
    h.RunUntil([&] { return Sheet() && Sheet()->isVisible(); }, 20000);
    return Sheet();
  }
  QWidget* Sheet() const {
    if (auto* kdv = h.frame->findChild<CKDV20Dlg*>()) return kdv;
    return h.frame->findChild<CDlgTQx3x*>();
  }
  CKDV20TabHeader* Tabs() const {
    if (auto* kdv = qobject_cast<CKDV20Dlg*>(Sheet())) return kdv->Tabs();
    return qobject_cast<CDlgTQx3x*>(Sheet())->Tabs();
  }

  apptest::FrameHarness h;
  CSetupSheetFactory factory;
};

TEST_P(SheetPageKeys, ChangeThePageFromAnyControlOfTheSheet) {
  const PageKeyCase& c = GetParam();
  QWidget* sheet = Open(c.family, c.from);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(Tabs()->CurrentIndex(), c.from);
  QApplication::setActiveWindow(sheet);
  auto* stack = sheet->findChild<QStackedWidget*>();
  // The keys reach a control of the page on show, as the user's typing would.
  QWidget* target = stack->currentWidget()->findChild<QLineEdit*>();
  // A page whose first line edit is missing or disabled cannot take the key there, so its tab
  // takes it instead.
  if (!target || !target->isEnabled()) target = Tabs()->Tab(c.from);
  target->setFocus();
  QTest::keyClick(target, c.key, c.modifiers);
  EXPECT_EQ(Tabs()->CurrentIndex(), c.to);
  EXPECT_EQ(stack->currentIndex(), c.to) << "the page on show follows its tab";
  EXPECT_TRUE(Tabs()->Tab(c.to)->isChecked());
  // QTest leaves the modifiers of its last key as the keyboard state, which
  // the next test's frame would take for Ctrl held at its start.
  QTest::keyRelease(target, c.key);
}

// The KDV2xx cases run over pages 0 to 7 and the TQN3x cases over 0 to 3, wrapping at both ends:
// on from 7 gives 0, back from 0 gives 7 or 3.
INSTANTIATE_TEST_SUITE_P(
    QV, SheetPageKeys,
    ::testing::Values(PageKeyCase{"KDV2xxCtrlTabGoesOn", "KDV2xx", 0, Qt::Key_Tab, kCtrl, 1},
                      PageKeyCase{"KDV2xxCtrlPageDownGoesOnIntoTheOtherRow", "KDV2xx", 3, Qt::Key_PageDown, kCtrl, 4},
                      PageKeyCase{"KDV2xxCtrlShiftTabGoesBack", "KDV2xx", 3, Qt::Key_Tab, kCtrlShift, 2},
                      PageKeyCase{"KDV2xxCtrlShiftBacktabAsTheKeyboardSendsIt", "KDV2xx", 5, Qt::Key_Backtab,
                                  kCtrlShift, 4},
                      PageKeyCase{"KDV2xxCtrlPageUpGoesBack", "KDV2xx", 1, Qt::Key_PageUp, kCtrl, 0},
                      PageKeyCase{"KDV2xxOnFromTheLastIsTheFirst", "KDV2xx", 7, Qt::Key_Tab, kCtrl, 0},
                      PageKeyCase{"KDV2xxBackFromTheFirstIsTheLast", "KDV2xx", 0, Qt::Key_PageUp, kCtrl, 7},
                      PageKeyCase{"KDV2xxPlainTabStaysOnThePage", "KDV2xx", 2, Qt::Key_Tab, Qt::NoModifier, 2},
                      PageKeyCase{"TQN3xCtrlTabGoesOn", "TQN3x", 0, Qt::Key_Tab, kCtrl, 1},
                      PageKeyCase{"TQN3xCtrlShiftTabGoesBack", "TQN3x", 2, Qt::Key_Tab, kCtrlShift, 1},
                      PageKeyCase{"TQN3xBackFromTheFirstIsTheLast", "TQN3x", 0, Qt::Key_PageUp, kCtrl, 3},
                      PageKeyCase{"TQN3xOnFromTheLastIsTheFirst", "TQN3x", 3, Qt::Key_PageDown, kCtrl, 0}),
    [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
