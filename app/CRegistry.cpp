/*
 * Wraps a QSettings file as a key that is opened, read or written, and closed. Open and Create
 * each close the previous key first, and Close writes out pending values, as does the destructor.
 * All these writes pass through Sync, which shares one "already said" flag across the process, so
 * a refused store brings up one message however many writers meet it.
 */
#include "app/CRegistry.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

#include "app/FileNames.h"
#include "platform/IQuestions.h"

namespace {

QString& StoreFolder() {
  static QString folder;
  return folder;
}

// Each writer finds the store refused at exit; the user hears it once.
bool& RefusalSaid() {
  static bool said = false;
  return said;
}

// Must be called straight after the failing system call, before another call can change errno.
std::error_code LastError() { return {errno, std::generic_category()}; }

// The store refuses its writer without saying why: the file's own refusal,
// else that of the nearest folder that exists, as this process's user.
std::error_code WriteRefusal(const std::string& file, std::string folder) {
  // Opened without O_CREAT or O_TRUNC, so the probe neither creates the file nor alters it. A
  // missing file isn't yet an answer; the folder decides then.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  else if (errno != ENOENT) return LastError();
  while (!folder.empty() && ::access(folder.c_str(), F_OK) != 0) {
    const std::size_t slash = folder.find_last_of('/');
    // Climbs one level at a time: "/a/b/c" becomes "/a/b", then "/a", then "/", which ends the
    // search.
    folder = slash == std::string::npos || slash == 0 ? "/" : folder.substr(0, slash);
  }
  // Creating a file needs both write and search permission on its folder. AT_EACCESS tests the
  // effective user, where plain access() would test the real one.
  if (folder.empty() || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
  return LastError();
}

}  // namespace

CRegistry::CRegistry() = default;

CRegistry::~CRegistry() { Close(); }

std::unique_ptr<QSettings> CRegistry::Store() {
  const QString& folder = StoreFolder();
  if (!folder.isEmpty()) return std::make_unique<QSettings>(folder + "/Velantro32.ini", QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Zorvan", "Velantro32");
}

void CRegistry::SetStoreFolder(const QString& folder) {
  StoreFolder() = folder;
  // A different folder is a different store, so its refusal may be reported afresh.
  RefusalSaid() = false;
}

bool CRegistry::Sync(QSettings& store) {
  store.sync();
  if (store.status() != QSettings::AccessError) return true;
  if (RefusalSaid()) return false;
  // Set before the message appears, so another Sync while it is open stays silent.
  RefusalSaid() = true;
  const std::string folder = PathBytes(QFileInfo(store.fileName()).absolutePath());
  platform::ShowFileFailure("The settings could not be stored.", folder,
                            WriteRefusal(PathBytes(store.fileName()), folder), platform::Icon::Warning);
  return false;
}

int CRegistry::ReadInt(const QSettings& store, const QString& name, int fallback, int low, int high) {
  bool ok = false;
  const int value = store.value(name).toString().trimmed().toInt(&ok);
  return ok && value >= low && value <= high ? value : fallback;
}

bool CRegistry::Open(const QString& subkey) {
  Close();
  auto settings = Store();
  // The main key counts as existing once the store holds a value anywhere; a subkey must be a
  // top-level group. After a failed Open the object is closed, because the earlier key was already
  // released.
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
  // The key stays open even when this is false, so values can still be set and read; the refusal
  // surfaces at Sync.
  return settings_->isWritable();
}

void CRegistry::Close() {
  if (settings_) Sync(*settings_);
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
  return settings_ && Sync(*settings_);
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
  // Parsing in 64 bits lets 4294967296 be recognised as too large instead of wrapping to 0.
  if (!ok || value > 0xFFFFFFFFull) return defaultValue;
  const auto number = static_cast<std::uint32_t>(value);
  if (number < min || number > max) return defaultValue;
  return number;
}
