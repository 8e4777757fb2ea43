#pragma once
// The table and row layer of the cloud recording cache ("DuduvEDI.sqlite" in the documents
// folder). Rows travel as dictionaries of texts (a NULL column reads as " "). Every value reaches
// SQLite as a bound parameter; table and column names come only from checked identifiers and are
// quoted.
//
// Each thread that uses a manager gets its own connection (write-ahead log, busy time-out), kept
// until the file is removed, so the update workers and the readers never share a handle and never
// fail on a lock held for a moment. removeDatabaseFile waits for running statements, closes every
// connection, then deletes the file with its log.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Value.h"

struct sqlite3;

class SQLiteManager {
 public:
  // A bound value: a text, a number, or NULL.
  using Bind = std::variant<std::monostate, std::string, double, int64_t>;
  using Row = std::map<std::string, std::string>;
  using Rows = std::vector<Row>;
  // Columns of a table with their types, in order.
  using Columns = std::vector<std::pair<std::string, std::string>>;

  // The shared manager: the last one created, or a new one when none exists.
  static std::shared_ptr<SQLiteManager> singleton();
  // A manager of the documents folder's "DuduvEDI.sqlite" (or the given file); it becomes the shared one.
  static std::shared_ptr<SQLiteManager> create(std::optional<std::filesystem::path> file = std::nullopt);
  ~SQLiteManager();
  SQLiteManager(const SQLiteManager&) = delete;
  SQLiteManager& operator=(const SQLiteManager&) = delete;

  const std::filesystem::path& databasePath() const { return databasePath_; }

  // Whether a text may name a table or column: letters, digits, "_" and "-" only.
  static bool isIdentifier(std::string_view name);
  static std::string quoted(std::string_view identifier);

  // "id" INTEGER PRIMARY KEY AUTOINCREMENT, each column DEFAULT '-1', "enable" TEXT DEFAULT '1',
  // and a uniqueness constraint over uniqueColumns (rows repeated by overlapping fetches are kept
  // once). False when a name is not an identifier or the statement fails.
  bool createDataTable(const std::string& table, const Columns& columns, const std::vector<std::string>& uniqueColumns);

  // Rows of a statement with bound parameters; empty after any failure.
  Rows find(const std::string& statement, const std::vector<Bind>& binds = {});
  // Rows of SELECT * FROM table WHERE enable=1.
  Rows findAllFrom(const std::string& table);
  // A statement that returns no rows; false when it did not run to its end.
  bool execute(const std::string& statement, const std::vector<Bind>& binds = {});

  bool deleteRowWithId(int64_t id, const std::string& table);
  // With an "id" entry: updates that row (the entry leaves the dictionary); else inserts.
  // upsertClause completes the insert: "" a plain insert, "OR IGNORE" to skip a row already there,
  // or an "ON CONFLICT ..." clause of the caller's own (never outside input).
  bool save(platform::Value& row, const std::string& table, const std::string& upsertClause = {});

  // Runs fn inside one transaction on this thread's connection; committed when fn returns true.
  bool transaction(const std::function<bool()>& fn);

  // Closes every connection and deletes the file; the next statement starts an empty file.
  void removeDatabaseFile();

  // Closes the calling thread's connection (a worker at the end of its pass).
  void closeThreadConnection();
  // How many connections are open (one per thread that used the manager).
  size_t openConnections() const;

 private:
  explicit SQLiteManager(std::filesystem::path path);
  static bool bindAll(struct sqlite3_stmt* stmt, const std::vector<Bind>& binds);
  // A statement's body under the file lock (taken unless this thread is inside a transaction).
  template <class Fn>
  auto locked(Fn&& fn);
  void logError(const char* where, sqlite3* db) const;

  std::filesystem::path databasePath_;
  mutable std::shared_mutex fileMu_;  // shared: statements; exclusive: removing the file
  mutable std::mutex connMu_;
  // A thread's connection with its prepared statements, kept for reuse (the readers run the same
  // few statements many times over).
  struct Connection {
    sqlite3* db = nullptr;
    std::map<std::string, struct sqlite3_stmt*> statements;
    void close();
  };
  Connection* connectionState();
  struct sqlite3_stmt* prepared(Connection& c, const std::string& statement, const char* where);
  std::map<std::thread::id, std::unique_ptr<Connection>> connections_;
};
