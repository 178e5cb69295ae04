#include "app/CSingleLineEdit.h"

#include <QValidator>

#include "app/CFileDropTarget.h"

namespace {

bool IsLineBreak(QChar c) { return c == '\r' || c == '\n'; }

qsizetype FirstLineBreak(const QString& text, qsizetype from = 0) {
  for (qsizetype i = from; i < text.size(); ++i)
    if (IsLineBreak(text[i])) return i;
  return -1;
}

class OneLineValidator : public QValidator {
public:
  OneLineValidator(CSingleLineEdit::Letters letters, QObject* parent) : QValidator(parent), letters_(letters) {}

  State validate(QString& input, int& pos) const override {
    // The field holds no line break of its own, so those before the caret
    // came with the text just inserted, which ends at the caret.
    const qsizetype firstBreak = FirstLineBreak(input);
    if (firstBreak >= 0 && firstBreak < pos) {
      input.remove(firstBreak, pos - firstBreak);
      pos = static_cast<int>(firstBreak);
    }
    const qsizetype lateBreak = FirstLineBreak(input, pos);
    if (lateBreak >= 0) input.truncate(lateBreak);

    QString kept;
    kept.reserve(input.size());
    int caret = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
      if (Holds(input[i])) {
        kept += input[i];
      } else if (i < pos) {
        --caret;
      }
    }
    input = kept;
    pos = caret;
    return Acceptable;
  }

private:
  bool Holds(QChar c) const {
    if (c.unicode() < 32) return false;
    return letters_ == CSingleLineEdit::Letters::FileName || c.unicode() <= 0xFF;
  }

  CSingleLineEdit::Letters letters_;
};

}  // namespace

CSingleLineEdit::CSingleLineEdit(QWidget* parent, Letters letters) : CSingleLineEdit(QString(), parent, letters) {}

CSingleLineEdit::CSingleLineEdit(const QString& text, QWidget* parent, Letters letters) : QLineEdit(parent) {
  KeepOneLine(*this, letters);
  CFileDropTarget::Install(*this);
  setText(text);
}

void CSingleLineEdit::KeepOneLine(QLineEdit& edit, Letters letters) {
  edit.setValidator(new OneLineValidator(letters, &edit));
  // A user's edit that the validator trims is set as a whole, which Qt takes
  // for the program's and clears the modified flag the owners read.
  connect(&edit, &QLineEdit::textEdited, &edit, [&edit] { edit.setModified(true); });
}
