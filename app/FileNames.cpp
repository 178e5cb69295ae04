/*
 * Carries text between QString and byte strings: paths in Qt's file name encoding, other text as
 * Latin-1. CanonicalPath goes out through PathBytes and back through PathText, and TellAboutFile
 * is AskAboutFile with its answer dropped.
 */
#include "app/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/CanonicalPath.h"

std::string PathBytes(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString PathText(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString CanonicalPath(const QString& path) { return PathText(platform::CanonicalPath(PathBytes(path))); }

QString UsersPath(const QString& path) {
  if (path.isEmpty()) return path;
  // cleanPath folds ".." in the text alone: "a/../b" under /w gives "/w/b", even where a is a
  // link.
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

platform::Answer AskAboutFile(const std::string& text, platform::Buttons buttons, platform::Icon icon) {
  return platform::Questions().AskAboutFile(text, "Velantro32", buttons, icon);
}

void TellAboutFile(const std::string& text, platform::Icon icon) { AskAboutFile(text, platform::Buttons::Ok, icon); }

std::string Latin1Bytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  // Goes by UTF-16 units: a letter beyond 0xFFFF is two surrogates, both above 0xFF, so both are
  // dropped.
  for (const QChar c : text)
    if (c.unicode() <= 0xFF) bytes += static_cast<char>(c.unicode());
  return bytes;
}

QString Latin1Text(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool IsLatin1(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() > 0xFF) return false;
  return true;
}
