#include "app/CSettingsStore.h"

#include <QSettings>

#include "app/CRegistry.h"
#include "app/FileNames.h"

// What the core reads here are device paths, so they reach it as the file system's bytes.
std::optional<std::string> CSettingsStore::ReadString(const std::string& key) {
  const QVariant value = CRegistry::Store()->value(QString::fromStdString(key));
  if (!value.isValid()) return std::nullopt;
  return PathBytes(value.toString());
}
