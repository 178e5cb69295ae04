#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include "app/CMessageBoxQuestions.h"
#include "tests/app/WhenItOpens.h"

namespace {

using platform::Answer;
using platform::Buttons;

// Enter on a real box gives the answer its question asked for as default,
// and the first button's when it asked for none.
TEST(CMessageBoxQuestions, EnterGivesTheDefaultAnswer) {
  struct Case {
    Buttons buttons;
    std::optional<Answer> defaultAnswer;
    Answer enter;
  };
  const Case cases[] = {
      {Buttons::YesNo, Answer::No, Answer::No},
      {Buttons::YesNo, Answer::Yes, Answer::Yes},
      {Buttons::YesNo, std::nullopt, Answer::Yes},
      {Buttons::YesNoCancel, Answer::No, Answer::No},
      {Buttons::YesNoCancel, Answer::Cancel, Answer::Cancel},
      {Buttons::YesNoCancel, std::nullopt, Answer::Yes},
      {Buttons::OkCancel, Answer::Cancel, Answer::Cancel},
      {Buttons::OkCancel, std::nullopt, Answer::Ok},
      {Buttons::RetryCancel, Answer::Cancel, Answer::Cancel},
      {Buttons::RetryCancel, std::nullopt, Answer::Retry},
  };
  CMessageBoxQuestions questions;
  int row = 0;
  for (const auto& c : cases) {
    bool shown = false;
    apptest::WhenModalOpens<QMessageBox>([&shown](QMessageBox& box) {
      shown = true;
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus && box.isAncestorOf(focus) ? focus : &box, Qt::Key_Return);
    });
    const Answer answer =
        c.defaultAnswer
            ? questions.AskWithDefault("Sure?", "Velantro32", c.buttons, platform::Icon::Error, *c.defaultAnswer)
            : questions.Ask("Sure?", "Velantro32", c.buttons, platform::Icon::Error);
    EXPECT_TRUE(shown) << "row " << row;
    EXPECT_EQ(answer, c.enter) << "row " << row;
    ++row;
  }
}

// A question that goes stale shows its text anew each second, and once it
// has none it closes with the answer it was given for that.
TEST(CMessageBoxQuestions, ALiveQuestionShowsItsNewTextAndClosesOnceItHasNone) {
  CMessageBoxQuestions questions;
  QPointer<QMessageBox> box;
  apptest::WhenModalOpens<QMessageBox>([&box](QMessageBox& shown) { box = &shown; });
  std::vector<QString> seen;
  int asked = 0;
  const auto text = [&]() -> std::string {
    if (box) seen.push_back(box->text());
    ++asked;
    return asked < 3 ? std::to_string(3 - asked) + " s left" : "";
  };
  const Answer answer =
      questions.AskLive(text, "Velantro32", Buttons::YesNo, platform::Icon::Warning, Answer::No, Answer::Yes);
  EXPECT_EQ(answer, Answer::Yes);
  EXPECT_EQ(seen, (std::vector<QString>{"2 s left", "1 s left"}));
}

}  // namespace
