#include "app/CMessageBoxQuestions.h"

#include <QMessageBox>

#include "app/CWindowRules.h"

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
QString BoxText(const std::string& text) {
  QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  out.replace("\r\n", "\n");
  out.replace('\r', '\n');
  return out;
}

// A message box sizes itself as it shows, for less of a title bar than the
// window manager's: its title is fitted after that.
class TitledBox : public QMessageBox {
public:
  using QMessageBox::QMessageBox;

protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    CWindowRules::FitTitle(*this);
  }
};

}  // namespace

Answer CMessageBoxQuestions::Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  TitledBox box(IconOf(icon), BoxText(caption), BoxText(text), ButtonsOf(buttons), parent_);
  box.setObjectName("messageBox");
  return AnswerOf(box.exec(), buttons);
}
