#include "app/CCommandLineValidator.h"

namespace {

bool IsLineBreak(QChar c) { return c == '\r' || c == '\n'; }

qsizetype FirstLineBreak(const QString& text, qsizetype from = 0) {
  for (qsizetype i = from; i < text.size(); ++i)
    if (IsLineBreak(text[i])) return i;
  return -1;
}

}  // namespace

CCommandLineValidator::CCommandLineValidator(QObject* parent) : QValidator(parent) {}

QValidator::State CCommandLineValidator::validate(QString& input, int& pos) const {
  // The field holds no line break of its own, so those before the caret came
  // with the text just inserted, which ends at the caret.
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
    const char16_t c = input[i].unicode();
    if (c > 31 && c <= 0xFF) {
      kept += input[i];
    } else if (i < pos) {
      --caret;
    }
  }
  input = kept;
  pos = caret;
  return Acceptable;
}
