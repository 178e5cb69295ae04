/*
 * Keeps the list free of duplicates by comparing canonical paths while storing the form meant for
 * the user. Load replays the stored entries through Add, so a stored list obeys the same rules as
 * a live one. Changes reach the store only through Save.
 */
#include "app/CRecentFileList.h"

#include <QSettings>

#include "app/CRegistry.h"
#include "app/FileNames.h"

namespace {

constexpr const char* kSection = "Recent File List";
const QString kEllipsis = "...";

// Two names of one file are one entry, shown by the name last used.
void RemoveSameFile(QStringList& files, const QString& path) {
  const QString file = CanonicalPath(path);
  files.removeIf([&](const QString& listed) { return CanonicalPath(listed) == file; });
}

}  // namespace

void CRecentFileList::Load() {
  files_.clear();
  const auto store = CRegistry::Store();
  store->beginGroup(kSection);
  // Oldest first, so the newer of two names of one file stands.
  for (int i = kSize; i >= 1; --i) {
    const QString file = store->value(QString("File%1").arg(i)).toString();
    if (!file.isEmpty()) Add(file);
  }
}

void CRecentFileList::Save() const {
  const auto store = CRegistry::Store();
  // Without this, a list that has become shorter would leave its old higher-numbered entries
  // behind.
  store->remove(kSection);
  store->beginGroup(kSection);
  for (int i = 0; i < files_.size(); ++i) store->setValue(QString("File%1").arg(i + 1), files_[i]);
  store->endGroup();
  CRegistry::Sync(*store);
}

void CRecentFileList::Add(const QString& path) {
  RemoveSameFile(files_, path);
  files_.prepend(UsersPath(path));
  while (files_.size() > kSize) files_.removeLast();
}

void CRecentFileList::Remove(const QString& path) { RemoveSameFile(files_, path); }

QString CRecentFileList::Abbreviated(const QString& path, int width) {
  if (path.size() <= width) return path;
  const qsizetype nameStart = path.lastIndexOf('/') + 1;
  const QString name = path.mid(nameStart);
  if (name.size() + kEllipsis.size() + 1 > width) {
    // A name of 39 characters in a width of 40 has no room for ".../" and stands alone; one over
    // 40 is cut.
    return name.size() <= width ? name : name.left(width - kEllipsis.size()) + kEllipsis;
  }
  const QString start = path.left(path.indexOf('/', 1) + 1);
  // For "/home/lab/work/a.qvd" in width 19, starting at "/a.qvd" needs 6 + 3 + 6 = 15 and fits,
  // while "/work/a.qvd" needs 20, so "/home/.../a.qvd" results.
  const auto fits = [&](qsizetype from) { return start.size() + kEllipsis.size() + path.size() - from <= width; };
  qsizetype from = nameStart - 1;
  if (!fits(from)) return kEllipsis + path.mid(from);
  // Whole folders only, nearest the name first.
  for (qsizetype folder = path.lastIndexOf('/', from - 1); folder > 0 && folder >= start.size() && fits(folder);
       folder = path.lastIndexOf('/', folder - 1))
    from = folder;
  return start + kEllipsis + path.mid(from);
}
