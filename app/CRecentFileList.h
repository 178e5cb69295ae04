#pragma once
#include <QString>
#include <QStringList>

// The last eight documents opened or saved, newest first, kept in the
// settings store's "Recent File List" section.
class CRecentFileList {
public:
  static constexpr int kSize = 8;
  static constexpr int kMenuWidth = 40;

  // How the File menu shows path: whole when it fits in width characters,
  // else its first folder and as much of its end as fits, "..." between.
  static QString Abbreviated(const QString& path, int width = kMenuWidth);

  void Load();
  void Save() const;
  // Moves path to the front; the same file differently spelled counts once.
  void Add(const QString& path);
  void Remove(const QString& path);
  const QStringList& Files() const { return files_; }

private:
  QStringList files_;
};
