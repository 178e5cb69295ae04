#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/CDocumentBar.h"
#include "document/CQvdFile.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

namespace {

using apptest::DocumentHarness;
using platform::Answer;

// The scripted answers, except that one message stays open the way a box does:
// its loop runs, and the line goes meanwhile.
class BoxThatStaysOpen : public platform::IQuestions {
public:
  BoxThatStaysOpen(testing_support::ScriptedQuestions& scripted, std::string text, std::function<void()> lose)
      : scripted_(scripted), text_(std::move(text)), lose_(std::move(lose)) {
    platform::SetQuestions(this);
  }
  ~BoxThatStaysOpen() override { platform::SetQuestions(&scripted_); }

  Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
             platform::Icon icon) override {
    StayOpenIfIt(text);
    return scripted_.Ask(text, caption, buttons, icon);
  }
  Answer AskWithDefault(const std::string& text, const std::string& caption, platform::Buttons buttons,
                        platform::Icon icon, Answer defaultAnswer) override {
    StayOpenIfIt(text);
    return scripted_.AskWithDefault(text, caption, buttons, icon, defaultAnswer);
  }
  // Messages seen while the box was open.
  std::vector<std::string> saidMeanwhile;

private:
  void StayOpenIfIt(const std::string& text) {
    if (text_.empty() || text != text_) return;
    text_.clear();
    lose_();
    const std::size_t before = scripted_.Texts().size();
    for (int i = 0; i < 3; ++i) {
      QEventLoop loop;
      QTimer::singleShot(0, &loop, &QEventLoop::quit);
      loop.exec();
    }
    saidMeanwhile.assign(scripted_.Texts().begin() + static_cast<std::ptrdiff_t>(before), scripted_.Texts().end());
  }

  testing_support::ScriptedQuestions& scripted_;
  std::string text_;
  std::function<void()> lose_;
};

// Answers each closing dialog of the send as it opens; the one named stays open
// while the line goes, for some turns of its loop, before it is answered.
class ClosingDialogs {
public:
  ClosingDialogs(const char* lostIn, testing_support::ScriptedQuestions& scripted, std::function<void()> lose)
      : lostIn_(lostIn), scripted_(scripted), lose_(std::move(lose)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }
  std::vector<std::string> saidMeanwhile;

private:
  void Answer() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) return;
    // "Continue (No Action)" of the program-sent dialog, the Ok of what to send with it.
    auto* button = window->findChild<QPushButton*>("id1347") ? window->findChild<QPushButton*>("IDCANCEL")
                                                              : window->findChild<QPushButton*>("id6");
    if (!button) return;
    const bool lostHere = window->findChild<QPushButton*>(lostIn_) != nullptr;
    if (lostHere && turns_ == 0) {
      before_ = scripted_.Texts().size();
      lose_();
    }
    if (lostHere && turns_++ < 3) return;
    if (lostHere) {
      saidMeanwhile.assign(scripted_.Texts().begin() + static_cast<std::ptrdiff_t>(before_), scripted_.Texts().end());
      lostIn_ = "";
    }
    button->click();
  }

  const char* lostIn_;
  testing_support::ScriptedQuestions& scripted_;
  std::function<void()> lose_;
  QTimer timer_;
  int turns_ = 0;
  std::size_t before_ = 0;
};

struct LostCase {
  const char* legend;
  bool binary;
  const char* message;  // a message box open when the line goes
  const char* dialog;   // else a button of the dialog open when it goes
};
void PrintTo(const LostCase& c, std::ostream* out) { *out << c.legend; }

std::string BinaryDocument() {
  std::string image;
  for (int i = 0; i < 40; ++i) image += static_cast<char>(i * 5 + 1);
  const std::string record = std::string(CQvdFile::kBanner) + '\0' +
                             std::string{static_cast<char>(image.size()), 0, 0, 0} + image;
  return std::string{static_cast<char>(record.size()), static_cast<char>(record.size() >> 8), 0, 0} + record +
         std::string{24, 0, 0, 0, 0, 0, 4, 0};
}

std::string TextDocument() {
  const std::string record = "MA=100\r\nWT=50\r\n";
  return std::string{static_cast<char>(record.size()), 0, 0, 0} + record + std::string{24, 0, 0, 0, 0, 0, 5, 0};
}

// COM1 is a name of the test's own for the line, so that a pseudo-terminal another
// program opens under the lost one's number is never taken for it.
class SendLostLineTest : public ::testing::TestWithParam<LostCase> {
protected:
  SendLostLineTest() : device_((dir_.path() + "/ttyUSB0").toStdString()) {
    std::filesystem::create_symlink(d.h.line.SlavePath(), device_);
    ::setenv("QV_COM1", device_.c_str(), 1);
  }
  void Lose() {
    d.h.line.Hangup();
    std::filesystem::remove(device_);
  }
  int Said(const std::string& text) const {
    const auto& texts = d.h.questions.Texts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
  void Send() {
    d.h.frame->UpdateCommands();
    auto* button = d.h.frame->DocumentBar()->findChild<QPushButton*>("id1003");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
  }

  DocumentHarness d;
  QTemporaryDir dir_;
  std::string device_;
  sim::SimTQx3x tq{"TQN31", 0};
  sim::SimKdv2x kdv{"KDV20P", 0};
};

// However the send's closing windows stand when the line goes, it is said once, while the
// window is still open, and the scan that the reset asks for does not end as a success.
TEST_P(SendLostLineTest, TheLineLostWhileAClosingWindowIsOpenIsSaidOnce) {
  const LostCase& c = GetParam();
  if (c.binary) {
    d.h.line.Attach(tq);
  } else {
    d.h.line.Attach(kdv);
  }
  ASSERT_TRUE(d.Start());
  const std::string lost = "The serial line " + device_ + " was lost.";
  DocumentHarness::Write(d.Path("prog.qvd"), c.binary ? BinaryDocument() : TextDocument());
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("prog.qvd")));
  if (c.binary) d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  BoxThatStaysOpen box(d.h.questions, c.message, [this] { Lose(); });
  ClosingDialogs dialogs(c.dialog, d.h.questions, [this] { Lose(); });
  d.h.log.Clear();

  Send();
  ASSERT_TRUE(d.RunUntilIdle());
  ASSERT_TRUE(d.h.RunUntil([&] { return !d.h.frame->Bus()->IsScanning() && !d.h.frame->Bus()->IsRescanPending(); },
                           30000));
  d.h.RunFor(500);
  const std::vector<std::string>& meanwhile = *c.message ? box.saidMeanwhile : dialogs.saidMeanwhile;
  EXPECT_EQ(std::count(meanwhile.begin(), meanwhile.end(), lost), 1) << "said while the window is open";
  EXPECT_EQ(Said(lost), 1) << "and once";
  EXPECT_FALSE(d.h.frame->Bus()->Port()->IsOpen());
  EXPECT_EQ(d.h.log.Read().find("Scan(Success)"), std::string::npos) << d.h.log.Read();
}

INSTANTIATE_TEST_SUITE_P(
    CMachineSendProgram, SendLostLineTest,
    ::testing::Values(LostCase{"BinarySavedInEeprom", true, "Program sent and saved in EEPROM", ""},
                      LostCase{"BinarySendWithParameters", true, "", "id6"},
                      LostCase{"TextSendWithProgram", false, "", "id6"},
                      LostCase{"TextProgramSent", false, "", "id1347"}),
    [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
