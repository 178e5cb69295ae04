#pragma once
#include <QValidator>

// Keeps a one-line field to what one controller command can be: Latin-1
// characters above 31. Of a pasted or dropped text with line breaks only its
// first line stays, as a line break would end the command on the line and
// send the rest as a command of its own.
class CCommandLineValidator : public QValidator {
  Q_OBJECT
public:
  explicit CCommandLineValidator(QObject* parent);

  State validate(QString& input, int& pos) const override;
};
