#include "app/CRegistry.h"

#include <QSettings>

namespace {

QString& StoreFolder() {
  static QString folder;
  return folder;
}

}  // namespace

CRegistry::CRegistry() = default;

CRegistry::~CRegistry() { Close(); }

std::unique_ptr<QSettings> CRegistry::Store() {
  const QString& folder = StoreFolder();
  if (!folder.isEmpty()) return std::make_unique<QSettings>(folder + "/Velantro32.ini", QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Zorvan", "Velantro32");
}

void CRegistry::SetStoreFolder(const QString& folder) { StoreFolder() = folder; }

bool CRegistry::Open(const QString& subkey) {
  Close();
  auto settings = Store();
  const bool exists = subkey.isEmpty() ? !settings->allKeys().isEmpty() : settings->childGroups().contains(subkey);
  if (!exists || settings->status() != QSettings::NoError) return false;
  settings_ = std::move(settings);
  group_ = subkey;
  return true;
}

bool CRegistry::Create(const QString& subkey) {
  Close();
  settings_ = Store();
  group_ = subkey;
  return settings_->isWritable();
}

void CRegistry::Close() {
  if (settings_) settings_->sync();
  settings_.reset();
  group_.clear();
}

QString CRegistry::Key(const QString& name) const { return group_.isEmpty() ? name : group_ + "/" + name; }

bool CRegistry::SetValue(const QString& name, std::uint32_t value) {
  if (!settings_) return false;
  settings_->setValue(Key(name), static_cast<qulonglong>(value));
  return true;
}

bool CRegistry::SetValue(const QString& name, const QString& text) {
  if (!settings_) return false;
  settings_->setValue(Key(name), text);
  return true;
}

bool CRegistry::Flush() {
  if (!settings_) return false;
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

QString CRegistry::GetString(const QString& name) const {
  if (!settings_) return {};
  return settings_->value(Key(name)).toString();
}

std::uint32_t CRegistry::GetDWORD(const QString& name, std::uint32_t defaultValue, std::uint32_t min,
                                  std::uint32_t max) const {
  if (!settings_) return defaultValue;
  const QVariant stored = settings_->value(Key(name));
  if (!stored.isValid()) return defaultValue;
  bool ok = false;
  // A negative number is refused here, as a stored DWORD above every maximum would be.
  const qulonglong value = stored.toString().trimmed().toULongLong(&ok);
  if (!ok || value > 0xFFFFFFFFull) return defaultValue;
  const auto number = static_cast<std::uint32_t>(value);
  if (number < min || number > max) return defaultValue;
  return number;
}
