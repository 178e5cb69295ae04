/*
 * Drives a whole main frame against a simulated controller and hangs up its serial line, to check
 * that the loss closes the port, is reported a single time and can be recovered from. The fixture
 * leads COM1 through a symlink to the pseudo-terminal and scans until the controller at address 5
 * is found. One suite then loses the line under a waiting command and reopens it by a menu
 * command; the other lets a scan run into the loss. The link must exist before the frame is made
 * and be renewed after a replug before the port is opened again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "link/CControllerBus.h"
#include "link/CSerialPort.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimKdv2x.h"

namespace {

using apptest::FrameHarness;
using apptest::WhenItOpens;

constexpr int kFindControllers = 32836;
constexpr int kComPort = 16389;

// The legend is also the suffix of the test's name, so it may hold just letters, digits and
// underscores.
struct ReopenCase {
  const char* legend;
  std::function<void(CMainFrame&)> reopen;
};
void PrintTo(const ReopenCase& c, std::ostream* out) { *out << c.legend; }

// COM1 is a fixed name for the line, as an adapter's device path that comes back when it is
// plugged in again; the pseudo-terminal behind it changes. So a pseudo-terminal that another
// program opens under the lost one's number is never taken for it either.
template <typename Case>
class NamedLineTest : public ::testing::TestWithParam<Case> {
protected:
  // device_ is built from dir_, so dir_ has to stay declared before it.
  NamedLineTest() : device_((dir_.path() + "/ttyUSB0").toStdString()) {
    PointDeviceAtLine();
    ::setenv("QV_COM1", device_.c_str(), 1);
  }
  void PointDeviceAtLine() {
    // create_symlink throws when the name exists, so the old link goes first; on the first call
    // there is none, and remove then merely returns false.
    std::filesystem::remove(device_);
    std::filesystem::create_symlink(h.line.SlavePath(), device_);
  }
  int Said(const std::string& text) const {
    const auto& texts = h.questions.Texts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
  CControllerBus& Bus() { return *h.frame->Bus(); }
  // An ASSERT that fails in here ends this helper alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test too.
  void StartWithTheController() {
    h.line.Attach(kdv);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !Bus().IsScanning(); }, 8000));
    ASSERT_TRUE(Bus().HasController(5));
  }

  FrameHarness h;
  sim::SimKdv2x kdv{"KDV20P", 5};
  QTemporaryDir dir_;
  std::string device_;
};

using LostLineTest = NamedLineTest<ReopenCase>;

TEST_P(LostLineTest, TheLostLineIsClosedNamedOnceLetsItsCommandRunOutRestsAndOpensAgainWhenBack) {
  ASSERT_NO_FATAL_FAILURE(StartWithTheController());

  linktest::RecordingRequester asker;
  // A silent controller leaves PR unanswered, so the command is still waiting when the line goes.
  kdv.SetSilent(true);
  ASSERT_TRUE(Bus().SendCommand(5, "PR", &asker));
  h.Tick();
  ASSERT_FALSE(h.line.Received().empty());
  ASSERT_EQ(h.line.Received().back(), "5PR") << "the command is out";
  h.line.Hangup();

  ASSERT_TRUE(h.RunUntil([&] { return !Bus().Port()->IsOpen(); }, 20)) << "the port closes";
  const std::string lost = "The serial line " + device_ + " was lost.";
  EXPECT_EQ(Said(lost), 1);
  EXPECT_TRUE(asker.events.empty()) << "the command is not ended by the loss";
  ASSERT_TRUE(h.RunUntil([&] { return !asker.events.empty(); }, 3000));
  EXPECT_EQ(asker.events, std::vector<std::string>{"timeout:5PR"}) << "it runs out at its deadline";
  EXPECT_EQ(Said(lost), 1);

  h.RunFor(50);
  ASSERT_TRUE(h.frame->IsPumpResting());
  int wakes = 0;
  QObject::connect(h.frame->PumpTimer(), &QTimer::timeout, [&] { ++wakes; });
  // These turns of the loop do not move the test clock. A notifier still watching the hung-up
  // terminal would fire turn after turn and drive wakes far above 1.
  for (int i = 0; i < 200; ++i) QCoreApplication::processEvents();
  EXPECT_LE(wakes, 1) << "the gone device no longer wakes the pump (the status bar's timer may once)";
  EXPECT_EQ(Said(lost), 1) << "still said once";

  // All three come before the reopen: the controller must answer again, the line must be back, and
  // the link must lead to its new terminal, or the open would meet the old path.
  kdv.Heal();
  h.line.Replug();
  PointDeviceAtLine();
  GetParam().reopen(*h.frame);
  EXPECT_TRUE(Bus().Port()->IsOpen()) << "the device that is back opens";
  ASSERT_TRUE(h.RunUntil([&] { return Bus().IsScanning(); }, 100)) << "a scan follows";
  ASSERT_TRUE(h.RunUntil([&] { return !Bus().IsScanning(); }, 8000));
  EXPECT_TRUE(Bus().HasController(5)) << "and finds the controller again";
  EXPECT_EQ(Said(lost), 1);
}

INSTANTIATE_TEST_SUITE_P(
    CMainFrame, LostLineTest,
    ::testing::Values(ReopenCase{"FindControllers",
                                 [](CMainFrame& frame) { frame.Command(kFindControllers)->trigger(); }},
                      ReopenCase{"PortSetup",
                                 [](CMainFrame& frame) {
                                   // Arranged before the trigger, because the dialog opens inside
                                   // it.
                                   WhenItOpens("IDOK", [](QWidget& dialog) {
                                     dialog.findChild<QRadioButton*>("port1")->setChecked(true);
                                   });
                                   frame.Command(kComPort)->trigger();
                                 }}),
    [](const auto& info) { return std::string(info.param.legend); });

// The line goes, and with it the name COM1 leads to.
void Unplug(apptest::FrameHarness& h) {
  h.line.Hangup();
  // The path comes from the environment, so the fixture's constructor must have set it.
  std::filesystem::remove(std::getenv("QV_COM1"));
}

struct ScanLossCase {
  const char* legend;
  // From a found controller: the line goes and a scan meets it.
  std::function<void(apptest::FrameHarness&)> loseAndScan;
};
void PrintTo(const ScanLossCase& c, std::ostream* out) { *out << c.legend; }

using ScanMeetsLostLineTest = NamedLineTest<ScanLossCase>;

// A scan that meets a line that went away says so once, and does not end as a success:
// every port it then tries fails to open.
TEST_P(ScanMeetsLostLineTest, SaysTheLossOnceAndEndsWithoutSuccess) {
  ASSERT_NO_FATAL_FAILURE(StartWithTheController());
  const std::string lost = "The serial line " + device_ + " was lost.";
  // The first scan has logged its own Scan(Success), which would fail the check below.
  h.log.Clear();

  GetParam().loseAndScan(h);
  // A requested rescan is pending before it scans, so IsScanning alone could be false before the
  // scan has even begun.
  ASSERT_TRUE(h.RunUntil([&] { return !Bus().IsScanning() && !Bus().IsRescanPending(); }, 20000));
  EXPECT_EQ(Said(lost), 1);
  EXPECT_FALSE(Bus().Port()->IsOpen());
  const std::string log = h.log.Read();
  EXPECT_EQ(log.find("Scan(Success)"), std::string::npos) << log;
  EXPECT_NE(log.find("Scan(Failed)"), std::string::npos) << log;
  h.RunFor(500);
  EXPECT_EQ(Said(lost), 1) << "still once";
}

INSTANTIATE_TEST_SUITE_P(
    CControllerBus, ScanMeetsLostLineTest,
    ::testing::Values(ScanLossCase{"LostBeforeTheRescanOpensThePort",
                                   [](apptest::FrameHarness& h) {
                                     // No step reads the line between: the scan's own open meets it.
                                     Unplug(h);
                                     h.frame->Bus()->RequestRescan(false, true);
                                   }},
                      ScanLossCase{"LostDuringTheScan",
                                   [](apptest::FrameHarness& h) {
                                     h.frame->Bus()->RequestRescan(false, true);
                                     ASSERT_TRUE(h.RunUntil([&] { return h.frame->Bus()->IsScanning(); }, 100));
                                     // Lets the scan get under way, so that the line goes in the
                                     // middle of it.
                                     h.RunFor(5);
                                     Unplug(h);
                                   }}),
    [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
