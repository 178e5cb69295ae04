/*
 * Opens the boxes of the Help menu and checks their titles, texts, pictures and links. The
 * communications help and the menu commands are reached through a frame without a port, with
 * callbacks armed before each box opens. The About box is built directly, and its version texts
 * are also checked case by case through its static functions. For the links, UrlCatcher stands in
 * for the desktop: it takes the URLs of the schemes it is given and records them, so a click can
 * be compared with what was opened.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/CAboutDlg.h"
#include "app/CCompanyDlg.h"
#include "app/CStaticLink.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"

namespace {

using apptest::FrameHarness;
using apptest::WhenItOpens;

// The id must name a label that exists, as the result of findChild is used unchecked.
QString Text(QWidget& window, const char* id) { return window.findChild<QLabel*>(id)->text(); }

// Gives the texts in the order in which findChildren meets the labels; the expected lists below
// depend on that order.
QStringList Labels(QWidget& window) {
  QStringList texts;
  for (auto* label : window.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// The commands of the Help menu open their boxes and the boxes close again.
TEST(HelpCommands, OpenTheirBoxes) {
  FrameHarness h;
  FrameHarness::Missing(1);
  h.MakeFrame();
  struct Opened {
    int id;
    const char* title;
  };
  for (const Opened& c : {Opened{16398, "Communications Help"}, Opened{57664, "About Velantro"},
                          Opened{16397, "Company"}}) {
    QAction* command = h.frame->Command(c.id);
    ASSERT_TRUE(command->isEnabled()) << c.title;
    // Stays empty if no box opens, so the comparison with the expected title then fails.
    QString title;
    WhenItOpens("IDOK", [&](QWidget& window) { title = window.windowTitle(); });
    command->trigger();
    EXPECT_EQ(title, c.title);
  }
  // The port and setup commands must be usable while no port is open.
  EXPECT_TRUE(h.frame->Command(16389)->isEnabled());
  EXPECT_TRUE(h.frame->Command(16393)->isEnabled());
}

TEST(CINTERFACEHELP, ListsTheChecksAndOpensBothDiagrams) {
  FrameHarness h;
  FrameHarness::Missing(1);
  h.MakeFrame();
  QStringList checks;
  QStringList diagrams;
  // Notes the title of a diagram, marked if its picture failed to load, and then its NOTE line.
  // The expected list has no such mark, so it proves that both pictures are there.
  auto diagram = [&](QWidget& window) {
    const QPixmap picture = window.findChild<QLabel*>("wiring")->pixmap();
    diagrams << window.windowTitle() + (picture.isNull() ? " without a picture" : "");
    for (const QString& text : Labels(window))
      if (text.startsWith("NOTE:")) diagrams << text;
  };
  WhenItOpens("IDOK", [&](QWidget& help) {
    checks = Labels(help);
    // Armed anew before each click, while the help box itself is still open: each diagram opens
    // and closes within its mouseClick.
    WhenItOpens("IDOK", diagram);
    QTest::mouseClick(help.findChild<QPushButton*>("id1437"), Qt::LeftButton);
    WhenItOpens("IDOK", diagram);
    QTest::mouseClick(help.findChild<QPushButton*>("id3"), Qt::LeftButton);
  });
  h.frame->Command(16398)->trigger();
  EXPECT_EQ(checks, QStringList({"If the communications fails, check following:",
                                 "1) Is the right interface type selected (RS232/RS485) ?",
                                 "2) Correct Controller address ?", "3) Right Serial COM port selected (1- 8) ?",
                                 "4) Inteface cable. Is the right pins connected to the right wires ? Check diagram",
                                 "5) Check power on the controller, is it appropriate ?",
                                 "6) Is the controller type correct ?"}));
  EXPECT_EQ(diagrams,
            QStringList({"RS232 Intercface Connection",
                         "NOTE: That pin 3 and pin 7 must be connected on the first controller, on the communication line.",
                         "RS485 Intercface Connection",
                         "NOTE: Connect Terminator (pin 8) to line A (pin 4) on the last Unit on the line."}));
}

// A version and the two texts that the About box must make of it.
struct VersionCase {
  const char* legend;
  ProgramVersion version;
  const char* product;
  const char* file;
};
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.legend; }

class AboutVersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AboutVersionText, IsWrittenAsTheAboutBoxShowsIt) {
  EXPECT_EQ(CAboutDlg::ProductVersionText(GetParam().version), GetParam().product);
  EXPECT_EQ(CAboutDlg::FileVersionText(GetParam().version), GetParam().file);
}

// The third number is the kind (1 alpha, 2 beta, 3 release candidate) and the fourth its count.
// {1, 7, 1, 4} gives "1.07 Alpha 4" as the product but "1.7 Alpha" as the file version: only the
// product text pads a minor of one digit, 0 excepted, and shows the count. An unknown kind such as
// 4 adds nothing, whatever its count.
INSTANTIATE_TEST_SUITE_P(
    CAboutDlg, AboutVersionText,
    ::testing::Values(
        VersionCase{"MinorOfOneDigit", {1, 7, 0, 0}, "Velantro32 Version 1.07", "Fileversion 1.7"},
        VersionCase{"MinorZero", {2, 0, 0, 0}, "Velantro32 Version 2.0", "Fileversion 2.0"},
        VersionCase{"MinorOf3Digits", {1, 116, 0, 0}, "Velantro32 Version 1.116", "Fileversion 1.116"},
        VersionCase{"Alpha", {1, 7, 1, 4}, "Velantro32 Version 1.07 Alpha 4", "Fileversion 1.7 Alpha"},
        VersionCase{"Beta", {1, 7, 2, 3}, "Velantro32 Version 1.07 Beta 3", "Fileversion 1.7 Beta"},
        VersionCase{"ReleaseCandidate", {1, 12, 3, 1}, "Velantro32 Version 1.12 RC 1",
                    "Fileversion 1.12 Release Candidate"},
        VersionCase{"BetaOfMinorZero", {3, 0, 2, 2}, "Velantro32 Version 3.0 Beta 2", "Fileversion 3.0 Beta"},
        VersionCase{"OtherKindAddsNothing", {1, 7, 4, 9}, "Velantro32 Version 1.07", "Fileversion 1.7"}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST(CAboutDlg, ShowsTheBuildsVersionsTheDateAndTheLibraryVersions) {
  testing_support::ScriptedQuestions questions;
  QTemporaryDir dir;
  const QString program = dir.filePath("QV");
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The box takes its date from the file's modification time, so a fixed time makes the text
  // predictable. Qt can set it only while the file is open.
  ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0)), QFileDevice::FileModificationTime));
  file.close();

  CAboutDlg dialog(nullptr, program);
  EXPECT_EQ(dialog.windowTitle(), "About Velantro");
  // Compared with the build's own constants, so a new version number does not break the test.
  EXPECT_EQ(Text(dialog, "id1176"), CAboutDlg::ProductVersionText(kProductVersion));
  EXPECT_EQ(Text(dialog, "id1178"), CAboutDlg::FileVersionText(kFileVersion));
  EXPECT_EQ(Text(dialog, "id1177"), "March 05, 2024");
  EXPECT_EQ(Text(dialog, "id1439"), "Kaldren.dll version 18");
  EXPECT_EQ(Text(dialog, "id1440"), "Kaldren2.dll version 18");
  // An empty list means that no message about a missing program file came up.
  EXPECT_TRUE(questions.Texts().empty());
}

TEST(CAboutDlg, TheRunningProgramGivesTheDate) {
  testing_support::ScriptedQuestions questions;
  // Without a path the dialog dates the running program, whose date varies with the build; the
  // test only asks that one was found.
  CAboutDlg dialog;
  EXPECT_TRUE(questions.Texts().empty());
  EXPECT_NE(Text(dialog, "id1177"), "Date unknown");
}

TEST(CAboutDlg, AProgramFileThatCannotBeReadLeavesTheDateAndSaysSo) {
  testing_support::ScriptedQuestions questions;
  CAboutDlg dialog(nullptr, "/nonexistent/QV");
  // Exactly one message is expected, and the dialog is still built, with a placeholder for the
  // date.
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"Couldn't find QV.EXE file for date retrieval"});
  EXPECT_EQ(Text(dialog, "id1177"), "Date unknown");
}

// Takes every URL the links open, as the desktop would.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  explicit UrlCatcher(const QStringList& schemes) : schemes_(schemes) {
    // Qt calls the handler by its name, so the string must match the slot below, which needs its
    // QUrl parameter.
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~UrlCatcher() override {
    // URL handlers hold for the whole process; left in place they would affect later tests.
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }
  QStringList opened;

public slots:
  void Open(const QUrl& url) { opened << url.toString(); }

private:
  QStringList schemes_;
};

// The link shows its state in the text colour of its palette: blue until opened, purple
// afterwards.
QColor Colour(const CStaticLink& link) { return link.palette().color(QPalette::WindowText); }
const QColor kBlue(0, 0, 255);
const QColor kPurple(128, 0, 128);

TEST(CCompanyDlg, ItsLinksOpenTheMakersMailAndWebSite) {
  UrlCatcher catcher({"mailto", "https"});
  CCompanyDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "Company");
  CStaticLink* mail = dialog.findChild<CStaticLink*>("id1403");
  CStaticLink* home = dialog.findChild<CStaticLink*>("id1404");
  ASSERT_EQ(mail, dialog.Mail());
  ASSERT_EQ(home, dialog.HomePage());
  EXPECT_TRUE(mail->Target().startsWith("mailto:"));
  EXPECT_TRUE(home->Target().startsWith("https://"));
  EXPECT_TRUE(Labels(dialog).contains("E-mail:"));
  EXPECT_TRUE(Labels(dialog).contains("HomePage:"));
  QTest::mouseClick(mail, Qt::LeftButton);
  QTest::mouseClick(home, Qt::LeftButton);
  // Both clicks are caught in order, and each URL must come out exactly as the link's target.
  EXPECT_EQ(catcher.opened, QStringList({mail->Target(), home->Target()}));
}

TEST(CStaticLink, LooksLikeALinkAndTurnsPurpleOnceOpened) {
  UrlCatcher catcher({"https"});
  CStaticLink link("https://www.zorvan.example/");
  link.setText("Home");
  EXPECT_EQ(Colour(link), kBlue);
  EXPECT_TRUE(link.font().underline());
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(link.autoFillBackground());

  QTest::mouseClick(&link, Qt::RightButton);
  EXPECT_TRUE(catcher.opened.isEmpty()) << "only the left button opens";
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(Colour(link), kPurple);
  // An opened link can be opened again, so the catcher must hold the address twice.
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(Colour(link), kPurple) << "a second click keeps it visited";
  EXPECT_EQ(catcher.opened, QStringList({"https://www.zorvan.example/", "https://www.zorvan.example/"}));
}

TEST(CStaticLink, AnEmptyTargetTakesTheText) {
  UrlCatcher catcher({"mailto"});
  CStaticLink link;
  link.setText("mailto:support@zorvan.example");
  QTest::mouseClick(&link, Qt::LeftButton);
  // The first click makes the label's text the target, and Target() returns it from then on.
  EXPECT_EQ(link.Target(), "mailto:support@zorvan.example");
  EXPECT_EQ(catcher.opened, QStringList{"mailto:support@zorvan.example"});
  EXPECT_TRUE(link.IsVisited());
}

TEST(CStaticLink, WithNoTargetAndNoTextNothingHappens) {
  // Takes three schemes, so that an open under one of them would show up in the list.
  UrlCatcher catcher({"mailto", "https", "file"});
  CStaticLink link;
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_TRUE(catcher.opened.isEmpty());
  EXPECT_FALSE(link.IsVisited());
  EXPECT_EQ(Colour(link), kBlue);
}

TEST(CStaticLink, ATargetTheDesktopCannotOpenStaysBlue) {
  // No catcher is set up here, so the request goes to the desktop, which has no program for this
  // scheme. A failed open must not mark the link as visited.
  CStaticLink link("qv-no-such-scheme:nowhere");
  link.setText("nowhere");
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_FALSE(link.IsVisited());
  EXPECT_EQ(Colour(link), kBlue);
}

}  // namespace

#include "HelpAndAboutDialogsTest.moc"
