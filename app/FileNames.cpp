#include "app/FileNames.h"

#include <filesystem>

#include <QFile>

std::string PathBytes(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString PathText(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString CanonicalPath(const QString& path) {
  if (path.isEmpty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(PathBytes(path), error);
  if (error) return path;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
  return PathText((error ? absolute.lexically_normal() : canonical).string());
}

platform::Answer AskAboutFile(const std::string& text, platform::Buttons buttons, platform::Icon icon) {
  return platform::Questions().AskAboutFile(text, "Velantro32", buttons, icon);
}

void TellAboutFile(const std::string& text, platform::Icon icon) { AskAboutFile(text, platform::Buttons::Ok, icon); }
