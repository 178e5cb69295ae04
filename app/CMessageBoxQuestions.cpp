/*
 * Turns the core's questions into Qt message boxes and the pressed button back into an answer. The
 * public methods differ in how they convert the text and choose the default button; all but
 * AskLive go through Show, which builds the box, prepares it and waits in exec. AskLive builds its
 * own box, so that a timer can rewrite or end it while exec runs.
 */
#include "app/CMessageBoxQuestions.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTimer>

#include "app/CWindowRules.h"
#include "app/FileNames.h"

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

QMessageBox::StandardButtons ButtonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::Ok: break;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(Icon icon) {
  switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ButtonOf(Answer answer) {
  switch (answer) {
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Ok: break;
  }
  return QMessageBox::Ok;
}

// A code that is none of these buttons becomes an answer the set itself offers: 0 gives No for
// YesNo and Cancel for RetryCancel.
Answer AnswerOf(int button, Buttons buttons) {
  switch (button) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Ok: return Answer::Ok;
  }
  // Closed by Escape or the close box.
  return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::YesNo ? Answer::No : Answer::Cancel);
}

// Controller texts end lines with CR; a box wants LF.
QString BoxText(QString out) {
  // CR LF goes first; the other way round each pair would become two line ends.
  out.replace("\r\n", "\n");
  out.replace('\r', '\n');
  return out;
}

// A message box sizes itself to its layout, whenever that changes, with less
// room for the title than the window manager's title bar takes: a row as wide
// as the title keeps it whole.
void KeepTitleWhole(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  // The layout adds its margins around the row, so they come off the title's width: a title of 300
  // with 11 on each side needs a row of 278.
  const QMargins margins = grid->contentsMargins();
  const int width = CWindowRules::TitleWidth(box.windowTitle()) - margins.left() - margins.right();
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}


// Left to itself the box would make its first accepting button the default,
// whatever the question wants Enter to do.
void Prepare(QMessageBox& box, Answer defaultAnswer) {
  box.setObjectName("messageBox");
  // The box must have its buttons by now: a default button it does not contain is not set.
  box.setDefaultButton(ButtonOf(defaultAnswer));
  KeepTitleWhole(box);
}

Answer Show(QWidget* parent, const QString& text, const QString& caption, Buttons buttons, Icon icon,
            Answer defaultAnswer) {
  QMessageBox box(IconOf(icon), BoxText(caption), BoxText(text), ButtonsOf(buttons), parent);
  Prepare(box, defaultAnswer);
  return AnswerOf(box.exec(), buttons);
}

}  // namespace

Answer CMessageBoxQuestions::Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  return AskWithDefault(text, caption, buttons, icon, platform::FirstAnswer(buttons));
}

Answer CMessageBoxQuestions::AskWithDefault(const std::string& text, const std::string& caption, Buttons buttons,
                                            Icon icon, Answer defaultAnswer) {
  return Show(parent_, Latin1Text(text), Latin1Text(caption), buttons, icon, defaultAnswer);
}

Answer CMessageBoxQuestions::AskAboutFile(const std::string& text, const std::string& caption, Buttons buttons,
                                          Icon icon) {
  return Show(parent_, PathText(text), Latin1Text(caption), buttons, icon, platform::FirstAnswer(buttons));
}

// Asks with a text that changes while the box is open. An empty text means the question no longer
// matters: if text gives "9 s", "8 s" and then nothing, the box opens with the first, changes
// after one second and closes after two, returning moot. An empty first text returns moot without
// a box.
Answer CMessageBoxQuestions::AskLive(const std::function<std::string()>& text, const std::string& caption,
                                     Buttons buttons, Icon icon, Answer defaultAnswer, Answer moot) {
  const std::string first = text();
  if (first.empty()) return moot;
  QMessageBox box(IconOf(icon), BoxText(Latin1Text(caption)), BoxText(Latin1Text(first)), ButtonsOf(buttons),
                  parent_);
  Prepare(box, defaultAnswer);
  QTimer refresh;
  // Capturing by reference holds because exec does not return before the box is done, and refresh,
  // declared after box, is destroyed first.
  QObject::connect(&refresh, &QTimer::timeout, &box, [&] {
    const std::string now = text();
    if (now.empty()) {
      // exec returns this value and AnswerOf turns it back into moot, even when the box shows no
      // such button.
      box.done(ButtonOf(moot));
      return;
    }
    box.setText(BoxText(Latin1Text(now)));
  });
  refresh.start(1000);
  return AnswerOf(box.exec(), buttons);
}
