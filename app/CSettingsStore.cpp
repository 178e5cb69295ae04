#include "app/CSettingsStore.h"

#include <QSettings>

#include "app/CRegistry.h"

std::optional<std::string> CSettingsStore::ReadString(const std::string& key) {
  const QVariant value = CRegistry::Store()->value(QString::fromStdString(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}
