/*
 * Runs SQL for many threads against one file, giving each thread its own connection and a cache of
 * prepared statements. A public call builds its text from checked names, then find or execute
 * takes the file lock in shared mode, gets the thread's connection, prepares or reuses the
 * statement, binds the values and steps it. A transaction holds that lock for its whole length and
 * marks the thread, so statements inside it do not lock again. Where both locks are held, fileMu_
 * is taken before connMu_; keep that order to avoid a deadlock.
 */
#include "SQLiteManager.h"

#include <sqlite3.h>

#include "LRLog.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

namespace {

std::mutex g_sharedMu;
// Weak, so this entry does not keep a manager alive: once its last owner lets go, singleton()
// creates another.
std::weak_ptr<SQLiteManager> g_shared;

// The manager whose transaction the calling thread is inside (its statements already hold the
// file lock).
thread_local const SQLiteManager* tl_inTransaction = nullptr;

// Leaves a cached statement ready for its next use, on every path.
struct Reuse {
  sqlite3_stmt* stmt = nullptr;
  ~Reuse() {
    if (!stmt) return;
    // The reset comes first because SQLite refuses new bindings on a statement that is still
    // running, and an unfinished read would also hold its lock on the database. Clearing then
    // keeps old values from leaking into the next use.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

void logLine(const std::string& text) {
  lrlog::write(text);
}

}  // namespace

std::shared_ptr<SQLiteManager> SQLiteManager::singleton() {
  {
    std::lock_guard lk(g_sharedMu);
    if (auto s = g_shared.lock()) return s;
  }
  // Called after the block above has released g_sharedMu, because create locks the same mutex,
  // which is not recursive.
  return create();
}

// The new manager replaces the shared one even while the earlier one is in use; its holders keep
// it, and later singleton() calls get this one.
std::shared_ptr<SQLiteManager> SQLiteManager::create(std::optional<std::filesystem::path> file) {
  auto path = file ? *file : platform::paths::documentsDirectory() / "DuduvEDI.sqlite";
  auto m = std::shared_ptr<SQLiteManager>(new SQLiteManager(std::move(path)));
  std::lock_guard lk(g_sharedMu);
  g_shared = m;
  return m;
}

SQLiteManager::SQLiteManager(std::filesystem::path path) : databasePath_(std::move(path)) {}

SQLiteManager::~SQLiteManager() {
  std::lock_guard lk(connMu_);
  for (auto& [tid, c] : connections_) c->close();
  connections_.clear();
}

void SQLiteManager::Connection::close() {
  // Statements are finalized before the handle is closed, since sqlite3_close refuses with a busy
  // error while any of them remains.
  for (auto& [text, stmt] : statements) sqlite3_finalize(stmt);
  statements.clear();
  if (db) sqlite3_close(db);
  db = nullptr;
}

// Accepts 1 to 80 ASCII characters. A double quote is not among them, which is why quoted() can
// wrap a checked name without escaping; "-" is, which is why names need the quotes.
bool SQLiteManager::isIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 80) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string SQLiteManager::quoted(std::string_view identifier) {
  return "\"" + std::string(identifier) + "\"";
}

// Taking a shared_mutex twice on one thread is undefined and can hang when a remover is waiting in
// between, so a thread inside this manager's transaction runs fn directly.
template <class Fn>
auto SQLiteManager::locked(Fn&& fn) {
  if (tl_inTransaction == this) return fn();
  std::shared_lock lk(fileMu_);
  return fn();
}

// Finds or opens the calling thread's connection; null when opening fails. Callers hold fileMu_,
// which keeps removal from closing the connection while they use it. The file is opened outside
// connMu_ so that other threads need not wait, and no duplicate can arise because a thread adds an
// entry only under its own id. SQLITE_OPEN_NOMUTEX relies on one thread using each handle.
SQLiteManager::Connection* SQLiteManager::connectionState() {
  const auto tid = std::this_thread::get_id();
  {
    std::lock_guard lk(connMu_);
    auto it = connections_.find(tid);
    if (it != connections_.end()) return it->second.get();
  }
  sqlite3* db = nullptr;
  std::error_code ec;
  std::filesystem::create_directories(databasePath_.parent_path(), ec);
  if (sqlite3_open_v2(databasePath_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    logLine(std::string("[open]Error sqlite3_open :. '") + (db ? sqlite3_errmsg(db) : "out of memory") + "'");
    // SQLite can hand back a handle even when opening fails, so it is released here; closing null
    // does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, static_cast<int>(platform::settingInt("cloudrecording", "busy_timeout_ms", 5000)));
  sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  auto c = std::make_unique<Connection>();
  c->db = db;
  std::lock_guard lk(connMu_);
  // The map owns the connection through a pointer, so this address stays valid while other threads
  // add or erase entries.
  return (connections_[tid] = std::move(c)).get();
}

// The cache key is the exact SQL text, so values belong in bindings: a value written into the text
// would add a new entry for each variant. The connection owns the result, and callers reset it
// through Reuse but must not finalize it.
sqlite3_stmt* SQLiteManager::prepared(Connection& c, const std::string& statement, const char* where) {
  auto it = c.statements.find(statement);
  if (it != c.statements.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(c.db, statement.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    logError(where, c.db);
    sqlite3_finalize(stmt);
    return nullptr;
  }
  // Statements that name a table that is about to go (none do today) would pin it; the cache is
  // dropped with the connection at reset.
  c.statements.emplace(statement, stmt);
  return stmt;
}

void SQLiteManager::closeThreadConnection() {
  // Taken without looking at tl_inTransaction, so this must not be called from inside a
  // transaction.
  std::shared_lock file(fileMu_);
  std::lock_guard lk(connMu_);
  auto it = connections_.find(std::this_thread::get_id());
  if (it == connections_.end()) return;
  it->second->close();
  connections_.erase(it);
}

size_t SQLiteManager::openConnections() const {
  std::lock_guard lk(connMu_);
  return connections_.size();
}

void SQLiteManager::logError(const char* where, sqlite3* db) const {
  logLine(std::string(where) + " :. '" + (db ? sqlite3_errmsg(db) : "no connection") + "'");
}

// Fills the placeholders in order, counting from 1. A value too many makes SQLite report a range
// error and gives false; a placeholder left over stays NULL. SQLITE_TRANSIENT has SQLite copy the
// text, so binds need not outlive the call.
bool SQLiteManager::bindAll(sqlite3_stmt* stmt, const std::vector<Bind>& binds) {
  int i = 1;
  for (const auto& b : binds) {
    int rc = SQLITE_OK;
    if (const auto* s = std::get_if<std::string>(&b)) {
      rc = sqlite3_bind_text(stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else if (const auto* d = std::get_if<double>(&b)) {
      rc = sqlite3_bind_double(stmt, i, *d);
    } else if (const auto* n = std::get_if<int64_t>(&b)) {
      rc = sqlite3_bind_int64(stmt, i, *n);
    } else {
      rc = sqlite3_bind_null(stmt, i);
    }
    if (rc != SQLITE_OK) return false;
    ++i;
  }
  return true;
}

// Table T with column name of type TEXT, unique over name, gives: CREATE TABLE IF NOT EXISTS "T"
// ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "name" TEXT DEFAULT '-1', "enable" TEXT DEFAULT '1',
// UNIQUE("name")); A table that already exists keeps its old columns, and the call still returns
// true.
bool SQLiteManager::createDataTable(const std::string& table, const Columns& columns,
                                    const std::vector<std::string>& uniqueColumns) {
  if (!isIdentifier(table)) return false;
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(table) + " (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const auto& [name, type] : columns) {
    if (!isIdentifier(name) || !isIdentifier(type)) return false;
    sql += ", " + quoted(name) + " " + type + " DEFAULT '-1'";
  }
  sql += ", \"enable\" TEXT DEFAULT '1'";
  if (!uniqueColumns.empty()) {
    sql += ", UNIQUE(";
    for (size_t i = 0; i < uniqueColumns.size(); ++i) {
      if (!isIdentifier(uniqueColumns[i])) return false;
      sql += (i ? ", " : "") + quoted(uniqueColumns[i]);
    }
    sql += ")";
  }
  sql += ");";
  const bool ok = execute(sql);
  if (!ok) logLine("[createDataTable]Error creating " + table);
  return ok;
}

SQLiteManager::Rows SQLiteManager::find(const std::string& statement, const std::vector<Bind>& binds) {
  return locked([&]() -> Rows {
    Rows rows;
    Connection* c = connectionState();
    if (!c) return rows;
    Reuse st{prepared(*c, statement, "[_find]Error sqlite3_prepare_v2")};
    if (!st.stmt || !bindAll(st.stmt, binds)) return rows;
    const int columns = sqlite3_column_count(st.stmt);
    while (sqlite3_step(st.stmt) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(st.stmt, c);
        const unsigned char* text = sqlite3_column_text(st.stmt, c);
        // Two result columns of the same name share one entry, and the later one wins; joins need
        // aliases to keep both.
        row[name ? name : ""] = text ? reinterpret_cast<const char*>(text) : " ";
      }
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

SQLiteManager::Rows SQLiteManager::findAllFrom(const std::string& table) {
  if (!isIdentifier(table)) return {};
  // "enable" holds text, and SQLite converts the bare 1 to text before comparing, so the default
  // '1' matches.
  return find("SELECT * FROM " + quoted(table) + " WHERE enable=1 ORDER BY id");
}

bool SQLiteManager::execute(const std::string& statement, const std::vector<Bind>& binds) {
  return locked([&]() -> bool {
    Connection* c = connectionState();
    if (!c) return false;
    Reuse st{prepared(*c, statement, "[executeSql]Error sqlite3_prepare_v2")};
    if (!st.stmt || !bindAll(st.stmt, binds)) return false;
    // Rows are stepped over and dropped, so a statement that does return some still runs to its
    // end.
    int rc = sqlite3_step(st.stmt);
    while (rc == SQLITE_ROW) rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_DONE) {
      logError("[executeSql]Error sqlite3_step", c->db);
      return false;
    }
    return true;
  });
}

bool SQLiteManager::deleteRowWithId(int64_t id, const std::string& table) {
  if (!isIdentifier(table)) return false;
  // An id that matches no row is still a success: the result tells that the statement ran, not
  // that a row went.
  return execute("DELETE FROM " + quoted(table) + " WHERE id = ?", {id});
}

// With {"id": 7, "name": "a"} this runs UPDATE "T" SET "name"=? WHERE id=? with "a" and 7, and
// upsertClause is ignored. Without the id and with "OR IGNORE" it runs INSERT OR IGNORE INTO "T"
// ("name") VALUES (?). Updating an absent id also returns true.
bool SQLiteManager::save(platform::Value& row, const std::string& table, const std::string& upsertClause) {
  if (!isIdentifier(table) || !row.is_object()) return false;
  std::optional<int64_t> id;
  if (auto it = row.find("id"); it != row.end()) {
    id = platform::intValue(*it);
    // Removed before the loop so that it does not become a column to set; the caller's dictionary
    // loses it even when the save then fails.
    row.erase("id");
  }
  std::vector<Bind> binds;
  std::string names, marks;
  for (auto it = row.begin(); it != row.end(); ++it) {
    if (!isIdentifier(it.key())) return false;
    if (!names.empty()) {
      names += ",";
      marks += ",";
    }
    names += quoted(it.key()) + (id ? "=?" : "");
    marks += "?";
    if (it->is_null()) {
      binds.emplace_back(std::monostate{});
    } else {
      binds.emplace_back(it->is_string() ? it->get<std::string>() : platform::describe(*it));
    }
  }
  // A row with nothing but an id would leave the SET list empty, which is not valid SQL.
  if (binds.empty()) return false;
  if (id) {
    binds.emplace_back(*id);
    return execute("UPDATE " + quoted(table) + " SET " + names + " WHERE id=?", binds);
  }
  const bool ignore = upsertClause == "OR IGNORE";
  return execute(std::string("INSERT ") + (ignore ? "OR IGNORE " : "") + "INTO " + quoted(table) + " (" + names +
                     ") VALUES (" + marks + ")" + (ignore ? "" : (upsertClause.empty() ? "" : " " + upsertClause)),
                 binds);
}

// A nested call joins the outer transaction: its false result undoes nothing by itself, so the
// outer fn has to return false too for a rollback.
bool SQLiteManager::transaction(const std::function<bool()>& fn) {
  if (tl_inTransaction == this) return fn();
  std::shared_lock lk(fileMu_);
  // Set before BEGIN, because execute would otherwise lock fileMu_ a second time. The reset object
  // is declared after the lock, so the mark is cleared before the lock is released.
  tl_inTransaction = this;
  struct Reset {
    ~Reset() { tl_inTransaction = nullptr; }
  } reset;
  // IMMEDIATE asks for the write lock at once, so waiting for another writer happens here and not
  // halfway through fn.
  if (!execute("BEGIN IMMEDIATE")) return false;
  if (!fn()) {
    execute("ROLLBACK");
    return false;
  }
  if (execute("COMMIT")) return true;
  // A failed commit can leave the transaction open, and the next BEGIN on this connection would
  // then fail.
  execute("ROLLBACK");
  return false;
}

void SQLiteManager::removeDatabaseFile() {
  // Waits for running statements and whole transactions; a call from inside a transaction would
  // wait for itself.
  std::unique_lock file(fileMu_);
  {
    std::lock_guard lk(connMu_);
    for (auto& [tid, c] : connections_) c->close();
    connections_.clear();
  }
  std::error_code ec;
  if (!std::filesystem::exists(databasePath_, ec)) return;
  bool ok = std::filesystem::remove(databasePath_, ec);
  std::error_code ignored;
  // The log files go too, so that a new database of the same name does not meet the old one's log.
  std::filesystem::remove(databasePath_.string() + "-wal", ignored);
  std::filesystem::remove(databasePath_.string() + "-shm", ignored);
  logLine(ok ? "Delete Sqlite File Success." : "Could not delete file -:" + ec.message() + " ");
}
