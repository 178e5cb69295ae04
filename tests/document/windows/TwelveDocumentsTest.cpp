/*
 * Opens documents in the running frame through its own command and moves between them with
 * Ctrl+Tab and mouse clicks. The tests compare three things that must agree: the area's active
 * sub-window, the window found at points on the screen, and the widget that has the keys. Input
 * events go straight to widgets, and processEvents follows because what they set off may be
 * queued. Geometry is compared in the coordinates of the area's viewport, the parent of the
 * sub-windows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

#include "tests/document/windows/DocumentHarness.h"
#include "tests/sim/SimKdv2x.h"

namespace {

using apptest::TitleBarPart;

// Twelve program documents in a frame on the screen, as a user opens them one after the other.
class TwelveDocumentsTest : public ::testing::Test {
protected:
  static constexpr int kFileNew = 57600;
  static constexpr int kDocuments = 12;

  void SetUp() override {
    d.h.line.Attach(kdv);
    ASSERT_TRUE(d.Start());
    // Whether twelve windows fit without covering title bars depends on the room they have, so the
    // frame gets a fixed size before it is shown.
    d.h.frame->resize(1600, 1000);
    d.h.frame->show();
    QApplication::processEvents();
  }
  QMdiArea* Area() const { return d.h.frame->MdiArea(); }
  // A window's title bar, in the area's coordinates.
  static QRect TitleBar(const QMdiSubWindow& window) {
    // The height is asked from the window's own style, so the rectangle follows the style and font
    // in use. geometry() is relative to the viewport, which lets the result be compared with
    // another sub-window's geometry.
    QStyleOptionTitleBar option;
    option.initFrom(&window);
    const int height = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window);
    return QRect(window.geometry().topLeft(), QSize(window.width(), height));
  }
  // The window that a user sees at a point of window: window itself, or one over it.
  QMdiSubWindow* SeenAt(const QMdiSubWindow& window, const QPoint& at) const {
    // childAt gives the deepest visible child at the point, such as a view inside a document, so
    // the loop climbs to the sub-window around it. Where the bare area or nothing is hit, the
    // result is null and compares unequal to a real window.
    QWidget* seen = Area()->viewport()->childAt(window.mapTo(Area()->viewport(), at));
    while (seen && !qobject_cast<QMdiSubWindow*>(seen)) seen = seen->parentWidget();
    return qobject_cast<QMdiSubWindow*>(seen);
  }
  // The active document is the one in front, at its title bar and its middle, and it has the keys.
  void ExpectActiveInFront() const {
    // An ASSERT leaves just this helper, so the tests call it within ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    QMdiSubWindow* active = Area()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    const QString title = active->windowTitle();
    EXPECT_EQ(SeenAt(*active, TitleBarPart(*active, QStyle::SC_TitleBarLabel)), active) << title.toStdString();
    EXPECT_EQ(SeenAt(*active, active->rect().center()), active) << title.toStdString();
    // The frame's focusWidget is the child that holds the focus or would get it on activation, so
    // the check does not depend on the window system making the frame active.
    QWidget* keys = d.h.frame->focusWidget();
    ASSERT_NE(keys, nullptr);
    // isAncestorOf is false for the window itself, so the focus must lie on a widget inside the
    // document.
    EXPECT_TRUE(active->isAncestorOf(keys)) << "the keys go to " << title.toStdString();
  }
  QMdiSubWindow* Document(int number) const {
    // The title is matched by its start because more text may follow the number. Among twelve
    // documents 3 and 6 are unambiguous, while 1 would also fit Program10 to Program12.
    for (QMdiSubWindow* window : Area()->subWindowList())
      if (window->windowTitle().startsWith(QString("Program%1").arg(number))) return window;
    return nullptr;
  }
  void OpenTwelve() {
    for (int i = 0; i < kDocuments; ++i) {
      d.Command(kFileNew);
      QApplication::processEvents();
    }
    ASSERT_EQ(Area()->subWindowList().size(), kDocuments);
  }
  // Ctrl+Tab as a user presses it: Ctrl down, Tab, Ctrl up, on the widget that has the keys.
  void CtrlTab() {
    QWidget* keys = d.h.frame->focusWidget();
    ASSERT_NE(keys, nullptr);
    QTest::keyPress(keys, Qt::Key_Control);
    QTest::keyClick(keys, Qt::Key_Tab, Qt::ControlModifier);
    // The Tab may have moved the focus to another document, so the widget is looked up again and
    // Ctrl is released where a real keyboard would deliver it.
    QTest::keyRelease(d.h.frame->focusWidget(), Qt::Key_Control);
    QApplication::processEvents();
  }

  apptest::DocumentHarness d;
  sim::SimKdv2x kdv{"KDV20P", 0};
};

TEST_F(TwelveDocumentsTest, EachNewDocumentCoversNoOtherTitleBarAndStaysInTheArea) {
  const QRect area(QPoint(0, 0), Area()->viewport()->size());
  for (int i = 1; i <= kDocuments; ++i) {
    d.Command(kFileNew);
    QApplication::processEvents();
    QMdiSubWindow* added = Area()->activeSubWindow();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(area.contains(added->geometry())) << "Program" << i;
    // The new window is checked against those already open, eleven of them for the last document.
    // Doing this at each step catches a bad position at the document that takes it.
    for (QMdiSubWindow* other : Area()->subWindowList()) {
      if (other == added) continue;
      EXPECT_FALSE(added->geometry().intersects(TitleBar(*other)))
          << "Program" << i << " covers the title bar of " << other->windowTitle().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(ExpectActiveInFront());
  }
}

TEST_F(TwelveDocumentsTest, CtrlTabBringsTheDocumentItActivatesForwardAndTypingGoesThere) {
  ASSERT_NO_FATAL_FAILURE(OpenTwelve());
  QMdiSubWindow* last = Area()->activeSubWindow();
  ASSERT_NO_FATAL_FAILURE(CtrlTab());
  ASSERT_NE(Area()->activeSubWindow(), last) << "another document";
  ASSERT_NO_FATAL_FAILURE(ExpectActiveInFront());
  QTest::keyClicks(d.h.frame->focusWidget(), "ZZ");
  EXPECT_TRUE(Area()->activeSubWindow()->windowTitle().contains("Modified"));
  EXPECT_FALSE(last->windowTitle().contains("Modified")) << "nothing typed where it cannot be seen";
  // A second Ctrl+Tab must return to the first document, so the order is that of recent use.
  // Stepping through twelve windows in order of creation would go from 12 to 1 and then to 2.
  ASSERT_NO_FATAL_FAILURE(CtrlTab());
  EXPECT_EQ(Area()->activeSubWindow(), last) << "and back";
  ASSERT_NO_FATAL_FAILURE(ExpectActiveInFront());
}

TEST_F(TwelveDocumentsTest, AClickOnATitleBarOrItsMaximiseButtonBringsThatDocumentForward) {
  ASSERT_NO_FATAL_FAILURE(OpenTwelve());
  QMdiSubWindow* sixth = Document(6);
  ASSERT_NE(sixth, nullptr);
  const QPoint label = TitleBarPart(*sixth, QStyle::SC_TitleBarLabel);
  // mouseClick is delivered to the sixth window even if another one covers the point, so this
  // assertion is what shows that a user could click there.
  ASSERT_EQ(SeenAt(*sixth, label), sixth) << "its title bar is in sight";
  QTest::mouseClick(sixth, Qt::LeftButton, {}, label);
  QApplication::processEvents();
  EXPECT_EQ(Area()->activeSubWindow(), sixth);
  ASSERT_NO_FATAL_FAILURE(ExpectActiveInFront());

  QMdiSubWindow* third = Document(3);
  ASSERT_NE(third, nullptr);
  const QPoint maximise = TitleBarPart(*third, QStyle::SC_TitleBarMaxButton);
  ASSERT_EQ(SeenAt(*third, maximise), third) << "its maximise button is in sight";
  // A button takes the click the pointer came to; sent, not warped, so no window system is waited for.
  QMouseEvent move(QEvent::MouseMove, QPointF(maximise), QPointF(third->mapToGlobal(maximise)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(third, &move);
  QTest::mouseClick(third, Qt::LeftButton, {}, maximise);
  QApplication::processEvents();
  EXPECT_EQ(Area()->activeSubWindow(), third);
  EXPECT_TRUE(third->isMaximized());
  ASSERT_NO_FATAL_FAILURE(ExpectActiveInFront());
}

}  // namespace
