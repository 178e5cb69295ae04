/*
 * Drives the profile window through its own controls, against a simulated controller on a
 * simulated line, and checks the plot, the files, the messages and the commands sent. A test of
 * the window calls Start or StartOn, which builds the frame and lends it the maker, then Open, and
 * with a controller usually Polled and Capture. It leaves through button 2 or another way of
 * closing and confirms with Ended. The harness h holds the frame, the line and the scripted
 * questions; a question or modal dialog blocks the click that raises it, so its answer is set up
 * beforehand.
 */
#include <gtest/gtest.h>

#include <QAction>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/COnlineEdit.h"
#include "app/COnlineEditor.h"
#include "app/CRegistry.h"
#include "link/CControllerBus.h"
#include "tests/tuning/windows/BuiltProgramFolder.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/support/ScriptedQuestions.h"
#include "tuning/windows/CDoubleGraph.h"
#include "tuning/windows/CFlwErrDlg.h"
#include "tuning/CProfileFile.h"
#include "tuning/windows/CProfileProgressDlg.h"
#include "tuning/windows/CProfileWindowMaker.h"
#include "tuning/windows/CScanDlg.h"

namespace {

using apptest::FrameHarness;
using platform::Answer;
namespace fs = std::filesystem;

// Ten is the lowest count the window accepts for a capture.
constexpr int kSamples = 10;

// The "ARM" answer: velocity 100 i, position error -i, third value i.
std::vector<std::string> ArmAnswer(int samples) {
  std::vector<std::string> lines;
  for (int i = 0; i < samples; ++i) {
    lines.push_back(std::to_string(100 * i));
    lines.push_back(std::to_string(-i));
    lines.push_back(std::to_string(i));
  }
  lines.push_back("ARM=0");
  return lines;
}

// The file dialog that opens next takes this path.
void ChooseFile(const std::string& path) {
  // Registered before the click that opens the dialog, because that click does not return until
  // the dialog closes. The path is captured by value: the handler runs after this function has
  // returned.
  apptest::WhenModalOpens<QFileDialog>([path](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(path));
    // QFileDialog::accept is protected, so it is reached by name through the meta-object.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
}

// The following-error dialog that opens next gets this value and OK.
void AnswerFollowingError(const QString& value, QString& offered) {
  // The handler writes to offered when the dialog opens, so the caller's string has to live until
  // then; the value to type is copied.
  apptest::WhenModalOpens<CFlwErrDlg>([value, &offered](CFlwErrDlg& dialog) {
    offered = dialog.findChild<QLabel*>("text")->text();
    dialog.findChild<QLineEdit*>("value")->setText(value);
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
  });
}

class ProfileWindowTest : public ::testing::Test {
protected:
  // The maker is declared after h and so is destroyed before it. Taking it from the frame here
  // keeps the frame from holding a pointer to a dead maker.
  ~ProfileWindowTest() override {
    if (h.frame) h.frame->SetProfileWindowMaker(nullptr);
  }

  void Start(bool controller = true) {
    StartOn(h.settings.AppFolder(), controller);
    // The last profile lives in this folder. It is created after the frame but before Open, which
    // is when the window looks for that file.
    fs::create_directories(Folder() + "KDV20");
  }
  // The frame on programFolder as it stands.
  void StartOn(const std::string& programFolder, bool controller = true) {
    // These values show up in the window later: AC in box 1214, VM in 1212 and STIME in 1180.
    // StartOn writes them on each call, so a test that wants other values sets them afterwards.
    kdv.Store().Set("AC", std::nullopt, "5000");
    kdv.Store().Set("VM", std::nullopt, "300");
    kdv.Store().Set("STIME", std::nullopt, "2");
    kdv.Store().Set("PR", std::nullopt, "1000");
    // Read once, here: a test that wants the simulator's own motion has to clear the flag before
    // Start.
    if (scriptedCapture) {
      kdv.Reply("LOAD", {"LOAD=3"});
      kdv.Reply("LOAD=", {"OK"});
      kdv.Reply("AP", {"AP=1234"});
      kdv.Reply("SCAN=", {"OK"});
      kdv.Reply("ARM", ArmAnswer(kSamples));
    }
    if (controller) h.line.Attach(kdv);
    h.MakeFrame();
    folder_ = programFolder;
    h.frame->Settings().SetAppFolder(folder_);
    h.frame->SetProfileWindowMaker(&maker);
    // A failed assertion leaves this function but not the calling test.
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000));
  }
  std::string Folder() const { return folder_; }
  std::string LastProfile() const { return Folder() + "KDV20/LastProfile"; }

  // Looked up on each call, so a test that closes and reopens the window gets the new one, and
  // null in between.
  static CScanDlg* Window() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* scan = qobject_cast<CScanDlg*>(w)) return scan;
    }
    return nullptr;
  }
  static CProfileProgressDlg* Progress() { return Window() ? Window()->findChild<CProfileProgressDlg*>() : nullptr; }
  template <typename T>
  static T* Control(int id) {
    // Controls carry their number in the object name, so 1174 is found as "id1174". The window has
    // to exist; a number that belongs to another type of control gives null.
    return Window()->findChild<T*>(QStringLiteral("id%1").arg(id));
  }
  static COnlineEdit* Box(int id) { return Control<COnlineEdit>(id); }
  static void Click(int id) { QTest::mouseClick(Control<QPushButton>(id), Qt::LeftButton); }
  bool Polled() {
    // Box 1195 shows the position, and "1234" is the scripted answer to AP. Its arrival proves
    // that polling runs. With the simulator's own motion the text differs, so such a test waits
    // for its own value.
    return h.RunUntil([&] { return Window() && Window()->isVisible() && Box(1195)->text() == "1234"; }, 5000);
  }
  // "&Profile..." and the window it opens.
  CScanDlg* Open() {
    // The command toggles the profile, so Open is meant for a closed window; with one open it
    // would end it.
    h.frame->Command(16392)->trigger();
    h.RunUntil([&] { return Window() && Window()->isVisible(); }, 5000);
    return Window();
  }
  // A capture of velocity and position error, plotted.
  void Capture() {
    // Exactly two channels have to be ticked, so torque is cleared whatever the stored settings
    // were.
    Control<QCheckBox>(1215)->setChecked(true);
    Control<QCheckBox>(1217)->setChecked(true);
    Control<QCheckBox>(1222)->setChecked(false);
    Box(1181)->SetInt(kSamples);
    Click(1174);
    // The progress window hides again when the capture is over, so it is looked for first.
    ASSERT_TRUE(h.RunUntil([&] { return Progress()->isVisible(); }, 2000)) << "the progress window shows";
    ASSERT_TRUE(h.RunUntil([&] { return Window()->Graph()->Count() == kSamples; }, 20000));
    // A full plot is not yet the end: the start button comes back when the window is free for the
    // next click.
    ASSERT_TRUE(h.RunUntil([&] { return Control<QPushButton>(1174)->isEnabled(); }, 2000));
  }
  bool Ended() {
    // The frame stops reporting the profile first, then the window object gets a short time to
    // disappear. If the first wait fails, the second is skipped.
    return h.RunUntil([&] { return !h.frame->IsProfileRunning(); }, 5000) && h.RunUntil([&] { return !Window(); }, 100);
  }

  FrameHarness h;
  sim::SimKdv2x kdv{"KDV20P", 0};
  // Off: the controller answers the position, the move and its recording itself.
  bool scriptedCapture = true;
  CProfileWindowMaker maker;

private:
  std::string folder_;
};

TEST_F(ProfileWindowTest, ACaptureIsPlottedSavedAndReadBackWithoutScalingItTwice) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  EXPECT_EQ(Window()->windowTitle(), "Profile Dialog (Address 0 - Online)");
  EXPECT_EQ(Box(1180)->text(), "2.0000");
  EXPECT_EQ(Box(1214)->text(), "5000");
  EXPECT_EQ(Box(1212)->text(), "300");
  EXPECT_EQ(Box(1091)->text(), "3.0000");

  std::vector<int> steps;
  Capture();
  // The progress window is hidden by now but keeps its final values, so both bars can still be
  // read as full.
  EXPECT_EQ(Progress()->Preparing()->value(), CProfileProgressDlg::kPreparingSteps);
  EXPECT_EQ(Progress()->Receiving()->value(), 100);
  EXPECT_FALSE(Progress()->isVisible());
  EXPECT_FALSE(Window()->IsSaved());
  // A copy, because Clear and reading the file replace the window's own block.
  const ProfileBlock shown = Window()->Block();
  // 900 * 16 * 256 / 256 * 60 * 19531 / (2 * 16 * 20 * 1000 * 4), VFACTOR as shipped.
  EXPECT_EQ(shown.m_anGraph1[9], 6592);
  EXPECT_EQ(Window()->Graph()->Legend2().left(10), "Pos. Error");
  EXPECT_EQ(Control<QLabel>(1428)->text(), "Position Error:");
  // The read-out follows the mouse over the plot; samples lie 2 ms apart, closer than a pixel may be.
  CDoubleGraph* graph = Window()->Graph();
  auto moveTo = [&](int x) {
    // The event goes straight to the graph, so the test does not depend on where the real pointer
    // is.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 100), graph->mapToGlobal(QPointF(x, 100)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
  };
  const int from = graph->Geometry().X(shown.m_afTime[9]);
  // Sample 9 lies at 9 * 2 = 18 ms. Rounding to whole pixels can select a neighbour, so up to five
  // positions around the computed one are tried, stopping at the first that reads 18.00.
  for (int x = from - 2; x <= from + 2 && Control<QLabel>(1425)->text() != "18.00"; ++x) moveTo(x);
  EXPECT_EQ(Control<QLabel>(1425)->text(), "18.00");
  EXPECT_EQ(Control<QLabel>(1423)->text(), "6592.00");
  EXPECT_EQ(Control<QLabel>(1424)->text(), QString::asprintf("%.2f", static_cast<double>(shown.m_anGraph2[9])));

  const std::string path = Folder() + "capture.dat";
  ChooseFile(path);
  Click(1171);
  // An assertion, because file_size throws on a missing file.
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), CProfileFile::kFileBytes);
  EXPECT_TRUE(Window()->IsSaved());
  EXPECT_EQ(Control<QLineEdit>(1191)->text(), "capture");
  // The folder is remembered with its closing separator, the form in which Folder() is joined to
  // file names.
  EXPECT_EQ(h.frame->Settings().GetProfilePath(), Folder());

  Click(1173);
  EXPECT_EQ(Window()->Graph()->Count(), 0) << "Clear empties the plot";
  ChooseFile(path);
  Click(1170);
  EXPECT_EQ(Window()->Graph()->Count(), kSamples);
  // Clear emptied the plot before this, so the value can come from nowhere but the file. A second
  // conversion would have changed 6592.
  EXPECT_EQ(Window()->Block().m_anGraph1[9], 6592) << "read as saved, not converted again";
  EXPECT_EQ(Window()->Block().m_anGraph2[9], shown.m_anGraph2[9]);
  EXPECT_TRUE(h.questions.Texts().empty());

  Click(2);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(fs::file_size(LastProfile()), CProfileFile::kFileBytes) << "the last capture is kept";
}

TEST_F(ProfileWindowTest, NamingTheCurvesInTheReadoutLeavesTheWindowItsSize) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  QWidget* readout = Control<QLabel>(1428)->parentWidget();
  // Measured before the capture, while the label does not yet name the second curve.
  const int readoutWidth = readout->minimumSizeHint().width();
  const QSize window = Window()->minimumSizeHint();
  Capture();
  // Proves that the caption did change; otherwise equal sizes would say nothing.
  ASSERT_EQ(Control<QLabel>(1428)->text(), "Position Error:");
  EXPECT_EQ(readout->minimumSizeHint().width(), readoutWidth);
  EXPECT_EQ(Window()->minimumSizeHint(), window);
  Click(2);
  EXPECT_TRUE(Ended());
}

// 10 samples 50 ms apart: the whole move of 1000 counts at up to 3000 counts/s, with
// 60 ms to speed and 60 ms to rest.
// A controller ending its lines with CR, or with CR LF, and summing them.
struct ProfileWire {
  // Becomes the end of the test's name, so it may hold letters, digits and underscores but no
  // spaces.
  const char* name;
  const char* end;
  bool checksum;
};

class ProfileLineEndTest : public ProfileWindowTest, public ::testing::WithParamInterface<ProfileWire> {};

TEST_P(ProfileLineEndTest, TheSimulatedControllersOwnMoveIsCapturedAndPlotted) {
  // Set before Start, which would otherwise script the answers to AP and ARM and hide the
  // simulated motion.
  scriptedCapture = false;
  kdv.SetLineEnd(GetParam().end);
  kdv.SetChecksumMode(GetParam().checksum);
  Start();
  // After Start, which has just stored 300 and 5000, and before Open, so the window sees the new
  // values.
  kdv.Store().Set("VM", std::nullopt, "3000");
  kdv.Store().Set("AC", std::nullopt, "50000");
  ASSERT_NE(Open(), nullptr);
  // Polled() would wait for the scripted 1234; the simulated motor stands at 0.
  ASSERT_TRUE(h.RunUntil([&] { return Box(1195)->text() == "0"; }, 5000)) << "the position is polled";
  Box(1180)->setText("50");
  Box(1197)->SetInt(1000);
  Control<QCheckBox>(1201)->setChecked(true);
  Capture();
  EXPECT_TRUE(h.RunUntil([&] { return Box(1195)->text() == "1000"; }, 5000)) << "the motor stands at the end";

  const ProfileBlock& b = Window()->Block();
  // Speeding up and slowing down take 60 ms and 90 counts each, which leaves 820 counts at 3000
  // counts/s, about 273 ms. Full speed thus lasts from 60 to 333 ms and the move ends near 393 ms.
  // With 50 ms between samples, 2 to 6 (100 to 300 ms) are at speed, 7 (350 ms) is slowing down
  // and 9 (450 ms) is at rest.
  EXPECT_EQ(b.m_anGraph1[0], 0) << "from rest";
  EXPECT_GT(b.m_anGraph1[2], 0);
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(b.m_anGraph1[i], b.m_anGraph1[2]) << "at speed, sample " << i;
  EXPECT_EQ(b.m_anGraph1[9], 0) << "at rest";
  EXPECT_GT(b.m_anGraph2[0], 0) << "lagging while it speeds up";
  EXPECT_EQ(b.m_anGraph2[4], 0);
  // Both ramps are equally steep, so the error has the same size with the opposite sign.
  EXPECT_EQ(b.m_anGraph2[7], -b.m_anGraph2[0]) << "ahead while it slows down";
  EXPECT_FLOAT_EQ(b.m_afTime[9], 450.0f);
  // The message is evaluated on failure alone, when the list has a first entry to show.
  EXPECT_TRUE(h.questions.Texts().empty()) << h.questions.Texts()[0];
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ProfileLineEndTest,
                         ::testing::Values(ProfileWire{"CR", "\r", false}, ProfileWire{"CRLF", "\r\n", false},
                                           ProfileWire{"CRLF_summed", "\r\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileWindowTest, AFileOfTheWrongLengthIsRefusedAndThePlotStays) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  Capture();
  const ProfileBlock shown = Window()->Block();
  ASSERT_TRUE(CProfileFile::Write(Folder() + "other.dat", ProfileBlock{}));
  // One byte short and one byte long. Both start as a copy of a valid file, so the length is the
  // one thing wrong with them.
  for (const std::uintmax_t size : {CProfileFile::kFileBytes - 1, CProfileFile::kFileBytes + 1}) {
    const std::string path = Folder() + "wrong" + std::to_string(size) + ".dat";
    fs::copy_file(Folder() + "other.dat", path);
    fs::resize_file(path, size);
    // Cleared for each size, so the message found below belongs to this file and not to the one
    // before.
    h.questions.Clear();
    ChooseFile(path);
    Click(1170);
    EXPECT_TRUE(h.questions.Saw("Failed to open data file")) << size;
    EXPECT_EQ(Window()->Graph()->Count(), kSamples) << size;
    EXPECT_EQ(Window()->Block().m_nSampleCount, kSamples) << size;
    EXPECT_EQ(Window()->Block().m_anGraph1[9], shown.m_anGraph1[9]) << size;
  }
  Click(2);
  EXPECT_TRUE(Ended());
}

TEST_F(ProfileWindowTest, AFileOutOfRangeIsRefusedAndTheScaleBoxesStay) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  Capture();
  // Autoscale has to be on, since it is what would write new bounds into the boxes. It is clicked,
  // as a user would do, so the window reacts to the change.
  if (!Control<QCheckBox>(1175)->isChecked()) Control<QCheckBox>(1175)->click();
  const QString velocityMax = Box(1185)->text();
  ProfileBlock near2To31;
  near2To31.m_nChannelMask = ProfileBlock::kVelocity | ProfileBlock::kPositionError;
  near2To31.m_nSampleCount = 3;
  // 2147483600 is 47 below the largest int. Rounding it up to a round axis bound, as 6592 becomes
  // 7000, would leave the int range.
  near2To31.m_anGraph1 = {0, 1000, 2147483600};
  near2To31.m_afTime = {0.0f, 1.0f, 2.0f};
  ASSERT_TRUE(CProfileFile::Write(Folder() + "near.dat", near2To31));
  h.questions.Clear();
  ChooseFile(Folder() + "near.dat");
  Click(1170);
  // Comparing the whole list proves that this is the one message shown.
  EXPECT_EQ(h.questions.Texts(), std::vector<std::string>{CProfileFile::kOutOfRange});
  EXPECT_EQ(Box(1185)->text().toStdString(), velocityMax.toStdString()) << "not a wrapped bound";
  EXPECT_EQ(Window()->Block().m_nSampleCount, kSamples);
  Click(2);
  EXPECT_TRUE(Ended());
}

// The channel cases use a valid count of 500, and the count cases have two channels ticked, so a
// case breaks one rule at a time. The counts 9 and 1501 lie just outside the limits.
TEST_F(ProfileWindowTest, StartNeedsTwoChannelsAndASampleCountInRange) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  struct Case {
    bool velocity, positionError, torque;
    int samples;
    const char* message;
  } cases[] = {
      {true, true, true, 500, "Two items must be selected"},
      {true, false, false, 500, "Two items must be selected"},
      {true, true, false, 9, "Samples must be between 10 and 1500..."},
      {false, true, true, 1501, "Samples must be between 10 and 1500..."},
  };
  for (const Case& c : cases) {
    h.questions.Clear();
    Control<QCheckBox>(1215)->setChecked(c.velocity);
    Control<QCheckBox>(1217)->setChecked(c.positionError);
    Control<QCheckBox>(1222)->setChecked(c.torque);
    Box(1181)->SetInt(c.samples);
    h.line.ClearReceived();
    Click(1174);
    // Time for a wrongly started capture to send something. Polling goes on meanwhile, so the
    // lines are searched for PROGSTAT instead of being expected empty.
    h.RunFor(200);
    EXPECT_EQ(h.questions.Texts(), std::vector<std::string>{c.message}) << c.samples;
    for (const std::string& line : h.line.Received()) EXPECT_NE(line, "PROGSTAT") << "no capture";
  }
  Click(2);
  EXPECT_TRUE(Ended());
}

TEST_F(ProfileWindowTest, ClosingWithUnsavedDataAsksWhenTheLastProfileCannotBeWritten) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  Capture();
  // A file in the folder's place: the disk refuses it.
  fs::remove_all(Folder() + "KDV20");
  { std::ofstream(Folder() + "KDV20") << "in the way"; }
  h.questions.Expect("Data not saved", Answer::Cancel);
  Click(2);
  EXPECT_TRUE(h.questions.Saw("Failed to open file"));
  h.RunFor(100);
  EXPECT_TRUE(Window()->isVisible()) << "Cancel keeps the window";
  EXPECT_TRUE(h.frame->IsProfileRunning());
  // The second attempt goes through the window's own close instead of button 2, and No lets it go
  // without saving.
  h.questions.Expect("Data not saved", Answer::No);
  Window()->close();
  EXPECT_TRUE(Ended());
}

// The KDV20 folder is missing from the program folder as the build left it,
// or was removed while the window was open.
struct FolderCase {
  const char* legend;
  bool asBuilt;
};

// GoogleTest finds this by argument lookup and prints the legend in place of the raw bytes of the
// struct.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.legend; }

class LastCaptureAtClose : public ProfileWindowTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(LastCaptureAtClose, IsWrittenWithoutAMessage) {
  const apptest::BuiltProgramFolder built;
  if (GetParam().asBuilt) {
    StartOn(built.Path());
  } else {
    Start();
  }
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  Capture();
  // Removed after the capture, so the folder is missing at the moment of writing and closing has
  // to create it again.
  if (!GetParam().asBuilt) fs::remove_all(Folder() + "KDV20");
  Click(2);
  EXPECT_TRUE(Ended());
  ASSERT_TRUE(fs::exists(LastProfile()));
  EXPECT_EQ(fs::file_size(LastProfile()), CProfileFile::kFileBytes);
  EXPECT_TRUE(h.questions.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(ProfileWindow, LastCaptureAtClose,
                         ::testing::Values(FolderCase{"OnTheProgramFolderAsBuilt", true},
                                           FolderCase{"WithItsFolderRemoved", false}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_F(ProfileWindowTest, TheWindowKeepsItsSettingsAndTheLastCaptureForNextTime) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  Capture();
  Box(1197)->SetInt(4321);
  // The box was ticked, so this click clears it, and the caption of the distance box changes with
  // it.
  Control<QCheckBox>(1201)->click();
  EXPECT_EQ(Control<QLabel>(1199)->text(), "Set. Pos.");
  // Escape is one more way to close and has to store the settings as button 2 does.
  QTest::keyClick(Window(), Qt::Key_Escape);
  ASSERT_TRUE(Ended());

  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  EXPECT_EQ(Box(1197)->text(), "4321");
  EXPECT_FALSE(Control<QCheckBox>(1201)->isChecked());
  EXPECT_EQ(Box(1181)->text(), "10");
  EXPECT_EQ(Window()->Graph()->Count(), kSamples) << "the last capture is shown again";
  // The last capture is loaded without a file name: it is not a file the user chose.
  EXPECT_EQ(Control<QLineEdit>(1191)->text(), "");
  EXPECT_TRUE(Control<QCheckBox>(1215)->isChecked());
  Click(2);
  EXPECT_TRUE(Ended());
}

// The window shows a setting only as the user could have left it; else its default.
TEST_F(ProfileWindowTest, ASettingTheWindowCouldNotHaveLeftShowsItsDefault) {
  struct Case {
    const char* name;
    const char* stored;
    int id;
    const char* shown;  // a box's text, or "ticked" / "clear" for a check box
  };
  const std::vector<Case> cases = {
      {"MAXVEL", "99999999999999", 1185, "1000"},  // past the int range
      {"SETPOS", "4294967296", 1197, "1000"},
      {"MINTIME", "twelve", 1177, "0"},
      {"MAXPOSERROR", "-5", 1189, "-5"},           // a number the box holds stays
      {"MINTORQUE", "-2147483648", 1211, "-2147483648"},
      {"DISPOWER", "1", 1219, "clear"},           // the user cannot tick the power box
      {"AUTOSCALE", "2", 1175, "clear"},
      {"DISVELOCITY", "7", 1215, "ticked"},
      {"DISTORQUE", "1", 1222, "ticked"},
  };
  {
    auto store = CRegistry::Store();
    for (const Case& c : cases) store->setValue(QStringLiteral("PROFIL/") + c.name, c.stored);
  }
  // No controller, so the boxes are not filled from one and show what was stored.
  Start(false);
  ASSERT_NE(Open(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup by type gives null when the number belongs to an edit box, so the control itself
    // decides which comparison applies.
    if (auto* check = Control<QCheckBox>(c.id)) {
      EXPECT_EQ(check->isChecked(), std::string(c.shown) == "ticked");
    } else {
      EXPECT_EQ(Box(c.id)->text().toStdString(), c.shown);
    }
  }
  Click(2);
  EXPECT_TRUE(Ended());
}

// A damaged last profile is not replaced by an empty one.
TEST_F(ProfileWindowTest, ARefusedLastProfileIsNotOverwrittenAtClose) {
  Start();
  { std::ofstream(LastProfile(), std::ios::binary) << std::string(100, 'x'); }
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(h.questions.Saw("Failed to open data file"));
  EXPECT_EQ(Window()->Graph()->Count(), 0);
  Click(2);
  EXPECT_TRUE(Ended());
  // Still 100 bytes: closing wrote nothing over it, though the window held an empty block.
  EXPECT_EQ(fs::file_size(LastProfile()), 100u);
}

TEST_F(ProfileWindowTest, WithoutAControllerTheWindowIsOfflineAndSilentAboutAMissingLastProfile) {
  Start(false);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Window()->windowTitle(), "Profile Dialog (Address 0 - Offline)");
  EXPECT_FALSE(Control<QPushButton>(1174)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(1170)->isEnabled());
  EXPECT_TRUE(Box(1212)->isReadOnly());
  EXPECT_FALSE(Control<QScrollBar>(1372)->isEnabled());
  // The window's own default, without the four decimals that a value read from the controller
  // gets; the 2000 below is a default as well, not the stored 5000.
  EXPECT_EQ(Box(1180)->text(), "2");
  EXPECT_EQ(Box(1214)->text(), "2000");
  EXPECT_TRUE(h.questions.Texts().empty());
  EXPECT_EQ(Window()->Graph()->Count(), 0);
  Click(2);
  EXPECT_TRUE(Ended());
}

TEST_F(ProfileWindowTest, AnUnansweredProgramStateReleasesTheWindow) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  // An empty list of lines leaves the command without an answer. It is set after polling has
  // begun, so the window is online when the start button is pressed.
  kdv.Reply("PROGSTAT", {});
  Box(1181)->SetInt(kSamples);
  // Capture() is not used, since it waits for a plot that does not come.
  Click(1174);
  ASSERT_TRUE(h.RunUntil([&] { return Window()->windowTitle().endsWith("Offline)"); }, 20000));
  EXPECT_FALSE(Progress()->isVisible());
  EXPECT_EQ(Window()->cursor().shape(), Qt::ArrowCursor) << "no busy cursor left";
  EXPECT_EQ(Progress()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(Control<QPushButton>(2)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(1171)->isEnabled());
  Click(2);
  EXPECT_TRUE(Ended());
}

TEST_F(ProfileWindowTest, TheScrollArrowsStepTheMoveSettingsWithinTheirLimits) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  struct Case {
    int box, arrows;
    const char* from;
    bool up;
    const char* to;
  } cases[] = {
      {1212, 1372, "300", true, "310"},    {1214, 1373, "5000", false, "4900"}, {1091, 1374, "3", true, "4.0"},
      {1091, 1374, "1.25", false, "0.25"},  // the load is a factor: its fraction stays
      {1181, 1375, "2000", true, "2000"},  {1181, 1375, "10", false, "9"},
      {1197, 1376, "1000", false, "1000"},  // the command list gives SCANDIST no step
  };
  for (const Case& c : cases) {
    Box(c.box)->SetText(c.from);
    // The upper arrow lowers a scroll bar's value, so stepping a setting up is the Sub action.
    Control<QScrollBar>(c.arrows)->triggerAction(c.up ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Box(c.box)->text().toStdString(), c.to) << c.box;
  }
  Click(2);
  EXPECT_TRUE(Ended());
}

TEST_F(ProfileWindowTest, AManualRangeWithoutWidthTurnsItsLabelRedAndKeepsThePlot) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  Capture();
  const QColor normal = Control<QLabel>(1417)->palette().color(QPalette::WindowText);
  // The first edit leaves 500 to 1000, still a valid range. The second makes it 500 to 500, which
  // has no width, so the upper end of 1000 stays in the plot.
  Box(1177)->setText("500");
  Box(1178)->setText("500");
  EXPECT_EQ(Control<QLabel>(1417)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Window()->Graph()->Ranges().xMax, 1000) << "the old plot stays";
  // From 500 to 600 there is width again, so the label returns to its colour and the plot follows
  // at once.
  Box(1178)->setText("600");
  EXPECT_EQ(Control<QLabel>(1417)->palette().color(QPalette::WindowText), normal);
  EXPECT_EQ(Window()->Graph()->Ranges().xMax, 600);
  Control<QCheckBox>(1175)->click();
  EXPECT_TRUE(Control<QCheckBox>(1175)->isChecked());
  EXPECT_EQ(Box(1183)->text(), "0");
  EXPECT_EQ(Box(1185)->text(), "7000") << "velocity 0..6592 rounded";
  Click(2);
  EXPECT_TRUE(Ended());
}

TEST_F(ProfileWindowTest, WithoutAFollowingErrorLimitTheUserGivesOne) {
  // With a limit of 0 the window has to ask for one before the move. It is stored before Start, so
  // it is in place when the window opens.
  kdv.Store().Set("FEM", std::nullopt, "0");
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  QString offered;
  // Prepared before Capture, whose click on the start button raises the dialog.
  AnswerFollowingError("500", offered);
  h.line.ClearReceived();
  Capture();
  const auto& sent = h.line.Received();
  // Searched for among all lines, since polling and the capture send others around it.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "FEM=500"), sent.end());
  EXPECT_EQ(offered, "Enter a value between 1 and 32767");
  Click(2);
  EXPECT_TRUE(Ended());
}

TEST_F(ProfileWindowTest, TheCommandButtonsReachTheControllerAndTheFrame) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  struct Case {
    int button;
    const char* line;
  } cases[] = {{1350, "SP=0"}, {1351, "SZ"}};
  for (const Case& c : cases) {
    // Emptied for each button, so the line found was sent after this click.
    h.line.ClearReceived();
    Click(c.button);
    EXPECT_TRUE(h.RunUntil([&] {
      const auto& sent = h.line.Received();
      return std::find(sent.begin(), sent.end(), c.line) != sent.end();
    })) << c.line;
  }
  ASSERT_FALSE(h.frame->OnlineEditor()->isVisible());
  Click(1176);
  EXPECT_TRUE(h.frame->OnlineEditor()->isVisible());
  h.frame->Command(16392)->trigger();
  EXPECT_FALSE(Window()->isVisible()) << "the frame's command ends the profile too";
  EXPECT_TRUE(Ended());
}

// Told to end while a command is out, the profile keeps its command until
// it has gone, so no second profile starts beside it.
TEST_F(ProfileWindowTest, AProfileThatEndsLateKeepsItsCommandUntilItHasGone) {
  Start();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Polled());
  kdv.SetLate(40);
  h.line.ClearReceived();
  // Once the line has received a command and the answer is late, the profile is sure to have one
  // out when it is told to end.
  ASSERT_TRUE(h.RunUntil([&] { return !h.line.Received().empty(); }));
  QAction* command = h.frame->Command(16392);
  command->trigger();
  ASSERT_TRUE(h.frame->IsProfileRunning()) << "the frame still knows it";
  EXPECT_TRUE(h.frame->IsProfileEnding());
  EXPECT_FALSE(command->isEnabled()) << "it shows that it is ending";
  // A second trigger during the ending must neither open a window nor disturb the one that is
  // going.
  command->trigger();
  EXPECT_TRUE(h.frame->IsProfileEnding()) << "no second profile";
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(h.frame->IsProfileEnding());
  EXPECT_TRUE(command->isEnabled());
  EXPECT_FALSE(command->isChecked());
}

// QV's loop ends when its main window closes, the profile window open or not.
TEST_F(ProfileWindowTest, AnOpenProfileWindowDoesNotKeepQVRunning) {
  Start(false);
  h.frame->show();
  ASSERT_NE(Open(), nullptr);
  // The loop may take 1000 turns. If closing the frame does not end it, the guard leaves with code
  // 1, so the test fails instead of hanging.
  int turns = 0;
  QTimer guard;
  guard.setInterval(0);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (++turns > 1000) QCoreApplication::exit(1);
  });
  guard.start();
  // Posted from inside the loop, since a close before exec() would come too early to end it.
  QTimer::singleShot(0, h.frame.get(), [&] { h.frame->close(); });
  EXPECT_EQ(QApplication::exec(), 0) << "the loop went on";
  // The maker is taken back while the frame still exists; the fixture's destructor then finds no
  // frame and does nothing.
  h.frame->SetProfileWindowMaker(nullptr);
  h.frame.reset();
  EXPECT_EQ(Window(), nullptr) << "the window goes with the frame";
}

TEST(FlwErrDlg, TakesAValueWithinItsLimitOnly) {
  testing_support::ScriptedQuestions questions;
  CFlwErrDlg dialog(32767);
  EXPECT_EQ(dialog.windowTitle(), "MAX FOLLOWING ERROR = 0");
  EXPECT_EQ(dialog.findChild<QLabel*>("text")->text(), "Enter a value between 1 and 32767");
  auto* edit = dialog.findChild<QLineEdit*>("value");
  // Just below the range, just above it, and no number at all.
  for (const char* refused : {"0", "32768", "x"}) {
    edit->setText(refused);
    dialog.accept();
    // A new dialog's result is already Rejected, so this shows that accept() did not go through;
    // the three messages counted below show that each refusal was reported.
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << refused;
  }
  EXPECT_EQ(questions.Texts().size(), 3u);
  edit->setText("500");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Value(), 500u);
}

}  // namespace
