#pragma once
#include <climits>
#include <cstdint>
#include <memory>

#include <QString>

class QSettings;

// One key of the user's settings store ("Zorvan"/"Velantro32", INI form),
// a subkey being a group. Values read through it fall back to their default
// when missing, unreadable or out of range.
class CRegistry {
public:
  CRegistry();
  virtual ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // The store itself, for the windows that keep sections of their own.
  static std::unique_ptr<QSettings> Store();
  // Tests keep the store in a folder of their own; "" restores the user's.
  static void SetStoreFolder(const QString& folder);
  // Writes out what was set in store; a store that cannot be written is said
  // once, naming its folder and the system's reason.
  static bool Sync(QSettings& store);
  // A whole number of the store, or fallback when it is missing, not a
  // number, or outside low..high: a window shows only what it could have left.
  static int ReadInt(const QSettings& store, const QString& name, int fallback, int low = INT_MIN,
                     int high = INT_MAX);

  // subkey "" is the main key. Open fails when the key holds nothing yet.
  bool Open(const QString& subkey);
  bool Create(const QString& subkey);
  void Close();
  bool IsOpen() const { return settings_ != nullptr; }

  bool SetValue(const QString& name, std::uint32_t value);
  bool SetValue(const QString& name, const QString& text);
  // Writes what was set; false when the store could not be written.
  bool Flush();

  QString GetString(const QString& name) const;
  std::uint32_t GetDWORD(const QString& name, std::uint32_t defaultValue, std::uint32_t min,
                         std::uint32_t max) const;

private:
  QString Key(const QString& name) const;

  std::unique_ptr<QSettings> settings_;
  QString group_;
};
