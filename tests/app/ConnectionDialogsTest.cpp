/*
 * Drives the serial port dialog and the main setup dialog through their widgets, found by object
 * name, and checks what reaches the bus and the settings. Some tests build a dialog directly and
 * call accept(); others arm WhenItOpens and then trigger the frame's command, so that the callback
 * works on the dialog while it is open. The port tests start from a simulated controller on COM1
 * that has been found, while the setup tests use a frame whose COM1 leads nowhere. Text typed into
 * a dialog is compared with the stored setting only after the dialog has ended.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "app/CComSetDlg.h"
#include "app/CMainSetupDlg.h"
#include "link/CControllerBus.h"
#include "link/CSerialPort.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/sim/SimKdv2x.h"

namespace {

using apptest::FrameHarness;
using apptest::WhenItOpens;

// Command ids for FrameHarness's frame: the first opens the port dialog, the second the main setup
// dialog.
constexpr int kComPort = 16389;
constexpr int kControllerSpec = 16393;

// The defaults stand for a failed read: port and parity are unsigned bytes on the bus, so -1 can
// never equal a real one.
struct PortSettings {
  int port = -1, baud = 0, parity = -1, stopBits = 0, dataBits = 0;
};

PortSettings Settings(const CControllerBus& bus) {
  std::uint8_t port = 0, parity = 0, stopBits = 0, dataBits = 0;
  int baud = 0;
  if (!bus.GetPortSettings(port, baud, parity, stopBits, dataBits)) return {};
  return {port, baud, parity, stopBits, dataBits};
}

// The choices on screen: the checked port radio, then the four lists.
QString Shown(QWidget& dialog) {
  // Stays in the result when no radio is checked, so a dialog without a choice does not pass for
  // one that shows "None".
  QString port = "no port";
  for (auto* radio : dialog.findChildren<QRadioButton*>())
    if (radio->objectName().startsWith("port") && radio->isChecked()) port = radio->text();
  QStringList lists{port};
  // Item texts are taken as they stand, padding included, which is why the stop bits read "1 " in
  // "COM1|9600|8|N|1 ".
  for (const char* id : {"id1021", "id1023", "id1025", "id1026"}) lists << dialog.findChild<QComboBox*>(id)->currentText();
  return lists.join('|');
}

// An item that is not in the list gives index -1, which clears the selection, and the assertion
// then fails. It ends only this helper, not the calling test.
void Choose(QWidget& dialog, const char* list, const QString& item) {
  auto* box = dialog.findChild<QComboBox*>(list);
  box->setCurrentIndex(box->findText(item));
  ASSERT_EQ(box->currentText(), item);
}

// The bus may already have turned a pending request into a running scan, so either state counts as
// requested.
bool RescanRequested(const CControllerBus& bus) { return bus.IsRescanPending() || bus.IsScanning(); }

// A controller on COM1, found; the line is then quiet.
class OnTheLine : public ::testing::Test {
protected:
  void SetUp() override {
    // The controller goes on the line before the frame is made, so the frame's first scan can find
    // it.
    h.line.Attach(kdv);
    h.MakeFrame();
    // Up to 8000 steps of one millisecond on the test clock. Without this wait the first scan
    // would look like a rescan asked for by a dialog.
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000));
    ASSERT_FALSE(RescanRequested(*h.frame->Bus()));
  }
  CControllerBus& Bus() { return *h.frame->Bus(); }

  // Declared before the harness, so it is destroyed after the line it is attached to.
  sim::SimKdv2x kdv{"KDV20P", 5};
  FrameHarness h;
};

TEST(CComSetDlg, WithNoPortOpenItShowsNoneAndTheDefaults) {
  FrameHarness h;
  // Comes after the harness constructor, which points COM1 at the simulated line, and before
  // MakeFrame, so that the frame finds no port.
  FrameHarness::Missing(1);
  h.MakeFrame();
  CComSetDlg dialog(h.frame->Bus());
  EXPECT_EQ(dialog.windowTitle(), "Serial communication port setup");
  EXPECT_EQ(Shown(dialog), "None|9600|8|N|1 ");
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("rs232")->isChecked());
  EXPECT_FALSE(dialog.findChild<QRadioButton*>("rs485")->isEnabled());
}

using ComSetDlgTest = OnTheLine;

TEST_F(ComSetDlgTest, OkAppliesEvenParityAndTwoStopBits) {
  const PortSettings before = Settings(Bus());
  CComSetDlg dialog(&Bus());
  EXPECT_EQ(Shown(dialog), "COM1|9600|8|N|1 ");
  Choose(dialog, "id1025", "E");
  Choose(dialog, "id1026", "2  ");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const PortSettings after = Settings(Bus());
  EXPECT_EQ(after.port, 1);
  EXPECT_EQ(after.baud, before.baud);
  // E in the parity list reads back from the bus as 2, where N reads as 0.
  EXPECT_EQ(after.parity, 2);
  EXPECT_EQ(after.stopBits, 2);
  EXPECT_EQ(after.dataBits, before.dataBits);
  EXPECT_TRUE(h.questions.Texts().empty());
}

TEST_F(ComSetDlgTest, OkWithNoneClosesThePort) {
  CComSetDlg dialog(&Bus());
  // port0 is the None choice; accepting it leaves the bus with its port object, but closed.
  dialog.findChild<QRadioButton*>("port0")->setChecked(true);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(Bus().Port()->IsOpen());
}

// The port group, the first control, takes the focus at its checked port; Tab
// then goes on in reading order.
TEST_F(ComSetDlgTest, OpensOnThePortInForceAndTabGoesInReadingOrder) {
  const QStringList reading{"port1", "id1021", "id1023", "id1025", "id1026", "rs232", "IDOK", "IDCANCEL"};
  QStringList walked;
  QString portAfterSpace;
  // Armed before the command is triggered, because the dialog opens and ends within trigger().
  WhenItOpens("IDCANCEL", [&](QWidget& dialog) {
    QApplication::setActiveWindow(&dialog);
    for (int i = 0; i < reading.size(); ++i) {
      QWidget* focus = dialog.focusWidget();
      walked << (focus ? focus->objectName() : QString("nothing"));
      // Space checks the radio that has the focus. If the focus stood on another port than the
      // checked one, the port would change here and portAfterSpace would show it.
      if (i == 0 && focus) QTest::keyClick(focus, Qt::Key_Space);
      if (i == 0) portAfterSpace = Shown(dialog).section('|', 0, 0);
      QTest::keyClick(focus ? focus : &dialog, Qt::Key_Tab);
    }
  });
  h.frame->Command(kComPort)->trigger();
  EXPECT_EQ(walked.join(' ').toStdString(), reading.join(' ').toStdString());
  EXPECT_EQ(portAfterSpace.toStdString(), "COM1") << "Space on opening keeps the port in force";
}

TEST_F(ComSetDlgTest, TheArrowsMoveWithinThePortsAndTabComesBackToTheChoice) {
  QStringList walked;
  WhenItOpens("IDCANCEL", [&](QWidget& dialog) {
    QApplication::setActiveWindow(&dialog);
    // Down moves the focus from port1 to port2 and checks it as well. Tab then leaves the group,
    // and Backtab must come back to the checked port2, not to the first radio.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Down);
    walked << dialog.focusWidget()->objectName() << Shown(dialog).section('|', 0, 0);
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Backtab);
    walked << dialog.focusWidget()->objectName();
  });
  h.frame->Command(kComPort)->trigger();
  EXPECT_EQ(walked.join(' ').toStdString(), "port2 COM2 port2");
}

TEST_F(ComSetDlgTest, ARefusedPortRevertsAndTheDialogStaysOpenWithTheOldSettings) {
  QString afterFailure;
  bool stillOpen = false;
  WhenItOpens("IDCANCEL", [&](QWidget& dialog) {
    // The harness points COM2 at a path that does not exist, so opening it fails.
    dialog.findChild<QRadioButton*>("port2")->setChecked(true);
    Choose(dialog, "id1025", "E");
    Choose(dialog, "id1026", "2  ");
    // OK is clicked inside the callback so that the dialog can be looked at after the refusal;
    // IDCANCEL closes it afterwards.
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    stillOpen = dialog.isVisible();
    afterFailure = Shown(dialog);
  });
  h.frame->Command(kComPort)->trigger();
  EXPECT_TRUE(h.questions.Saw("Error changing Port-settings...\r\nReverting to previous settings"));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(afterFailure, "COM1|9600|8|N|1 ") << "the old settings on screen";
  const PortSettings now = Settings(Bus());
  EXPECT_EQ(now.port, 1) << "and in force";
  EXPECT_EQ(now.parity, 0);
  EXPECT_EQ(now.stopBits, 1);
  EXPECT_FALSE(RescanRequested(Bus())) << "Cancel asks for nothing";
}

// One way of closing one dialog, and whether a rescan must follow. The legend becomes the test's
// name.
struct RescanCase {
  const char* legend;
  int command;
  const char* button;
  bool rescan;
};
void PrintTo(const RescanCase& c, std::ostream* out) { *out << c.legend; }

class SetupCommand : public OnTheLine, public ::testing::WithParamInterface<RescanCase> {};

TEST_P(SetupCommand, OkAsksForARescanOfASingleControllerAndCancelDoesNot) {
  // Nothing is changed in the dialog, so OK alone must be enough to ask for the rescan.
  WhenItOpens(GetParam().button, [](QWidget&) {});
  h.frame->Command(GetParam().command)->trigger();
  EXPECT_EQ(RescanRequested(Bus()), GetParam().rescan);
  // The kind of rescan has a meaning only where one was asked for.
  if (!GetParam().rescan) return;
  EXPECT_TRUE(Bus().RescanAddressZero());
  EXPECT_FALSE(Bus().RescanAfterReset());
}

// Legends hold letters only, since GoogleTest accepts just letters, digits and underscores in
// these names.
INSTANTIATE_TEST_SUITE_P(CMainFrame, SetupCommand,
                         ::testing::Values(RescanCase{"PortOk", kComPort, "IDOK", true},
                                           RescanCase{"PortCancel", kComPort, "IDCANCEL", false},
                                           RescanCase{"ControllerOk", kControllerSpec, "IDOK", true},
                                           RescanCase{"ControllerCancel", kControllerSpec, "IDCANCEL", false}),
                         [](const auto& info) { return std::string(info.param.legend); });

// No controller is on the line here, as only the dialog and the settings matter.
class MainSetupDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    FrameHarness::Missing(1);
    h.MakeFrame();
  }
  FrameHarness h;
};

// A family name as configured and the list index it must select, -1 for no selection.
struct FamilyCase {
  const char* configured;
  int index;
};
void PrintTo(const FamilyCase& c, std::ostream* out) { *out << c.configured; }

class MainSetupFamily : public MainSetupDlgTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(MainSetupFamily, TheConfiguredFamilyIsSelected) {
  h.frame->Settings().SetControllerFamily(GetParam().configured);
  CMainSetupDlg dialog(h.frame->Settings());
  auto* list = dialog.findChild<QComboBox*>("id1168");
  EXPECT_EQ(list->currentIndex(), GetParam().index);
  EXPECT_EQ(list->count(), 3);
}

// Case does not matter ("tqw35x" selects entry 1), the short "TQN" selects the same entry as
// "TQN3x", and an unknown name selects nothing.
INSTANTIATE_TEST_SUITE_P(CMainSetupDlg, MainSetupFamily,
                         ::testing::Values(FamilyCase{"KDV2xx", 0}, FamilyCase{"tqw35x", 1}, FamilyCase{"TQN3x", 2},
                                           FamilyCase{"TQN", 2}, FamilyCase{"Unsupported", -1}));

TEST_F(MainSetupDlgTest, OkStoresAddressAndFamily) {
  h.frame->Settings().SetControllerAddress(7);
  h.frame->Settings().SetControllerFamily("TQN3x");
  QString shown;
  WhenItOpens("IDOK", [&](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Main Setup");
    // Read before the edits below, so it shows what the dialog loaded: "7|TQN3x".
    shown = dialog.findChild<QLineEdit*>("id1005")->text() + "|" + dialog.findChild<QComboBox*>("id1168")->currentText();
    EXPECT_FALSE(dialog.findChild<QWidget*>("id1009")->isEnabled());
    dialog.findChild<QLineEdit*>("id1005")->setText("12");
    Choose(dialog, "id1168", "TQW35x");
  });
  h.frame->Command(kControllerSpec)->trigger();
  EXPECT_EQ(shown, "7|TQN3x");
  EXPECT_EQ(h.frame->Settings().GetControllerAddress(), 12);
  EXPECT_EQ(h.frame->Settings().GetControllerFamily(), "TQW35x");
}

TEST_F(MainSetupDlgTest, CancelKeepsTheSettings) {
  h.frame->Settings().SetControllerAddress(7);
  WhenItOpens("IDCANCEL", [](QWidget& dialog) {
    dialog.findChild<QLineEdit*>("id1005")->setText("9");
    Choose(dialog, "id1168", "TQN3x");
  });
  h.frame->Command(kControllerSpec)->trigger();
  EXPECT_EQ(h.frame->Settings().GetControllerAddress(), 7);
  // No family was set in this test, so this is what fresh settings in the scratch folder give.
  EXPECT_EQ(h.frame->Settings().GetControllerFamily(), "KDV2xx");
}

// What is typed into the address field and the number that OK must store.
struct AddressCase {
  const char* typed;
  int stored;
};
void PrintTo(const AddressCase& c, std::ostream* out) { *out << '"' << c.typed << '"'; }

class MainSetupAddress : public MainSetupDlgTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(MainSetupAddress, TheTypedAddressIsHeldToAByte) {
  h.frame->Settings().SetControllerAddress(3);
  CMainSetupDlg dialog(h.frame->Settings());
  auto* edit = dialog.findChild<QLineEdit*>("id1005");
  edit->clear();
  // Typed key by key, because setText would go past a validator on the field.
  QTest::keyClicks(edit, GetParam().typed);
  dialog.accept();
  EXPECT_EQ(h.frame->Settings().GetControllerAddress(), GetParam().stored);
}

// Anything above 255 is stored as 255, even 99999999999, which does not fit in 32 bits. An empty
// field gives 0, and "4x" keeps the 4.
INSTANTIATE_TEST_SUITE_P(CMainSetupDlg, MainSetupAddress,
                         ::testing::Values(AddressCase{"0", 0}, AddressCase{"255", 255}, AddressCase{"256", 255},
                                           AddressCase{"300", 255}, AddressCase{"99999999999", 255},
                                           AddressCase{"", 0}, AddressCase{"4x", 4}));

TEST_F(MainSetupDlgTest, TheSpinStepsWithinAByteAndFollowsTheEdit) {
  CMainSetupDlg dialog(h.frame->Settings());
  auto* edit = dialog.findChild<QLineEdit*>("id1005");
  auto* spin = dialog.findChild<QSpinBox*>("id1389");
  // The steps start from the text just set, so 254 goes to 255 and stays there.
  edit->setText("254");
  spin->stepUp();
  EXPECT_EQ(edit->text(), "255");
  spin->stepUp();
  EXPECT_EQ(edit->text(), "255") << "no step past 255";
  edit->setText("0");
  spin->stepDown();
  EXPECT_EQ(edit->text(), "0");
  // Only the spin box is checked: it takes 255 for a typed 900.
  edit->setText("900");
  EXPECT_EQ(spin->value(), 255);
}

}  // namespace
