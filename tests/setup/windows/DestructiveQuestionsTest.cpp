#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "app/CMainFrame.h"
#include "link/CControllerBus.h"
#include "parameters/CParameters.h"
#include "setup/windows/CDlgTQx3x.h"
#include "setup/windows/CDlgTQx3xMainPage.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/sim/SimTQx3x.h"

namespace {

using platform::Answer;

constexpr int kTqxAddress = 3;
constexpr int kNewDocument = 57600;

// A TQN31 at address 3 in checksum mode.
// Public: the table's rows reach in through a reference.
class DestructiveQuestionsTest : public ::testing::Test {
public:
  DestructiveQuestionsTest() {
    tqx.SetChecksumMode(true);
    CQVDoc::SetSheetMaker(&sheets);
  }
  ~DestructiveQuestionsTest() override {
    if (d.h.frame) d.h.frame->SetParameterSheetFactory(nullptr);
    CQVDoc::SetSheetMaker(nullptr);
  }
  void Start() {
    d.h.line.Attach(tqx);
    ASSERT_TRUE(d.Start());
    d.h.frame->SetParameterSheetFactory(&sheets);
    ASSERT_EQ(d.h.frame->Bus()->GetFamily(kTqxAddress), "TQN3x");
  }
  // The TQx3x sheet's Main page, read and shown.
  void PressSetDefaults(const char* question) {
    d.h.frame->ToggleParameterSheet(kTqxAddress, 0);
    const auto button = [&]() -> QPushButton* {
      auto* sheet = d.h.frame->findChild<CDlgTQx3x*>();
      if (!sheet || !sheet->MainPage()) return nullptr;
      return sheet->MainPage()->findChild<QPushButton*>(QString("id%1").arg(CDlgTQx3xMainPage::kSetDefaults));
    };
    ASSERT_TRUE(d.h.RunUntil([&] { return button() && button()->isEnabled(); }, 20000));
    d.h.questions.ExpectEnter(question);
    QTest::mouseClick(button(), Qt::LeftButton);
  }
  // The new document takes the family of the controller at the current address.
  void ChangeDocumentType(const char* question) {
    // The new document's command waits while a parameter sheet is open.
    if (auto* sheet = d.h.frame->findChild<CDlgTQx3x*>()) {
      sheet->OnCloseButton();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    d.h.frame->UpdateCommands();
    d.h.questions.Expect("set to default", Answer::Ok);
    d.Command(kNewDocument);
    ASSERT_EQ(d.Doc()->Parameters()->GetFamily(), "TQN3x");
    d.h.questions.ExpectEnter(question);
    d.Doc()->ChangeControllerType("KDV2xx");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  sim::SimTQx3x tqx{"TQN31", kTqxAddress};
  CSetupSheetFactory sheets;
  apptest::DocumentHarness d;
};

// Each question that goes on to a destructive command is answered with Enter:
// it must have the default answer its window gives it, and Enter must do no
// more than that answer does.
TEST_F(DestructiveQuestionsTest, EnterTakesTheDefaultAnswerOfEachQuestion) {
  struct Case {
    const char* where;
    std::function<void(DestructiveQuestionsTest&, const char* question)> open;
    const char* text;
    Answer defaultAnswer;
    // True when what Enter leads to has been done; false when nothing was.
    std::function<bool(DestructiveQuestionsTest&)> done;
    bool destroys;
  };
  const Case cases[] = {
      {"TQx3x sheet, Main page, Set Defaults", &DestructiveQuestionsTest::PressSetDefaults,
       "Are you sure you wish to set controller to default values?", Answer::No,
       [](DestructiveQuestionsTest& t) { return t.tqx.Count("##") > 0; }, false},
      {"program document, change of controller type", &DestructiveQuestionsTest::ChangeDocumentType,
       "Are you sure you wish to change controller type?\r\nParameters will be lost.", Answer::Yes,
       [](DestructiveQuestionsTest& t) { return t.d.Doc()->Parameters()->GetFamily() == "KDV2xx"; }, true},
  };
  for (const auto& c : cases) {
    DestructiveQuestionsTest& t = *this;
    if (!d.h.frame) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    ASSERT_NO_FATAL_FAILURE(c.open(t, c.text)) << c.where;
    d.h.RunFor(2000);
    EXPECT_EQ(d.h.questions.DefaultOf(c.text), std::optional<Answer>(c.defaultAnswer)) << c.where;
    EXPECT_EQ(c.done(t), c.destroys) << c.where;
    EXPECT_FALSE(d.h.questions.Saw("No response")) << c.where;
  }
}

}  // namespace
