/*
 * Drives the KDV2xx parameter setup sheet inside a real frame, with simulated controllers on the
 * line or none, and checks what the sheet shows, sends and saves. The fixture attaches the
 * controller, makes the frame, waits out the bus scan and then counts the live machines; later
 * waits for the sheet to come to rest are measured against that count. Tests open the sheet by the
 * frame's command, or build it over a document's set, and queue the answers to modal dialogs
 * before those dialogs can open. Results are read back from the parameter set, the simulated
 * store, the recorded questions and the files in the settings folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CModelessProgressDlg.h"
#include "app/CMyFileOpen95Dlg.h"
#include "link/CControllerBus.h"
#include "machines/CMachineGetParameters.h"
#include "machines/CMachineList.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CKDV20ProgressStrip.h"
#include "setup/windows/CKDV20TabHeader.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "setup/windows/KDV20Pages.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/support/BadSetLines.h"
#include "tests/support/OddFiles.h"
#include "tuning/windows/KDV20TuningPages.h"

namespace {

using platform::Answer;
namespace fs = std::filesystem;

constexpr int kAddress = 5;
constexpr char kLastSetup[] = "KDV20/lastKDV20Setup";

// Sets are compared by the text they write, so two sets count as equal when this gives the same
// string. The short form is the one Save writes while Shift is held.
std::string Text(const CParameters& set, bool shortForm = false) {
  std::ostringstream out;
  set.WriteSetText(out, shortForm);
  return out.str();
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps each "\r\n" as it stands in the file, which the byte comparisons need. A
  // file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // An ofstream makes no folders, and the last setup lies in a subfolder that may not exist yet.
  // The temporary stream below is closed at the end of its statement, so the bytes are in the file
  // when this returns.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The file dialog that opens next takes this path.
void ChooseFile(const std::string& path) {
  // The path is captured by value because the handler runs after this function has returned. Call
  // it before the dialog can open, which for most buttons means before the click.
  apptest::WhenModalOpens<CMyFileOpen95Dlg>([path](CMyFileOpen95Dlg& dialog) {
    dialog.selectFile(QString::fromStdString(path));
    dialog.accept();
  });
}

class KDV20SheetTest : public ::testing::Test {
protected:
  // The factory is declared after the harness and so is destroyed before it; the frame must let go
  // of it while both still exist. The page maker is set through a free function and outlives the
  // test, so it is cleared too, or later tests would find eight pages where they expect six. The
  // frame is null if a test ended before Start.
  ~KDV20SheetTest() override {
    if (h.frame) h.frame->SetParameterSheetFactory(nullptr);
    SetKDV20TuningPageMaker(nullptr);
  }

  // The sheet gets its Auto Tuning and PID tuning pages.
  static void WithTuningPages() { SetKDV20TuningPageMaker(CreateKDV20TuningPage); }

  // With the controller on the line or without any.
  void Start(bool controller = true) {
    // Attached before the frame is made, so that the scan waited for below can find the
    // controller.
    if (controller) h.line.Attach(kdv);
    h.MakeFrame();
    h.frame->Settings().SetAppFolder(h.settings.AppFolder());
    h.frame->SetParameterSheetFactory(&factory);
    // The live machines are counted only after the scan, so that nothing the scan runs gets into
    // the baseline. A time-out here leaves Start but not the test, and the baseline then stays 0.
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000));
    baseline = h.frame->Machines()->LiveCount();
  }
  // Looked up anew at each call, so it gives null as soon as the sheet is gone instead of a stale
  // pointer.
  CKDV20Dlg* Sheet() const { return h.frame->findChild<CKDV20Dlg*>(); }
  // The frame's command opens it; its window comes after the opening check.
  CKDV20Dlg* Open(int page = 0) {
    // The command is a toggle: given again while the sheet exists, it destroys the sheet. The
    // result of the wait is not checked here, so callers test the returned pointer for null.
    h.frame->ToggleParameterSheet(kAddress, page);
    h.RunUntil([&] { return Sheet() && Sheet()->isVisible() && Idle(); }, 8000);
    return Sheet();
  }
  // The live poll of the page on show runs for as long as it shows.
  bool Idle() const { return h.frame->Machines()->LiveCount() <= baseline + Polls(); }
  // Counts the pages that are polling, which is how many machines Idle allows above the baseline.
  // With a baseline of 2 and one page polling, 3 live machines are idle and 4 mean that a read or
  // a send still runs. Without a sheet it is 0, so Idle then asks for the bare baseline.
  std::size_t Polls() const {
    CKDV20Dlg* sheet = Sheet();
    std::size_t polls = 0;
    for (int i = 0; sheet && i < sheet->PageCount(); ++i) polls += sheet->Page(i)->IsPolling() ? 1 : 0;
    return polls;
  }
  // A send or a get disables the sheet, so it must also be enabled again before it counts as
  // finished. Once the sheet is gone only the machine count matters.
  bool RunUntilIdle() {
    return h.RunUntil([&] { return Idle() && (!Sheet() || Sheet()->isEnabled()); }, 30000);
  }
  // The click is delivered synchronously: a modal dialog it opens runs inside this call, so its
  // answer has to be queued beforehand. The assertion for a missing button leaves only this
  // helper, not the test.
  void Click(CKDV20Dlg& sheet, int id, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QPushButton* button = sheet.Button(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton, modifiers);
  }
  // Sorting by x gives the order seen on screen, whatever order the ids are listed in. Buttons
  // this kind of sheet does not have come back null and are left out.
  static std::vector<std::string> ButtonTexts(const CKDV20Dlg& sheet) {
    std::vector<std::pair<int, std::string>> shown;
    for (int id : {CKDV20Dlg::kRefresh, CKDV20Dlg::kRefreshAll, CKDV20Dlg::kGet, CKDV20Dlg::kSend, CKDV20Dlg::kOpen,
                   CKDV20Dlg::kSave, CKDV20Dlg::kClose}) {
      if (QPushButton* b = sheet.Button(id)) shown.emplace_back(b->x(), b->text().toStdString());
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> texts;
    for (auto& [x, text] : shown) texts.push_back(text);
    return texts;
  }
  // The parts are joined without a separator, here and in Path, so the folder's text has to bring
  // its own.
  std::string LastSetupPath() const { return h.settings.AppFolder() + kLastSetup; }
  std::string Path(const char* name) const { return h.settings.AppFolder() + name; }
  // Qt holds deleteLater back until control returns to an event loop, and a test body runs outside
  // one. Sending these events by hand makes a closed sheet disappear at once, so Sheet() can be
  // checked on the next line.
  static void ProcessDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Values off their defaults on several pages.
  static void Vary(CParameters& set, int seed) {
    // Seed 7 gives PE=9, KP=7.25, R=-7 at index 3, ZV=90 and the name "Axis 7". Two different
    // seeds differ in all five, so varying a set again really replaces what was there.
    set.Find("PE")->SetFromText(std::to_string(seed + 2));
    set.Find("KP")->SetFromText(std::to_string(seed) + ".25");
    set.Find("R")->SetIntAt(3, -seed);
    set.Find("ZV")->SetFromText(std::to_string(10 * (seed + 2)));
    set.SetName("Axis " + std::to_string(seed));
  }

  apptest::FrameHarness h;
  sim::SimKdv2x kdv{"KDV20P", kAddress};
  CSetupSheetFactory factory;
  // Live machines once the scan is over and before any sheet exists; Idle and several tests
  // compare against it.
  std::size_t baseline = 0;
};

TEST_F(KDV20SheetTest, OnlineEachPageIsReadFromTheControllerAsItIsShown) {
  Start();
  // Both values are in the controller before the sheet opens. PE lies on the first page and KPHASE
  // on the second, so only PE may have arrived until the second tab is shown.
  kdv.Store().Set("PE", std::nullopt, "13");
  kdv.Store().Set("KPHASE", std::nullopt, "77");
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), "KDV2xx Parameter Setup (Online)");
  EXPECT_EQ(ButtonTexts(*sheet),
            (std::vector<std::string>{"&Refresh", "Refresh &All", "Se&nd", "&Open", "&Save", "&Close"}));
  ASSERT_EQ(sheet->PageCount(), 6);
  EXPECT_TRUE(sheet->Page(0)->IsRead());
  EXPECT_EQ(sheet->Parameters()->Find("PE")->GetText(), "13");
  for (int i = 1; i < sheet->PageCount(); ++i) EXPECT_FALSE(sheet->Page(i)->IsRead()) << i;
  EXPECT_NE(sheet->Parameters()->Find("KPHASE")->GetText(), "77") << "the Basic page is not shown yet";

  sheet->Tabs()->SetCurrentIndex(1);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(sheet->Page(1)->IsRead());
  EXPECT_EQ(sheet->Parameters()->Find("KPHASE")->GetText(), "77");
  EXPECT_FALSE(sheet->Page(2)->IsRead());
}

TEST_F(KDV20SheetTest, TheTuningPagesComeFromTheirMakerInTheirSlots) {
  WithTuningPages();
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->PageCount(), 8);
  // The tuning pages take indexes 4 and 7 of eight, leaving 0 to 3, 5 and 6 to the others. A tab
  // index from 4 up therefore means another page here than in the tests with six pages.
  const std::pair<int, const char*> tuning[] = {{4, "Auto Tuning"}, {7, "PID tuning"}};
  for (const auto& [at, tab] : tuning) {
    EXPECT_EQ(sheet->Tabs()->Tab(at)->text(), tab);
    sheet->Tabs()->SetCurrentIndex(at);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(sheet->Page(at)->IsRead()) << tab << " is read from the controller as it is shown";
  }
}

// Enter in a field of a page ends that field's input and nothing else, also
// when it brings up a message: the sheet stays on the page.
struct EnterCase {
  const char* legend;
  int field;
  const char* typed;
  const char* said;  // a message the Enter brings up; empty for none
};

// GoogleTest finds this by argument-dependent lookup and prints the legend for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const EnterCase& c, std::ostream* out) { *out << c.legend; }

class EnterInAField : public KDV20SheetTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterInAField, LeavesTheSheetOnItsPage) {
  const EnterCase& c = GetParam();
  WithTuningPages();
  // A second controller one address up makes that address one in use. It is attached before Start,
  // so the scan can find it.
  sim::SimKdv2x other{"KDV20P", kAddress + 1};
  h.line.Attach(other);
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  // Qt gives a field the real keyboard focus only in the active window, so the sheet is activated
  // before setFocus.
  QApplication::setActiveWindow(sheet);
  auto* field = sheet->findChild<QLineEdit*>(QString("id%1").arg(c.field));
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, c.typed);
  QTest::keyClick(field, Qt::Key_Return);
  // That nothing further happens has no event to wait for, so the loop runs for a fixed time in
  // which a stray Enter could still take effect.
  h.RunFor(500);
  if (*c.said) {
    EXPECT_TRUE(h.questions.Saw(c.said));
  }
  EXPECT_EQ(sheet->Tabs()->CurrentIndex(), 0) << "the Enter went on to the sheet";
}

// The typed 6 is kAddress + 1, where the test puts its second controller; change one and the other
// must follow.
INSTANTIATE_TEST_SUITE_P(KDV20Sheet, EnterInAField,
                         ::testing::Values(EnterCase{"AddressInUse", 1015, "6", "Destination address is in use!"},
                                           EnterCase{"Description", 1033, "Axis", ""}),
                         [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.legend); });

// The controller at 0 answers the identification broadcast before the one at
// 6: the bus must still know 6, or the sheet moves 0 onto it.
TEST_F(KDV20SheetTest, AnAddressTakenBehindAControllerAtZeroIsRefused) {
  sim::SimKdv2x zero{"KDV20P", 0};
  sim::SimKdv2x six{"KDV20P", 6};
  h.line.Attach(zero);
  h.line.Attach(six);
  Start(false);
  // Open() is bound to kAddress, so the sheet for address 0 is opened by the same steps written
  // out.
  h.frame->ToggleParameterSheet(0, 0);
  ASSERT_TRUE(h.RunUntil([&] { return Sheet() && Sheet()->isVisible() && Idle(); }, 8000));
  CKDV20Dlg* sheet = Sheet();
  QApplication::setActiveWindow(sheet);
  auto* field = sheet->findChild<QLineEdit*>("id1015");
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "6");
  QTest::keyClick(field, Qt::Key_Return);
  h.RunFor(1000);
  EXPECT_TRUE(h.questions.Saw("Destination address is in use!"));
  // The refusal has to come before anything is written: no message on the line may set an address.
  // After that the controller, the set and the field must all still agree on 0.
  for (const std::string& written : h.line.Received()) EXPECT_EQ(written.find("ADDR="), std::string::npos) << written;
  EXPECT_EQ(zero.Address(), 0);
  EXPECT_EQ(sheet->Parameters()->GetAddress(), 0);
  EXPECT_EQ(field->text(), "0");
}

TEST_F(KDV20SheetTest, TheButtonRowSharesTheWidthEvenly) {
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  // The pages' own minimum may keep the sheet larger than asked.
  sheet->resize(sheet->minimumSizeHint().width() + 40, sheet->minimumSizeHint().height() + 30);
  const int width = sheet->width();
  const int height = sheet->height();
  // The 12 is a margin of 6 at each side and the 50 is five gaps of 10 between six buttons. At a
  // width of 620 each button gets (620 - 62) / 6 = 93, they start at 6, 109, 212 and so on, and
  // the last ends at 614. A remainder of the division stays unused at the right.
  const int w = (width - 12 - 5 * 10) / 6;
  int x = 6;
  for (int id : {CKDV20Dlg::kRefresh, CKDV20Dlg::kRefreshAll, CKDV20Dlg::kSend, CKDV20Dlg::kOpen, CKDV20Dlg::kSave,
                 CKDV20Dlg::kClose}) {
    EXPECT_EQ(sheet->Button(id)->geometry(), QRect(x, height - 6 - 24, w, 24)) << id;
    x += w + 10;
  }
  EXPECT_EQ(sheet->Tabs()->Tab(5)->width(), sheet->Tabs()->Tab(0)->width());
  EXPECT_LT(sheet->Tabs()->Tab(5)->y(), sheet->Tabs()->Tab(0)->y()) << "the selected row lies next to the page";
  // Selecting a tab of the other row swaps the rows: tab 5 comes down next to the page and tab 0
  // goes above it.
  sheet->Tabs()->SetCurrentIndex(4);
  EXPECT_GT(sheet->Tabs()->Tab(5)->y(), sheet->Tabs()->Tab(0)->y());
}

TEST_F(KDV20SheetTest, SendWritesTheWholeSetAndOffersToSaveAndReset) {
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  Vary(*sheet->Parameters(), 7);
  // Polling is checked before the click, so that finding it stopped during the send means
  // something.
  ASSERT_TRUE(sheet->Page(0)->IsPolling());
  // Both answers are queued before the click: the first is for the choice of what to send, which
  // opens inside the click, the second for the offer that follows the send.
  apptest::WhenItOpens("id6", [](QWidget& dialog) { EXPECT_EQ(dialog.windowTitle(), "Send With Parameters"); });
  apptest::ClickWhenShown("id4");
  Click(*sheet, CKDV20Dlg::kSend);
  EXPECT_NE(sheet->ProgressWindow(), nullptr);
  EXPECT_FALSE(sheet->isEnabled());
  EXPECT_FALSE(sheet->Page(0)->IsPolling()) << "the send has the line to itself";
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(sheet->ProgressWindow(), nullptr);
  EXPECT_TRUE(sheet->Page(0)->IsPolling()) << "the page on show polls again";
  EXPECT_EQ(kdv.Store().Value("PE"), "9");
  EXPECT_EQ(kdv.Store().Value("R", 3), "-7");
  EXPECT_EQ(kdv.Store().Value("ZV"), "90");
  EXPECT_FALSE(h.questions.Saw("Error sending"));
}

TEST_F(KDV20SheetTest, APageFailingDuringASendLeavesTheSendAlone) {
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  Vary(*sheet->Parameters(), 3);
  apptest::WhenItOpens("id6", [](QWidget&) {});
  apptest::ClickWhenShown("id4");
  Click(*sheet, CKDV20Dlg::kSend);
  // A short run gets the send under way. The page's failure is then reported by hand, and it must
  // neither close the progress window nor enable the sheet, since both belong to the send until it
  // ends.
  h.RunFor(20);
  sheet->Page(0)->OnFailed();
  EXPECT_NE(sheet->ProgressWindow(), nullptr);
  EXPECT_FALSE(sheet->isEnabled());
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(kdv.Store().Value("PE"), "5");
  EXPECT_FALSE(h.questions.Saw("Error sending"));
  EXPECT_TRUE(sheet->isEnabled());
}

TEST_F(KDV20SheetTest, RefreshAllReadsEveryPageAgain) {
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  // These change after Open has read the first page, so PE can be 12 only if that page is read a
  // second time.
  kdv.Store().Set("PE", std::nullopt, "12");
  kdv.Store().Set("R", 3, "-5");
  kdv.Store().Set("ZV", std::nullopt, "33");
  Click(*sheet, CKDV20Dlg::kRefreshAll);
  ASSERT_TRUE(RunUntilIdle());
  for (int i = 0; i < sheet->PageCount(); ++i) EXPECT_TRUE(sheet->Page(i)->IsRead()) << i;
  EXPECT_EQ(sheet->Parameters()->Find("PE")->GetText(), "12");
  EXPECT_EQ(sheet->Parameters()->Find("R")->GetTextAt(3), "-5");
  EXPECT_EQ(sheet->Parameters()->Find("ZV")->GetText(), "33");
}

// The controller stalls during a Refresh All and then answers what it was
// asked meanwhile: every late value stays under its own name, so the sheet
// shows, saves and sends what the controller holds.
TEST_F(KDV20SheetTest, RefreshAllThroughAStallHoldsWhatTheControllerHolds) {
  WithTuningPages();
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  kdv.Store().Set("TDIR", std::nullopt, "1");
  kdv.Store().Set("VFACTOR", std::nullopt, "200");
  // Stalls on the encoder type, two reads before the tuning direction.
  kdv.StallFrom("ET", 450);
  Click(*sheet, CKDV20Dlg::kRefreshAll);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(h.questions.Saw("No response from controller for: \"ET\""));
  const CParameters& set = *sheet->Parameters();
  // The save and the send below build on these two values, so a wrong one ends the test here.
  ASSERT_EQ(set.Find("TDIR")->GetText(), "1");
  ASSERT_EQ(set.Find("VFACTOR")->GetText(), "200");

  // The page the time-out ended is read again, from the controller awake by now.
  h.questions.Expect("Use defaults for this page?", Answer::No);
  ChooseFile(Path("stall.set"));
  Click(*sheet, CKDV20Dlg::kSave);
  ASSERT_TRUE(RunUntilIdle());
  // The line breaks on both sides are part of the search, so neither TDIR=10 nor a longer name
  // ending in TDIR can pass for the wanted line.
  const std::string saved = ReadFile(Path("stall.set"));
  EXPECT_NE(saved.find("\r\nTDIR=1\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\nVFACTOR=200\r\n"), std::string::npos) << saved;

  // The controller is moved to other values first. Otherwise it would still hold 1 and 200, and
  // the last two checks would pass even if the send carried nothing.
  kdv.Store().Set("TDIR", std::nullopt, "2");
  kdv.Store().Set("VFACTOR", std::nullopt, "100");
  apptest::WhenItOpens("id6", [](QWidget&) {});
  apptest::ClickWhenShown("id4");
  Click(*sheet, CKDV20Dlg::kSend);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(kdv.Store().Value("TDIR"), "1");
  EXPECT_EQ(kdv.Store().Value("VFACTOR"), "200");
}

struct OfflineCase {
  const char* legend;
  bool lastSetup;
  const char* message;  // "" for none
};

void PrintTo(const OfflineCase& c, std::ostream* out) { *out << c.legend; }

class OfflineStart : public KDV20SheetTest, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineStart, TakesTheLastOfflineSetupAndWritesItAtClose) {
  const OfflineCase& c = GetParam();
  Start(false);
  std::unique_ptr<CParameters> saved = h.frame->Bus()->CreateCommandList("KDV2xx", kAddress);
  Vary(*saved, 9);
  // The file has to be there before Open, because the sheet loads it while opening.
  if (c.lastSetup) WriteFile(LastSetupPath(), Text(*saved));
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), "KDV2xx Parameter Setup (Offline)");
  EXPECT_EQ(ButtonTexts(*sheet), (std::vector<std::string>{"&Open", "&Save", "&Close"}));
  // With the file there is no message and the sheet equals the saved set; without it the message
  // appears and the defaults differ from the varied set. One flag covers both outcomes.
  EXPECT_EQ(h.questions.Saw("Error loading last KDV20 setup!\r\nUsing Defaults"), !c.lastSetup);
  EXPECT_EQ(Text(*sheet->Parameters()) == Text(*saved), c.lastSetup);
  for (int i = 0; i < sheet->PageCount(); ++i) EXPECT_TRUE(sheet->Page(i)->IsRead()) << "offline pages count as read";

  // The saved set holds PE=11 from seed 9, so 14 tells the file written at close from the one put
  // there before.
  sheet->Parameters()->Find("PE")->SetFromText("14");
  const std::string closing = Text(*sheet->Parameters());
  Click(*sheet, CKDV20Dlg::kClose);
  ProcessDeferredDeletes();
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_FALSE(h.frame->IsParameterSheetOpen());
  EXPECT_EQ(ReadFile(LastSetupPath()), closing);
}

INSTANTIATE_TEST_SUITE_P(KDV20Sheet, OfflineStart,
                         ::testing::Values(OfflineCase{"WithALastSetup", true, ""},
                                           OfflineCase{"WithoutOne", false, "Error loading last KDV20 setup!"}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_F(KDV20SheetTest, OnlyAnOfflineCloseWritesTheLastSetup) {
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  Click(*sheet, CKDV20Dlg::kClose);
  ProcessDeferredDeletes();
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_FALSE(fs::exists(LastSetupPath()));
}

// The parameter selects the short form.
class SaveAndOpen : public KDV20SheetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveAndOpen, RoundTripEveryValueByteForByte) {
  const bool shortForm = GetParam();
  Start(false);
  h.questions.Expect("", Answer::Ok);
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  Vary(*sheet->Parameters(), 5);
  // This text, taken before the save, is the reference both for the file's bytes and for the set
  // after it is opened again.
  const std::string saved = Text(*sheet->Parameters(), shortForm);

  ChooseFile(Path("axis.set"));
  Click(*sheet, CKDV20Dlg::kSave, shortForm ? Qt::ShiftModifier : Qt::NoModifier);
  EXPECT_EQ(ReadFile(Path("axis.set")), saved);

  // Another seed overwrites the saved values, so the open has to bring them back itself.
  Vary(*sheet->Parameters(), 8);
  ChooseFile(Path("axis.set"));
  Click(*sheet, CKDV20Dlg::kOpen);
  EXPECT_EQ(Text(*sheet->Parameters(), shortForm), saved);
  EXPECT_EQ(h.frame->Settings().GetSetupPath(), h.settings.AppFolder());
  EXPECT_FALSE(h.questions.Saw("Send setup to controller?")) << "never offline";
}

INSTANTIATE_TEST_SUITE_P(KDV20Sheet, SaveAndOpen, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ShortFormWithShift" : "FullForm"; });

class KDV20SheetBadSetLine : public KDV20SheetTest,
                             public ::testing::WithParamInterface<testing_support::BadSetLine> {};

// Each line the sheet cannot place is said; the lines around it load.
TEST_P(KDV20SheetBadSetLine, OpenSaysTheLineAndLoadsTheRest) {
  Start(false);
  h.questions.Expect("", Answer::Ok);
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  // Drops what was said while the sheet opened, such as the missing last setup, so the list below
  // holds only the messages of loading the file.
  h.questions.Clear();
  // The bad line stands between two good ones: PE shows that what came before it is kept, KP that
  // reading goes on after it.
  WriteFile(Path("bad.set"), testing_support::SetTextAround("[KDV20]", "PE=9", GetParam(), "KP=2.5"));
  ChooseFile(Path("bad.set"));
  Click(*sheet, CKDV20Dlg::kOpen);
  EXPECT_EQ(h.questions.Texts(), std::vector<std::string>{testing_support::kUnknownCommand + GetParam().shown});
  EXPECT_EQ(sheet->Parameters()->Find("PE")->GetInt(), 9);
  EXPECT_EQ(sheet->Parameters()->Find("KP")->GetDouble(), 2.5);
}

INSTANTIATE_TEST_SUITE_P(KDV20Sheet, KDV20SheetBadSetLine, ::testing::ValuesIn(testing_support::BadSetLines()),
                         [](const auto& info) { return std::string(info.param.legend); });

class KDV20SheetOddFile : public KDV20SheetTest, public ::testing::WithParamInterface<testing_support::OddFile> {};

TEST_P(KDV20SheetOddFile, OpenRefusesItByNameAndKeepsTheSheetAsItWas) {
  const testing_support::OddFile& odd = GetParam();
  Start(false);
  h.questions.Expect("", Answer::Ok);
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  // The set is moved off its defaults, so a sheet that fell back to them would be noticed as well
  // as one that took something from the file.
  Vary(*sheet->Parameters(), 4);
  const std::string before = Text(*sheet->Parameters());
  testing_support::OddFileFolder place(odd.legend);
  const fs::path path = place / "odd.set";
  odd.make(path);
  // Opening a pipe with nobody at its other end can block. The watchdog frees such an open, so the
  // case fails at the check below instead of hanging the run.
  const testing_support::PipeWatchdog watchdog(path);
  h.questions.Clear();
  ChooseFile(path.string());
  testing_support::AsCaseUser(odd, [&] { Click(*sheet, CKDV20Dlg::kOpen); });
  EXPECT_FALSE(watchdog.HadToUnblock()) << "the open waited on the pipe";
  const std::string said = "Error: The file could not be opened! Check if another program uses the file.\r\n\"" +
                           path.string() + "\"\r\n" + odd.reason;
  EXPECT_EQ(h.questions.Texts(), std::vector<std::string>{said});
  EXPECT_EQ(Text(*sheet->Parameters()), before);
}

INSTANTIATE_TEST_SUITE_P(KDV20Sheet, KDV20SheetOddFile, ::testing::ValuesIn(testing_support::OddFilesADialogChooses()),
                         [](const auto& info) { return std::string(info.param.legend); });

// A set file with values no controller takes, opened online and sent: each
// such line is reported, the set keeps its values, and the wire never carries
// "inf" or "nan".
TEST_F(KDV20SheetTest, OpenReportsValuesNoControllerTakesAndTheSendCarriesNone) {
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  const std::string kp = sheet->Parameters()->Find("KP")->GetText();
  const std::string gear = sheet->Parameters()->Find("GEAR")->GetText();
  // 1e309 is beyond the largest double, about 1.8e308, and would become infinity; nan is accepted
  // by many number readers; 2147483648 is one more than a 32-bit int holds. PE=7 stands among them
  // as the line that must load.
  WriteFile(Path("bad.set"), "[KDV20]\r\nNAME=Bad\r\nKP=1e309\r\nGEAR=nan\r\nPE=7\r\nVM=2147483648\r\n");
  h.questions.Expect("Send setup to controller?", Answer::Yes);
  // The second answer is queued only once the first button has been clicked, so the cancel goes to
  // the dialog after the send's choice and not to that choice itself.
  apptest::ClickWhenShown("id6", [] { apptest::ClickWhenShown("IDCANCEL"); });
  ChooseFile(Path("bad.set"));
  Click(*sheet, CKDV20Dlg::kOpen);
  ASSERT_TRUE(RunUntilIdle());
  for (const char* line : {"KP=1e309", "GEAR=nan", "VM=2147483648"})
    EXPECT_TRUE(h.questions.Saw(std::string("Invalid Value in Parameter:\r\n") + line)) << line;
  EXPECT_EQ(sheet->Parameters()->Find("KP")->GetText(), kp);
  EXPECT_EQ(sheet->Parameters()->Find("GEAR")->GetText(), gear);
  EXPECT_EQ(sheet->Parameters()->Find("PE")->GetText(), "7") << "the other lines are read";
  EXPECT_EQ(kdv.Store().Value("PE"), "7") << "and sent";
  // The search for 2147483647 covers the case where VM is cut down to the int limit and sent as if
  // it were valid.
  for (const std::string& command : kdv.Commands()) {
    EXPECT_EQ(command.find("inf"), std::string::npos) << command;
    EXPECT_EQ(command.find("nan"), std::string::npos) << command;
    EXPECT_EQ(command.find("2147483647"), std::string::npos) << command;
  }
}

struct UnreadCase {
  const char* legend;
  std::vector<int> shown;  // tabs shown besides the first
  std::string question;
};

void PrintTo(const UnreadCase& c, std::ostream* out) { *out << c.legend; }

class UnreadPages : public KDV20SheetTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadPages, SaveAsksWhetherTheirDefaultsWillDo) {
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  // Showing a tab reads its page, which takes the page off the list in the question.
  for (int tab : GetParam().shown) {
    sheet->Tabs()->SetCurrentIndex(tab);
    ASSERT_TRUE(RunUntilIdle());
  }
  // Cancel ends the save at the question, so no file needs to be chosen.
  h.questions.Expect("Use defaults", Answer::Cancel);
  Click(*sheet, CKDV20Dlg::kSave);
  ASSERT_FALSE(h.questions.Texts().empty());
  EXPECT_EQ(h.questions.Texts().back(), GetParam().question);
}

// Open has read the first of six pages, so showing no other leaves five. Showing 1, 2, 3 and 5
// leaves only index 4, Control Bits, and the question turns to the singular.
INSTANTIATE_TEST_SUITE_P(
    KDV20Sheet, UnreadPages,
    ::testing::Values(UnreadCase{"FiveUnread", {},
                                 "Use defaults for these pages?\r\n\r\nBasic Parameters\r\nUser Registers\r\nX "
                                 "Registers\r\nControl Bits\r\nSearch Zero"},
                      UnreadCase{"OneUnread", {1, 2, 3, 5}, "Use defaults for this page?\r\n\r\nControl Bits"}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST_F(KDV20SheetTest, SaveReadsTheUnreadPagesFirstWhenTheirDefaultsWillNotDo) {
  Start();
  kdv.Store().Set("ZV", std::nullopt, "44");
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  h.questions.Expect("Use defaults for these pages?", Answer::No);
  Click(*sheet, CKDV20Dlg::kSave);
  // The click returns while the pages are still being read. The file dialog opens only after that,
  // inside RunUntilIdle, which is why the file may be chosen after the click here.
  EXPECT_NE(sheet->ProgressWindow(), nullptr);
  ChooseFile(Path("read.set"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(sheet->ProgressWindow(), nullptr);
  EXPECT_NE(ReadFile(Path("read.set")).find("ZV=44\r\n"), std::string::npos);
}

// The frame may destroy the sheet at any time; nothing it started may
// reach it, its pages or its set afterwards (the sanitizer watches).
struct DestroyCase {
  const char* legend;
  // Takes the base fixture because the derived one is declared further down; cases that need a
  // click cast back to it, which holds as long as only DestroyedDirectly runs them.
  std::function<void(KDV20SheetTest&, CKDV20Dlg&)> start;
};

void PrintTo(const DestroyCase& c, std::ostream* out) { *out << c.legend; }

class DestroyedDirectly : public KDV20SheetTest, public ::testing::WithParamInterface<DestroyCase> {
public:
  // Click is protected in the fixture; this public way in lets the case lambdas outside the class
  // use it.
  void ClickOn(CKDV20Dlg& sheet, int id) { Click(sheet, id); }
};

TEST_P(DestroyedDirectly, EndsEverythingItAndItsPagesStarted) {
  Start();
  CKDV20Dlg* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  GetParam().start(*this, *sheet);
  h.RunFor(15);
  // Proves that something is running when the sheet is destroyed; otherwise the case would test
  // nothing.
  ASSERT_GT(h.frame->Machines()->LiveCount(), baseline);
  h.frame->ToggleParameterSheet(kAddress, 0);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_FALSE(h.frame->IsParameterSheetOpen());
  // With the sheet gone no polls are allowed for, so this waits until the machines are back at the
  // baseline. The run after it gives late timers and answers time to touch freed objects.
  EXPECT_TRUE(h.RunUntil([&] { return Idle(); }, 30000));
  h.RunFor(500);
}

INSTANTIATE_TEST_SUITE_P(
    KDV20Sheet, DestroyedDirectly,
    ::testing::Values(
        DestroyCase{"WhileAPageReads", [](KDV20SheetTest&, CKDV20Dlg& s) { s.Tabs()->SetCurrentIndex(2); }},
        DestroyCase{"WhileRefreshAllChecks",
                    [](KDV20SheetTest& t, CKDV20Dlg& s) {
                      static_cast<DestroyedDirectly&>(t).ClickOn(s, CKDV20Dlg::kRefreshAll);
                    }},
        DestroyCase{"WhileItSends",
                    [](KDV20SheetTest& t, CKDV20Dlg& s) {
                      apptest::WhenItOpens("id6", [](QWidget&) {});
                      static_cast<DestroyedDirectly&>(t).ClickOn(s, CKDV20Dlg::kSend);
                    }}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST_F(KDV20SheetTest, ClosedByTheFrameBeforeTheOpeningCheckEnds) {
  Start();
  h.frame->ToggleParameterSheet(kAddress, 0);
  // The sheet object exists from the first command on, but its window stays hidden until the
  // opening check ends. The second command therefore hits it in between.
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_FALSE(Sheet()->isVisible());
  h.frame->ToggleParameterSheet(kAddress, 0);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_TRUE(h.RunUntil([&] { return Idle(); }, 8000));
  EXPECT_EQ(Sheet(), nullptr) << "the check's end makes no window";
}

// Null is the factory's answer for a family it has no sheet for.
TEST(CSetupSheetFactory, MakesTheSheetOfTheKdvFamilyOnly) {
  CSetupSheetFactory factory;
  EXPECT_EQ(factory.CreateSheet("TQN3x", nullptr), nullptr);
  EXPECT_EQ(factory.CreateSheet("TQW35x", nullptr), nullptr);
}

// Counts the ends of an operation instead of flagging them, so a completion reported twice would
// show. The operation keeps a pointer to it, so it has to live until the operation has ended.
struct RecordingAnswer : CParmAnswer {
  void OnDone() override { ++done; }
  void OnFailed() override { ++failed; }
  void OnProgress(unsigned) override {}
  void AddStep() override {}
  int done = 0;
  int failed = 0;
};

// Builds the sheet directly over a set the test owns, as for a document, instead of through the
// frame's command. The set is given before Create.
class DocumentSheet : public KDV20SheetTest {
protected:
  CKDV20Dlg* OpenForDocument() {
    set = h.frame->Bus()->CreateCommandList("KDV2xx", kAddress);
    auto* sheet = new CKDV20Dlg("Program1", nullptr, h.frame.get());
    sheet->SetParameters(set.get());
    sheet->Create();
    return sheet;
  }
  void Close(CKDV20Dlg& sheet) {
    Click(sheet, CKDV20Dlg::kClose);
    ProcessDeferredDeletes();
    EXPECT_EQ(Sheet(), nullptr);
  }
  // The sheet only borrows this set. As a member of the derived class it is destroyed before the
  // harness and its frame, so each test closes its sheet before it ends.
  std::unique_ptr<CParameters> set;
};

TEST_F(DocumentSheet, GetFillsTheDocumentsSet) {
  Start();
  kdv.Store().Set("PE", std::nullopt, "11");
  kdv.Store().Set("ZV", std::nullopt, "41");
  CKDV20Dlg* sheet = OpenForDocument();
  EXPECT_EQ(sheet->windowTitle(), "KDV2xx Parameter Setup for Program1");
  EXPECT_EQ(ButtonTexts(*sheet), (std::vector<std::string>{"&Get", "Se&nd", "&Open", "&Save", "&Close"}));
  apptest::WhenItOpens("id6", [](QWidget& dialog) { EXPECT_EQ(dialog.windowTitle(), "Get With Parameters"); });
  Click(*sheet, CKDV20Dlg::kGet);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(sheet->ProgressWindow(), nullptr);
  // Checked on the test's own set and not through the sheet, to show that Get fills the document's
  // object itself.
  EXPECT_EQ(set->Find("PE")->GetText(), "11");
  EXPECT_EQ(set->Find("ZV")->GetText(), "41");
  Close(*sheet);
  EXPECT_FALSE(fs::exists(LastSetupPath()));
}

TEST_F(DocumentSheet, CloseStopsOnlyTheSheetsOwnOperations) {
  Start();
  CKDV20Dlg* sheet = OpenForDocument();
  RecordingAnswer documentsRead;
  // This read is started on the document's set with its own answer, so it is not the sheet's to
  // stop, although both use the same set.
  CMachineGetParameters* read = set->GetParameters(1, &documentsRead, true);
  read->Start();
  h.RunFor(10);
  Close(*sheet);
  // Waits for either end, so a read that was stopped and reports a failure shows at once instead
  // of after the full time-out.
  ASSERT_TRUE(h.RunUntil([&] { return documentsRead.done + documentsRead.failed > 0; }, 30000));
  EXPECT_EQ(documentsRead.done, 1);
}

TEST_F(DocumentSheet, CloseDuringItsGetEndsTheGet) {
  Start();
  CKDV20Dlg* sheet = OpenForDocument();
  apptest::WhenItOpens("id6", [](QWidget&) {});
  Click(*sheet, CKDV20Dlg::kGet);
  h.RunFor(15);
  ASSERT_GT(h.frame->Machines()->LiveCount(), baseline);
  sheet->OnCloseButton();  // the sheet is disabled while it gets
  ProcessDeferredDeletes();
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_TRUE(h.RunUntil([&] { return Idle(); }, 30000));
  h.RunFor(500);
}

struct CancelCase {
  const char* legend;
  int button;
  // Save first asks whether to get the setup from the controller; Yes leads it to the same choice
  // dialog as Get, which is then cancelled.
  bool asksToGetFirst;
  const char* message;
};

void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.legend; }

class CancelledChoice : public DocumentSheet, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledChoice, SaysSoAndStartsNothing) {
  const CancelCase& c = GetParam();
  Start();
  CKDV20Dlg* sheet = OpenForDocument();
  if (c.asksToGetFirst) h.questions.Expect("Get setup from controller?", Answer::Yes);
  apptest::WhenItOpens("IDCANCEL", [](QWidget&) {});
  Click(*sheet, c.button);
  EXPECT_TRUE(h.questions.Saw(c.message)) << c.message;
  EXPECT_EQ(sheet->ProgressWindow(), nullptr);
  EXPECT_TRUE(sheet->isEnabled());
  // Exact equality instead of Idle, which would let a polling page pass: after a cancel no machine
  // at all may be left running.
  EXPECT_EQ(h.frame->Machines()->LiveCount(), baseline);
  Close(*sheet);
}

// Save's text begins with Get's, so its second line is what shows that the save was given up too.
INSTANTIATE_TEST_SUITE_P(
    KDV20Sheet, CancelledChoice,
    ::testing::Values(CancelCase{"Get", CKDV20Dlg::kGet, false, "Parameter Retrieval Aborted"},
                      CancelCase{"Send", CKDV20Dlg::kSend, false, "Send Parameters Aborted"},
                      CancelCase{"SavesGet", CKDV20Dlg::kSave, true, "Parameter Retrieval Aborted\r\nSave cancelled..."}),
    [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
