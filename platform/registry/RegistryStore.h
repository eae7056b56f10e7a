#pragma once
// One registry hive kept in an SQLite database. Several processes and threads use a
// hive at once: the database runs in WAL mode, every write is one transaction that
// waits (busy time-out) for the others, so a process that dies loses nothing it had
// committed.
//
// Key paths are backslash paths below the hive's root ("\Software\Qel\Fenwix\5.0";
// the leading "\" is optional, empty parts are ignored, "" is the root itself). Key
// and value names are compared without regard to case and stored with the case they
// were first given. A value name is plain data: it may hold "\" or any other character.
// A key or value name that is not valid UTF-16 (a lone surrogate) has no stored form
// of its own and raises ERegistryException, whichever call is given it.
//
// Files: HKEY_CURRENT_USER is $FENWIX_HOME/registry/HKCU.db (FENWIX_HOME defaults to
// $XDG_CONFIG_HOME/fenwix, i.e. ~/.config/fenwix); HKEY_LOCAL_MACHINE is
// $FENWIX_MACHINE/registry/HKLM.db (FENWIX_MACHINE defaults to /var/lib/fenwix, and
// when that cannot be written to, to $XDG_DATA_HOME/fenwix/machine).

#include <QHash>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/RegistryValue.h"

namespace fenwix::platform {

enum class RegRoot : uint32_t {
  CurrentUser = 0x80000001,
  LocalMachine = 0x80000002,
};
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;

// The database file of a hive as the environment names it now.
std::filesystem::path HiveFile(RegRoot root);
// The machine-wide folder `shared` when the hive can be written there (creating it),
// else the per-user stand-in $XDG_DATA_HOME/fenwix/machine.
std::filesystem::path UsableMachineFolder(const std::filesystem::path& shared);

// Splits a key path into its names ("\a\\b\" gives a, b).
QStringList SplitKeyPath(const QString& path);

class RegistryStore {
 public:
  // Opens (creating when missing) the database file and its folder.
  // Raises ERegistryException when it cannot be opened.
  explicit RegistryStore(const std::filesystem::path& file);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  const std::filesystem::path& File() const { return file_; }

  bool KeyExists(const QString& key);
  // Creates the key and its missing parents; true when it exists afterwards.
  bool CreateKey(const QString& key);
  // The names of the key's sub-keys and values as stored (their case), in name order;
  // empty for a missing key.
  QStringList SubKeyNames(const QString& key);
  QStringList ValueNames(const QString& key);

  // A missing key or value gives no value.
  std::optional<RegValue> GetValue(const QString& key, const QString& name);
  // Every value of the key in one read, by case-folded name (QString::toCaseFolded);
  // empty for a missing key. A value whose stored data cannot be read holds, in place of
  // its value, what GetValue would raise for it, so one damaged value costs no other.
  struct StoredValue {
    std::optional<RegValue> value;
    std::string error;
  };
  QHash<QString, StoredValue> GetValues(const QString& key);
  // Writes the value, creating the key when needed. A value that exists keeps the
  // case of its name. False when the database could not be written.
  bool SetValue(const QString& key, const QString& name, const RegValue& value);
  // Writes all the values in one transaction (one commit on disk): all or none.
  bool SetValues(const QString& key, const std::vector<std::pair<QString, RegValue>>& values);
  // Writes the value only when the key has no value of that name (one transaction,
  // so of two processes racing for the same name exactly one succeeds). True when
  // this call wrote it.
  bool SetValueIfAbsent(const QString& key, const QString& name, const RegValue& value);
  // True when the value existed and is gone.
  bool DeleteValue(const QString& key, const QString& name);
  // Deletes the key with all its sub-keys and values; the root cannot be deleted.
  // True when the key existed and is gone.
  bool DeleteKey(const QString& key);

 private:
  class Db;
  std::filesystem::path file_;
  std::mutex mutex_;
  std::unique_ptr<Db> db_;
};

// The process's store of a hive, opened on first use and opened again when the
// environment names another file (tests move FENWIX_HOME). Raises ERegistryException
// when the hive cannot be opened.
std::shared_ptr<RegistryStore> Hive(RegRoot root);

}  // namespace fenwix::platform
