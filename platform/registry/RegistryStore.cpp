#include "platform/registry/RegistryStore.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace fenwix::platform {

namespace {

constexpr int kBusyTimeoutMs = 30000;
constexpr int kWalCheckpointPages = 100;
constexpr int64_t kRootId = 1;
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS reg_values(
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data,
  PRIMARY KEY(key, fold)) WITHOUT ROWID;
INSERT OR IGNORE INTO reg_keys(id, parent, name, fold) VALUES(1, NULL, '', '');
)sql";

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::filesystem::path HomeFolder() {
  std::string home = EnvText("HOME");
  if (home.empty())
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  return home.empty() ? std::filesystem::path("/tmp") : std::filesystem::path(home);
}

std::filesystem::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  std::string value = EnvText(variable);
  if (!value.empty() && value.front() == '/') return value;
  return HomeFolder() / fallbackBelowHome;
}

bool FolderWritable(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec) && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path DefaultMachineFolder() {
  static const std::filesystem::path folder = UsableMachineFolder("/var/lib/fenwix");
  return folder;
}

QString Fold(const QString& name) { return name.toCaseFolded(); }

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// A lone surrogate has no UTF-8 form: two different broken names would be stored as
// the same text, so they are refused.
void CheckName(const QString& name) {
  if (!name.isValidUtf16()) {
    throw ERegistryException("Registry name is not valid Unicode text (a lone UTF-16 surrogate): \"" +
                             name.toStdString() + "\"");
  }
}

void CheckKeyAndName(const QString& key, const QString& name) {
  CheckName(key);
  CheckName(name);
}

// Prepared statements kept for the connection's life: preparing a query costs far more
// than running it on a registry this size, and loading the settings runs hundreds.
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  // The connection closes only once every statement is finalised.
  ~StatementCache() {
    for (const auto& [sql, stmt] : idle_) sqlite3_finalize(stmt);
  }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // A statement ready to bind, prepared now unless an idle one is kept.
  sqlite3_stmt* Take(const char* sql) {
    if (auto it = idle_.find(sql); it != idle_.end()) {
      sqlite3_stmt* stmt = it->second;
      idle_.erase(it);
      return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      std::string message = sqlite3_errmsg(db_);
      sqlite3_finalize(stmt);
      throw ERegistryException("Registry query failed: " + message);
    }
    return stmt;
  }
  // Keeps one idle copy per query; a second one taken while the first was in use goes.
  void Give(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!idle_.try_emplace(sqlite3_sql(stmt), stmt).second) sqlite3_finalize(stmt);
  }

 private:
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> idle_;
};

// One prepared statement from the cache; parameters bind by position from 1.
class Statement {
 public:
  Statement(StatementCache& cache, const char* sql) : cache_(cache), stmt_(cache.Take(sql)) {}
  ~Statement() { cache_.Give(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& Bind(int index, const QByteArray& text) {
    sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const QByteArray& bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }

  // True while a row is there; raises on an error.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw ERegistryException(std::string("Registry query failed: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  QByteArray Bytes(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
  }
  QString Text(int column) const { return QString::fromUtf8(Bytes(column)); }

 private:
  StatementCache& cache_;
  sqlite3_stmt* stmt_;
};

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw ERegistryException("Registry command failed: " + message);
  }
}

// Switching to the write-ahead log needs the database alone and SQLite calls no busy
// handler for it: two programs opening a new registry at once retry here instead.
void UseWriteAheadLog(sqlite3* db) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const int code = sqlite3_errcode(db) & 0xff;
    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() > giveUp)
      throw ERegistryException(std::string("Registry command failed: ") + sqlite3_errmsg(db));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void BindData(Statement& st, int index, const RegValue& value) {
  switch (value.Type()) {
    case REG_SZ:
    case REG_EXPAND_SZ: st.Bind(index, value.Bytes()); break;
    case REG_DWORD: st.Bind(index, static_cast<int64_t>(value.AsDword())); break;
    case REG_QWORD: st.Bind(index, static_cast<int64_t>(value.AsQword())); break;
    default: st.BindBlob(index, value.Bytes());
  }
}

RegValue ReadData(const Statement& st, int typeColumn, int dataColumn) {
  const auto type = static_cast<RegDataType>(st.Int(typeColumn));
  switch (type) {
    case REG_SZ: return RegValue::String(st.Text(dataColumn));
    case REG_EXPAND_SZ: return RegValue::ExpandString(st.Text(dataColumn));
    case REG_DWORD: return RegValue::Dword(static_cast<uint32_t>(st.Int(dataColumn)));
    case REG_QWORD: return RegValue::Qword(static_cast<uint64_t>(st.Int(dataColumn)));
    case REG_MULTI_SZ: {
      const QByteArray bytes = st.Bytes(dataColumn);
      QStringList texts;
      if (!bytes.isEmpty())
        for (const QByteArray& part : bytes.split('\0')) texts << QString::fromUtf8(part);
      if (bytes.endsWith('\0')) texts.removeLast();  // the empty part after the last terminator
      return RegValue::MultiString(texts);
    }
    case REG_BINARY: return RegValue::Binary(st.Bytes(dataColumn));
    default: throw ERegistryException("Registry value of unknown type " + std::to_string(type));
  }
}

}  // namespace

// A user without rights to the machine-wide folder still gets a working
// HKEY_LOCAL_MACHINE of their own rather than a registry that cannot be written.
std::filesystem::path UsableMachineFolder(const std::filesystem::path& shared) {
  const std::filesystem::path file = shared / "registry" / "HKLM.db";
  std::error_code ec;
  if (FolderWritable(shared / "registry") &&
      (!std::filesystem::exists(file, ec) || access(file.c_str(), R_OK | W_OK) == 0))
    return shared;
  return XdgFolder("XDG_DATA_HOME", ".local/share") / "fenwix" / "machine";
}

std::filesystem::path HiveFile(RegRoot root) {
  if (root == RegRoot::CurrentUser) {
    std::string home = EnvText("FENWIX_HOME");
    std::filesystem::path folder =
        home.empty() ? XdgFolder("XDG_CONFIG_HOME", ".config") / "fenwix" : std::filesystem::path(home);
    return folder / "registry" / "HKCU.db";
  }
  std::string machine = EnvText("FENWIX_MACHINE");
  std::filesystem::path folder = machine.empty() ? DefaultMachineFolder() : std::filesystem::path(machine);
  return folder / "registry" / "HKLM.db";
}

QStringList SplitKeyPath(const QString& path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

// The connection and the key-walking queries. Used under RegistryStore::mutex_.
class RegistryStore::Db {
 public:
  explicit Db(const std::filesystem::path& file) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw ERegistryException("Cannot open the registry " + file.string() + ": " + message);
    }
    cache_.emplace(db_);
    try {
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      UseWriteAheadLog(db_);
      // NORMAL with a write-ahead log: the database stays consistent after a crash or a
      // power cut, and a commit survives the program crashing; only a power cut can undo
      // the last commits. Commits then wait for no disk flush (checkpoints still do).
      Exec(db_, "PRAGMA synchronous=NORMAL");
      // Closing leaves the log for the next program to go on with: a checkpoint on every
      // close, and a fresh log's header on every open, would each wait for a disk flush,
      // which cost a short run more than all its work. SQLite still checkpoints once the
      // log has grown to its limit.
      sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      // But the first connection of every program reads the whole log back to rebuild
      // its index, about 3 us a page: a log left to SQLite's 1000 pages cost a short
      // run 3 ms at its fullest. Checkpointing at a tenth of that keeps the reading
      // small, for two disk flushes every few dozen runs.
      Exec(db_, ("PRAGMA wal_autocheckpoint=" + std::to_string(kWalCheckpointPages)).c_str());
      Transaction tx(*this);
      if (const int64_t version = SchemaVersion(); version != kSchemaVersion) {
        if (version > kSchemaVersion)
          throw ERegistryException("The registry " + file.string() + " was written by a newer version");
        Exec(db_, kSchema);
        Exec(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
      }
      tx.Commit();
    } catch (...) {
      cache_.reset();
      sqlite3_close(db_);
      throw;
    }
  }
  ~Db() {
    cache_.reset();
    sqlite3_close(db_);
  }

  sqlite3* handle() const { return db_; }
  StatementCache& cache() { return *cache_; }

  int64_t SchemaVersion() {
    Statement st(cache(), "PRAGMA user_version");
    return st.Step() ? st.Int(0) : 0;
  }

  // A write transaction: BEGIN IMMEDIATE takes the write lock at once (waiting up to
  // the busy time-out), so two writers never deadlock upgrading a read lock.
  class Transaction {
   public:
    explicit Transaction(Db& db, bool write = true) : db_(db) {
      Statement(db_.cache(), write ? "BEGIN IMMEDIATE" : "BEGIN").Step();
    }
    ~Transaction() {
      if (!done_) sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
      Statement(db_.cache(), "COMMIT").Step();
      done_ = true;
    }

   private:
    Db& db_;
    bool done_ = false;
  };

  // The id of the key, or 0 when it does not exist.
  int64_t FindKey(const QStringList& names) {
    int64_t id = kRootId;
    for (const QString& name : names) {
      Statement st(cache(), "SELECT id FROM reg_keys WHERE parent=?1 AND fold=?2");
      st.Bind(1, id).Bind(2, Utf8(Fold(name)));
      if (!st.Step()) return 0;
      id = st.Int(0);
    }
    return id;
  }

  int64_t CreateKey(const QStringList& names) {
    int64_t id = kRootId;
    for (const QString& name : names) {
      Statement insert(cache(), "INSERT OR IGNORE INTO reg_keys(parent, name, fold) VALUES(?1, ?2, ?3)");
      insert.Bind(1, id).Bind(2, Utf8(name)).Bind(3, Utf8(Fold(name)));
      insert.Step();
      Statement find(cache(), "SELECT id FROM reg_keys WHERE parent=?1 AND fold=?2");
      find.Bind(1, id).Bind(2, Utf8(Fold(name)));
      find.Step();
      id = find.Int(0);
    }
    return id;
  }

  QStringList Names(const char* sql, int64_t id) {
    QStringList names;
    Statement st(cache(), sql);
    st.Bind(1, id);
    while (st.Step()) names << st.Text(0);
    return names;
  }

  QHash<QString, StoredValue> Values(int64_t key) {
    QHash<QString, StoredValue> values;
    Statement st(cache(), "SELECT fold, type, data FROM reg_values WHERE key=?1");
    st.Bind(1, key);
    while (st.Step()) {
      StoredValue& stored = values[st.Text(0)];
      try {
        stored.value = ReadData(st, 1, 2);
      } catch (const ERegistryException& e) {
        stored.error = e.what();
      }
    }
    return values;
  }

  bool HasValue(int64_t key, const QString& name) {
    Statement st(cache(), "SELECT 1 FROM reg_values WHERE key=?1 AND fold=?2");
    st.Bind(1, key).Bind(2, Utf8(Fold(name)));
    return st.Step();
  }

  void PutValue(int64_t key, const QString& name, const RegValue& value) {
    // The conflict clause keeps the name's first spelling.
    Statement st(cache(),
                 "INSERT INTO reg_values(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data");
    st.Bind(1, key).Bind(2, Utf8(name)).Bind(3, Utf8(Fold(name)));
    st.Bind(4, static_cast<int64_t>(value.Type()));
    BindData(st, 5, value);
    st.Step();
  }

 private:
  sqlite3* db_ = nullptr;
  std::optional<StatementCache> cache_;  // emptied before the connection closes
};

RegistryStore::RegistryStore(const std::filesystem::path& file) : file_(file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  db_ = std::make_unique<Db>(file);
}

RegistryStore::~RegistryStore() = default;

bool RegistryStore::KeyExists(const QString& key) {
  CheckName(key);
  std::lock_guard lock(mutex_);
  return db_->FindKey(SplitKeyPath(key)) != 0;
}

bool RegistryStore::CreateKey(const QString& key) {
  CheckName(key);
  std::lock_guard lock(mutex_);
  try {
    Db::Transaction tx(*db_);
    db_->CreateKey(SplitKeyPath(key));
    tx.Commit();
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

QStringList RegistryStore::SubKeyNames(const QString& key) {
  CheckName(key);
  std::lock_guard lock(mutex_);
  Db::Transaction tx(*db_, false);
  int64_t id = db_->FindKey(SplitKeyPath(key));
  if (id == 0) return {};
  return db_->Names("SELECT name FROM reg_keys WHERE parent=?1 ORDER BY fold", id);
}

QStringList RegistryStore::ValueNames(const QString& key) {
  CheckName(key);
  std::lock_guard lock(mutex_);
  Db::Transaction tx(*db_, false);
  int64_t id = db_->FindKey(SplitKeyPath(key));
  if (id == 0) return {};
  return db_->Names("SELECT name FROM reg_values WHERE key=?1 ORDER BY fold", id);
}

std::optional<RegValue> RegistryStore::GetValue(const QString& key, const QString& name) {
  CheckKeyAndName(key, name);
  std::lock_guard lock(mutex_);
  Db::Transaction tx(*db_, false);
  int64_t id = db_->FindKey(SplitKeyPath(key));
  if (id == 0) return std::nullopt;
  Statement st(db_->cache(), "SELECT type, data FROM reg_values WHERE key=?1 AND fold=?2");
  st.Bind(1, id).Bind(2, Utf8(Fold(name)));
  if (!st.Step()) return std::nullopt;
  return ReadData(st, 0, 1);
}

QHash<QString, RegistryStore::StoredValue> RegistryStore::GetValues(const QString& key) {
  CheckName(key);
  std::lock_guard lock(mutex_);
  Db::Transaction tx(*db_, false);
  const int64_t id = db_->FindKey(SplitKeyPath(key));
  return id == 0 ? QHash<QString, StoredValue>() : db_->Values(id);
}

bool RegistryStore::SetValue(const QString& key, const QString& name, const RegValue& value) {
  CheckKeyAndName(key, name);
  if (value.IsNone()) return false;
  std::lock_guard lock(mutex_);
  try {
    Db::Transaction tx(*db_);
    db_->PutValue(db_->CreateKey(SplitKeyPath(key)), name, value);
    tx.Commit();
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool RegistryStore::SetValues(const QString& key, const std::vector<std::pair<QString, RegValue>>& values) {
  CheckName(key);
  for (const auto& [name, value] : values) {
    CheckKeyAndName(key, name);
    if (value.IsNone()) return false;
  }
  std::lock_guard lock(mutex_);
  try {
    Db::Transaction tx(*db_);
    const int64_t id = db_->CreateKey(SplitKeyPath(key));
    // A value stored as it is stays untouched: saving a whole set of settings then costs
    // one read, and a set that did not change commits nothing.
    const QHash<QString, StoredValue> stored = db_->Values(id);
    for (const auto& [name, value] : values) {
      const auto found = stored.constFind(Fold(name));
      if (found == stored.constEnd() || found->value != value) db_->PutValue(id, name, value);
    }
    tx.Commit();
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool RegistryStore::SetValueIfAbsent(const QString& key, const QString& name, const RegValue& value) {
  CheckKeyAndName(key, name);
  if (value.IsNone()) return false;
  std::lock_guard lock(mutex_);
  try {
    Db::Transaction tx(*db_);
    int64_t id = db_->CreateKey(SplitKeyPath(key));
    if (db_->HasValue(id, name)) return false;
    db_->PutValue(id, name, value);
    tx.Commit();
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool RegistryStore::DeleteValue(const QString& key, const QString& name) {
  CheckKeyAndName(key, name);
  std::lock_guard lock(mutex_);
  try {
    Db::Transaction tx(*db_);
    int64_t id = db_->FindKey(SplitKeyPath(key));
    if (id == 0) return false;
    Statement st(db_->cache(), "DELETE FROM reg_values WHERE key=?1 AND fold=?2");
    st.Bind(1, id).Bind(2, Utf8(Fold(name)));
    st.Step();
    bool deleted = sqlite3_changes(db_->handle()) > 0;
    tx.Commit();
    return deleted;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool RegistryStore::DeleteKey(const QString& key) {
  CheckName(key);
  const QStringList names = SplitKeyPath(key);
  if (names.isEmpty()) return false;
  std::lock_guard lock(mutex_);
  try {
    Db::Transaction tx(*db_);
    int64_t id = db_->FindKey(names);
    if (id == 0) return false;
    const char* subtree =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
        "SELECT k.id FROM reg_keys k JOIN sub ON k.parent=sub.id) ";
    Statement values(db_->cache(), (std::string(subtree) + "DELETE FROM reg_values WHERE key IN sub").c_str());
    values.Bind(1, id).Step();
    Statement keys(db_->cache(), (std::string(subtree) + "DELETE FROM reg_keys WHERE id IN sub").c_str());
    keys.Bind(1, id).Step();
    tx.Commit();
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

std::shared_ptr<RegistryStore> Hive(RegRoot root) {
  static std::mutex mutex;
  static std::shared_ptr<RegistryStore> stores[2];
  std::lock_guard lock(mutex);
  std::shared_ptr<RegistryStore>& store = stores[root == RegRoot::CurrentUser ? 0 : 1];
  const std::filesystem::path file = HiveFile(root);
  if (!store || store->File() != file) {
    if (root == RegRoot::CurrentUser) {
      // The user's registry is private to the user.
      std::error_code ec;
      if (std::filesystem::create_directories(file.parent_path(), ec))
        std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
    }
    store = std::make_shared<RegistryStore>(file);
  }
  return store;
}

}  // namespace fenwix::platform
