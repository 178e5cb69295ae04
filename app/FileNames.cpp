#include "app/FileNames.h"

#include <QFile>

#include "app/CMessageBoxQuestions.h"

std::string PathBytes(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString PathText(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Another service (the tests' scripted one) takes the text as it is.
platform::Answer AskAboutFile(const std::string& text, platform::Buttons buttons, platform::Icon icon) {
  if (auto* boxes = dynamic_cast<CMessageBoxQuestions*>(&platform::Questions()))
    return boxes->AskAboutFile(PathText(text), buttons, icon);
  return platform::Questions().Ask(text, "Velantro32", buttons, icon);
}

void TellAboutFile(const std::string& text, platform::Icon icon) { AskAboutFile(text, platform::Buttons::Ok, icon); }
